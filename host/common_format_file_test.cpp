#include "host/common_format_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PlainFileName, KeepsTheLastComponentOnly) {
  // "\xD5\x5C" is one GBK character whose second byte is "\".
  const std::string dbcs = "\xD5\x5C";
  const struct {
    std::string name;
    std::string plain;
  } cases[] = {
      {"a.pdf", "a.pdf"},
      {"..\\..\\x.pdf", "x.pdf"},
      {"C:\\x.pdf", "x.pdf"},
      {"C:x.pdf", "x.pdf"},
      {"a/b.pdf", "b.pdf"},
      {"\\\\server\\share\\c.pdf", "c.pdf"},
      {"d\r\n\t\x7F.pdf", "d.pdf"},
      {dbcs + ".pdf", dbcs + ".pdf"},
      {"x\\" + dbcs + "\\y", "y"},
      {".", ""},
      {"..", ""},
      {".\x01.", ""},
      {"a\\", ""},
      {"", ""},
      // A lead byte takes only a byte that can be a second byte; without one
      // it is no character and goes.
      {"sub\x81/x.pdf", "x.pdf"},
      {"C\x81:x.pdf", "x.pdf"},
      {std::string("x.exe\x81\x00.txt", 11), "x.exe.txt"},
      {"a\x81\x01\x81\\b", "a\x81\\b"},
      {"a\x81\x7F.pdf", "a.pdf"},
      {"a.pdf\x81", "a.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(Common::PlainFileName(c.name), c.plain) << c.name;
}

}  // namespace
