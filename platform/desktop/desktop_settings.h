// Stand-in: the machine the desktop stands for — its ANSI code page, system
// language and Windows version, which the system calls report. The settings
// are the system's own (platform/win32/system_settings.h); the host shell
// and tests set them here, as part of setting up the desktop.
#pragma once

#include "platform/win32/system_settings.h"

namespace kst::desktop {

using Settings = win32::SystemSettings;

// The current settings; change them in place.
inline Settings& CurrentSettings() { return win32::CurrentSystemSettings(); }

}  // namespace kst::desktop
