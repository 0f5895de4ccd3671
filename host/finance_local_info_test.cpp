#include "host/finance_local_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "client/kv/kv.h"
#include "client/tally/tally.h"
#include "client/tally/tally_file.h"
#include "client/txr/txr.h"
#include "host/common_message_text.h"
#include "host/finance.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "host/sys_info.h"
#include "platform/desktop/desktop.h"
#include "platform/files/native_path.h"
#include "platform/files/payee_store.h"
#include "platform/win32/files.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "tests/file_contents.h"
#include "tests/host_services_support.h"
#include "tests/lock_waiters.h"
#include "tests/ordinary_user.h"

namespace {

namespace fs = std::filesystem;
namespace tally = kst_client::tally;
using kst_client::kv::Data;

constexpr const char* kModuleKey = "SOFTWARE\\ZRK\\Kestrum";
constexpr const char* kApplicationKey = "SOFTWARE\\ZRK\\Quovan\\Application";
constexpr const char* kPassword = "Rl3ps9%Wextunoa";
constexpr const char* kSuffix = "kstinfo8";
constexpr const char* kIcNo = "110101198001010011";

class SaveLocalInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage();
    tally::Register();
    kst::registry::CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Quovan\\Business");
    kst::registry::SetString(HKEY_LOCAL_MACHINE, kModuleKey, "LocalInfoPassword", kPassword);
    kst::registry::SetString(HKEY_LOCAL_MACHINE, kModuleKey, "BackupKeySuffix", kSuffix);
    kst::registry::SetString(HKEY_LOCAL_MACHINE, kApplicationKey, "GlobalKey", "G7f3a");

    dir_ = fs::temp_directory_path() / ("finance_info_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "sys");
    fs::create_directories(dir_ / "data");
    Data().SetItem("SYS:BASE:APPNAM", "Quovan");
    Data().SetItem("SYS:USER:ICNO", kIcNo);
    Data().SetItem("SYS:LOCALFILE:SYSDATADIR", Path("sys") + "\\");
    Data().SetItem("SYS:LOCALFILE:LOCALINFO", Path("data") + "\\localinfo.dat");
    Data().SetText("SYS:LOCALFILE:LOCALINFODATA", "[HKRECVINFO]\r\nCRTSQN=1 ;CRTACC=012-345\r\n");
    Data().SetRecordField("SYS:BASE:LOGCFG", "ID", "HK01");
    Data().SetRecordField("SYS:BASE:LOGCFG", "LOGPATH", Path("kestrum.log"));
    Data().SetRecordField("SYS:BASE:LOGCFG", "PASSWORD", "");
    Data().SetRecordField("SYS:BASE:LOGCFG", "MAXSIZE", "1000000");
    finance_ = std::make_unique<TFinance>(LoadLibraryA("Tally.Dll"), nullptr, "Quovan");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string MainFile() const { return Path("data") + "\\localinfo.dat"; }
  std::string BackupFile() const { return Path("sys") + "\\info-bak.einf"; }

  // The content of a saved file, read back through the library with the key.
  std::string ReadBack(const std::string& path, const std::string& key) {
    char* out = nullptr;
    char error[TFinance::kErrorSize] = {};
    if (!finance_->pReadFile(path.c_str(), &out, key.c_str(), error, "000", "", finance_->readVersion))
      return "unreadable: " + std::string(error);
    std::string text = out;
    finance_->pFreeBuffer(out);
    return text;
  }

  std::vector<tally::Call> Saves() const {
    std::vector<tally::Call> saves;
    for (const auto& call : tally::Calls())
      if (call.ordinal == 8) saves.push_back(call);
    return saves;
  }

  std::string Log() const { return kst_test::LogText(Path("kestrum.log")); }

  // A message's text; a code without one fails the test.
  static std::string Text(const std::string& code) {
    const std::string text = Common::GetMessageText(code, false);
    EXPECT_NE(text, code) << "no text";
    return text;
  }
  // The box of a save that wrote nothing: what failed, why, and (first)
  // what the caller's user did not get saved.
  static std::string Failure(const std::string& code, const std::string& what, const std::string& why,
                             const std::string& notSaved = "QVLI022") {
    return Text(code + "  ;" + what + " ;" + why + " ;" + Text(notSaved));
  }

  fs::path dir_;
  std::unique_ptr<TFinance> finance_;
};

TEST_F(SaveLocalInfoTest, StoreGoesToMainFileThenBackupUnderTheirKeys) {
  const std::string data = TLocalInfo().GetData();
  ASSERT_TRUE(Finance::SaveLocalInfo(finance_.get(), true));

  const auto saves = Saves();
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[0].path, MainFile());
  EXPECT_EQ(saves[0].owner, kIcNo);
  EXPECT_EQ(saves[1].path, BackupFile());
  EXPECT_EQ(saves[1].owner, "");
  for (const auto& save : saves) {
    EXPECT_EQ(save.sys, "000");
    EXPECT_EQ(save.type, "LOCALINFO");
    EXPECT_EQ(save.version, 21);
  }
  EXPECT_EQ(ReadBack(BackupFile(), std::string("G7f3a") + kSuffix), data);
  EXPECT_EQ(ReadBack(MainFile(), kPassword), data);

  const std::string log = Log();
  EXPECT_NE(log.find("[INFO][Finance::SaveLocalInfo]Saving loacal info, size is " + std::to_string(data.size()) +
                     " byte(s)."),
            std::string::npos);
  EXPECT_EQ(log.find(kPassword), std::string::npos);
  EXPECT_EQ(log.find(kSuffix), std::string::npos);
  EXPECT_EQ(log.find("G7f3a"), std::string::npos);
}

TEST_F(SaveLocalInfoTest, UserWithoutIcNumberSavesUnderTheNeutralOwner) {
  Data().SetItem("SYS:USER:ICNO", "");
  ASSERT_TRUE(Finance::SaveLocalInfo(finance_.get(), false));
  EXPECT_EQ(Saves().front().owner, "0000000000");
}

TEST_F(SaveLocalInfoTest, BackupKeyIsGlobalKeyAndSuffix) {
  EXPECT_EQ(Finance::GetBackupKey(), std::string("G7f3a") + kSuffix);
  Data().SetItem("SYS:BASE:APPNAM", "Elsewhere");
  EXPECT_EQ(Finance::GetBackupKey(), kSuffix);

  kst::registry::SetString(HKEY_LOCAL_MACHINE, kModuleKey, "BackupKeySuffix", "");
  try {
    Finance::GetBackupKey();
    FAIL() << "missing suffix, nothing thrown";
  } catch (const TException& e) {
    EXPECT_NE(e.Message.find("BackupKeySuffix"), std::string::npos);
  }
}

// A save that wrote its file and not its backup is a save, and says so
// beside its success: the file saved, the backup not, and why (logged, and
// shown when asked). The time of that save is left for a restore from the
// older backup to tell.
TEST_F(SaveLocalInfoTest, AFailedBackupIsToldBesideTheSavedFile) {
  struct Case {
    const char* name;
    const char* sys_data_dir;
    const char* suffix;  // null keeps the setting
    std::string why;
  } cases[] = {
      {"backup folder missing", "gone", nullptr, Text("QVLI012")},
      {"backup key setting missing", "sys", "",
       "Missing setting: HKEY_LOCAL_MACHINE\\" + std::string(kModuleKey) + "\\BackupKeySuffix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kst::desktop::ClearRecord();
    Data().SetItem("SYS:LOCALFILE:SYSDATADIR", Path(c.sys_data_dir) + "\\");
    if (c.suffix) kst::registry::SetString(HKEY_LOCAL_MACHINE, kModuleKey, "BackupKeySuffix", c.suffix);
    fs::remove(MainFile());
    EXPECT_TRUE(Finance::SaveLocalInfo(finance_.get(), true));
    EXPECT_TRUE(fs::exists(fs::path(Path("data")) / "localinfo.dat"));
    const std::string backup = Path(c.sys_data_dir) + "\\info-bak.einf";
    const std::string told =
        Text("QVLI042  ;" + kst::NativePath(MainFile()) + " ;" + kst::NativePath(backup) + " ;" + c.why);
    const auto boxes = kst::desktop::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, told);
    EXPECT_EQ(boxes[0].flags, 48u) << "a warning";
    EXPECT_NE(Log().find("[ERROR][Finance::SaveLocalInfo]" + told + "\n"), std::string::npos);
    const auto noted = kst::registry::GetValue(HKEY_LOCAL_MACHINE, kModuleKey, "LocalInfoUnbackedSave");
    ASSERT_TRUE(noted.has_value());
    EXPECT_GT(noted->bytes.size(), 1u);
  }
}

TEST_F(SaveLocalInfoTest, FailedMainFileIsFalseLoggedAndShownWhenAsked) {
  struct Case {
    const char* name;
    bool show;
    bool missing_password;
  } cases[] = {
      {"library refuses, silent", false, false},
      {"library refuses, shown", true, false},
      {"password setting missing, shown", true, true},
  };
  for (const auto& c : cases) {
    kst::desktop::ClearRecord();
    const std::string main = Path(c.missing_password ? "data" : "gone") + "\\localinfo.dat";
    Data().SetItem("SYS:LOCALFILE:LOCALINFO", main);
    if (c.missing_password) kst::registry::SetString(HKEY_LOCAL_MACHINE, kModuleKey, "LocalInfoPassword", "");
    const size_t saves = Saves().size();
    EXPECT_FALSE(Finance::SaveLocalInfo(finance_.get(), c.show)) << c.name;
    // Without its password the main file is not even attempted; the backup
    // follows only a main file written.
    EXPECT_EQ(Saves().size() - saves, c.missing_password ? 0u : 1u) << c.name;
    const auto boxes = kst::desktop::MessageBoxes();
    ASSERT_EQ(boxes.size(), c.show ? 1u : 0u) << c.name;
    if (c.show) {
      EXPECT_EQ(boxes[0].caption, "") << c.name;
      EXPECT_EQ(boxes[0].flags, 16u) << c.name;
      EXPECT_NE(Log().find("[ERROR][Finance::SaveLocalInfo]" + boxes[0].text + "\n"), std::string::npos) << c.name;
      if (c.missing_password) {
        EXPECT_EQ(boxes[0].text, Failure("QVLI004", "Missing setting: HKEY_LOCAL_MACHINE\\" + std::string(kModuleKey) +
                                                        "\\LocalInfoPassword", ""));
      } else {
        // The file named with one separator, why in words, what was not saved.
        EXPECT_EQ(boxes[0].text, Failure("QVLI001", kst::NativePath(main), Text("QVLI012")));
      }
    }
  }
}

// Another process's save, as its library writes the main file.
void SaveAsAnotherWindow(const std::string& path, const std::string& content) {
  tally::DataFile file;
  file.type = "LOCALINFO";
  file.owner = kIcNo;
  file.key = kPassword;
  file.content = content;
  std::string error;
  ASSERT_TRUE(tally::WriteDataFile(path, file, &error)) << error;
}

// Another process's save, as its library writes the main file and then the
// backup.
void SaveWithBackupAsAnotherWindow(const std::string& path, const std::string& backup, const std::string& content) {
  SaveAsAnotherWindow(path, content);
  tally::DataFile file;
  file.type = "LOCALINFO";
  file.key = std::string("G7f3a") + kSuffix;
  file.content = content;
  std::string error;
  ASSERT_TRUE(tally::WriteDataFile(backup, file, &error)) << error;
}

// A save writes only over the store this process last read or wrote: no
// file (nobody saved, as far as this process knows), the same text, or the
// same records in another layout. Any other file is left as it is, with
// its backup, and the host's store and its saved text take the file's
// text; one that cannot be read is a failure, and so is a file this
// process read that is gone since (the last save went with it): the store
// goes back to what was read.
TEST_F(SaveLocalInfoTest, ASaveWritesOnlyOverTheStoreItStartedFrom) {
  const std::string read = TLocalInfo().GetData();
  const std::string mine = read + "CRTSQN=2 ;CRTACC=mine\r\n";
  const std::string theirs = read + "CRTSQN=3 ;CRTACC=theirs\r\n";
  struct Case {
    const char* name;
    std::string onDisk;  // "-": no file; "!": not the library's file
    Finance::LocalInfoSave result;
    std::string storeAfter;
    bool fileRead = true;  // what was read came from a file
  } cases[] = {
      {"no file yet", "-", Finance::LocalInfoSave::kSaved, mine, false},
      {"the file read, removed since", "-", Finance::LocalInfoSave::kFileGone, read},
      {"the text read", read, Finance::LocalInfoSave::kSaved, mine},
      {"the records read, lines ending in LF", "[HKRECVINFO]\nCRTSQN=1 ;CRTACC=012-345\n",
       Finance::LocalInfoSave::kSaved, mine},
      {"another window saved since", theirs, Finance::LocalInfoSave::kChangedElsewhere, theirs},
      {"another window emptied the book", "[HKRECVINFO]\r\n", Finance::LocalInfoSave::kChangedElsewhere,
       "[HKRECVINFO]\r\n"},
      {"a file that cannot be read", "!", Finance::LocalInfoSave::kFailed, read},
  };
  const std::string main = kst::NativePath(MainFile());
  const std::string backup = kst::NativePath(BackupFile());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kst::desktop::ClearRecord();
    fs::remove(main);
    fs::remove(backup);
    if (c.onDisk == "!") {
      std::ofstream(main, std::ios::binary) << "not the library's file";
    } else if (c.onDisk != "-") {
      SaveAsAnotherWindow(main, c.onDisk);
    }
    const std::string before = kst_test::ReadFile(main);
    TLocalInfo().SetSavedData(read, c.fileRead);
    TLocalInfo().SetData(mine);
    EXPECT_EQ(Finance::SaveLocalInfoChecked(finance_.get(), true), c.result);
    EXPECT_EQ(TLocalInfo().GetData(), c.storeAfter);
    EXPECT_EQ(TLocalInfo().GetSavedData(), c.result == Finance::LocalInfoSave::kFailed ? read : c.storeAfter)
        << "what the next save is checked against";
    const auto boxes = kst::desktop::MessageBoxes();
    if (c.result == Finance::LocalInfoSave::kSaved) {
      EXPECT_EQ(ReadBack(MainFile(), kPassword), mine);
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_EQ(kst_test::ReadFile(main), before) << "nothing written";
      EXPECT_FALSE(fs::exists(backup));
      EXPECT_EQ(boxes.size(), c.result == Finance::LocalInfoSave::kChangedElsewhere ? 0u : 1u)
          << "the caller tells of the other window";
    }
    if (c.result == Finance::LocalInfoSave::kFileGone && !boxes.empty()) {
      EXPECT_EQ(boxes[0].text, Failure("QVLI005", main, Text("QVLI015  ;" + backup))) << "no backup to restore it from";
    }
  }
  EXPECT_NE(Log().find("saved by another window since it was read: not saved"), std::string::npos);
}

// A process that found no file and wrote none takes a missing file for
// none only while the backup is as it found it: a backup written since is
// another process's save, whose file was then removed. That save is
// refused, nothing is written, and the box says how to restore it.
TEST_F(SaveLocalInfoTest, AFileAnotherWindowSavedAfterThisOneFoundNoneIsNotTakenForNone) {
  const std::string read = TLocalInfo().GetData();
  const std::string mine = read + "CRTSQN=2 ;CRTACC=mine\r\n";
  const std::string main = kst::NativePath(MainFile());
  const std::string backup = kst::NativePath(BackupFile());
  struct Case {
    const char* name;
    bool backupFound;       // a backup of an earlier save was there when this process found no file
    bool savedElsewhere;    // another window saved since, and its file was removed
    Finance::LocalInfoSave result;
  } cases[] = {
      {"no backup, nobody saved since", false, false, Finance::LocalInfoSave::kSaved},
      {"a backup found, nobody saved since", true, false, Finance::LocalInfoSave::kSaved},
      {"no backup found, another window saved since", false, true, Finance::LocalInfoSave::kFileGone},
      {"a backup found, another window saved over it since", true, true, Finance::LocalInfoSave::kFileGone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kst::desktop::ClearRecord();
    fs::remove(main);
    fs::remove(backup);
    if (c.backupFound) SaveWithBackupAsAnotherWindow(main, backup, read + "CRTSQN=8 ;CRTACC=earlier\r\n");
    fs::remove(main);
    TLocalInfo().SetSavedData(read, false);
    if (c.savedElsewhere) {
      SaveWithBackupAsAnotherWindow(main, backup, read + "CRTSQN=9 ;CRTACC=theirs\r\n");
      fs::remove(main);
    }
    const std::string backedUp = kst_test::ReadFile(backup);
    TLocalInfo().SetData(mine);
    EXPECT_EQ(Finance::SaveLocalInfoChecked(finance_.get(), true), c.result);
    const auto boxes = kst::desktop::MessageBoxes();
    if (c.result == Finance::LocalInfoSave::kSaved) {
      EXPECT_EQ(ReadBack(MainFile(), kPassword), mine);
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    EXPECT_FALSE(fs::exists(main)) << "nothing written";
    EXPECT_EQ(kst_test::ReadFile(backup), backedUp) << "the backup of the other window's save kept";
    EXPECT_EQ(TLocalInfo().GetData(), read);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Failure("QVLI006", main, Text("QVLI014  ;" + backup)));
  }
}

// The file this process saved is the store's from then on: removed after
// that, it is a removal, not a file nobody wrote, and the backup of that
// save is kept.
TEST_F(SaveLocalInfoTest, AFileThisProcessSavedAndThatWasRemovedIsNotTakenForNone) {
  const std::string main = kst::NativePath(MainFile());
  const std::string backup = kst::NativePath(BackupFile());
  ASSERT_EQ(Finance::SaveLocalInfoChecked(finance_.get(), true), Finance::LocalInfoSave::kSaved);
  const std::string backedUp = kst_test::ReadFile(backup);
  fs::remove(main);
  TLocalInfo().SetData(TLocalInfo().GetData() + "CRTSQN=2 ;CRTACC=later\r\n");
  EXPECT_EQ(Finance::SaveLocalInfoChecked(finance_.get(), true), Finance::LocalInfoSave::kFileGone);
  EXPECT_FALSE(fs::exists(main));
  EXPECT_EQ(kst_test::ReadFile(backup), backedUp);
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].text, Failure("QVLI005", main, Text("QVLI014  ;" + backup)));
}

// A save over a missing store file says what it found, word for word, and
// advises only what this user can do: the file this window read removed,
// with its backup that can put it back, none, or one this user may not
// read; the backup, when this window found no file, written since (also one
// this user may not read, told apart by what identifies the file), moved
// away, or out of reach. A backup this user may not read that nobody wrote
// since is no other window's save. Nothing is written; the backup stays.
TEST_F(SaveLocalInfoTest, ASaveOverAMissingFileSaysWhatItFound) {
  kst_client::txr::SetCharset(437);
  const std::string read = TLocalInfo().GetData();
  const std::string main = kst::NativePath(MainFile());
  const std::string backup = kst::NativePath(BackupFile());
  const std::string gone = "The local information was not saved. The file " + main +
                           " was removed after this window read it. Nothing was written, so that what another window "
                           "may have saved there is not lost. ";
  const std::string restore = "Its backup " + backup +
                              " can put it back: start the client with --restore-local-info (it tells when the backup "
                              "was written), then make the change again.";
  const std::string unreadable =
      "Its backup " + backup +
      " cannot be read: permission denied (this user may not use it, or the disk is read-only). It cannot put the file "
      "back for this user: have its owner or an administrator let this user read it, then start the client with "
      "--restore-local-info and make the change again.";
  const std::string written = "The local information was not saved. The file " + main +
                              " was written by another window after this one found none, and was removed after that. "
                              "Nothing was written, so that what the other window saved there is not lost. ";
  const auto saved = [&](const char* name) { SaveWithBackupAsAnotherWindow(main, backup, read + name); };
  const auto lockedAway = [&] { fs::permissions(backup, fs::perms::owner_write); };
  struct Row {
    const char* name;
    std::function<void()> before;  // what the machine folder holds when this window starts
    bool fileRead;
    std::function<void()> since;  // what happens before the save
    std::string told;             // "": saved
    bool asOrdinaryUser = false;
  } rows[] = {
      {"the file read, removed; its backup reads", [&] { saved("CRTSQN=7 ;CRTACC=GOLD1\r\n"); }, true,
       [&] { fs::remove(main); }, gone + restore},
      {"the file read, removed; no backup", [&] { SaveAsAnotherWindow(main, read); }, true, [&] { fs::remove(main); },
       gone + "There is no backup " + backup +
           " either: nothing holds what the file held. Start the client again, then make the change again."},
      {"the file read, removed; a backup this user may not read", [&] { saved("CRTSQN=7 ;CRTACC=GOLD1\r\n"); }, true,
       [&] {
         fs::remove(main);
         lockedAway();
       },
       gone + unreadable, true},
      {"none found; its backup written since", [] {}, false,
       [&] {
         saved("CRTSQN=7 ;CRTACC=GOLD2\r\n");
         fs::remove(main);
       },
       written + restore},
      {"none found; a backup this user may not read, written since",
       [&] {
         saved("CRTSQN=7 ;CRTACC=GOLD1\r\n");
         fs::remove(main);
         lockedAway();
       },
       false,
       [&] {
         saved("CRTSQN=7 ;CRTACC=GOLD2\r\n");
         fs::remove(main);
       },
       written + unreadable, true},
      {"none found; a backup this user may not read, nobody saved since",
       [&] {
         saved("CRTSQN=7 ;CRTACC=GOLD1\r\n");
         fs::remove(main);
         lockedAway();
       },
       false, [] {}, "", true},
      {"none found; its backup moved away since",
       [&] {
         saved("CRTSQN=7 ;CRTACC=GOLD1\r\n");
         fs::remove(main);
       },
       false, [&] { fs::rename(backup, backup + ".kept"); },
       "The local information was not saved. The file " + main + " was not there when this window started, and its "
           "backup " + backup +
           ", there then, is gone now. Nothing was written, so that nothing another window may have saved is lost. "
           "Start the client again (with --restore-local-info once the backup is back, to start from it), then make "
           "the change again."},
      {"none found; its backup out of reach since",
       [&] {
         saved("CRTSQN=7 ;CRTACC=GOLD1\r\n");
         fs::remove(main);
       },
       false, [&] { fs::permissions(dir_ / "sys", fs::perms::owner_write); },
       "The local information was not saved. The file " + main + " was not there when this window started, and its "
           "backup " + backup +
           " could not be looked at then or cannot be now, so whether another window saved since cannot be told. "
           "Nothing was written, so that nothing another window may have saved is lost. Have its owner or an "
           "administrator let this user reach the backup, then start the client again and make the change again.",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kst::desktop::ClearRecord();
    fs::remove_all(dir_ / "sys");
    fs::create_directories(dir_ / "sys");
    fs::remove(main);
    fs::remove(backup + ".kept");
    const std::string mine = read + "CRTSQN=7 ;CRTACC=GOLD3\r\n";
    // The box, or "saved".
    auto run = [&] {
      row.before();
      TLocalInfo().SetSavedData(read, row.fileRead);
      row.since();
      TLocalInfo().SetData(mine);
      const auto result = Finance::SaveLocalInfoChecked(finance_.get(), true);
      const auto boxes = kst::desktop::MessageBoxes();
      if (result == Finance::LocalInfoSave::kSaved) return std::string("saved");
      return boxes.size() == 1 && result == Finance::LocalInfoSave::kFileGone ? boxes[0].text : "no box";
    };
    const std::string told = row.asOrdinaryUser ? kst_test::AsOrdinaryUser(dir_, [] {}, run) : run();
    if (fs::is_directory(dir_ / "sys")) fs::permissions(dir_ / "sys", fs::perms::owner_all);
    if (row.told.empty()) {
      EXPECT_EQ(told, "saved");
      EXPECT_EQ(ReadBack(MainFile(), kPassword), mine);
      continue;
    }
    EXPECT_EQ(told, row.told);
    EXPECT_FALSE(fs::exists(main)) << "nothing written";
    if (fs::exists(backup)) {
      EXPECT_EQ(ReadBack(BackupFile(), std::string("G7f3a") + kSuffix).find("GOLD3"), std::string::npos)
          << "the backup as it was";
    }
  }
}

// A save the system refuses for want of space (a full disk, or the user's
// quota used up) says so, not that permission is denied.
TEST_F(SaveLocalInfoTest, ASaveOnAFullDiskSaysTheDiskIsFull) {
  const std::string main = kst::NativePath(MainFile());
  for (int reason : {ENOSPC, EDQUOT}) {
    SCOPED_TRACE(reason);
    kst::desktop::ClearRecord();
    tally::FailEntry(8, "cannot write file " + main + ": " + std::strerror(reason), reason);
    EXPECT_EQ(Finance::SaveLocalInfoChecked(finance_.get(), true), Finance::LocalInfoSave::kFailed);
    ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
    EXPECT_EQ(kst::desktop::MessageBoxes()[0].text, Failure("QVLI001", main, Text("QVLI013")));
  }
}

// A save that does not reach the store file leaves its backup byte for byte
// as it was, so the backup still holds the last save that did: whatever
// keeps the file from being written (its folder replaced by a file, with or
// without a file found before; a folder in the file's place; a folder the
// user may not write). The box names the file, says why and that nothing
// was saved; the store goes back to what is on disk.
TEST_F(SaveLocalInfoTest, ASaveThatDoesNotReachTheFileLeavesTheBackupAsItWas) {
  const std::string first = TLocalInfo().GetData();
  const std::string later = first + "CRTSQN=2 ;CRTACC=later\r\n";
  const fs::path data = dir_ / "data";
  const std::string main = kst::NativePath(MainFile());
  auto folderReplacedByAFile = [&] {
    fs::remove_all(data);
    std::ofstream(data) << "a file where the folder was";
  };
  struct Case {
    const char* name;
    bool fileRead;  // the process read the file, or wrote it
    std::function<void()> stop;
    const char* failed;  // the box: written, or read
    const char* why;
    bool asOrdinaryUser = false;
  } cases[] = {
      {"its folder replaced by a file", true, folderReplacedByAFile, "QVLI001", "QVLI012"},
      {"no file found, and its folder replaced by a file", false, folderReplacedByAFile, "QVLI001", "QVLI012"},
      {"a folder in the file's place", true,
       [&] {
         fs::remove(main);
         fs::create_directories(fs::path(main) / "kept");
       },
       "QVLI003", "QVLI010"},
      {"a folder this user may not write", true,
       [&] { fs::permissions(data, fs::perms::owner_write, fs::perm_options::remove); }, "QVLI001", "QVLI011", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data);
    fs::create_directories(data);
    fs::remove(kst::NativePath(BackupFile()));
    TLocalInfo().SetSavedData(first, false);
    TLocalInfo().SetData(first);
    ASSERT_EQ(Finance::SaveLocalInfoChecked(finance_.get(), false), Finance::LocalInfoSave::kSaved);
    const std::string backup = kst_test::ReadFile(kst::NativePath(BackupFile()));
    ASSERT_FALSE(backup.empty());
    TLocalInfo().SetSavedData(first, c.fileRead);
    TLocalInfo().SetData(later);
    kst::desktop::ClearRecord();
    // The result, the box and whether the store went back, as one text.
    auto save = [&] {
      const auto result = Finance::SaveLocalInfoChecked(finance_.get(), true);
      const auto boxes = kst::desktop::MessageBoxes();
      return std::to_string(static_cast<int>(result)) + "|" + (boxes.empty() ? "no box" : boxes.back().text) + "|" +
             (TLocalInfo().GetData() == first ? "back" : "kept");
    };
    const std::string done = c.asOrdinaryUser ? kst_test::AsOrdinaryUser(dir_, c.stop, save) : (c.stop(), save());
    EXPECT_EQ(done, std::to_string(static_cast<int>(Finance::LocalInfoSave::kFailed)) + "|" +
                        Failure(c.failed, main, Text(c.why)) + "|back");
    EXPECT_EQ(kst_test::ReadFile(kst::NativePath(BackupFile())), backup) << "the backup as it was";
    if (fs::is_directory(data)) fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
  }
}

// The library would end the store's text at a NUL: a store holding one,
// whatever put it there, is not saved at all, by either save. The box
// names the field, and its record by its section and its text up to the
// NUL, in the catalogue's words whatever that text holds (the " ;" between
// the record's fields, the line above it); the file and its backup stay as
// they were, and the checked save takes the store back to them.
TEST_F(SaveLocalInfoTest, AStoreHoldingANulIsNotSavedAndTheBoxNamesItsField) {
  kst_client::txr::SetCharset(437);
  const std::string first = TLocalInfo().GetData();
  ASSERT_TRUE(Finance::SaveLocalInfo(finance_.get(), false));
  const std::string file = kst_test::ReadFile(kst::NativePath(MainFile()));
  const std::string backup = kst_test::ReadFile(kst::NativePath(BackupFile()));
  const struct {
    const char* name;
    QVProperty record;  // its fields go to the store in the order of their names
    std::string told;   // the field and the record, as the box names them
  } rows[] = {
      {"in the first field",
       QVProperty{{"CRTSQN", "N01"}, {"BNKTYP", std::string("2\0", 2)}},
       "The field BNKTYP of the record [HKRECVINFO] BNKTYP=2"},
      {"in a later field",
       QVProperty{{"CRTSQN", "N01"}, {"CRTACC", "A2"}, {"BNKTYP", "2"}, {"CRTNDR", std::string("GO\0LD", 5)}},
       "The field CRTNDR of the record [HKRECVINFO] BNKTYP=2 ;CRTACC=A2 ;CRTNDR=GO"},
  };
  for (const auto& row : rows) {
    QVPropertyVector book;
    TLocalInfo().SetData(first);
    TLocalInfo().GetSection("HKRECVINFO", book);
    ASSERT_EQ(book.size(), 1u);
    book.push_back(row.record);
    book.push_back(QVProperty{{"CRTSQN", "N02"}, {"CRTACC", "A02"}});
    TLocalInfo().SetSection("HKRECVINFO", book);
    const std::string held = TLocalInfo().GetData();
    for (const bool checked : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (checked ? ", checked" : ", unchecked"));
      kst::desktop::ClearRecord();
      TLocalInfo().SetData(held);
      const bool saved =
          checked ? Finance::SaveLocalInfoChecked(finance_.get(), true, "QVLI020") == Finance::LocalInfoSave::kSaved
                  : Finance::SaveLocalInfo(finance_.get(), true);
      EXPECT_FALSE(saved);
      ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
      EXPECT_EQ(kst::desktop::MessageBoxTexts()[0],
                std::string(checked ? "The payee book was not saved: this window keeps its changes."
                                    : "The local information was not saved.") +
                    " " + row.told +
                    " holds a NUL byte, which the file cannot keep: the file would lose everything after it. Nothing "
                    "was written; the file and its backup are as they were.");
      EXPECT_EQ(kst_test::ReadFile(kst::NativePath(MainFile())), file);
      EXPECT_EQ(kst_test::ReadFile(kst::NativePath(BackupFile())), backup);
      EXPECT_EQ(TLocalInfo().GetData(), checked ? first : held);
    }
  }
}

// What a save is checked against is what the process read, taken before
// its first change, not what the store holds when it saves: a change that
// failed to reach the disk is taken back, and the next change is saved
// rather than taken for another window's.
TEST_F(SaveLocalInfoTest, AFailedSaveIsTakenBackAndTheNextOneWrites) {
  const std::string read = TLocalInfo().GetData();
  QVPropertyVector book;
  TLocalInfo().GetSection("HKRECVINFO", book);
  const std::string lock = kst::NativePath(MainFile() + ".lock");
  fs::create_directories(lock);

  QVPropertyVector first = book;
  first.push_back(QVProperty{{"CRTSQN", "2"}, {"CRTACC", "first"}});
  TLocalInfo().SetSection("HKRECVINFO", first);
  EXPECT_EQ(Finance::SaveLocalInfoChecked(finance_.get(), true), Finance::LocalInfoSave::kFailed);
  EXPECT_EQ(TLocalInfo().GetData(), read) << "the store lists nothing that is not on disk";
  EXPECT_FALSE(fs::exists(kst::NativePath(MainFile())));
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].text, Failure("QVLI002", lock, Text("QVLI010")))
      << "the lock named with one separator, and a folder in its place named as such";

  fs::remove(lock);
  QVPropertyVector second = book;
  second.push_back(QVProperty{{"CRTSQN", "3"}, {"CRTACC", "second"}});
  TLocalInfo().SetSection("HKRECVINFO", second);
  const std::string saved = TLocalInfo().GetData();
  EXPECT_EQ(Finance::SaveLocalInfoChecked(finance_.get(), true), Finance::LocalInfoSave::kSaved);
  EXPECT_EQ(ReadBack(MainFile(), kPassword), saved);
  EXPECT_EQ(saved.find("first"), std::string::npos);

  // A save that throws takes its change back too.
  TLocalInfo().SetSection("HKRECVINFO", first);
  Data().RemoveItem("SYS:LOCALFILE:SYSDATADIR");
  EXPECT_THROW(Finance::SaveLocalInfoChecked(finance_.get(), false), TException);
  EXPECT_EQ(TLocalInfo().GetData(), saved);
}

// Leaves the stack below the caller holding ones, as a thread that has run
// for a while holds old values: a lock structure left uninitialised then
// names other bytes than every other window's.
[[gnu::noinline]] void DirtyStack() {
  volatile unsigned char used[64 * 1024];
  for (size_t i = 0; i < sizeof used; ++i) used[i] = 1;
}

// The lock is the store's, seen by every process: a save waits while
// another holds it, and writes once it is let go.
TEST_F(SaveLocalInfoTest, ASaveWaitsForTheLockAnotherWindowHolds) {
  const std::string lockPath = kst::NativePath(kst::payee_store::LockOf(MainFile()));
  std::optional<kst::BoundedLock> other;
  other.emplace(lockPath, std::chrono::milliseconds(0));
  ASSERT_TRUE(other->Held());
  kst_test::LockWaitsSeen seen;
  const std::string read = TLocalInfo().GetData();
  std::atomic<bool> done{false};
  Finance::LocalInfoSave result = Finance::LocalInfoSave::kFailed;
  std::thread saving([&] {
    DirtyStack();
    result = Finance::SaveLocalInfoChecked(finance_.get(), false);
    done = true;
  });
  ASSERT_TRUE(seen.WaitFor(lockPath)) << "the save never waited for the lock";
  EXPECT_FALSE(done.load());
  EXPECT_FALSE(fs::exists(kst::NativePath(MainFile()))) << "written under another window's lock";
  other.reset();
  saving.join();
  EXPECT_EQ(result, Finance::LocalInfoSave::kSaved);
  EXPECT_EQ(ReadBack(MainFile(), kPassword), read);
  EXPECT_EQ(seen.Told(lockPath, kst::LockWait::Phase::kTaken), 1);
}

// A link at the lock's name in a folder others may write is never followed:
// the save writes nothing and says the lock file is a link, not that this
// user lacks a right.
TEST_F(SaveLocalInfoTest, ALinkAtTheLocksNameIsToldAsALink) {
  const std::string lockPath = kst::NativePath(MainFile() + ".lock");
  const fs::path elsewhere = fs::path(Path("elsewhere.lock"));
  fs::permissions(fs::path(lockPath).parent_path(), fs::perms::all);
  fs::create_symlink(elsewhere, lockPath);
  kst::desktop::ClearRecord();
  EXPECT_FALSE(Finance::SaveLocalInfo(finance_.get(), true));
  const auto boxes = kst::desktop::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Failure("QVLI002", lockPath, Text("QVLI044")));
  EXPECT_FALSE(fs::exists(elsewhere)) << "nothing made where the link leads";
  EXPECT_FALSE(fs::exists(kst::NativePath(MainFile())));
}

// A host item that fails in the middle of a save throws to the caller and
// lets the store's lock go: no later save, of any window, waits for ever.
TEST_F(SaveLocalInfoTest, ASaveThatThrowsLetsTheLockGo) {
  Data().RemoveItem("SYS:LOCALFILE:SYSDATADIR");
  EXPECT_THROW(Finance::SaveLocalInfoChecked(finance_.get(), false), TException);
  EXPECT_TRUE(kst::BoundedLock(kst::NativePath(kst::payee_store::LockOf(MainFile())), std::chrono::milliseconds(0))
                  .Held())
      << "the lock is still held";
}

}  // namespace
