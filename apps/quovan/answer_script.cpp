#include "apps/quovan/answer_script.h"

#include <sstream>

#include "apps/quovan/script_text.h"
#include "apps/quovan/terminal_desktop.h"
#include "platform/win32/message_box.h"

namespace quovan {
namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() < 6;
}

}  // namespace

int ButtonByName(const std::string& name) { return kst::desktop::ButtonId(name); }

ParsedScript ParseAnswerScript(const std::string& text) {
  ParsedScript parsed;
  bool in_window = false;
  int window_line = 0;
  // The mark would stand, unseen, before the first word.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0)
    return ParsedScript{{}, {}, "line 1: the file starts with a byte-order mark: save it without one, as plain UTF-8"};
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = TrimLine(line);
    if (line.empty() || line[0] == '#') continue;
    if (in_window) {
      if (line == "end") {
        in_window = false;
        continue;
      }
      std::string error;
      auto step = kst::desktop::ParseWindowStep(line, &error);
      if (!step) return ParsedScript{{}, {}, "line " + std::to_string(number) + ": " + error};
      parsed.windows.back().steps.push_back(*step);
      parsed.windows.back().lines.push_back({number, line});
      continue;
    }
    const auto space = line.find_first_of(" \t");
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : TrimLine(line.substr(space));
    auto bad = [&](const std::string& why) {
      return ParsedScript{{}, {}, "line " + std::to_string(number) + ": " + why};
    };
    if (word == "window") {
      if (rest.empty() || rest.find_first_of(" \t") != std::string::npos) return bad("window needs a class name");
      parsed.windows.push_back({rest, {}, {}});
      in_window = true;
      window_line = number;
    } else if (word == "box") {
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
  if (in_window) {
    return ParsedScript{{}, {}, "line " + std::to_string(window_line) + ": the window " +
                                    parsed.windows.back().class_name + " has no end"};
  }
  return parsed;
}

void QueueScript(const ParsedScript& script, int charset, WindowStepsStopped stopped,
                 kst::desktop::StepOutput output) {
  for (const WindowScriptText& window : script.windows) {
    std::vector<kst::desktop::WindowStep> steps = window.steps;
    for (auto& step : steps)
      if (step.action == "type" || step.action == "choose") step.value = FromTerminal(step.value, charset);
    kst::desktop::StepsStopped told = nullptr;
    if (stopped)
      told = [stopped, window](const kst::desktop::WindowDriver&, std::size_t index, const std::string& error) {
        stopped(window, index, error);
      };
    kst::desktop::SetWindowScript(window.class_name, kst::desktop::StepScript(std::move(steps), told, output));
  }
  for (kst::desktop::Answer answer : script.answers) {
    // A typed text is in the module's code page; file paths stay as written,
    // since the platform's file functions take this machine's file names.
    if (auto* text = std::get_if<kst::desktop::TextAnswer>(&answer)) text->text = FromTerminal(text->text, charset);
    kst::desktop::PushAnswer(std::move(answer));
  }
}

std::string DescribeStop(const std::string& file, const WindowScriptText& window, std::size_t index,
                         const std::string& error, int charset) {
  auto at = [&](std::size_t i) {
    const ScriptLine line = i < window.lines.size() ? window.lines[i] : ScriptLine{};
    return "window script: " + file + " line " + std::to_string(line.number) + ": ";
  };
  auto step = [&](std::size_t i) { return i < window.lines.size() ? window.lines[i].text : std::string(); };
  if (error.empty()) {
    std::string out;
    for (std::size_t i = index; i < window.steps.size(); ++i)
      out += at(i) + "not used (the window " + window.class_name + " had closed): " + step(i) + "\n";
    return out;
  }
  std::string out = at(index) + "cannot be done: " + step(index) + ": " + ForTerminal(error, charset) + "\n";
  const int failed = index < window.lines.size() ? window.lines[index].number : 0;
  for (std::size_t i = index + 1; i < window.steps.size(); ++i)
    out += at(i) + "not used (line " + std::to_string(failed) + " could not be done): " + step(i) + "\n";
  return out;
}

}  // namespace quovan
