/*
 * Builds OpenCC converters between simplified and traditional Chinese from the .ocd2 tables in the
 * folder KST_OPENCC_DATA names. Each Script loads a phrase table and a character table and
 * rewrites the character table so that a single character the platform writes alike in both
 * scripts maps to itself. It then segments text by maximum match over the phrases and converts it
 * through a group that tries phrases before those characters. The two converters are function
 * statics, built on the first call and shared by later calls. When a table fails to load, that
 * converter stays empty and every call to it throws std::runtime_error.
 */
#include "client/support/chinese_script.h"

#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/DictEntry.hpp>
#include <opencc/DictGroup.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/MarisaDict.hpp>
#include <opencc/MaxMatchSegmentation.hpp>
#include <opencc/TextDict.hpp>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/win32/code_pages.h"

namespace kst_client::support {
namespace {

// Returns null when the file cannot be opened or OpenCC throws while reading it; the file is
// closed on both paths.
opencc::DictPtr LoadDict(const char* file_name) {
  const std::string path = std::string(KST_OPENCC_DATA) + "/" + file_name;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  opencc::DictPtr dict;
  try {
    dict = opencc::MarisaDict::NewFromFile(file);
  } catch (const std::exception&) {
    dict = nullptr;
  }
  std::fclose(file);
  return dict;
}

// A table key of one character the platform's conversion keeps as it is.
bool IsWrittenAlike(const std::string& key) {
  const std::u16string wide = kst::win32::ToWide(CP_UTF8, key);
  return wide.size() == 1 && kst::win32::IsWrittenAlike(wide[0]);
}

// OpenCC's own conversion (phrases first, then characters), except that a
// character written alike keeps itself.
class Script {
 public:
  Script(const char* phrases_file, const char* characters_file) {
    const opencc::DictPtr phrases = LoadDict(phrases_file);
    const opencc::DictPtr characters = LoadDict(characters_file);
    // Both tables or none: with converter_ left null, Convert throws rather than converting with
    // half the tables.
    if (!phrases || !characters) return;
    opencc::LexiconPtr lexicon(new opencc::Lexicon);
    for (const auto& entry : *characters->GetLexicon()) {
      // An alike key gets one value, itself, in place of every listed value: 栗 becomes 栗, though
      // its entry lists 慄 first.
      if (IsWrittenAlike(entry->Key()))
        lexicon->Add(opencc::DictEntryFactory::New(entry->Key(), entry->Key()));
      else
        lexicon->Add(opencc::DictEntryFactory::New(entry.get()));
    }
    // Sorted once, after every entry is added and before a TextDict is built over it.
    lexicon->Sort();
    // Phrases come first in the group, so 战栗 matches its phrase and becomes 戰慄 before the
    // character rule can keep 栗.
    const opencc::DictPtr group(
        new opencc::DictGroup({phrases, opencc::DictPtr(new opencc::TextDict(lexicon))}));
    converter_ = std::make_unique<opencc::Converter>(
        characters_file, opencc::SegmentationPtr(new opencc::MaxMatchSegmentation(phrases)),
        opencc::ConversionChainPtr(
            new opencc::ConversionChain({opencc::ConversionPtr(new opencc::Conversion(group))})));
  }

  std::string Convert(std::string_view utf8) const {
    if (!converter_) throw std::runtime_error("no OpenCC tables");
    return converter_->Convert(std::string(utf8));
  }

 private:
  std::unique_ptr<opencc::Converter> converter_;
};

}  // namespace

// The converters live for the process: they hold no state of a call.
std::string ToTraditionalUtf8(std::string_view utf8) {
  static const Script hant("STPhrases.ocd2", "STCharacters.ocd2");
  return hant.Convert(utf8);
}

std::string ToSimplifiedUtf8(std::string_view utf8) {
  static const Script hans("TSPhrases.ocd2", "TSCharacters.ocd2");
  return hans.Convert(utf8);
}

}  // namespace kst_client::support
