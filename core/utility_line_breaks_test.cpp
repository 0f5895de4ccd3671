/*
 * Checks each kind of line break with the escapes TIniPlus passes: an LF before a CR, a CR ending
 * the text, CR CR LF giving two escapes, and a NUL copied unchanged.
 */
#include "core/utility_line_breaks.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeLineBreaks, EveryBreakBecomesAnEscape) {
  struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"Empty", "", ""},
      {"Mixed", "a\r\nb\rc\nd", "a<+Rx7Ytsc/>b<+Rx7Ytsc/>c<+Nx7Ytsc/>d"},
      {"LfThenCr", "\n\r", "<+Nx7Ytsc/><+Rx7Ytsc/>"},
      {"CrAtEnd", "x\r", "x<+Rx7Ytsc/>"},
      {"CrCrLf", "\r\r\n", "<+Rx7Ytsc/><+Rx7Ytsc/>"},
      {"NoBreak", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utility::EscapeLineBreaks(c.text, "<+Rx7Ytsc/>", "<+Nx7Ytsc/>"), c.expected) << c.name;
  }
}

}  // namespace
