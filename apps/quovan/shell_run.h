// One run of the host shell: prepare the machine and the client's libraries,
// load the module, start it, show its menu, run the commands, unload it.
//
// Everything the run shows goes to `out` (errors of the shell itself to
// `err`); answers are read from `in` unless the options name a script. The
// result is the shell's exit status, as HelpText() lists it. Meant to run
// once per process: the client's libraries and the module are process-wide.
#pragma once

#include <iosfwd>

#include "apps/quovan/shell_options.h"

namespace quovan {

int RunShell(const ShellOptions& options, std::istream& in, std::ostream& out, std::ostream& err, bool in_is_terminal);

}  // namespace quovan
