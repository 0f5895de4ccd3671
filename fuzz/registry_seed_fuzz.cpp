// The host shell's registry seed (a profile's "registry.txt"). A seed that
// reads writes only missing values, so seeding twice writes nothing the
// second time; a seed that does not read writes nothing.
// Input: first byte (bit 0: code page 950 instead of 936), then the seed.
#include <string>

#include "apps/quovan/registry_seed.h"
#include "fuzz/fuzz_support.h"
#include "platform/process_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst::ResetProcessState();
  kst_fuzz::Input in(data, size);
  const int code_page = (in.Byte() & 1) ? 950 : 936;
  const std::string text = in.Rest();
  const quovan::SeedResult first = quovan::SeedRegistry(text, code_page);
  // The profile check reads it alone, as the seed does.
  const quovan::ParsedSeed parsed = quovan::ParseRegistrySeed(text, code_page);
  FUZZ_CHECK(parsed.error == first.error);
  FUZZ_CHECK(parsed.error.empty() || parsed.values.empty());
  if (!first.error.empty()) {
    FUZZ_CHECK(first.written == 0);
    return 0;
  }
  const quovan::SeedResult second = quovan::SeedRegistry(text, code_page);
  FUZZ_CHECK(second.error.empty());
  FUZZ_CHECK(second.written == 0);
  return 0;
}
