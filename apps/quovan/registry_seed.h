// Seeding the machine's registry from a profile's "registry.txt".
//
// The file names keys and their text values:
//   [HKEY_LOCAL_MACHINE\SOFTWARE\ZRK\Kestrum]
//   TextKey = kst602
// Roots are written out (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
// HKEY_CLASSES_ROOT, HKEY_USERS) or short (HKLM, HKCU, HKCR, HKU). Blank lines
// and lines starting with "#" or ";" are skipped; blanks around names and
// values are dropped. Values are stored as REG_SZ in the given code page; a
// file that starts with a byte-order mark, one whose last line has no line
// end (it may have been cut short, inside a value) and a value the code
// page has no codes for are refused like a bad line.
//
// Only values the registry does not hold yet are written, so what the user
// or the module changed on the machine survives the next start. A bad line
// writes nothing at all and is reported by number. ParseRegistrySeed reads
// the text alone, writing nothing, as the shell's check of a profile does.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/win_types.h"

namespace quovan {

struct SeedValue {
  HKEY root = nullptr;
  std::string path, name;
  std::string bytes;  // the value in the code page
  int line = 0;
  // "HKEY_LOCAL_MACHINE\SOFTWARE\ZRK\Kestrum FormatKey", the root written out.
  std::string Named() const;
};

struct ParsedSeed {
  std::vector<SeedValue> values;
  std::string error;  // "line N: ..." for the first line that cannot be read; values then empty
};

ParsedSeed ParseRegistrySeed(const std::string& text, int code_page);

struct SeedResult {
  int written = 0;    // values that were missing and are now set
  std::string error;  // "line N: ..." when the text could not be read
  std::string save_error;  // why the registry file could not be written
};

SeedResult SeedRegistry(const std::string& text, int code_page);

}  // namespace quovan
