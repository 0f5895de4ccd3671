#include "client/kv/kv_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A file whose last line has no line end is refused with the number of that
// line; only LF ends a line, so a CR left alone is the lost line's start.
TEST(KvText, ALastLineWithoutItsLineEndIsNamedByItsNumber) {
  const struct {
    const char* name;
    std::string text;
    int line;  // 0: taken
  } rows[] = {
      {"empty", "", 0},
      {"one line, ended", "A = 1\n", 0},
      {"lines ended with CR LF", "A = 1\r\nB = 2\r\n", 0},
      {"an empty last line", "A = 1\n\n", 0},
      {"one line, not ended", "A = 1", 1},
      {"the third line, not ended", "A = 1\nB = 2\nC", 3},
      {"CR LF lines, the last not ended", "A = 1\r\nB = 2\r\nC = 3", 3},
      {"cut between CR and LF", "A = 1\r\nB = 2\r", 2},
      {"blanks after the last line end", "A = 1\n  ", 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string refusal = kst_client::kv::WhereCutShort(row.text, "kv/items.txt");
    if (row.line == 0) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_EQ(refusal, "kv/items.txt:" + std::to_string(row.line) +
                             ": the last line needs its line end (an editor may have left it out): check that the "
                             "line is whole and end it");
    }
  }
}

// A tab an editor put in is a blank: trimmed from keys, values and section
// names alike.
TEST(KvText, TabsAreTrimmedAsBlanks) {
  EXPECT_EQ(kst_client::kv::TrimBlanks("\t A \t"), "A");
  const auto sections = kst_client::kv::ParseIni("\t[ S\t]\nKEY\t=\tvalue \t\r\n");
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].name, "S");
  ASSERT_EQ(sections[0].pairs.size(), 1u);
  EXPECT_EQ(sections[0].pairs[0].first, "KEY");
  EXPECT_EQ(sections[0].pairs[0].second, "value");
}

// A section's record lines as the module sends them: cut at LF (a CR
// before it goes with it), lines of blanks and tabs alone dropped, a line
// kept as it stands otherwise, and each ended by CR LF.
TEST(KvText, RecordTextDropsOnlyBlankLinesAndEndsEachWithCrLf) {
  const struct {
    const char* text;
    std::string body;
  } cases[] = {
      {"", ""},
      {"\r\n \t\r\n\n", ""},
      {"A=1 ;\r\nB=2 ;\r\n", "A=1 ;\r\nB=2 ;\r\n"},
      {"A=1 ;\nB=2 ;\n", "A=1 ;\r\nB=2 ;\r\n"},
      {"A=1\n\r\n \t\r\n\tB=2 \nC", "A=1\r\n\tB=2 \r\nC\r\n"},
      {"A=1\r\nC", "A=1\r\nC\r\n"},
      {"A\rB\r\n\r", "A\rB\r\n\r\r\n"},
      {"A\r\r\n", "A\r\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kst_client::kv::RecordText(c.text), c.body) << c.text;
    EXPECT_EQ(kst_client::kv::RecordTextSize(c.text), c.body.size()) << c.text;
  }
}

// A sectioned text read and composed again: lines trimmed, blank lines
// dropped, LF or CR LF, a last line without its break, a repeated section
// in place of the first, an empty section kept.
TEST(KvText, ASectionedTextComposesFromItsSections) {
  const struct {
    const char* text;
    const char* composed;
  } cases[] = {
      {"", ""},
      {"lines before any section\r\n", ""},
      {"[A]\r\nK=1 ;\r\n[B]\r\nK=2 ;\r\n", "[A]\r\nK=1 ;\r\n[B]\r\nK=2 ;\r\n"},
      {"[A]\n  K=1 ; \n\n\t\n[B]\nK=2", "[A]\r\nK=1 ;\r\n[B]\r\nK=2\r\n"},
      {"[A]\r\n[B]\r\nK=2\r\n[C]", "[A]\r\n[B]\r\nK=2\r\n[C]\r\n"},
      {"[A]\r\nK=1\r\n[B]\r\nK=2\r\n[A]\r\nK=3\r\n", "[A]\r\nK=3\r\n[B]\r\nK=2\r\n"},
  };
  for (const auto& c : cases) {
    const auto sections = kst_client::kv::ParseSectionedText(c.text);
    EXPECT_EQ(kst_client::kv::ComposeSectionedText(sections), c.composed) << c.text;
  }
  const auto sections = kst_client::kv::ParseSectionedText("[A]\nK=1\n[B]\n\n[C]\nK=3\nL=4");
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].body, "K=1\r\n");
  EXPECT_EQ(sections[1].body, "");
  EXPECT_EQ(sections[2].body, "K=3\r\nL=4\r\n");
}

}  // namespace
