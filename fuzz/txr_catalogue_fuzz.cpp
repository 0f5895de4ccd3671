// The txr.dll stand-in's catalogues: settings, messages and form strings in
// three code pages, English mappings.
// Input: a bundle of files under "txr/" (see WriteBundle), e.g.
// "@@ forms.936.txt".
#include <string>

#include "client/txr/txr_catalogue.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bundle(reinterpret_cast<const char*>(data), size);
  const std::string folder = kst_fuzz::FreshScratchFolder();
  kst_fuzz::WriteBundle(folder + "/txr", bundle, {});
  const kst_client::txr::Catalogue catalogue = kst_client::txr::LoadCatalogue(folder);
  FUZZ_CHECK(catalogue.charset == 936 || catalogue.charset == 950 || catalogue.charset == 437);
  for (const auto& [code_page, forms] : catalogue.forms)
    for (const auto& [name, texts] : forms)
      for (const auto& text : texts) FUZZ_CHECK(text.control.find('.') == std::string::npos);
  return 0;
}
