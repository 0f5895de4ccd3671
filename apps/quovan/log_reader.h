// quovan --read-log: the module's log shown as text.
//
// The module stores each entry of its log as one line: the entry's bytes,
// enciphered with the cryptography library's symmetric cipher when the log
// configuration ("SYS:BASE:LOGCFG") holds a PASSWORD, then Base64, then CR
// LF. DecodeLogLine undoes both for one stored line (nullopt: not Base64).
// PrintLog prints every entry of the file, in the module's code page shown
// as UTF-8, one a line, each control character in it (a line break too) as
// a visible escape ("\x1B"); a line that is no entry is shown as such, and so is
// a last line without its line end (the file ends inside that entry: none of
// it is shown). It answers the exit status: 0, 1 when a line was no entry or
// the last was cut short, 2 when the file cannot be read (the reason goes to
// `err`).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace quovan {

std::optional<std::string> DecodeLogLine(const std::string& stored, const std::string& password);

int PrintLog(const std::string& file, const std::string& password, int code_page, std::ostream& out,
             std::ostream& err);

}  // namespace quovan
