#include "platform/excel/excel_application.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/com/class_factories.h"
#include "platform/excel/cell_values.h"
#include "platform/excel/workbook_cipher.h"
#include "platform/excel/workbook_files.h"
#include "platform/vcl/ole_variant.h"
#include "tests/workbook_sample.h"
#include "tests/xls_sample.h"

namespace {

namespace fs = std::filesystem;
using kst::excel::Cell;

class SpreadsheetProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    dir_ = fs::temp_directory_path() / ("excel_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    CoUninitialize();
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A new workbook's first sheet in a program started by automation.
  Variant NewSheet(Variant& book) {
    app_ = Variant::CreateObject("Excel.Application");
    book = app_.OlePropertyGet("Workbooks").OleFunction("Add");
    return book.OlePropertyGet("Worksheets").OlePropertyGet("Item", 1);
  }
  static Variant Range(const Variant& sheet, int r1, int c1, int r2, int c2) {
    return sheet.OlePropertyGet("Range", sheet.OlePropertyGet("Cells", r1, c1), sheet.OlePropertyGet("Cells", r2, c2));
  }
  kst::excel::Workbook Read(const std::string& path) {
    kst::excel::Workbook book;
    std::string error;
    EXPECT_TRUE(kst::excel::ReadWorkbookFile(path, book, error)) << error;
    return book;
  }

  fs::path dir_;
  Variant app_;
};

TEST_F(SpreadsheetProgram, StartedProgramRunsUntilQuitAndIsFoundRunning) {
  Variant app = Variant::CreateObject("Excel.Application");
  ASSERT_EQ(kst::excel::Applications().size(), 1u);
  EXPECT_FALSE(kst::excel::Applications()[0]->visible);
  app.OlePropertySet("Visible", true);
  Variant again = Variant::GetActiveObject("Excel.Application");
  again.OlePropertySet("Caption", "T");
  EXPECT_EQ(kst::excel::Applications()[0]->caption, u"T") << "the same program";
  app = Variant();
  again = Variant();
  EXPECT_EQ(kst::com::LiveObjects(), 1) << "a visible program outlives its callers";

  Variant(Variant::GetActiveObject("Excel.Application")).OleProcedure("Quit");
  EXPECT_TRUE(kst::excel::Applications()[0]->quit);
  EXPECT_THROW(Variant::GetActiveObject("Excel.Application"), EOleSysError);
  EXPECT_EQ(kst::com::LiveObjects(), 0);
}

TEST_F(SpreadsheetProgram, FailuresCarryTheProgramsOrTheSystemsText) {
  Variant book;
  Variant sheet = NewSheet(book);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {"row 0", [&] { sheet.OlePropertyGet("Cells", 0, 1); }, "Application-defined or object-defined error"},
      {"unknown member", [&] { sheet.OlePropertyGet("Nothing"); }, "Unknown name"},
      {"put of a member without one", [&] { Range(sheet, 1, 1, 1, 1).OlePropertySet("Delete", 1); },
       "Member not found"},
      {"missing file",
       [&] { app_.OlePropertyGet("Workbooks").OleProcedure("Open", Path("none.xls"), 0, true); },
       "'" + Path("none.xls") + "' could not be found. Check the spelling of the file name, and verify that the "
                                "file location is correct."},
      {"never saved", [&] { book.OleProcedure("Save"); }, "The workbook has never been saved; use Save As."},
      {"no such picture", [&] { sheet.OlePropertyGet("Pictures").OleFunction("Insert", Path("none.jpg")); },
       "Unable to get the Insert property of the Pictures class"},
      {"not an object", [&] { Variant().OlePropertyGet("Cells"); }, "Variant does not reference an automation object"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name;
    } catch (const EOleError& e) {
      EXPECT_EQ(e.Message, c.message) << c.name;
    }
  }
  kst::com::UnregisterClass(CLSID_ExcelApplication);
  EXPECT_THROW(Variant::CreateObject("Excel.Application"), EOleSysError) << "not installed";
}

TEST_F(SpreadsheetProgram, TextsBecomeNumbersOnlyOutsideTextFormattedCells) {
  Variant book;
  Variant sheet = NewSheet(book);
  Range(sheet, 1, 1, 4, 1).OlePropertySet("NumberFormatLocal", "@");
  const char* texts[] = {"00123", "=1+1", "-1.5", "1,234"};
  for (int r = 1; r <= 4; ++r) {
    sheet.OlePropertySet("Cells", r, 1, texts[r - 1]);
    sheet.OlePropertySet("Cells", r, 2, texts[r - 1]);
  }
  const auto& cells = kst::excel::Applications()[0]->workbooks[0]->sheets[0].cells;
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(cells.at({r, 1}).kind, Cell::Kind::Text) << texts[r - 1];
  EXPECT_EQ(cells.at({1, 2}).kind, Cell::Kind::Number);
  EXPECT_EQ(cells.at({1, 2}).number, 123);
  EXPECT_EQ(cells.at({2, 2}).kind, Cell::Kind::Text) << "no formulas";
  EXPECT_EQ(cells.at({3, 2}).number, -1.5);
  EXPECT_EQ(cells.at({4, 2}).kind, Cell::Kind::Text);
  EXPECT_THROW(sheet.OlePropertySet("Cells", 5, 1, std::string(32768, 'x')), EOleException);
}

TEST_F(SpreadsheetProgram, ValuesMoveAsArraysAndTheLastCellIsTheUsedCorner) {
  Variant book;
  Variant sheet = NewSheet(book);
  auto last = [&] {
    return sheet.OlePropertyGet("Cells").OleFunction("SpecialCells", 11).OlePropertyGet("Address", true, true, -4150).ToString();
  };
  EXPECT_EQ(last(), "R1C1") << "empty sheet";
  Variant block = Variant::CreateArray(3, 4, 1, 3);  // bounds follow the range, not the array
  block.PutElement(Variant("a"), 3, 1);
  block.PutElement(Variant("b"), 4, 2);
  Range(sheet, 2, 1, 3, 3).OlePropertySet("Value", block);
  EXPECT_EQ(last(), "R3C2") << "empty elements leave no cells";
  EXPECT_EQ(Range(sheet, 2, 1, 3, 3).OlePropertyGet("Address").ToString(), "$A$2:$C$3");

  const Variant two = Range(sheet, 2, 1, 3, 2).OlePropertyGet("Value");
  ASSERT_TRUE(two.IsArray());
  EXPECT_EQ(two.ArrayLowBound(1), 1);
  EXPECT_EQ(two.ArrayHighBound(1), 2);
  EXPECT_EQ(two.GetElement(1, 1).ToString(), "a");
  EXPECT_EQ(two.GetElement(2, 2).ToString(), "b");
  EXPECT_TRUE(two.GetElement(1, 2).IsEmpty());
  EXPECT_EQ(sheet.OlePropertyGet("Cells", 2, 1).OlePropertyGet("Value").ToString(), "a") << "one cell: one value";

  Range(sheet, 1, 1, 3, 3).OleProcedure("Delete");
  EXPECT_EQ(last(), "R1C1");
  EXPECT_THROW(Range(sheet, 1, 1, 2000, 1000).OlePropertySet("NumberFormatLocal", "@"), EOleException)
      << "more cells than one call may touch";
}

// A sheet filled in row order, a block of rows after another with their
// format first (as an export fills it), keeps only the rows near the last
// block as cells and the rest packed, and is saved whole in both formats;
// one that goes back to a packed row (a value set there, or read) still
// finds and keeps every cell.
TEST_F(SpreadsheetProgram, ASheetFilledInRowOrderKeepsFewCellsAndAnyOrderStillWorks) {
  constexpr int kRows = 3000, kBlock = 100;
  auto fill = [&](Variant& book) {
    Variant sheet = NewSheet(book);
    sheet.OlePropertySet("Cells", 1, 1, "Name");
    for (int first = 2; first <= kRows; first += kBlock) {
      Range(sheet, first, 1, first + kBlock - 1, 2).OlePropertySet("NumberFormatLocal", "@");
      Variant block = Variant::CreateArray(first, first + kBlock - 1, 1, 2);
      for (int r = first; r < first + kBlock; ++r) {
        block.PutElement(Variant("P" + std::to_string(r)), r, 1);
        block.PutElement(Variant("L1\nL2 " + std::to_string(r)), r, 2);
      }
      Range(sheet, first, 1, first + kBlock - 1, 2).OlePropertySet("Value", block);
    }
    return sheet;
  };
  auto whole = [&](const kst::excel::Worksheet& sheet, int changed) {
    EXPECT_EQ(sheet.Find(1, 1)->text, u"Name");
    for (int r = 2; r < kRows + 2; ++r) {
      const Cell* one = sheet.Find(r, 1);
      const Cell* two = sheet.Find(r, 2);
      ASSERT_TRUE(one && two) << r;
      const std::u16string number(u"P" + std::u16string(kst::excel::FromUtf8(std::to_string(r))));
      EXPECT_EQ(one->text, r == changed ? u"changed" : number) << r;
      EXPECT_EQ(two->text, u"L1\nL2 " + kst::excel::FromUtf8(std::to_string(r))) << r;
      EXPECT_EQ(two->number_format, u"@") << r;
    }
  };

  Variant book;
  Variant sheet = fill(book);
  const kst::excel::Worksheet& held = kst::excel::Applications().back()->workbooks.back()->sheets[0];
  EXPECT_LE(held.cells.size(), 2u * (kst::excel::Worksheet::kLiveRows + 2 * kBlock)) << "the passed rows packed";
  EXPECT_GT(held.PackedBytes(), 0u);
  for (const char* name : {"rows.xlsx", "rows.xls"}) {
    book.OleProcedure("SaveAs", Path(name), std::string(name).ends_with(".xls") ? -4143 : 51);
    whole(Read(Path(name)).sheets[0], 0);
  }
  book.OleProcedure("Close");

  // Back to a packed row: a value set there, then the sheet read and saved.
  Variant again;
  sheet = fill(again);
  sheet.OlePropertySet("Cells", 7, 1, "changed");
  EXPECT_EQ(sheet.OlePropertyGet("Cells", 8, 1).OlePropertyGet("Value").ToString(), "P8");
  again.OleProcedure("SaveAs", Path("changed.xlsx"));
  whole(Read(Path("changed.xlsx")).sheets[0], 7);
}

// A workbook the program's own reader would refuse for its size is not
// written, and the reason is the reader's: text beyond its bound (a text
// held in many cells counts in each), in either format, enciphered or not.
TEST_F(SpreadsheetProgram, AWorkbookItsReaderWouldRefuseIsNotWritten) {
  kst::excel::Workbook book = kst::excel::NewWorkbook("long.xlsx");
  const std::u16string text(kst::excel::kMaxCellText, u'x');
  const int cells = static_cast<int>(kst::excel::kMaxTextRead / text.size()) + 1;
  for (int r = 1; r <= cells; ++r) book.sheets[0].At(r, 1) = Cell{Cell::Kind::Text, text};
  struct Case {
    const char* name;
    kst::excel::FileFormat format;
    bool key;
  } cases[] = {{"long.xlsx", kst::excel::FileFormat::Xlsx, false},
               {"long.exlsx", kst::excel::FileFormat::Xlsx, true},
               {"long.xls", kst::excel::FileFormat::Xls, false}};
  for (const Case& c : cases) {
    book.format = c.format;
    if (c.key) book.key = kst::excel::WorkbookKey::ForPassword("Pw-2031");
    std::string error;
    EXPECT_FALSE(kst::excel::WriteWorkbookFile(Path(c.name), book, error)) << c.name;
    EXPECT_EQ(error, "The file's cells hold more than 16,777,216 characters of text, more than the program reads.")
        << c.name;
    EXPECT_FALSE(fs::exists(Path(c.name))) << c.name;
  }
  // One cell fewer is read back whole.
  book.sheets[0].cells.erase({cells, 1});
  book.format = kst::excel::FileFormat::Xlsx;
  book.key.reset();
  std::string error;
  ASSERT_TRUE(kst::excel::WriteWorkbookFile(Path("long.xlsx"), book, error)) << error;
  EXPECT_EQ(Read(Path("long.xlsx")).sheets[0].cells.size(), static_cast<std::size_t>(cells - 1));
}

// A workbook saved into a full or read-only file system is refused with
// the system's reason in its own words, in each format, enciphered too;
// never the library's "Zip generic error" or a bare "Cannot access". The
// file systems are small ones of a mount namespace of the test's own (a
// user who may not make one skips it).
TEST_F(SpreadsheetProgram, AWorkbookThatCannotBeSavedTellsTheSystemsReason) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(out[0]);
    auto say = [&](const std::string& line) { (void)!::write(out[1], (line + "\n").data(), line.size() + 1); };
    const std::string full = Path("full"), read_only = Path("ro");
    fs::create_directories(full);
    fs::create_directories(read_only);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=4k") != 0 ||
        ::mount("tmpfs", read_only.c_str(), "tmpfs", 0, "size=64k") != 0 ||
        ::mount(nullptr, read_only.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      say("SKIP");
      ::_exit(0);
    }
    kst::excel::Workbook book = kst::excel::NewWorkbook("x");
    std::u16string digits;
    for (unsigned n = 1; digits.size() < 30000; n = n * 1103515245u + 12345u) digits += u'0' + (n >> 16) % 10;
    book.sheets[0].At(1, 1) = Cell{Cell::Kind::Text, digits};
    book.sheets[0].At(2, 1) = Cell{Cell::Kind::Text, digits.substr(1) + u'9'};
    for (const auto& [folder, format, key] :
         {std::tuple{full, kst::excel::FileFormat::Xlsx, false}, {full, kst::excel::FileFormat::Xls, false},
          {full, kst::excel::FileFormat::Xlsx, true}, {read_only, kst::excel::FileFormat::Xlsx, false},
          {read_only, kst::excel::FileFormat::Xls, true}}) {
      book.format = format;
      book.key.reset();
      if (key) book.key = kst::excel::WorkbookKey::ForPassword("Pw-2031");
      std::string error;
      say(kst::excel::WriteWorkbookFile(folder + "/payees.xlsx", book, error) ? "written" : error);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char c;
  while (::read(out[0], &c, 1) == 1) said += c;
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (said == "SKIP\n") GTEST_SKIP() << "no mount namespace of the test's own";
  const std::string full = "Cannot save '" + Path("full") + "/payees.xlsx': No space left on device.\n";
  const std::string read_only = "Cannot save '" + Path("ro") + "/payees.xlsx': Read-only file system.\n";
  EXPECT_EQ(said, full + full + full + read_only + read_only);
}

TEST_F(SpreadsheetProgram, SavedWorkbookKeepsValuesFormatsAndOtherSheets) {
  Variant book;
  Variant sheet = NewSheet(book);
  sheet.OlePropertySet("Cells", 1, 1, "Name");
  sheet.OlePropertyGet("Cells", 1, 1).OlePropertyGet("Font").OlePropertySet("Bold", true);
  Variant amount = sheet.OlePropertyGet("Cells", 2, 2);
  amount.OlePropertySet("HorizontalAlignment", 4);
  amount.OlePropertySet("NumberFormatLocal", "#,##0.00");
  amount.OlePropertySet("Value", "1234.5");
  sheet.OlePropertySet("Cells", 2, 1, "\xD6\xD0\xCE\xC4");  // GBK, the system's code page
  book.OlePropertyGet("Worksheets").OlePropertyGet("Item", 2).OlePropertySet("Cells", 1, 1, "kept");
  book.OleProcedure("SaveAs", Path("out.xls"));
  EXPECT_EQ(book.OlePropertyGet("FullName").ToString(), Path("out.xls"));

  const kst::excel::Workbook read = Read(Path("out.xls"));  // .xlsx content under any name
  ASSERT_EQ(read.sheets.size(), 3u);
  const auto& cells = read.sheets[0].cells;
  EXPECT_TRUE(cells.at({1, 1}).bold);
  EXPECT_EQ(cells.at({2, 1}).text, u"\u4e2d\u6587");
  EXPECT_EQ(cells.at({2, 2}).number, 1234.5);
  EXPECT_EQ(cells.at({2, 2}).number_format, u"#,##0.00");
  EXPECT_EQ(cells.at({2, 2}).alignment, kst::excel::Alignment::Right);
  EXPECT_EQ(read.sheets[1].cells.at({1, 1}).text, u"kept");

  book.OleProcedure("Close");
  EXPECT_TRUE(kst::excel::Applications()[0]->workbooks.empty());
  EXPECT_THROW(sheet.OlePropertyGet("Cells", 1, 1), EOleSysError) << "a closed workbook's sheet";
}

// SaveAs writes the format it is told (Excel 97-2003 by either number, the
// Excel workbook by its own) and refuses one it does not know; a SaveAs
// refused leaves the workbook in the format it had, which Save then
// writes.
TEST_F(SpreadsheetProgram, SaveAsWritesTheFormatToldAndARefusalLeavesTheWorkbookAsItWas) {
  Variant book;
  Variant sheet = NewSheet(book);
  sheet.OlePropertySet("Cells", 1, 1, "first");
  const std::string compound("\xD0\xCF\x11\xE0", 4), zip("PK\x03\x04", 4);
  auto head = [&](const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {}).substr(0, 4);
  };
  const struct {
    const char* name;
    int format;
    const std::string& signature;
  } told[] = {{"a.xlsx", -4143, compound}, {"b.xls", 56, compound}, {"c.xls", 51, zip}};
  for (const auto& t : told) {
    book.OleProcedure("SaveAs", Path(t.name), t.format);
    EXPECT_EQ(head(t.name), t.signature) << t.name;
  }
  EXPECT_THROW(book.OleProcedure("SaveAs", Path("d.csv"), 6), EOleException) << "a format it does not write";
  EXPECT_FALSE(fs::exists(Path("d.csv")));

  sheet.OlePropertySet("Cells", 65537, 1, "far");
  EXPECT_THROW(book.OleProcedure("SaveAs", Path("e.xls"), -4143), EOleException) << "beyond 65,536 rows";
  EXPECT_FALSE(fs::exists(Path("e.xls")));
  book.OleProcedure("Save");
  EXPECT_EQ(head("c.xls"), zip) << "saved in the format it had";
  EXPECT_EQ(Read(Path("c.xls")).sheets[0].cells.at({65537, 1}).text, u"far");
}

// A text as the program is handed one through automation, and back.
Variant WideText(const std::u16string& text) {
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_BSTR;
  raw.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  Variant value(raw);
  VariantClear(&raw);
  return value;
}

std::u16string WideOf(const Variant& value) {
  const VARIANT& raw = value.Raw();
  return raw.vt == VT_BSTR ? std::u16string(raw.bstrVal, SysStringLen(raw.bstrVal)) : u"(not a text)";
}

std::string Hex(const std::u16string& text) {
  std::string hex;
  char unit[8];
  for (char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%02x%02x", c & 0xFF, c >> 8);
    hex += unit;
  }
  return hex;
}

// What openpyxl reads in the file, one line per cell that holds a value:
// "sheet row column kind value", a text as the hex of its UTF-16LE units
// with the format's escapes undone by openpyxl's own routine (openpyxl 3.0
// leaves them in the cell). Debian's python3-openpyxl (scripts/setup).
std::vector<std::string> ReadByOpenpyxl(const std::string& path) {
  static const char kScript[] = R"(
import sys, openpyxl
from openpyxl.utils.escape import unescape
for s, sheet in enumerate(openpyxl.load_workbook(sys.argv[1]).worksheets):
    for row in sheet.iter_rows():
        for cell in row:
            v = cell.value
            if v is None: continue
            if isinstance(v, bool): print(s, cell.row, cell.column, 'b', int(v))
            elif isinstance(v, (int, float)): print(s, cell.row, cell.column, 'n', repr(float(v)))
            else: print(s, cell.row, cell.column, 's', unescape(v).encode('utf-16-le').hex())
)";
  const fs::path script = fs::path(path).parent_path() / "read.py";
  std::ofstream(script) << kScript;
  std::vector<std::string> lines;
  FILE* out = ::popen(("/usr/bin/python3 '" + script.string() + "' '" + path + "' 2>&1").c_str(), "r");
  if (!out) return lines;
  std::string line;
  for (int c; (c = std::fgetc(out)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
    } else {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  EXPECT_EQ(::pclose(out), 0) << "openpyxl could not read the file (is python3-openpyxl installed?)";
  return lines;
}

TEST_F(SpreadsheetProgram, TextsOfEveryUnitAndOfSeveralLinesComeBackFromTheFileAsTheyWere) {
  std::u16string every;
  for (char16_t c = 0; c <= 0xFF; ++c) every += c;
  const std::u16string texts[] = {every,     u"line 1\r\nline 2", u"a\rb\r",
                                  u"a\nb\n", u"\tindented",       u"\u4e2d\u6587\r\n\u5730\u5740"};
  // Texts that read as the format's escapes: openpyxl 3.0 strips every
  // "x005F_" from a shared string before anything else, so these are held
  // by the program's own reading only.
  const std::u16string escapes[] = {u"_x000D_", u"_x005F_", u"__x0041__", u"_x0041", u"_x41_", u"_x0000_", u"_x0041Z"};
  Variant book;
  Variant sheet = NewSheet(book);
  for (std::size_t r = 0; r < std::size(texts); ++r)
    sheet.OlePropertySet("Cells", static_cast<int>(r + 1), 1, WideText(texts[r]));
  sheet.OlePropertySet("Cells", 1, 2, 1234.5);
  sheet.OlePropertySet("Cells", 2, 2, true);
  Variant second = book.OlePropertyGet("Worksheets").OlePropertyGet("Item", 2);
  for (std::size_t r = 0; r < std::size(escapes); ++r)
    second.OlePropertySet("Cells", static_cast<int>(r + 1), 1, WideText(escapes[r]));
  book.OleProcedure("SaveAs", Path("texts.xlsx"));
  book.OleProcedure("Close");

  Variant sheets =
      app_.OlePropertyGet("Workbooks").OleFunction("Open", Path("texts.xlsx")).OlePropertyGet("Worksheets");
  auto read_back = [&](int sheet_index, std::size_t row) {
    const Variant cell =
        sheets.OlePropertyGet("Item", sheet_index).OlePropertyGet("Cells", static_cast<int>(row + 1), 1);
    return WideOf(cell.OlePropertyGet("Value"));
  };
  for (std::size_t r = 0; r < std::size(texts); ++r) EXPECT_EQ(read_back(1, r), texts[r]) << r;
  for (std::size_t r = 0; r < std::size(escapes); ++r) EXPECT_EQ(read_back(2, r), escapes[r]) << r;

  std::vector<std::string> expected;
  for (std::size_t r = 0; r < std::size(texts); ++r) {
    expected.push_back("0 " + std::to_string(r + 1) + " 1 s " + Hex(texts[r]));
    if (r == 0) expected.push_back("0 1 2 n 1234.5");
    if (r == 1) expected.push_back("0 2 2 b 1");
  }
  std::vector<std::string> read = ReadByOpenpyxl(Path("texts.xlsx"));
  std::erase_if(read, [](const std::string& line) { return line.rfind("1 ", 0) == 0; });
  EXPECT_EQ(read, expected);
}

TEST_F(SpreadsheetProgram, AWorkbookWithAPasswordIsSavedEncipheredAndNoPasswordIsKeptOrJournalled) {
  Variant book;
  Variant sheet = NewSheet(book);
  sheet.OlePropertySet("Cells", 1, 1, "Chan Tai Man");
  book.OlePropertySet("Password", "s3cret");
  EXPECT_EQ(book.OlePropertyGet("Password").ToString(), "********");
  book.OleProcedure("SaveAs", Path("locked.xlsx"));
  book.OleProcedure("Close");

  std::ifstream in(Path("locked.xlsx"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(kst::excel::IsEnciphered(bytes));
  kst::excel::Workbook read;
  std::string error;
  EXPECT_FALSE(kst::excel::ReadWorkbookFile(Path("locked.xlsx"), read, error));
  EXPECT_EQ(error, kst::excel::kNeedsPassword);
  EXPECT_FALSE(kst::excel::ReadWorkbookFile(Path("locked.xlsx"), read, error, "wrong"));
  EXPECT_EQ(error, kst::excel::kWrongPassword);
  EXPECT_TRUE(read.sheets.empty());

  // Opened with its password, the workbook is saved enciphered again.
  Variant books = app_.OlePropertyGet("Workbooks");
  Variant opened = books.OleFunction("Open", Path("locked.xlsx"), 0, false, 1, "s3cret");
  opened.OlePropertyGet("Worksheets").OlePropertyGet("Item", 1).OlePropertySet("Cells", 2, 1, "more");
  opened.OleProcedure("Save");
  ASSERT_TRUE(kst::excel::ReadWorkbookFile(Path("locked.xlsx"), read, error, "s3cret")) << error;
  EXPECT_EQ(read.sheets[0].cells.at({1, 1}).text, u"Chan Tai Man");
  EXPECT_EQ(read.sheets[0].cells.at({2, 1}).text, u"more");
  // An empty password takes the protection off.
  opened.OlePropertySet("Password", "");
  opened.OleProcedure("Save");
  EXPECT_TRUE(kst::excel::ReadWorkbookFile(Path("locked.xlsx"), read, error)) << error;

  for (const std::string& call : kst::excel::Calls()) EXPECT_EQ(call.find("s3cret"), std::string::npos) << call;
  const auto& calls = kst::excel::Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Workbook.Password put ***"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Workbooks.Open call " + Path("locked.xlsx") + ", 0, false, 1, ***"),
            calls.end());
}

TEST_F(SpreadsheetProgram, OpensXlsFilesByContentAndAFileOnlyOnce) {
  std::ofstream(Path("old.xls"), std::ios::binary)
      << kst_test::XlsWorkbook({{u"S", {{0, 0, std::u16string(u"Title")}, {1, 0, 7.0}}}});
  app_ = Variant::CreateObject("Excel.Application");
  Variant books = app_.OlePropertyGet("Workbooks");
  books.OleProcedure("Open", Path("old.xls"), 0, true);
  books.OleProcedure("Open", Path("OLD.xls"), 0, true);
  EXPECT_EQ(books.OlePropertyGet("Count").ToInt(), 1) << "the same file, without regard to case";
  Variant sheet = books.OlePropertyGet("Item", 1).OlePropertyGet("Worksheets").OlePropertyGet("Item", 1);
  EXPECT_EQ(sheet.OlePropertyGet("Cells", 1, 1).OlePropertyGet("Value").ToString(), "Title");
  EXPECT_EQ(sheet.OlePropertyGet("Cells", 2, 1).OlePropertyGet("Value").ToString(), "7");
  EXPECT_THROW(books.OlePropertyGet("Item", 1).OleProcedure("Save"), EOleException) << "opened read-only";
}

// A damaged file (this one broke an earlier reader; one cut short) only
// refuses the file, in the reader's own process.
TEST(XlsReader, DamagedFilesAreRefusedWithoutHarm) {
  const std::string sample = kst_test::XlsWorkbook({{u"S", {{0, 0, std::u16string(u"Title")}}}});
  const fs::path truncated = fs::temp_directory_path() / ("truncated_" + std::to_string(::getpid()) + ".xls");
  std::ofstream(truncated, std::ios::binary) << sample.substr(0, 1200);
  for (const std::string& path :
       {std::string(KST_SOURCE_DIR) + "/platform/excel/testdata/damaged_string.xls", truncated.string()}) {
    kst::excel::Workbook book;
    std::string error;
    EXPECT_FALSE(kst::excel::ReadXls(path, book, error)) << path;
    EXPECT_EQ(error, "The file is not a workbook the program can read, or it is damaged.") << path;
    EXPECT_TRUE(book.sheets.empty()) << path;
  }
  fs::remove(truncated);
}

// --- the .xlsx reader's refusals ---

std::string Zip(const std::map<std::string, std::string>& parts) { return kst_test::ZipParts(parts); }

std::map<std::string, std::string> Parts(const std::string& sheet_data) {
  return {{"xl/workbook.xml",
           "<workbook xmlns:r='r'><sheets><sheet name='S' r:id='rId1'/></sheets></workbook>"},
          {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id='rId1' Target='worksheets/a.xml'/></Relationships>"},
          {"xl/sharedStrings.xml", "<sst><si><t>x</t></si></sst>"},
          {"xl/worksheets/a.xml", "<worksheet><sheetData>" + sheet_data + "</sheetData></worksheet>"}};
}

// The file is replaced only by a whole workbook: one the library fails to
// write (a picture that is gone) leaves the old file as it was and no
// temporary beside it; a good one replaces it.
TEST_F(SpreadsheetProgram, AWorkbookThatFailsToBeWrittenLeavesTheOldFileWhole) {
  const std::string path = Path("kept.xlsx");
  std::ofstream(path, std::ios::binary) << "the old file";
  kst::excel::Workbook book = kst::excel::NewWorkbook("kept.xlsx");
  book.sheets[0].At(1, 1).kind = Cell::Kind::Text;
  book.sheets[0].At(1, 1).text = u"new";
  book.sheets[0].pictures.push_back({1, Path("gone.png"), 0, 0});
  std::string error;
  EXPECT_FALSE(kst::excel::WriteWorkbookFile(path, book, error));
  EXPECT_EQ(error.rfind("The workbook could not be written: ", 0), 0u) << error;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  book.sheets[0].pictures.clear();
  ASSERT_TRUE(kst::excel::WriteWorkbookFile(path, book, error)) << error;
  EXPECT_EQ(Read(path).sheets[0].cells.at({1, 1}).text, u"new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A temporary swapped for a link to another file of the user's while the
// library writes the workbook: the library writes through the temporary's
// descriptor, so the other file keeps its bytes, and the link is never
// renamed into the export's place; the export is refused.
TEST_F(SpreadsheetProgram, ATemporarySwappedForALinkWritesNoOtherFile) {
  const std::string mine = Path("budget.xlsx"), target = Path("payees.xlsx");
  std::ofstream(mine, std::ios::binary) << "the clerk's own bytes";
  kst::excel::Workbook book = kst::excel::NewWorkbook("payees.xlsx");
  book.sheets[0].At(1, 1).kind = Cell::Kind::Text;
  book.sheets[0].At(1, 1).text = u"CHAN TAI MAN";
  int swapped = 0;
  kst::excel::SetBeforeLibraryOpensForTests([&](const std::string& temporary) {
    if (::unlink(temporary.c_str()) == 0 && ::symlink(mine.c_str(), temporary.c_str()) == 0) ++swapped;
  });
  std::string error;
  const bool written = kst::excel::WriteWorkbookFile(target, book, error);
  kst::excel::SetBeforeLibraryOpensForTests(nullptr);
  ASSERT_EQ(swapped, 1);
  EXPECT_FALSE(written);
  std::ifstream in(mine, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the clerk's own bytes");
  EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link was renamed into the export's place";
}

// An enciphered workbook's clear bytes never lie in a file: nothing is
// made in the temporary folder while it is written (a kill there would leave
// the clear workbook behind), and beside it only its own enciphered save.
TEST_F(SpreadsheetProgram, AnEncipheredWorkbookIsNeverWrittenInTheClear) {
  const fs::path temporary = dir_ / "tmp";
  fs::create_directories(temporary);
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before ? before : "";
  ::setenv("TMPDIR", temporary.c_str(), 1);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, temporary.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  kst::excel::Workbook book = kst::excel::NewWorkbook("secret.exls");
  book.sheets[0].At(1, 1).kind = Cell::Kind::Text;
  book.sheets[0].At(1, 1).text = u"CHAN TAI MAN 60012345";
  book.key = kst::excel::WorkbookKey::ForPassword("Pw-2031");
  std::string error;
  const bool written = kst::excel::WriteWorkbookFile(Path("secret.exls"), book, error);
  // The spreadsheet library's own parts go to files it unlinks as it makes
  // them, which no kill can leave behind; a whole workbook is never named.
  std::vector<std::string> made;
  alignas(inotify_event) char events[8192];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len) made.emplace_back(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  ::close(watch);
  if (before) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_TRUE(written) << error;
  // Not even the library's parts, which it unlinks as it makes them: the
  // file system's blocks keep them.
  EXPECT_TRUE(made.empty()) << made.front() << " was made in the temporary folder";
  EXPECT_TRUE(fs::is_empty(temporary)) << "a file was left in the temporary folder";
  std::ifstream in(Path("secret.exls"), std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(kst::excel::IsEnciphered(file));
  EXPECT_EQ(file.find("CHAN TAI MAN"), std::string::npos);
}

TEST(XlsxReader, ReadsWhatFitsTheFormatAndRefusesTheRest) {
  auto doctype = Parts("");
  doctype["xl/sharedStrings.xml"] = "<!DOCTYPE sst [<!ENTITY a 'aaaa'>]><sst><si><t>&a;</t></si></sst>";
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"shared, inline and number cells",
       Zip(Parts("<row r='2'><c r='B2' t='s'><v>0</v></c><c t='inlineStr'><is><t>y</t></is></c><c><v>5</v></c></row>")),
       true},
      {"not an archive", "PK\x03\x04 but not a zip", false},
      {"no workbook part", Zip({{"a.xml", "<a/>"}}), false},
      {"a document type", Zip(doctype), false},
      {"column beyond the program's", Zip(Parts("<row r='1'><c r='XFE1'><v>1</v></c></row>")), false},
      {"row beyond the program's", Zip(Parts("<row r='1048577'><c><v>1</v></c></row>")), false},
      {"the program's last row", Zip(Parts("<row r='1048576'><c r='A1048576'><v>1</v></c></row>")), true},
      {"a styled empty cell beyond a million rows", Zip(Parts("<row r='1000001'><c r='A1000001' s='0'/></row>")),
       true},
      {"a row number no int holds", Zip(Parts("<row r='99999999999'><c><v>1</v></c></row>")), false},
      {"shared string out of range", Zip(Parts("<row r='1'><c r='A1' t='s'><v>3</v></c></row>")), false},
      {"not well-formed", Zip(Parts("<row>")), false},
  };
  for (const Case& c : cases) {
    kst::excel::Workbook book;
    std::string error;
    EXPECT_EQ(kst::excel::ReadXlsx(c.bytes, book, error), c.ok) << c.name << ": " << error;
    if (!c.ok) {
      EXPECT_TRUE(book.sheets.empty()) << c.name;
    }
  }
  kst::excel::Workbook book;
  std::string error;
  ASSERT_TRUE(kst::excel::ReadXlsx(cases[0].bytes, book, error));
  EXPECT_EQ(book.sheets[0].cells.at({2, 2}).text, u"x");
  EXPECT_EQ(book.sheets[0].cells.at({2, 3}).text, u"y");
  EXPECT_EQ(book.sheets[0].cells.at({2, 4}).number, 5);
  // An inline string's escapes are undone as a shared string's are.
  ASSERT_TRUE(
      kst::excel::ReadXlsx(Zip(Parts("<row r='1'><c t='inlineStr'><is><t>a_x000D_b</t></is></c></row>")), book, error));
  EXPECT_EQ(book.sheets[0].cells.at({1, 1}).text, u"a\rb");
  // An escape ends with its underscore: without one it is text.
  ASSERT_TRUE(
      kst::excel::ReadXlsx(Zip(Parts("<row r='1'><c t='inlineStr'><is><t>_x0041Z</t></is></c></row>")), book, error));
  EXPECT_EQ(book.sheets[0].cells.at({1, 1}).text, u"_x0041Z");
}

// Cells that name one long string are read up to the text the program
// reads, each cell's copy counted; past it the file is refused by that
// bound.
TEST(XlsxReader, CellsNamingOneLongStringAreReadUpToTheTextBound) {
  const std::string longest(kst::excel::kMaxCellText, 'A');
  const std::size_t within = kst::excel::kMaxTextRead / kst::excel::kMaxCellText;
  for (const std::size_t cells : {within, within + 1}) {
    SCOPED_TRACE(cells);
    std::string rows;
    for (std::size_t r = 0; r < cells; ++r) rows += "<row><c t='s'><v>0</v></c></row>";
    auto parts = Parts(rows);
    parts["xl/sharedStrings.xml"] = "<sst><si><t>" + longest + "</t></si></sst>";
    kst::excel::Workbook book;
    std::string error;
    const bool read = kst::excel::ReadXlsx(Zip(parts), book, error);
    EXPECT_EQ(read, cells == within);
    if (read) {
      EXPECT_EQ(book.sheets[0].cells.size(), within);
    } else {
      EXPECT_EQ(error, "The file's cells hold more than 16,777,216 characters of text, more than the program reads.");
    }
  }
}

// A file whose formulas the program works out when it opens it (written by
// a program that does not work them out, which stores 0 in their place)
// gives each formula no value; without that mark a formula keeps its value.
// The mark is an XML boolean: "true" marks the file as "1" does.
TEST(XlsxReader, FormulasWorkedOutOnOpeningHaveNoValue) {
  for (const char* mark : {"1", "true", "0", "false", ""}) {
    SCOPED_TRACE(mark);
    const bool recalculated = std::string(mark) == "1" || std::string(mark) == "true";
    auto parts = Parts(
        "<row r='1'><c r='A1'><f>B1</f><v>0</v></c><c r='B1' t='str'><f>C1</f><v></v></c>"
        "<c r='C1'><v>7</v></c></row>");
    if (*mark != '\0')
      parts["xl/workbook.xml"] =
          std::string("<workbook xmlns:r='r'><sheets><sheet name='S' r:id='rId1'/></sheets>"
                      "<calcPr calcId='124519' fullCalcOnLoad='") +
          mark + "'/></workbook>";
    kst::excel::Workbook book;
    std::string error;
    ASSERT_TRUE(kst::excel::ReadXlsx(Zip(parts), book, error)) << error;
    const auto& cells = book.sheets[0].cells;
    EXPECT_EQ(cells.at({1, 1}).kind, recalculated ? Cell::Kind::Empty : Cell::Kind::Number);
    EXPECT_TRUE(cells.at({1, 1}).formula);
    EXPECT_EQ(cells.at({1, 2}).kind, recalculated ? Cell::Kind::Empty : Cell::Kind::Text);
    EXPECT_EQ(cells.at({1, 3}).number, 7) << "a value of no formula";
  }
}

}  // namespace

namespace {

// A workbook whose cells carry number formats (a custom one and built-in
// ones), error values, formulas with and without a value, a date written
// as a date and a phonetic reading, as a spreadsheet program writes them.
std::string ShownCellsWorkbook() {
  auto parts = Parts(
      "<row r='1'>"
      "<c r='A1' s='1'><v>123456</v></c>"           // "00000000"
      "<c r='B1' s='2'><v>45292</v></c>"            // built-in 14: a date
      "<c r='C1' s='3'><v>0.5</v></c>"              // built-in 9: a percentage
      "<c r='D1' t='e'><v>#N/A</v></c>"
      "<c r='E1'><f>1/0</f></c>"                    // a formula the file gave no value
      "<c r='F1'><f>1+1</f><v>2</v></c>"
      "<c r='G1' t='d'><v>2024-01-01</v></c>"
      "<c r='H1' t='b'><v>1</v></c>"
      "<c r='I1' t='inlineStr'><is><t>BASE</t><rPh sb='0' eb='4'><t>PHON</t></rPh></is></c>"
      "<c r='J1' t='s'><v>1</v></c>"
      "<c r='K1' s='4'><v>7</v></c>"                // built-in 49: text
      "</row>");
  parts["xl/sharedStrings.xml"] = "<sst><si><t>x</t></si><si><t>BASE</t><rPh sb='0' eb='4'><t>PHON</t></rPh></si></sst>";
  parts["xl/styles.xml"] =
      "<styleSheet><numFmts count='1'><numFmt numFmtId='164' formatCode='00000000'/></numFmts>"
      "<cellXfs count='5'><xf numFmtId='0'/><xf numFmtId='164'/><xf numFmtId='14'/><xf numFmtId='9'/>"
      "<xf numFmtId='49'/></cellXfs></styleSheet>";
  return Zip(parts);
}

}  // namespace

// A cell keeps what the program shows of it: its format (the workbook's
// own or a built-in one by number), an error value, whether it holds a
// formula; a phonetic reading is no part of its text, inline or shared.
TEST(XlsxReader, KeepsFormatsErrorsFormulasAndLeavesPhoneticReadingsOut) {
  kst::excel::Workbook book;
  std::string error;
  ASSERT_TRUE(kst::excel::ReadXlsx(ShownCellsWorkbook(), book, error)) << error;
  const auto& cells = book.sheets[0].cells;
  EXPECT_EQ(cells.at({1, 1}).number_format, u"00000000");
  EXPECT_EQ(cells.at({1, 2}).number_format, u"m/d/yyyy");
  EXPECT_EQ(cells.at({1, 3}).number_format, u"0%");
  EXPECT_EQ(cells.at({1, 4}).kind, Cell::Kind::Error);
  EXPECT_EQ(cells.at({1, 4}).text, u"#N/A");
  EXPECT_EQ(cells.at({1, 5}).kind, Cell::Kind::Empty);
  EXPECT_TRUE(cells.at({1, 5}).formula);
  EXPECT_TRUE(cells.at({1, 6}).formula);
  EXPECT_EQ(cells.at({1, 6}).number, 2);
  EXPECT_EQ(cells.at({1, 7}).number, 45292) << "2024-01-01";
  EXPECT_EQ(cells.at({1, 7}).number_format, u"yyyy-mm-dd");
  EXPECT_EQ(cells.at({1, 9}).text, u"BASE");
  EXPECT_EQ(cells.at({1, 10}).text, u"BASE");
  EXPECT_EQ(cells.at({1, 11}).number_format, u"@");
}

// An ISO date becomes the program's number of that day, at the time as
// written (a zone after it is not kept); a day the calendar lacks, or a
// time or zone written otherwise, is no date.
TEST(CellValues, ADateTextIsADayOfTheCalendarOrNone) {
  const struct {
    const char* text;
    bool ok;
    double serial;
  } cases[] = {
      {"1899-12-30", true, 0},
      {"2024-01-01", true, 45292},
      {"2024-02-29", true, 45351},
      {"2024-03-01T12:00:00", true, 45352.5},
      {"12:00:00", true, 0.5},
      {"2024-03-01T12:00:00+08:00", true, 45352.5},
      {"2024-03-01T12:00:00-05:30", true, 45352.5},
      {"2024-03-01T12:00:00.5Z", true, 45352 + 43200.5 / 86400},
      {"2024-03-01+08:00", true, 45352},
      {"2024-03-01T12:00:00+8:00", false, 0},
      {"2024-03-01T12:00:00+15:00", false, 0},
      {"2024-03-01T12:00:1e1", false, 0},
      {"2024-03-01T12:00:00.", false, 0},
      {"2024-02-31", false, 0},
      {"2023-02-29", false, 0},
      {"1900-02-29", false, 0},
      {"2024-04-31", false, 0},
      {"2024-13-01", false, 0},
      {"10113-07-20", false, 0},
  };
  for (const auto& c : cases) {
    double serial = -1;
    EXPECT_EQ(kst::excel::DateSerial(c.text, serial), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(serial, c.serial) << c.text;
    }
  }
}

// Through automation, as the program gives them: a number in a date format
// is a date, an error value an error; HasFormula and NumberFormat of a
// range answer Null where its cells differ.
TEST_F(SpreadsheetProgram, ValuesComeAsTheProgramGivesThemAndMixedRangesAnswerNull) {
  std::ofstream(Path("shown.xlsx"), std::ios::binary) << ShownCellsWorkbook();
  Variant app = Variant::CreateObject("Excel.Application");
  Variant workbooks = app.OlePropertyGet("Workbooks");
  workbooks.OleProcedure("Open", Path("shown.xlsx"));
  Variant sheet = workbooks.OlePropertyGet("Item", 1).OlePropertyGet("Worksheets").OlePropertyGet("Item", 1);
  auto type = [&](int column) { return Range(sheet, 1, column, 1, column).OlePropertyGet("Value").Raw().vt; };
  EXPECT_EQ(type(1), VT_R8);
  EXPECT_EQ(type(2), VT_DATE);
  EXPECT_EQ(type(3), VT_R8);
  EXPECT_EQ(type(4), VT_ERROR);
  EXPECT_EQ(Range(sheet, 1, 4, 1, 4).OlePropertyGet("Value").Raw().scode, static_cast<LONG>(0x800A07FAu));
  EXPECT_EQ(type(5), VT_EMPTY);
  EXPECT_EQ(type(7), VT_DATE);
  EXPECT_EQ(Range(sheet, 1, 1, 1, 1).OlePropertyGet("NumberFormat").ToString(), "00000000");
  EXPECT_EQ(Range(sheet, 1, 1, 1, 2).OlePropertyGet("NumberFormat").Raw().vt, VT_NULL);
  EXPECT_EQ(Range(sheet, 2, 1, 3, 2).OlePropertyGet("NumberFormat").ToString(), "General") << "cells not kept";
  EXPECT_EQ(Range(sheet, 1, 5, 1, 5).OlePropertyGet("HasFormula").Raw().boolVal, VARIANT_TRUE);
  EXPECT_EQ(Range(sheet, 1, 5, 1, 6).OlePropertyGet("HasFormula").Raw().boolVal, VARIANT_TRUE);
  EXPECT_EQ(Range(sheet, 1, 4, 1, 5).OlePropertyGet("HasFormula").Raw().vt, VT_NULL);
  EXPECT_EQ(Range(sheet, 1, 1, 1, 4).OlePropertyGet("HasFormula").Raw().boolVal, VARIANT_FALSE);
  app.OleProcedure("Quit");
}

namespace {

// A workbook opened for its values holds the rows it read packed; reading
// them (values, a column's format) gives what the cells hold without
// putting them back, and a write into one of them still lands.
TEST_F(SpreadsheetProgram, OpenedWorkbookIsReadFromItsPackedRows) {
  Variant book;
  Variant sheet = NewSheet(book);
  const int rows = 40;
  for (int r = 1; r <= rows; ++r) {
    sheet.OlePropertySet("Cells", r, 1, "name " + std::to_string(r));
    if (r % 3) sheet.OlePropertySet("Cells", r, 3, r * 1.5);
  }
  Range(sheet, 1, 3, rows, 3).OlePropertySet("NumberFormat", "0.00");
  book.OleProcedure("SaveAs", Path("packed.xlsx"));
  book.OleProcedure("Close");

  Variant opened = app_.OlePropertyGet("Workbooks").OleFunction("Open", Path("packed.xlsx"));
  Variant first = opened.OlePropertyGet("Worksheets").OlePropertyGet("Item", 1);
  const kst::excel::Worksheet& held = kst::excel::Applications()[0]->workbooks.back()->sheets[0];
  EXPECT_GT(held.PackedBytes(), 0u) << "the rows read are packed";

  const Variant values = Range(first, 1, 1, rows, 3).OlePropertyGet("Value");
  for (int r = 1; r <= rows; ++r) {
    EXPECT_EQ(values.GetElement(r, 1).ToString(), "name " + std::to_string(r)) << r;
    EXPECT_TRUE(values.GetElement(r, 2).IsEmpty()) << r;
    if (r % 3)
      EXPECT_EQ(values.GetElement(r, 3).Raw().dblVal, r * 1.5) << r;
    else
      EXPECT_TRUE(values.GetElement(r, 3).IsEmpty()) << r;
  }
  EXPECT_EQ(first.OlePropertyGet("Cells", 2, 3).OlePropertyGet("Value").Raw().dblVal, 3.0);
  EXPECT_EQ(Range(first, 1, 3, rows, 3).OlePropertyGet("NumberFormat").ToString(), "0.00");
  EXPECT_EQ(Range(first, 1, 1, 2, 1).OlePropertyGet("HasFormula").Raw().boolVal, VARIANT_FALSE);
  EXPECT_EQ(Range(first, 1, 1, 2, 3).OlePropertyGet("NumberFormat").Raw().vt, VT_NULL) << "formats differ";
  EXPECT_GT(held.PackedBytes(), 0u) << "reading left them packed";

  first.OlePropertySet("Cells", 2, 2, "changed");
  EXPECT_EQ(first.OlePropertyGet("Cells", 2, 2).OlePropertyGet("Value").ToString(), "changed");
  EXPECT_EQ(first.OlePropertyGet("Cells", 3, 1).OlePropertyGet("Value").ToString(), "name 3");
  EXPECT_EQ(first.OlePropertyGet("Cells", 4, 3).OlePropertyGet("Value").Raw().dblVal, 6.0);
}

}  // namespace
