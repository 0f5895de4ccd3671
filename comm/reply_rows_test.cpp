#include "comm/reply_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "core/chinese_literal.h"

namespace {

// Rows that do not share their fields: a field only some rows hold, an
// empty value beside a missing one, long and Chinese values, line breaks,
// a row of no field, and as many names again as a row's block can hold
// numbers for.
QVPropertyVector Rows() {
  QVPropertyVector rows = {
      QVProperty{{"REQNBR", "0000100001"}, {"TRSCOD", "TRSF"}, {"BUSNBR", ""}, {"C_CRTNDR", "PAYEE\r\nHONG KONG"}},
      QVProperty{{"REQNBR", "0000100002"}, {"RATFLG", "Y"}, {"CURRAT", "7.8000000"}},
      QVProperty{},
      QVProperty{{"ACCNAM", GBK("环球贸易有限公司") + std::string(300, 'x')}, {"E", ""}, {GBK("名称"), GBK("汇款")}},
      QVProperty{{"Z", std::string("a\0b", 3)}, {"REQNBR", "0000100003"}},
  };
  QVProperty many;
  for (int i = 0; i < 300; ++i) many["F" + std::to_string(i)] = std::to_string(i);
  rows.push_back(many);
  return rows;
}

TEST(ReplyRows, EachRowComesBackAsTheRecordItWas) {
  ReplyRows packed;
  for (const QVProperty& row : Rows()) packed.Add(row);
  ASSERT_EQ(packed.Count(), Rows().size());
  // Taken in any order, each once.
  const QVPropertyVector expected = Rows();
  for (std::size_t i : {3, 0, 5, 1, 4, 2}) {
    QVProperty record;
    packed.Take(i, record);
    EXPECT_EQ(record, expected[i]) << i;
    EXPECT_EQ(record.ContainsKey("BUSNBR"), expected[i].ContainsKey("BUSNBR")) << i;
  }
}

TEST(ReplyRows, ClearForgetsRowsAndNames) {
  ReplyRows packed;
  packed.Add(QVProperty{{"A", "1"}, {"B", "2"}});
  packed.Clear();
  EXPECT_EQ(packed.Count(), 0u);
  packed.Add(QVProperty{{"B", "3"}});
  QVProperty record;
  packed.Take(0, record);
  EXPECT_EQ(record, (QVProperty{{"B", "3"}}));
}

}  // namespace
