// Stand-in for txr.dll, the client's language library: its text conversions.
//
// The language library answers in code page 936 (GBK), 950 (Big5) or 437
// (English). Its catalogues are UTF-8 files a translator edits; the stand-in
// converts them with the stand-ins' one conversion (client/support/
// code_page_text.h), which refuses a text without a form (the catalogue
// reports it). The conversions here are for texts shown or typed at a
// terminal: what has no form becomes "?" and nothing is refused. The GB <->
// Big5 conversions keep the byte length: every two-byte character becomes
// one two-byte character of the other code page ("??" when it has none), and
// every single byte stays a single byte. Simplified <-> traditional follows
// OpenCC's tables; a character both scripts write alike stays as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kst_client::txr {

// UTF-8 to code page 936 / 950 / 437 bytes; characters without a code (and
// malformed UTF-8) become "?".
std::string FromUtf8(int code_page, std::string_view utf8);

// Code page 936 / 950 / 437 bytes to UTF-8 (bytes of no character become "?").
std::string ToUtf8(int code_page, std::string_view bytes);

// Simplified GBK to traditional Big5 and back, length-preserving.
std::string GbToBig5SameLength(std::string_view gbk);
std::string Big5ToGbSameLength(std::string_view big5);

// A message's %1 .. %9 replaced by the arguments; an argument the text
// does not name is appended after a space, so nothing given is lost.
std::string Substitute(std::string_view text, const std::vector<std::string>& args);

}  // namespace kst_client::txr
