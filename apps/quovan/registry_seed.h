// Seeding the machine's registry from a profile's "registry.txt".
//
// The file names keys and their text values:
//   [HKEY_LOCAL_MACHINE\SOFTWARE\ZRK\Kestrum]
//   TextKey = kst602
// Roots are written out (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
// HKEY_CLASSES_ROOT, HKEY_USERS) or short (HKLM, HKCU, HKCR, HKU). Blank lines
// and lines starting with "#" or ";" are skipped; blanks around names and
// values are dropped. Values are stored as REG_SZ in the given code page.
//
// Only values the registry does not hold yet are written, so what the user
// or the module changed on the machine survives the next start. A bad line
// writes nothing at all and is reported by number.
#pragma once

#include <string>

namespace quovan {

struct SeedResult {
  int written = 0;    // values that were missing and are now set
  std::string error;  // "line N: ..." when the text could not be read
  std::string save_error;  // why the registry file could not be written
};

SeedResult SeedRegistry(const std::string& text, int code_page);

}  // namespace quovan
