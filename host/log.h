// Log: the module's diagnostic log, one file configured by the host item
// "SYS:BASE:LOGCFG" (fields "ID", "LOGPATH", "PASSWORD", "MAXSIZE"), read
// afresh for every line.
//
// Each line, before encoding, is
//   "[" yyyy:mm:dd: hh:mm:ss "]" "[" ID "]" "[INFO]"|"[ERROR]" ["[" location "]"] message
// with the workstation's local time. When PASSWORD is set the line is
// enciphered with it through the cryptography library's symmetric entry
// (algorithm 0x201, cipher text as long as the line); then it is Base64
// encoded and stored followed by CR LF, on a line of its own: a last line
// left without its line end (a writer killed mid-line) is ended first. A
// line whose encipherment fails is dropped: it is never stored in the clear.
//
// Before each line the file is trimmed when it is larger than MAXSIZE
// ("0x" hexadecimal or decimal, read as unsigned; 0, as a text that is no
// number reads, sets no limit): everything before the first line end at or
// after MAXSIZE / 2 goes. The kept part replaces the
// file atomically, so a failed trim never loses the log.
//
// Info, Error, Write and Trim never throw and report nothing: a failure loses
// the line. Encrypt throws TException when the line cannot be enciphered.
#pragma once

#include <cstdint>
#include <string>

namespace Log {

void Info(const std::string& message);
void Info(const std::string& message, const std::string& location);
void Error(const std::string& message);
void Error(const std::string& message, const std::string& location);

// Stamps, enciphers, encodes and appends one line (after trimming).
void Write(const std::string& text);
// The line enciphered under PASSWORD, or unchanged when it is empty.
std::string Encrypt(const std::string& text);
void Trim();

// The symmetric encipher entry of the cryptography library (ordinal 21).
using SymEncryptEntry = std::uint8_t (*)(const char* key, std::int32_t algorithm, const std::uint8_t* in,
                                         std::uint8_t** out, std::int32_t n);
// The cryptography wrapper sits above this folder; it names here how the log
// finds the entry of g_VUDivod (null when there is no wrapper). Set once, at
// load, by the wrapper's unit.
void SetCipherLocator(SymEncryptEntry (*locator)());

}  // namespace Log
