/*
 * Tests for QVPropertyVector, a list of key-to-value records: lookups by one key or by a field
 * list, bulk field filling and mapping, value replacement, and the two text forms. Record text is
 * checked against the block-buffer writer and against a sum of per-record sizes. The line reader
 * and the general reader are checked case by case against expected lists. Each parse starts from a
 * list that already holds records, to show that the content is replaced.
 */
#include "core/qv_property_vector.h"

#include <gtest/gtest.h>

#include "core/qv_string_buffer.h"
#include "core/qv_string_vector2d.h"

namespace {

// Record 1 lacks BNKNAM and record 2 holds it empty, so the lookups below can show that a missing
// key counts as an empty value.
QVPropertyVector Accounts() {
  return {
      {{"ACCNBR", "3120"}, {"BNKNAM", "X"}},
      {{"ACCNBR", "1"}},
      {{"ACCNBR", "12"}, {"BNKNAM", ""}},
  };
}

// --- searches and bulk operations ---

TEST(QVPropertyVector, FindExactOrSubstringFromStart) {
  const QVPropertyVector list = Accounts();
  EXPECT_EQ(list.Find("ACCNBR", "12", 0, true), 2);
  // Without exact the value is a substring test, so "3120" at index 0 already contains "12"; the
  // exact search above skips to index 2.
  EXPECT_EQ(list.Find("ACCNBR", "12", 0, false), 0);
  EXPECT_EQ(list.Find("ACCNBR", "3120", 1, true), -1);
  // An empty substring matches any value, so the search returns its start index.
  EXPECT_EQ(list.Find("ACCNBR", "", 1, false), 1);
  // A start at or past the end finds nothing, including -1 wrapped to the largest unsigned value.
  EXPECT_EQ(list.Find("ACCNBR", "1", 3, false), -1);
  EXPECT_EQ(list.Find("ACCNBR", "1", static_cast<std::uint32_t>(-1), false), -1);
  // Record 1 has no BNKNAM yet matches an exact empty value, ahead of record 2, whose BNKNAM is
  // stored empty.
  EXPECT_EQ(list.Find("BNKNAM", "", 0, true), 1);
  EXPECT_EQ(QVPropertyVector().Find("A", "", 0, false), -1);
}

TEST(QVPropertyVector, FindByFieldsMissingEqualsEmpty) {
  const QVPropertyVector list = Accounts();
  // Fields absent from the query are compared as empty. BNKNAM is absent both in record 1 and in
  // the query, so they match. Record 0 holds "X" there, so the 3120 query fails.
  EXPECT_EQ(list.FindByFields("ACCNBR,BNKNAM", QVProperty{{"ACCNBR", "1"}}), 1);
  EXPECT_EQ(list.FindByFields("ACCNBR,BNKNAM", QVProperty{{"ACCNBR", "3120"}}), -1);
  EXPECT_EQ(list.FindByFields("ACCNBR,BNKNAM", QVProperty{{"ACCNBR", "12"}, {"BNKNAM", ""}}), 2);
  // A field list made only of separators leaves nothing to compare and matches record 0. An empty
  // query, an empty field text or an empty list finds nothing.
  EXPECT_EQ(list.FindByFields(",,", QVProperty{{"Z", "z"}}), 0);
  EXPECT_EQ(list.FindByFields("ACCNBR", QVProperty()), -1);
  EXPECT_EQ(list.FindByFields("", QVProperty{{"ACCNBR", "1"}}), -1);
  EXPECT_EQ(QVPropertyVector().FindByFields("A", QVProperty{{"A", ""}}), -1);
  const QVPropertyVector noFields(2);
  EXPECT_EQ(noFields.FindByFields("A", QVProperty()), -1);
}

TEST(QVPropertyVector, FillFromAlternativesSkipsEmptyAndBlankTitles) {
  QVPropertyVector list = {
      {{"Payee", ""}, {"Name", "Ann"}},
      {{"NAME", "kept"}, {"Name", "Bob"}},
      {{" ", "blank title"}, {"Other", "x"}},
  };
  // Record 0 passes over the blank title and the empty Payee to take Name. Record 1 keeps its
  // non-empty NAME. Record 2's only listed source is the blank title, so NAME is never added.
  list.FillFromAlternatives("NAME", {" ", "Payee", "Name"});
  EXPECT_EQ(list[0].GetValue("NAME"), "Ann");
  EXPECT_EQ(list[1].GetValue("NAME"), "kept");
  EXPECT_FALSE(list[2].ContainsKey("NAME"));
  list[2][" "] = "";
  // A blank target title changes nothing, even when a source holds a value.
  list.FillFromAlternatives(" ", {"Other"});
  EXPECT_EQ(list[2].GetValue(" "), "");
}

TEST(QVPropertyVector, ApplyFieldMappingsRowByRow) {
  QVPropertyVector list = {{{"T1", ""}, {"T2", "b"}, {"U", "u"}}};
  // Each mapping row reads [target, source titles...]. F takes the first non-empty source, T2,
  // since T1 is empty. The empty row and the one-cell H row add nothing, and the source fields
  // stay in the record.
  const QVStringVector2D mappings = {{"F", "T1", "T2"}, {}, {"G", "U"}, {"H"}};
  list.ApplyFieldMappings(mappings);
  EXPECT_EQ(list[0], (QVProperty{{"F", "b"}, {"G", "u"}, {"T1", ""}, {"T2", "b"}, {"U", "u"}}));
}

TEST(QVPropertyVector, HasValuesAndCheckFields) {
  EXPECT_FALSE(QVPropertyVector().HasValues({}));
  EXPECT_FALSE(QVPropertyVector().CheckFields("A"));
  const QVPropertyVector list = {{{"A", "1"}, {"B", "2"}}, {{"A", "3"}}};
  EXPECT_TRUE(list.HasValues({}));
  EXPECT_TRUE(list.CheckFields("A"));
  // Every record must hold every listed field, and the second record lacks B. Empty pieces of the
  // field list are ignored.
  EXPECT_FALSE(list.CheckFields("A,B"));
  EXPECT_TRUE(list.CheckFields(",A,"));
}

TEST(QVPropertyVector, ReplaceInValuesEveryRecord) {
  QVPropertyVector list = {{{"A", "x\r\ny"}}, {{"B", "\r\n"}}};
  list.ReplaceInValues("\r\n", " ");
  EXPECT_EQ(list, (QVPropertyVector{{{"A", "x y"}}, {{"B", " "}}}));
}

// --- record text ---

TEST(QVPropertyVectorText, SerializeEndsEveryRecord) {
  const QVPropertyVector list = {{{"A", "1"}, {"B", "x\ny"}}, {}};
  // Each record, the empty one included, ends with the record separator, and a newline inside a
  // value is written as the escape text shown. Without keys only the values remain, joined by the
  // given separators.
  EXPECT_EQ(list.Serialize(), "A=1 ;B=x<+Nx7Ytsc/>y\r\n\r\n");
  EXPECT_EQ(list.Serialize(",", "|", false), "1,x<+Nx7Ytsc/>y||");
  EXPECT_EQ(QVPropertyVector().Serialize(), "");
}

// A list's record text is made at its length at once: the same bytes as the
// record lines written one after the other into a buffer, and no byte of
// room more or less (a count that misses a byte makes the text grow again,
// holding it twice while it is copied).
TEST(QVPropertyVectorText, SerializeMakesTheTextAtItsLengthOnce) {
  const QVPropertyVector lists[] = {
      {{{"CRTSQN", "1"}, {"NAME", "a\r\nb"}, {"ADDR", "x\ny\r\r\nz\n"}}, {}, {{"K", ""}}},
      {{{"A", std::string(40, 'v')}}},
      {{{"LONG", std::string(5000, 'w') + "\n"}}, {{"B", "\r\n\r\n"}, {"C", "\n"}}},
  };
  for (const QVPropertyVector& list : lists) {
    for (const bool withKeys : {true, false}) {
      // Blocks of 16 and then 8 bytes force the long records across many blocks.
      QVStringBuffer buffer(16, 8);
      list.SerializeTo(buffer, " ;", "\r\n", withKeys);
      const QVString text = list.Serialize(" ;", "\r\n", withKeys);
      EXPECT_EQ(text, buffer.ToString());
      std::size_t size = 0;
      // Each record's size plus 2 for its CR LF ending must add up to the text length.
      for (const QVProperty& record : list) size += record.SerializedSize(" ;", false, withKeys) + 2;
      EXPECT_EQ(size, text.size());
      EXPECT_EQ(text.capacity(), text.size()) << "room made once, to the byte";
    }
  }
  const QVProperty record{{"N", "a\nb"}, {"M", "\r\n"}};
  // A single record's size count also matches the length of its own text.
  EXPECT_EQ(record.SerializedSize(",", true, false), record.Serialize(",", true, false).size());
}

// A named input text and the records ParseLines must leave behind.
struct LinesCase {
  const char* name;
  std::string text;
  QVPropertyVector expected;
};

TEST(QVPropertyVectorText, ParseLines) {
  // Lines that start with # are comments, as are lines whose first byte after blanks and tabs is
  // ;. A one-byte line is dropped unless it is the whole text, in which case it gives one empty
  // record. A bare LF ends a line, and a CR at the end of the text stays in the last value.
  const LinesCase cases[] = {
      {"comment_then_record", "#c\r\nA=1", {{{"A", "1"}}}},
      {"one_record_no_break", "A=1", {{{"A", "1"}}}},
      {"short_last_line_dropped", "A=1\r\nB", {{{"A", "1"}}}},
      {"single_byte_without_break", "X", {{}}},
      {"single_byte_comment", "#", {}},
      {"short_line_dropped", "X\r\nA=1\r\n", {{{"A", "1"}}}},
      {"two_byte_line_without_fields", "XY\n", {{}}},
      {"semicolon_comment_after_blanks", " \t;A=1\nB=2", {{{"B", "2"}}}},
      {"leading_lf", "\nA=1", {{{"A", "1"}}}},
      {"cr_stays_on_last_part", "A=1\nB=2\r", {{{"A", "1"}}, {{"B", "2\r"}}}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    // The list starts with two placeholder records, so each expected list shows that parsing
    // replaced them and returned 0.
    QVPropertyVector list(2);
    EXPECT_EQ(list.ParseLines(c.text), 0) << c.name;
    EXPECT_EQ(list, c.expected) << c.name;
  }
}

TEST(QVPropertyVectorText, ParseWithAnySeparators) {
  QVPropertyVector list(3);
  // In the general reader a line of spaces gives an empty record and the # line is skipped.
  EXPECT_EQ(list.Parse("A=1\n   \n#x\nB=2", ",", "\n", true), 0);
  EXPECT_EQ(list, (QVPropertyVector{{{"A", "1"}}, {}, {{"B", "2"}}}));

  // Here "B" and "junk" carry no '=' and leave no field. The empty piece between the two bars is
  // dropped, the #D line is skipped, the final blank gives an empty record, and the result is 2.
  EXPECT_EQ(list.Parse("A=1,B|junk,C=3||#D=4| ", ",", "|", false), 2);
  EXPECT_EQ(list, (QVPropertyVector{{{"A", "1"}}, {{"C", "3"}}, {}}));
}

TEST(QVPropertyVectorText, TextConstructorPicksReader) {
  // The record-text separators read record lines: a one-byte line is dropped.
  const QVPropertyVector lines("A=1 ;B=2\r\nX\r\n", " ;", "\r\n");
  EXPECT_EQ(lines, (QVPropertyVector{{{"A", "1"}, {"B", "2"}}}));
  // Any other separators use the general reader: a blank line is an empty
  // record, empty lines are dropped.
  const QVPropertyVector reply("A=1 ;B=2\r\n\r\n  \r\n#c\r\n", " ;", "\n");
  EXPECT_EQ(reply, (QVPropertyVector{{{"A", "1"}, {"B", "2"}}, {}}));
}

}  // namespace
