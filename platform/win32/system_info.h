// Stand-in for the kernel32 calls that report the machine's language and
// version. Their answers are the machine's settings (system_settings.h).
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

// The extended record (156 bytes on the home platform): the plain record
// followed by the service pack, suite and product type. It derives from the
// plain one so it can be passed where that is expected.
struct OSVERSIONINFOEXA : OSVERSIONINFOA {
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);

inline constexpr BYTE VER_NT_WORKSTATION = 1;
inline constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
inline constexpr BYTE VER_NT_SERVER = 3;

UINT GetACP();
// Fills the plain record (dwOSVersionInfoSize 148) or the extended one (156);
// any other size, or a record the settings refuse, gives FALSE.
LANGID GetSystemDefaultLangID();
BOOL GetVersionExA(OSVERSIONINFOA* info);
