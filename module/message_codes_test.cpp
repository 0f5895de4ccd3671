// Every message code the module's sources name has its text in the three
// catalogues of the demo profile (936, 950, 437). The sources are read as
// they are: a literal that is a code, or starts with one and a blank (the
// code and its arguments), and a code a page template names as {CODE}.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "client/txr/txr_catalogue.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = KST_SOURCE_DIR;

// Codes of the bank's replies the module compares with and never shows.
const std::set<std::string> kNotMessages = {"SUC0000"};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each code named in the module's own sources (tests aside), with a file
// that names it.
std::map<std::string, std::string> CodesInTheSources() {
  static const std::regex kCode(R"re("([A-Z]{3}[A-Z0-9][0-9]{3})[" ]|\{([A-Z]{3}[A-Z0-9][0-9]{3})\})re");
  std::map<std::string, std::string> codes;
  for (const char* folder : {"core", "host", "comm", "ui", "documents", "hk", "module"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
      const fs::path& file = entry.path();
      const std::string name = file.filename().string();
      if (!entry.is_regular_file() || (file.extension() != ".cpp" && file.extension() != ".h")) continue;
      if (name.find("_test.") != std::string::npos) continue;
      const std::string text = ReadAll(file);
      for (std::sregex_iterator it(text.begin(), text.end(), kCode), end; it != end; ++it) {
        const std::string code = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
        if (!kNotMessages.count(code)) codes.emplace(code, fs::relative(file, kSource).string());
      }
    }
  }
  return codes;
}

// The codes of a catalogue that have a text, as the language library reads
// the demo profile's catalogues.
std::set<std::string> CodesWithText(int code_page) {
  const kst_client::txr::Catalogue catalogue = kst_client::txr::LoadCatalogue((kSource / "profiles/demo").string());
  EXPECT_EQ(catalogue.error, "");
  std::set<std::string> codes;
  const auto messages = catalogue.messages.find(code_page);
  if (messages == catalogue.messages.end()) return codes;
  for (const auto& [code, text] : messages->second)
    if (!text.empty()) codes.insert(code);
  return codes;
}

TEST(MessageCodes, EveryCodeTheSourcesNameHasItsTextInEachCatalogue) {
  const auto named = CodesInTheSources();
  // The scan finds what it is meant to: codes of literals, of literals with
  // arguments, and of page templates.
  for (const char* known : {"KST0421", "KSTL001", "QVMF132", "QVFR025"}) EXPECT_TRUE(named.count(known)) << known;
  for (int code_page : {936, 950, 437}) {
    const std::set<std::string> catalogue = CodesWithText(code_page);
    ASSERT_FALSE(catalogue.empty()) << code_page;
    for (const auto& [code, file] : named)
      EXPECT_TRUE(catalogue.count(code)) << code << " (" << file << ") has no text in messages." << code_page
                                          << ".txt";
  }
}

}  // namespace
