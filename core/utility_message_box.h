// The plain message boxes of the Utility group, shown by the system's message
// box (answered by the desktop here). Owners may be null.
#pragma once

#include <string>

#include "platform/win32/win_types.h"

namespace Utility {

// OK button only (flags 0); returns the box's result.
int ShowMessage(const std::string& text, HWND owner, const std::string& caption);

// Error icon, OK button (flags 16); returns the box's result.
int ShowErrorBox(const std::string& text, HWND owner, const std::string& caption);

// The text followed directly by the system's text for the last error code,
// caption "Error", error icon, no owner.
void ShowLastError(const std::string& text);

}  // namespace Utility
