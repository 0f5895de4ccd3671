/*
 * Checks RecordText's text handling case by case. It covers escaping and the round trip through
 * SplitUnescape, and how splitting treats empty, trailing and missing separators. It also covers
 * which field pieces ParseRecord drops, how header texts split into header and rows for both
 * record types, the first-match rules of the find routines, and appending a list to itself. Out
 * lists are prefilled to show which routines replace their list and which append to it.
 */
#include "core/record_text.h"

#include "core/qv_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(RecordText, JoinEscapedEscapesBreaksButNotALoneCr) {
  const Lines items = {"a", "x\r\ny", "b"};
  // The separator "\r\n" is written raw; only the CR LF inside "x\r\ny" becomes the escape.
  EXPECT_EQ(RecordText::JoinEscaped(items, "\r\n", false), "a\r\nx<+Rx7Ytsc/>y\r\nb");
  EXPECT_EQ(RecordText::JoinEscaped(items, "\r\n", true), "a\r\nx<+Rx7Ytsc/>y\r\nb\r\n");
  // The lone CR stays as it is, and the final LF is replaced by the LF escape.
  EXPECT_EQ(RecordText::JoinEscaped({"p\rq\n"}, ":", false), "p\rq<+Nx7Ytsc/>");
  // With trailing set, an empty list still gets one separator.
  EXPECT_EQ(RecordText::JoinEscaped({}, ";", true), ";");
  EXPECT_EQ(RecordText::JoinEscaped({}, ";", false), "");
}

TEST(RecordText, SplitUnescapeReversesJoinEscaped) {
  const Lines items = {"", "one\r\ntwo", "lone\rcr", "lf\nonly", ""};
  // The stale entry must vanish, since SplitUnescape replaces its list.
  Lines pieces = {"stale"};
  RecordText::SplitUnescape(RecordText::JoinEscaped(items, ", ", false), ", ", pieces);
  // The empty first and last items come back because empty pieces are kept.
  EXPECT_EQ(pieces, items);
}

TEST(RecordText, SplitUnescapePieces) {
  struct {
    const char* name;
    std::string text;
    std::string separator;
    Lines expected;
  } cases[] = {
      {"EmptyText", "", " ;", {""}},
      {"TrailingSeparator", "a ;b ;", " ;", {"a", "b", ""}},
      {"NoSeparator", "a<+Nx7Ytsc/>b", " ;", {"a\nb"}},
      {"EmptySeparator", "a ;b", "", {"a ;b"}},
  };
  // EmptyText yields one empty piece rather than none, and TrailingSeparator yields a final empty
  // piece.
  for (const auto& c : cases) {
    Lines pieces;
    RecordText::SplitUnescape(c.text, c.separator, pieces);
    EXPECT_EQ(pieces, c.expected) << c.name;
  }
}

TEST(RecordText, SplitLines) {
  struct {
    const char* name;
    std::string text;
    Lines expected;
  } cases[] = {
      {"Empty", "", {}},
      {"NoLf", "abc", {"abc"}},
      {"EndsInCrLf", "a\r\nb\r\n", {"a", "b", ""}},
      {"LeadingLf", "\nx", {"", "x"}},
      {"CrNotBeforeLfStays", "a\rb\r \n", {"a\rb\r ", ""}},
  };
  // In the last case the CR before the blank is not right before an LF, so it stays; a text ending
  // in LF gives a last empty line.
  for (const auto& c : cases) {
    // Prefilled with "kept" to show that SplitLines appends rather than replaces.
    Lines lines = {"kept"};
    RecordText::SplitLines(c.text, lines);
    Lines expected = {"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(lines, expected) << c.name;
  }
}

TEST(RecordText, ParseRecordSkipsBadPiecesAndTrimsNothing) {
  Property record = {{"old", "x"}};
  // The pieces are " K=1" (its key keeps the blank), "noeq" (no "="), "=empty" (empty key), "#c=1"
  // and ";x=2" (comment bytes first), "V=a=b", and "K=2" with its escape decoded, stored apart
  // from " K".
  RecordText::ParseRecord(" K=1 ;noeq ;=empty ;#c=1 ;;x=2 ;V=a=b ;K=2<+Rx7Ytsc/>", record, " ;");
  // "old" is gone because ParseRecord clears the record first.
  EXPECT_EQ(record, (Property{{" K", "1"}, {"", "empty"}, {"V", "a=b"}, {"K", "2\r\n"}}));
}

TEST(RecordText, ParseRecordsKeepsFieldlessRecords) {
  VecProperty records = {Property{{"stale", "1"}}};
  // The pieces are "A=1 ;B=2", "#comment", "", "A=3" and a final "": the empty ones are skipped
  // and "#comment" becomes a record with no fields.
  RecordText::ParseRecords("A=1 ;B=2\r\n#comment\r\n\r\nA=3\r\n", records, " ;", "\r\n");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (Property{{"A", "1"}, {"B", "2"}}));
  EXPECT_TRUE(records[1].empty());
  EXPECT_EQ(records[2], (Property{{"A", "3"}}));
}

TEST(RecordText, ParseHeaderAndRecords) {
  VecProperty rows;
  Property header;
  RecordText::ParseHeaderAndRecords("#COUNT=2 ;VER=1\r\nA=1\r\nA=2\r\n", rows, header, " ;", "\r\n");
  EXPECT_EQ(header, (Property{{"COUNT", "2"}, {"VER", "1"}}));
  EXPECT_EQ(rows, (VecProperty{{{"A", "1"}}, {{"A", "2"}}}));

  // No record separator follows the "#" line, so the header and rows from the first call are
  // cleared and stay empty.
  RecordText::ParseHeaderAndRecords("#COUNT=2 ;A=1", rows, header, " ;", "\r\n");
  EXPECT_TRUE(header.empty());
  EXPECT_TRUE(rows.empty());

  // Without a leading "#" every piece is a row, and the last row needs no trailing separator.
  RecordText::ParseHeaderAndRecords("A=1\r\nB=2", rows, header, " ;", "\r\n");
  EXPECT_TRUE(header.empty());
  EXPECT_EQ(rows, (VecProperty{{{"A", "1"}}, {{"B", "2"}}}));
}

// The maker's readers trim keys and values; the header and rows are cut the same way.
TEST(RecordText, ParseHeaderAndRowsFillsTheMakersTypes) {
  QVPropertyVector rows;
  QVProperty header;
  // The blank line between the rows yields no row, so exactly two rows remain.
  RecordText::ParseHeaderAndRows("#COUNT = 2 ;VER=1\r\nA = 1\r\n\r\nA=2\r\n", rows, header, " ;", "\r\n");
  EXPECT_EQ(header.GetValue("COUNT"), "2");
  EXPECT_EQ(header.GetValue("VER"), "1");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].GetValue("A"), "1");
  EXPECT_EQ(rows[1].GetValue("A"), "2");

  // As with the standard types, a "#" text with no separator leaves both outputs empty.
  RecordText::ParseHeaderAndRows("#COUNT=2", rows, header, " ;", "\r\n");
  EXPECT_TRUE(header.empty());
  EXPECT_TRUE(rows.empty());
}

TEST(RecordText, FindRecordAndFindRecordByTwoFields) {
  const VecProperty records = {
      {{"BUSCOD", "N2001"}},
      {{"BUSCOD", "N20010"}, {"BUSMOD", "00001"}},
      {{"BUSCOD", "N20010"}, {"BUSMOD", "00002"}},
  };
  // Exact matching skips record 0, whose "N2001" is only a prefix of the value sought.
  EXPECT_EQ(RecordText::FindRecord(records, "BUSCOD", "N20010", true), 1);
  // Containment matches record 0 first, before the "N20010" records.
  EXPECT_EQ(RecordText::FindRecord(records, "BUSCOD", "2001", false), 0);
  // Every value contains "", so the first record that has BUSMOD matches; no record holds an empty
  // BUSMOD, so the exact search finds nothing.
  EXPECT_EQ(RecordText::FindRecord(records, "BUSMOD", "", false), 1);
  EXPECT_EQ(RecordText::FindRecord(records, "BUSMOD", "", true), -1);
  EXPECT_EQ(RecordText::FindRecord(records, "NONE", "", false), -1);
  EXPECT_EQ(RecordText::FindRecordByTwoFields(records, "BUSCOD", "N20010", "BUSMOD", "00002"), 2);
  // Unlike FindRecord, a missing field matches the empty value.
  EXPECT_EQ(RecordText::FindRecordByTwoFields(records, "BUSCOD", "N2001", "BUSMOD", ""), 0);
  // Record 0 reads BUSMOD as "", and records 1 and 2 have another BUSCOD, so nothing matches.
  EXPECT_EQ(RecordText::FindRecordByTwoFields(records, "BUSCOD", "N2001", "BUSMOD", "00001"), -1);
}

TEST(RecordText, AppendRecordsToItself) {
  VecProperty records = {{{"A", "1"}}, {{"A", "2"}}};
  // Source and destination are the same vector; the result holds the two records twice, in order.
  RecordText::AppendRecords(records, records);
  EXPECT_EQ(records, (VecProperty{{{"A", "1"}}, {{"A", "2"}}, {{"A", "1"}}, {{"A", "2"}}}));
}

}  // namespace
