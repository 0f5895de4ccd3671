// The txr.dll stand-in's catalogues: settings, messages and form strings in
// three code pages, the mapping catalogue.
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
  // A mapped text is held in both code pages or in neither.
  const auto big5 = catalogue.mapped.find(950);
  const auto english = catalogue.mapped.find(437);
  const size_t in_big5 = big5 == catalogue.mapped.end() ? 0 : big5->second.size();
  const size_t in_english = english == catalogue.mapped.end() ? 0 : english->second.size();
  FUZZ_CHECK(in_big5 == in_english);
  if (in_big5 > 0)
    for (const auto& [gbk, text] : big5->second) FUZZ_CHECK(english->second.count(gbk) == 1);
  // A catalogue lacks nothing it holds; an empty one lacks each kind it holds.
  for (int charset : {936, 950, 437}) {
    const kst_client::txr::CatalogueNeeds held = kst_client::txr::WhatTheCatalogueHolds(catalogue, charset);
    FUZZ_CHECK(kst_client::txr::WhatTheCatalogueLacks(catalogue, held, charset).empty());
    const size_t kinds = !held.messages.empty() + !held.forms.empty() + !held.mapped.empty();
    FUZZ_CHECK(kst_client::txr::WhatTheCatalogueLacks(kst_client::txr::Catalogue{}, held, charset).size() == kinds);
  }
  return 0;
}
