/*
 * Tests the QVUtil routines and the QVString members that forward to them. StrToInt is run against
 * a named table covering hex and decimal forms. The other tests check that ReplaceAll does not
 * overlap or rescan, that trims remove blanks only, that case mapping is byte by byte, and how
 * SplitLines, IsPlainText, TrimAny, Split, SubString and FromInt behave.
 */
#include "core/qv_util.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/qv_string.h"
#include "core/qv_string_vector.h"

namespace {

// The name is streamed with each failed check so the failing row can be identified.
struct IntCase {
  const char* name;
  const char* text;
  std::int32_t expected;
};

TEST(StrToInt, ReadsHexAfterPrefixElseDecimal) {
  const IntCase cases[] = {
      {"hex", "0x1A", 26},
      {"upper_prefix", "0X1a", 26},
      {"prefix_alone", "0x", 0},
      {"prefix_then_junk", "0xzz", 0},
      {"hex_high_bit", "0xFFFFFFFF", -1},
      {"hex_min", "0x80000000", INT32_MIN},
      {"second_prefix", "0x0x1A", 26},
      {"hex_negative", "0x-1", -1},
      {"decimal_stops", "12ab", 12},
      {"negative", "-7", -7},
      {"leading_blanks", "  42", 42},
      {"no_digits", "x1", 0},
      {"empty", "", 0},
      {"saturates_high", "99999999999", INT32_MAX},
      {"saturates_low", "-99999999999", INT32_MIN},
      {"int_max", "2147483647", INT32_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QVUtil::StrToInt(c.text), c.expected) << c.name;
    // Each row is also run through QVString::ToInt, so the member and the free routine must agree.
    EXPECT_EQ(QVString(c.text).ToInt(), c.expected) << c.name;
  }
}

TEST(QVUtil, ReplaceAllDoesNotOverlapOrRescan) {
  // The first "aa" is replaced, and the "a" left over cannot match, giving "ba".
  EXPECT_EQ(QVUtil::ReplaceAll("aaa", "aa", "b"), "ba");
  // The inserted "abab" is not scanned again, so the result is two copies of it rather than an
  // endless expansion.
  EXPECT_EQ(QVUtil::ReplaceAll("abab", "ab", "abab"), "abababab");
  EXPECT_EQ(QVUtil::ReplaceAll("x:443y:443", ":443", ""), "xy");
  EXPECT_EQ(QVString("a.b.c").Replace(".", "--"), "a--b--c");
}

TEST(QVUtil, TrimsRemoveBlanksOnly) {
  EXPECT_EQ(QVUtil::Trim("  a b \t "), "a b \t");
  EXPECT_EQ(QVUtil::TrimLeft("  a "), "a ");
  EXPECT_EQ(QVUtil::TrimRight("  a "), "  a");
  EXPECT_EQ(QVUtil::Trim("    "), "");
  // CR and LF are not blanks, so only the two spaces inside them stay untouched.
  EXPECT_EQ(QVString("\r a \n").Trim(), "\r a \n");
}

TEST(QVUtil, CaseMappingIsByteWiseAscii) {
  // The 0x61 after the lead byte 0xB0 becomes 0x41, just as a lone ASCII 'a' would.
  EXPECT_EQ(QVUtil::UpperCase("\xB0\x61z"), "\xB0\x41Z");
  EXPECT_EQ(QVUtil::LowerCase("AbC\xC4"), "abc\xC4");
  EXPECT_EQ(QVString("HTTPS://X").ToLower(), "https://x");
}

TEST(QVUtil, SplitLines) {
  QVStringVector lines;
  QVUtil::SplitLines("\nx", lines, false);
  EXPECT_EQ(lines, (QVStringVector{"x"}));
  lines.clear();
  QVUtil::SplitLines("\nx", lines, true);
  EXPECT_EQ(lines, (QVStringVector{"", "x"}));
  lines = {"old"};
  // "a\r\n" gives "a" because a CR right before LF is dropped. The lone CR in "b\rc" stays. The
  // final LF with keepEmpty adds a last "", and "old" remains at the front.
  QVUtil::SplitLines("a\r\nb\rc\n", lines, true);
  EXPECT_EQ(lines, (QVStringVector{"old", "a", "b\rc", ""}));
}

TEST(QVUtil, IsPlainText) {
  EXPECT_TRUE(QVUtil::IsPlainText(""));
  EXPECT_TRUE(QVUtil::IsPlainText("a\tb\r\nc"));
  EXPECT_FALSE(QVUtil::IsPlainText("a\x01"));
  EXPECT_FALSE(QVUtil::IsPlainText("a\x7F"));
  // The byte after a lead byte is not checked.
  EXPECT_TRUE(QVUtil::IsPlainText("\xB0\x01"));
  EXPECT_FALSE(QVUtil::IsPlainText("\xB0\x41\x02"));
}

TEST(QVStringMembers, TrimAnyStripsListedStringsRepeatedly) {
  const QVStringVector breaks{"\r", "\n"};
  const QVString text("\r\n\r\nabc\r\n\n");
  EXPECT_EQ(text.TrimAny(breaks, 2), "abc");
  EXPECT_EQ(text.TrimAny(breaks, 0), "abc\r\n\n");
  EXPECT_EQ(text.TrimAny(breaks, 1), "\r\n\r\nabc");
  // Mode 3 is neither end, so the text comes back whole.
  EXPECT_EQ(text.TrimAny(breaks, 3), text);
  EXPECT_EQ(QVString("\r\n").TrimAny(breaks, 2), "");
}

TEST(QVStringMembers, SplitSubStringFromInt) {
  EXPECT_EQ(QVString("a,,b").Split(","), (QVStringVector{"a", "b"}));
  EXPECT_EQ(QVString("abcdef").SubString(2, 3), "cde");
  // The -1 converts to the largest size_type, so the substring runs to the end: "ef".
  EXPECT_EQ(QVString("abcdef").SubString(4, -1), "ef");
  EXPECT_THROW(QVString("ab").SubString(3), std::out_of_range);
  // INT32_MIN is written as a difference because the literal 2147483648 does not fit in an int.
  EXPECT_EQ(QVString::FromInt(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(QVString::FromInt(0), "0");
}

}  // namespace
