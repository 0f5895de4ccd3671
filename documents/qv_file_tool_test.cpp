#include "documents/qv_file_tool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "client/common/common_kv_link.h"
#include "client/riduver/riduver.h"
#include "client/tally/tally.h"
#include "client/tally/tally_file.h"
#include "client/vudivod/vudivod.h"
#include "core/chinese_literal.h"
#include "core/record_table.h"
#include "core/text_encoding.h"
#include "host/common_message_text.h"
#include "host/finance.h"
#include "host/plugin_manager.h"
#include "host/vu_divod.h"
#include "platform/com/class_factories.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_settings.h"
#include "documents/excelapp.h"
#include "platform/excel/excel_application.h"
#include "platform/excel/workbook_cipher.h"
#include "platform/excel/workbook_files.h"
#include "platform/excel/workbook_reading.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/message_box.h"
#include "platform/win32/registry.h"
#include "tests/file_contents.h"
#include "tests/host_services_support.h"
#include "tests/payee_lists.h"
#include "tests/workbook_sample.h"
#include "tests/xls_sample.h"

namespace {

namespace fs = std::filesystem;
namespace desktop = kst::desktop;
using kst_client::kv::Data;

// The payee file's mapping and the host as a payee editor finds it: the
// Common module's password prompt, the cryptography and finance wrappers,
// the spreadsheet program, a scratch folder.
class FileToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("file_tool_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    kst_test::BindHostServicesAndLanguage();
    kst_client::common::Register();
    PluginManager::Instance()->m_Cache["Common"] = new PluginObject(LoadLibraryA("Common.dll"), "Common");
    PluginManager::Instance()->m_Order.push_back("Common");
    kst_client::common::ConnectToKv();
    kst_client::vudivod::Register();
    g_VUDivod = new TVUDivod(LoadLibraryA("VUDivod.Dll"), "Quovan");
    kst_client::tally::Register();
    kst_client::riduver::Register();
    kst::registry::CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Quovan\\Business");
    Data().SetItem("SYS:BASE:APPNAM", "Quovan");
    Data().SetItem("SYS:USER:ICNO", "110101198001010011");
    Data().SetItem("SYS:LOCALFILE:DATADIR", dir_.string() + "/");
    Data().SetItem("SYS:LOCALFILE:IMGDIR", std::string(KST_SOURCE_DIR) + "/profiles/demo/image/");
    Data().SetRecordField("SYS:BASE:LOGCFG", "LOGPATH", Path("kestrum.log"));
    g_Finance = new TFinance(LoadLibraryA("Tally.Dll"), LoadLibraryA("RIDuver.Dll"), "Quovan");
    CoInitialize(nullptr);
  }
  void TearDown() override {
    CoUninitialize();
    delete g_Finance;
    g_Finance = nullptr;
    delete g_VUDivod;
    g_VUDivod = nullptr;
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static QVProperty Params(const std::string& file, const std::string& checks = "") {
    QVProperty p{{"_FieldMappings", Mappings()}};
    if (!file.empty()) p["_File"] = file;
    if (!checks.empty()) p["_FieldsToCheck"] = checks;
    return p;
  }
  static std::string Mappings() { return "CRTSQN|" + GBK("收款人编号") + ",CRTACC|" + GBK("收款人帐号"); }
  static QVPropertyVector Payees() { return {{{"CRTSQN", "ZRK0000001"}, {"CRTACC", "012-345"}, {"X", "y"}}}; }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& box : desktop::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  fs::path dir_;
};

TEST_F(FileToolTest, ToolKeysAreCheckedOthersPassToTheWorkbook) {
  struct Case {
    const char* name;
    bool import;
    const char* key;
  } cases[] = {
      {"unknown tool key", false, "_Other"},
      {"an import's key on export", false, "_FieldsToCheck"},
      {"an export's key on import", true, "_FileFilter"},
      {"the tool's own logo key", false, "_logo"},
  };
  for (const Case& c : cases) {
    desktop::ClearRecord();
    QVProperty p = Params(Path("a.csv"));
    p[c.key] = "1";
    QVPropertyVector records;
    EXPECT_FALSE(c.import ? QVFileTool::Import(records, p, true) : QVFileTool::Export(Payees(), p)) << c.name;
    EXPECT_EQ(Boxes(), std::vector<std::string>{GBK("参数不对！")}) << c.name;
  }
  EXPECT_FALSE(fs::exists(Path("a.csv")));

  QVProperty p = Params(Path("a.xlsx"));
  p["TITLE"] = "Payees";
  ASSERT_TRUE(QVFileTool::Export(Payees(), p));
  EXPECT_EQ(kst::excel::Applications().back()->caption, u"Payees");
  EXPECT_EQ(kst::excel::Applications().back()->workbooks.back()->sheets[0].pictures.size(), 1u) << "the logo";
  EXPECT_FALSE(p.ContainsKey("_logo")) << "the caller's record can be used again";
  EXPECT_TRUE(QVFileTool::Export(Payees(), p));
}

TEST_F(FileToolTest, WithoutAFileTheUserChoosesOneAndTheRecordKeepsIt) {
  desktop::ChooseFile(Path("chosen.txt"), 2);
  QVProperty p = Params("");
  ASSERT_TRUE(QVFileTool::Export(Payees(), p));
  EXPECT_EQ(p.GetValue("_File"), Path("chosen.txt"));
  ASSERT_EQ(desktop::FileDialogs().size(), 1u);
  EXPECT_TRUE(desktop::FileDialogs()[0].save);
  EXPECT_NE(desktop::FileDialogs()[0].filter.find("*.exls"), std::string::npos) << "the xls filters";

  kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Office\\12.0\\Excel\\InstallRoot", "path",
                           "C:\\Office12\\");
  desktop::CancelDialog();
  p = Params("");
  EXPECT_FALSE(QVFileTool::Export(Payees(), p)) << "cancelled";
  EXPECT_NE(desktop::FileDialogs()[1].filter.find("*.exlsx"), std::string::npos) << "version 12: the xlsx filters";
  EXPECT_TRUE(desktop::MessageBoxes().empty());

  desktop::CancelDialog();
  QVPropertyVector records;
  p = Params("");
  EXPECT_FALSE(QVFileTool::Import(records, p, false));
  EXPECT_EQ(desktop::FileDialogs()[2].filter.find(GBK("旧格式文件")), std::string::npos);
}

TEST_F(FileToolTest, CsvAndTxtGetTheSameText) {
  for (const char* name : {"a.csv", "a.txt"}) {
    QVProperty p = Params(Path(name));
    ASSERT_TRUE(QVFileTool::Export(Payees(), p)) << name;
    EXPECT_EQ(kst_test::ReadFile(Path(name)), GBK("收款人编号") + "," + GBK("收款人帐号") + "\r\nZRK0000001,012-345\r\n")
        << name;
  }
}

TEST_F(FileToolTest, AnExportRemovesTheLeftoversOfAKilledExportOfItsFileOnly) {
  struct Case {
    const char* file;
    const char* written;  // the file the export writes
    bool password;
  } cases[] = {
      {"a.txt", "a.txt", false}, {"b.xls", "b.xls", false}, {"c.exls", "c.xls", true}, {"d.etxt", "d.etxt", true}};
  fs::create_directories(dir_ / "sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string written = c.written;
    const std::string leftover = written + ".tmpAb12Cd";
    const std::vector<std::string> kept{written + ".tmpAb12C", "z" + written.substr(1) + ".tmpAb12Cd",
                                        "sub/" + leftover, written + ".tmpLive00"};
    for (const std::string& name : kept) std::ofstream(Path(name)) << "ZRK0000001";
    std::ofstream(Path(leftover)) << "ZRK0000001";
    // An export of the same file still at work holds the lock on its own.
    const int live = ::open(Path(written + ".tmpLive00").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    if (c.password) {
      desktop::AnswerText("pw");
      desktop::AnswerText("pw");
    }
    QVProperty p = Params(Path(c.file));
    EXPECT_TRUE(QVFileTool::Export(Payees(), p));
    ::close(live);
    EXPECT_FALSE(fs::exists(Path(leftover)));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(Path(name))) << name;
  }
}

TEST_F(FileToolTest, PasswordWorkbookIsWrittenUnderTheXlsName) {
  struct Case {
    const char* file;
    const char* written;
  } cases[] = {{"p.exls", "p.xls"}, {"q.EXLSX", "q.xlsx"}};
  for (const Case& c : cases) {
    desktop::AnswerText("pw");
    desktop::AnswerText("pw");
    QVProperty p = Params(Path(c.file));
    ASSERT_TRUE(QVFileTool::Export(Payees(), p)) << c.file;
    EXPECT_TRUE(fs::exists(Path(c.written))) << c.file;
    EXPECT_FALSE(fs::exists(Path(c.file))) << c.file;
    kst::excel::Workbook read;
    std::string error;
    EXPECT_FALSE(kst::excel::ReadWorkbookFile(Path(c.written), read, error)) << c.file << ": enciphered";
    EXPECT_TRUE(kst::excel::ReadWorkbookFile(Path(c.written), read, error, "pw")) << c.file << ": " << error;
  }
  desktop::CancelTextDialog();
  QVProperty p = Params(Path("r.exls"));
  EXPECT_FALSE(QVFileTool::Export(Payees(), p)) << "no password";
  EXPECT_FALSE(fs::exists(Path("r.xls")));
}

// The enciphered workbook is written under the workbook's own name: a file
// of that name is the clerk's, replaced only with a yes (Enter keeps it),
// asked before the password.
TEST_F(FileToolTest, AnEnciphedWorkbookAsksBeforeReplacingTheFileItWrites) {
  QVProperty own = Params(Path("payees.xlsx"));
  ASSERT_TRUE(QVFileTool::Export(Payees(), own));
  const std::string clerks = kst_test::ReadFile(Path("payees.xlsx"));
  for (const bool answered : {false, true}) {
    desktop::ClearRecord();
    if (answered) desktop::AnswerBox(IDNO);
    QVProperty p = Params(Path("payees.exlsx"));
    EXPECT_FALSE(QVFileTool::Export(Payees(), p)) << answered;
    EXPECT_EQ(kst_test::ReadFile(Path("payees.xlsx")), clerks) << answered;
    ASSERT_EQ(desktop::MessageBoxes().size(), 1u) << answered;
    EXPECT_EQ(desktop::MessageBoxes()[0].flags, 36u | MB_DEFBUTTON2);
    EXPECT_EQ(desktop::MessageBoxes()[0].text, Common::GetMessageText("QVPY191  ;" + Path("payees.xlsx"), true));
    EXPECT_TRUE(desktop::TextDialogs().empty()) << "no password asked";
  }
  desktop::AnswerBox(IDYES);
  desktop::AnswerText("pw");
  desktop::AnswerText("pw");
  QVProperty p = Params(Path("payees.exlsx"));
  ASSERT_TRUE(QVFileTool::Export(Payees(), p));
  EXPECT_TRUE(kst::excel::IsEnciphered(kst_test::ReadFile(Path("payees.xlsx"))));
}

// Every export the tool offers reads back into an empty list, in each
// language setting: the enciphered workbook asks for its password at the
// import, under the name it was written and under its own extension.
TEST_F(FileToolTest, EveryExportTypeReadsBackInEveryCodePage) {
  const struct {
    UINT codePage;
    std::string name;
  } settings[] = {{936, GBK("陈大文 香港中环")}, {950, BIG5("陳大文 香港中環")}, {437, "CHAN TAI MAN CENTRAL"}};
  const struct {
    const char* exported;
    const char* imported;
    bool password;
  } types[] = {{"rt.xlsx", "rt.xlsx", false}, {"rt.xls", "rt.xls", false},  {"rt.txt", "rt.txt", false},
               {"rt.etxt", "rt.etxt", true},  {"rt.exlsx", "rt.xlsx", true}, {"rt.exls", "rt.xls", true}};
  for (const auto& setting : settings) {
    desktop::CurrentSettings().ansi_code_page = setting.codePage;
    const QVPropertyVector payees{{{"CRTSQN", "P0001"}, {"CRTACC", "0123456789012345"}, {"CRTNDR", setting.name}}};
    const std::string mappings = "CRTSQN|Payee No.,CRTACC|Account,CRTNDR|Name and address";
    for (const auto& type : types) {
      SCOPED_TRACE(std::to_string(setting.codePage) + " " + type.exported);
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      if (type.password) {
        desktop::AnswerText("pw");
        desktop::AnswerText("pw");
      }
      QVProperty p{{"_File", Path(type.exported)}, {"_FieldMappings", mappings}};
      ASSERT_TRUE(QVFileTool::Export(payees, p));
      if (std::string(type.exported) == "rt.xls") {
        std::ifstream written(Path("rt.xls"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}).substr(0, 8),
                  std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
            << "an Excel 97-2003 workbook";
      }
      // The clerk closes the program: the file is read as it was written.
      for (const auto& program : kst::excel::Applications()) program->workbooks.clear();
      if (type.password) desktop::AnswerText("pw");
      QVPropertyVector records;
      p = {{"_File", Path(type.imported)}, {"_FieldMappings", mappings}};
      ASSERT_TRUE(QVFileTool::Import(records, p, true));
      ASSERT_EQ(records.size(), 1u);
      for (const char* field : {"CRTSQN", "CRTACC", "CRTNDR"})
        EXPECT_EQ(records[0].GetValue(field), payees[0].GetValue(field)) << field;
    }
  }
  // Renamed to the open dialog's enciphered type; a wrong password, none.
  desktop::CurrentSettings().ansi_code_page = 936;
  fs::rename(Path("rt.xls"), Path("rt.exls"));
  QVPropertyVector records;
  QVProperty p{{"_File", Path("rt.exls")}, {"_FieldMappings", "CRTSQN|Payee No.,CRTACC|Account,CRTNDR|Name and address"}};
  desktop::ClearRecord();
  desktop::AnswerText("wrong");
  EXPECT_FALSE(QVFileTool::Import(records, p, true));
  EXPECT_EQ(Boxes(), std::vector<std::string>{GBK("密码错!")});
  desktop::ClearRecord();
  desktop::CancelTextDialog();
  EXPECT_FALSE(QVFileTool::Import(records, p, true));
  EXPECT_TRUE(Boxes().empty()) << "cancelled";
  desktop::AnswerText("pw");
  ASSERT_TRUE(QVFileTool::Import(records, p, true));
  EXPECT_EQ(records.size(), 1u);
}

// A quote never closed would take the rows after it into its cell: the
// review names the quote's line and column, its row holds its own line
// alone, and the rows it swallowed are not offered.
TEST_F(FileToolTest, AQuoteNeverClosedIsNamedAndTheRowsItSwallowedAreNotOffered) {
  std::ofstream(Path("open.csv"), std::ios::binary) << "CRTSQN,CRTACC\r\nP01,\"A01,X\r\nP02,A02\r\n";
  QVPropertyVector records;
  QVStringVector inexact;
  QVProperty p = Params(Path("open.csv"));
  ASSERT_TRUE(QVFileTool::Import(records, p, true, &inexact));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].GetValue("CRTSQN"), "P01");
  EXPECT_EQ(records[0].GetValue("CRTACC"), "A01,X");
  EXPECT_EQ(inexact, QVStringVector{Common::GetMessageText("QVPY193  ;2 ;2", true)});
}

// A heading line above the titles, as a workbook of the same layout may
// have: the titles are the first line that names them.
TEST_F(FileToolTest, AHeadingLineAboveTheTitlesIsPassedOver) {
  std::ofstream(Path("heading.csv"), std::ios::binary)
      << GBK("收款人名单（2026年12月）,\r\n收款人编号,收款人帐号\r\nP01,A01\r\n");
  QVPropertyVector records;
  QVStringVector inexact;
  QVProperty p = Params(Path("heading.csv"), "CRTSQN,CRTACC");
  ASSERT_TRUE(QVFileTool::Import(records, p, true, &inexact)) << testing::PrintToString(Boxes());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].GetValue("CRTSQN"), "P01");
  EXPECT_EQ(records[0].GetValue("CRTACC"), "A01");
  EXPECT_EQ(inexact, QVStringVector{""});
}

TEST_F(FileToolTest, EnciphedTextRoundTripsWithItsPassword) {
  desktop::AnswerText("pw");
  desktop::AnswerText("pw");
  QVProperty p = Params(Path("a.etxt"));
  ASSERT_TRUE(QVFileTool::Export(Payees(), p));
  EXPECT_EQ(kst_test::ReadFile(Path("a.etxt")).find("ZRK0000001"), std::string::npos);

  desktop::AnswerText("wrong");
  QVPropertyVector records;
  p = Params(Path("a.etxt"));
  EXPECT_FALSE(QVFileTool::Import(records, p, true));
  EXPECT_EQ(Boxes(), std::vector<std::string>{GBK("密码错!")});

  desktop::AnswerText("pw");
  p = Params(Path("a.etxt"));
  ASSERT_TRUE(QVFileTool::Import(records, p, true));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].GetValue("CRTACC"), "012-345");
}

TEST_F(FileToolTest, TextImportFillsFieldsFromTitlesOrTheirOwnNames) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"titles", GBK("收款人编号") + "," + GBK("收款人帐号") + "\r\n1,2"},
      {"field names", "CRTSQN,CRTACC\r\n1,2"},
  };
  for (const Case& c : cases) {
    std::ofstream(Path("in.csv"), std::ios::binary) << c.text;
    QVPropertyVector records = {{{"stale", "1"}}};
    QVProperty p = Params(Path("in.csv"), "CRTSQN,CRTACC");
    ASSERT_TRUE(QVFileTool::Import(records, p, true)) << c.name;
    ASSERT_EQ(records.size(), 1u) << c.name;
    EXPECT_EQ(records[0].GetValue("CRTSQN"), "1") << c.name;
    EXPECT_EQ(records[0].GetValue("CRTACC"), "2") << c.name;
  }
}

// An import whose rows are handed on as the file's table gives, row for
// row, the records and reasons of the import that makes them: mapped
// titles, a field's own column, short rows, a row refused for a cell of its
// own; and fails as it does, holding no row.
TEST_F(FileToolTest, AnImportHandedOnAsATableGivesTheRecordsOfTheImport) {
  const std::string titles = GBK("收款人编号") + "," + GBK("收款人帐号");
  struct Case {
    const char* name;
    std::string file, text, checks;
    bool ok;
  } cases[] = {
      {"rows of every length", "rows.csv", titles + "\r\n1,2\r\n3\r\n4,\"5\x01\"\r\n,6\r\n7,8,\r\n", "", true},
      {"a field's own name", "own.csv", "CRTSQN," + GBK("收款人帐号") + "\r\n1,2\r\n3\r\n", "CRTSQN", true},
      {"a workbook's", "rows.xlsx", "", "CRTSQN", true},
      {"checked and held", "held.txt", titles + "\r\n1,2\r\n3,4\x01\r\n5,6\r\n", "CRTSQN,CRTACC", true},
      {"checked and lacked", "lacked.txt", titles + "\r\n1,2\r\n3\r\n", "CRTSQN,CRTACC", false},
  };
  for (const Case& c : cases) {
    if (c.file.ends_with(".xlsx")) {
      QVProperty exported = Params(Path(c.file));
      ASSERT_TRUE(QVFileTool::Export(QVPropertyVector{Payees()[0], {{"CRTSQN", "ZRK0000002"}}}, exported));
    } else {
      std::ofstream(Path(c.file), std::ios::binary) << c.text;
    }
    desktop::ClearRecord();
    QVPropertyVector records{{{"stale", "1"}}};
    QVStringVector reasons;
    QVProperty p = Params(Path(c.file), c.checks);
    ASSERT_EQ(QVFileTool::Import(records, p, true, &reasons), c.ok) << c.name;
    const std::vector<std::string> boxes = Boxes();
    fs::remove(Path(c.file.substr(0, c.file.size() - 4) + "_template.xlsx"));

    desktop::ClearRecord();
    RecordRows rows(QVPropertyVector{{{"stale", "1"}}});
    QVStringVector tableReasons;
    QVProperty q = Params(Path(c.file), c.checks);
    ASSERT_EQ(QVFileTool::Import(rows, q, true, &tableReasons), c.ok) << c.name;
    EXPECT_EQ(Boxes(), boxes) << c.name;
    EXPECT_EQ(tableReasons, reasons) << c.name;
    QVPropertyVector made;
    rows.MoveInto(made);
    EXPECT_EQ(made, records) << c.name;
    if (c.ok) {
      EXPECT_FALSE(records.empty()) << c.name;
    }
    if (c.file == "rows.csv") {
      ASSERT_EQ(reasons.size(), 5u);
      EXPECT_EQ(reasons[2], Common::GetMessageText("QVPY171", {GBK("收款人帐号")}, true)) << "the refused row's";
    }
  }
}

// The box says what is missing and where the template is (a workbook,
// named so): the titles of checked columns the file lacks, no row (an
// empty file or workbook holds none, blank lines or rows of separators
// alone neither), the first row without a value of a column the file has
// (by its row in the file: the text's line, blank lines and the lines of
// a quoted line break counted, or the sheet's row), or a column no row
// fills, by its title.
TEST_F(FileToolTest, MissingFieldsFailTheImportAndLeaveATemplate) {
  struct Case {
    const char* name;
    std::string file, text, checks;
    bool ok;
    std::string templ;                     // the last four characters of the path give way
    std::string box;                       // the message code and its arguments before the template's path
    QVPropertyVector exported = Payees();  // a workbook's rows
  } cases[] = {
      {"a row lacks a checked field", "lack.csv", "CRTSQN,CRTACC\r\n1,2\r\n3,", "CRTSQN,CRTACC", false,
       "lack_template.xlsx", "QVPY144  ;3 ;" + GBK("收款人帐号") + " ;"},
      {"a row without its number", "nonumber.txt", GBK("收款人编号,收款人帐号") + "\r\n1,2\r\n3,4\r\n,5\r\n",
       "CRTSQN,CRTACC", false, "nonumber_template.xlsx", "QVPY144  ;4 ;" + GBK("收款人编号") + " ;"},
      {"after blank lines and a quoted line break", "blanks.txt",
       "\r\n" + GBK("收款人编号,收款人帐号") + "\r\n\r\n1,\"A\r\nB\"\n\r3,4\r\n\r\n,5\r\n", "CRTSQN,CRTACC", false,
       "blanks_template.xlsx", "QVPY144  ;9 ;" + GBK("收款人编号") + " ;"},
      {"a sheet's row below the logo", "rows.xlsx", "", "CRTSQN,CRTACC", false, "rows._template.xlsx",
       "QVPY144  ;9 ;" + GBK("收款人帐号") + " ;", QVPropertyVector{Payees()[0], {{"CRTSQN", "ZRK0000002"}}}},
      {"titles and no row", "titles.txt", GBK("收款人编号,收款人帐号") + "\r\n", "CRTSQN,CRTACC", false,
       "titles_template.xlsx", "QVPY143  ;"},
      {"empty file with checks", "empty.csv", "", "CRTSQN", false, "empty_template.xlsx", "QVPY143  ;"},
      {"blank lines alone", "blank.txt", " \r\n\r\n", "CRTSQN", false, "blank_template.xlsx", "QVPY143  ;"},
      {"separators alone", "commas.txt", ",,,,,\r\n,,,,,\r\n", "CRTSQN", false, "commas_template.xlsx", "QVPY143  ;"},
      {"an empty workbook", "nothing.xlsx", "", "CRTSQN", false, "nothing._template.xlsx", "QVPY143  ;", {}},
      {"empty file without checks", "empty2.csv", "", "", true, "empty2_template.xlsx", ""},
      {"a column the file lacks", "lack.xlsx", "", "CRTSQN,NOSUCH", false, "lack._template.xlsx", "QVPY149  ;NOSUCH ;"},
      {"a column no row fills", "unfilled.txt", "CRTSQN,CRTACC\r\n1,\r\n2,\r\n", "CRTSQN,CRTACC", false,
       "unfilled_template.xlsx", "QVPY172  ;" + GBK("收款人帐号") + " ;"},
  };
  for (const Case& c : cases) {
    if (c.file.ends_with(".xlsx") && c.exported.empty()) {
      std::string error;
      ASSERT_TRUE(kst_test::WriteWorkbook(Path(c.file), {}, error)) << error;
    } else if (c.file.ends_with(".xlsx")) {
      QVProperty exported = Params(Path(c.file));
      ASSERT_TRUE(QVFileTool::Export(c.exported, exported)) << c.name;
    } else {
      std::ofstream(Path(c.file), std::ios::binary) << c.text;
    }
    desktop::ClearRecord();
    QVPropertyVector records;
    QVProperty p = Params(Path(c.file), c.checks);
    EXPECT_EQ(QVFileTool::Import(records, p, true), c.ok) << c.name;
    EXPECT_TRUE(records.empty()) << c.name;
    const std::string templ = Path(c.templ);
    EXPECT_EQ(fs::exists(templ), !c.ok) << c.name;
    if (c.ok) continue;
    ASSERT_EQ(desktop::MessageBoxes().size(), 1u) << c.name;
    EXPECT_EQ(desktop::MessageBoxes()[0].flags, 64u) << c.name;
    // A workbook's box names the sheet read: the one it shows.
    EXPECT_EQ(desktop::MessageBoxes()[0].text,
              Common::GetMessageText(c.box + templ, true) +
                  (c.file.ends_with(".xlsx") ? Common::GetMessageText("QVPY198  ;Sheet1", true) : QVString()))
        << c.name;
    kst::excel::Workbook book;
    std::string error;
    ASSERT_TRUE(kst::excel::ReadWorkbookFile(templ, book, error)) << error;
    const auto& cells = book.sheets[0].cells;
    ASSERT_EQ(cells.size(), 2u) << c.name << ": one row of titles";
    EXPECT_EQ(kst::excel::ToUtf8(cells.at({2, 2}).text), "收款人帐号") << c.name;
  }
}

// The template's name may be a workbook of the user's: it is replaced only
// with a yes to its own question.
TEST_F(FileToolTest, AnExistingTemplateIsReplacedOnlyWithTheUsersYes) {
  std::ofstream(Path("lack.csv"), std::ios::binary) << "CRTSQN\r\n1";
  for (const int answer : {IDNO, IDYES}) {
    QVProperty own = Params(Path("lack_template.xlsx"));
    ASSERT_TRUE(QVFileTool::Export(Payees(), own));
    const std::string before = kst_test::ReadFile(Path("lack_template.xlsx"));
    desktop::ClearRecord();
    desktop::AnswerBox(IDOK);
    desktop::AnswerBox(answer);
    QVPropertyVector records;
    QVProperty p = Params(Path("lack.csv"), "CRTSQN,CRTACC");
    EXPECT_FALSE(QVFileTool::Import(records, p, true)) << answer;
    const auto boxes = desktop::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u) << answer;
    EXPECT_EQ(boxes[0].flags, 64u) << "what is missing, first";
    EXPECT_EQ(boxes[1].flags, 36u | MB_DEFBUTTON2) << "Enter keeps the template";
    EXPECT_EQ(boxes[1].text, Common::GetMessageText("KST0424  ;" + Path("lack_template.xlsx"), true));
    EXPECT_EQ(kst_test::ReadFile(Path("lack_template.xlsx")) == before, answer == IDNO) << answer;
  }
  // Unanswered, the box takes its default button: the clerk's Enter.
  const std::string filled = "filled in by the clerk";
  std::ofstream(Path("lack_template.xlsx"), std::ios::binary | std::ios::trunc) << filled;
  desktop::AnswerBox(IDOK);
  QVPropertyVector records;
  QVProperty p = Params(Path("lack.csv"), "CRTSQN,CRTACC");
  EXPECT_FALSE(QVFileTool::Import(records, p, true));
  EXPECT_EQ(kst_test::ReadFile(Path("lack_template.xlsx")), filled);
}

// A name without an extension loses nothing to the cut: the template goes
// beside the file, not into its parent folder.
TEST_F(FileToolTest, ATemplateBesideANameWithoutExtension) {
  kst_client::tally::DataFile file;
  file.type = "PAM";
  file.content = "CRTSQN=1\r\n";
  std::string error;
  ASSERT_TRUE(kst_client::tally::WriteDataFile(Path("x"), file, &error)) << error;
  QVPropertyVector records;
  QVProperty p = Params(Path("x"), "CRTSQN,CRTACC");
  EXPECT_FALSE(QVFileTool::Import(records, p, true));
  EXPECT_TRUE(fs::exists(Path("x_template.xlsx")));
}

// Without the client's logo the workbook is still written, and the log says
// what is missing.
TEST_F(FileToolTest, AMissingLogoIsLoggedAndTheWorkbookWritten) {
  Data().SetItem("SYS:LOCALFILE:IMGDIR", dir_.string() + "/");
  QVProperty p = Params(Path("nologo.xlsx"));
  ASSERT_TRUE(QVFileTool::Export(Payees(), p));
  EXPECT_TRUE(kst::excel::Applications().back()->workbooks.back()->sheets[0].pictures.empty());
  QVPropertyVector records;
  p = Params(Path("nologo.xlsx"), "CRTSQN,CRTACC");
  ASSERT_TRUE(QVFileTool::Import(records, p, true));
  EXPECT_EQ(records.size(), 1u);
  const std::string lines = kst_test::LogText(Path("kestrum.log"));
  EXPECT_NE(lines.find("[ERROR][Excelapp::ExportTable]the logo " + dir_.string() + "/logo.jpg is missing"),
            std::string::npos)
      << lines;
}

TEST_F(FileToolTest, WorkbookRoundTripAndOldFormats) {
  QVProperty p = Params(Path("w.xlsx"));
  ASSERT_TRUE(QVFileTool::Export(Payees(), p));
  QVPropertyVector records;
  p = Params(Path("w.xlsx"), "CRTSQN,CRTACC");
  ASSERT_TRUE(QVFileTool::Import(records, p, true));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].GetValue("CRTSQN"), "ZRK0000001");
  EXPECT_EQ(records[0].GetValue("CRTACC"), "012-345");

  const std::size_t programs = kst::excel::Applications().size();
  std::ofstream(Path("x.pam"), std::ios::binary) << "not a finance file";
  p = Params(Path("x.pam"));
  EXPECT_FALSE(QVFileTool::Import(records, p, true));
  EXPECT_FALSE(kst_client::tally::Calls().empty()) << "the old-format reader";
  EXPECT_EQ(kst::excel::Applications().size(), programs) << "not the spreadsheet program";
}

// A workbook's texts are Unicode and its numbers binary: a record holds a
// text as this code page converts it and a whole number as its digits. A
// cell that does not read as the workbook holds it (a character the code
// page has no form for, or only a best fit; a whole number of more than
// 15 digits) is named for its row, by its column's title, with why.
TEST_F(FileToolTest, AWorkbooksCellThatDoesNotReadAsItIsIsNamedForItsRow) {
  auto text = [](const char* place, const char* code) {
    return Common::GetMessageText("QVPY146", {"CRTACC", place, code}, true);
  };
  const std::string number = Common::GetMessageText("QVPY147  ;CRTACC", true);
  const std::string shown = Common::GetMessageText("QVPY148  ;CRTACC", true);
  const struct {
    const char* name;
    UINT codePage;
    kst_test::WorkbookCell cell;
    std::string read;
    std::string reason;
  } cases[] = {
      {"Chinese text", 936, u"陈大文", GBK("陈大文"), ""},
      {"an emoji", 936, u"EMOJI \U0001F600 NAME", "EMOJI ? NAME", text("7", "U+1F600")},
      {"a character with a best fit only", 936, u"TILDE \u223C NAME", "TILDE " + GBK("～") + " NAME", text("7", "U+223C")},
      {"a simplified-only character under 950", 950, u"简体们", kst::win32::FromWide(950, u"简体们"), text("1", "U+7B80")},
      {"traditional Chinese under 950", 950, u"陳大文", BIG5("陳大文"), ""},
      {"a whole number", 936, 81234567.0, "81234567", ""},
      {"fifteen digits", 936, 123456789012345.0, "123456789012345", ""},
      {"a fraction", 936, 1234.5, "1234.5", ""},
      {"sixteen digits", 936, 1000000000000000.0, "1E+15", number},
      {"nineteen digits", 936, 6222020200112233445.0, "6.22202020011223E+18", number},
      {"twenty digits", 936, 12345678901234567890.0, "1.23456789012346E+19", number},
      // Another program's file can hold a number no workbook shows.
      {"an infinite number", 936, std::numeric_limits<double>::infinity(), "", shown},
      {"a number that is none", 936, std::numeric_limits<double>::quiet_NaN(), "", shown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop::CurrentSettings().ansi_code_page = c.codePage;
    std::string error;
    ASSERT_TRUE(kst_test::WriteWorkbook(Path("cells.xlsx"),
                                        {{u"CRTSQN", u"CRTACC"}, {u"N1", c.cell}, {u"N2", u"CLEAN"}}, error))
        << error;
    QVPropertyVector records;
    QVStringVector inexact{"stale"};
    QVProperty p = Params(Path("cells.xlsx"), "CRTSQN,CRTACC");
    ASSERT_TRUE(QVFileTool::Import(records, p, true, &inexact));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].GetValue("CRTACC"), c.read);
    EXPECT_EQ(inexact, (QVStringVector{c.reason, ""}));
  }
}

// A workbook whose first sheet is empty and whose list is on the second,
// the sheet it shows: the list is read, the sheet named, and its hidden
// row is imported only through the review, which names it hidden.
TEST_F(FileToolTest, AWorkbookIsReadFromTheSheetItShowsAndItsHiddenRowGoesToTheReview) {
  auto text = [](const std::string& at, const std::string& v) {
    return "<c r='" + at + "' t='inlineStr'><is><t>" + v + "</t></is></c>";
  };
  std::ofstream(Path("shown.xlsx"), std::ios::binary) << kst_test::ZipParts(
      {{"xl/workbook.xml",
        "<workbook xmlns:r='r'><bookViews><workbookView activeTab='1'/></bookViews><sheets><sheet name='Empty' "
        "r:id='rId1'/><sheet name='List' r:id='rId2'/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id='rId1' Target='worksheets/sheet1.xml'/><Relationship Id='rId2' "
        "Target='worksheets/sheet2.xml'/></Relationships>"},
       {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"},
       {"xl/worksheets/sheet2.xml",
        "<worksheet><sheetData><row r='1'>" + text("A1", "CRTSQN") + text("B1", "CRTACC") + "</row><row r='2'>" +
            text("A2", "P1") + text("B2", "A1") + "</row><row r='3' hidden='1'>" + text("A3", "P2") +
            text("B3", "A2") + "</row></sheetData></worksheet>"}});
  QVPropertyVector records;
  QVStringVector inexact;
  QVProperty p = Params(Path("shown.xlsx"), "CRTSQN,CRTACC");
  ASSERT_TRUE(QVFileTool::Import(records, p, true, &inexact)) << (Boxes().empty() ? "" : Boxes()[0]);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].GetValue("CRTSQN"), "P2");
  EXPECT_EQ(p.GetValue("_Sheet"), "List");
  EXPECT_EQ(inexact, (QVStringVector{"", Common::GetMessageText("QVPY197  ;CRTSQN", true)}));
}

// A workbook whose shown sheet holds the titles and no row, its list on
// the first: the box that the rows are lacking names the sheet read, so
// the clerk sees where the import looked.
TEST_F(FileToolTest, TheTemplateBoxOfAWorkbookNamesTheSheetItRead) {
  auto text = [](const std::string& at, const std::string& v) {
    return "<c r='" + at + "' t='inlineStr'><is><t>" + v + "</t></is></c>";
  };
  const std::string titles = "<row r='1'>" + text("A1", "CRTSQN") + text("B1", "CRTACC") + "</row>";
  std::ofstream(Path("titles.xlsx"), std::ios::binary) << kst_test::ZipParts(
      {{"xl/workbook.xml",
        "<workbook xmlns:r='r'><bookViews><workbookView activeTab='1'/></bookViews><sheets><sheet name='Payees' "
        "r:id='rId1'/><sheet name='Titles' r:id='rId2'/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id='rId1' Target='worksheets/sheet1.xml'/><Relationship Id='rId2' "
        "Target='worksheets/sheet2.xml'/></Relationships>"},
       {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + titles + "<row r='2'>" + text("A2", "P1") +
                                        text("B2", "A1") + "</row></sheetData></worksheet>"},
       {"xl/worksheets/sheet2.xml", "<worksheet><sheetData>" + titles + "</sheetData></worksheet>"}});
  desktop::ClearRecord();
  QVPropertyVector records;
  QVProperty p = Params(Path("titles.xlsx"), "CRTSQN,CRTACC");
  EXPECT_FALSE(QVFileTool::Import(records, p, true));
  ASSERT_EQ(desktop::MessageBoxes().size(), 1u);
  EXPECT_EQ(desktop::MessageBoxes()[0].text, Common::GetMessageText("QVPY143  ;" + Path("titles._template.xlsx"), true) +
                                                 Common::GetMessageText("QVPY198  ;Titles", true));
}

// A hundred random payee lists of each kind (tests/payee_lists.h: people
// and companies with their addresses and banks at other banks, or people's
// names alone; 1 to 50 payees, each size twice) under English titles, each
// read under a language setting whose user may have it: every name,
// address and bank as written. A line of a name alone may read as well in
// the other Chinese code page: it goes to the review naming both readings,
// still as written. The counts are the test's properties.
TEST_F(FileToolTest, RandomPayeeListsAreReadAsWritten) {
  using kst_test::Script;
  const std::string mappings =
      "CRTSQN|Payee No.,CRTACC|Account,CRTNDR|Name and address,BNKNDR|Receiving bank,AGNNDR|Correspondent "
      "bank,C_BNKTYP|Bank type";
  const struct {
    const char* name;
    Script script;
    bool namesAlone;
    UINT written;
    UINT user;
  } kinds[] = {
      {"Big5UnderBig5", Script::kTraditional, false, 950, 950},
      {"GbkUnderGbk", Script::kSimplified, false, 936, 936},
      {"NamesInBig5UnderBig5", Script::kTraditional, true, 950, 950},
      {"NamesInGbkUnderGbk", Script::kSimplified, true, 936, 936},
      {"Big5UnderGbk", Script::kTraditional, false, 950, 936},
      {"Utf8UnderGbk", Script::kSimplified, false, CP_UTF8, 936},
      {"Utf8UnderBig5", Script::kTraditional, false, CP_UTF8, 950},
  };
  for (const auto& kind : kinds) {
    desktop::CurrentSettings().ansi_code_page = kind.user;
    int asWritten = 0, eitherCodePage = 0;
    const std::string other = TextEncoding::NameOf(kind.written == 936 ? 950 : 936);
    for (std::uint32_t seed = 0; seed < 100; ++seed) {
      kst_test::PayeeLists lists(seed);
      std::vector<kst_test::PayeeLine> lines = lists.List(kind.script, seed % 50 + 1);
      for (kst_test::PayeeLine& line : lines)
        if (kind.namesAlone) line = {line.number, line.account, lists.Person(kind.script), u"BANK", u"", u"Other bank"};
      std::ofstream(Path("list.txt"), std::ios::binary | std::ios::trunc)
          << kst_test::PayeeFileText(kst_test::kEnglishPayeeTitles, kind.written, lines, kind.written);
      QVPropertyVector records;
      QVStringVector inexact;
      QVProperty p{{"_File", Path("list.txt")}, {"_FieldMappings", mappings}};
      bool same = QVFileTool::Import(records, p, true, &inexact) && records.size() == lines.size();
      for (std::size_t i = 0; same && i < lines.size(); ++i) {
        const QVString name = kst::win32::FromWide(CP_ACP, lines[i].nameAndAddress);
        const bool alike = kind.namesAlone && kind.written != CP_UTF8 && !inexact[i].empty() &&
                           inexact[i].find(name) != QVString::npos && inexact[i].find(other) != QVString::npos;
        eitherCodePage += alike ? 1 : 0;
        same = (inexact[i].empty() || alike) && records[i].GetValue("CRTNDR") == name &&
               records[i].GetValue("BNKNDR") == kst::win32::FromWide(CP_ACP, lines[i].bank);
      }
      asWritten += same ? 1 : 0;
    }
    RecordProperty(kind.name, asWritten);
    RecordProperty(std::string(kind.name) + "ReviewedAsEither", eitherCodePage);
    EXPECT_EQ(asWritten, 100) << kind.name;
  }
}

// Files that move between a mainland office and a Hong Kong one: random
// GBK lists of 1 to 5 payees read under 950, Big5 ones under 936 and under
// the English setting (437: its language texts English, its machine's code
// page 936, as the shell sets it), with English titles and bank type. Each is read as written or shown to the clerk (the question
// of its two readings, answered by its default, the user's code page);
// none is read otherwise in silence. The counts are the test's properties.
TEST_F(FileToolTest, CrossOfficeListsAreReadAsWrittenOrShownToTheClerk) {
  using kst_test::Script;
  const std::string mappings =
      "CRTSQN|Payee No.,CRTACC|Account,CRTNDR|Name and address,BNKNDR|Receiving bank,AGNNDR|Correspondent "
      "bank,C_BNKTYP|Bank type";
  const struct {
    const char* name;
    Script script;
    UINT written;
    int charset;  // the language setting
    UINT user;    // its machine's code page
  } kinds[] = {{"GbkUnderBig5", Script::kSimplified, 936, 950, 950},
               {"Big5UnderGbk", Script::kTraditional, 950, 936, 936},
               {"Big5UnderEnglish", Script::kTraditional, 950, 437, 936}};
  for (const auto& kind : kinds) {
    kst_client::txr::SetCharset(kind.charset);
    desktop::CurrentSettings().ansi_code_page = kind.user;
    for (std::size_t size = 1; size <= 5; ++size) {
      int asWritten = 0, shown = 0, otherwise = 0;
      for (std::uint32_t seed = 0; seed < 100; ++seed) {
        kst_test::PayeeLists lists(seed * 7 + static_cast<std::uint32_t>(size));
        std::vector<kst_test::PayeeLine> lines = lists.List(kind.script, size);
        for (kst_test::PayeeLine& line : lines) line.bankType = u"Other bank";
        std::ofstream(Path("list.txt"), std::ios::binary | std::ios::trunc)
            << kst_test::PayeeFileText(kst_test::kEnglishPayeeTitles, kind.written, lines, kind.written);
        desktop::ClearRecord();
        QVPropertyVector records;
        QVStringVector inexact;
        QVProperty p{{"_File", Path("list.txt")}, {"_FieldMappings", mappings}};
        // As written: each character as the file means it, one the user's
        // code page lacks sent to the review.
        bool same = QVFileTool::Import(records, p, true, &inexact) && records.size() == lines.size();
        for (std::size_t i = 0; same && i < lines.size(); ++i)
          same = records[i].GetValue("CRTNDR") == kst::win32::FromWide(CP_ACP, lines[i].nameAndAddress) &&
                 records[i].GetValue("BNKNDR") == kst::win32::FromWide(CP_ACP, lines[i].bank);
        const bool asked = !desktop::MessageBoxes().empty();
        if (asked)
          ++shown;
        else if (same)
          ++asWritten;
        else
          ++otherwise;
      }
      const std::string name = std::string(kind.name) + std::to_string(size);
      RecordProperty(name + "AsWritten", asWritten);
      RecordProperty(name + "Shown", shown);
      RecordProperty(name + "Otherwise", otherwise);
      EXPECT_EQ(otherwise, 0) << name;
      EXPECT_GE(asWritten, 50) << name << ": the clerk is asked only where the file cannot tell";
    }
  }
  kst_client::txr::SetCharset(936);
}

// The previous version's export under 950, short: its titles in GBK, its
// one or two rows in Big5. The titles tell their own code page and are not
// weighed with the rows: the rows come back as written, and nobody is asked.
TEST_F(FileToolTest, Big5RowsUnderGbkTitlesAreWeighedWithoutTheTitles) {
  desktop::CurrentSettings().ansi_code_page = 950;
  const std::string mappings =
      "CRTSQN|Payee No.,CRTACC|Account,CRTNDR|Name and address,BNKNDR|Receiving bank,AGNNDR|Correspondent "
      "bank,C_BNKTYP|Bank type";
  QVFileTool::OtherLanguages languages;
  languages.title = [](std::u16string_view title) -> QVString {
    for (std::size_t i = 0; i < kst_test::kSimplifiedPayeeTitles.size(); ++i)
      if (title == kst_test::kSimplifiedPayeeTitles[i]) return kst::win32::FromWide(CP_UTF8, kst_test::kEnglishPayeeTitles[i]);
    return QVString();
  };
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    kst_test::PayeeLists lists(seed);
    std::vector<kst_test::PayeeLine> lines = lists.List(kst_test::Script::kTraditional, seed % 2 + 1);
    for (kst_test::PayeeLine& line : lines)
      line = {line.number, line.account, lists.Person(kst_test::Script::kTraditional), u"BANK", u"", u"Other bank"};
    std::ofstream(Path("old.txt"), std::ios::binary | std::ios::trunc)
        << kst_test::PayeeFileText(kst_test::kSimplifiedPayeeTitles, 936, lines, 950);
    desktop::ClearRecord();
    QVPropertyVector records;
    QVProperty p{{"_File", Path("old.txt")}, {"_FieldMappings", mappings}};
    ASSERT_TRUE(QVFileTool::Import(records, p, true, nullptr, &languages)) << seed;
    ASSERT_EQ(records.size(), lines.size()) << seed;
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(records[i].GetValue("CRTNDR"), kst::win32::FromWide(950, lines[i].nameAndAddress)) << seed;
    EXPECT_TRUE(desktop::MessageBoxes().empty()) << seed;
  }
}

// Own values asked for the bank type and bank line: each question written
// into `asked` with the row's fields as the call gives them; "Local" as a
// bank type is answered "Own local".
QVFileTool::OtherLanguages BankTypeAsked(std::vector<std::string>& asked) {
  QVFileTool::OtherLanguages languages;
  languages.fields = QVStringVector{"C_BNKTYP", "BNKNDR"};
  languages.value = [&asked](const QVString& field, std::u16string_view value, const QVProperty& row) -> QVString {
    std::string fields;
    for (const auto& [name, text] : row) fields += " " + name + "=" + text;
    asked.push_back(field + " " + kst::win32::FromWide(CP_UTF8, value) + ":" + fields);
    return field == "C_BNKTYP" && value == u"Local" ? QVString("Own local") : QVString();
  };
  return languages;
}

// The run's own value of a field is asked with the row's fields as its
// cells give them (and an own value taken before in the row), never with
// a field of another row: a row that stops short of a column lacks it.
TEST_F(FileToolTest, AnOwnValueIsAskedWithItsRowsFieldsAlone) {
  const std::string mappings = "CRTSQN|Payee No.,BNKNDR|Receiving bank,C_BNKTYP|Bank type";
  std::ofstream(Path("short.txt"), std::ios::binary)
      << "Payee No.,Receiving bank,Bank type\r\nP01, BANK A ,Local\r\nP02,BANK B\r\nP03,BANK C,Other\r\n";
  std::vector<std::string> asked;
  QVFileTool::OtherLanguages languages = BankTypeAsked(asked);
  QVPropertyVector records;
  QVProperty p{{"_File", Path("short.txt")}, {"_FieldMappings", mappings}};
  QVFileTool::Import(records, p, true, nullptr, &languages);
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "C_BNKTYP Local: BNKNDR=BANK A CRTSQN=P01 C_BNKTYP=Local",
                       "BNKNDR BANK A: BNKNDR=BANK A CRTSQN=P01 C_BNKTYP=Own local",
                       "BNKNDR BANK B: BNKNDR=BANK B CRTSQN=P02",
                       "C_BNKTYP Other: BNKNDR=BANK C CRTSQN=P03 C_BNKTYP=Other",
                       "BNKNDR BANK C: BNKNDR=BANK C CRTSQN=P03 C_BNKTYP=Other",
                   }));
}

// A field two columns name holds the later column's cell when an own
// value is asked, and the earlier one's in a row that stops short of the
// later column; the own value taken stands for the field in the rest of
// the row.
TEST_F(FileToolTest, AFieldTwoColumnsNameHoldsTheLastCellTheRowHasWhenAsked) {
  const std::string mappings = "CRTSQN|Payee No.,BNKNDR|Receiving bank,C_BNKTYP|Bank type|Type";
  std::ofstream(Path("twice.txt"), std::ios::binary)
      << "Payee No.,Bank type,Receiving bank,Type\r\nP01,Local,BANK A,Other\r\nP02,Local,BANK B\r\n"
         "P03,Other,BANK C,Local\r\nP04\r\n";
  std::vector<std::string> asked;
  QVFileTool::OtherLanguages languages = BankTypeAsked(asked);
  QVPropertyVector records;
  QVProperty p{{"_File", Path("twice.txt")}, {"_FieldMappings", mappings}};
  QVFileTool::Import(records, p, true, nullptr, &languages);
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "C_BNKTYP Local: BNKNDR=BANK A CRTSQN=P01 C_BNKTYP=Other",
                       "BNKNDR BANK A: BNKNDR=BANK A CRTSQN=P01 C_BNKTYP=Own local",
                       "C_BNKTYP Local: BNKNDR=BANK B CRTSQN=P02 C_BNKTYP=Local",
                       "BNKNDR BANK B: BNKNDR=BANK B CRTSQN=P02 C_BNKTYP=Own local",
                       "C_BNKTYP Other: BNKNDR=BANK C CRTSQN=P03 C_BNKTYP=Local",
                       "BNKNDR BANK C: BNKNDR=BANK C CRTSQN=P03 C_BNKTYP=Local",
                   }));
}

// A GBK list with one line appended by a UTF-8 program is refused, naming
// that line: read in GBK it would be other characters in silence.
TEST_F(FileToolTest, AFileOfTwoEncodingsIsRefusedNamingTheFirstLineThatDiffers) {
  const std::string mappings = "CRTSQN|Payee No.,CRTACC|Account,CRTNDR|Name and address,C_BNKTYP|Bank type";
  std::ofstream(Path("two.txt"), std::ios::binary)
      << "Payee No.,Account,Name and address,Bank type\r\nP01,A01," + GBK("陈大文 深圳") + ",Other bank\r\nP02,A02," +
             GBK("李小梅") + ",Other bank\r\nP03,A03," + kst::win32::FromWide(CP_UTF8, u"张伟") + ",Other bank\r\n";
  QVPropertyVector records;
  QVProperty p{{"_File", Path("two.txt")}, {"_FieldMappings", mappings}};
  EXPECT_FALSE(QVFileTool::Import(records, p, true));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(Boxes(), std::vector<std::string>{Common::GetMessageText("QVPY196", {"4", "UTF-8", "GBK"}, false)});
}

// A line appended from a file of the other language setting: Big5 廖傑
// reads in GBK as 郭城, GBK 郭明 in Big5 as 廖隴, as plausible alone as
// the line as written. The file's other lines decide the file's code page,
// not that line's: it goes to the review with both readings, under either
// language setting; the file's own lines are read as written.
TEST_F(FileToolTest, ALineReadingAlikeInTheOtherCodePageGoesToTheReviewWithBothReadings) {
  const std::string mappings = "CRTSQN|Payee No.,CRTACC|Account,CRTNDR|Name and address";
  const struct {
    UINT written, appended;
    std::u16string first, second, appendedName, misread;
  } files[] = {
      {936, 950, u"王大明 北京市中山路100室", u"李小梅 上海市南京路8弄", u"廖傑", u"郭城"},
      {950, 936, u"陳大文 香港灣仔告士打道128號", u"李小梅 九龍旺角彌敦道600號", u"郭明", u"廖隴"},
  };
  for (const auto& f : files) {
    for (const UINT user : {936u, 950u}) {
      SCOPED_TRACE(std::to_string(f.written) + " with a line in " + std::to_string(f.appended) + " under " +
                   std::to_string(user));
      desktop::CurrentSettings().ansi_code_page = user;
      kst_client::txr::SetCharset(static_cast<int>(user));
      ASSERT_EQ(kst::win32::ToWide(f.written, kst::win32::FromWide(f.appended, f.appendedName)), f.misread);
      std::ofstream(Path("mixed.txt"), std::ios::binary | std::ios::trunc)
          << "Payee No.,Account,Name and address\r\nP01,A01," + kst::win32::FromWide(f.written, f.first) +
                 "\r\nP02,A02," + kst::win32::FromWide(f.written, f.second) + "\r\nP03,A03," +
                 kst::win32::FromWide(f.appended, f.appendedName) + "\r\n";
      desktop::ClearRecord();
      QVPropertyVector records;
      QVStringVector inexact;
      QVProperty p{{"_File", Path("mixed.txt")}, {"_FieldMappings", mappings}};
      ASSERT_TRUE(QVFileTool::Import(records, p, true, &inexact));
      EXPECT_TRUE(desktop::MessageBoxes().empty()) << "the file's other lines tell its code page";
      ASSERT_EQ(records.size(), 3u);
      EXPECT_EQ(records[0].GetValue("CRTNDR"), kst::win32::FromWide(CP_ACP, f.first));
      EXPECT_EQ(records[1].GetValue("CRTNDR"), kst::win32::FromWide(CP_ACP, f.second));
      const QVString reason =
          Common::GetMessageText("KSTR008",
                                 {"4", TextEncoding::NameOf(f.written), kst::win32::FromWide(CP_ACP, f.misread),
                                  TextEncoding::NameOf(f.appended), kst::win32::FromWide(CP_ACP, f.appendedName)},
                                 true);
      EXPECT_EQ(inexact, (QVStringVector{"", "", reason}));
      RecordProperty("reason" + std::to_string(f.written) + "under" + std::to_string(user),
                     kst::win32::FromWide(CP_UTF8, kst::win32::ToWide(CP_ACP, reason)));
    }
  }
  kst_client::txr::SetCharset(936);
}

// A Hong Kong character (邨, Big5-HKSCS 90 68) that the Big5 table keeps
// as a private-use code would be stored under 936 as a user-defined GBK
// code, no character on another machine: its row goes to the review.
TEST_F(FileToolTest, AHongKongCharacterGbkStoresOnlyAsAPrivateCodeGoesToTheReview) {
  desktop::CurrentSettings().ansi_code_page = 936;
  const std::string mappings = "CRTSQN|Payee No.,CRTACC|Account,CRTNDR|Name and address";
  std::ofstream(Path("hk.txt"), std::ios::binary)
      << "Payee No.,Account,Name and address\r\nP01,A01," + BIG5("陳大文 香港灣仔告士打道128號祥豐大廈15樓") +
             "\r\nP02,A02," + BIG5("李") + "\x90\x68 " + BIG5("香港灣仔") + "\r\n";
  QVPropertyVector records;
  QVStringVector inexact;
  QVProperty p{{"_File", Path("hk.txt")}, {"_FieldMappings", mappings}};
  ASSERT_TRUE(QVFileTool::Import(records, p, true, &inexact));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].GetValue("CRTNDR"), kst::win32::FromWide(936, u"陳大文 香港灣仔告士打道128號祥豐大廈15樓"));
  EXPECT_EQ(inexact, (QVStringVector{"", Common::GetMessageText("KSTR007", {"Name and address", "2", "U+E473"}, true)}));
}

// The clerk chooses a reading: the question names both code pages and
// shows each reading of the lines they part on; Yes (the default) reads
// in the user's code page, No in the other, Cancel reads nothing.
TEST_F(FileToolTest, TheClerkChoosesTheReadingOfAFileThatCannotTell) {
  desktop::CurrentSettings().ansi_code_page = 950;
  // Common characters in both code pages, and no family name in either.
  std::ofstream(Path("tie.txt"), std::ios::binary)
      << "Payee No.,Account,Name and address\r\nP01,A01," + GBK("春花") + "\r\nP02,A02,NAME\r\n";
  const std::string mappings = "CRTSQN|Payee No.,CRTACC|Account,CRTNDR|Name and address";
  const struct {
    int answer;
    bool read;
    std::u16string name;
  } answers[] = {{IDNO, true, u"春花"}, {IDYES, true, u"景豪"}, {IDCANCEL, false, u""}};
  for (const auto& a : answers) {
    desktop::ClearRecord();
    desktop::AnswerBox(a.answer);
    QVPropertyVector records;
    QVProperty p{{"_File", Path("tie.txt")}, {"_FieldMappings", mappings}};
    EXPECT_EQ(QVFileTool::Import(records, p, true), a.read) << a.answer;
    const auto boxes = desktop::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << a.answer;
    EXPECT_EQ(boxes[0].flags, 35u) << "Yes, the user's code page, is the default";
    const std::string lines = "\r\n" + Common::GetMessageText("QVPY195", {"2", "Big5", BIG5("景豪"), "GBK", BIG5("春花")}, true);
    EXPECT_EQ(boxes[0].text, Common::GetMessageText("QVPY194", {"Big5", "GBK", lines}, true));
    RecordProperty("question", kst::win32::FromWide(CP_UTF8, kst::win32::ToWide(950, boxes[0].text)));
    if (a.read) {
      ASSERT_EQ(records.size(), 2u);
      EXPECT_EQ(records[0].GetValue("CRTNDR"), kst::win32::FromWide(950, a.name)) << a.answer;
    } else {
      EXPECT_TRUE(records.empty());
    }
  }
}

// A file of many lines the readings part on shows the first few of them in
// the question, not every one: the box has to fit on a screen.
TEST_F(FileToolTest, TheQuestionOfTheReadingShowsTheFirstFewLinesThatDiffer) {
  desktop::CurrentSettings().ansi_code_page = 950;
  std::string file = "Payee No.,Account,Name and address\r\n";
  for (int i = 1; i <= 7; ++i) file += "P0" + std::to_string(i) + ",A01," + GBK("春花") + "\r\n";
  std::ofstream(Path("many.txt"), std::ios::binary) << file;
  desktop::AnswerBox(IDCANCEL);
  QVPropertyVector records;
  QVProperty p{{"_File", Path("many.txt")}, {"_FieldMappings", "CRTSQN|Payee No.,CRTACC|Account,CRTNDR|Name and address"}};
  EXPECT_FALSE(QVFileTool::Import(records, p, true));
  const auto boxes = desktop::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  std::string lines;
  for (int line = 2; line <= 6; ++line)
    lines += "\r\n" + Common::GetMessageText("QVPY195", {std::to_string(line), "Big5", BIG5("景豪"), "GBK", BIG5("春花")}, true);
  EXPECT_EQ(boxes[0].text, Common::GetMessageText("QVPY194", {"Big5", "GBK", lines}, true));
}

// Every reason the spreadsheet program gives for not opening a workbook is
// told in the user's language: under 437 in the program's own words, under
// 936 and 950 in theirs. A workbook it does not open (a damaged one, an
// Excel 5/95 one, an .xls with a password) fails the import with that
// reason's message, and nothing is read.
TEST_F(FileToolTest, AWorkbookTheProgramDoesNotOpenIsToldInTheUsersLanguage) {
  namespace excel = kst::excel;
  for (const std::string reason :
       {excel::kNotAWorkbook, excel::kOlderVersion, excel::kXlsPassword, excel::kNeedsPassword, excel::kTooManyCells,
        excel::kCellTooLong, excel::kTooMuchText, excel::kPartTooLarge, excel::kNoMemory, excel::kNoReader}) {
    SCOPED_TRACE(reason);
    const char* code = Excelapp::RefusalCode(reason);
    ASSERT_NE(code, nullptr);
    kst_client::txr::SetCharset(437);
    EXPECT_EQ(Common::GetMessageText(code, false), reason);
    for (const int charset : {936, 950}) {
      kst_client::txr::SetCharset(charset);
      const std::string text = Common::GetMessageText(code, false);
      EXPECT_NE(text, code);
      EXPECT_NE(text, reason);
    }
  }
  kst_client::txr::SetCharset(936);
  EXPECT_EQ(Excelapp::RefusalCode("Subscript out of range"), nullptr);

  namespace xls = kst_test::xls_detail;
  std::string locked;
  xls::Record(locked, 0x0809, xls::Bof(0x0005));
  xls::Record(locked, 0x002F, std::string(54, '\1'));
  const struct {
    const char* file;
    std::string bytes;
    const char* code;
  } files[] = {
      {"damaged.xlsx", "PK\x03\x04 not a workbook", "QVPY173"},
      {"excel95.xls", kst_test::XlsWorkbook({{u"S", {{0, 0, std::u16string(u"Title")}}}}, u"Book"), "QVPY174"},
      {"locked.xls", xls::Compound(locked), "QVPY175"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    std::ofstream(Path(f.file), std::ios::binary) << f.bytes;
    QVPropertyVector records{{{"stale", "1"}}};
    QVProperty p = Params(Path(f.file), "CRTSQN,CRTACC");
    try {
      QVFileTool::Import(records, p, true);
      ADD_FAILURE() << "read";
    } catch (const TException& e) {
      EXPECT_EQ(e.Message, f.code);
    }
    EXPECT_TRUE(records.empty());
  }
}

TEST_F(FileToolTest, TitlesWrittenAsMessageCodesAreLocalised) {
  kst_client::txr::SetMessage(936, "QVFR013", GBK("详情"));
  QVProperty p{{"_File", Path("m.csv")}, {"_FieldMappings", "CRTSQN|QVFR013"}};
  ASSERT_TRUE(QVFileTool::Export(Payees(), p));
  EXPECT_EQ(kst_test::ReadFile(Path("m.csv")), GBK("详情") + "\r\nZRK0000001\r\n");
  QVPropertyVector records;
  ASSERT_TRUE(QVFileTool::Import(records, p, true));
  EXPECT_EQ(records[0].GetValue("CRTSQN"), "ZRK0000001");
}

// A folder chosen for the file is told as one: nothing is read, no
// template is written. The name goes into the text whole, " ;" and all.
TEST_F(FileToolTest, AFolderChosenForTheFileIsToldAndNothingRead) {
  for (const std::string name : {"folder", "folder.txt", "a ;b"}) {
    SCOPED_TRACE(name);
    fs::create_directories(Path(name));
    desktop::ClearRecord();
    desktop::ChooseFile(Path(name));
    QVPropertyVector records{{{"stale", "1"}}};
    QVProperty p = Params("", "CRTSQN,CRTACC");
    EXPECT_FALSE(QVFileTool::Import(records, p, true));
    EXPECT_EQ(Boxes(), std::vector<std::string>{GBK("所选的 ") + Path(name) +
                                                GBK(" 是文件夹，不是文件，未读取任何内容。请选择一个文件。")});
    EXPECT_EQ(desktop::MessageBoxes()[0].flags, 16u);
    EXPECT_TRUE(kst_client::tally::Calls().empty()) << "no reader";
    EXPECT_FALSE(fs::exists(Path("folder_template.xlsx")));
  }
}

TEST_F(FileToolTest, FilesThatCannotBeWrittenOrReadAreReported) {
  QVProperty p = Params(Path("no ;such/a.csv"));
  EXPECT_FALSE(QVFileTool::Export(Payees(), p));
  EXPECT_EQ(Boxes(), std::vector<std::string>{GBK("列表无法保存到 ") + Path("no ;such/a.csv") + GBK("。") +
                                              std::strerror(ENOENT)});
  EXPECT_EQ(desktop::MessageBoxes()[0].flags, 16u);

  desktop::ClearRecord();
  QVPropertyVector records;
  for (const char* missing : {"none.csv", "none.xlsx", "none.xls", "none.exlsx"}) {
    desktop::ClearRecord();
    p = Params(Path(missing));
    EXPECT_FALSE(QVFileTool::Import(records, p, true)) << missing;
    EXPECT_EQ(Boxes(), std::vector<std::string>{Common::GetMessageText("QVFR010", false)}) << missing;
  }

  p = Params(Path("a.doc"));
  EXPECT_FALSE(QVFileTool::Export(Payees(), p)) << "no format for the extension";
}

// A name typed as an enciphered workbook's ("x.exls") in the .xlsx save
// dialog, which lists no such type and gives it its proposed one, is
// written enciphered under the name typed, never as a plain workbook
// "x.exls.xlsx".
TEST_F(FileToolTest, AnEncipheredNameGivenToAPlainSaveDialogIsWrittenEnciphered) {
  kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Office\\12.0\\Excel\\InstallRoot", "path",
                           "C:\\Office12\\");
  desktop::ChooseFile(Path("x.exls"));
  desktop::AnswerText("pw");
  desktop::AnswerText("pw");
  QVProperty p = Params("");
  ASSERT_TRUE(QVFileTool::Export(Payees(), p));
  EXPECT_EQ(p.GetValue("_File"), Path("x.exls"));
  EXPECT_FALSE(fs::exists(Path("x.exls.xlsx")));
  kst::excel::Workbook read;
  std::string error;
  EXPECT_FALSE(kst::excel::ReadWorkbookFile(Path("x.xls"), read, error)) << "enciphered";
  EXPECT_TRUE(kst::excel::ReadWorkbookFile(Path("x.xls"), read, error, "pw")) << error;
}

// A text export ends its last row with CR LF, as its other rows; an
// enciphered text that cannot be written tells the system's reason.
TEST_F(FileToolTest, ATextExportEndsItsLastRowAndAnUnwrittenOneTellsWhy) {
  QVProperty p = Params(Path("a.txt"));
  ASSERT_TRUE(QVFileTool::Export(Payees(), p));
  std::ifstream in(Path("a.txt"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos) << "no empty row";

  desktop::ClearRecord();
  desktop::AnswerText("pw");
  desktop::AnswerText("pw");
  p = Params(Path("no such/a.etxt"));
  EXPECT_FALSE(QVFileTool::Export(Payees(), p));
  EXPECT_EQ(Boxes(), std::vector<std::string>{GBK("列表无法保存到 ") + Path("no such/a.etxt") + GBK("。") +
                                              std::strerror(ENOENT)});
}

}  // namespace
