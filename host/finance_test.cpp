/*
 * Tests TFinance, which binds a finance library and an optional spreadsheet library by entry and
 * reads pay data files through them into rows and a header. Each test builds the object with Make
 * from the libraries registered in SetUp. Write lays out a data file with tally::WriteDataFile,
 * and ReadFileData or LoadFromFile hands it to the library. Results are checked through the rows,
 * header, error text, the log read back by Log, message boxes and the library's recorded calls
 * counted with CallsOf. SetUp's key-value items (user, data folder, log settings) and the settings
 * key must exist before Make runs.
 */
#include "host/finance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/common/common_kv_link.h"
#include "client/kv/kv.h"
#include "client/riduver/riduver.h"
#include "client/tally/tally.h"
#include "client/tally/tally_file.h"
#include "client/txr/txr.h"
#include "client/vudivod/vudivod.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "host/plugin_manager.h"
#include "host/vu_divod.h"
#include "platform/desktop/desktop.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "tests/file_contents.h"
#include "tests/host_services_support.h"

namespace {

namespace fs = std::filesystem;
namespace tally = kst_client::tally;
using kst_client::kv::Data;

// The constructor reads FinVersion under this key; when the key is missing, construction throws
// QVMF108, as the NoSuchApp case shows.
constexpr const char* kBusinessKey = "SOFTWARE\\ZRK\\Quovan\\Business";
// Stored as the user's SYS:USER:ICNO item; data files written with this owner let the key be found
// through the user's slot without a prompt.
constexpr const char* kIcNo = "110101198001010011";

// The finance and spreadsheet stand-ins, a user, a log, message texts and a
// scratch folder.
class FinanceTest : public ::testing::Test {
 protected:
  // The messages, library registrations and settings key come before any Make, and the log
  // settings point into the scratch folder so Log reads this test's lines only.
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage();
    // Tests compare error texts against these: QVFR011's %1 becomes the row limit, giving "more
    // than 9999 rows".
    kst_client::txr::SetMessage(936, "QVFR010", "cannot read");
    kst_client::txr::SetMessage(936, "QVFR011", "more than %1 rows");
    tally::Register();
    kst_client::riduver::Register();
    kst::registry::CreateKey(HKEY_LOCAL_MACHINE, kBusinessKey);

    // The process id keeps the scratch folders of test runs in separate processes apart.
    dir_ = fs::temp_directory_path() / ("finance_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    Data().SetItem("SYS:BASE:APPNAM", "Quovan");
    Data().SetItem("SYS:USER:ICNO", kIcNo);
    // The trailing backslash is part of the value; the spreadsheet test expects exactly this
    // string as the Load call's data folder.
    Data().SetItem("SYS:LOCALFILE:DATADIR", Path("") + "\\");
    Data().SetRecordField("SYS:BASE:LOGCFG", "ID", "HK01");
    Data().SetRecordField("SYS:BASE:LOGCFG", "LOGPATH", Path("kestrum.log"));
    Data().SetRecordField("SYS:BASE:LOGCFG", "PASSWORD", "");
    Data().SetRecordField("SYS:BASE:LOGCFG", "MAXSIZE", "1000000");
  }
  void TearDown() override {
    // Every test must end with no bad buffer releases counted by the finance library.
    EXPECT_EQ(tally::GetCounters().bad_releases, 0);
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Passing false hands a null spreadsheet module, so none of its entries are bound.
  std::unique_ptr<TFinance> Make(bool with_excel = true) {
    return std::make_unique<TFinance>(LoadLibraryA("Tally.Dll"), with_excel ? LoadLibraryA("RIDuver.Dll") : nullptr,
                                      "Quovan");
  }

  // Writes a data file of the finance library's layout.
  std::string Write(const std::string& name, const std::string& content, const std::string& key = "",
                    const std::string& owner = "", const std::string& version = "021",
                    const std::string& key_material = "") {
    // The default version "021" matches the write version 21 used when FinVersion is absent; the
    // "020" layout carries key material that GetKey deciphers.
    tally::DataFile file;
    file.version = version;
    file.type = "PAM";
    file.owner = owner;
    file.key = key;
    file.key_material = key_material;
    file.content = content;
    std::string error;
    // EXPECT rather than ASSERT, because the helper must still return the path; a failed write
    // reports its error text.
    EXPECT_TRUE(tally::WriteDataFile(Path(name), file, &error)) << error;
    return Path(name);
  }

  // The log's lines, decoded.
  std::string Log() const { return kst_test::LogText(Path("kestrum.log")); }

  // Counts every recorded call of one library entry since the test began; for example CallsOf(6)
  // counts reads.
  static int CallsOf(int ordinal) {
    int n = 0;
    for (const auto& call : tally::Calls()) n += call.ordinal == ordinal;
    return n;
  }

  fs::path dir_;
};

// Rows(2) yields a TITLE header line and rows ACCNBR=0 and ACCNBR=1, so rows[1] has ACCNBR "1".
std::string Rows(int n) {
  std::string text = "#TITLE=Salary\r\n";
  for (int i = 0; i < n; ++i) text += "ACCNBR=" + std::to_string(i) + " ;AMOUNT=1.00\r\n";
  return text;
}

// FinVersion is read up to its first non-digit and multiplied by ten: absent or empty gives read
// 20 and write 21; "2.1" gives 20 for both; "3" gives 30; an overflowing value saturates at
// INT32_MAX.
TEST_F(FinanceTest, VersionsComeFromFinVersionTimesTen) {
  struct Case {
    const char* name;
    const char* setting;  // null: no value
    int read, write;
  } cases[] = {
      {"absent", nullptr, 20, 21},
      {"empty", "", 20, 21},
      {"2.1 stops at the dot", "2.1", 20, 20},
      {"3", "3", 30, 30},
      {"too large saturates", "999999999", INT32_MAX, INT32_MAX},
  };
  // A fresh application name per case keeps one case's registry value from reaching the next.
  int n = 0;
  for (const auto& c : cases) {
    const std::string app = "App" + std::to_string(n++);
    kst::registry::CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\" + app + "\\Business");
    if (c.setting)
      kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\" + app + "\\Business", "FinVersion", c.setting);
    TFinance finance(LoadLibraryA("Tally.Dll"), nullptr, app);
    EXPECT_EQ(finance.readVersion, c.read) << c.name;
    EXPECT_EQ(finance.writeVersion, c.write) << c.name;
  }
  // The read version is what the library is given.
  auto finance = Make();
  QVPropertyVector rows;
  QVString error;
  QVProperty header;
  // One read is enough to see which version entry 6 receives.
  finance->ReadFileData(Write("a.pam", Rows(1)), "", rows, error, header);
  ASSERT_EQ(CallsOf(6), 1);
  EXPECT_EQ(tally::Calls().back().version, finance->readVersion);
}

// Construction succeeds only when entry 5 or the spreadsheet Load or LoadExcelFile is missing; a
// missing required finance entry throws QVMF116, a spreadsheet one QVMF117.
TEST_F(FinanceTest, ConstructionRefusesMissingSettingsAndRequiredEntries) {
  struct Case {
    const char* name;
    const char* library;
    int ordinal;           // removed by ordinal when non-zero
    const char* entry;     // removed by name otherwise ("" removes nothing)
    const char* expected;  // "" = constructed
  } cases[] = {
      {"optional release entry 5", "Tally.Dll", 5, "", ""},
      {"Init", "Tally.Dll", 1, "", "QVMF116"},
      {"bound-only 2", "Tally.Dll", 2, "", "QVMF116"},
      {"bound-only 14", "Tally.Dll", 14, "", "QVMF116"},
      {"ReadBefFile", "Tally.Dll", 7, "", "QVMF116"},
      {"GetHeadFld", "Tally.Dll", 13, "", "QVMF116"},
      {"spreadsheet Load is optional", "RIDuver.Dll", 0, "Load", ""},
      {"spreadsheet LoadExcelFile is optional", "RIDuver.Dll", 0, "LoadExcelFile", ""},
      {"spreadsheet Save", "RIDuver.Dll", 0, "Save", "QVMF117"},
      {"spreadsheet SaveExcelFile", "RIDuver.Dll", 0, "SaveExcelFile", "QVMF117"},
      {"spreadsheet InitDll", "RIDuver.Dll", 0, "InitDll", "QVMF117"},
  };
  for (const auto& c : cases) {
    // Registering again restores the full export tables, so exactly one entry is missing per case.
    tally::Register();
    kst_client::riduver::Register();
    if (c.ordinal)
      kst::libraries::RemoveExport(c.library, c.ordinal);
    else
      kst::libraries::RemoveExport(c.library, c.entry);
    // Init must run once when construction succeeds and not at all when it is refused.
    const int inits = tally::GetCounters().init_calls;
    HMODULE finance = LoadLibraryA("Tally.Dll"), excel = LoadLibraryA("RIDuver.Dll");
    std::string thrown;
    try {
      TFinance made(finance, excel, "Quovan");
    } catch (const TException& e) {
      thrown = e.Message;
    }
    // Unloaded, so the next case loads the changed table.
    FreeLibrary(finance);
    FreeLibrary(excel);
    EXPECT_EQ(thrown, c.expected) << c.name;
    EXPECT_EQ(tally::GetCounters().init_calls - inits, thrown.empty() ? 1 : 0) << c.name;
  }

  try {
    TFinance finance(LoadLibraryA("Tally.Dll"), nullptr, "NoSuchApp");
    FAIL() << "no settings key, nothing thrown";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "QVMF108");
  }
}

TEST_F(FinanceTest, WithoutSpreadsheetLibraryNothingIsBoundAndXlsFailsWithItsMessage) {
  auto finance = Make(false);
  EXPECT_EQ(finance->pExcelSave, nullptr);
  EXPECT_EQ(finance->pExcelLoad, nullptr);
  QVPropertyVector rows;
  QVProperty header;
  EXPECT_FALSE(finance->LoadFromFile(Path("pay.xls"), rows, false, "", header));
  EXPECT_NE(Log().find("[ERROR][TFinance::LoadFromFile(" + Path("pay.xls") + ")]cannot read"), std::string::npos);
}

TEST_F(FinanceTest, SpreadsheetFilesAreLoadedWithTheDataFolder) {
  auto finance = Make();
  // Scripts what the spreadsheet Load returns for this path.
  kst_client::riduver::ScriptLoad(Path("pay.xls"), "#TITLE=Pay\r\nACCNBR=1 ;AMOUNT=2.00\r\n");
  QVPropertyVector rows;
  QVProperty header;
  QVString error;
  ASSERT_TRUE(finance->ReadFileData(Path("pay.xls"), "", rows, error, header)) << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetValue("AMOUNT"), "2.00");
  EXPECT_EQ(header.GetValue("TITLE"), "Pay");
  const auto& call = kst_client::riduver::LoadCalls().back();
  // The spreadsheet load receives the kind "SALY" and the data folder set in SetUp.
  EXPECT_EQ(call.kind, "SALY");
  EXPECT_EQ(call.data_folder, Path("") + "\\");

  // A path with no script fails with QVFR010's text.
  EXPECT_FALSE(finance->ReadFileData(Path("other.XLS"), "", rows, error, header));
  EXPECT_EQ(error, "cannot read");

  // Without the optional "Load" the read fails the same way, without a call.
  FreeLibrary(GetModuleHandleA("RIDuver.Dll"));
  kst_client::riduver::Register();
  kst::libraries::RemoveExport("RIDuver.Dll", "Load");
  auto without_load = Make();
  const size_t calls = kst_client::riduver::LoadCalls().size();
  EXPECT_FALSE(without_load->ReadFileData(Path("pay.xls"), "", rows, error, header));
  EXPECT_EQ(error, "cannot read");
  // No Load call is recorded: the read fails before reaching the library.
  EXPECT_EQ(kst_client::riduver::LoadCalls().size(), calls);
}

TEST_F(FinanceTest, DataFileIsParsedAndItsBufferReleased) {
  auto finance = Make();
  // Rows and header are replaced, not appended: three earlier rows become two and the OLD entry is
  // gone.
  QVPropertyVector rows(3);
  QVProperty header{{"OLD", "1"}};
  ASSERT_TRUE(finance->LoadFromFile(Write("pay.pam", Rows(2)), rows, true, "", header));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].GetValue("ACCNBR"), "1");
  EXPECT_EQ(header, (QVProperty{{"TITLE", "Salary"}}));
  // The library's buffer was released after parsing.
  EXPECT_EQ(tally::GetCounters().outstanding(), 0);
  // Success shows no message box even with the show flag set.
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
}

// 9999 rows are accepted; 10000 fail with QVFR011's text while the 10000 parsed rows remain in the
// vector.
TEST_F(FinanceTest, RowLimitIs9999AndTheRowsStay) {
  auto finance = Make();
  QVPropertyVector rows;
  QVProperty header;
  QVString error;
  EXPECT_TRUE(finance->ReadFileData(Write("max.pam", Rows(9999)), "", rows, error, header));
  EXPECT_FALSE(finance->ReadFileData(Write("over.pam", Rows(10000)), "", rows, error, header));
  EXPECT_EQ(error, "more than 9999 rows");
  EXPECT_EQ(rows.size(), 10000u);
}

TEST_F(FinanceTest, OlderBefFileIsReadAgainInItsOwnLayout) {
  auto finance = Make();
  QVPropertyVector rows;
  QVProperty header;
  QVString error;
  // Raw text without the data file layout; for a .bef extension the failed read is retried with
  // entry 7.
  std::ofstream(Path("old.bef"), std::ios::binary) << "ACCNBR=7 ;AMOUNT=3.00\r\n";
  ASSERT_TRUE(finance->ReadFileData(Path("old.bef"), "", rows, error, header)) << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetValue("ACCNBR"), "7");
  EXPECT_EQ(error, "");
  EXPECT_EQ(tally::GetCounters().outstanding(), 0);

  // Any other extension is not retried: the library's message is the error.
  std::ofstream(Path("old.pam"), std::ios::binary) << "ACCNBR=7\r\n";
  // The .pam failure keeps the library's own message; entry 7 was called once, for the .bef retry
  // only.
  EXPECT_FALSE(finance->ReadFileData(Path("old.pam"), "", rows, error, header));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(CallsOf(7), 1);
}

TEST_F(FinanceTest, WithoutReleaseEntryTheBufferIsLeftAndLogged) {
  // Removing ordinal 5, the optional release entry, before construction.
  kst::libraries::RemoveExport("Tally.Dll", 5);
  auto finance = Make();
  QVPropertyVector rows;
  QVProperty header;
  QVString error;
  EXPECT_TRUE(finance->ReadFileData(Write("pay.pam", Rows(1)), "", rows, error, header));
  // One buffer is left with the library, and a line "no entry 5" is logged.
  EXPECT_EQ(tally::GetCounters().outstanding(), 1);
  EXPECT_NE(Log().find("no entry 5"), std::string::npos);
  // Only the library's own reset can free what it still holds.
  kst::ResetProcessState();
}

// With entry 6 failing, the library's text is always logged, but shown in a box with an empty
// caption only when the show flag is true.
TEST_F(FinanceTest, FailedImportIsLoggedAndShownOnlyWhenAsked) {
  auto finance = Make();
  QVPropertyVector rows;
  QVProperty header;
  tally::FailEntry(6, "disk on fire");
  EXPECT_FALSE(finance->LoadFromFile(Path("a.pam"), rows, false, "", header));
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
  EXPECT_FALSE(finance->LoadFromFile(Path("a.pam"), rows, true, "", header));
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].text, "disk on fire");
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].caption, "");
  EXPECT_NE(Log().find("[ERROR][TFinance::LoadFromFile(" + Path("a.pam") + ")]disk on fire"), std::string::npos);
}

// A key passed by the caller is used as is: entry 12 is never called and no password dialog opens.
TEST_F(FinanceTest, EncipheredFileTakesTheCallersKeyWithoutLookupOrPrompt) {
  auto finance = Make();
  QVPropertyVector rows;
  QVProperty header;
  ASSERT_TRUE(finance->LoadFromFile(Write("pay.epam", Rows(1), "caller-key"), rows, true, "caller-key", header));
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_EQ(CallsOf(12), 0);
  EXPECT_TRUE(kst::desktop::TextDialogs().empty());
}

// The owner equals the user's ICNO, so the key comes from the user's slot; the log must never
// contain it.
TEST_F(FinanceTest, EncipheredFileTakesTheKeyOfTheUsersSlot) {
  auto finance = Make();
  QVPropertyVector rows;
  QVProperty header;
  ASSERT_TRUE(finance->LoadFromFile(Write("pay.epam", Rows(2), "slot-key", kIcNo), rows, true, "", header));
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(tally::Calls()[0].owner, kIcNo);
  EXPECT_TRUE(kst::desktop::TextDialogs().empty());
  EXPECT_EQ(Log().find("slot-key"), std::string::npos);
}

// The file's owner is another user, so no slot key exists and the password is asked for through
// the Common module.
TEST_F(FinanceTest, WithoutAKeyTheUserIsAskedForThePassword) {
  // The host has the Common module loaded.
  kst_client::common::Register();
  kst_client::common::ConnectToKv();
  PluginManager* manager = PluginManager::Instance();
  // Entries in the manager's cache and order make Common count as loaded.
  manager->m_Cache["Common"] = new PluginObject(LoadLibraryA("Common.dll"), "Common");
  manager->m_Order.push_back("Common");
  auto finance = Make();
  const std::string path = Write("pay.eapy", Rows(1), "typed-secret", "SOMEONE ELSE");
  QVPropertyVector rows;
  QVProperty header;
  kst::desktop::AnswerText("typed-secret");
  ASSERT_TRUE(finance->LoadFromFile(path, rows, true, "", header));
  EXPECT_EQ(rows.size(), 1u);
  ASSERT_EQ(kst::desktop::TextDialogs().size(), 1u);
  EXPECT_TRUE(tally::Calls().back().key_given);
  EXPECT_EQ(Log().find("typed-secret"), std::string::npos);

  // Left empty: false, a log line without text, no box even when asked.
  kst::desktop::AnswerText("");
  // An empty answer ends the load before the library's read: entry 6 stays at one call, and the
  // logged line has no text after the prefix.
  EXPECT_FALSE(finance->LoadFromFile(path, rows, true, "", header));
  EXPECT_EQ(CallsOf(6), 1);
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
  EXPECT_NE(Log().find("[ERROR][TFinance::LoadFromFile(" + path + ")]\n"), std::string::npos);
}

// The stand-in's own deciphering entry, wrapped to answer otherwise.
TVUDivod::PrivateKeyDecryptFn g_decrypt = nullptr;
// Lets the real entry produce its output, then answers 0, to show the outcome follows the output
// and not the return value.
std::uint8_t DecryptAnsweringZero(const std::uint8_t* in, std::int32_t n, std::uint8_t** out, std::int32_t* length) {
  g_decrypt(in, n, out, length);
  return 0;
}
// Answers success but writes no key.
std::uint8_t SuccessWithoutKey(const std::uint8_t*, std::int32_t, std::uint8_t**, std::int32_t*) { return 1; }

// A version 020 file carries enciphered key material that GetKey deciphers through g_VUDivod; a
// key comes back exactly when the entry produced one, and each empty result logs one failure line.
TEST_F(FinanceTest, KeyOfOlderFilesIsDecipheredWithThePrivateKey) {
  kst_client::vudivod::Register();
  g_VUDivod = new TVUDivod(LoadLibraryA("VUDivod.Dll"), "Quovan");
  g_decrypt = g_VUDivod->pPrivateKeyDecrypt;
  auto finance = Make();
  const std::string path =
      Write("old.epam", Rows(1), "file-key", kIcNo, "020", kst_client::vudivod::EncryptForUser("file-key"));
  // What decides is whether the library handed out a key, not its answer.
  struct Case {
    const char* name;
    TVUDivod::PrivateKeyDecryptFn entry;
    bool fails;
    const char* key;
  } cases[] = {
      {"deciphered", g_decrypt, false, "file-key"},
      {"key handed out with the answer 0", &DecryptAnsweringZero, false, "file-key"},
      {"success without a key", &SuccessWithoutKey, false, ""},
      {"refused", g_decrypt, true, ""},
  };
  const std::string failed = "[ERROR][TFinance::GetKey(" + path + ")]g_VUDivod->pPrivateKeyDecrypt failed";
  // Counts how often the failure line occurs in the whole log, so each case checks only its own
  // increase.
  auto failures = [&] {
    const std::string log = Log();
    int n = 0;
    for (size_t at = log.find(failed); at != std::string::npos; at = log.find(failed, at + 1)) ++n;
    return n;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = failures();
    g_VUDivod->pPrivateKeyDecrypt = c.entry;
    // Makes the deciphering entry refuse for this case.
    if (c.fails) kst_client::vudivod::FailEntry(16);
    EXPECT_EQ(finance->GetKey(path, kIcNo), c.key);
    // Every deciphered buffer is released, whatever the case.
    EXPECT_EQ(kst_client::vudivod::OutstandingBuffers(), 0);
    EXPECT_EQ(failures() - before, std::string(c.key).empty() ? 1 : 0);
  }
  // The version read from the file header is logged; the key itself never is.
  EXPECT_NE(Log().find("pGetHeadFld returned file version:020"), std::string::npos);
  EXPECT_EQ(Log().find("file-key"), std::string::npos);
}

TEST_F(FinanceTest, KeyLookupFailuresGiveNoKeyAndALogLine) {
  auto finance = Make();
  const std::string path = Write("pay.epam", Rows(1), "k", kIcNo);
  // Failures stay injected, so the later entry fails first.
  tally::FailEntry(13, "unused");
  EXPECT_EQ(finance->GetKey(path, ""), "");
  EXPECT_NE(Log().find("[ERROR][TFinance::GetKey(" + path + ")]pGetHeadFld failed"), std::string::npos);
  tally::FailEntry(12, "slot gone");
  EXPECT_EQ(finance->GetKey(path, ""), "");
  EXPECT_NE(Log().find("[ERROR][TFinance::GetKey(" + path + ")]slot gone"), std::string::npos);
}

// A finance library whose key and version entries report lengths of the
// test's choosing, with buffers filled to the brim.
int g_key_length = 0;
// Lengths the key and version entries report, set per case.
int g_value_length = 0;
void Nothing() {}
bool NoRead(const char*, char**, const char*, char*, const char*, const char*, int) { return false; }
bool NoBef(const char*, char**) { return false; }
bool NoSave(const char*, const char*, const char*, char*, const char*, const char*, const char*, int) { return false; }
// Fills the whole key buffer and then reports the chosen length, so only GetKey's check decides
// how much is used.
bool FullKey(const char*, const char*, char* key, int* length, char*) {
  std::memset(key, 'k', TFinance::kKeySize);
  *length = g_key_length;
  return true;
}
int FullValue(const char*, const char*, char* value) {
  // Exactly kHeadValueSize bytes with no terminator, leaving the value buffer full.
  std::memcpy(value, "02199999", TFinance::kHeadValueSize);
  return g_value_length;
}

// A reported length is used only when it fits its buffer: a key of 1024 or a version of 8 is kept,
// while 1025, -1 or 9 give no key.
TEST_F(FinanceTest, ReportedLengthsNeverReachPastTheBuffers) {
  using kst::libraries::Entry;
  // Ordinal 5 is left out, as the release entry is optional.
  kst::libraries::Register(
      "Brim.Dll", {Entry("", 1, &Nothing), Entry("", 2, &Nothing), Entry("", 3, &Nothing), Entry("", 4, &Nothing),
                   Entry("", 6, &NoRead), Entry("", 7, &NoBef), Entry("", 8, &NoSave), Entry("", 9, &Nothing),
                   Entry("", 12, &FullKey), Entry("", 13, &FullValue), Entry("", 14, &Nothing)});
  TFinance finance(LoadLibraryA("Brim.Dll"), nullptr, "Quovan");
  struct Case {
    const char* name;
    int key_length, value_length;
    size_t expected_key;  // bytes of 'k'; 0 = no key
  } cases[] = {
      {"key fills its buffer", 1024, 3, 1024},
      {"key longer than its buffer", 1025, 3, 0},
      {"negative key length", -1, 3, 0},
      {"version fills its buffer", 16, 8, 16},
      {"version longer than its buffer", 16, 9, 0},
  };
  for (const auto& c : cases) {
    g_key_length = c.key_length;
    g_value_length = c.value_length;
    EXPECT_EQ(finance.GetKey(Path("x.epam"), "owner"), std::string(c.expected_key, 'k')) << c.name;
  }
}

}  // namespace
