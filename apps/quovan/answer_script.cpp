#include "apps/quovan/answer_script.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "apps/quovan/script_text.h"
#include "apps/quovan/terminal_desktop.h"
#include "client/support/code_page_text.h"
#include "platform/win32/message_box.h"

namespace quovan {
namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() < 6;
}

// A script refused for its first bad line: nothing of it is kept.
ParsedScript Refused(std::string error) {
  ParsedScript refused;
  refused.error = std::move(error);
  return refused;
}

}  // namespace

int ButtonByName(const std::string& name) { return kst::desktop::ButtonId(name); }

ParsedScript ParseAnswerScript(const std::string& text) {
  ParsedScript parsed;
  bool in_window = false;
  int window_line = 0;
  // The mark would stand, unseen, before the first word.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0)
    return Refused("line 1: the file starts with a byte-order mark: save it without one, as plain UTF-8");
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // A script saved in GBK or Big5 would otherwise reach a window as bytes
    // of no character, and fail there as the window's fault.
    if (const auto at = kst_client::support::FirstByteThatIsNoUtf8(line)) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(line[*at]));
      return Refused("line " + std::to_string(number) + ", byte " + std::to_string(*at + 1) + " (" + byte +
                     "): the line is not UTF-8: save the script as UTF-8 (an editor may have saved it in GBK or "
                     "Big5)");
    }
    line = TrimLine(line);
    if (line.empty() || line[0] == '#') continue;
    if (const std::string control = kst::desktop::ControlCharacterIn(line); !control.empty())
      return Refused("line " + std::to_string(number) + ": " + control);
    if (in_window) {
      if (line == "end") {
        in_window = false;
        continue;
      }
      std::string error;
      auto step = kst::desktop::ParseWindowStep(line, &error);
      if (!step) return Refused("line " + std::to_string(number) + ": " + error);
      parsed.windows.back().steps.push_back(*step);
      parsed.windows.back().lines.push_back({number, line});
      continue;
    }
    const auto space = line.find_first_of(" \t");
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : TrimLine(line.substr(space));
    auto bad = [&](const std::string& why) { return Refused("line " + std::to_string(number) + ": " + why); };
    if (word == "window") {
      if (rest.empty() || rest.find_first_of(" \t") != std::string::npos) return bad("window needs a class name");
      parsed.windows.push_back({rest, {}, {}, number});
      in_window = true;
      window_line = number;
    } else if (word == "box") {
      const int button = ButtonByName(rest);
      if (!button) return bad("box takes ok, cancel, yes, no, abort, retry or ignore");
      parsed.answers.push_back(kst::desktop::BoxAnswer{button});
      parsed.answer_lines.push_back({number, line});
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
      parsed.answer_lines.push_back({number, line});
    } else if (word == "cancel" && rest.empty()) {
      parsed.answers.push_back(kst::desktop::DialogAnswer{});
      parsed.answer_lines.push_back({number, line});
    } else if (word == "text") {
      parsed.answers.push_back(kst::desktop::TextAnswer{true, rest});
      // It may be a password: named, never shown.
      parsed.answer_lines.push_back({number, "text (its value not shown)"});
    } else if (word == "text-cancel" && rest.empty()) {
      parsed.answers.push_back(kst::desktop::TextAnswer{});
      parsed.answer_lines.push_back({number, line});
    } else {
      return bad("unknown answer \"" + line + "\"");
    }
  }
  if (in_window) {
    return Refused("line " + std::to_string(window_line) + ": the window " + parsed.windows.back().class_name +
                   " has no end");
  }
  return parsed;
}

std::shared_ptr<const ScriptRun> QueueScript(const ParsedScript& script, int charset, WindowStepsStopped stopped,
                                             kst::desktop::StepOutput output, AnswerRefused refused) {
  using kst::desktop::StopReason;
  auto run = std::make_shared<ScriptRun>();
  run->served.assign(script.windows.size(), 0);
  run->queued = script.answer_lines;
  // The first step that cannot be done stops the whole run: a step after it,
  // in this window or in the one that opened it, would act on a window the
  // script did not mean, and an answer after it would answer a question the
  // script did not mean it for.
  auto fail = [run](int line) {
    if (run->failed_line == 0) run->failed_line = line;
    kst::desktop::StopRun();
  };
  kst::desktop::SetRefusalListener([run, fail, refused](const kst::desktop::Shown& item, std::size_t index) {
    const ScriptLine line = index < run->queued.size() ? run->queued[index] : ScriptLine{0, "an answer"};
    fail(line.number);
    if (refused) refused(line, item);
  });
  // The blocks of each class, in the order the script gives them.
  std::map<std::string, std::vector<std::size_t>> blocks;
  for (std::size_t b = 0; b < script.windows.size(); ++b) blocks[script.windows[b].class_name].push_back(b);
  for (const auto& block : blocks) {
    const std::string& class_name = block.first;
    const std::vector<std::size_t>& indexes = block.second;
    std::vector<kst::desktop::WindowScript> scripts;
    for (const std::size_t b : indexes) {
      const auto window = std::make_shared<const WindowScriptText>(script.windows[b]);
      std::vector<kst::desktop::WindowStep> steps = window->steps;
      for (auto& step : steps) {
        if (step.action != "type" && step.action != "choose") continue;
        std::string why;
        if (const std::optional<std::string> bytes = FromTerminalWhole(step.value, charset, &why)) {
          step.value = *bytes;
        } else {
          step.cannot = why;
        }
      }
      // A step before which its window had closed was not done either.
      auto told = [stopped, window, fail, run](const kst::desktop::WindowDriver& driver, std::size_t index,
                                               StopReason reason, const std::string& error) {
        if (reason != StopReason::kRunStopped && index < window->lines.size()) fail(window->lines[index].number);
        if (stopped) stopped(ScriptStop{window.get(), index, reason, error, run->failed_line, driver.Ended()});
      };
      auto shown = [output, window, run](const kst::desktop::WindowDriver& driver, std::size_t index,
                                         const kst::desktop::WindowStep& step, const std::string& text) {
        if (step.action == "answer") {
          run->queued.push_back(index < window->lines.size() ? window->lines[index] : ScriptLine{0, "answer"});
          return;
        }
        if (output) output(driver, index, step, text);
      };
      scripts.push_back(
          // A question that found no answer stops the run as a failed step
          // does: no later step of any window acts.
          kst::desktop::StepScript(std::move(steps), told, shown,
                                   [run] { return run->failed_line != 0 || kst::desktop::RunStopped(); }));
    }
    auto openings = std::make_shared<std::size_t>(0);
    kst::desktop::SetWindowScript(class_name, [scripts, indexes, openings, run](kst::desktop::WindowDriver& driver) {
      const std::size_t k = std::min((*openings)++, scripts.size() - 1);
      ++run->served[indexes[k]];
      scripts[k](driver);
    });
  }
  for (kst::desktop::Answer answer : script.answers) {
    // A typed text is in the module's code page, whole: a password the code
    // page cannot hold would be changed in silence. File paths stay as
    // written, since the platform's file functions take this machine's file
    // names.
    if (auto* text = std::get_if<kst::desktop::TextAnswer>(&answer); text && text->given) {
      std::string why;
      if (std::optional<std::string> bytes = FromTerminalWhole(text->text, charset, &why, "dialog", true)) {
        text->text = std::move(*bytes);
      } else {
        std::fill(text->text.begin(), text->text.end(), '\0');
        text->text.clear();
        text->cannot = why;
      }
    }
    kst::desktop::PushAnswer(std::move(answer));
  }
  return run;
}

std::vector<ScriptLine> UnusedAnswers(const ScriptRun& run) {
  std::vector<ScriptLine> unused;
  for (const std::size_t index : kst::desktop::PendingAnswerIndexes())
    if (index < run.queued.size()) unused.push_back(run.queued[index]);
  return unused;
}

std::string DescribeStop(const std::string& file, const ScriptStop& stop, int charset) {
  using kst::desktop::StopReason;
  const WindowScriptText& window = *stop.window;
  auto at = [&](std::size_t i) {
    const ScriptLine line = i < window.lines.size() ? window.lines[i] : ScriptLine{};
    return "window script: " + file + " line " + std::to_string(line.number) + ": ";
  };
  auto step = [&](std::size_t i) { return i < window.lines.size() ? window.lines[i].text : std::string(); };
  std::string out;
  std::size_t from = stop.index;
  if (stop.reason != StopReason::kRunStopped) {
    const std::string why = stop.reason == StopReason::kWindowClosed
                                ? "the window " + window.class_name + " had closed before it"
                                : ForTerminal(stop.error, charset);
    out += at(from) + "cannot be done: " + step(from) + ": " + why + "\n";
    ++from;
  }
  const std::string why = stop.failed_line ? "line " + std::to_string(stop.failed_line) + " could not be done"
                                           : std::string("the run had stopped");
  for (std::size_t i = from; i < window.steps.size(); ++i) out += at(i) + "not used (" + why + "): " + step(i) + "\n";
  // Only a window still open is closed as cancelled.
  out += "window script: the window " + window.class_name +
         (stop.window_closed ? " had already closed\n" : " is closed as cancelled\n");
  return out;
}

}  // namespace quovan
