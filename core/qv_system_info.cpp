#include "core/qv_system_info.h"

#include "platform/win32/system_info.h"

namespace QVUtil {

std::int32_t GetWindowsVersion() {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  bool extended = GetVersionExA(&info) != FALSE;
  if (!extended) {
    info = OSVERSIONINFOEXA{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(&info)) return -1;
  }
  const auto major = static_cast<std::int32_t>(info.dwMajorVersion);
  const auto minor = static_cast<std::int32_t>(info.dwMinorVersion);
  switch (info.dwPlatformId) {
    case 1:  // the 95 family
      if (major == 4 && minor == 0) return 400;
      if (major == 4 && minor == 10) return 410;
      if (major == 4 && minor == 90) return 490;
      return -1;
    case 2:  // the NT family
      if (major <= 4) return 499;
      // Only the extended record knows the product type; without it the
      // system is taken for a workstation.
      if (major == 6 && extended && info.wProductType != VER_NT_WORKSTATION) return major * 100 + minor * 10 + 9;
      return major * 100 + minor * 10;
  }
  return major * 100 + minor * 10;
}

bool IsBig5CodePage() { return GetACP() == 950; }
bool IsGBCodePage() { return GetACP() == 936; }

}  // namespace QVUtil
