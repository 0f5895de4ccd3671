// The run's closing lines: what the run asked for and did not use, where
// a script stopped, and what the run did not do (RunOutcome), each told once
// after the module is unloaded; and the status the run ends with
// (status_table.h).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "apps/quovan/answer_script.h"
#include "apps/quovan/run_outcome.h"
#include "apps/quovan/shell_options.h"

namespace quovan {

// How the run ended, as the shell saw it.
struct RunEnd {
  bool started = false;            // InitModule answered 0
  std::vector<std::string> left;   // what the unload left behind
  const ParsedScript& script;      // empty without --script
  const ScriptRun* script_run;     // null without --script
  bool input_ended = false;        // the input ended while something waited
  std::string unanswered;          // the question the script had no answer for
  // With several commands, each of the script's own answers and the
  // command whose question took it.
  std::vector<std::string> answers_taken;
};

// Prints the closing lines and answers the run's exit status.
int CloseRun(const RunEnd& end, const ShellOptions& options, RunOutcome& outcome, std::ostream& out);

}  // namespace quovan
