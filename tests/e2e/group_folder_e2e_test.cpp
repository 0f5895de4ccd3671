// A machine folder the users of a group share, through the shell as two
// real users run it (setpriv, as root; elsewhere these tests are skipped,
// saying so): what one member's shell makes serves the other whatever
// either's umask; a link a member plants at the ledger or its journal is
// refused, never opened; an export put in place of another owner's file
// takes a new file's mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

constexpr gid_t kGroup = 65530;
constexpr uid_t kFirst = 65531, kSecond = 65532;

const char kSaveTheBook[] = "window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n";
// The approval of the demo's request 0000100004, which OPR002 entered: the
// profile's own user, OPR001, may make it, and the bank books it, on the
// demo's day (the bank expires a request left waiting past its day).
const char kApprove[] = " --bank-query NTGRTKST:NTGRTKSTX.REQNBR=0000100004,NTGRTKSTX.GRTFLG=Y";

class GroupFolder : public QuovanRun {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "two real users of one group need root to act as (setpriv)";
    QuovanRun::SetUp();
    // The members reach the test's folder, and only the group its own.
    ASSERT_EQ(::chmod(top_.c_str(), 0755), 0);
    group_ = top_ / "group";
    fs::create_directories(group_);
    ASSERT_EQ(::chown(group_.c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(group_.c_str(), 02770), 0);
    machine_ = group_ / "machine";
  }

  // The shell as `user`, a member of the group, under `mask`, answering
  // from `script` when there is one.
  ShellRun As(uid_t user, mode_t mask, const std::string& args, const std::string& script = "") {
    std::string options = "--machine '" + machine_.string() + "' --clock 20261215100000 " + args;
    if (!script.empty()) {
      WriteAll(top_ / "script.txt", script);
      ::chmod((top_ / "script.txt").c_str(), 0644);
      options = "--script '" + (top_ / "script.txt").string() + "' " + options;
    }
    char umask_word[8];
    std::snprintf(umask_word, sizeof umask_word, "%03o", mask);
    const fs::path output = top_ / "output.txt";
    return RunCommand("cd / && umask " + std::string(umask_word) + " && setpriv --reuid=" + std::to_string(user) +
                          " --regid=" + std::to_string(user) + " --groups=" + std::to_string(kGroup) + " '" +
                          QUOVAN_PATH + "' " + options + " </dev/null >'" + output.string() + "' 2>&1",
                      output);
  }

  fs::path group_;
};

std::string Mode(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "<none>";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
  return text;
}

// The first member prepares the folder, books and saves; the second, in
// her own runs after, books and saves with no chmod of anyone's: under
// umask 022, 002 and 077 alike. Every file and folder the shells made has
// the folder's group and the group's read and write.
TEST_F(GroupFolder, EveryMemberBooksAndSavesWhateverTheUmask) {
  for (const mode_t mask : {022, 002, 077}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    fs::remove_all(machine_);
    const ShellRun first = As(kFirst, mask, "6", kSaveTheBook);
    ASSERT_EQ(first.status, 0) << first.output;
    const ShellRun second = As(kSecond, mask, std::string(kApprove).substr(1) + " 6", kSaveTheBook);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(Has(second.output, "REQNBR=0000100004 ERRCOD=SUC0000 ERRTXT= REQSTS=FIN")) << second.output;
    EXPECT_TRUE(Has(second.output, Utf8(GBK("收方信息已保存。")))) << second.output;
    for (const char* told : {"Permission denied", "cannot be", "cannot write", "bank: the bank's ledger"})
      EXPECT_FALSE(Has(second.output, told)) << told << "\n" << second.output;
    // And the first again, after her.
    const ShellRun again = As(kFirst, mask, "6", kSaveTheBook);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_FALSE(Has(again.output, "Permission denied")) << again.output;

    for (const auto& entry : fs::recursive_directory_iterator(machine_)) {
      struct stat st {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
      const mode_t wanted = S_ISDIR(st.st_mode) ? S_IRWXG | S_ISGID : S_IRGRP | S_IWGRP;
      EXPECT_EQ(st.st_gid, kGroup) << entry.path();
      EXPECT_EQ(st.st_mode & wanted, wanted) << entry.path() << " " << Mode(entry.path());
    }
    EXPECT_EQ(Mode(machine_ / "registry.txt"), "0660") << "the registry: the group's, never the others'";
  }
}

// A file the second member may not read (one an earlier shell left as its
// owner's own) is told with its owner, its mode and the chmod that lets
// her in, not only "Permission denied".
TEST_F(GroupFolder, AFileAMemberMayNotReadIsToldWithItsOwnerModeAndMend) {
  ASSERT_EQ(As(kFirst, 022, "14").status, 0);
  ASSERT_EQ(::chmod((machine_ / "registry.txt").c_str(), 0600), 0);
  const ShellRun second = As(kSecond, 022, "14");
  EXPECT_NE(second.status, 0) << second.output;
  const std::string file = (machine_ / "registry.txt").string();
  EXPECT_TRUE(Has(second.output, "the registry file " + file + " cannot be read (Permission denied: " + file +
                                     " is user " + std::to_string(kFirst) + "'s (group " + std::to_string(kGroup) +
                                     ", mode 0600), and this user (user " + std::to_string(kSecond) +
                                     ") may not read and write it: user " + std::to_string(kFirst) +
                                     " (or an administrator) lets the group in with \"chmod g+rw '" + file + "'\")"))
      << second.output;
}

// A member plants a link at the ledger's name, or at its write-ahead
// journal's, in the bank's folder the group may write: the other's next
// run refuses to open the ledger through it, naming the link; what needs
// no bank still runs, and nothing is made, or changed, where the link
// points.
TEST_F(GroupFolder, ALinkPlantedAtTheLedgerOrItsJournalIsRefused) {
  const struct {
    const char* name;
    const char* at;      // the name in the bank's folder
    bool target_there;   // the member's own file at the link's target
  } rows[] = {
      {"the ledger, to a name that is not there", "ledger.sqlite", false},
      {"the ledger, to the planting member's file", "ledger.sqlite", true},
      {"the write-ahead journal", "ledger.sqlite-wal", false},
  };
  const fs::path home = top_ / "home-of-the-second";
  fs::create_directories(home);
  ASSERT_EQ(::chown(home.c_str(), kSecond, kSecond), 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(machine_);
    ASSERT_EQ(As(kFirst, 022, "14").status, 0);
    const fs::path bank = machine_ / "bank", link = bank / row.at, target = home / "where-it-points";
    fs::remove(target);
    if (row.target_there) {
      WriteAll(target, "the member's own\n");
      ASSERT_EQ(::chown(target.c_str(), kSecond, kSecond), 0);
    }
    if (std::string(row.at) == "ledger.sqlite") fs::remove(link);
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), kSecond, kGroup), 0);

    const ShellRun run = As(kFirst, 022, std::string(kApprove).substr(1) + " 14");
    // What needs no bank still runs; the query the bank could not answer
    // gives the run its status.
    EXPECT_EQ(run.status, 9) << run.output;
    EXPECT_TRUE(Has(run.output, "bank: the bank's ledger " + (bank / "ledger.sqlite").string() +
                                    " cannot be opened: " + link.string() + " is a symbolic link to " +
                                    target.string() + ", in the bank's folder " + bank.string() +
                                    ", which other users may write"))
        << run.output;
    EXPECT_TRUE(Has(run.output, "CallFunc(\"14\")")) << run.output;
    EXPECT_FALSE(Has(run.output, "ERRCOD=SUC0000")) << run.output;
    EXPECT_TRUE(fs::is_symlink(link));
    if (row.target_there)
      EXPECT_EQ(ReadAll(target), "the member's own\n");
    else
      EXPECT_FALSE(fs::exists(target)) << "made where the link points";
  }
}

// An export put in place of a file another owner left at its name, open
// to everyone (0666), in a folder others may write: the payee list is this
// user's, with a new file's mode under her umask (077: 0600), never the
// planted file's; in a folder a group shares, with the group's read and
// write.
TEST_F(GroupFolder, AnExportInPlaceOfAnotherOwnersFileTakesANewFilesMode) {
  const struct {
    const char* name;
    mode_t folder;
    gid_t group;
    const char* mode;
  } rows[] = {
      {"a folder everyone may write", 0777, 0, "0600"},
      {"a folder the group shares", 02770, kGroup, "0660"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(machine_);
    const fs::path shared = top_ / ("exports-" + std::to_string(&row - rows));
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, row.group), 0);
    ASSERT_EQ(::chmod(shared.c_str(), row.folder), 0);
    const fs::path file = shared / "payees.txt";
    WriteAll(file, "planted\n");
    ASSERT_EQ(::chown(file.c_str(), kSecond, kSecond), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);

    const ShellRun run =
        As(kFirst, 077, "6",
           "window TReceiveInfoEditFrm\n  advance 50\n  click btnSaveAs\n  click btnExit\nend\nfile " + file.string() +
               " 2\nbox ok\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has(run.output, Utf8(GBK("收方信息已导出。")))) << run.output;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kFirst);
    EXPECT_EQ(Mode(file), row.mode);
    EXPECT_EQ(st.st_gid, row.group ? kGroup : kFirst);
    EXPECT_EQ(ReadAll(file).rfind(PayeeFileTitles(), 0), 0u);
  }
}

}  // namespace
