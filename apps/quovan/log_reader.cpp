#include "apps/quovan/log_reader.h"

#include <ostream>
#include <sstream>

#include "apps/quovan/path_check.h"
#include "apps/quovan/terminal_desktop.h"
#include "client/vudivod/vudivod_crypto.h"

namespace quovan {

std::optional<std::string> DecodeLogLine(const std::string& stored, const std::string& password) {
  std::optional<std::string> bytes = kst_client::vudivod::FromBase64(stored);
  if (!bytes || password.empty()) return bytes;
  // The cipher is its own inverse.
  return kst_client::vudivod::SymmetricCipher(password, *bytes);
}

int PrintLog(const std::string& file, const std::string& password, int code_page, std::ostream& out,
             std::ostream& err) {
  std::string text, why;
  if (!ReadWholeFile(file, &text, &why)) {
    err << "quovan: the module's log " << file << ": " << why << "\n";
    return 2;
  }
  int status = 0;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // The module stores each entry with its line end: a file that ends
    // without one ends inside an entry the writer did not finish, whose
    // Base64 may still decode to a part of it.
    if (lines.eof()) {
      out << "(line " << number << ", the last entry, is cut short: the log ends before its line end)\n";
      status = 1;
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (std::optional<std::string> entry = DecodeLogLine(line, password)) {
      // One entry a line, and nothing in it that a terminal would run (an
      // escape typed into a field the module logs).
      out << Visible(ForTerminal(*entry, code_page), false) << "\n";
    } else {
      out << "(line " << number << " is not a log entry)\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace quovan
