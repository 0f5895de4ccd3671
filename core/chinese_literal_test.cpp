/*
 * Checks the literal macros: the expected bytes in both code pages, one conversion per call site,
 * a throw for characters without a code, and that every GBK or BIG5 literal in the source tree
 * converts and converts back to its own text.
 */
#include "core/chinese_literal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "tests/file_contents.h"

namespace {

TEST(ChineseLiteral, YieldsCodePageBytes) {
  EXPECT_EQ(GBK("中文"), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(BIG5("中文"), "\xA4\xA4\xA4\xE5");
  EXPECT_EQ(GBK("元 A"), "\xD4\xAA A");
}

TEST(ChineseLiteral, SameCallSiteConvertsOnce) {
  const std::string* first = nullptr;
  for (int i = 0; i < 2; ++i) {
    // The static inside each macro's lambda gives the same object on every pass through this line.
    const std::string& s = GBK("文件");
    if (!first) first = &s;
    EXPECT_EQ(first, &s);
  }
}

TEST(ChineseLiteral, CharacterWithoutCodeThrows) {
  // U+4EEC (simplified "men") has no Big5 code; an emoji has no GBK code.
  EXPECT_THROW(kst::literal::FromUtf8(950, u8"\u4eec"), std::logic_error);
  EXPECT_THROW(kst::literal::FromUtf8(936, u8"\U0001F600"), std::logic_error);
}

// Every GBK("…") and BIG5("…") in the sources converts, and converts back to
// the very text written in the source.
TEST(ChineseLiteral, EveryLiteralInTheSourcesRoundTrips) {
  namespace fs = std::filesystem;
  // The scan needs the source root from the environment; without it the test fails instead of
  // passing.
  const char* root = std::getenv("KST_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  // Group 1 is the macro name, group 2 the quoted text; escaped characters are allowed inside the
  // quotes.
  const std::regex literal(R"(\b(GBK|BIG5)\(\s*"((?:[^"\\\n]|\\.)*)\"\s*\))");
  int seen = 0;
  for (const char* dir : {"core", "host", "comm", "ui", "hk", "documents", "platform", "apps"}) {
    fs::path base = fs::path(root) / dir;
    if (!fs::exists(base)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
      auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string text = kst_test::ReadFile(entry.path());
      for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
        const std::string utf8 = (*it)[2];
        if (utf8.find('\\') != std::string::npos) continue;  // escapes are bytes already
        const int cp = (*it)[1] == "GBK" ? 936 : 950;
        std::u8string source(utf8.begin(), utf8.end());
        std::string bytes;
        ASSERT_NO_THROW(bytes = kst::literal::FromUtf8(cp, source)) << entry.path() << ": " << utf8;
        const std::u8string back = kst::literal::ToUtf8(cp, bytes);
        EXPECT_EQ(std::string(back.begin(), back.end()), utf8) << entry.path();
        ++seen;
      }
    }
  }
  // Finding no literal at all means the directories or the pattern matched nothing, so that fails
  // too.
  EXPECT_GT(seen, 0);
}

}  // namespace
