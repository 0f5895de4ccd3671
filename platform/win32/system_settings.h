// Stand-in: the machine-wide settings that the home platform reports and the
// module reads — the ANSI code page, the system language, the Windows
// version (system_info.h answers from them). The host shell sets them from
// its profile and tests per case, through the desktop that stands for the
// machine (platform/desktop/desktop_settings.h); the reset restores the
// defaults (code page 936, language 2052, an XP-class version record of a
// workstation).
#pragma once

#include <cstdint>

namespace kst::win32 {

struct SystemSettings {
  std::uint32_t ansi_code_page = 936;
  std::uint16_t system_lang_id = 2052;
  std::uint32_t version_major = 5;
  std::uint32_t version_minor = 1;
  std::uint32_t version_build = 2600;
  std::uint32_t version_platform = 2;     // the NT family
  std::uint8_t version_product_type = 1;  // 1 workstation, 2 domain controller, 3 server
  // Systems before NT 4 SP6 refuse the extended version record; a broken
  // system refuses both.
  bool version_ex_record = true;
  bool version_record = true;
};

// The current settings; change them in place.
SystemSettings& CurrentSystemSettings();

}  // namespace kst::win32
