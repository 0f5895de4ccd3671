/*
 * Checks the CSV module against worked texts. It covers QuoteField's quoting of single cells,
 * ToText's joining of rows, and the row-by-row Writer measured against ToText's text both as it
 * stands and in UTF-8. It covers Parse's records from many line, quote and separator forms, and
 * round trips through text and through files. Each table-driven test loops over named cases and
 * tags a failure with its case's name.
 */
#include "documents/csv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/chinese_literal.h"
#include "platform/win32/code_pages.h"

namespace {

namespace fs = std::filesystem;

// Starts from empty records, since Parse appends to what it is given, so the result holds only
// this text's records.
QVPropertyVector Read(const std::string& text) {
  QVPropertyVector records;
  EXPECT_TRUE(CSV::Parse(records, text));
  return records;
}

TEST(Csv, CellsAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    const char* name;
    QVString cell, written;
  } cases[] = {
      {"inner quote doubled", "a\"b", "\"a\"\"b\""},
      {"comma", "a,b", "\"a,b\""},
      {"lone LF becomes CR LF", "a\nb", "\"a\r\nb\""},
      {"lone CR becomes CR LF", "a\rb", "\"a\r\nb\""},
      {"CR LF kept", "a\r\nb", "\"a\r\nb\""},
      {"blanks around are not quoted", " a ", " a "},
      {"empty", "", ""},
      {"double-byte text passes", GBK("收款人"), GBK("收款人")},
      {"formula-like text is plain text", "=1+1", "=1+1"},
      {"Excel's text form is kept as it is", "=\"007\"", "\"=\"\"=\"\"\"\"007\"\"\"\"\"\"\""},
  };
  // For the ="007" case the cell is written as Excel's form of its own text, so that reading it
  // back strips one ="..." layer and yields ="007" again.
  for (const Case& c : cases) EXPECT_EQ(CSV::QuoteField(c.cell), c.written) << c.name;
}

TEST(Csv, RowsJoinWithCrLfAndNothingAfterTheLast) {
  QVString text;
  CSV::ToText(QVStringVector2D{{"A", "B"}, {"1", "x,y"}, {"", ""}}, text);
  // The third row of two empty cells is written as a lone comma, and no CR LF follows it.
  EXPECT_EQ(text, "A,B\r\n1,\"x,y\"\r\n,");
  CSV::ToText(QVStringVector2D{}, text);
  EXPECT_EQ(text, "");
}

// The writer of rows writes ToText's text, in pieces the sink takes as they
// fill, the title row quoted as a title; its UTF-8 is the text's in UTF-8.
TEST(Csv, TheWriterOfRowsWritesTheTextOfTheTable) {
  // The title row holds ';' and TAB, so it must be quoted as a title. The rows hold a comma, a LF,
  // Excel's text form and GBK text, so each quoting rule passes through the Writer.
  QVStringVector2D table{{"A;B", "C\tD", "E"}, {"1", "x,y", "a\nb"}, {"=\"007\"", "", GBK("陈大文")}, {"", "", ""}};
  // Enough rows that the text passes the sink in several pieces.
  for (int r = 0; r < 20000; ++r) table.push_back({std::to_string(r), "\"q\"", GBK("香港中环") + "\r\n1"});
  QVString text;
  CSV::ToText(table, text);
  // Each pass builds a fresh Writer. The expected UTF-8 is ToText's text taken from code page 936,
  // the code page of the GBK literals.
  for (const bool utf8 : {false, true}) {
    std::string written;
    int pieces = 0;
    CSV::Writer writer([&](std::string_view bytes) {
      ++pieces;
      written += bytes;
      return true;
    }, utf8);
    for (const QVStringVector& row : table) {
      const std::vector<std::string_view> cells(row.begin(), row.end());
      ASSERT_TRUE(writer.Row(cells));
    }
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(written, utf8 ? kst::win32::FromWide(CP_UTF8, kst::win32::ToWide(936, text)) : std::string(text));
    // More than one call shows the Writer hands bytes on as its buffer fills, not only at Finish.
    // The 20000 added rows make the text far larger than one piece of some hundred kilobytes.
    EXPECT_GT(pieces, 1);
  }
}

TEST(Csv, AWriterWhoseSinkRefusesStops) {
  int calls = 0;
  // The sink counts its calls and refuses each one.
  CSV::Writer writer([&](std::string_view) { return ++calls, false; });
  // A 300 KB cell fills the buffer past one piece, so the first Row already calls the sink and
  // gets false.
  const std::string cell(300 * 1024, 'x');
  EXPECT_FALSE(writer.Row({cell}));
  EXPECT_FALSE(writer.Row({"y"}));
  EXPECT_FALSE(writer.Finish());
  // One call only: after the refusal neither Row nor Finish hands bytes to the sink again.
  EXPECT_EQ(calls, 1);
}

TEST(Csv, LinesBecomeRecordsKeyedByTheFirst) {
  using R = QVPropertyVector;
  struct Case {
    const char* name;
    std::string text;
    R records;
  } cases[] = {
      {"with line end", "A,B\r\n1,2\r\n", R{{{"A", "1"}, {"B", "2"}}}},
      {"without line end", "A,B\r\n1,2", R{{{"A", "1"}, {"B", "2"}}}},
      {"lone CR and LF end lines", "A\r1\n2", R{{{"A", "1"}}, {{"A", "2"}}}},
      {"quoted CR LF stays in the value", "A,B\r\n\"x\r\ny\",2", R{{{"A", "x\r\ny"}, {"B", "2"}}}},
      {"fewer values than titles", "A,B,C\r\n1,2", R{{{"A", "1"}, {"B", "2"}}}},
      {"more values than titles", "A,B,C\r\n1,2,3,4", R{{{"A", "1"}, {"B", "2"}, {"C", "3"}}}},
      {"blank lines anywhere", "\r\n  \r\nA\r\n\r\n\t\r\n1\r\n\r\n", R{{{"A", "1"}}}},
      {"ends of a line trimmed, inside kept", "  A , B \t\r\n 1 , 2 ", R{{{"A ", "1 "}, {" B", " 2"}}}},
      {"blanks inside quotes kept", "A,B\r\n\" 1\",\"2 \"", R{{{"A", " 1"}, {"B", "2 "}}}},
      {"doubled quote", "A\r\n\"a\"\"b\"", R{{{"A", "a\"b"}}}},
      {"a quote inside a cell is a character", "A,B\r\nx\"y\r\nz\",2\r\n3,4",
       R{{{"A", "x\"y"}}, {{"A", "z\""}, {"B", "2"}}, {{"A", "3"}, {"B", "4"}}}},
      {"an unquoted name with quotes", "A,B\r\nACME \"BEST\" LTD,2", R{{{"A", "ACME \"BEST\" LTD"}, {"B", "2"}}}},
      {"after the closing quote up to the separator", "A,B\r\n\"AC,ME\" \"BEST\",2",
       R{{{"A", "AC,ME \"BEST\""}, {"B", "2"}}}},
      {"a quote right after a separator opens, whatever the cells before", "A,B,C\r\n1,\"x\r\ny\",\"p\"\"\r\nq\"",
       R{{{"A", "1"}, {"B", "x\r\ny"}, {"C", "p\"\r\nq"}}}},
      {"a quote after the line's blanks opens", "A,B\r\n  \"x\r\ny\",2", R{{{"A", "x\r\ny"}, {"B", "2"}}}},
      {"a quote after a cell's blank is a character", "A,B\r\n1, \"x\r\ny\"",
       R{{{"A", "1"}, {"B", " \"x"}}, {{"A", "y\""}}}},
      {"Excel's text of a number", "A,B\r\n=\"00123456789\",\"=\"\"007\"\"\"", R{{{"A", "00123456789"}, {"B", "007"}}}},
      {"Excel's text with a quote", "A\r\n=\"a\"\"b\"", R{{{"A", "a\"b"}}}},
      {"not Excel's text", "A,B,C\r\n=\"a\"b\",=1+1,=\"", R{{{"A", "=\"a\"b\""}, {"B", "=1+1"}, {"C", "=\""}}}},
      {"tab-separated", "A\tB\tC\r\n1\t\"x,y\"\t3", R{{{"A", "1"}, {"B", "x,y"}, {"C", "3"}}}},
      {"tab-separated: an empty first cell keeps its place", "A\tB\r\n\t2\r\n 1\t\t", R{{{"A", ""}, {"B", "2"}}, {{"A", "1"}, {"B", ""}}}},
      {"semicolon-separated", "A;B;C,c\r\n1;2;3,5", R{{{"A", "1"}, {"B", "2"}, {"C,c", "3,5"}}}},
      {"the title line's quotes hide separators", "\"A;a\",B\r\n1;2,3", R{{{"A;a", "1;2"}, {"B", "3"}}}},
      {"a tie goes to the comma", "A,B;C\r\n1,2;3", R{{{"A", "1"}, {"B;C", "2;3"}}}},
      {"rows of separators skipped", ",,,\r\nA,B\r\n,,\r\n1,2\r\n , ,\t\r\n3,4",
       R{{{"A", "1"}, {"B", "2"}}, {{"A", "3"}, {"B", "4"}}}},
      {"rows of tabs skipped", "A\tB\r\n\t\t\r\n1\t2", R{{{"A", "1"}, {"B", "2"}}}},
      {"one line only", "A,B", R{}},
      {"trailing comma: empty last cell", "A,B\r\n1,", R{{{"A", "1"}, {"B", ""}}}},
      {"repeated title keeps the later", "A,A\r\n1,2", R{{{"A", "2"}}}},
      {"a short row after a long one holds only its own cells",
       "A,A,B\r\n0123456789abcdefghij,klmnopqrstuvwxyz0123,b\r\nshort\r\n,,\"\"\"",
       R{{{"A", "klmnopqrstuvwxyz0123"}, {"B", "b"}}, {{"A", "short"}}, {{"A", ""}, {"B", "\""}}}},
      {"full-width blanks at the end trimmed", "A\r\n1" + GBK("　"), R{{{"A", "1"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.records) << c.name;

  // Parse appends: the record already in the vector stays and the text's one record follows,
  // giving 2.
  QVPropertyVector records = {{{"old", "1"}}};
  CSV::Parse(records, "A\r\n2");
  EXPECT_EQ(records.size(), 2u) << "appended";
}

TEST(Csv, WrittenTableReadsBack) {
  // The third row's single empty cell writes as an empty line, which the reader skips, so the
  // table yields two records under the first row's titles.
  const QVStringVector2D table = {{"A", "B", GBK("名称")}, {"x\ny", "\"q\"", "a,b"}, {""}, {" lead", "mid dle", "trail "}};
  // A title holding a TAB or ";" is quoted: the title line tells the comma.
  QVString one;
  // A title with ';' is quoted, so Separator sees no ';' outside quotes and picks the comma; the
  // data row 1;2 then stays one cell.
  CSV::ToText(QVStringVector2D{{"A;B"}, {"1;2"}}, one);
  EXPECT_EQ(one, "\"A;B\"\r\n1;2");
  EXPECT_EQ(Read(one), (QVPropertyVector{{{"A;B", "1;2"}}}));
  // The TAB title is quoted likewise. The data cell ="1" is written as Excel's form of itself, so
  // it reads back unchanged.
  CSV::ToText(QVStringVector2D{{"A\tB"}, {"=\"1\""}}, one);
  EXPECT_EQ(Read(one), (QVPropertyVector{{{"A\tB", "=\"1\""}}}));
  QVString text;
  CSV::ToText(table, text);
  EXPECT_EQ(Read(text), (QVPropertyVector{{{"A", "x\r\ny"}, {"B", "\"q\""}, {GBK("名称"), "a,b"}},
                                          {{"A", "lead"}, {"B", "mid dle"}, {GBK("名称"), "trail"}}}))
      << "line breaks come back as CR LF; the ends of a line lose their blanks; a row of one empty cell is skipped";
}

TEST(Csv, FilesAreWrittenWholeAndReadBack) {
  // The process id keeps concurrent runs of this test apart inside the shared temp directory.
  const fs::path dir = fs::temp_directory_path() / ("csv_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "a.csv").string();
  ASSERT_TRUE(CSV::WriteFile(path, {{"A"}, {"1"}}));
  QVPropertyVector records;
  EXPECT_TRUE(CSV::ReadFile(records, path));
  EXPECT_EQ(records, (QVPropertyVector{{{"A", "1"}}}));

  // The temporary ofstream creates an empty file and closes it at once.
  std::ofstream((dir / "empty.csv").string());
  EXPECT_FALSE(CSV::ReadFile(records, (dir / "empty.csv").string()));
  EXPECT_FALSE(CSV::ReadFile(records, (dir / "none.csv").string()));
  // The parent directories do not exist, so WriteFile has to answer false.
  EXPECT_FALSE(CSV::WriteFile((dir / "no" / "such" / "a.csv").string(), {{"A"}})) << "a failed write is told";
  // Neither failed read added a record: the vector keeps only the one read from a.csv.
  EXPECT_EQ(records.size(), 1u);
  fs::remove_all(dir);
}

}  // namespace
