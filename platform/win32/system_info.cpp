/*
 * Answers the code-page, language and version queries from the one shared settings record, so a
 * test that changes those settings changes every answer. GetVersionExA reads the record's size
 * field to choose between the plain and the extended layout.
 */
#include "platform/win32/system_info.h"

#include <cstring>

#include "platform/win32/system_settings.h"

UINT GetACP() { return kst::win32::CurrentSystemSettings().ansi_code_page; }

LANGID GetSystemDefaultLangID() { return kst::win32::CurrentSystemSettings().system_lang_id; }

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // As on the home platform, the caller must state the record's size first.
  if (!info) return FALSE;
  const auto& s = kst::win32::CurrentSystemSettings();
  // A size of 156 selects the extended record and 148 the plain one; any other size gives FALSE
  // before anything is written.
  const bool extended = info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA);
  if (!extended && info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
  // The settings can refuse either layout on its own, so a plain request may succeed where an
  // extended one fails.
  if (extended ? !s.version_ex_record : !s.version_record) return FALSE;
  info->dwMajorVersion = s.version_major;
  info->dwMinorVersion = s.version_minor;
  info->dwBuildNumber = s.version_build;
  info->dwPlatformId = s.version_platform;
  std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
  if (extended) {
    auto* ex = static_cast<OSVERSIONINFOEXA*>(info);
    ex->wServicePackMajor = 0;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = s.version_product_type;
    ex->wReserved = 0;
  }
  return TRUE;
}
