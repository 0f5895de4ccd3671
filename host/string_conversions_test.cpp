/*
 * Checks that empty, plain, NUL-containing and non-ASCII byte texts keep their length and bytes
 * through both conversions, and that null AnsiStrings come back as empty text.
 */
#include "host/string_conversions.h"

#include <gtest/gtest.h>

#include <string>

#include "core/qv_string.h"

namespace {

TEST(StringConversions, KeepEveryByteBothWays) {
  struct Row {
    const char* name;
    std::string text;
  } rows[] = {
      {"empty", ""},
      {"plain", "HK$ 1,000.00"},
      {"zero bytes inside", std::string("A\0B\0", 4)},
      {"GBK bytes", "\xB9\xFA\xBC\xD2"},
  };
  for (const Row& row : rows) {
    const AnsiString converted = Common::ToAnsiString(row.text);
    EXPECT_EQ(converted.Length(), static_cast<int>(row.text.size())) << row.name;
    EXPECT_EQ(Common::ToStdString(converted), row.text) << row.name;
  }
  const QVString record_text("K=V ;L=W");
  EXPECT_EQ(Common::ToStdString(Common::ToAnsiString(record_text)), "K=V ;L=W");
}

TEST(StringConversions, NullClassLibraryStringGivesEmptyText) {
  const AnsiString never_assigned;
  EXPECT_EQ(never_assigned.data(), nullptr);
  EXPECT_EQ(Common::ToStdString(never_assigned), "");
  // A null pointer with a nonzero length still gives empty text, because ToStdString tests data()
  // before it uses Length().
  EXPECT_EQ(Common::ToStdString(AnsiString(nullptr, 5)), "");
}

}  // namespace
