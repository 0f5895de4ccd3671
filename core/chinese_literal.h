// Chinese literals in the module's own code pages.
//
// Source files are UTF-8, but every Chinese text the module handles is GBK
// (code page 936) or Big5 (950) bytes. A Chinese literal is therefore never
// written as a plain string: it is written as GBK("文件") or BIG5("檔案"),
// which yields a `const std::string&` holding the text's bytes in that code
// page. Each call site converts once, on first use, and keeps the result for
// the life of the process. A character that has no code in the code page is
// a programming error: the conversion throws std::logic_error naming it.
//
// This is the one mechanism for such literals; a test scans the sources for
// every use and converts each back.
#pragma once

#include <string>
#include <string_view>

namespace kst::literal {

// Converts UTF-8 text to code page 936 or 950 with the home platform's tables.
std::string FromUtf8(int code_page, std::u8string_view text);

// Converts code page 936 or 950 bytes back to UTF-8; throws on bytes that do
// not form valid characters of the code page.
std::u8string ToUtf8(int code_page, std::string_view bytes);

}  // namespace kst::literal

#define KST_CP_LITERAL_(cp, s)                                                     \
  ([]() -> const std::string& {                                                    \
    static const std::string kst_literal_bytes = ::kst::literal::FromUtf8(cp, s); \
    return kst_literal_bytes;                                                      \
  }())

#define GBK(s) KST_CP_LITERAL_(936, u8"" s)
#define BIG5(s) KST_CP_LITERAL_(950, u8"" s)
