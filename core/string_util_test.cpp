/*
 * Tests StringUtil and the ByteText routines behind it on byte texts. TrimAll is checked through
 * parameter cases and under several system code pages. Further tests cover character-aware search
 * in double-byte texts, blank-only trimming, ASCII-only upper-casing, StrToInt's hex, decimal and
 * clamping rules, and the replace, pad and left-trim routines. The code page cases change the
 * desktop settings, and each check is repeated against ByteText with the page passed in directly.
 */
#include "core/string_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "core/byte_text.h"
#include "core/chinese_literal.h"
#include "platform/desktop/desktop_settings.h"

namespace {

// One TrimAll case: name labels the generated test, input goes in, and expected must come out.
struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

// gtest prints a parameter through PrintTo, so a failure shows the case name instead of raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TrimAllTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TrimAllTest, Trims) { EXPECT_EQ(StringUtil::TrimAll(GetParam().input), GetParam().expected); }

// The lambda names each instance after its case, so every name must stay a valid test name without
// blanks. Inputs holding NUL bytes are built with explicit lengths, because a plain literal would
// end at the first NUL.
INSTANTIATE_TEST_SUITE_P(StringUtil, TrimAllTest,
                         ::testing::Values(TextCase{"Empty", "", ""},
                                           TextCase{"OnlyControlBytes", std::string("\0\t\n\r \0", 6), ""},
                                           TextCase{"BothEnds", std::string("\0 \tab c\r\n\0", 10), "ab c"},
                                           TextCase{"FullWidthThenBlank", "abc\xA1\xA1 ", "abc"},
                                           TextCase{"BlankThenFullWidthKeepsBlank", "abc \xA1\xA1", "abc "},
                                           TextCase{"OneFullWidth", "x\xA1\xA1", "x"},
                                           TextCase{"OnlyFullWidth", "\xA1\xA1\xA1\xA1", ""},
                                           TextCase{"LeadingFullWidthStays", std::string("\xA1\xA1") + "abc",
                                                    std::string("\xA1\xA1") + "abc"},
                                           TextCase{"LeadingBlanksAndTrailingFullWidth", "  abc\xA1\xA1", "abc"},
                                           // A1 A1 A1: a blank, then a lead byte without its
                                           // trail; the last two bytes are no character.
                                           TextCase{"OddA1StaysWhole", "x\xA1\xA1\xA1", "x\xA1\xA1\xA1"},
                                           TextCase{"ChineseTextKept", GBK("中文") + "\xA1\xA1", GBK("中文")}),
                         [](const auto& info) { return info.param.name; });

// The full-width blank is the system code page's, taken off only where it
// is a whole character: under 950, A1 A1 is "﹛" and A1 40 the blank, and
// "﹛@" ends in A1 40 without ending on one.
TEST(StringUtil, TrimAllTakesTheFullWidthBlankOfTheCodePage) {
  // Each case expects the same result from StringUtil::TrimAll, which takes the system code page,
  // and from ByteText::TrimAll given the page explicitly.
  const struct {
    const char* name;
    unsigned codePage;
    std::string input;
    std::string expected;
  } cases[] = {
      {"GBK blank under 936", 936, GBK("陈大文　") + " ", GBK("陈大文")},
      {"\"﹛\" under 950", 950, BIG5("陳大文﹛"), BIG5("陳大文﹛")},
      {"Big5 blank under 950", 950, BIG5("陳大文　　"), BIG5("陳大文")},
      {"\"﹛@\" under 950", 950, BIG5("陳﹛@"), BIG5("陳﹛@")},
      {"a trail byte 40 and a blank under 950", 950, BIG5("陳﹛@　"), BIG5("陳﹛@")},
      {"no blank under 437", 437, "abc\xA1\xA1", "abc\xA1\xA1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before both calls so that the code page StringUtil::TrimAll looks up is this case's
    // page.
    kst::desktop::CurrentSettings().ansi_code_page = c.codePage;
    EXPECT_EQ(StringUtil::TrimAll(c.input), c.expected);
    EXPECT_EQ(ByteText::TrimAll(c.input, c.codePage), c.expected);
  }
}

// A part is found as whole characters of the code page: GBK "中" (D6 D0)
// stands across "分行" (B7 D6 D0 D0), Big5 "J" (4A) is the trail byte of
// "仔" (A5 4A); neither is there. Another code page compares bytes alone.
TEST(ByteText, FindCharactersFindsWholeCharactersOfTheCodePage) {
  // at is the byte offset of the match, or npos when the part appears only across character
  // boundaries.
  const struct {
    const char* name;
    unsigned codePage;
    std::string text;
    std::string part;
    std::size_t at;
  } cases[] = {
      {"GBK across two characters", 936, GBK("深圳分行"), GBK("中"), std::string::npos},
      {"GBK after them", 936, GBK("分行中山"), GBK("中"), 4},
      {"ASCII after GBK", 936, GBK("分行") + "AB", "AB", 4},
      {"the first half of a character", 936, GBK("中"), "\xD6", std::string::npos},
      {"Big5 trail byte", 950, BIG5("灣仔"), "J", std::string::npos},
      {"Big5 after it", 950, BIG5("灣仔") + "J", "J", 4},
      {"bytes under 437", 437, "\xB7\xD6\xD0\xD0", "\xD6\xD0", 1},
      {"an empty part", 936, GBK("中"), "", 0},
  };
  // In "GBK after them" the two double-byte characters before "中" put it at byte 4; under 437
  // every byte counts, so D6 D0 is found at 1.
  for (const auto& c : cases) EXPECT_EQ(ByteText::FindCharacters(c.text, c.part, c.codePage), c.at) << c.name;
}

TEST(StringUtil, TrimsOnlyBlanks) {
  // Only the byte 0x20 counts as blank, so the tab and CR next to the spaces stay.
  EXPECT_EQ(StringUtil::Trim("  \ta b\r  "), "\ta b\r");
  EXPECT_EQ(StringUtil::TrimLeft("  a "), "a ");
  EXPECT_EQ(StringUtil::TrimRight("  a "), "  a");
  EXPECT_EQ(StringUtil::Trim("   "), "");
}

TEST(StringUtil, UpperCaseChangesOnlyAsciiLetters) {
  // \x61 is written as an escape because "\xB0a" would read as a single hex escape. It becomes
  // \x41, while the high bytes stay unchanged.
  EXPECT_EQ(StringUtil::UpperCase("ab1z\xB0\x61\xE0"), "AB1Z\xB0\x41\xE0");
}

TEST(StringUtil, StrToInt) {
  struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"0x1A", 26},
      {"0X1a", 26},
      {"0x", 0},
      {"0xzz", 0},
      {"0xFFFFFFFF", -1},
      {"0x80000000", INT32_MIN},
      {"0x0x1A", 26},
      {"0x-1", -1},
      {"0x0xzz", 0},
      {"12ab", 12},
      {" -7", -7},
      {"+5", 5},
      {"x1", 0},
      {"", 0},
      {"2147483647", INT32_MAX},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
  };
  // For example, "0xFFFFFFFF" wraps to -1, "12ab" stops at the first non-digit, and "99999999999"
  // is clamped to INT32_MAX.
  for (const auto& c : cases) EXPECT_EQ(StringUtil::StrToInt(c.text), c.expected) << c.text;
}

TEST(StringUtil, IntToStr) {
  // INT32_MIN prints in full, sign included.
  EXPECT_EQ(StringUtil::IntToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(StringUtil::IntToStr(0), "0");
  EXPECT_EQ(StringUtil::IntToStr(120), "120");
}

TEST(StringUtil, ReplaceAllNeverSearchesInsertedText) {
  // The inserted "abab" is not searched again, so each of the two matches is simply doubled.
  EXPECT_EQ(StringUtil::ReplaceAll("abab", "ab", "abab"), "abababab");
  // Matches do not overlap: "aa" at 0 is replaced, and the one "a" left over is kept.
  EXPECT_EQ(StringUtil::ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(StringUtil::ReplaceAll("a\r\nb", "\r\n", ""), "ab");
  EXPECT_EQ(StringUtil::ReplaceAll("abc", "", "x"), "abc");
}

TEST(StringUtil, PadString) {
  struct {
    const char* name;
    std::string text;
    int32_t width;
    bool left;
    std::string expected;
  } cases[] = {
      {"ShortLeftJustified", "12", 3, true, "120"},
      {"ShortRightJustified", "12", 3, false, "012"},
      {"LongLeftJustified", "987", 2, true, "98"},
      {"LongRightJustified", "987", 2, false, "98"},
      {"Exact", "987", 3, false, "987"},
      {"Amount", "1", 15, false, "000000000000001"},
      {"NegativeWidthLeftJustified", "12", -1, true, "12"},
      {"NegativeWidthRightJustified", "12", INT32_MIN, false, "12"},
      {"ZeroWidth", "12", 0, false, ""},
  };
  // A width of INT32_MIN takes the negative-width path and returns the text unchanged.
  for (const auto& c : cases) EXPECT_EQ(StringUtil::PadString(c.text, c.width, '0', c.left), c.expected) << c.name;
}

TEST(StringUtil, TrimLeftChar) {
  // Only the leading run goes: "000" becomes empty, and "1000" keeps its inner zeros.
  EXPECT_EQ(StringUtil::TrimLeftChar("000120", '0'), "120");
  EXPECT_EQ(StringUtil::TrimLeftChar("000", '0'), "");
  EXPECT_EQ(StringUtil::TrimLeftChar("1000", '0'), "1000");
}

}  // namespace
