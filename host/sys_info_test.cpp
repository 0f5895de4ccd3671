/*
 * Tests SysInfo against the kv library: each test writes items through Data(), calls an accessor
 * and compares the answer. The fixture registers kv and loads its library before every test. Two
 * tests do without the fixture: one checks the process formats that construction sets, the other
 * loads the demo profile under a machine folder of its own.
 */
#include "host/sys_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/kv/kv.h"
#include "core/chinese_literal.h"
#include "host/kv.h"
#include "host/sys_command.h"
#include "platform/desktop/clock.h"
#include "platform/files/machine_folder.h"
#include "platform/process_state.h"
#include "platform/vcl/format_settings.h"
#include "platform/win32/libraries.h"

namespace {

using kst_client::kv::Data;

class SysInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
  }
  // Constructed with the fixture, just before SetUp registers kv.
  SysInfo info;
};

// An empty or letter-only text gives 0, "12ab" stops at the first non-digit, "  +42" skips the
// spaces and takes the sign, and the largest int64 and a value past 32 bits come through whole.
TEST_F(SysInfoTest, ServerTimeDifferenceIsReadAsASignedDecimal) {
  struct Case {
    const char* text;
    std::int64_t expected;
  } cases[] = {
      {"-3600000", -3600000},
      {"", 0},
      {"abc", 0},
      {"12ab", 12},
      {"  +42", 42},
      {"9223372036854775807", INT64_MAX},
      {"5000000000", 5000000000LL},
  };
  for (const auto& c : cases) {
    Data().SetItem("SYS:BASE:SERVERTIMEDIFFERENT", c.text);
    EXPECT_EQ(info.BaseInfo.GetServerTimeDiff(), c.expected) << c.text;
  }
  // With the local clock at 08:00:00, a difference of -28,800,000 (eight hours counted in
  // milliseconds) puts the server time at midnight of the same day.
  kst::clock::SetLocal(2024, 6, 1, 8, 0, 0);
  Data().SetItem("SYS:BASE:SERVERTIMEDIFFERENT", "-28800000");
  EXPECT_EQ(info.BaseInfo.GetServerTime().GetDateTimeStr(), "20240601000000");
}

// The same SysInfo gives the new value straight after the item changes, for a text item and an
// integer item alike.
TEST_F(SysInfoTest, EveryAccessorReadsItsItemAgain) {
  Data().SetItem("SYS:CORP:RELNBR", "0001");
  EXPECT_EQ(info.CorpInfo.GetRelNbr(), "0001");
  Data().SetItem("SYS:CORP:RELNBR", "0002");
  EXPECT_EQ(info.CorpInfo.GetRelNbr(), "0002");
  Data().SetItem("SYS:USER:STATUS", "0");
  EXPECT_EQ(info.UserInfo.GetStatus(), 0);
  Data().SetItem("SYS:USER:STATUS", "1");
  EXPECT_EQ(info.UserInfo.GetStatus(), 1);
}

TEST_F(SysInfoTest, TypeCharactersAreTheFirstByteOrNul) {
  Data().SetItem("SYS:CORP:CORPTYPE", "");
  Data().SetItem("SYS:USER:ADMTYPE", "");
  EXPECT_EQ(info.CorpInfo.GetCorpType(), '\0');
  EXPECT_EQ(info.UserInfo.GetAdmType(), '\0');
  Data().SetItem("SYS:CORP:CORPTYPE", "GX");
  EXPECT_EQ(info.CorpInfo.GetCorpType(), 'G');
}

// This test sets no PROPDIR item, so the accessor throws, and the message is the kv library's own
// text, passed on unchanged.
TEST_F(SysInfoTest, MissingItemFailsWithTheHostText) {
  try {
    info.LocalFile.GetPropDir();
    FAIL() << "nothing thrown";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "kv: no item \"SYS:LOCALFILE:PROPDIR\"");
  }
}

// The value holds GBK bytes, a CRLF and a bare LF; reading the section back gives equal records,
// and the [OTHER] section the store held before is still in the whole text.
TEST_F(SysInfoTest, LocalInfoSectionRoundTripKeepsLineBreaks) {
  Data().SetText("SYS:LOCALFILE:LOCALINFODATA", "[OTHER]\r\nA=1\r\n");
  QVPropertyVector written(2);
  written[0]["CRTSQN"] = "1";
  written[0]["RECNAM"] = GBK("张三") + "\r\n" + "line\nend";
  written[1]["CRTSQN"] = "2";
  info.LocalInfo.SetSection("HKRECVINFO", written);
  QVPropertyVector read;
  info.LocalInfo.GetSection("HKRECVINFO", read);
  EXPECT_EQ(read, written);
  EXPECT_NE(info.LocalInfo.GetData().find("[OTHER]"), std::string::npos);
}

TEST_F(SysInfoTest, RightsAreReadIntoBothRecordForms) {
  Data().SetRecordLines("SYS:USER:VPAUTY", {"BUSCOD=N20010 ;BUSMOD=00001 ;OPRSTP=1", "BUSCOD=N20020"});
  VecProperty rights;
  info.UserInfo.GetVpAuty(rights);
  QVPropertyVector qv_rights;
  info.UserInfo.GetVpAuty(qv_rights);
  ASSERT_EQ(rights.size(), 2u);
  ASSERT_EQ(qv_rights.size(), 2u);
  EXPECT_EQ(rights[0]["BUSMOD"], "00001");
  EXPECT_EQ(qv_rights[1]["BUSCOD"], "N20020");
}

// Runs without the fixture; the settings are process-wide and stay after info is destroyed.
TEST(SysInfoFormats, ConstructingSysInfoSetsTheProcessFormats) {
  SysInfo info;
  const TFormatSettings& f = FormatSettings();
  EXPECT_EQ(f.ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(f.ShortTimeFormat, "hh:nn:ss");
  EXPECT_EQ(f.CurrencyString, "");
  EXPECT_EQ(f.DecimalSeparator, '.');
  EXPECT_EQ(f.ThousandSeparator, ',');
  EXPECT_EQ(f.CurrencyDecimals, 2);
  EXPECT_EQ(f.DateSeparator, '-');
  EXPECT_EQ(f.TimeSeparator, ':');
}

// Folder items end with a backslash; the data folder is the machine folder followed by "\Data\".
TEST(SysInfoDemo, TheDemoProfileAnswersEveryAccessor) {
  kst::SetMachineFolder("/machine");
  kst_client::RegisterKv(std::string(KST_SOURCE_DIR) + "/profiles/demo");
  KV::Instance(LoadLibraryA("kv.dll"));
  SysInfo info;
  EXPECT_FALSE(info.BaseInfo.GetAppName().empty());
  EXPECT_EQ(info.UserInfo.GetStatus(), 1);
  EXPECT_EQ(info.LocalFile.GetDataDir(), "/machine\\Data\\");
  for (const std::string& folder :
       {info.LocalFile.GetDataDir(), info.LocalFile.GetSysDataDir(), info.LocalFile.GetImgDir(),
        info.LocalFile.GetPropDir(), info.LocalFile.GetTempDir()})
    EXPECT_EQ(folder.back(), '\\') << folder;
  // These results are not compared: the test only requires that no call throws, that is, that the
  // profile holds each item.
  info.BaseInfo.GetServerTimeDiff();
  info.BaseInfo.IsSimulateTab();
  info.BaseInfo.GetAlign();
  info.CorpInfo.GetRelNbr();
  info.CorpInfo.GetGrpRelNbr();
  info.CorpInfo.GetCorpType();
  info.UserInfo.GetIcNo();
  info.UserInfo.GetCert();
  info.UserInfo.GetCertLogin();
  info.UserInfo.GetAdmType();
  info.LocalFile.GetHelpFile();
  info.LocalFile.GetCsHelp();
  info.LocalFile.GetLocalInfo();
  QVPropertyVector rights, payees;
  info.UserInfo.GetVpAuty(rights);
  EXPECT_FALSE(rights.empty());
  info.LocalInfo.GetSection("HKRECVINFO", payees);
  EXPECT_FALSE(payees.empty());
  EXPECT_FALSE(SysCommand::GetItemField("SYS:BASE:LOGCFG", "LOGPATH").empty());
}

// The saved store is the host's store as the module first uses it, with
// whether its file was there then: a file the host read, none yet, or no
// file named at all. What happens to the file later changes neither.
TEST_F(SysInfoTest, TheSavedStoreIsTakenAtFirstUseWithWhetherItsFileWasThere) {
  namespace fs = std::filesystem;
  // Naming the folder by the process id keeps separate processes from sharing the store file.
  const fs::path dir = fs::temp_directory_path() / ("sys_info_saved_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string text = "[HKRECVINFO]\r\nCRTSQN=1 ;CRTACC=1\r\n";
  struct Case {
    const char* name;
    bool named, there;
  } cases[] = {{"its file there", true, true}, {"no file yet", true, false}, {"no file named", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting the process state lets each case take the saved text afresh; otherwise later cases
    // would see the first case's answer.
    kst::ResetProcessState();
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
    const fs::path file = dir / "localinfo.dat";
    fs::remove(file);
    if (c.there) std::ofstream(file) << "a store file";
    if (c.named) {
      Data().SetItem("SYS:LOCALFILE:LOCALINFO", file.string());
    } else {
      Data().RemoveItem("SYS:LOCALFILE:LOCALINFO");
    }
    Data().SetText("SYS:LOCALFILE:LOCALINFODATA", text);
    // This first use takes the saved text. A fresh TLocalInfo still sees it, since the saved text
    // belongs to the process, not to the object.
    EXPECT_EQ(TLocalInfo().SavedInFile(), c.there);
    // Removing the file and replacing the store after first use must change neither answer.
    fs::remove(file);
    TLocalInfo().SetData("[HKRECVINFO]\r\n");
    EXPECT_EQ(TLocalInfo().SavedInFile(), c.there);
    EXPECT_EQ(TLocalInfo().GetSavedData(), text);
  }
  fs::remove_all(dir);
}

}  // namespace
