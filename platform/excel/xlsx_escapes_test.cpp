/*
 * Checks both escape functions: Unescaped must undo each well-formed escape and leave each
 * near-miss as it is, and whatever EscapedForWriter produces must unescape back to the text it was
 * given.
 */
#include "platform/excel/xlsx_escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kst::excel::EscapedForWriter;
using kst::excel::Unescaped;

// In "__x0041_" the first underscore starts no escape, so it is copied, and the scan finds the
// escape one unit later.
TEST(XlsxEscapes, EveryEscapeIsUndoneAndNothingElse) {
  struct Case {
    const char* name;
    std::u16string file;
    std::u16string text;
  } cases[] = {
      {"a carriage return", u"a_x000D_b", u"a\rb"},
      {"lower-case hex", u"_x00e9_", u"\u00e9"},
      {"an escaped underscore", u"_x005F_x000D_", u"_x000D_"},
      {"one after the other", u"_x0001__x0002_", u"\x01\x02"},
      {"a NUL", std::u16string(u"_x0000_"), std::u16string(1, u'\0')},
      {"a doubled underscore", u"__x0041_", u"_A"},
      {"too short", u"_x41_", u"_x41_"},
      {"no hex digit", u"_x004G_", u"_x004G_"},
      {"cut at the end", u"a_x0041", u"a_x0041"},
      {"no closing underscore", u"_x0041Z", u"_x0041Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(Unescaped(c.file), c.text) << c.name;
}

TEST(XlsxEscapes, TheWriterIsGivenWhatWouldReadAsAnEscapeAndNulEscaped) {
  const std::u16string texts[] = {u"_x0041_", u"_x005F_", u"__x000d__", std::u16string(u"a\0b", 3), u"_x41_ plain",
                                  u"_x0000_"};
  for (const std::u16string& text : texts) EXPECT_EQ(Unescaped(EscapedForWriter(text)), text);
  EXPECT_EQ(EscapedForWriter(u"_x0041_"), u"_x005F_x0041_");
  // The escape of NUL reads as one like any other.
  EXPECT_EQ(EscapedForWriter(u"_x0000_"), u"_x005F_x0000_");
  // "_x" is too short to start a seven-unit escape, so the text passes through unchanged.
  EXPECT_EQ(EscapedForWriter(u"plain_x"), u"plain_x");
}

}  // namespace
