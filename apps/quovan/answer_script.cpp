#include "apps/quovan/answer_script.h"

#include <sstream>

#include "apps/quovan/script_text.h"
#include "client/txr/txr_text.h"
#include "platform/win32/message_box.h"

namespace quovan {
namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() < 6;
}

std::string ToCodePage(const std::string& utf8, int code_page) {
  return code_page == 437 ? utf8 : kst_client::txr::FromUtf8(code_page, utf8);
}

}  // namespace

int ButtonByName(const std::string& name) {
  static const std::pair<const char*, int> buttons[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                                                        {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                                                        {"no", IDNO}};
  for (const auto& [button, id] : buttons)
    if (name == button) return id;
  return 0;
}

ParsedScript ParseAnswerScript(const std::string& text) {
  ParsedScript parsed;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = TrimLine(line);
    if (line.empty() || line[0] == '#') continue;
    const auto space = line.find_first_of(" \t");
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : TrimLine(line.substr(space));
    auto bad = [&](const std::string& why) { return ParsedScript{{}, "line " + std::to_string(number) + ": " + why}; };
    if (word == "box") {
      const int button = ButtonByName(rest);
      if (!button) return bad("box takes ok, cancel, yes, no, abort, retry or ignore");
      parsed.answers.push_back(kst::desktop::BoxAnswer{button});
    } else if (word == "file") {
      if (rest.empty()) return bad("file needs a path");
      std::string path = rest;
      DWORD filter_index = 0;
      const auto last = rest.find_last_of(" \t");
      if (last != std::string::npos && AllDigits(rest.substr(last + 1))) {
        filter_index = static_cast<DWORD>(std::stoul(rest.substr(last + 1)));
        path = TrimLine(rest.substr(0, last));
      }
      parsed.answers.push_back(kst::desktop::DialogAnswer{true, path, filter_index});
    } else if (word == "cancel" && rest.empty()) {
      parsed.answers.push_back(kst::desktop::DialogAnswer{});
    } else if (word == "text") {
      parsed.answers.push_back(kst::desktop::TextAnswer{true, rest});
    } else if (word == "text-cancel" && rest.empty()) {
      parsed.answers.push_back(kst::desktop::TextAnswer{});
    } else {
      return bad("unknown answer \"" + line + "\"");
    }
  }
  return parsed;
}

void QueueScript(const std::vector<kst::desktop::Answer>& answers, int code_page) {
  for (kst::desktop::Answer answer : answers) {
    // A typed text is in the module's code page; file paths stay as written,
    // since the platform's file functions take this machine's file names.
    if (auto* text = std::get_if<kst::desktop::TextAnswer>(&answer)) text->text = ToCodePage(text->text, code_page);
    kst::desktop::PushAnswer(std::move(answer));
  }
}

}  // namespace quovan
