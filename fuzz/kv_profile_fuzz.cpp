// The kv.dll stand-in's profile files (items, records, lists, record lists,
// INI tables, sectioned record texts) and its text helpers. A sectioned text
// composed from what was read reads back the same.
// Input: first byte (bit 0: code page 950 instead of 936; bit 1: 437, whose
// English names come from the bundle's "@@ mapped.437.txt"), then a bundle
// of files under "kv/" (see WriteBundle), e.g. "@@ items.txt".
#include <algorithm>
#include <stdexcept>
#include <string>

#include "client/kv/kv_profile.h"
#include "client/kv/kv_store.h"
#include "client/kv/kv_text.h"
#include "client/support/code_page_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace kv = kst_client::kv;
  kst_fuzz::Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const int code_page = (flags & 2) ? 437 : (flags & 1) ? 950 : 936;
  const std::string bundle = in.Rest();

  const std::string folder = kst_fuzz::FreshScratchFolder();
  kst_fuzz::WriteBundle(folder + "/kv", bundle, {"tables", "texts"});
  if (code_page == 437) kst_fuzz::WriteBundle(folder + "/txr", bundle, {});
  kv::Store store;
  try {
    kv::LoadProfile(folder, code_page, store);
  } catch (const kst_client::support::CodePageError&) {
    return 0;  // a text the code page cannot hold is refused, as documented
  } catch (const std::runtime_error& e) {
    // So is a file whose last line has no line end, one that holds NUL
    // bytes (no text), or with a line its reader cannot take, each named by
    // its file and line.
    const std::string why = e.what();
    FUZZ_CHECK(why.rfind(folder + "/kv/", 0) == 0);
    FUZZ_CHECK(why.find("the last line needs its line end") != std::string::npos ||
               why.find(": no \"=\" ") != std::string::npos || why.find(": no key before") != std::string::npos ||
               why.find(": no field before") != std::string::npos || why.find(": a header \"[]\"") != std::string::npos ||
               why.find(": a line before the first header") != std::string::npos ||
               why.find("that grants nothing") != std::string::npos || why.find("not a text file") != std::string::npos);
    return 0;
  }
  for (const auto& [key, value] : store.Items()) FUZZ_CHECK(store.Item(key).has_value());
  // A profile of text lacks nothing it holds but the log's file. What it
  // holds is read in GBK and named in UTF-8, as the shell's list of needs
  // is: names of bytes that are no text or hold characters GBK lacks are
  // not such a list's.
  const bool text = kst_client::support::PiecesWithoutCode(936, bundle).empty() &&
                    std::none_of(bundle.begin(), bundle.end(), [](char c) {
                      const auto byte = static_cast<unsigned char>(c);
                      return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
                    });
  if (text)
    for (const auto& part : kv::WhatTheProfileLacks(folder, "", code_page, kv::WhatTheProfileHolds(folder)))
      FUZZ_CHECK(part.file == "kv/records.txt" && part.lacks.find("LOGPATH") != std::string::npos);
  if (code_page == 437) {
    // English names replace values only: the tables keep their sections and keys.
    kv::Store chinese;
    kv::LoadProfile(folder, 936, chinese);
    for (const char* key : {"SYS:PROP:HOSTPARAM", "SYS:PROP:SYSPARAM", "SYS:PROP:NEWHOSTPARAM"}) {
      const kv::Store::IniTable* english = store.Ini(key);
      const kv::Store::IniTable* plain = chinese.Ini(key);
      FUZZ_CHECK((english == nullptr) == (plain == nullptr));
      if (!english || !plain) continue;
      FUZZ_CHECK(english->sections.size() == plain->sections.size());
      for (size_t i = 0; i < english->sections.size() && i < plain->sections.size(); ++i) {
        FUZZ_CHECK(english->sections[i].name == plain->sections[i].name);
        FUZZ_CHECK(english->sections[i].pairs.size() == plain->sections[i].pairs.size());
        for (size_t j = 0; j < english->sections[i].pairs.size() && j < plain->sections[i].pairs.size(); ++j)
          FUZZ_CHECK(english->sections[i].pairs[j].first == plain->sections[i].pairs[j].first);
      }
    }
  }

  const std::string composed = kv::ComposeSectionedText(kv::ParseSectionedText(bundle));
  FUZZ_CHECK(kv::ComposeSectionedText(kv::ParseSectionedText(composed)) == composed);
  kv::ParseIni(bundle);
  // A section's record text is the module's text read line by line, blank
  // lines dropped, each line ended by CR LF; written into a store it takes
  // that section's place and leaves every other section as it was.
  std::string lines;
  for (const std::string& line : kv::Lines(bundle))
    if (line.find_first_not_of(" \t") != std::string::npos) lines += line + "\r\n";
  FUZZ_CHECK(kv::RecordText(bundle) == lines);
  FUZZ_CHECK(kv::RecordTextSize(bundle) == lines.size());
  std::vector<kv::TextSection> sections = kv::ParseSectionedText(bundle);
  kv::Store texts;
  texts.SetText("T", bundle);
  FUZZ_CHECK(texts.Text("T") == kv::ComposeSectionedText(sections));
  for (const std::string& name : {sections.empty() ? std::string("S") : sections[sections.size() / 2].name,
                                 std::string("NEW")}) {
    texts.SetTextSection("T", name, bundle);
    auto held = std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.name == name; });
    if (held == sections.end()) held = sections.insert(sections.end(), kv::TextSection{name, ""});
    held->body = lines;
    FUZZ_CHECK(texts.Text("T") == kv::ComposeSectionedText(sections));
    for (const kv::TextSection& s : sections) FUZZ_CHECK(texts.SectionBody("T", s.name) == s.body);
  }
  if (bundle.find("<+") == std::string::npos) FUZZ_CHECK(kv::UnescapeBreaks(kv::EscapeBreaks(bundle)) == bundle);
  return 0;
}
