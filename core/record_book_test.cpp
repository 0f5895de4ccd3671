/*
 * Checks that a RecordBook, built from a QVPropertyVector or by push_back, gives back the same
 * records by index, by walk, by conversion and by field lookup, the same Serialize bytes and the
 * same reading of ParseLines, with the vector as the reference each time. Find and FindByFields
 * are compared call for call over a grid of arguments. Erase, push_back and EraseField are applied
 * to a book and a vector side by side. Equality is checked between books whose field numbers were
 * made in different orders, between an empty value and a missing field, and over thousands of
 * records with a very long one among them.
 */
#include "core/record_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chinese_literal.h"

namespace {

using namespace std::string_literals;

// The name is streamed into every failing check, so a failure tells which list broke.
struct Case {
  const char* name;
  QVPropertyVector records;
};

// Lists whose records a packed book must give back field for field.
std::vector<Case> Cases() {
  // The 300-byte value cannot have its length held in one byte. "CRTSQN_A1", "CRTSQN_A2" and
  // "CRTSQN_A" share the same first eight bytes, "CRTSQN_A", so only their lengths or later bytes
  // tell them apart.
  return {
      {"no record", {}},
      {"a record without fields", {QVProperty{}}},
      {"an empty value is held, a missing field is not",
       {QVProperty{{"A", ""}, {"B", "1"}}, QVProperty{{"B", ""}}, QVProperty{{"A", "x"}}}},
      {"keys in byte order, Chinese after ASCII",
       {QVProperty{{GBK("名称"), GBK("中文")}, {"a", "1"}, {"AB", "2"}, {"A", "3"}, {"", "no key"}}}},
      {"values the record line escapes or ends",
       {QVProperty{{"CRLF", "a\r\nb"},
                   {"LF", "a\nb"},
                   {"CR", "a\rb"},
                   {"SEMI", "a ;b;c"},
                   {"EQ", "k=v=w"},
                   {"NUL", "a\0b"s},
                   {"LEAD", " a "}}}},
      {"a value past one byte's length", {QVProperty{{"LONG", std::string(300, 'x')}, {"S", "s"}}}},
      {"names alike in their first eight bytes",
       {QVProperty{{"CRTSQN_A1", "a"}, {"CRTSQN_A2", "b"}, {"CRTSQN_A", "c"}}, QVProperty{{"CRTSQN_A2", "d"}}}},
      {"records of differing fields",
       {QVProperty{{"CRTSQN", "ZRK0000001"}, {"CRTACC", "1"}}, QVProperty{{"AGNNDR", "b"}, {"CRTSQN", "N2"}},
        QVProperty{{"CRTSQN", "N3"}}}},
  };
}

TEST(RecordBook, GivesBackTheRecordsItWasGivenAndTheirLines) {
  for (const Case& c : Cases()) {
    RecordBook book;
    for (const QVProperty& record : c.records) book.push_back(record);
    EXPECT_EQ(book.size(), c.records.size()) << c.name;
    // The book is compared with the vector directly here, and with the converted vector on the
    // next line.
    EXPECT_TRUE(book == c.records) << c.name;
    EXPECT_EQ(static_cast<QVPropertyVector>(book), c.records) << c.name;
    QVPropertyVector walked;
    for (const QVProperty& record : book) walked.push_back(record);
    EXPECT_EQ(walked, c.records) << c.name;
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ(book[i], c.records[i]) << c.name << " " << i;
      for (const auto& [key, value] : c.records[i]) {
        EXPECT_EQ(book.Value(i, key), value) << c.name << " " << key;
        // This must hold for an empty value too: Field tells an empty value from the "MISSING"
        // field checked below, which Value cannot do.
        EXPECT_TRUE(book.Field(i, key).has_value()) << c.name << " " << key;
      }
      EXPECT_FALSE(book.Field(i, "MISSING").has_value()) << c.name;
    }
    for (const bool withKeys : {true, false}) {
      // Both separator pairs are tried with and without keys, so neither the default " ;" nor CR
      // LF is built into the writer.
      EXPECT_EQ(book.Serialize(" ;", "\r\n", withKeys), c.records.Serialize(" ;", "\r\n", withKeys)) << c.name;
      EXPECT_EQ(book.Serialize(",", "|", withKeys), c.records.Serialize(",", "|", withKeys)) << c.name;
    }
    // A book made by the constructor must equal one filled by push_back.
    EXPECT_TRUE(RecordBook(c.records) == book) << c.name;
  }
}

TEST(RecordBook, ReadsTheLinesAListOfRecordsReads) {
  // Each text is read by both QVPropertyVector and the book and the results compared, so comment
  // lines, blank or one-byte lines, lines without "=", repeated keys, escapes and a NUL inside a
  // value are read alike.
  const std::string texts[] = {
      "",
      "A=1 ;B=2",
      "A=1 ;A=2 ;B= \r\nB=3\r\n",
      "# comment\r\n; comment\r\nx\r\n \r\nK=a<+Rx7Ytsc/>b<+Nx7Ytsc/>c ;J=v\r\n",
      "no pair here\nZ=z ;=dropped ;Y=a=b\n",
      GBK("名称") + "=" + GBK("中文") + " ;A=1\r\n",
      "N=a\0b ;M=\r\n"s,
  };
  for (const std::string& text : texts) {
    QVPropertyVector records;
    records.ParseLines(text);
    RecordBook book;
    // The record pushed first shows that ParseLines empties the book before it reads.
    book.push_back(QVProperty{{"OLD", "gone"}});
    book.ParseLines(text);
    EXPECT_TRUE(book == records) << text;
    EXPECT_EQ(book.Serialize(), records.Serialize()) << text;
  }
}

TEST(RecordBook, FindsErasesAndComparesAsAListOfRecords) {
  const QVPropertyVector records{
      QVProperty{{"CRTSQN", "N1"}, {"CRTACC", "1"}, {"CRTNDR", "A"}},
      QVProperty{{"CRTSQN", "N2"}, {"CRTACC", "2"}, {"CRTNDR", ""}},
      QVProperty{{"CRTSQN", "N3"}, {"CRTACC", "2"}},
      QVProperty{{"CRTSQN", "N10"}, {"CRTACC", "3"}, {"CRTNDR", "B"}},
  };
  const RecordBook book(records);
  // The book has 4 records, so starts of 4 and 9 lie at or past the end and must give what the
  // vector gives.
  for (const char* value : {"N1", "N2", "N3", "N10", "N", "1", ""})
    for (const bool exact : {true, false})
      for (const std::uint32_t start : {0u, 1u, 3u, 4u, 9u})
        EXPECT_EQ(book.Find("CRTSQN", value, start, exact), records.Find("CRTSQN", value, start, exact))
            << value << " " << exact << " " << start;
  // No record holds this field, so the book cannot even find a number for it.
  EXPECT_EQ(book.Find("NOFIELD", ""), records.Find("NOFIELD", ""));
  // Record 2 holds CRTNDR empty and record 3 lacks it, so the second criteria set shows whether
  // empty and missing match alike.
  const QVProperty criteria[] = {QVProperty{{"CRTACC", "2"}}, QVProperty{{"CRTACC", "2"}, {"CRTNDR", ""}},
                                 QVProperty{{"CRTACC", "3"}, {"CRTNDR", "B"}}, QVProperty{{"CRTACC", "9"}},
                                 QVProperty{}};
  for (const QVProperty& c : criteria)
    for (const char* fields : {"CRTACC", "CRTACC,CRTNDR", "CRTNDR", ""})
      EXPECT_EQ(book.FindByFields(fields, c), records.FindByFields(fields, c)) << c.Serialize() << " / " << fields;

  RecordBook edited = book;
  QVPropertyVector expected = records;
  edited.erase(edited.begin() + 1);
  expected.erase(expected.begin() + 1);
  // The "NEW" field is first numbered here, after an erase.
  edited.push_back(QVProperty{{"CRTSQN", "N5"}, {"NEW", "field"}});
  expected.push_back(QVProperty{{"CRTSQN", "N5"}, {"NEW", "field"}});
  EXPECT_TRUE(edited == expected);
  EXPECT_EQ(edited.back(), expected.back());
  EXPECT_FALSE(edited == book);
  EXPECT_FALSE(edited == records);
  EXPECT_TRUE(book == RecordBook(records)) << "the copy left as it was";

  // CRTNDR is removed from records that hold it with a value, with an empty value, or not at all.
  edited.EraseField("CRTNDR");
  for (QVProperty& record : expected) record.erase("CRTNDR");
  EXPECT_TRUE(edited == expected);

  // The same records under field numbers made in another order are equal.
  RecordBook other;
  other.push_back(QVProperty{{"NEW", "field"}});
  // The record is gone, but its field stays named, since field names are those the records "hold
  // or held". "NEW" therefore keeps the first number and the later fields are numbered after it.
  other.erase(other.begin());
  for (const QVProperty& record : expected) other.push_back(record);
  EXPECT_TRUE(other == edited);
  // An empty value and a missing field differ.
  RecordBook a(QVPropertyVector{QVProperty{{"A", ""}}});
  RecordBook b(QVPropertyVector{QVProperty{}});
  EXPECT_FALSE(a == b);
  // Compared with the vector directly as well as with another book.
  EXPECT_FALSE(a == QVPropertyVector{QVProperty{}});
}

TEST(RecordBook, KeepsManyRecordsAsTheyWereThroughErasesAnywhere) {
  // Enough records for the book's bytes to lie in many places, one of them
  // longer than any other place holds.
  QVPropertyVector records;
  // CRTNDR lengths cycle from 0 to 89 bytes, every third record holds AGNNDR empty, and record
  // 1500 holds 200 KiB.
  for (int i = 0; i < 4000; ++i) {
    QVProperty record{{"CRTSQN", "N" + std::to_string(i)}, {"CRTNDR", std::string(i % 90, 'a' + i % 26)}};
    if (i % 3 == 0) record["AGNNDR"] = "";
    if (i == 1500) record["LONG"] = std::string(200 * 1024, 'L');
    records.push_back(std::move(record));
  }
  RecordBook book(records);
  ASSERT_TRUE(book == records);
  // Each index counts in the list as the earlier erases left it. After the first five erases 3995
  // records remain, so 3994 is the last one. The guard lets every listed index through.
  for (const std::size_t at : {0, 1, 1500, 1499, 3000, 3994, 100, 2047})
    if (at < records.size()) {
      book.erase(book.begin() + static_cast<std::ptrdiff_t>(at));
      records.erase(records.begin() + static_cast<std::ptrdiff_t>(at));
    }
  // At i = 0 the CRTNDR value is empty and held; lengths grow 37 bytes a record, up to 1813.
  for (int i = 0; i < 50; ++i) {
    const QVProperty record{{"CRTSQN", "M" + std::to_string(i)}, {"CRTNDR", std::string(i * 37, 'z')}};
    book.push_back(record);
    records.push_back(record);
  }
  EXPECT_TRUE(book == records);
  EXPECT_EQ(book.Serialize(), records.Serialize());
  // EraseField runs over the whole list, across every place the book's bytes lie.
  book.EraseField("CRTNDR");
  for (QVProperty& record : records) record.erase("CRTNDR");
  EXPECT_TRUE(book == records);
  EXPECT_EQ(book.Find("CRTSQN", "N3999"), records.Find("CRTSQN", "N3999"));
  // CRTNDR was erased from every record but stays named, so this push reuses its number.
  book.push_back(QVProperty{{"CRTNDR", "back"}});
  records.push_back(QVProperty{{"CRTNDR", "back"}});
  EXPECT_TRUE(book == records);
}

}  // namespace
