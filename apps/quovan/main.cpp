// quovan: the host shell. See HelpText() (quovan --help) for what it does.
#include <unistd.h>

#include <exception>
#include <iostream>

#include "apps/quovan/shell_options.h"
#include "apps/quovan/shell_run.h"
#include "apps/quovan/terminal_desktop.h"

int main(int argc, char** argv) {
  const quovan::ParsedOptions parsed = quovan::ParseShellOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    // The error may quote what was given, control characters and all.
    quovan::VisibleOutput(std::cerr) << "quovan: " << parsed.error << "\n(quovan --help says how to call it)\n";
    return 2;
  }
  if (parsed.options->help) {
    std::cout << quovan::HelpText();
    return 0;
  }
  try {
    return quovan::RunShell(*parsed.options, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0);
  } catch (const std::exception& e) {
    quovan::VisibleOutput(std::cerr) << "quovan: " << e.what() << "\n";
    return 2;
  }
}
