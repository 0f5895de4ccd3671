// Chinese code-page helpers of the Utility and Charset groups: tests of a
// double-byte pair (GBK, GB2312, Big5), whether the system's language is one
// that writes traditional Chinese, and the simplified GBK <-> traditional
// Big5 converters the XML request writer uses when the request's encoding
// differs from the system's.
//
// The converters never fail: a character with no form in the target code
// page comes out as "??". Because the system marks such a character with a
// NUL byte, once any character was lost every NUL byte of the result,
// including one that was in the input, comes out as "??".
#pragma once

#include <string>

namespace Utility {

bool IsGBKPair(unsigned char lead, unsigned char trail);     // 81-FE, 40-7E or 80-FE
bool IsGB2312Pair(unsigned char lead, unsigned char trail);  // A1-F7, A1-FE
bool IsBig5Pair(unsigned char lead, unsigned char trail);    // A1-F9, 40-7E or A1-FE

// The system's default language is Chinese of Taiwan (1028), Hong Kong
// (3076) or Singapore (4100).
bool IsTraditionalChineseSystem();

}  // namespace Utility

namespace Charset {

// Simplified GBK text -> traditional forms -> Big5.
std::string GBToBig5(const std::string& text);

// Big5 text -> GBK -> simplified forms.
std::string Big5ToGB(const std::string& text);

}  // namespace Charset
