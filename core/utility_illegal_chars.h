// The check every request text passes before it leaves the module: no
// control byte but CR, LF, TAB and FF, no 0x7F, and every byte of 0x80 or
// more the lead of a valid GBK pair (Utility::IsGBKPair).
//
// FindIllegalChar gives the index of the first offending byte, or -1.
// CheckIllegalChars gives true when there is one and, with its log flag,
// logs "发现非法字符:" (under code page 950 "發現非法字符:", as the log is
// written in the desktop's code page) followed by the field that holds the byte (bounded by
// " ;", CR or LF, or the ends of the text) as an error line, with the
// location when it is not empty. Nothing here throws.
//
// This folder sits below the log, so the log installs itself as the logger
// when it is linked (always, in the module's library); without a logger the
// check still answers and logs nothing.
#pragma once

#include <string>

namespace Utility {

int FindIllegalChar(const std::string& text);
bool CheckIllegalChars(const std::string& text, bool log, const std::string& location);

// The error-line writer of CheckIllegalChars: (text, location or "").
using IllegalCharLogger = void (*)(const std::string& text, const std::string& location);
void SetIllegalCharLogger(IllegalCharLogger logger);

}  // namespace Utility
