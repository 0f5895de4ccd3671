/*
 * Exercises Excelapp::ExportTable, ImportSheet and CellText through the kst::excel automation
 * layer. That layer logs every call as a line of text (excel::Calls) and keeps its applications
 * and workbooks open to inspection (excel::Applications). Each test writes into a directory of its
 * own under the system temp directory. It then checks results by reading saved workbooks back with
 * ReadWorkbookFile and by matching logged call lines. SetUp initialises COM before any export so
 * the automation objects can be created, and TearDown uninitialises it and removes the directory.
 * The tests show exported tables start on row 2 at the earliest, leaving row 1 empty.
 */
#include "documents/excelapp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/com/class_factories.h"
#include "platform/excel/excel_application.h"
#include "platform/excel/workbook_files.h"
#include "tests/workbook_sample.h"
#include "tests/xls_sample.h"

namespace {

namespace fs = std::filesystem;
namespace excel = kst::excel;

// Widens each byte to one UTF-16 code unit, which gives the right text only for ASCII input such
// as the decimal digits it is given here.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class ExcelappTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    // The process id in the name keeps test runs in separate processes from sharing one directory.
    dir_ = fs::temp_directory_path() / ("excelapp_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    CoUninitialize();
    // Removes every file the test wrote, so a name like a.xlsx starts out absent in the next test.
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // KST_SOURCE_DIR is a build-time macro; this image is passed as the "_logo" parameter to put a
  // picture above the table.
  static std::string Logo() { return std::string(KST_SOURCE_DIR) + "/profiles/demo/image/logo.jpg"; }

  // The first sheet of a saved file.
  excel::Worksheet Saved(const std::string& path) const {
    excel::Workbook book;
    std::string error;
    EXPECT_TRUE(excel::ReadWorkbookFile(path, book, error)) << error;
    return book.sheets.empty() ? excel::Worksheet{} : book.sheets[0];
  }
  static std::u16string Text(const excel::Worksheet& sheet, int row, int column) {
    const excel::Cell* cell = sheet.Find(row, column);
    return cell ? cell->text : u"<none>";
  }
  static std::vector<std::string> CallsWith(const std::string& part) {
    // Keeps the logged calls that contain part, in the order they were made.
    std::vector<std::string> out;
    for (const std::string& line : excel::Calls())
      if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
  }
  // Row 0 holds headers T1, T2 and so on; every later row r holds "v" plus r in each column, so
  // Rows(2) is {{"T1","T2"},{"v1","v1"}} and Rows(250) fills 250 sheet rows, header included.
  static QVStringVector2D Rows(int n, int columns = 2) {
    QVStringVector2D table;
    for (int r = 0; r < n; ++r) {
      QVStringVector row;
      for (int c = 0; c < columns; ++c) row.push_back(r == 0 ? "T" + std::to_string(c + 1) : "v" + std::to_string(r));
      table.push_back(row);
    }
    return table;
  }

  fs::path dir_;
};

// Each case exports Rows(2) and checks where the header lands. It is row 2 with neither a logo nor
// a summary, and row 7 below a logo alone. Otherwise it sits one empty row below the last summary
// row: summary rows 5 to 7 put it on 9, and a summary on row 1 puts it on 3. Labels are bold, and
// each value sits in the column right of its label.
TEST_F(ExcelappTest, LogoAndSummaryDecideWhereTheTableStarts) {
  // Seven items of the form label|K, each taking its value from the parameter K.
  const QVString seven = "a|K,b|K,c|K,d|K,e|K,f|K,g|K";
  struct Case {
    const char* name;
    bool logo;
    QVString items;
    int header_row;
    std::vector<std::pair<int, int>> labels;  // (row, column) of each label
  } cases[] = {
      {"logo, no summary", true, "", 7, {}},
      {"neither", false, "", 2, {}},
      {"logo, seven items, three a row", true, seven, 9, {{5, 1}, {5, 3}, {5, 5}, {6, 1}, {6, 3}, {6, 5}, {7, 1}}},
      {"summary without logo starts on row 1", false, "a|K,b|K", 3, {{1, 1}, {1, 3}}},
  };
  for (const Case& c : cases) {
    // A separate file per case, named after the case.
    const std::string path = Path(std::string(c.name) + ".xlsx");
    QVProperty parameters{{"#SmryFields", c.items}, {"K", "v"}};
    if (c.logo) parameters["_logo"] = Logo();
    Excelapp::ExportTable(path, Rows(2), "", parameters);
    const excel::Worksheet sheet = Saved(path);
    EXPECT_EQ(Text(sheet, c.header_row, 1), u"T1") << c.name;
    EXPECT_EQ(Text(sheet, c.header_row + 1, 1), u"v1") << c.name;
    for (const auto& [row, column] : c.labels) {
      const excel::Cell* label = sheet.Find(row, column);
      ASSERT_NE(label, nullptr) << c.name << " " << row << "," << column;
      EXPECT_TRUE(label->bold) << c.name;
      EXPECT_EQ(Text(sheet, row, column + 1), u"v") << c.name;
    }
    // Two cells per summary item (label and value) plus the four cells of Rows(2); the seven-item
    // case expects 7*2+4 = 18.
    std::size_t expected_cells = c.labels.size() * 2 + 4;
    EXPECT_EQ(sheet.cells.size(), expected_cells) << c.name;
    // The picture count comes from the in-memory sheet of the last workbook of the last
    // application, not from the saved file.
    const auto& pictures = excel::Applications().back()->workbooks.back()->sheets[0].pictures;
    EXPECT_EQ(pictures.size(), c.logo ? 1u : 0u) << c.name;
  }
}

// Rows(250) goes to sheet rows 2 to 251 in blocks of 100: rows 2 to 101, 102 to 201, and 202 to
// 251, the last holding 50. The header travels in the first block. Before the first block's values
// are put, its data rows 3 to 101 of column 2 get the text format "@".
TEST_F(ExcelappTest, RowsMoveAHundredAtATimeFormatsFirst) {
  Excelapp::ExportTable(Path("a.xlsx"), Rows(250), "", {});
  EXPECT_EQ(CallsWith(".Value put"), (std::vector<std::string>{"Range(R2C1:R101C2).Value put [100x2]",
                                                               "Range(R102C1:R201C2).Value put [100x2]",
                                                               "Range(R202C1:R251C2).Value put [50x2]"}));
  const auto& calls = excel::Calls();
  const auto first_value = std::find_if(calls.begin(), calls.end(), [](const std::string& l) {
    return l.find(".Value put") != std::string::npos;
  });
  // Only the calls logged before the first value put are searched, which is what makes this an
  // ordering check.
  EXPECT_NE(std::find(calls.begin(), first_value, "Range(R3C2:R101C2).NumberFormatLocal put @"), first_value)
      << "the first block's formats start below the header and come before its values";
  // All 250 rows of two columns come back: 500 cells.
  EXPECT_EQ(Saved(Path("a.xlsx")).cells.size(), 500u);
}

// "#ColumnType" lists column=type pairs. Column 2 as C gets "#,##0.00" with right alignment, while
// column 5 given "@" and the unlisted columns 1, 3 and 4 all get "@". The header row keeps
// General.
TEST_F(ExcelappTest, ColumnTypesFormatDataRowsOnly) {
  QVStringVector2D table = {{"T1", "T2", "T3", "T4", "T5"}, {"00123", "1234.5", "x", "y", "z"}};
  Excelapp::ExportTable(Path("a.xlsx"), table, "", {{"#ColumnType", "2=C, 5=@"}});
  const excel::Worksheet sheet = Saved(Path("a.xlsx"));
  for (int c = 1; c <= 5; ++c) {
    EXPECT_EQ(sheet.Find(2, c)->number_format, u"General") << "header, column " << c;
    const excel::Cell& data = *sheet.Find(3, c);
    EXPECT_EQ(data.number_format, c == 2 ? u"#,##0.00" : u"@") << c;
    EXPECT_EQ(data.alignment, c == 2 ? excel::Alignment::Right : excel::Alignment::General) << c;
  }
  // Under "@", "00123" stays text with its leading zeros rather than becoming 123.
  EXPECT_EQ(sheet.Find(3, 1)->text, u"00123") << "text columns keep their text";
  EXPECT_EQ(sheet.Find(3, 2)->number, 1234.5);

  excel::ClearCalls();
  // A table of only a header row has no data rows to format, so no NumberFormatLocal call is
  // logged.
  Excelapp::ExportTable(Path("b.xlsx"), Rows(1), "", {});
  EXPECT_TRUE(CallsWith("NumberFormatLocal").empty()) << "a header alone takes no column format";
}

// Each "#SmryFields" item is label|parameter|type. Total takes SUM's value as a number formatted
// "#,##0.00" because of C. "skipped" has no "|" and takes no cells, and Absent names a parameter
// not given, so its value cell stays empty. With "#SmryFiledsPerRow" set as here, two items share
// a row, so Absent starts row 6. TITLE becomes the application's caption.
TEST_F(ExcelappTest, SummaryItemsTakeALabelAndAValueCell) {
  const QVProperty parameters{{"_logo", Logo()},
                              {"#SmryFields", "Total|SUM|C,skipped,Name|NAME,Absent|NONE"},
                              {"#SmryFiledsPerRow", "0x2"},
                              {"SUM", "99.5"},
                              {"NAME", "n"},
                              {"TITLE", "Caption"}};
  Excelapp::ExportTable(Path("a.xlsx"), Rows(1), "", parameters);
  const excel::Worksheet sheet = Saved(Path("a.xlsx"));
  EXPECT_EQ(Text(sheet, 5, 1), u"Total");
  EXPECT_EQ(sheet.Find(5, 2)->number, 99.5);
  EXPECT_EQ(sheet.Find(5, 2)->number_format, u"#,##0.00");
  EXPECT_EQ(Text(sheet, 5, 3), u"Name") << "an item without \"|\" takes no cells";
  EXPECT_EQ(Text(sheet, 5, 4), u"n");
  EXPECT_EQ(Text(sheet, 6, 1), u"Absent") << "two items a row";
  EXPECT_EQ(sheet.Find(6, 2)->kind, excel::Cell::Kind::Empty);
  EXPECT_EQ(Text(sheet, 8, 1), u"T1");
  EXPECT_EQ(excel::Applications().back()->caption, u"Caption");
  EXPECT_EQ(excel::Applications().back()->window_state, 2);
  EXPECT_TRUE(excel::Applications().back()->visible);
}

// A non-empty password is set on the workbook, and the log shows *** instead of its text; an empty
// one makes no Password call. The saved file then cannot be read without the password.
TEST_F(ExcelappTest, PasswordOnlyWhenGiven) {
  Excelapp::ExportTable(Path("a.xlsx"), Rows(2), "", {});
  EXPECT_TRUE(CallsWith("Password").empty());
  Excelapp::ExportTable(Path("b.xls"), Rows(2), "s3cret", {});
  EXPECT_EQ(CallsWith("Password"), (std::vector<std::string>{"Workbook.Password put ***"}));
  excel::Workbook read;
  std::string error;
  EXPECT_FALSE(excel::ReadWorkbookFile(Path("b.xls"), read, error)) << "enciphered";
  EXPECT_TRUE(excel::ReadWorkbookFile(Path("b.xls"), read, error, "s3cret")) << error;
  EXPECT_EQ(read.format, excel::FileFormat::Xls) << "an Excel 97-2003 workbook, enciphered";
}

// A name ending ".xls" is saved as an Excel 97-2003 workbook (a compound
// document), whatever the program writes by default; its cells read back
// as written, a 16-digit account as text. Another name is left to the
// program's default.
TEST_F(ExcelappTest, AnXlsNameIsSavedAsAnExcel97To2003Workbook) {
  // Each case compares the file's leading bytes with the signature of the expected format; b.XLS
  // shows the extension is matched without regard to case.
  const struct {
    const char* name;
    std::string signature;
    excel::FileFormat format;
  } cases[] = {{"a.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), excel::FileFormat::Xls},
               {"b.XLS", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), excel::FileFormat::Xls},
               {"c.xlsx", "PK\x03\x04", excel::FileFormat::Xlsx}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Column 2 is typed C, so it reads back as the number 1234.5 in "#,##0.00", while column 1
    // reads back as text in "@".
    Excelapp::ExportTable(Path(c.name), {{"Account", "Amount"}, {"0123456789012345", "1234.5"}}, "",
                          {{"#ColumnType", "2=C"}});
    std::ifstream in(Path(c.name), std::ios::binary);
    // Reads the whole file and compares only as many leading bytes as the signature holds.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).substr(0, c.signature.size()), c.signature);
    excel::Workbook read;
    std::string error;
    ASSERT_TRUE(excel::ReadWorkbookFile(Path(c.name), read, error)) << error;
    EXPECT_EQ(read.format, c.format);
    EXPECT_EQ(Text(read.sheets[0], 2, 1), u"Account");
    EXPECT_EQ(Text(read.sheets[0], 3, 1), u"0123456789012345");
    EXPECT_EQ(read.sheets[0].Find(3, 1)->number_format, u"@");
    EXPECT_EQ(read.sheets[0].Find(3, 2)->number, 1234.5);
    EXPECT_EQ(read.sheets[0].Find(3, 2)->number_format, u"#,##0.00");
  }
}

// A table the 97-2003 format cannot hold is refused in the user's language,
// and no file is left.
TEST_F(ExcelappTest, ATableBeyondAnXlsIsRefused) {
  try {
    // With row 1 left empty, 65536 rows would end on sheet row 65537, one past the 65536 rows an
    // .xls sheet holds.
    Excelapp::ExportTable(Path("big.xls"), Rows(65536, 1), "", {});
    ADD_FAILURE() << "refused";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "QVPY183");
  }
  // The refusal comes before anything is saved.
  EXPECT_FALSE(fs::exists(Path("big.xls")));
}

// The first export leaves a workbook with a second sheet. Writing "other" into that sheet, saving,
// and then dropping the open workbooks makes the next export find the file closed, so it opens it
// and saves with SaveAs. That export leaves the workbook open, so the export after it, under the
// same name in other letter case, finds it and calls Save.
TEST_F(ExcelappTest, OpenWorkbookIsSavedInPlaceOtherFilesOpenedAndSavedAs) {
  Excelapp::ExportTable(Path("book.xlsx"), {{"old"}}, "", {});  // a file with a second sheet to keep
  {
    auto& book = *excel::Applications().back()->workbooks.back();
    // Marks the second sheet so the test can see it survives the first sheet being cleared.
    book.sheets[1].At(1, 1) = excel::Cell{excel::Cell::Kind::Text, u"other"};
    std::string error;
    ASSERT_TRUE(excel::WriteWorkbookFile(Path("book.xlsx"), book, error)) << error;
    // With no workbook open, the next export has to open the file from disk.
    excel::Applications().back()->workbooks.clear();
  }
  excel::ClearCalls();
  Excelapp::ExportTable(Path("book.xlsx"), Rows(2), "", {});
  EXPECT_EQ(CallsWith("Workbook.Save"), (std::vector<std::string>{"Workbook.SaveAs call " + Path("book.xlsx")}));
  excel::Workbook read;
  std::string error;
  ASSERT_TRUE(excel::ReadWorkbookFile(Path("book.xlsx"), read, error));
  EXPECT_EQ(Text(read.sheets[0], 1, 1), u"<none>") << "the first sheet was cleared";
  EXPECT_EQ(Text(read.sheets[1], 1, 1), u"other") << "other sheets stay";

  excel::ClearCalls();
  QVString other_case = Path("BOOK.XLSX");
  // Only the file name changes case; the directory part is put back as it was, so the path still
  // leads to the same directory on a case-sensitive file system.
  other_case.replace(0, dir_.string().size(), dir_.string());
  Excelapp::ExportTable(other_case, Rows(3), "", {});
  EXPECT_EQ(CallsWith("Workbook.Save"), (std::vector<std::string>{"Workbook.Save call"}))
      << "the open workbook, found without regard to case";
  // Rows(3) is three rows of two columns: 6 cells, and nothing of the earlier two-row table
  // remains on the first sheet.
  EXPECT_EQ(Saved(Path("book.xlsx")).cells.size(), 6u);
  EXPECT_EQ(excel::Applications().size(), 1u) << "the running program was used";
}

// The three workbooks are imported while a program the user started is running, so the import
// opens them there.
TEST_F(ExcelappTest, ImportReadsEveryUsedRowAsText) {
  auto app = excel::StartByUser();
  excel::Workbook book = excel::NewWorkbook("x");
  for (int r = 1; r <= 250; ++r) book.sheets[0].At(r, 1) = excel::Cell{excel::Cell::Kind::Text, Wide(std::to_string(r))};
  // A number cell with no text; the import gives it back as the text "7.25".
  book.sheets[0].At(3, 2) = excel::Cell{excel::Cell::Kind::Number, u"", 7.25};
  std::string error;
  ASSERT_TRUE(excel::WriteWorkbookFile(Path("big.xlsx"), book, error));
  // Reuses the same workbook for the smaller files by clearing its cells.
  book.sheets[0].cells.clear();
  book.sheets[0].At(1, 1) = excel::Cell{excel::Cell::Kind::Text, u"only"};
  ASSERT_TRUE(excel::WriteWorkbookFile(Path("one.xlsx"), book, error));
  book.sheets[0].cells.clear();
  ASSERT_TRUE(excel::WriteWorkbookFile(Path("empty.xlsx"), book, error));

  QVStringVector2D table;
  // 250 rows are read in blocks of 100, 100 and 50, hence three Value get calls; row 250 has no
  // second cell and gets an empty string there.
  Excelapp::ImportSheet(Path("big.xlsx"), table);
  ASSERT_EQ(table.size(), 250u);
  EXPECT_EQ(table[2], (QVStringVector{"3", "7.25"}));
  EXPECT_EQ(table[249], (QVStringVector{"250", ""}));
  EXPECT_EQ(CallsWith(".Value get").size(), 3u) << "three blocks";

  struct Case {
    const char* name;
    std::string file;
    QVStringVector2D table;
  } cases[] = {
      {"only the first cell used", "one.xlsx", {{"only"}}},
      {"empty sheet", "empty.xlsx", {{""}}},
  };
  for (const Case& c : cases) {
    QVStringVector2D read;
    Excelapp::ImportSheet(Path(c.file), read);
    // An empty sheet still yields one row holding one empty string, not an empty table.
    EXPECT_EQ(read, c.table) << c.name;
  }
  // The import closes the workbooks it opened but leaves running the program it did not start.
  EXPECT_TRUE(app->workbooks.empty()) << "what the import opened it closed";
  EXPECT_FALSE(app->quit);
}

// Workbooks of two sheets that show the second, whose third row is hidden:
// the import reads the sheet shown, names it, and tells the hidden row,
// whatever the first sheet holds (a list, or nothing), in either format.
TEST_F(ExcelappTest, ImportReadsTheSheetTheWorkbookShowsAndTellsItsHiddenRows) {
  // Builds an .xlsx whose workbook view shows the second sheet, Shown, whose row 3 is hidden;
  // first supplies the rows of the first sheet, Old.
  auto xlsx = [](const std::string& first) {
    // Writes a cell as inline text, so no shared-string part is needed.
    auto text = [](const std::string& at, const std::string& v) {
      return "<c r='" + at + "' t='inlineStr'><is><t>" + v + "</t></is></c>";
    };
    return kst_test::ZipParts(
        {{"xl/workbook.xml",
          "<workbook xmlns:r='r'><bookViews><workbookView activeTab='1'/></bookViews><sheets><sheet name='Old' "
          "r:id='rId1'/><sheet name='Shown' r:id='rId2'/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id='rId1' Target='worksheets/sheet1.xml'/><Relationship Id='rId2' "
          "Target='worksheets/sheet2.xml'/></Relationships>"},
         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + first + "</sheetData></worksheet>"},
         {"xl/worksheets/sheet2.xml", "<worksheet><sheetData><row r='1'>" + text("A1", "title") +
                                          "</row><row r='2'>" + text("A2", "kept") + "</row><row r='3' hidden='1'>" +
                                          text("A3", "hid") + "</row></sheetData></worksheet>"}});
  };
  // The same two-sheet layout written as an .xls workbook; first gives the cells of the first
  // sheet.
  auto xls = [](std::vector<kst_test::XlsCell> first) {
    return kst_test::XlsWorkbook({{u"Old", std::move(first)},
                                  {u"Shown",
                                   {{0, 0, std::u16string(u"title")},
                                    {1, 0, std::u16string(u"kept")},
                                    {2, 0, std::u16string(u"hid")}}}},
                                 u"Workbook", 1, {{}, {2}});
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a.xlsx", xlsx("<row r='1'><c r='A1' t='inlineStr'><is><t>other</t></is></c></row>")},
      {"empty-first.xlsx", xlsx("")},
      {"a.xls", xls({{0, 0, std::u16string(u"other")}})},
      {"empty-first.xls", xls({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the case's bytes as the file to import.
    std::ofstream(Path(c.name), std::ios::binary) << c.bytes;
    QVStringVector2D table;
    std::vector<Excelapp::InexactCell> inexact;
    QVString sheet;
    // Besides the table, the import reports into inexact the cells it could not take exactly, and
    // names the sheet it read in sheet.
    Excelapp::ImportSheet(Path(c.name), table, &inexact, "", &sheet);
    // The hidden row is still read into the table; it is only reported.
    EXPECT_EQ(table, (QVStringVector2D{{"title"}, {"kept"}, {"hid"}}));
    EXPECT_EQ(sheet, "Shown");
    ASSERT_EQ(inexact.size(), 1u);
    // Row and column are counted from zero, so row 2 is the third row.
    EXPECT_EQ(inexact[0].row, 2u);
    EXPECT_EQ(inexact[0].column, 0u);
    EXPECT_EQ(inexact[0].why, Excelapp::InexactCell::Why::kHiddenRow);
  }
}

// When the import starts the program, it quits it afterwards. When the user's running program
// already has the workbook open, the import reads it there and leaves it open. It also appends to
// table, which so grows from 1 to 2 rows.
TEST_F(ExcelappTest, ImportLeavesAloneWhatWasOpenAndQuitsWhatItStarted) {
  excel::Workbook book = excel::NewWorkbook("x");
  book.sheets[0].At(1, 1) = excel::Cell{excel::Cell::Kind::Text, u"a"};
  std::string error;
  ASSERT_TRUE(excel::WriteWorkbookFile(Path("a.xlsx"), book, error));

  QVStringVector2D table;
  Excelapp::ImportSheet(Path("a.xlsx"), table);
  ASSERT_EQ(excel::Applications().size(), 1u);
  EXPECT_TRUE(excel::Applications()[0]->quit) << "started by the import";

  auto app = excel::StartByUser();
  ASSERT_NE(excel::OpenByUser(*app, Path("a.xlsx"), error), nullptr);
  Excelapp::ImportSheet(Path("a.xlsx"), table);
  EXPECT_EQ(app->workbooks.size(), 1u) << "the user's workbook stays open";
  EXPECT_EQ(table.size(), 2u) << "appended";

  try {
    // A missing file fails with the code for a file that cannot be read, and still does not quit
    // the program the user started.
    Excelapp::ImportSheet(Path("none.xlsx"), table);
    ADD_FAILURE() << "no such workbook";
  } catch (const TException& e) {
    EXPECT_EQ(e.GetMessage(), "QVFR010") << "told as a file that cannot be read";
  }
  EXPECT_FALSE(app->quit) << "the user's program keeps running";
}

// The only cell sits at row 1000, column 1001, making the used range too large. The import refuses
// before reading any block, leaves table empty and closes the workbook it opened.
TEST_F(ExcelappTest, OversizedSheetIsRefusedAndReleased) {
  excel::Workbook book = excel::NewWorkbook("x");
  book.sheets[0].At(1000, 1001) = excel::Cell{excel::Cell::Kind::Text, u"far"};
  std::string error;
  ASSERT_TRUE(excel::WriteWorkbookFile(Path("far.xlsx"), book, error));
  auto app = excel::StartByUser();
  QVStringVector2D table;
  try {
    Excelapp::ImportSheet(Path("far.xlsx"), table);
    ADD_FAILURE() << "refused";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "QVFR011 999");
  }
  EXPECT_TRUE(table.empty());
  EXPECT_TRUE(app->workbooks.empty()) << "closed on the way out";
  EXPECT_TRUE(CallsWith(".Value get").empty());
}

// A cell far below a short list that holds a format alone, as a sheet
// someone formatted keeps it, makes the sheet's used range large, not its
// list: the list is read, in either format. Its last row and column are
// those of its values.
TEST_F(ExcelappTest, AFormattedEmptyCellFarBelowAListDoesNotMakeItTooLarge) {
  // The values fill A1:B2, while format-only cells at row 1048000 and column 30 stretch the
  // sheet's last cell; the same workbook is written in both formats.
  excel::Workbook book = excel::NewWorkbook("x");
  excel::Worksheet& sheet = book.sheets[0];
  sheet.At(1, 1) = excel::Cell{excel::Cell::Kind::Text, u"Payee No."};
  sheet.At(1, 2) = excel::Cell{excel::Cell::Kind::Text, u"Account"};
  sheet.At(2, 1) = excel::Cell{excel::Cell::Kind::Text, u"P01"};
  sheet.At(2, 2) = excel::Cell{excel::Cell::Kind::Text, u"001"};
  sheet.At(1048000, 1).number_format = u"@";
  sheet.At(3, 30).number_format = u"0.00";
  for (const char* name : {"far.xlsx", "far.xls"}) {
    SCOPED_TRACE(name);
    std::string error;
    ASSERT_TRUE(excel::WriteWorkbookFile(Path(name), book, error)) << error;
    // Confirms both formats keep the far formats, so the import really faces the large used range.
    ASSERT_EQ(Saved(Path(name)).LastCell(), (std::pair<int, int>{1048000, 30})) << "the format is kept";
    QVStringVector2D table;
    Excelapp::ImportSheet(Path(name), table);
    EXPECT_EQ(table, (QVStringVector2D{{"Payee No.", "Account"}, {"P01", "001"}}));
  }
}

// A name of several lines goes into its cell with LF, as spreadsheet
// programs break lines (a CR would show as "_x000D_" in them), and comes
// back with the module's CR LF, from LF and from CR LF (a CR read back from
// "_x000D_") alike; a lone CR is kept for the checks to see.
TEST_F(ExcelappTest, LinesBreakWithLineFeedsInCellsAndComeBackWithCrLf) {
  // The CR LF breaks go into the cell as LF, and reading back restores CR LF.
  const QVStringVector2D table{{"Name"}, {"CHAN TAI MAN\r\nFLAT 3\r\nCENTRAL"}, {"ONE LINE"}};
  Excelapp::ExportTable(Path("lines.xlsx"), table, "", {});
  EXPECT_EQ(Text(Saved(Path("lines.xlsx")), 3, 1), u"CHAN TAI MAN\nFLAT 3\nCENTRAL");
  QVStringVector2D read;
  Excelapp::ImportSheet(Path("lines.xlsx"), read);
  ASSERT_FALSE(read.empty());
  // The export leaves sheet row 1 empty, so the read table starts with an empty row before the
  // exported ones.
  EXPECT_EQ(QVStringVector2D(read.begin() + 1, read.end()), table) << "below the empty first row";

  excel::Workbook book = excel::NewWorkbook("x");
  // LF, CR LF, a lone CR, and breaks at both ends: each LF or CR LF comes back as CR LF, and the
  // lone CR stays as it is.
  const std::u16string cells[] = {u"A\nB", u"C\r\nD", u"E\rF", u"\nG\n"};
  for (int r = 0; r < 4; ++r) book.sheets[0].At(r + 1, 1) = excel::Cell{excel::Cell::Kind::Text, cells[r]};
  std::string error;
  ASSERT_TRUE(excel::WriteWorkbookFile(Path("either.xlsx"), book, error)) << error;
  read.clear();
  Excelapp::ImportSheet(Path("either.xlsx"), read);
  EXPECT_EQ(read, (QVStringVector2D{{"A\r\nB"}, {"C\r\nD"}, {"E\rF"}, {"\r\nG\r\n"}}));
}

// A table the import would refuse for its size is refused by the export
// before a row is set, in the import's words.
TEST_F(ExcelappTest, AnExportItsImportWouldRefuseIsRefusedBeforeItIsWritten) {
  // 200000 rows of six columns is large enough for the import's size check to refuse. The export
  // refuses with the same message before any value put and without leaving a file.
  QVStringVector2D table(200000, QVStringVector(6, "v"));
  try {
    Excelapp::ExportTable(Path("big.xlsx"), table, "", {});
    ADD_FAILURE() << "refused";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "QVFR011 166666");
  }
  EXPECT_FALSE(fs::exists(Path("big.xlsx")));
  EXPECT_TRUE(CallsWith(".Value put").empty()) << "not a row set";

  // The empty row above the table counts, as the import counts it.
  table.assign(100000, QVStringVector(10, "v"));
  try {
    Excelapp::ExportTable(Path("wide.xlsx"), table, "", {});
    ADD_FAILURE() << "refused";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "QVFR011 100000");
  }
  EXPECT_FALSE(fs::exists(Path("wide.xlsx")));
}

// Two rows with no cells give nothing to put, yet the workbook is still saved.
TEST_F(ExcelappTest, TableWithoutCellsWritesNothingButSaves) {
  Excelapp::ExportTable(Path("a.xlsx"), QVStringVector2D{QVStringVector{}, QVStringVector{}}, "", {});
  EXPECT_TRUE(CallsWith(".Value put").empty());
  EXPECT_TRUE(fs::exists(Path("a.xlsx")));
}

TEST_F(ExcelappTest, ProgramNotInstalledFailsTheCall) {
  // With the class unregistered the program cannot be started, so the export throws EOleSysError
  // and no file is written.
  kst::com::UnregisterClass(CLSID_ExcelApplication);
  EXPECT_THROW(Excelapp::ExportTable(Path("a.xlsx"), Rows(2), "", {}), EOleSysError);
  EXPECT_FALSE(fs::exists(Path("a.xlsx")));
}

// A number below zero in a format of one section keeps its minus, as the
// workbook shows it; a percentage, or a second section showing brackets
// for it, is not shown in digits alone: its row goes to the review with
// the number and its minus, never as the positive number.
TEST(ExcelappCellText, ANumberBelowZeroIsShownAsItsSectionShowsIt) {
  // Each case formats 5 or -5 and checks the text and whether a reason for review is set.
  // One-section number formats show -5 as written, while a percentage or a bracketed second
  // section yields "-5" with a reason.
  const struct {
    std::u16string format;
    const char* shown;
    bool asShown;  // no reason to send the row to the review
  } cases[] = {
      {u"0.00", "-5.00", true},
      {u"#,##0", "-5", true},
      {u"0%", "-5", false},
      {u"0.00;(0.00)", "-5", false},
      {u"0.00", "5.00", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shown));
    // A shown text starting with '5' marks the one positive case.
    const double number = c.shown[0] == '5' ? 5 : -5;
    // Records each case's format in the test report under its shown text.
    RecordProperty(std::string(c.shown), std::string(c.format.begin(), c.format.end()));
    std::optional<Excelapp::InexactCell::Why> why;
    EXPECT_EQ(Excelapp::CellText(Variant(number), c.format, why), c.shown);
    // why stays empty exactly when the text is the number as the format shows it.
    EXPECT_EQ(!why, c.asShown);
  }
}

}  // namespace
