#include "platform/text/control_character.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kst::text::FirstControlCharacter;

// Both ends of each range of control characters, and the characters just
// outside them: C0 (U+0000 to U+001F), DEL (U+007F) and C1 written in UTF-8
// (U+0080 to U+009F); a tab only when asked.
TEST(ControlCharacter, BothEndsOfEachRangeAreFoundAndTheirNeighboursAreNot) {
  const struct {
    const char* name;
    std::string text;
    bool tab_too;
    int code;  // -1: none found
  } rows[] = {
      {"U+0000, the first C0", std::string("a\0b", 3), false, 0x00},
      {"U+001F, the last C0", "a\x1F" "b", false, 0x1F},
      {"U+0020, after C0", "a b", false, -1},
      {"U+007E, before DEL", "a~b", false, -1},
      {"U+007F, DEL", "a\x7F" "b", false, 0x7F},
      {"U+0080, the first C1", "a\xC2\x80" "b", false, 0x80},
      {"U+009B, an 8-bit escape", "a\xC2\x9B" "b", false, 0x9B},
      {"U+009F, the last C1", "a\xC2\x9F" "b", false, 0x9F},
      {"U+00A0, after C1", "a\xC2\xA0" "b", false, -1},
      {"a tab, not asked", "a\tb", false, -1},
      {"a tab, asked", "a\tb", true, 0x09},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto found = FirstControlCharacter(row.text, row.tab_too);
    if (row.code < 0) {
      EXPECT_FALSE(found.has_value());
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->code, static_cast<unsigned>(row.code));
      EXPECT_EQ(found->at, 1u);
    }
  }
}

}  // namespace
