// QVUtil: the maker's byte-level string routines.
//
// Every routine reads its arguments only and returns a new text; nothing here
// knows about double-byte characters unless it says so. Blanks are the byte
// 0x20 only (TAB, CR and LF are not blanks); case mapping is the "C"
// locale's, byte by byte, so a GBK trail byte in a-z is mapped like ASCII.
// The QVString members (core/qv_string.h) are these same routines, and both
// forward to ByteText (core/byte_text.h), which StringUtil shares.
// Other QVUtil routines (files, dialogs, code pages) live in their own
// headers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QVStringVector;

namespace QVUtil {

std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);

// Every non-overlapping occurrence of pattern, left to right, replaced:
// "aaa" with "aa" -> "b" gives "ba". An empty pattern changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

// Appends the lines of the text to `lines` (which is not cleared): a line
// ends at LF, a CR directly before the LF is dropped, other CRs stay. Empty
// lines are appended only with keepEmpty; so is a last empty line after a
// final LF. An empty text appends nothing.
void SplitLines(std::string_view text, QVStringVector& lines, bool keepEmpty);

// "0x"/"0X" followed by text read into 32 bits as the C runtime's "%x" does
// ("0xFFFFFFFF" gives -1, "0x" alone 0, "0x0x1A" 26, "0x-1" -1); any other text as a
// decimal number with leading white space and one sign, stopping at the first
// non-digit and saturating at the 32-bit limits as the home platform's strtol
// does. Unreadable text gives 0; never fails.
std::int32_t StrToInt(std::string_view text);

// False when the text holds a control byte other than TAB, LF and CR, or
// 0x7F; a byte of 0x80 or more is a double-byte lead and its trail byte is
// not checked. The empty text is plain.
bool IsPlainText(std::string_view text);

}  // namespace QVUtil
