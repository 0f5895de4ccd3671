/*
 * Checks TEdit's change events and typing limits. Text set from code fires OnChange only on a real
 * change. Typing keeps to MaxLength in bytes without splitting a double-byte character, and text
 * from code is never cut.
 */
#include "platform/vcl/custom_edit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VclEdit, TextFromCodeFiresOnChangeOnlyWhenItChanges) {
  TEdit edit(nullptr);
  int changes = 0;
  TObject* sender = nullptr;
  edit.OnChange = [&](TObject* s) {
    ++changes;
    sender = s;
  };
  struct Step {
    const char* text;
    int changes_after;
  } steps[] = {{"", 0}, {"100", 1}, {"100", 1}, {"", 2}, {"", 2}};
  for (const auto& s : steps) {
    edit.SetText(s.text);
    EXPECT_EQ(changes, s.changes_after) << s.text;
  }
  EXPECT_EQ(sender, &edit);
}

TEST(VclEdit, TypingKeepsToMaxLengthWithoutSplittingACharacter) {
  const std::string two = "\xB0\xA1\xB0\xA2";  // two double-byte characters
  struct Case {
    const char* name;
    int max_length;
    bool read_only;
    std::string typed;
    std::string expected;
  } cases[] = {
      {"no limit", 0, false, "1234567", "1234567"},
      {"cut", 3, false, "1234567", "123"},
      {"cut before a double-byte character", 3, false, two, two.substr(0, 2)},
      {"limit inside the second character", 4, false, "A" + two, "A" + two.substr(0, 2)},
      {"read-only takes nothing", 0, true, "1", "old"},
  };
  for (const auto& c : cases) {
    TEdit edit(nullptr);
    edit.SetText("old");
    edit.MaxLength = c.max_length;
    edit.ReadOnly = c.read_only;
    int changes = 0;
    edit.OnChange = [&](TObject*) { ++changes; };
    edit.UserType(c.typed);
    EXPECT_EQ(edit.Text(), c.expected) << c.name;
    // Every case that takes typing differs from "old", so it fires exactly one change.
    EXPECT_EQ(changes, c.read_only ? 0 : 1) << c.name;
  }
  TEdit fromCode(nullptr);
  fromCode.MaxLength = 2;
  // Set from code, so MaxLength is not applied.
  fromCode.SetText("12345");
  EXPECT_EQ(fromCode.Text(), "12345");
}

}  // namespace
