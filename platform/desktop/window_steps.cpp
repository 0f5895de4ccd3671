/*
 * Turns script lines into WindowSteps and runs them on a WindowDriver. ParseWindowStep checks each
 * line against a table of how many words each action takes, and refuses a bad line with an error
 * text. Perform runs one step through PerformStep, with calls to the single step watcher before
 * and after; that watcher is kept in a function-local static. StepScript packs a list of steps
 * into a WindowScript that runs them in order and reports where and why it stopped. A reset of the
 * process state clears the watcher.
 */
#include "platform/desktop/window_steps.h"

#include <cstdio>
#include <exception>
#include <map>
#include <sstream>

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_picture.h"
#include "platform/process_state.h"
#include "platform/text/control_character.h"
#include "platform/vcl/forms.h"

namespace kst::desktop {
namespace {

// The rows of a "select" value: whole numbers joined by ",".
std::optional<std::vector<int>> RowList(const std::string& value) {
  std::vector<int> rows;
  std::istringstream list(value);
  for (std::string row; std::getline(list, row, ',');) {
    const auto n = WholeNumber(row);
    // A number above the largest int is refused, so the cast below cannot overflow.
    if (!n || *n > 0x7FFFFFFF) return std::nullopt;
    rows.push_back(static_cast<int>(*n));
  }
  // getline yields no empty piece after a final comma, so "2,5," would read as {2, 5} without the
  // back() check; an empty value gives no rows and is refused too, and back() is reached only when
  // rows, and so value, is non-empty.
  if (rows.empty() || value.back() == ',') return std::nullopt;
  return rows;
}

// A script line cannot hold a line break: "\n" stands for one.
std::string WithLineBreaks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Near the end, compare takes only what is left, so a lone backslash at the end is copied as
    // it is; "a\nb" (backslash, n) becomes "a", CR, LF, "b", with ++i skipping the n.
    if (text.compare(i, 2, "\\n") == 0) {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string ControlCharacterIn(const std::string& line) {
  const auto found = kst::text::FirstControlCharacter(line, false);
  if (!found) return "";
  // Only these codes get a name in brackets; any other control character is given by its code
  // alone, e.g. 0x0B yields "the control character U+000B (vertical tab), which no step takes:
  // ...".
  static const std::map<unsigned, const char*> kNames = {
      {0x00, "NUL"},       {0x08, "backspace"},       {0x0A, "line feed"}, {0x0B, "vertical tab"},
      {0x0C, "form feed"}, {0x0D, "carriage return"}, {0x1B, "escape"},    {0x7F, "delete"},
      {0x9B, "an 8-bit terminal's escape"}};
  char code[8];
  std::snprintf(code, sizeof code, "U+%04X", found->code);
  const auto name = kNames.find(found->code);
  return std::string("the control character ") + code +
         (name == kNames.end() ? "" : std::string(" (") + name->second + ")") +
         ", which no step takes: only blanks or tabs part its words";
}

std::optional<WindowStep> ParseWindowStep(const std::string& line, std::string* error) {
  // A control character is refused before any word is read, so no later check ever sees it.
  if (std::string control = ControlCharacterIn(line); !control.empty()) {
    *error = std::move(control);
    return std::nullopt;
  }
  std::istringstream in(line);
  WindowStep step;
  in >> step.action;
  // What follows the words read so far; a tab parts words as a blank does.
  auto rest = [&] {
    std::string value;
    std::getline(in, value);
    const size_t first = value.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : value.substr(first);
  };
  // How many words each action takes: 2 a control and then a value, 1 a control only (tick may add
  // on or off), 0 a value only, -1 nothing after the action.
  static const std::map<std::string, int> kArguments = {
      {"type", 2}, {"choose", 2}, {"tick", 1},    {"select", 2}, {"click", 1},    {"dblclick", 1},
      {"key", 0},  {"answer", 0}, {"advance", 0}, {"read", 1},   {"picture", -1}, {"close", -1}};
  auto known = kArguments.find(step.action);
  if (known == kArguments.end()) {
    *error = "unknown action \"" + step.action + "\"";
    return std::nullopt;
  }
  // operator>> skips leading blanks and tabs, so a tab between action and control parts them as a
  // blank does.
  if (known->second >= 1) in >> step.control;
  // Everything after the control, or after the action for kinds 0 and -1, is the value; leading
  // blanks and tabs are dropped, trailing ones kept.
  step.value = rest();
  if (step.action == "type") step.value = WithLineBreaks(step.value);
  const bool needs_control = known->second >= 1;
  // "type" counts as 2 but needs no value, so "type edName" types an empty text; "choose" and
  // "select" must have one. E.g. "choose" alone gives "choose needs a control and a value", "key"
  // alone "key needs a value".
  const bool needs_value = known->second == 0 || step.action == "choose" || step.action == "select";
  if ((needs_control && step.control.empty()) || (needs_value && step.value.empty())) {
    *error = step.action + " needs " + (needs_control ? "a control" : "a value") + (needs_value ? " and a value" : "");
    return std::nullopt;
  }
  // A word a step does not take is a mistake of the script, not a part of
  // the step: "tick cbSave OFF" would otherwise tick the box.
  if (step.action == "tick" && !step.value.empty() && step.value != "on" && step.value != "off") {
    *error = "tick takes on or off after the control, not \"" + step.value + "\"";
    return std::nullopt;
  }
  if (known->second == 1 && step.action != "tick" && !step.value.empty()) {
    *error = step.action + " takes only the control, not \"" + step.value + "\" after it";
    return std::nullopt;
  }
  if (known->second == -1 && !step.value.empty()) {
    *error = step.action + " takes no further word, not \"" + step.value + "\"";
    return std::nullopt;
  }
  if (step.action == "answer" && ButtonId(step.value) == 0) {
    *error = "no box button \"" + step.value + "\"";
    return std::nullopt;
  }
  if (step.action == "advance" && !WholeNumber(step.value)) {
    *error = "advance takes milliseconds, not \"" + step.value + "\"";
    return std::nullopt;
  }
  if (step.action == "select" && !RowList(step.value)) {
    *error = "select takes row numbers joined by \",\", not \"" + step.value + "\"";
    return std::nullopt;
  }
  // A one-character value is the key itself, so "key x" presses x; any longer word but enter, esc
  // and tab is refused.
  if (step.action == "key" && step.value != "enter" && step.value != "esc" && step.value != "tab" &&
      step.value.size() != 1) {
    *error = "key takes enter, esc, tab or one character, not \"" + step.value + "\"";
    return std::nullopt;
  }
  return step;
}

namespace {

StepWatcher& Watcher() {
  static StepWatcher watcher;
  return watcher;
}

// On a reset of the process state the watcher goes back to empty, so Perform then runs steps
// without one until SetStepWatcher is called again.
const bool watcher_reset = RegisterReset("window step watcher", [] { Watcher() = nullptr; });

std::string PerformStep(WindowDriver& driver, const WindowStep& step) {
  // A step marked beforehand as impossible throws before the driver is touched, so it fails as a
  // driver refusal would.
  if (!step.cannot.empty()) throw EInvalidOperation(step.cannot);
  const std::string& a = step.action;
  // Only type, picture and read give text back; every other action falls through the chain of ifs
  // to the empty string at the end.
  if (a == "type") return driver.Type(step.control, step.value);
  if (a == "choose") driver.Choose(step.control, step.value);
  if (a == "tick") driver.Tick(step.control, step.value != "off");
  if (a == "click") driver.Click(step.control);
  if (a == "dblclick") driver.DoubleClick(step.control);
  if (a == "close") driver.Close();
  // An answer given at the terminal (typed) is queued as the answerer's, one from a script as the
  // script's.
  if (a == "answer") driver.AnswerBox(ButtonId(step.value), step.typed ? AnsweredBy::Answerer : AnsweredBy::Script);
  // ParseWindowStep has already checked the number and the row list, so the fallbacks 0 and an
  // empty list are reached only by steps made without it.
  if (a == "advance") driver.AdvanceClock(WholeNumber(step.value).value_or(0));
  if (a == "key" && step.value == "tab") driver.Tab();
  if (a == "key" && step.value != "tab")
    driver.Key(step.value == "enter" ? '\r' : step.value == "esc" ? '\x1b' : step.value[0]);
  if (a == "select") driver.SelectRows(step.control, RowList(step.value).value_or(std::vector<int>{}));
  if (a == "picture") return WindowPicture(driver.Form());
  return a == "read" ? driver.Read(step.control) : "";
}

}  // namespace

void SetStepWatcher(StepWatcher watcher) { Watcher() = std::move(watcher); }

std::string Perform(WindowDriver& driver, const WindowStep& step) {
  // A copy: the watcher may be replaced while a nested window's step runs.
  const StepWatcher watch = Watcher();
  if (!watch) return PerformStep(driver, step);
  watch(driver, step, false);
  // Told the step is done whether it returned or threw; not from a
  // destructor, where a watcher that throws would end the program.
  std::string output;
  try {
    output = PerformStep(driver, step);
  } catch (...) {
    // The watcher hears done=true before the same exception is rethrown unchanged.
    watch(driver, step, true);
    throw;
  }
  watch(driver, step, true);
  return output;
}

WindowScript StepScript(std::vector<WindowStep> steps, StepsStopped stopped, StepOutput output,
                        std::function<bool()> halted) {
  // The steps are moved into the script and the callbacks copied, so the script can run long after
  // StepScript returns.
  return [steps = std::move(steps), stopped, output, halted](WindowDriver& driver) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const WindowStep& step = steps[i];
      // halted is asked before the window's state, so a stopped run is reported as kRunStopped
      // even when the window has also closed; either way the index is that of the first step not
      // done.
      if (halted && halted()) {
        if (stopped) stopped(driver, i, StopReason::kRunStopped, "");
        return;
      }
      if (driver.Ended()) {
        if (stopped) stopped(driver, i, StopReason::kWindowClosed, "");
        return;
      }
      try {
        const std::string text = Perform(driver, step);
        // A text the control cut is not what the script meant the window to
        // go on with.
        if (step.action == "type" && !text.empty()) {
          if (stopped) stopped(driver, i, StopReason::kCannotBeDone, text);
          return;
        }
        // An answer passes on its empty text, telling that its answer has been queued.
        if (output && (step.action == "read" || step.action == "picture" || step.action == "answer"))
          output(driver, i, step, text);
      } catch (const std::exception& e) {
        const std::string why = e.what();
        // An exception with an empty message is reported as "it could not be done"; one not
        // derived from std::exception is not caught here and leaves the script.
        if (stopped) stopped(driver, i, StopReason::kCannotBeDone, why.empty() ? "it could not be done" : why);
        return;
      }
    }
  };
}

}  // namespace kst::desktop
