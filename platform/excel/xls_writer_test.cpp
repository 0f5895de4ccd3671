// The .xls writer: what it writes is an Excel 97-2003 file (a compound
// document whose "Workbook" stream opens with a BIFF8 BOF) that the
// program's own reader gives back cell for cell; a workbook the format
// cannot hold is refused and nothing written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/excel/workbook_files.h"

namespace {

namespace fs = std::filesystem;
using kst::excel::Cell;
using kst::excel::FileFormat;
using kst::excel::Workbook;
using kst::excel::Worksheet;

constexpr char kCompoundSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

void PutText(Worksheet& sheet, int row, int column, const std::u16string& text, const std::u16string& format = u"General") {
  Cell& cell = sheet.At(row, column);
  cell.kind = Cell::Kind::Text;
  cell.text = text;
  cell.number_format = format;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class XlsWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("xls_writer_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// A sheet of the cells a payee list and its export hold.
Worksheet PayeeSheet() {
  Worksheet sheet;
  sheet.name = u"\u6536\u6b3e\u4eba";  // 收款人
  PutText(sheet, 1, 1, u"Payee No.");
  sheet.At(1, 1).bold = true;
  PutText(sheet, 1, 3, u"Name");
  // A mainland name (GBK), a Hong Kong one (Big5), an HKSCS one beyond the
  // basic plane (a surrogate pair), a 16-digit account kept as text.
  PutText(sheet, 2, 1, u"\u9648\u5927\u6587 \u9999\u6e2f\u4e2d\u73af", u"@");   // 陈大文 香港中环
  PutText(sheet, 2, 2, u"\u9673\u570b\u83ef \u4e2d\u74b0", u"@");              // 陳國華 中環
  PutText(sheet, 2, 3, u"\u674e\u90a8 \U00020000", u"@");                      // 李邨 𠀀
  PutText(sheet, 2, 4, u"0123456789012345", u"@");
  Cell& amount = sheet.At(3, 2);
  amount.kind = Cell::Kind::Number;
  amount.number = -1234567.25;
  amount.number_format = u"#,##0.00";
  amount.alignment = kst::excel::Alignment::Right;
  Cell& own = sheet.At(3, 3);
  own.kind = Cell::Kind::Number;
  own.number = 42;
  own.number_format = u"00000000";
  Cell& yes = sheet.At(3, 4);
  yes.kind = Cell::Kind::Boolean;
  yes.boolean = true;
  Cell& error = sheet.At(3, 5);
  error.kind = Cell::Kind::Error;
  error.text = u"#N/A";
  PutText(sheet, 4, 1, u"");  // an empty text
  sheet.At(5, 1).number_format = u"@";  // formatted, no value: not read back as a cell
  return sheet;
}

void ExpectSameCells(const Worksheet& written, const Worksheet& read) {
  std::size_t valued = 0;
  for (const auto& [at, cell] : written.cells) {
    SCOPED_TRACE("row " + std::to_string(at.first) + ", column " + std::to_string(at.second));
    if (cell.kind == Cell::Kind::Empty) continue;
    ++valued;
    const Cell* back = read.Find(at.first, at.second);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, cell.kind);
    EXPECT_TRUE(back->text == cell.text) << "text of " << cell.text.size() << " characters";
    EXPECT_EQ(back->number, cell.number);
    EXPECT_EQ(back->boolean, cell.boolean);
    EXPECT_EQ(back->number_format, cell.number_format);
  }
  EXPECT_EQ(read.cells.size(), valued) << "no cell more";
}

// Each workbook, written as .xls (in the clear and enciphered), is a
// compound document whose stream opens with BIFF8's globals, and reads back
// cell for cell: texts of every kind, the longest cell (in more than one
// record), a sheet of many rows (its strings in many records), several
// sheets with the one shown kept.
TEST_F(XlsWriter, WhatIsWrittenReadsBackCellForCell) {
  struct Case {
    const char* name;
    Workbook book;
  };
  std::vector<Case> cases;
  {
    Workbook book;
    book.sheets.push_back(PayeeSheet());
    cases.push_back({"payees", std::move(book)});
  }
  {
    Workbook book;
    book.sheets.emplace_back();
    PutText(book.sheets[0], 1, 1, std::u16string(32767, u'\u9648'));
    PutText(book.sheets[0], 1, 2, std::u16string(32767, u'x'));
    PutText(book.sheets[0], 2, 1, std::u16string(9000, u'x') + u"\u9648");
    cases.push_back({"longest cells", std::move(book)});
  }
  {
    Workbook book;
    book.sheets.emplace_back();
    for (int row = 1; row <= 20000; ++row) {
      const std::string number = std::to_string(row);
      PutText(book.sheets[0], row, 1, u"P" + std::u16string(number.begin(), number.end()));
      PutText(book.sheets[0], row, 2, u"\u9673\u5927\u6587" + std::u16string(row % 50, u'\u570b'), u"@");
      Cell& n = book.sheets[0].At(row, 3);
      n.kind = Cell::Kind::Number;
      n.number = row * 0.5;
    }
    cases.push_back({"many rows", std::move(book)});
  }
  {
    Workbook book = kst::excel::NewWorkbook("three");
    book.sheets[1].name = u"Payees";
    PutText(book.sheets[1], 65536, 256, u"last cell");
    book.active = 1;
    cases.push_back({"last cell, second sheet shown", std::move(book)});
  }
  for (const bool enciphered : {false, true}) {
    for (Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (enciphered ? ", enciphered" : ""));
      Workbook book = c.book;
      book.format = FileFormat::Xls;
      if (enciphered) book.key = kst::excel::WorkbookKey::ForPassword("pw");
      const std::string path = Path("out.xls");
      std::string error;
      ASSERT_TRUE(kst::excel::WriteWorkbookFile(path, book, error)) << error;
      if (!enciphered) {
        EXPECT_EQ(Slurp(path).substr(0, 8), std::string(kCompoundSignature, 8));
        std::string stream;
        ASSERT_TRUE(kst::excel::XlsStream(book, stream, error));
        EXPECT_EQ(stream.substr(0, 8), std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8)) << "BIFF8 globals' BOF";
      }
      Workbook read;
      ASSERT_TRUE(kst::excel::ReadWorkbookFile(path, read, error, enciphered ? "pw" : "")) << error;
      EXPECT_EQ(read.format, FileFormat::Xls);
      EXPECT_EQ(read.key.has_value(), enciphered);
      ASSERT_EQ(read.sheets.size(), book.sheets.size());
      EXPECT_EQ(read.active, book.active);
      for (std::size_t s = 0; s < book.sheets.size(); ++s) {
        const std::string number = std::to_string(s + 1);
        EXPECT_EQ(read.sheets[s].name, book.sheets[s].name.empty() ? u"Sheet" + std::u16string(number.begin(), number.end())
                                                                   : book.sheets[s].name);
        ExpectSameCells(book.sheets[s], read.sheets[s]);
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary left";
    }
  }
}

// The texts of a sheet as Python's json.dumps writes them with
// ensure_ascii (each UTF-16 unit beyond ASCII as \uxxxx), a line each:
// "<row> <column> <text>", what the second reader below prints.
std::vector<std::string> TextLines(const Worksheet& sheet) {
  std::vector<std::string> lines;
  for (const auto& [at, cell] : sheet.cells) {
    if (cell.kind != Cell::Kind::Text || cell.text.empty()) continue;
    std::string line = std::to_string(at.first) + " " + std::to_string(at.second) + " \"";
    for (const char16_t c : cell.text) {
      if (c == u'"' || c == u'\\') {
        line += '\\';
        line += static_cast<char>(c);
      } else if (c >= 0x20 && c < 0x7F) {
        line += static_cast<char>(c);
      } else {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
        line += escape;
      }
    }
    lines.push_back(line + "\"");
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What xlrd, a reader of its own, reads of the file's first sheet: the
// lines of TextLines.
std::vector<std::string> ReadByXlrd(const std::string& path) {
  const std::string command =
      "/usr/bin/python3 -c 'import json, sys, xlrd\n"
      "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "for r in range(sheet.nrows):\n"
      "    for c in range(sheet.ncols):\n"
      "        cell = sheet.cell(r, c)\n"
      "        if cell.ctype == xlrd.XL_CELL_TEXT and cell.value:\n"
      "            print(r + 1, c + 1, json.dumps(cell.value))\n' " +
      path;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[1 << 16];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  EXPECT_TRUE(pipe && ::pclose(pipe) == 0) << "xlrd did not read " << path;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(output.substr(at, end - at));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Every record of the stream is within BIFF8's 8,224 bytes (long shared
// strings going on in CONTINUE records), and a second reader, xlrd, reads
// every text back as written: a string split wrongly across CONTINUE would
// read wrong there.
TEST_F(XlsWriter, EveryRecordFitsTheFormatAndASecondReaderReadsTheTexts) {
  Workbook book;
  book.format = FileFormat::Xls;
  book.sheets.push_back(PayeeSheet());
  Worksheet& sheet = book.sheets[0];
  PutText(sheet, 6, 1, std::u16string(32767, u'\u9648'));
  PutText(sheet, 6, 2, std::u16string(32767, u'x'));
  // Narrow and wide texts across the records' ends, at every offset.
  for (int row = 7; row < 3000; ++row) {
    const std::string number = std::to_string(row);
    PutText(sheet, row, 1, u"P" + std::u16string(number.begin(), number.end()) + std::u16string(row % 97, u'y'));
    PutText(sheet, row, 2, std::u16string(row % 89, u'\u570b') + u"x" + std::u16string(number.begin(), number.end()));
  }
  std::string stream, error;
  ASSERT_TRUE(kst::excel::XlsStream(book, stream, error)) << error;
  std::size_t records = 0;
  for (std::size_t at = 0; at + 4 <= stream.size(); ++records) {
    const std::size_t size = static_cast<unsigned char>(stream[at + 2]) | static_cast<unsigned char>(stream[at + 3]) << 8;
    EXPECT_LE(size, 8224u) << "record " << records << " at " << at;
    at += 4 + size;
    ASSERT_LE(at, stream.size());
  }
  EXPECT_GT(records, 6000u);
  const std::string path = Path("texts.xls");
  ASSERT_TRUE(kst::excel::WriteWorkbookFile(path, book, error)) << error;
  EXPECT_EQ(ReadByXlrd(path), TextLines(sheet));
}

// A number format longer than a record holds: refused with the reason,
// nothing written.
TEST_F(XlsWriter, ARecordTooLongForTheFormatIsRefused) {
  Workbook book;
  book.format = FileFormat::Xls;
  book.sheets.emplace_back();
  Cell& cell = book.sheets[0].At(1, 1);
  cell.kind = Cell::Kind::Number;
  cell.number = 1;
  cell.number_format = u"0\"" + std::u16string(4200, u'\u5143') + u"\"";
  std::string error;
  EXPECT_FALSE(kst::excel::WriteWorkbookFile(Path("long.xls"), book, error));
  EXPECT_NE(error.find("8,224 bytes"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(Path("long.xls")));
}

// A cell beyond the format's 65,536 rows or 256 columns: refused with the
// reason, the file already there left as it was.
TEST_F(XlsWriter, AWorkbookBeyondTheFormatIsRefusedAndNothingWritten) {
  const struct {
    int row, column;
  } beyond[] = {{65537, 1}, {1, 257}};
  for (const auto& cell : beyond) {
    SCOPED_TRACE(std::to_string(cell.row) + "," + std::to_string(cell.column));
    const std::string path = Path("kept.xls");
    std::ofstream(path, std::ios::binary) << "the old file";
    Workbook book;
    book.format = FileFormat::Xls;
    book.sheets.emplace_back();
    PutText(book.sheets[0], 1, 1, u"first");
    PutText(book.sheets[0], cell.row, cell.column, u"too far");
    std::string error;
    EXPECT_FALSE(kst::excel::WriteWorkbookFile(path, book, error));
    EXPECT_EQ(error, kst::excel::kTooLargeForXls);
    EXPECT_EQ(Slurp(path), "the old file");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  }
}

}  // namespace
