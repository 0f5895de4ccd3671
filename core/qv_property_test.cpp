/*
 * Tests QVProperty's record operations and its record-line text: Serialize with its separator
 * options, QVRecordEscape::Escape, the record-line reader Parse and the general reader
 * ParseFields. The expected strings are compared byte for byte, so they also pin down key order,
 * blank handling and where each escape is placed.
 */
#include "core/qv_property.h"

#include <gtest/gtest.h>

namespace {

// --- record operations ---

TEST(QVProperty, GetValueNoCaseTakesFirstInKeyOrder) {
  // Upper-case bytes sort before lower-case ones, so "ACCNBR" is met before "accnbr" and gives
  // "1".
  const QVProperty record{{"ACCNBR", "1"}, {"accnbr", "2"}, {"B", "3"}};
  EXPECT_EQ(record.GetValueNoCase("AccNbr"), "1");
  EXPECT_EQ(record.GetValueNoCase("b"), "3");
  EXPECT_EQ(record.GetValueNoCase("C"), "");
  EXPECT_EQ(record.size(), 3u);
}

TEST(QVProperty, AddPropertyOverwritesAndKeeps) {
  QVProperty record{{"B", "9"}, {"C", "3"}};
  record.AddProperty(QVProperty{{"A", "1"}, {"B", "2"}});
  EXPECT_EQ(record, (QVProperty{{"A", "1"}, {"B", "2"}, {"C", "3"}}));
  // Adding the record to itself keeps its three fields.
  record.AddProperty(record);
  EXPECT_EQ(record.size(), 3u);
}

TEST(QVProperty, KeepFieldsUsesUntrimmedNames) {
  QVProperty record{{"A", "1"}, {"B", "2"}, {"C", "3"}};
  record.KeepFields("A,C");
  EXPECT_EQ(record, (QVProperty{{"A", "1"}, {"C", "3"}}));
  // " C" is kept with its blank and names no field, so only "A" remains.
  record.KeepFields("A, C");
  EXPECT_EQ(record, (QVProperty{{"A", "1"}}));
}

TEST(QVProperty, RetainKeysIgnoresOtherValues) {
  QVProperty record{{"A", "1"}, {"B", "2"}};
  // Only the keys of the other record count: "B" keeps its "2", and "Z" is not added.
  record.RetainKeys(QVProperty{{"B", ""}, {"Z", "x"}});
  EXPECT_EQ(record, (QVProperty{{"B", "2"}}));
}

TEST(QVProperty, HasValuesTreatsEmptyAsMissing) {
  const QVProperty record{{"A", "1"}, {"B", ""}};
  EXPECT_FALSE(record.HasValues({"A", "B"}));
  EXPECT_FALSE(record.HasValues({"C"}));
  EXPECT_TRUE(record.HasValues({"A"}));
  // An empty field list is true.
  EXPECT_TRUE(record.HasValues({}));
}

TEST(QVProperty, ReplaceInValuesLeavesKeys) {
  QVProperty record{{"K\r\n", "a\r\nb\r\n"}};
  record.ReplaceInValues("\r\n", " ");
  EXPECT_EQ(record, (QVProperty{{"K\r\n", "a b "}}));
}

// --- record line ---

TEST(QVPropertyText, SerializeEscapesValuesOnly) {
  // Keys are written raw, and "A\n" sorts before "B". Without keys and with a trailing "," the
  // output is "1", then the escaped value, then the empty value, then the final ",".
  const QVProperty record{{"B", "a\r\nb\nc\rd"}, {"A\n", "1"}, {"C", ""}};
  EXPECT_EQ(record.Serialize(), "A\n=1 ;B=a<+Rx7Ytsc/>b<+Nx7Ytsc/>c\rd ;C=");
  EXPECT_EQ(record.Serialize(",", true, false), "1,a<+Rx7Ytsc/>b<+Nx7Ytsc/>c\rd,,");
  // With trailing set, even a record without fields writes the separator once.
  EXPECT_EQ(QVProperty().Serialize(" ;", true, true), " ;");
  EXPECT_EQ(QVProperty().Serialize(), "");
}

// Every line break of a value escaped where it stands, whether the value is
// escaped alone or written into a record line: CR LF as one escape, a LF
// alone as the other, a CR alone kept; breaks at either end, in a row, and
// a CR before a CR LF.
TEST(QVPropertyText, EachLineBreakOfAValueIsEscapedWhereItStands) {
  const std::string crlf = "<+Rx7Ytsc/>", lf = "<+Nx7Ytsc/>";
  const struct {
    std::string value, escaped;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\n", lf},
      {"\r\n", crlf},
      {"\r", "\r"},
      {"a\r\r\nb", "a\r" + crlf + "b"},
      {"\n\n", lf + lf},
      {"\r\n\n\r\n", crlf + lf + crlf},
      {"\na\n\r\nb\r", lf + "a" + lf + crlf + "b\r"},
      {"a\nb\r\n", "a" + lf + "b" + crlf},
      {"\n\r", lf + "\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QVRecordEscape::Escape(c.value), c.escaped) << c.value;
    EXPECT_EQ(QVProperty({{"V", c.value}}).Serialize(), "V=" + c.escaped) << c.value;
  }
}

TEST(QVPropertyText, EscapesRoundTrip) {
  const std::string value = "a\r\nb\nc\rd\n\r\n\r";
  QVProperty record{{"V", value}};
  EXPECT_EQ(QVProperty(record.Serialize()).GetValue("V"), value);
  // The escapes are read in the order they stand, giving LF, CR LF, "x".
  EXPECT_EQ(QVProperty("V=<+Nx7Ytsc/><+Rx7Ytsc/>x").GetValue("V"), "\n\r\nx");
}

struct LineCase {
  const char* name;
  const char* line;
  QVProperty expected;
};

TEST(QVPropertyText, ParseLine) {
  const LineCase cases[] = {
      {"blanks_separators_and_drops", "  K 1 = a b  ;L=x=y ; M= ;=z ;N", {{"K 1", "a b"}, {"L", "x=y"}, {"M", ""}}},
      {"semicolon_without_blank_is_a_byte", "A=1;2 ;B=3", {{"A", "1;2"}, {"B", "3"}}},
      {"later_key_wins", "A=1 ;A=2", {{"A", "2"}}},
      {"no_key", "=abc", {}},
      {"empty", "", {}},
      {"leading_semicolon_is_a_byte", ";A=1", {{";A", "1"}}},
      {"tabs_stay", "\tK=\tv\t", {{"\tK", "\tv\t"}}},
      {"separator_after_several_blanks", "A=1   ;B=2", {{"A", "1"}, {"B", "2"}}},
      {"gbk_bytes", "\xC3\xFB=\xD6\xD0\xCE\xC4", {{"\xC3\xFB", "\xD6\xD0\xCE\xC4"}}},
  };
  for (const auto& c : cases) {
    // Each case starts with an OLD field, which must be gone after Parse.
    QVProperty record{{"OLD", "x"}};
    EXPECT_EQ(record.Parse(c.line), 0) << c.name;
    EXPECT_EQ(record, c.expected) << c.name;
  }
}

// Blanks around key and value are trimmed. The empty piece between ",," is dropped before it can
// be counted, so " B " is the only rejected piece.
TEST(QVPropertyText, ParseFieldsCountsRejectedPieces) {
  QVProperty record{{"OLD", "x"}};
  EXPECT_EQ(record.ParseFields(" A = 1 ,, B ,C=", ","), 1);
  EXPECT_EQ(record, (QVProperty{{"A", "1"}, {"C", ""}}));

  // Both -1 returns keep the two fields from before.
  EXPECT_EQ(record.ParseFields("", ","), -1);
  EXPECT_EQ(record.ParseFields("A=1", ""), -1);
  EXPECT_EQ(record.size(), 2u);

  // Cut at " ;", the pieces are " = 1", a blank piece, an escaped value of K and "K=b". The empty
  // key and the blank piece make 2, and the later K wins.
  EXPECT_EQ(record.ParseFields(" = 1 ;   ;K= a<+Nx7Ytsc/> ;K=b", " ;"), 2);
  EXPECT_EQ(record, (QVProperty{{"K", "b"}}));
  EXPECT_EQ(QVProperty("V= x<+Rx7Ytsc/>", ",").GetValue("V"), "x\r\n");
}

}  // namespace
