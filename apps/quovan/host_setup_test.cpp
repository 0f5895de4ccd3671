#include "apps/quovan/host_setup.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/kv/kv.h"
#include "client/tally/tally_file.h"
#include "client/zovuz/zovuz.h"
#include "platform/files/native_path.h"
#include "platform/files/payee_store.h"
#include "platform/process_state.h"
#include "platform/win32/files.h"
#include "platform/win32/registry.h"
#include "tests/file_contents.h"
#include "tests/lock_waiters.h"
#include "tests/ordinary_user.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

// A payee book the profile does not hold, as the module's last save left it.
constexpr char kSaved[] = "[HKRECVINFO]\r\nCRTSQN=B000000001 ;CRTACC=1 ;CRTNDR=FROM THE BACKUP ;BNKTYP=2\r\n";

std::string ModuleSetting(const char* path, const char* name) {
  const auto value = kst::registry::GetValue(HKEY_LOCAL_MACHINE, path, name);
  return value ? value->bytes.substr(0, value->bytes.find('\0')) : "";
}

// The local information store at start-up, from whatever the machine folder
// holds of it: the file the module saves, the backup it writes before that,
// both, or neither.
class LocalInfoAtStart : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kst_host_setup_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    machine_ = root_ / "machine";
    file_ = (machine_ / "Data" / "localinfo.dat").string();
    backup_ = (machine_ / "SysData" / "info-bak.einf").string();
  }
  void TearDown() override {
    kst::ResetProcessState();
    fs::remove_all(root_);
  }

  // The machine folder made anew, holding the main file and the backup as
  // given: none, one the module saved (holding kSaved), one saved under
  // another key, a damaged one, a folder, or a name that leads to itself.
  enum class Kind { kNone, kSaved, kDamaged, kFolder, kLoop, kOtherKey };
  void MakeMachine(Kind file, Kind backup) {
    kst::ResetProcessState();
    fs::remove_all(machine_);
    std::string error;
    ASSERT_TRUE(PrepareMachine(ProfileFolder(""), machine_.string(), 936, out_, &error)) << error;
    fs::create_directories(machine_ / "Data");
    fs::create_directories(machine_ / "SysData");
    auto write = [&](const std::string& path, Kind kind, const std::string& owner, const std::string& key) {
      if (kind == Kind::kDamaged) {
        ASSERT_TRUE(kst::WriteFileAtomic(path, "not the finance library's file"));
      } else if (kind == Kind::kFolder) {
        fs::create_directories(fs::path(path) / "kept");
      } else if (kind == Kind::kLoop) {
        // A name that cannot even be looked at: it leads to itself.
        fs::create_symlink(fs::path(path).filename(), path);
      } else if (kind == Kind::kSaved || kind == Kind::kOtherKey) {
        kst_client::tally::DataFile data;
        data.type = "LOCALINFO";
        data.owner = owner;
        data.key = kind == Kind::kOtherKey ? "another installation's key" : key;
        data.content = kSaved;
        ASSERT_TRUE(kst_client::tally::WriteDataFile(path, data, &error)) << error;
      }
    };
    write(file_, file, "0000000000", ModuleSetting("SOFTWARE\\ZRK\\Kestrum", "LocalInfoPassword"));
    write(backup_, backup, "",
          ModuleSetting("SOFTWARE\\ZRK\\Quovan\\Application", "GlobalKey") +
              ModuleSetting("SOFTWARE\\ZRK\\Kestrum", "BackupKeySuffix"));
    out_.str("");
  }

  // The record text of the main file as the module reads it; nullopt when
  // there is none or it does not read.
  std::optional<std::string> FileText() const {
    std::string bytes, text, why;
    if (!kst_client::tally::ReadWholeFile(file_, &bytes, &why) ||
        !kst_client::tally::DecodeContent(bytes, ModuleSetting("SOFTWARE\\ZRK\\Kestrum", "LocalInfoPassword"), &text,
                                          &why))
      return std::nullopt;
    return text;
  }

  // The backup as start-up names it: its path and when it was written.
  std::string BackupNamed() const {
    struct stat status {};
    EXPECT_EQ(::stat(backup_.c_str(), &status), 0);
    std::tm local{};
    localtime_r(&status.st_mtime, &local);
    char written[32];
    std::strftime(written, sizeof written, "%Y-%m-%d %H:%M", &local);
    return backup_ + ", written " + written;
  }

  // The store's lock taken as another window's save takes it (its first
  // byte, `at`); the handle, to let it go by closing it.
  // Another shell's hold on the store's lock, as the module's saves take it.
  std::unique_ptr<kst::BoundedLock> HoldTheStoresLock() const {
    auto other = std::make_unique<kst::BoundedLock>(kst::payee_store::LockOf(file_), std::chrono::milliseconds(0));
    EXPECT_TRUE(other->Held());
    return other;
  }

  fs::path root_, machine_;
  std::string file_, backup_;
  std::ostringstream out_;
};

TEST_F(LocalInfoAtStart, TheLastSaveIsNeverLeftBehindUntold) {
  const std::string restored = "local information: restored from the backup ";
  const std::string none = "local information: there is no file ";
  const std::string not_restored = "the local information cannot be restored: there is no file " + file_;
  const std::string unreadable = "the local information " + file_ + " cannot be read (not a finance data file); ";
  const std::string backup_reads =
      "its backup BACKUP, reads: --restore-local-info starts from it (the unreadable file is kept aside); to start "
      "from the profile's instead, without the payees they held, move the file and its backup away (keep them)";
  const std::string kept_as = ", beside it, as info-bak-kept-<date>-<time>.einf";
  struct Row {
    const char* name;
    Kind file, backup;
    bool restore;
    bool starts;
    // In the output, or in the error when it does not start; BACKUP stands
    // for the backup's path and when it was written.
    std::string told;
    bool from_backup;  // the store and its file hold the backup's book, else the store the profile's
  } rows[] = {
      {"a file that reads", Kind::kSaved, Kind::kDamaged, false, true,
       "local information: read from " + file_ + "\nparameter files: ", true},
      {"a file that reads, asked to restore", Kind::kSaved, Kind::kDamaged, true, true,
       "local information: read from " + file_ + "\nlocal information: it reads, so its backup was not used\n", true},
      {"an unreadable file whose backup reads", Kind::kDamaged, Kind::kSaved, false, false,
       unreadable + backup_reads, false},
      {"an unreadable file restored", Kind::kDamaged, Kind::kSaved, true, true,
       restored + "BACKUP (the unreadable file is kept as ", true},
      {"a file that cannot be looked at", Kind::kLoop, Kind::kSaved, false, false,
       "the local information " + file_ + " cannot be read (Too many levels of symbolic links); " + backup_reads,
       false},
      {"a folder in the file's place", Kind::kFolder, Kind::kSaved, true, false,
       "the local information " + file_ +
           " is a folder, not a file: move it away (a folder holds no payee book), then start again; its backup "
           "BACKUP, reads: --restore-local-info then starts from it",
       false},
      {"a folder in the file's place, no backup", Kind::kFolder, Kind::kNone, false, false,
       "the local information " + file_ +
           " is a folder, not a file: move it away (a folder holds no payee book), then start again",
       false},
      {"an unreadable file, its backup unreadable", Kind::kDamaged, Kind::kDamaged, true, false,
       unreadable + "its backup BACKUP, cannot be read either (not a finance data file): move the file away to "
                    "start from the profile's, without the payees it held (the next save then sets the backup aside" +
           kept_as + ")",
       false},
      {"an unreadable file, a folder in its backup's place", Kind::kDamaged, Kind::kFolder, false, false,
       unreadable + "its backup " + backup_ +
           " is a folder, not a file: move the file away to start from the profile's, without the payees it held "
           "(nothing else holds them: keep the file you move)",
       false},
      {"an unreadable file, no backup", Kind::kDamaged, Kind::kNone, true, false,
       unreadable + "there is no backup of it (" + backup_ +
           "): move the file away to start from the profile's, without the payees it held (nothing else holds them: "
           "keep the file you move)",
       false},
      // No first run: the book comes back, said in the user's language.
      {"a file moved away, its backup reading", Kind::kNone, Kind::kSaved, false, true,
       "本地信息文件 " + file_ + " 不存在，已从其备份 " + backup_ + "（写入于 ", true},
      {"a file moved away, restored", Kind::kNone, Kind::kSaved, true, true,
       restored + "BACKUP (there was no file " + file_ + ")\n", true},
      {"a file moved away, its backup unreadable", Kind::kNone, Kind::kDamaged, false, true,
       none + file_ + ", and its backup BACKUP, cannot be read (not a finance data file): this run starts from the "
                      "profile's, and its next save sets that backup aside" +
           kept_as + " before it writes its own\n",
       false},
      // Another key is named only where it can be the reason.
      {"a file moved away, its damaged backup asked for", Kind::kNone, Kind::kDamaged, true, false,
       not_restored +
           ", and its backup BACKUP, cannot be read (not a finance data file); nothing was written. To start from the "
           "profile's book instead, start without --restore-local-info (its next save then sets the backup aside" +
           kept_as + ")",
       false},
      {"a file moved away, its backup under another key asked for", Kind::kNone, Kind::kOtherKey, true, false,
       not_restored +
           ", and its backup BACKUP, cannot be read (wrong key or damaged file); nothing was written. A backup "
           "written under another key reads again once the client's key (the registry value GlobalKey of its "
           "installation) is as it was. To start from the profile's book instead, start without "
           "--restore-local-info (its next save then sets the backup aside" +
           kept_as + ")",
       false},
      {"a file moved away, a folder in its backup's place, asked to restore", Kind::kNone, Kind::kFolder, true, false,
       not_restored + ", and its backup " + backup_ +
           " is a folder, not a file; nothing was written: to start from the profile's book, start without "
           "--restore-local-info",
       false},
      {"a file moved away, a folder in its backup's place", Kind::kNone, Kind::kFolder, false, true,
       none + file_ + ", and its backup " + backup_ + " is a folder, not a file: this run starts from the profile's",
       false},
      {"a first start", Kind::kNone, Kind::kNone, false, true, "", false},
      {"a first start, asked to restore", Kind::kNone, Kind::kNone, true, true,
       none + file_ + " and no backup of it: --restore-local-info has nothing to start from\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MakeMachine(row.file, row.backup);
    std::string told = row.told;
    if (const size_t at = told.find("BACKUP"); at != std::string::npos) told.replace(at, 6, BackupNamed());
    const std::string before = kst_test::ReadFile(file_);
    const fs::file_type kind = fs::symlink_status(file_).type();
    const std::string backup = kst_test::ReadFile(backup_);
    std::string error;
    EXPECT_EQ(RegisterClientLibraries(ProfileFolder(""), "", 936, out_, &error, row.restore), row.starts) << error;
    const std::string shown = row.starts ? out_.str() : error;
    if (told.empty()) {
      EXPECT_EQ(shown.find("local information"), std::string::npos) << shown;
    } else if (row.starts) {
      EXPECT_NE(shown.find(told), std::string::npos) << told << "\n" << shown;
    } else {
      EXPECT_EQ(shown, told);
    }
    EXPECT_EQ(shown.find("holds the last save"), std::string::npos) << "what start-up cannot know";
    EXPECT_EQ(shown.find("waiting"), std::string::npos) << "no other window holds the lock";
    EXPECT_EQ(kst_test::ReadFile(backup_), backup) << "the backup as it was";
    if (!row.starts) {
      EXPECT_EQ(kst_test::ReadFile(file_), before) << "the unreadable file as it was";
      EXPECT_EQ(fs::symlink_status(file_).type(), kind) << "nothing written";
      continue;
    }
    const std::string book = kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value_or("");
    if (row.from_backup) {
      EXPECT_EQ(book, kSaved);
      EXPECT_EQ(FileText(), std::optional<std::string>(kSaved));
    } else {
      EXPECT_TRUE(book.find("ZRK0000001") != std::string::npos && book.find("B000000001") == std::string::npos) << book;
      EXPECT_FALSE(fs::exists(file_)) << "the profile's book is written by the module's save only";
    }
  }
}

// A file this user may not read is told as such, with no advice that would
// fail (keeping it aside needs reading it), and nothing is written: another
// user's is mended by them or an administrator, the user's own, whose mode
// lets no one read it, by the user.
TEST_F(LocalInfoAtStart, AFileThisUserMayNotReadIsToldSo) {
  for (bool own : {false, true}) {
    for (bool restore : {false, true}) {
      SCOPED_TRACE(std::string(own ? "the user's own" : "another user's") + (restore ? ", asked to restore" : ""));
      MakeMachine(Kind::kSaved, Kind::kSaved);
      const std::string before = kst_test::ReadFile(file_);
      if (!own) fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
      const std::string told = kst_test::AsOrdinaryUser(
          root_, [&] { if (own) fs::permissions(file_, fs::perms::none); },
          [&] {
            std::string error;
            return RegisterClientLibraries(ProfileFolder(""), "", 936, out_, &error, restore) ? "started" : error;
          },
          {own ? fs::path() : fs::path(file_)});
      EXPECT_EQ(told, own ? "the local information " + file_ +
                                " cannot be read: permission denied (it is this user's own, and its mode lets no one "
                                "read it). Give its owner read and write again (chmod u+rw on it), then start again; "
                                "nothing was written"
                          : "the local information " + file_ +
                                " cannot be read: permission denied (this user may not read it). Have its owner or an "
                                "administrator let this user read and write it, or start as the user it belongs to; "
                                "nothing was written");
      fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(kst_test::ReadFile(file_), before);
      for (const auto& entry : fs::directory_iterator(machine_ / "Data"))
        EXPECT_FALSE(entry.path().filename().string().starts_with("localinfo-damaged-")) << entry.path();
    }
  }
}

// A backup this user cannot even look at (a folder on its way is not
// theirs to open: no rights at all, or another owner's that they may read
// but not search) is not taken for none: a start says so and what mends it,
// a restore is refused, and nothing is written.
TEST_F(LocalInfoAtStart, ABackupThisUserCannotLookAtIsToldSo) {
  const std::string folder = (machine_ / "SysData").string();
  const std::string out_of_reach =
      "its backup " + backup_ + " cannot be looked at (permission denied: this user may not open the folder " +
      folder + ")";
  struct Row {
    const char* name;
    Kind file;
    bool restore;
    std::string told;  // started: a line of the output; refused: the error
    bool readable_folder = false;  // another owner's folder, mode 744
  } rows[] = {
      {"a file moved away", Kind::kNone, false,
       "started: local information: there is no file " + file_ + ", and " + out_of_reach +
           ": this run starts from the profile's; to start from that backup, have its owner or an administrator let "
           "this user reach it, then start again\n"},
      {"a file moved away, asked to restore", Kind::kNone, true,
       "refused: the local information cannot be restored: there is no file " + file_ + ", and " + out_of_reach +
           "; nothing was written. Have its owner or an administrator let this user reach it, or start as the user "
           "it belongs to; to start from the profile's book instead, start without --restore-local-info"},
      {"an unreadable file", Kind::kDamaged, true,
       "refused: the local information " + file_ + " cannot be read (not a finance data file); " + out_of_reach +
           ": have its owner or an administrator let this user reach it, then --restore-local-info starts from it "
           "if it reads; or move the file away to start from the profile's, without the payees it held (keep the "
           "file you move)"},
      {"a file moved away, its backup's folder readable but not searchable", Kind::kNone, false,
       "started: local information: there is no file " + file_ + ", and " + out_of_reach +
           ": this run starts from the profile's; to start from that backup, have its owner or an administrator let "
           "this user reach it, then start again\n",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MakeMachine(row.file, Kind::kSaved);
    const std::string file = kst_test::ReadFile(file_);
    const std::string backup = kst_test::ReadFile(backup_);
    if (row.readable_folder) fs::permissions(folder, static_cast<fs::perms>(0744));
    const std::string told = kst_test::AsOrdinaryUser(
        root_,
        [&] {
          // A run that is not root's owns the folder: read and write, no search.
          if (!row.readable_folder) fs::permissions(folder, fs::perms::none);
          else if (::access(folder.c_str(), X_OK) == 0) fs::permissions(folder, static_cast<fs::perms>(0644));
        },
        [&] {
          std::string error;
          return RegisterClientLibraries(ProfileFolder(""), "", 936, out_, &error, row.restore)
                     ? "started: " + out_.str()
                     : "refused: " + error;
        },
        {row.readable_folder ? fs::path(folder) : fs::path()});
    fs::permissions(folder, fs::perms::owner_all);
    if (row.told.starts_with("started: ")) {
      EXPECT_TRUE(told.starts_with("started: ")) << told;
      EXPECT_NE(told.find(row.told.substr(9)), std::string::npos) << row.told << "\n" << told;
    } else {
      EXPECT_EQ(told, row.told);
    }
    EXPECT_EQ(kst_test::ReadFile(backup_), backup) << "the backup as it was";
    EXPECT_EQ(kst_test::ReadFile(file_), file) << "the file as it was";
    EXPECT_EQ(fs::exists(file_), row.file != Kind::kNone);
  }
}

// A backup this user may not read is never told to be copied first (they
// cannot): a start says that its next save sets it aside and who can let
// this user read it; a restore, or a start with an unreadable file, is refused with what
// this user can do. Nothing is written. Another user's is mended by them or
// an administrator; the user's own, whose mode lets no one read it, by the
// user.
TEST_F(LocalInfoAtStart, ABackupThisUserMayNotReadIsNeverToldToBeCopied) {
  struct Row {
    const char* name;
    Kind file;
    bool restore;
    bool own;          // the backup is the user's own
    std::string told;  // started: a line of the output; refused: the error; BACKUP: the backup named
  } rows[] = {
      {"a file moved away", Kind::kNone, false, false,
       "started: local information: there is no file " + file_ +
           ", and its backup BACKUP, cannot be read: permission denied (this user may not read it): this run starts "
           "from the profile's, and its next save sets that backup aside, beside it, as info-bak-kept-<date>-<time>"
           ".einf: to start from it instead, have its owner or an administrator let this user read it, then start "
           "again\n"},
      {"a file moved away, asked to restore", Kind::kNone, true, false,
       "refused: the local information cannot be restored: there is no file " + file_ +
           ", and its backup BACKUP, cannot be read: permission denied (this user may not read it); nothing was "
           "written. Have its owner or an administrator let this user read it, or start as the user it belongs to; "
           "to start from the profile's book instead, start without --restore-local-info (its next save then sets "
           "the backup aside, beside it, as info-bak-kept-<date>-<time>.einf)"},
      {"an unreadable file", Kind::kDamaged, false, false,
       "refused: the local information " + file_ +
           " cannot be read (not a finance data file); its backup BACKUP, cannot be read either: permission denied "
           "(this user may not read it): have its owner or an administrator let this user read it, then "
           "--restore-local-info starts from it if it reads; or move the file away to start from the profile's, "
           "without the payees it held (keep the file you move; the next save then sets the backup aside, beside it, "
           "as info-bak-kept-<date>-<time>.einf)"},
      {"a file moved away, the backup the user's own", Kind::kNone, false, true,
       "started: local information: there is no file " + file_ +
           ", and its backup BACKUP, cannot be read: permission denied (it is this user's own, and its mode lets no "
           "one read it): this run starts from the profile's, and its next save sets that backup aside, beside it, "
           "as info-bak-kept-<date>-<time>.einf: to start from it instead, give its owner read again (chmod u+r on "
           "it), then start again\n"},
      {"a file moved away, asked to restore, the backup the user's own", Kind::kNone, true, true,
       "refused: the local information cannot be restored: there is no file " + file_ +
           ", and its backup BACKUP, cannot be read: permission denied (it is this user's own, and its mode lets no "
           "one read it); nothing was written. Give its owner read again (chmod u+r on it), then start with "
           "--restore-local-info; to start from the profile's book instead, start without --restore-local-info (its "
           "next save then sets the backup aside, beside it, as info-bak-kept-<date>-<time>.einf)"},
      {"an unreadable file, the backup the user's own", Kind::kDamaged, false, true,
       "refused: the local information " + file_ +
           " cannot be read (not a finance data file); its backup BACKUP, cannot be read either: permission denied "
           "(it is this user's own, and its mode lets no one read it): give its owner read again (chmod u+r on it), "
           "then --restore-local-info starts from it if it reads; or move the file away to start from the "
           "profile's, without the payees it held (keep the file you move; the next save then sets the backup aside, "
           "beside it, as info-bak-kept-<date>-<time>.einf)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MakeMachine(row.file, Kind::kSaved);
    std::string expected = row.told;
    expected.replace(expected.find("BACKUP"), 6, BackupNamed());
    const std::string file = kst_test::ReadFile(file_);
    const std::string backup = kst_test::ReadFile(backup_);
    // Another user's backup stays root's, which the user may not read.
    if (!row.own) fs::permissions(backup_, fs::perms::owner_write);
    const std::string told = kst_test::AsOrdinaryUser(
        root_, [&] { if (row.own) fs::permissions(backup_, fs::perms::owner_write); },
        [&] {
          std::string error;
          return RegisterClientLibraries(ProfileFolder(""), "", 936, out_, &error, row.restore)
                     ? "started: " + out_.str()
                     : "refused: " + error;
        },
        {row.own ? fs::path() : fs::path(backup_)});
    if (expected.starts_with("started: ")) {
      EXPECT_TRUE(told.starts_with("started: ")) << told;
      EXPECT_NE(told.find(expected.substr(9)), std::string::npos) << expected << "\n" << told;
    } else {
      EXPECT_EQ(told, expected);
    }
    EXPECT_EQ(told.find("copy it first"), std::string::npos) << told;
    EXPECT_EQ(kst_test::ReadFile(backup_), backup) << "the backup as it was";
    EXPECT_EQ(kst_test::ReadFile(file_), file) << "the file as it was";
  }
}

// A Data folder this user may not open is told as such, whether or not it
// holds a file (which cannot be told), never as a file this user may not
// read; nothing is started from the profile's book that would be saved
// over one, and nothing is written.
TEST_F(LocalInfoAtStart, ADataFolderThisUserMayNotOpenIsToldAsSuch) {
  const std::string folder = (machine_ / "Data").string();
  for (const Kind file : {Kind::kNone, Kind::kSaved}) {
    SCOPED_TRACE(file == Kind::kNone ? "no file in it" : "a file in it");
    MakeMachine(file, Kind::kSaved);
    const std::string told = kst_test::AsOrdinaryUser(
        root_, [&] { fs::permissions(folder, fs::perms::none); },
        [&] {
          std::string error;
          return RegisterClientLibraries(ProfileFolder(""), "", 936, out_, &error, false) ? "started: " + out_.str()
                                                                                             : "refused: " + error;
        });
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(told, "refused: the local information " + file_ +
                        " cannot be looked at (permission denied: this user may not open the folder " + folder +
                        "), so whether it is there cannot be told. Have its owner or an administrator let this user "
                        "open that folder, or start as the user it belongs to; nothing was written");
    EXPECT_EQ(fs::exists(file_), file == Kind::kSaved);
  }
}

// The restore takes the store's lock, as a save does, before it looks at
// the file: while another shell holds it, nothing is read or written, and
// the user is told once what the run waits for.
TEST_F(LocalInfoAtStart, TheRestoreWaitsForTheLockOfTheStore) {
  MakeMachine(Kind::kNone, Kind::kSaved);
  auto other = HoldTheStoresLock();
  kst_test::LockWaitsSeen seen;
  std::atomic<bool> done{false};
  bool started = false;
  std::string error;
  std::thread restoring([&] {
    started = RegisterClientLibraries(ProfileFolder(""), "", 936, out_, &error, true);
    done = true;
  });
  ASSERT_TRUE(seen.WaitFor(file_ + ".lock")) << "the restore never waited for the lock";
  EXPECT_FALSE(done.load());
  EXPECT_FALSE(fs::exists(file_)) << "written under another shell's lock";
  other.reset();
  restoring.join();
  EXPECT_EQ(seen.Told(file_ + ".lock", kst::LockWait::Phase::kTaken), 1);
  EXPECT_TRUE(started) << error;
  EXPECT_EQ(FileText(), std::optional<std::string>(kSaved));
  EXPECT_EQ(seen.Told(file_ + ".lock", kst::LockWait::Phase::kWaiting), 1) << "told once";
}

// A lock another program holds for good stops the restore at its bound,
// naming the lock, with nothing written: the start never hangs on it.
TEST_F(LocalInfoAtStart, ALockHeldForGoodStopsTheRestoreAtItsBound) {
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked to restore" : "restoring a lost file unasked");
    MakeMachine(Kind::kNone, Kind::kSaved);
    auto other = HoldTheStoresLock();
    std::string error;
    EXPECT_FALSE(RegisterClientLibraries(ProfileFolder(""), "", 936, out_, &error, asked));
    EXPECT_EQ(error, "the local information " + file_ + " cannot be restored: its lock " + file_ +
                         ".lock cannot be taken (another window or program (process " + std::to_string(::getpid()) +
                         ") holds it, and has not let it go in 5 seconds)");
    EXPECT_FALSE(fs::exists(file_));
  }
}

// A start while another shell holds a write of the bank's ledger: a ledger
// as it should be is opened at once, reading only; one the start must
// mend (an index the bank added since) waits for the writer and, when it
// holds on for longer than the bank waits, is told in the bank's own busy
// words, never SQLite's, and the shell starts all the same.
TEST_F(LocalInfoAtStart, AStartWhileAnotherShellWritesTheLedgerIsToldTheBankIsBusy) {
  MakeMachine(Kind::kNone, Kind::kNone);
  std::string error;
  ASSERT_TRUE(RegisterClientLibraries(ProfileFolder(""), "", 936, out_, &error, false)) << error;
  const std::string ledger = kst_client::zovuz::BankFileIn(machine_.string());
  ASSERT_TRUE(fs::exists(ledger));
  const auto start_again = [&] {
    kst::ResetProcessState();
    out_.str("");
    std::string prepared;
    EXPECT_TRUE(PrepareMachine(ProfileFolder(""), machine_.string(), 936, out_, &prepared)) << prepared;
    kst_client::zovuz::SetBankBusyWait(50);
    const bool started = RegisterClientLibraries(ProfileFolder(""), "", 936, out_, &error, false);
    return started ? out_.str() : "refused: " + error;
  };
  const auto sql = [&](const char* statement) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(ledger.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    return db;
  };
  const std::string busy = "bank: The bank's host is busy; please try again later (other shells kept its ledger " +
                           ledger +
                           " busy for longer than it waits; what asks the bank is told so until they are done, and "
                           "what needs no bank still runs)\n";
  for (const bool mend : {false, true}) {
    SCOPED_TRACE(mend ? "a ledger to mend" : "a ledger as it should be");
    if (mend) sqlite3_close(sql("DROP INDEX REQUEST_BY_REFERENCE"));
    sqlite3* writer = sql("BEGIN IMMEDIATE");
    const std::string started = start_again();
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_FALSE(started.starts_with("refused: ")) << started;
    EXPECT_EQ(started.find("locked"), std::string::npos) << started;
    EXPECT_EQ(started.find(busy) != std::string::npos, mend) << started;
  }
}

// A bank folder this user may not write (its ledger in the write-ahead
// journal), or another user's ledger this user may not read, is told
// plainly at start, which file, whose, and what mends it, never in
// SQLite's words; the shell starts, its bank reading only, or answering
// nothing, and what needs no bank runs.
TEST_F(LocalInfoAtStart, ABankFolderOrLedgerThisUserMayNotUseIsToldPlainly) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
  const fs::path bank = machine_ / "bank";
  const fs::path ledger = bank / "ledger.sqlite";
  const passwd* other = ::getpwuid(kst_test::kOtherUser);
  const std::string others = other ? other->pw_name : std::to_string(kst_test::kOtherUser);
  const struct {
    const char* name;
    std::function<void()> make;  // as root
    std::vector<fs::path> left_to_root;
    std::string told;
  } rows[] = {
      {"a bank folder they may not write", [&] { fs::permissions(bank, static_cast<fs::perms>(0755)); }, {bank},
       "bank: this user cannot write the bank's folder " + bank.string() + " (root's, mode 755), where its ledger " +
           ledger.string() +
           " keeps its journal files: the bank answers from the ledger as it stood at this start and books nothing; "
           "to book, have its owner or an administrator let this user write the folder, or start as the user it "
           "belongs to\n"},
      {"another user's ledger they may not read",
       [&] {
         fs::permissions(bank, static_cast<fs::perms>(0777));
         fs::permissions(ledger, static_cast<fs::perms>(0600));
         ASSERT_EQ(::chown(ledger.c_str(), kst_test::kOtherUser, kst_test::kOtherUser), 0);
       },
       {bank, ledger},
       "bank: this user cannot read the bank's ledger " + ledger.string() + " (" + others +
           "'s, mode 600): the bank answers nothing; have its owner or an administrator let this user read it, or "
           "start as the user it belongs to; what needs no bank still runs\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MakeMachine(Kind::kNone, Kind::kNone);
    std::string error;
    ASSERT_TRUE(RegisterClientLibraries(ProfileFolder(""), "", 936, out_, &error, false)) << error;
    kst::ResetProcessState();
    row.make();
    const std::string told = kst_test::AsOrdinaryUser(
        root_, [] {},
        [&] {
          std::ostringstream out;
          std::string prepared, failed;
          if (!PrepareMachine(ProfileFolder(""), machine_.string(), 936, out, &prepared))
            return "not prepared: " + prepared;
          return RegisterClientLibraries(ProfileFolder(""), "", 936, out, &failed, false) ? out.str()
                                                                                          : "refused: " + failed;
        },
        row.left_to_root);
    EXPECT_NE(told.find(row.told), std::string::npos) << told;
    EXPECT_EQ(told.find("readonly database"), std::string::npos) << told;
    EXPECT_EQ(told.find("unable to open"), std::string::npos) << told;
  }
}

// A machine folder keeps the code page its first run wrote its texts in:
// a run in another is refused, naming both, before anything is written;
// 936 and 437 write the same.
class CodePageOfTheMachineFolder : public LocalInfoAtStart {};

TEST_F(CodePageOfTheMachineFolder, ARunInAnotherCodePageIsRefused) {
  struct Row {
    int first, then;
    std::string refused;  // "": accepted
  } rows[] = {
      {950, 936,
       "holds its texts (the payee book, the registry's values) in code page 950 (Big5, as --charset 950 writes it), "
       "and this run's character set 936 (given by --charset, or the profile's default) reads and writes code page "
       "936 (GBK, as --charset 936 or 437 writes it): they would be misread, and saved back misread. Run with "
       "--charset 950 on this folder, or give another --machine folder"},
      {437, 950, "in code page 936 (GBK, as --charset 936 or 437 writes it), and this run's character set 950"},
      {437, 936, ""},
      {950, 950, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.first) + " then " + std::to_string(row.then));
    kst::ResetProcessState();
    fs::remove_all(machine_);
    std::string error;
    ASSERT_TRUE(PrepareMachine(ProfileFolder(""), machine_.string(), row.first, out_, &error)) << error;
    const std::string registry = kst_test::ReadFile(machine_ / "registry.txt");
    kst::ResetProcessState();
    EXPECT_EQ(PrepareMachine(ProfileFolder(""), machine_.string(), row.then, out_, &error), row.refused.empty());
    if (!row.refused.empty()) {
      EXPECT_NE(error.find(row.refused), std::string::npos) << error;
      EXPECT_EQ(kst_test::ReadFile(machine_ / "registry.txt"), registry) << "nothing written";
    }
  }
}

// link() as it fails on a file system that makes no hard links (FAT and
// exFAT drives, many network shares).
int NoLinks(const char*, const char*) {
  errno = EPERM;
  return -1;
}

// On a file system without links the first run prepares the folder all the
// same, and sets its code page for the runs after it.
TEST_F(CodePageOfTheMachineFolder, AFirstRunOnAFileSystemWithoutLinksPreparesTheFolder) {
  kst::SetLinkForTests(NoLinks);
  std::string error;
  EXPECT_TRUE(PrepareMachine(ProfileFolder(""), machine_.string(), 950, out_, &error)) << error;
  EXPECT_EQ(kst_test::ReadFile(machine_ / "codepage.txt"), "950\n");
  kst::ResetProcessState();
  kst::SetLinkForTests(NoLinks);
  EXPECT_FALSE(PrepareMachine(ProfileFolder(""), machine_.string(), 936, out_, &error));
  EXPECT_NE(error.find("in code page 950 (Big5, as --charset 950 writes it)"), std::string::npos) << error;
}

// A first run killed on a file system without links after it made the
// code page's file and before it wrote it leaves the file empty, beside its
// whole temporary or none: the next start finishes it from the temporary,
// or prepares the folder again, and is never refused.
TEST_F(CodePageOfTheMachineFolder, AFileAFirstRunLeftEmptyIsFinishedOrMadeAgain) {
  const struct Row {
    const char* name;
    const char* temporary;  // its content; none when null
    int charset;
    const char* kept;
    const char* told;
  } rows[] = {
      {"beside the whole temporary of a run under 950", "950\n", 936, nullptr,
       "was left without its line by a first run that was stopped: finished from what that run had written (950)"},
      {"beside the whole temporary of a run under 936", "936\n", 936, "936\n",
       "finished from what that run had written (936)"},
      {"beside a temporary cut short", "9", 950, "950\n",
       "was left without its line by a first run that was stopped before it wrote it: the folder is prepared again"},
      {"alone", nullptr, 950, "950\n", "the folder is prepared again"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kst::ResetProcessState();
    fs::remove_all(machine_);
    fs::create_directories(machine_);
    std::ofstream(machine_ / "codepage.txt");
    if (row.temporary) std::ofstream(machine_ / "codepage.txt.tmpK1lLed") << row.temporary;
    std::ostringstream out;
    std::string error;
    const bool prepared = PrepareMachine(ProfileFolder(""), machine_.string(), row.charset, out, &error);
    EXPECT_NE(out.str().find(row.told), std::string::npos) << out.str();
    if (!row.kept) {
      // Finished as the killed run set it: this run's code page is refused.
      EXPECT_FALSE(prepared);
      EXPECT_NE(error.find("in code page 950 (Big5"), std::string::npos) << error;
      EXPECT_EQ(kst_test::ReadFile(machine_ / "codepage.txt"), "950\n");
      continue;
    }
    EXPECT_TRUE(prepared) << error;
    EXPECT_EQ(kst_test::ReadFile(machine_ / "codepage.txt"), row.kept);
    EXPECT_FALSE(fs::exists(machine_ / "codepage.txt.tmpK1lLed"));
  }
}

// A code page file that holds its code page without the line end (written
// by hand) was set: it is kept, and a run in another code page refused,
// never taken for one a first run left unfinished.
TEST_F(CodePageOfTheMachineFolder, ACodePageWithoutItsLineEndIsKept) {
  fs::create_directories(machine_);
  std::ofstream(machine_ / "codepage.txt") << "950";
  std::ostringstream out;
  std::string error;
  EXPECT_FALSE(PrepareMachine(ProfileFolder(""), machine_.string(), 936, out, &error));
  EXPECT_NE(error.find("in code page 950 (Big5"), std::string::npos) << error;
  EXPECT_EQ(out.str().find("prepared again"), std::string::npos) << out.str();
  EXPECT_EQ(kst_test::ReadFile(machine_ / "codepage.txt"), "950");
}

// A link at the code page's name (one that leads to a file elsewhere, or
// nowhere) is told as a link, never read through nor taken for no file.
TEST_F(CodePageOfTheMachineFolder, ALinkAtTheCodePageIsToldAsALink) {
  const fs::path elsewhere = root_ / "codepage-elsewhere.txt";
  // In a folder other users may write, the link is named with where it
  // points.
  for (const mode_t folder : {0755, 0775})
  for (const bool leads_somewhere : {true, false}) {
    SCOPED_TRACE(leads_somewhere ? "a link to a file" : "a link to nothing");
    SCOPED_TRACE(folder);
    kst::ResetProcessState();
    fs::remove_all(machine_);
    fs::create_directories(machine_);
    ASSERT_EQ(::chmod(machine_.c_str(), folder), 0);
    fs::remove(elsewhere);
    if (leads_somewhere) std::ofstream(elsewhere) << "936\n";
    fs::create_symlink(elsewhere, machine_ / "codepage.txt");
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(PrepareMachine(ProfileFolder(""), machine_.string(), 936, out, &error));
    const std::string link = (machine_ / "codepage.txt").string();
    EXPECT_EQ(error, link + " (the code page of the machine folder's texts): " +
                         (folder == 0755 ? "it is a symbolic link, not followed"
                                         : link + " is a symbolic link to " + elsewhere.string() + ", in the folder " +
                                               machine_.string() +
                                               ", which other users may write: nothing there is reached through a "
                                               "link, which another user may have put in the place of a folder or a "
                                               "file; remove the link, and see who put it there"));
    EXPECT_TRUE(fs::is_symlink(machine_ / "codepage.txt"));
    EXPECT_EQ(fs::exists(elsewhere), leads_somewhere) << "nothing made where it leads";
  }
}

// Two first runs at once on a new machine folder, in different code pages:
// one prepares it, the other is refused as any later run in another code
// page is; never both. So also where the file system makes no links.
TEST_F(CodePageOfTheMachineFolder, OfTwoFirstRunsAtOnceOneGoesAhead) {
  enum Exit { kWentAhead = 0, kRefused = 1, kOtherError = 2 };
  for (int pair = 0; pair < 20; ++pair) {
    const bool links = pair % 2 == 0;
    SCOPED_TRACE(std::to_string(pair) + (links ? "" : ", no links"));
    fs::remove_all(machine_);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t runs[2];
    for (int n = 0; n < 2; ++n) {
      runs[n] = ::fork();
      ASSERT_GE(runs[n], 0);
      if (runs[n] == 0) {
        ::close(go[1]);
        char start;
        (void)!::read(go[0], &start, 1);  // both go when the parent closes its end
        if (!links) kst::SetLinkForTests(NoLinks);
        std::ostringstream out;
        std::string error;
        if (PrepareMachine(ProfileFolder(""), machine_.string(), n == 0 ? 936 : 950, out, &error))
          ::_exit(kWentAhead);
        ::_exit(error.find("holds its texts (the payee book, the registry's values) in code page") != std::string::npos
                    ? kRefused
                    : kOtherError);
      }
    }
    ::close(go[0]);
    ::close(go[1]);
    std::multiset<int> exits;
    for (pid_t run : runs) {
      int status = 0;
      ::waitpid(run, &status, 0);
      exits.insert(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    EXPECT_EQ(exits, (std::multiset<int>{kWentAhead, kRefused}));
  }
}

}  // namespace
}  // namespace quovan
