// Stand-in for txr.dll, the client's language library: its text conversions.
//
// The language library answers in code page 936 (GBK), 950 (Big5) or 437
// (English, ASCII). Its catalogues are UTF-8 files a translator edits, so the
// stand-in converts them itself with ICU's "windows-936-2000" and
// "windows-950-2000" converters (the home platform's own tables). The GB <->
// Big5 conversions keep the byte length: every two-byte character becomes
// one two-byte character of the other code page ("??" when it has none), and
// every single byte stays a single byte.
#pragma once

#include <string>
#include <string_view>

namespace kst_client::txr {

// UTF-8 to code page 936 / 950 bytes; 437 keeps ASCII and writes "?" for
// everything else. Characters without a code become "?".
std::string FromUtf8(int code_page, std::string_view utf8);

// Code page 936 / 950 bytes to UTF-8 (invalid bytes become U+FFFD).
std::string ToUtf8(int code_page, std::string_view bytes);

// Simplified GBK to traditional Big5 and back, length-preserving.
std::string GbToBig5SameLength(std::string_view gbk);
std::string Big5ToGbSameLength(std::string_view big5);

// Simplified GBK to traditional Big5, whole text (lengths may differ).
std::string GbToBig5Text(std::string_view gbk);

}  // namespace kst_client::txr
