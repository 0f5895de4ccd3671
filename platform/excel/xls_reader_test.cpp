// The .xls reader: the records of a workbook stream as the program and other
// writers write them, each cell with its value, its number format and
// whether it holds a formula; what breaks the format refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/excel/workbook_files.h"
#include "tests/xls_sample.h"

namespace {

namespace fs = std::filesystem;
using kst::excel::Cell;
using kst_test::XlsBoolean;
using kst_test::XlsCell;
using kst_test::XlsFormula;
namespace xls = kst_test::xls_detail;

constexpr char kDamaged[] = "The file is not a workbook the program can read, or it is damaged.";

// What a test expects of a cell.
struct Expected {
  Cell::Kind kind;
  std::u16string text;
  double number;
  std::u16string format;
  bool formula;
};

void ExpectCell(const kst::excel::Worksheet& sheet, int row, int column, const Expected& e) {
  SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
  const Cell* cell = sheet.Find(row, column);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->kind, e.kind);
  EXPECT_EQ(cell->text, e.text);
  if (e.kind == Cell::Kind::Boolean)
    EXPECT_EQ(cell->boolean, e.number != 0);
  else
    EXPECT_EQ(cell->number, e.number);
  EXPECT_EQ(cell->number_format, e.format);
  EXPECT_EQ(cell->formula, e.formula);
}

class XlsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() / ("xls_reader_" + std::to_string(::getpid()) + ".xls");
  }
  void TearDown() override { fs::remove(path_); }
  // The workbook written, then read by the reader's own process.
  kst::excel::Workbook Read(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
    kst::excel::Workbook book;
    std::string error;
    EXPECT_TRUE(kst::excel::ReadXls(path_.string(), book, error)) << error;
    return book;
  }
  fs::path path_;
};

// Every kind of cell the program writes, through the reader's process: a
// number keeps its format, the workbook's own or a built-in one; a
// true/false value and a formula are told as such; a formula the file
// gives no value is kept without one; an empty shared string is a cell of
// no text; a string split over CONTINUE records is whole, also where a
// piece after the first has characters of another width than the piece
// before it (letters, then Chinese; Chinese, then letters).
TEST_F(XlsFile, CellsKeepTheirValuesFormatsAndFormulas) {
  const std::u16string wide(5000, u'\u9648');       // 10000 bytes: split once at least
  const std::u16string narrow(9000, u'x');         // one byte a character
  const std::u16string mixed = u"A" + std::u16string(4100, u'\u00E9');
  const std::u16string to_wide = std::u16string(9000, u'x') + std::u16string(3000, u'\u9648');
  const std::u16string to_narrow = std::u16string(5000, u'\u9648') + std::u16string(9000, u'x');
  const kst::excel::Workbook book = Read(kst_test::XlsWorkbook(
      {{u"Payees",
        {{0, 0, std::u16string(u"Title")},
         {0, 1, std::u16string()},
         {1, 0, 81234567.0, 0, u"00000000000"},
         {1, 1, 1234.5, 4},
         {1, 2, -1234.5, 0, u"#,##0.00_);(#,##0.00)"},
         {1, 3, 0.125, 9},
         {1, 4, -7.0},
         {2, 0, XlsBoolean{true}},
         {2, 1, XlsBoolean{false}},
         {2, 2, XlsFormula{2.5}, 2},
         {2, 3, XlsFormula{std::u16string(u"made")}},
         {2, 4, XlsFormula{}},
         {3, 0, wide},
         {3, 1, narrow},
         {3, 2, mixed},
         {3, 3, to_wide},
         {3, 4, to_narrow}}},
       {u"Second", {{0, 0, 1.5}}}}));
  ASSERT_EQ(book.sheets.size(), 2u);
  const auto& sheet = book.sheets[0];
  EXPECT_EQ(sheet.name, u"Payees");
  EXPECT_EQ(sheet.cells.size(), 17u);
  ExpectCell(sheet, 1, 1, {Cell::Kind::Text, u"Title", 0, u"General", false});
  ExpectCell(sheet, 1, 2, {Cell::Kind::Text, u"", 0, u"General", false});
  ExpectCell(sheet, 2, 1, {Cell::Kind::Number, u"", 81234567, u"00000000000", false});
  ExpectCell(sheet, 2, 2, {Cell::Kind::Number, u"", 1234.5, u"#,##0.00", false});
  ExpectCell(sheet, 2, 3, {Cell::Kind::Number, u"", -1234.5, u"#,##0.00_);(#,##0.00)", false});
  ExpectCell(sheet, 2, 4, {Cell::Kind::Number, u"", 0.125, u"0%", false});
  ExpectCell(sheet, 2, 5, {Cell::Kind::Number, u"", -7, u"General", false});
  ExpectCell(sheet, 3, 1, {Cell::Kind::Boolean, u"", 1, u"General", false});
  ExpectCell(sheet, 3, 2, {Cell::Kind::Boolean, u"", 0, u"General", false});
  ExpectCell(sheet, 3, 3, {Cell::Kind::Number, u"", 2.5, u"0.00", true});
  ExpectCell(sheet, 3, 4, {Cell::Kind::Text, u"made", 0, u"General", true});
  ExpectCell(sheet, 3, 5, {Cell::Kind::Empty, u"", 0, u"General", true});
  ExpectCell(sheet, 4, 1, {Cell::Kind::Text, wide, 0, u"General", false});
  ExpectCell(sheet, 4, 2, {Cell::Kind::Text, narrow, 0, u"General", false});
  ExpectCell(sheet, 4, 3, {Cell::Kind::Text, mixed, 0, u"General", false});
  ExpectCell(sheet, 4, 4, {Cell::Kind::Text, to_wide, 0, u"General", false});
  ExpectCell(sheet, 4, 5, {Cell::Kind::Text, to_narrow, 0, u"General", false});
  EXPECT_EQ(book.sheets[1].name, u"Second");
  ExpectCell(book.sheets[1], 1, 1, {Cell::Kind::Number, u"", 1.5, u"General", false});
}

// A file the program does not read is refused by its reason, the workbook
// left as it was: an Excel 5/95 workbook (its stream is named "Book") by
// its version, a document without a workbook stream as none; and cells
// that name one long string, whose copies would fill the memory, past the
// text the program reads (each cell's copy counted), by that bound, which
// a workbook just within it does not reach.
TEST_F(XlsFile, WhatTheProgramDoesNotReadIsRefusedByItsReason) {
  const std::u16string longest(kst::excel::kMaxCellText, u'A');
  auto naming = [&](int cells) {
    std::vector<XlsCell> named{{0, 0, std::u16string(u"Title")}};
    for (int row = 1; row <= cells; ++row) named.push_back({row, 1, longest});
    return std::vector<kst_test::XlsSheet>{{u"S", named}};
  };
  const int within = static_cast<int>(kst::excel::kMaxTextRead / kst::excel::kMaxCellText);
  const std::vector<kst_test::XlsSheet> one{{u"S", {{0, 0, std::u16string(u"Title")}}}};
  const struct {
    const char* name;
    std::string file;
    std::string reason;  // "" when read
  } cases[] = {
      {"an Excel 5/95 workbook", kst_test::XlsWorkbook(one, u"Book"),
       "The file is a workbook of a version before Excel 97, which the program does not read. Save it as an Excel "
       "97-2003 workbook or as an Excel workbook (.xlsx) and open it again."},
      {"no workbook stream", kst_test::XlsWorkbook(one, u"Other"), kDamaged},
      {"cells naming one string past the text read", kst_test::XlsWorkbook(naming(within + 1)),
       "The file's cells hold more than 16,777,216 characters of text, more than the program reads."},
      {"cells naming one string within the text read", kst_test::XlsWorkbook(naming(within)), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path_, std::ios::binary) << c.file;
    kst::excel::Workbook book;
    book.full_name = "kept";
    std::string error;
    EXPECT_EQ(kst::excel::ReadXls(path_.string(), book, error), c.reason.empty());
    EXPECT_EQ(error, c.reason);
    if (!c.reason.empty()) {
      EXPECT_TRUE(book.sheets.empty());
      continue;
    }
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.sheets[0].cells.size(), static_cast<std::size_t>(within) + 1);
    EXPECT_EQ(book.sheets[0].cells.at({within + 1, 2}).text, longest);
  }
}

// --- streams made record by record ---------------------------------------------

std::string Rec(std::uint16_t type, const std::string& body) {
  std::string out;
  xls::Record(out, type, body);
  return out;
}
std::string U16(std::uint32_t v) {
  std::string out;
  xls::Put16(out, v);
  return out;
}
std::string U32(std::uint32_t v) {
  std::string out;
  xls::Put32(out, v);
  return out;
}
// A cell record's place and extended format.
std::string At(int row, int column, int xf = 0) { return U16(row) + U16(column) + U16(xf); }

// A workbook stream: the globals (two extended formats: general, and the
// workbook's own "0.0" as 164), then one sheet of the records given;
// `globals` go before the sheets' places.
std::string Stream(const std::string& sheet_records, const std::string& globals = "",
                   std::uint16_t version = 0x0600) {
  std::string bof = xls::Bof(0x0005);
  bof[0] = static_cast<char>(version & 0xFF);
  bof[1] = static_cast<char>(version >> 8);
  std::string head = Rec(0x0809, bof) + globals + Rec(0x041E, U16(164) + U16(3) + '\0' + "0.0");
  std::string xf(20, '\0');
  head += Rec(0x00E0, xf);
  xf[2] = static_cast<char>(164);
  head += Rec(0x00E0, xf);
  const std::string sst = Rec(0x00FC, U32(2) + U32(2) + U16(1) + '\0' + "s" + U16(2) + '\x0C' + U16(1) + U32(4) +
                                          "ph" + U32(0) + "RPHS");
  const auto sheet_entry = [](std::uint32_t at, int kind, const std::string& name) {
    return Rec(0x0085, U32(at) + '\0' + static_cast<char>(kind) + static_cast<char>(name.size()) + '\0' + name);
  };
  const std::string end = Rec(0x000A, "");
  // A chart sheet first, then the worksheet.
  const std::size_t globals_size = head.size() + 2 * sheet_entry(0, 0, "Chart").size() + sst.size() + end.size();
  const std::string chart = Rec(0x0809, xls::Bof(0x0020)) + end;
  const std::string worksheet = Rec(0x0809, xls::Bof(0x0010)) + sheet_records + end;
  return head + sheet_entry(static_cast<std::uint32_t>(globals_size), 2, "Chart") +
         sheet_entry(static_cast<std::uint32_t>(globals_size + chart.size()), 0, "Sheet") + sst + end + chart + worksheet;
}

std::string Double(double v) {
  char bytes[8];
  std::memcpy(bytes, &v, 8);
  return std::string(bytes, 8);
}

// Records of other writers: numbers in a MULRK record (whole, a hundredth,
// a double's high part), a LABEL, an error value, a shared string with
// formatting runs and phonetic data (not its text), a chart placed on the
// sheet (a substream of its own inside it), a STRING without a formula
// before it; the chart sheet is no worksheet.
TEST(XlsStream, RecordsOfEveryWriterAreRead) {
  double half = 0.5;
  std::uint64_t bits;
  std::memcpy(&bits, &half, 8);
  const std::string records =
      Rec(0x00BD, At(0, 0, 1) + U32((12345u << 2) | 0x02) + U16(0) + U32((12345u << 2) | 0x03) + U16(1) +
                      U32(static_cast<std::uint32_t>(bits >> 32)) + U16(2)) +
      Rec(0x0204, At(1, 0) + U16(3) + '\x01' + std::string("A\0B\0C\0", 6)) +
      Rec(0x0205, At(1, 1) + '\x2A' + '\x01') + Rec(0x00FD, At(1, 2) + U32(1)) +
      Rec(0x0809, xls::Bof(0x0020)) + Rec(0x0203, At(9, 9) + Double(5)) + Rec(0x000A, "") +
      Rec(0x0207, U16(1) + '\0' + "z") + Rec(0x0203, At(2, 0) + Double(-0.25));
  kst::excel::Workbook book;
  std::string error;
  ASSERT_TRUE(kst::excel::ReadXlsStream(Stream(records), book, error)) << error;
  ASSERT_EQ(book.sheets.size(), 1u);
  const auto& sheet = book.sheets[0];
  EXPECT_EQ(sheet.name, u"Sheet");
  EXPECT_EQ(sheet.cells.size(), 7u);
  ExpectCell(sheet, 1, 1, {Cell::Kind::Number, u"", 12345, u"0.0", false});
  ExpectCell(sheet, 1, 2, {Cell::Kind::Number, u"", 123.45, u"General", false});
  ExpectCell(sheet, 1, 3, {Cell::Kind::Number, u"", 0.5, u"0.0", false});
  ExpectCell(sheet, 2, 1, {Cell::Kind::Text, u"ABC", 0, u"General", false});
  ExpectCell(sheet, 2, 2, {Cell::Kind::Error, u"#N/A", 0, u"General", false});
  ExpectCell(sheet, 2, 3, {Cell::Kind::Text, u"ph", 0, u"General", false});
  ExpectCell(sheet, 3, 1, {Cell::Kind::Number, u"", -0.25, u"General", false});
}

// What breaks the format, or is a workbook the program does not read here,
// is refused with its reason, the workbook left as it was.
TEST(XlsStream, WhatBreaksTheFormatIsRefused) {
  const std::string number = Rec(0x0203, At(0, 0) + Double(1));
  const struct {
    const char* name;
    std::string stream;
    std::string reason;
  } cases[] = {
      {"a workbook before Excel 97", Stream(number, "", 0x0500),
       "The file is a workbook of a version before Excel 97, which the program does not read. Save it as an Excel "
       "97-2003 workbook or as an Excel workbook (.xlsx) and open it again."},
      {"a workbook with a password", Stream(number, Rec(0x002F, std::string(54, '\1'))),
       "The workbook is protected with a password, which the program does not read in an Excel 97-2003 file. Save "
       "it without its password and open it again."},
      {"an extended format it lacks", Stream(Rec(0x0203, At(0, 0, 2) + Double(1))), kDamaged},
      {"a shared string it lacks", Stream(Rec(0x00FD, At(0, 0) + U32(2))), kDamaged},
      {"a column past the format's", Stream(Rec(0x0203, At(0, 256) + Double(1))), kDamaged},
      {"a record cut short", Stream(Rec(0x0203, At(0, 0))), kDamaged},
      {"a record past the stream's end", Stream(number).substr(0, Stream(number).size() - 2), kDamaged},
      {"a string past its record", Stream(Rec(0x0204, At(0, 0) + U16(50) + '\0' + "short")), kDamaged},
      {"a text longer than a cell holds",
       Stream(Rec(0x0204, At(0, 0) + U16(32768) + '\0' + std::string(32768, 'x'))),
       "A cell of the file holds more text than the program allows."},
      {"no workbook globals", number, kDamaged},
      {"nothing", "", kDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kst::excel::Workbook book;
    book.full_name = "kept";
    std::string error;
    EXPECT_FALSE(kst::excel::ReadXlsStream(c.stream, book, error));
    EXPECT_EQ(error, c.reason);
    EXPECT_TRUE(book.sheets.empty());
  }
}

}  // namespace
