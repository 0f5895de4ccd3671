// Stand-in: the step language of window scripts — the actions of the
// desktop's WindowDriver (window_driver.h) written as text, one per line, as
// the host shell's script files and its terminal give them
// ("type edName some text").
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/window_driver.h"
#include "platform/desktop/window_picture.h"

namespace kst::desktop {

// One action as text.
//   type NAME TEXT      choose NAME ITEM      tick NAME [on|off]
//   select NAME ROW[,ROW...]                  click NAME      dblclick NAME
//   key enter|esc|tab|CHAR                    answer ok|cancel|yes|no|abort|retry|ignore
//   advance MS          read NAME             picture
//   close
// Words are parted by blanks or tabs alike (a tab between a control and its
// TEXT is not part of the text); a step given words it does not take
// ("close now", "click btnOK twice", "tick cbSave OFF") is refused, and so
// is one holding any other control character (a vertical tab, a form feed,
// an escape), named as such.
// A NAME may be qualified ("panelRemit.redReceiverNameAddr", see
// window_driver.h). "key tab" moves the focus as the Tab key does.
// "read" gives what the control shows (WindowDriver::Read), "picture" the
// window's text picture as it is now (WindowPicture); they change nothing.
// In the TEXT of "type", "\n" is a line break (CR LF): a memo or rich edit
// gets its lines in one step.
struct WindowStep {
  std::string action;
  std::string control;
  std::string value;
  // Set by whoever made the step when it is known beforehand that it cannot
  // be done (a text the window's code page has no codes for): Perform
  // refuses it with this reason, as the driver refuses a step it cannot take.
  std::string cannot;
  // Given by the person at the terminal, not by a script: an "answer" is
  // queued as theirs (AnsweredBy::Answerer).
  bool typed = false;
};
// Nullopt and an error text for a line that is no step.
std::optional<WindowStep> ParseWindowStep(const std::string& line, std::string* error);
// The refusal of a line that holds a control character other than a tab, a
// C0 one, DEL, or a C1 one written in UTF-8 (U+0080 to U+009F: U+009B is
// an 8-bit terminal's escape) ("the control character U+000B (vertical
// tab) ..."); "" when it holds none.
std::string ControlCharacterIn(const std::string& line);
// Runs one step. Returns what "read" or "picture" gave, or what a "type"
// tells (WindowDriver::Type: a text the control did not take whole), else
// ""; a driver error comes back as an exception like the driver's own.
std::string Perform(WindowDriver& driver, const WindowStep& step);
// Told before (done false) and after (done true, whether or not it could be
// done) each step Perform runs; nested windows' steps come between a step's
// two calls. One at a time; an empty one removes it.
using StepWatcher = std::function<void(const WindowDriver& driver, const WindowStep& step, bool done)>;
void SetStepWatcher(StepWatcher watcher);
// Receives, for the step at `index`, what a "read" or "picture" step of a
// script gave, and an "answer" step once it has queued its answer (an empty
// text).
using StepOutput =
    std::function<void(const WindowDriver& driver, std::size_t index, const WindowStep& step, const std::string& text)>;
// Why a script stopped before its last step.
enum class StopReason {
  kCannotBeDone,  // the step at `index` could not be done; `error` says why
  kWindowClosed,  // the window had closed before the step at `index`
  kRunStopped,    // `halted` said the run had stopped before the step at `index`
};
// Told, at once, when a script stops before its last step. No step after
// `index` was done, nor the one at `index`, but a "type" the control cut,
// which left what the control took.
using StepsStopped =
    std::function<void(const WindowDriver& driver, std::size_t index, StopReason reason, const std::string& error)>;
// A script of steps, run in order until the loop ends; a failing step ends
// the script, without a message box, and so does a "type" whose text the
// control did not take whole (a step that could not be done as written:
// what the control took is the reason). What the steps give goes to output,
// and where they stop to stopped, when given. `halted`, when given, is asked
// before each step: true ends the script there (a step of another window's
// script could not be done, say), and the window, when still open, is left
// to close as cancelled. `stopped` may ask the driver whether it has ended.
WindowScript StepScript(std::vector<WindowStep> steps, StepsStopped stopped = nullptr, StepOutput output = nullptr,
                        std::function<bool()> halted = nullptr);

}  // namespace kst::desktop
