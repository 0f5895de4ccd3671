/*
 * Runs QVStringVector::Parse through a table of texts and separators, each starting from ["old"],
 * so kept or replaced content is visible. Also checks that IndexOf and Contains compare whole
 * elements.
 */
#include "core/qv_string_vector.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
  const char* name;
  std::string text;
  std::string separator;
  bool keepEmpty;
  QVStringVector expected;
};

TEST(QVStringVector, Parse) {
  // A CR LF separator also splits at a bare LF but leaves a final lone CR in place. The multi-byte
  // case shows "; " is matched as a whole, which leaves ";z".
  const ParseCase cases[] = {
      {"empty_text_keeps_old", "", ",", false, {"old"}},
      {"empty_separator_keeps_old", "a,b", "", false, {"old"}},
      {"text_shorter_than_separator", "ab", "|||", false, {"ab"}},
      {"crlf_also_splits_bare_lf", "a\r\nb\nc\r", "\r\n", false, {"a", "b", "c\r"}},
      {"drops_empty", "a,,b", ",", false, {"a", "b"}},
      {"keeps_empty", "a,,b", ",", true, {"a", "", "b"}},
      {"trailing_separator", "a,", ",", false, {"a"}},
      {"trailing_separator_kept", "a,", ",", true, {"a", ""}},
      {"separator_only", ",", ",", false, {}},
      {"separator_only_kept", ",", ",", true, {"", ""}},
      {"leading_separator_kept", ",a", ",", true, {"", "a"}},
      {"multi_byte_separator", "x; y; ;z", "; ", false, {"x", "y", ";z"}},
      {"no_separator", "abc", ",", false, {"abc"}},
  };
  for (const auto& c : cases) {
    QVStringVector v{"old"};
    v.Parse(c.text, c.separator, c.keepEmpty);
    EXPECT_EQ(v, c.expected) << c.name;
  }
}

TEST(QVStringVector, IndexOfAndContainsCompareWholeBytes) {
  const QVStringVector v("a,ab,,ab", ",", true);
  EXPECT_EQ(v.IndexOf("ab"), 1);
  EXPECT_EQ(v.IndexOf(""), 2);
  EXPECT_EQ(v.IndexOf("A"), -1);
  EXPECT_TRUE(v.Contains("a"));
  // "b" is inside "ab" but is not itself an element.
  EXPECT_FALSE(v.Contains("b"));
}

}  // namespace
