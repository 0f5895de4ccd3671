/*
 * Checks the window helpers against the desktop, language and print libraries the tests bind:
 * combo fills from code tables in code order, the reverse currency lookup, combo copies, the
 * owner-form search, and printing and saving a list view with their error boxes. The fixture gives
 * each test a form with one combo and one list view on it, plus host globals that TearDown
 * releases. A test first puts tables into kst_client::kv and messages into kst_client::txr, then
 * calls a helper, then checks what the desktop or print library recorded.
 */
#include "hk/services/hk_window_helpers.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/outform/outform.h"
#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "documents/qv_print.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/std_controls.h"
#include "platform/win32/libraries.h"
#include "tests/file_contents.h"
#include "tests/host_services_support.h"

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Each test gets a fresh form, combo box and list view, all parented on form_.
class WindowHelpers : public ::testing::Test {
 protected:
  // Host services and the language come first, because the globals and message lookups below
  // depend on them; the messages are set under code page 936, the one the helpers are checked
  // under.
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage();
    g_SysInfo = new SysInfo;
    g_SysProperty = new TSysProperty("Kestrum");
    combo_ = new TQVComboBoxEx(&form_);
    list_ = new TQVListView(&form_);
    kst_client::txr::SetMessage(936, "KST0123", "Pending requests");
    kst_client::txr::SetMessage(936, "QVAC061", "Text files (*.txt)|*.txt");
    kst_client::txr::SetMessage(936, "QVBT001", "Local bank");
    kst_client::txr::SetMessage(936, "QVBT002", "Other bank");
  }
  // Deletes the globals that SetUp created and sets them to nullptr, so no later test sees an
  // earlier test's SysInfo or property object.
  void TearDown() override {
    delete g_SysProperty;
    g_SysProperty = nullptr;
    delete g_SysInfo;
    g_SysInfo = nullptr;
  }
  // Reads the combo's item texts into a plain vector so that a whole list can be compared in one
  // EXPECT_EQ.
  static Texts ItemsOf(const TQVComboBoxEx& combo) {
    Texts out;
    for (int i = 0; i < combo.Items()->Count(); ++i) out.push_back(combo.Items()->Strings(i));
    return out;
  }
  // Builds two columns and three rows; "A; B" puts field A in the first column and B in the
  // second, so each row reads as 1/x, 2/y or 3/z.
  void FillList() {
    list_->Columns()->Add()->SetCaption("No");
    list_->Columns()->Add()->SetCaption("Name");
    list_->Add(QVPropertyVector{QVProperty{{"A", "1"}, {"B", "x"}}, QVProperty{{"A", "2"}, {"B", "y"}},
                                QVProperty{{"A", "3"}, {"B", "z"}}},
               "A; B");
  }

  TForm form_{nullptr};
  TQVComboBoxEx* combo_ = nullptr;
  TQVListView* list_ = nullptr;
};

// Both tables are stored out of code order, so a fill that lists them as stored fails these
// checks.
TEST_F(WindowHelpers, CodeListsInCodeOrder) {
  // Codes in byte order: "02" < "10" < "9"; a second table is empty.
  kst_client::kv::Data().SetIni("SYS:PROP:HOSTPARAM",
                                "[NCCRTCCY]\r\n9=QVBT002\r\n02=QVBT001\r\n10=" + GBK("港币") + "\r\n[NCKSTCOD]\r\nB=Two\r\nA=One\r\n");
  kst_client::kv::Data().SetIni("SYS:PROP:SYSPARAM", "[BANKTYPE]\r\n1=QVBT002\r\n0=QVBT001\r\n");
  // Each case gives a fill, the texts it must leave and the index it must select (-1 means nothing
  // selected).
  struct Case {
    const char* name;
    void (*fill)(TQVComboBoxEx&);
    Texts items;
    int index;
  } cases[] = {
      {"host codes", [](TQVComboBoxEx& c) { HKCommon::FillHostCodeList(c, "NCKSTCOD"); }, {"One", "Two"}, -1},
      {"empty host section", [](TQVComboBoxEx& c) { HKCommon::FillHostCodeList(c, "NOSUCH"); }, {}, -1},
      {"bank types", [](TQVComboBoxEx& c) { HKCommon::FillBankTypeList(c); }, {"Local bank", "Other bank"}, 0},
      {"currencies", [](TQVComboBoxEx& c) { HKCommon::FillCrtCcyList(c, false); },
       {"Local bank", GBK("港币"), "Other bank"}, 0},
      {"currencies with a blank", [](TQVComboBoxEx& c) { HKCommon::FillCrtCcyList(c, true); },
       {"", "Local bank", GBK("港币"), "Other bank"}, 0},
      {"empty table with a blank", [](TQVComboBoxEx& c) { HKCommon::FillHkAccCcyList(c, true); }, {""}, 0},
      {"empty table", [](TQVComboBoxEx& c) { HKCommon::FillHkAccCcyList(c, false); }, {}, -1},
      {"empty deposit terms", [](TQVComboBoxEx& c) { HKCommon::FillDepositTermList(c); }, {}, -1},
  };
  // Before each case the combo holds "stale" with no selection, so a fill that appends without
  // clearing, or leaves the index alone, is caught.
  for (const Case& c : cases) {
    combo_->Items()->Clear();
    combo_->Items()->Add("stale");
    combo_->SetItemIndex(-1);
    c.fill(*combo_);
    EXPECT_EQ(ItemsOf(*combo_), c.items) << c.name;
    EXPECT_EQ(combo_->ItemIndex(), c.index) << c.name;
  }
  // A shown currency text back to its code, through the same localisation.
  for (const auto& [shown, code] : {std::pair<std::string, std::string>{"Other bank", "9"}, {GBK("港币"), "10"},
                                    {"Local bank", "02"}, {"QVBT002", ""}, {"", ""}})
    EXPECT_EQ(HKCommon::GetCrtCcyCode(shown), code) << shown;
  // Tables are read afresh at every fill.
  kst_client::kv::Data().SetIni("SYS:PROP:HOSTPARAM", "[NCDPSTXT]\r\n03=QVBT001\r\n");
  // Only the table changed since the last fill, so the single "03" item proves the fill reads the
  // table again.
  HKCommon::FillDepositTermList(*combo_);
  EXPECT_EQ(ItemsOf(*combo_), (Texts{"Local bank"}));
  EXPECT_EQ(combo_->ItemIndex(), 0);
}

// With an empty vector the blank goes into the caller's vector as well as the combo, and it is
// selected as index 0.
TEST_F(WindowHelpers, ComboItemsSplitAndCopy) {
  QVStringVector items;
  HKCommon::FillComboItems(*combo_, items);
  EXPECT_EQ(Texts(items.begin(), items.end()), Texts{""});
  EXPECT_EQ(ItemsOf(*combo_), Texts{""});
  EXPECT_EQ(combo_->ItemIndex(), 0);

  // With "a" already in the vector the blank is appended after it, giving {"a", ""}.
  items = QVStringVector();
  items.push_back("a");
  HKCommon::FillComboItems(*combo_, items);
  EXPECT_EQ(Texts(items.begin(), items.end()), (Texts{"a", ""}));

  // The target's own "old" item and its selection must be replaced, not kept ahead of the copied
  // texts.
  TQVComboBoxEx target(&form_);
  target.Items()->Add("old");
  target.SetItemIndex(0);
  HKCommon::CopyComboItems(*combo_, target);
  EXPECT_EQ(ItemsOf(target), (Texts{"a", ""}));

  QVStringVector codes;
  QVStringVector texts;
  // "stale" must be gone afterwards, so the split clears both vectors first; it then lists them by
  // code, "a" before "b", though the table holds "b" first.
  codes.push_back("stale");
  HKCommon::SplitCodeTable(QVProperty{{"b", "B"}, {"a", "A"}}, codes, texts);
  EXPECT_EQ(Texts(codes.begin(), codes.end()), (Texts{"a", "b"}));
  EXPECT_EQ(Texts(texts.begin(), texts.end()), (Texts{"A", "B"}));
}

// The walk goes up through the parents, passing two panels (whose class names hold neither word)
// before it reaches form_. A panel with no parent gives nullptr.
TEST_F(WindowHelpers, OwnerFormIsTheNearestFormOrFrame) {
  TPanel panel(&form_);
  panel.SetParent(&form_);
  TPanel inner(&form_);
  inner.SetParent(&panel);
  EXPECT_EQ(HKCommon::GetOwnerForm(&inner), &form_);
  EXPECT_EQ(HKCommon::GetOwnerForm(&form_), &form_);
  TPanel loose(nullptr);
  EXPECT_EQ(HKCommon::GetOwnerForm(&loose), nullptr);
}

TEST_F(WindowHelpers, PrintingTheSelectedRowsOrAll) {
  FillList();
  list_->Items()->Item(1)->SetSelected(true);
  // Before the print library is bound the preview throws: one error box.
  HKCommon::PrintListView(*list_, "A; B", "VIDOZE_HANDLE");
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  // Masking with 0xF0 keeps the Win32 icon bits, and 0x10 is MB_ICONERROR, so this was an error
  // box.
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].flags & 0xF0u, 0x10u);

  kst::clock::SetLocal(2024, 3, 5, 14, 7, 9);
  kst_client::kv::Data().SetItem("SYS:BASE:SERVERTIMEDIFFERENT", "0");
  kst_client::kv::Data().SetItem("SYS:CORP:CORPTYPE", "C");
  kst_client::kv::Data().SetItem("SYS:CORP:RELNBR", "0001");
  kst_client::kv::Data().SetRecordField("SYS:CORP:PROPCORPS", "0001", "Island Trading");
  kst_client::outform::Register();
  QVPrint::BindLibrary(LoadLibraryA("Outform.Dll"));
  // Row index 1 is the only selected row, so only its fields go to the job: A=2, B=y.
  HKCommon::PrintListView(*list_, "A; B", "VIDOZE_HANDLE");
  // If no job was made, the last box's text is printed to show why the preview failed.
  ASSERT_EQ(kst_client::outform::Jobs().size(), 1u) << kst::desktop::MessageBoxes().back().text;
  const auto& job = kst_client::outform::Jobs()[0];
  EXPECT_EQ(job.template_name, "VIDOZE_HANDLE");
  ASSERT_EQ(job.rows.size(), 1u);
  EXPECT_EQ(job.rows[0], (kst_client::outform::Pairs{{"A", "2"}, {"B", "y"}}));
  // The title is the text of the default message KST0123, set in SetUp as "Pending requests".
  EXPECT_NE(job.header_text.find("TITLE=Pending requests"), std::string::npos) << job.header_text;

  // Every row, whatever is selected, when the window asks for all of them.
  HKCommon::PrintListView(*list_, "A", "VIDOZE_FXRATE", true);
  ASSERT_EQ(kst_client::outform::Jobs().size(), 2u);
  EXPECT_EQ(kst_client::outform::Jobs()[1].rows,
            (std::vector<kst_client::outform::Pairs>{{{"A", "1"}}, {{"A", "2"}}, {{"A", "3"}}}));

  // When the preview fails, the box must show the exception's own text.
  kst_client::outform::FailPreview("printer gone");
  HKCommon::PrintListView(*list_, "A; B", "VIDOZE_HANDLE");
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 2u);
  EXPECT_EQ(kst::desktop::MessageBoxes()[1].text, "printer gone");
}

// Checks that a cancelled dialog writes nothing, a chosen file gets the list's text, and a failed
// write shows an error and leaves the old file as it was.
TEST_F(WindowHelpers, SavingAListWritesOnlyAChosenFile) {
  FillList();
  // Putting the process id in the folder name keeps concurrent runs apart.
  const fs::path dir = fs::temp_directory_path() / ("save_list_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "list.txt";

  kst::desktop::CancelDialog();
  HKCommon::SaveListView(*list_, &form_);
  // The dialog was cancelled, so the folder must still be empty.
  EXPECT_TRUE(fs::is_empty(dir));
  ASSERT_EQ(kst::desktop::FileDialogs().size(), 1u);
  EXPECT_TRUE(kst::desktop::FileDialogs()[0].save);
  // The message's "|" turns into NUL: 18 characters, a NUL, 5 characters and a final NUL make 25
  // bytes.
  EXPECT_EQ(kst::desktop::FileDialogs()[0].filter, std::string("Text files (*.txt)\0*.txt\0", 25));

  kst::desktop::ChooseFile(file.string());
  HKCommon::SaveListView(*list_, &form_);
  const std::string text = kst_test::ReadFile(file);
  // No row is selected, so every row is saved. The captions come first, fields are separated by
  // tabs and lines end in CRLF.
  EXPECT_EQ(text, "No\tName\r\n1\tx\r\n2\ty\r\n3\tz\r\n");
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());

  // A folder that is not there cannot take the file: one error box.
  kst::desktop::ChooseFile((dir / "missing" / "list.txt").string());
  HKCommon::SaveListView(*list_, &form_);
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].flags & 0xF0u, 0x10u);
  EXPECT_NE(kst::desktop::MessageBoxes()[0].text.find("missing"), std::string::npos);
  EXPECT_NE(kst::desktop::MessageBoxes()[0].text.find(std::strerror(ENOENT)), std::string::npos);
  // The save does not create the missing folder, and its error names both the path and ENOENT's
  // text.
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // A disk that takes no more bytes: the box says so, and the old file stays.
  kst::desktop::ClearRecord();
  kst::desktop::ChooseFile(file.string());
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // SIGXFSZ is ignored so that passing the size limit makes the write fail with EFBIG instead of
  // ending the process.
  const auto signal_before = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 8;
  // An 8-byte limit is smaller than the list's text, so the write cannot complete.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  HKCommon::SaveListView(*list_, &form_);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, signal_before);
  // The dialog's question whether to replace the file, then the error.
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 2u);
  EXPECT_NE(kst::desktop::MessageBoxes()[1].text.find(std::strerror(EFBIG)), std::string::npos)
      << kst::desktop::MessageBoxes()[1].text;
  // The file still holds what the earlier save wrote, so a failed save does not replace it.
  EXPECT_EQ(kst_test::ReadFile(file), text);
  fs::remove_all(dir);
}

// A list is saved for a spreadsheet as an export is: titles in the Chinese
// code page keep the file in it; English titles over Chinese names (a list
// of an English window) make it UTF-8 with its mark, which a spreadsheet
// reads as the names it shows, never as another code page's characters.
TEST_F(WindowHelpers, ASavedListOfEnglishTitlesOverChineseNamesIsUtf8WithItsMark) {
  // The three cases share one file, and each save replaces what the one before it wrote.
  const fs::path file = fs::temp_directory_path() / ("saved_list_" + std::to_string(::getpid()) + ".txt");
  const std::string name = GBK("环球贸易有限公司");
  const std::u8string utf8 = kst::literal::ToUtf8(936, name);
  const struct {
    const char* title;  // of the second column
    std::string row, saved;
  } cases[] = {
      {"Account name", name, "\xEF\xBB\xBFNo\tAccount name\r\n1\t" + std::string(utf8.begin(), utf8.end()) + "\r\n"},
      {"Account name", "GLOBAL TRADING", "No\tAccount name\r\n1\tGLOBAL TRADING\r\n"},
      {"", name, "No\t" + GBK("账户名") + "\r\n1\t" + name + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    list_->Columns()->Clear();
    list_->Items()->Clear();
    list_->Columns()->Add()->SetCaption("No");
    // An empty title picks a Chinese caption, which is the case where the file stays in the
    // Chinese code page.
    list_->Columns()->Add()->SetCaption(*c.title ? std::string(c.title) : GBK("账户名"));
    list_->Add(QVPropertyVector{QVProperty{{"A", "1"}, {"B", c.row}}}, "A; B");
    kst::desktop::ChooseFile(file.string());
    HKCommon::SaveListView(*list_, &form_);
    EXPECT_EQ(kst_test::ReadFile(file), c.saved);
  }
  fs::remove(file);
}

}  // namespace
