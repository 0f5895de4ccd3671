// One run of the host shell: prepare the machine and the client's libraries,
// load the module, start it, show its menu, run the commands, unload it.
//
// The profile (its bank data read as the bank reads it), the answer script
// and the module library (loaded once in a child process) are checked first;
// the machine folder is touched only when all are sound. A window step of
// the script that cannot be done is told as it fails and stops the run: no
// later step of any window is done, each is named as not used, and so are
// steps after the one that closed their window. At the end the run names
// what it was given and did not use: window blocks that took no window
// (which fail the run) and answers of the script, by their lines,
// --fail-next failures. A log the module cannot write is told at the
// start. Everything
// the run shows goes to `out` (errors of the shell itself to `err`);
// answers are read from `in` unless the options name a script. With
// --read-log the run only prints the module's log. The result is the
// shell's exit status, as HelpText() lists it. Meant to run once per
// process: the client's libraries and the module are process-wide.
#pragma once

#include <iosfwd>

#include "apps/quovan/shell_options.h"

namespace quovan {

int RunShell(const ShellOptions& options, std::istream& in, std::ostream& out, std::ostream& err, bool in_is_terminal);

}  // namespace quovan
