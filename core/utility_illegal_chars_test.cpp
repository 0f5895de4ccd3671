/*
 * Tests the illegal-byte search and the logged line. Each logger call is captured in a list that
 * the fixture empties and hooks up before every test.
 */
#include "core/utility_illegal_chars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/chinese_literal.h"
#include "platform/desktop/desktop_settings.h"

namespace {

struct Logged {
  std::string text, location;
};
// A function-local static, so the list outlives each test and Capture, a plain function, can reach
// it through the function-pointer logger.
std::vector<Logged>& Captured() {
  static std::vector<Logged> logged;
  return logged;
}
void Capture(const std::string& text, const std::string& location) { Captured().push_back({text, location}); }

class IllegalChars : public ::testing::Test {
 protected:
  void SetUp() override {
    Captured().clear();
    Utility::SetIllegalCharLogger(&Capture);
  }
  // Uninstalling keeps later tests that set no logger from writing into the list.
  void TearDown() override { Utility::SetIllegalCharLogger(nullptr); }
};

// A byte of 0x80 or more is judged together with the byte after it. 0x81 followed by a blank is no
// GBK pair, so the lead's index 1 is reported.
TEST_F(IllegalChars, FindsTheFirstIllegalByte) {
  struct Case {
    const char* name;
    std::string text;
    int expected;
  } cases[] = {
      {"tab, form feed, CR LF pass", "a\tb\fc\r\nd", -1},
      {"valid GBK pair passes", "x\xB0\xA1y", -1},
      {"NUL", std::string("ab\0c", 4), 2},
      {"DEL", "abc\x7F", 3},
      {"other control byte", "a\x1B", 1},
      {"lone lead byte at the end", "ab\xB0", 2},
      {"lead byte with a blank after it", "a\x81 b", 1},
      {"0x80 starts no pair", "\x80\x40", 0},
      {"trail byte 7F", "\x81\x7F", 0},
      {"empty", "", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(Utility::FindIllegalChar(c.text), c.expected) << c.name;
}

// Fields are split at " ;", CR or LF, and the field is taken on both sides of the bad byte. The
// location is passed through unchanged.
TEST_F(IllegalChars, LogsTheFieldThatHoldsTheBadByte) {
  struct Case {
    const char* name;
    std::string text;
    std::string field;
  } cases[] = {
      {"middle field", "ACCNBR=123 ;MEMO=x\x01y ;NAME=z", "MEMO=x\x01y"},
      {"first field", "MEMO=\x01 ;NAME=z", "MEMO=\x01"},
      {"last field", "A=1 ;B=2\x02", "B=2\x02"},
      {"bounded by line ends", "A=1\r\nB=\x03\nC=3", "B=\x03"},
      {"a semicolon without its blank is no separator", "A=1;B=\x04", "A=1;B=\x04"},
  };
  for (const auto& c : cases) {
    Captured().clear();
    EXPECT_TRUE(Utility::CheckIllegalChars(c.text, true, "DariZid::Query")) << c.name;
    ASSERT_EQ(Captured().size(), 1u) << c.name;
    EXPECT_EQ(Captured()[0].text, GBK("发现非法字符:") + c.field) << c.name;
    EXPECT_EQ(Captured()[0].location, "DariZid::Query") << c.name;
  }
}

// The log is read back in the desktop's code page: its line is written in
// that one.
TEST_F(IllegalChars, TheLineIsInTheDesktopsCodePage) {
  // Code page 437 is neither Chinese page and falls back to the GBK line.
  const struct {
    std::uint32_t acp;
    std::string found;
  } rows[] = {{936, GBK("发现非法字符:")}, {950, BIG5("發現非法字符:")}, {437, GBK("发现非法字符:")}};
  for (const auto& row : rows) {
    Captured().clear();
    kst::desktop::CurrentSettings().ansi_code_page = row.acp;
    EXPECT_TRUE(Utility::CheckIllegalChars("A=\x01", true, ""));
    ASSERT_EQ(Captured().size(), 1u) << row.acp;
    EXPECT_EQ(Captured()[0].text, row.found + "A=\x01") << row.acp;
  }
}

TEST_F(IllegalChars, CleanTextOrClearFlagLogsNothing) {
  // Clean text gives false and logs nothing, even with the flag. A clear flag still gives true but
  // logs nothing. An empty location reaches the logger as "".
  EXPECT_FALSE(Utility::CheckIllegalChars("A=1 ;B=" + GBK("中文"), true, ""));
  EXPECT_TRUE(Utility::CheckIllegalChars("A=\x01", false, "REVav::Comm"));
  EXPECT_TRUE(Captured().empty());
  EXPECT_TRUE(Utility::CheckIllegalChars("A=\x01", true, ""));
  ASSERT_EQ(Captured().size(), 1u);
  EXPECT_EQ(Captured()[0].location, "");
}

}  // namespace
