// Stand-in for the kernel32 calls that report the machine's language and
// version. Their answers are settings of the desktop (desktop_settings.h).
#pragma once

#include "platform/win32/win_types.h"

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};

UINT GetACP();
LANGID GetSystemDefaultLangID();
BOOL GetVersionExA(OSVERSIONINFOA* info);
