// QVUtil's questions about the system: the Windows version as one number and
// whether the system's ANSI code page is Big5 or GBK. The file dialog picks
// its record size by the version (500 or later), the balloon hints a tip or a
// plain box (510 or later); date texts, capital words and the file dialog's
// messages pick simplified or traditional Chinese by the code page (the
// system's, not the language library's character set).
#pragma once

#include <cstdint>

namespace QVUtil {

// major x 100 + minor x 10, with the home platform's special cases: the 95
// family gives 400, 410 or 490 (any other -1); NT 4 and older 499; NT 6 on
// a server edition adds 9 (Server 2008 R2 is 619, Windows 7 610). -1 when
// the system reports no version.
std::int32_t GetWindowsVersion();

bool IsBig5CodePage();  // GetACP() is 950
bool IsGBCodePage();    // GetACP() is 936

}  // namespace QVUtil
