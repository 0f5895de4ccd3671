#include "platform/win32/system_info.h"

#include <cstring>

#include "platform/desktop/desktop_settings.h"

UINT GetACP() { return kst::desktop::CurrentSettings().ansi_code_page; }

LANGID GetSystemDefaultLangID() { return kst::desktop::CurrentSettings().system_lang_id; }

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // As on the home platform, the caller must state the record's size first.
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
  const auto& s = kst::desktop::CurrentSettings();
  info->dwMajorVersion = s.version_major;
  info->dwMinorVersion = s.version_minor;
  info->dwBuildNumber = s.version_build;
  info->dwPlatformId = s.version_platform;
  std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
  return TRUE;
}
