#include "apps/quovan/host_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "client/kv/kv.h"
#include "client/tally/tally_file.h"
#include "platform/files/native_path.h"
#include "platform/process_state.h"
#include "platform/win32/registry.h"
#include "tests/file_contents.h"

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
  // given: none, one the module saved (holding kSaved), or a damaged one.
  enum class Kind { kNone, kSaved, kDamaged };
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
      } else if (kind == Kind::kSaved) {
        kst_client::tally::DataFile data;
        data.type = "LOCALINFO";
        data.owner = owner;
        data.key = key;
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

  fs::path root_, machine_;
  std::string file_, backup_;
  std::ostringstream out_;
};

TEST_F(LocalInfoAtStart, TheLastSaveIsNeverLeftBehindUntold) {
  const std::string restored = "local information: restored from the backup " + backup_;
  struct Row {
    const char* name;
    Kind file, backup;
    bool restore;
    bool starts;
    std::string told;  // in the output, or in the error when it does not start
    bool from_backup;  // the store and its file hold the backup's book, else the store the profile's
  } rows[] = {
      {"an unreadable file whose backup reads", Kind::kDamaged, Kind::kSaved, false, false,
       "its backup " + backup_ +
           " holds the last save: --restore-local-info starts from it (the unreadable file is kept aside), or move "
           "the file away to start from the profile's, without the payees it held (the next save then replaces the "
           "backup: until then --restore-local-info still starts from it)",
       false},
      {"an unreadable file restored", Kind::kDamaged, Kind::kSaved, true, true,
       restored + " (the unreadable file is kept as ", true},
      {"a file moved away, its backup reading", Kind::kNone, Kind::kSaved, false, true,
       "local information: there is no file " + file_ + ", but its backup " + backup_ +
           " holds the last save: --restore-local-info starts from it; this run starts from the profile's, and its "
           "next save replaces that backup\n",
       false},
      {"a file moved away, restored", Kind::kNone, Kind::kSaved, true, true,
       restored + " (there was no file " + file_ + ")\n", true},
      {"a file moved away, its backup unreadable", Kind::kNone, Kind::kDamaged, true, true,
       "local information: there is no file " + file_ + ", and its backup " + backup_ + " cannot be read (", false},
      {"a first start", Kind::kNone, Kind::kNone, false, true, "", false},
      {"a first start, asked to restore", Kind::kNone, Kind::kNone, true, true,
       "local information: there is no file " + file_ +
           " and no backup of it: --restore-local-info has nothing to start from\n",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MakeMachine(row.file, row.backup);
    const std::string before = kst_test::ReadFile(file_);
    std::string error;
    EXPECT_EQ(RegisterClientLibraries(ProfileFolder(""), "", 936, out_, &error, row.restore), row.starts) << error;
    const std::string told = row.starts ? out_.str() : error;
    if (row.told.empty()) {
      EXPECT_EQ(told.find("local information"), std::string::npos) << told;
    } else {
      EXPECT_NE(told.find(row.told), std::string::npos) << row.told << "\n" << told;
    }
    if (!row.starts) {
      EXPECT_EQ(kst_test::ReadFile(file_), before) << "the unreadable file as it was";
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

}  // namespace
}  // namespace quovan
