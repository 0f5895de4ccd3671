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
// are ignored, VALUE and PATH are taken as written (VALUE is converted from
// UTF-8 to the module's code page when queued; PATH stays a file name of this
// machine). Parsing reports the first
// bad line by number; QueueScript hands the answers to the desktop's queue.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_driver.h"
#include "platform/desktop/window_steps.h"

namespace quovan {

struct WindowScriptText {
  std::string class_name;
  std::vector<kst::desktop::WindowStep> steps;
};

struct ParsedScript {
  std::vector<kst::desktop::Answer> answers;
  std::vector<WindowScriptText> windows;
  std::string error;  // "line N: ..." for the first bad line; answers then empty
};

ParsedScript ParseAnswerScript(const std::string& text);

// A box button by its name ("ok", "yes" ...), or 0.
int ButtonByName(const std::string& name);

// Queues the answers in order and registers the window scripts; texts are
// converted from UTF-8 into the module's bytes under the character set
// (FromTerminal: Big5 under 950, else GBK). A window step that fails is reported in errors (kept by the caller
// for the run) and ends that window's script; what "read" and "picture"
// steps give goes to output, when given.
void QueueScript(const ParsedScript& script, int charset, std::vector<std::string>* errors,
                 kst::desktop::StepOutput output = nullptr);

}  // namespace quovan
