// TIni, the INI text of parameter tables and host items. What ToString
// writes, LoadFromStream reads back into the same sections and pairs.
#include <string>

#include "core/t_ini.h"
#include "fuzz/fuzz_support.h"

namespace {

// The reader drops a CR at the end of a line after cutting the lines, and
// the writer escapes nothing, so a value that ends in CR cannot come back;
// no round trip is promised for it.
bool Writable(TIni& ini) {
  for (const std::string& name : ini.ListSection())
    for (const auto& [key, value] : ini.GetSection(name))
      if (!value.empty() && value.back() == '\r') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TIni ini;
  ini.LoadFromStream(text);
  const std::string written = ini.ToString();
  TIni again;
  again.LoadFromStream(written);
  if (Writable(ini)) {
    FUZZ_CHECK(again.ToString() == written);
    FUZZ_CHECK(again.GetSize() == ini.GetSize());
  }

  for (const std::string& name : ini.ListSection()) {
    FUZZ_CHECK(ini.HasSection(name));
    for (const auto& [key, value] : ini.GetSection(name)) FUZZ_CHECK(ini.ContainsKey(name, key));
  }
  ini.GetSectionName(ini.GetSize() - 1);
  return 0;
}
