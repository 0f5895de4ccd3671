// Reading the shell's own text files (answer scripts, registry seeds): a line
// is trimmed of blanks, tabs and a trailing CR.
#pragma once

#include <string>

namespace quovan {

inline std::string TrimLine(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace quovan
