// The host shell's answer script (--script FILE): the user's answers to what
// the module shows, written down in advance, one per line, in order.
//
//   box ok|cancel|yes|no|abort|retry|ignore   a message box button
//   file PATH [FILTER-INDEX]                   a file chosen in a file dialog
//   cancel                                     a file dialog cancelled
//   text VALUE                                 typed into a Common dialog
//   text-cancel                                a Common dialog cancelled
//   window CLASS                               what to do in every window of
//     STEP                                     that class when it opens: the
//     ...                                      desktop's window steps (type,
//   end                                        choose, tick, select, click,
//                                              key, answer, advance, read,
//                                              picture, close;
//                                              window_driver.h)
//
// Blank lines and lines starting with "#" are skipped; blanks around a word
// are ignored; a file that starts with a byte-order mark is refused, asking
// for it saved without one, VALUE and PATH are taken as written (VALUE is converted from
// UTF-8 to the module's code page when queued; PATH stays a file name of this
// machine). Parsing reports the first
// bad line by number; QueueScript hands the answers to the desktop's queue.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_driver.h"
#include "platform/desktop/window_steps.h"

namespace quovan {

// A step's line of the script: its number and its text as written.
struct ScriptLine {
  int number = 0;
  std::string text;
};

struct WindowScriptText {
  std::string class_name;
  std::vector<kst::desktop::WindowStep> steps;
  std::vector<ScriptLine> lines;  // one per step
};

struct ParsedScript {
  std::vector<kst::desktop::Answer> answers;
  std::vector<WindowScriptText> windows;
  std::string error;  // "line N: ..." for the first bad line; answers then empty
};

ParsedScript ParseAnswerScript(const std::string& text);

// A box button by its name ("ok", "yes" ...), or 0.
int ButtonByName(const std::string& name);

// Told, as it happens, when a window's script stops before its last step:
// the step at `index` of `window` failed with `error` (in the module's
// bytes), or, `error` empty, the window had closed before it.
using WindowStepsStopped =
    std::function<void(const WindowScriptText& window, std::size_t index, const std::string& error)>;

// Queues the answers in order and registers the window scripts; texts are
// converted from UTF-8 into the module's bytes under the character set
// (FromTerminal: Big5 under 950, else GBK). A window step that fails ends
// that window's script; where a script stops goes to stopped, what "read"
// and "picture" steps give (and what a "type" tells) to output, when given.
void QueueScript(const ParsedScript& script, int charset, WindowStepsStopped stopped = nullptr,
                 kst::desktop::StepOutput output = nullptr);

// The lines the shell prints where a window's script stops: the step that
// could not be done (`error` not empty: the script file, its line, the
// step as written and why) and each later step as not used, naming its line
// and why.
std::string DescribeStop(const std::string& file, const WindowScriptText& window, std::size_t index,
                         const std::string& error, int charset);

}  // namespace quovan
