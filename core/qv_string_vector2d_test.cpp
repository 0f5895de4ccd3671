/*
 * Checks table parsing, header detection, and both record conversions against field mappings whose
 * titles are GBK texts.
 */
#include "core/qv_string_vector2d.h"

#include <gtest/gtest.h>

#include "core/chinese_literal.h"

namespace {

TEST(QVStringVector2D, ParseRowsAndCells) {
  EXPECT_EQ(QVStringVector2D("A|B,,C|D", "|", ",", false), (QVStringVector2D{{"A", "B"}, {"C", "D"}}));
  EXPECT_EQ(QVStringVector2D("A||B\r\n\r\nC\n", "|", "\r\n", true), (QVStringVector2D{{"A", "", "B"}, {"C"}}));
  // An empty row separator makes the row split keep its old, empty content, so no row is built.
  EXPECT_TRUE(QVStringVector2D("A|B", "|", "", false).empty());

  QVStringVector2D table{{"old"}};
  table.Parse("", "|", ",", false);
  table.Parse("A", "", ",", false);
  EXPECT_EQ(table, (QVStringVector2D{{"old"}}));
}

TEST(QVStringVector2D, HeaderRow) {
  const QVStringVector2D none;
  const QVStringVector2D mappings{{"CRTACC", GBK("收款人帐号")}};
  EXPECT_FALSE(QVStringVector2D::IsHeaderRow({" ", "#", " "}, none));
  // The first cell trims to "#", so the row is rejected even though CRTACC matches.
  EXPECT_FALSE(QVStringVector2D::IsHeaderRow({" # ", "CRTACC"}, mappings));
  EXPECT_FALSE(QVStringVector2D::IsHeaderRow({}, none));
  EXPECT_TRUE(QVStringVector2D::IsHeaderRow({"anything"}, none));
  EXPECT_TRUE(QVStringVector2D::IsHeaderRow({"x", GBK("收款人帐号")}, mappings));
  EXPECT_TRUE(QVStringVector2D::IsHeaderRow({"CRTACC"}, mappings));
  // Cells are compared untrimmed.
  EXPECT_FALSE(QVStringVector2D::IsHeaderRow({"x", " CRTACC"}, mappings));
}

TEST(QVStringVector2D, ToRecordsFindsHeaderAndFillsMappedFields) {
  // Row 1 is the header. In row 2, " 7 " is trimmed; "lost" sits under a blank header and "  "
  // under MEMO is blank, so both drop. Row 3 gives an empty record and is skipped, and row 4 fills
  // only the first column.
  const QVStringVector2D table{
      {"title", "x"}, {GBK("收款人帐号"), GBK("收款人编号"), " ", "MEMO"}, {"123", " 7 ", "lost", "  "}, {" ", ""},
      {"456"},
  };
  const QVStringVector2D mappings{{"CRTACC", GBK("收款人帐号")}, {"CRTSQN", GBK("收款人编号")}};
  // A record already in the list stays first, and the new records follow it.
  QVPropertyVector records{{{"CRTACC", "kept"}}};
  table.ToRecords(records, mappings);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (QVProperty{{"CRTACC", "kept"}}));
  EXPECT_EQ(records[1],
            (QVProperty{{"CRTACC", "123"}, {"CRTSQN", "7"}, {GBK("收款人帐号"), "123"}, {GBK("收款人编号"), "7"}}));
  EXPECT_EQ(records[2], (QVProperty{{"CRTACC", "456"}, {GBK("收款人帐号"), "456"}}));
}

TEST(QVStringVector2D, ToRecordsWithoutHeaderGivesNothing) {
  const QVStringVector2D table{{"#", "CRTACC"}, {"1", "2"}};
  QVPropertyVector records;
  table.ToRecords(records, QVStringVector2D{{"CRTACC"}});
  EXPECT_TRUE(records.empty());
}

TEST(QVStringVector2D, LoadRecordsTakesFieldThenTitles) {
  // The one-cell mapping uses its field name as its title. An empty CRTACC falls through to its
  // title's value 5, and a missing MEMO gives an empty cell.
  const QVStringVector2D mappings{{"CRTACC", GBK("收款人帐号")}, {"MEMO"}};
  const QVPropertyVector records{
      {{"CRTACC", ""}, {GBK("收款人帐号"), "5"}, {"MEMO", "m"}},
      {{"CRTACC", "9"}, {GBK("收款人帐号"), "5"}},
  };
  const QVStringVector2D table(records, mappings);
  EXPECT_EQ(table, (QVStringVector2D{{GBK("收款人帐号"), "MEMO"}, {"5", "m"}, {"9", ""}}));
}

}  // namespace
