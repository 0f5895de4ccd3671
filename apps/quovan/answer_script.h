// The host shell's answer script (--script FILE): the user's answers to what
// the module shows, written down in advance, one per line, in order.
//
//   box ok|cancel|yes|no|abort|retry|ignore   a message box button
//   file PATH [FILTER-INDEX]                   a file chosen in a file dialog
//   cancel                                     a file dialog cancelled
//   text VALUE                                 typed into a Common dialog
//   text-cancel                                a Common dialog cancelled
//   window CLASS                               what to do in a window of
//     STEP                                     that class when it opens: the
//     ...                                      desktop's window steps (type,
//   end                                        choose, tick, select, click,
//                                              key, answer, advance, read,
//                                              picture, close;
//                                              window_steps.h); a class's
//                                              blocks serve its windows in
//                                              the order they open, its last
//                                              block every later one
//
// Blank lines and lines starting with "#" are skipped; blanks and tabs
// around a word are ignored. A file that starts with a byte-order mark is
// refused, asking for it saved without one; so is a line that is not UTF-8
// (by its line and byte) and one holding a control character other than a
// tab. VALUE and PATH are taken as written (VALUE is converted from UTF-8 to
// the module's code page when queued; PATH stays a file name of this
// machine). Parsing reports the first bad line by number; QueueScript hands
// the answers to the desktop's queue.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_driver.h"
#include "platform/desktop/window_steps.h"

namespace quovan {

// A line of the script: its number and its text as written.
struct ScriptLine {
  int number = 0;
  std::string text;
};

struct WindowScriptText {
  std::string class_name;
  std::vector<kst::desktop::WindowStep> steps;
  std::vector<ScriptLine> lines;  // one per step
  int line = 0;                   // the "window CLASS" line
};

struct ParsedScript {
  std::vector<kst::desktop::Answer> answers;
  std::vector<ScriptLine> answer_lines;  // one per answer
  // Several blocks of one class serve its windows in the order they open;
  // the last of them serves every later one.
  std::vector<WindowScriptText> windows;
  std::string error;  // "line N: ..." for the first bad line; answers then empty
};

ParsedScript ParseAnswerScript(const std::string& text);

// A box button by its name ("ok", "yes" ...), or 0.
int ButtonByName(const std::string& name);

// Where a window's script stopped before its last step (StopReason:
// window_steps.h): at the step `index` of `window`, which could not be done
// for `error` (in the module's bytes) or because the window had closed
// before it (either is the run's failed line), or before which the run had
// stopped at the step of line `failed_line`.
// `window_closed`: the window had closed by then (a step of its own closed
// it, say, while a dialog it opened stopped the run), so nothing closes it
// as cancelled.
struct ScriptStop {
  const WindowScriptText* window = nullptr;
  std::size_t index = 0;
  kst::desktop::StopReason reason = kst::desktop::StopReason::kCannotBeDone;
  std::string error;
  int failed_line = 0;
  bool window_closed = false;
};
using WindowStepsStopped = std::function<void(const ScriptStop& stop)>;
// An answer of the script that the item in front of it refused (its line,
// and the item as recorded, with its `refused` reason): a step that could
// not be done.
using AnswerRefused = std::function<void(const ScriptLine& line, const kst::desktop::Shown& item)>;

// What became of a queued script in the run, as its windows went.
struct ScriptRun {
  std::vector<int> served;  // per window block: the windows it served (0: its class never opened one)
  int failed_line = 0;      // the first step (or answer) that could not be done (0: none)
  // Every answer queued, in order: the script's own, then those of its
  // "answer" steps as they were taken.
  std::vector<ScriptLine> queued;
};

// Queues the answers in order and registers the window scripts; texts are
// converted from UTF-8 into the module's bytes under the character set
// (FromTerminal: Big5 under 950, else GBK): a text of "type" or "choose"
// the code page has no codes for makes its step one that cannot be done,
// and a "text" answer one that its dialog refuses. The first step that
// cannot be done stops the run (kst::desktop::StopRun): no later step of
// any window is done, no later answer taken, and each window still open is
// left to close as cancelled, each question on its way out answered with
// the choice that changes nothing. Such a step is a window step that cannot
// be done, a step before which its window had closed, a "type" whose text
// the control cut, or an answer its item refused (a button the box does not
// have, an answer of another kind, a text that cannot be given). Where a
// script stops goes to stopped, what "read" and "picture" steps give to
// output, an answer refused to refused, when given.
std::shared_ptr<const ScriptRun> QueueScript(const ParsedScript& script, int charset,
                                             WindowStepsStopped stopped = nullptr,
                                             kst::desktop::StepOutput output = nullptr,
                                             AnswerRefused refused = nullptr);

// The answers the run left in the desktop's queue (an answer of a window's
// step is dropped when its window closes, and told then).
std::vector<ScriptLine> UnusedAnswers(const ScriptRun& run);

// The lines the shell prints where a window's script stops: the step that
// could not be done (the script file, its line, the step as written and
// why) and each later step as not used, naming its line and why; then that
// the window is closed as cancelled, or that it had already closed.
std::string DescribeStop(const std::string& file, const ScriptStop& stop, int charset);

}  // namespace quovan
