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
  };
  for (const auto& c : cases) EXPECT_EQ(Common::PlainFileName(c.name), c.plain) << c.name;
}

}  // namespace
