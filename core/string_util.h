// StringUtil: the string routines of the standard-string containers.
//
// The names the standard-string code calls; the routines themselves are
// ByteText's (core/byte_text.h), shared with QVUtil.
//
// Every routine takes its texts read only and returns a new string (or a
// number); none keeps state and none throws TException. Texts are bytes (GBK,
// Big5 or ASCII); only TrimAll knows a double-byte character, the system
// code page's full-width blank. "Blank" means the byte 0x20 alone.
#pragma once

#include <cstdint>
#include <string>

namespace StringUtil {

// Each byte through the "C" locale's upper-case mapping: only a-z change.
std::string UpperCase(const std::string& text);

std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);
std::string Trim(const std::string& text);

// Strips NUL, TAB, LF, CR and blank from the end, then from the front, then
// the trailing full-width blanks of the system's code page (GetACP: GBK's
// A1 A1, Big5's A1 40) one by one, whole characters only; not repeated.
// Big5's A1 A1 is "﹛", a character, and stays.
std::string TrimAll(const std::string& text);

// "0x"/"0X" + text read as the runtime's "%x" reads it (an optional second
// "0x" and a sign accepted: "0x0x1A" is 26, "0x-1" is -1; 80000000..FFFFFFFF
// come out negative), else a decimal number (leading white space and a sign
// accepted, clamped to the 32-bit range). Text that is no number gives 0.
int32_t StrToInt(const std::string& text);

std::string IntToStr(int32_t value);

// Every occurrence of pattern replaced, left to right, without overlaps;
// inserted text is not searched again. An empty pattern changes nothing.
std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);

// Fits the text to width: a longer text is cut to its first width bytes; a
// shorter one gets fill bytes on the right (left_justify) or in front. A
// negative width leaves the text as it is.
std::string PadString(const std::string& text, int32_t width, char fill, bool left_justify);

// The text without its leading run of c.
std::string TrimLeftChar(const std::string& text, char c);

}  // namespace StringUtil
