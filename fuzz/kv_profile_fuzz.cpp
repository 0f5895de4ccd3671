// The kv.dll stand-in's profile files (items, records, lists, record lists,
// INI tables, sectioned record texts) and its text helpers. A sectioned text
// composed from what was read reads back the same.
// Input: first byte (bit 0: code page 950 instead of 936), then a bundle of
// files under "kv/" (see WriteBundle), e.g. "@@ items.txt".
#include <string>

#include "client/kv/kv_profile.h"
#include "client/kv/kv_store.h"
#include "client/kv/kv_text.h"
#include "client/support/code_page_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace kv = kst_client::kv;
  kst_fuzz::Input in(data, size);
  const int code_page = (in.Byte() & 1) ? 950 : 936;
  const std::string bundle = in.Rest();

  const std::string folder = kst_fuzz::FreshScratchFolder();
  kst_fuzz::WriteBundle(folder + "/kv", bundle, {"tables", "texts"});
  kv::Store store;
  try {
    kv::LoadProfile(folder, code_page, store);
  } catch (const kst_client::support::CodePageError&) {
    return 0;  // a text the code page cannot hold is refused, as documented
  }
  for (const auto& [key, value] : store.Items()) FUZZ_CHECK(store.Item(key).has_value());

  const std::string composed = kv::ComposeSectionedText(kv::ParseSectionedText(bundle));
  FUZZ_CHECK(kv::ComposeSectionedText(kv::ParseSectionedText(composed)) == composed);
  kv::ParseIni(bundle);
  kv::RecordLines(bundle);
  if (bundle.find("<+") == std::string::npos) FUZZ_CHECK(kv::UnescapeBreaks(kv::EscapeBreaks(bundle)) == bundle);
  return 0;
}
