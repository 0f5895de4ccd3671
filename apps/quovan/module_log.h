// The module's log as the host configures it: "SYS:BASE:LOGCFG" of the
// host's items names its file (LOGPATH, under the machine folder), the
// password that enciphers its lines and its size limit (MAXSIZE).
#pragma once

#include <string>

namespace quovan {

inline constexpr const char* kLogConfig = "SYS:BASE:LOGCFG";

// The log's size limit as the module reads it, written so that it cannot be
// misread: digits only (or "0x" and hexadecimal digits), above 0, within 32
// bits.
bool IsLogSize(const std::string& text);

// The profile's log configuration: where the module writes its log
// (machine folder expanded, a native path) and the password that enciphers
// its lines (empty: none).
struct LogConfig {
  std::string path, password;
};
LogConfig ProfileLogConfig(const std::string& profile, int code_page);

// Creates the folder of the log the host's items (of the client's libraries
// as registered) configure, when there is one.
void CreateLogFolder();

// Why the module's log (LOGPATH of "SYS:BASE:LOGCFG" of the host's items
// the client's libraries were registered with) cannot be written, naming
// the file: its folder is not one or the file cannot be opened to add to
// it; "" when it can (the file is then there, perhaps empty) or none is
// configured.
// The module drops a line it cannot write without a word.
std::string WhyLogCannotBeWritten();

}  // namespace quovan
