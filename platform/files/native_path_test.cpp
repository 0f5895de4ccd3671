#include "platform/files/native_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/files/bounded_lock.h"
#include "platform/files/machine_folder.h"
#include "platform/process_state.h"

// Every change of the process's umask this test program makes is counted:
// the umask is the whole process's, and a host's other threads make files
// under it meanwhile.
std::atomic<int> g_umask_calls{0};
extern "C" mode_t umask(mode_t mask) {
  ++g_umask_calls;
  return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// This user's list of temporaries in the machine folder `machine`, and the
// line it holds for the file at `path`: its device, inode and path.
std::filesystem::path PendingList(const std::filesystem::path& machine) {
  return machine / ("pending-temporaries-" + std::to_string(::geteuid()) + ".txt");
}
std::string PendingLine(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "<none> " + path + "\n";
  return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + path + "\n";
}

TEST(NativePath, BackslashesBecomeSlashes) {
  EXPECT_EQ(kst::NativePath("a\\b/c\\d.txt"), "a/b/c/d.txt");
}

TEST(WriteFileAtomic, ReplacesWholeAndLeavesNoTemporary) {
  auto dir = std::filesystem::temp_directory_path() / ("kst_atomic_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string path = (dir / "f.txt").string();
  ASSERT_TRUE(kst::WriteFileAtomic(path, std::string("old\0x", 5)));
  ASSERT_TRUE(kst::WriteFileAtomic(path, "new"));
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  std::filesystem::remove_all(dir);
}

TEST(WriteFileAtomic, FailureKeepsTheOldFile) {
  auto dir = std::filesystem::temp_directory_path() / ("kst_atomic_fail_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(kst::WriteFileAtomic((dir / "missing" / "f.txt").string(), "x"));
  EXPECT_FALSE(kst::WriteFileAtomic("", "x"));
}

namespace fs = std::filesystem;

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kst_files_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string At(const char* name) const { return (dir_ / name).string(); }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  fs::path dir_;
};

TEST_F(Folder, AtomicWriteKeepsTheModeAndMayRefuseALink) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_TRUE(kst::WriteFileAtomic(At("shared"), "1"));
  EXPECT_EQ(Mode(At("shared")), 0666 & ~mask);
  ASSERT_TRUE(kst::WriteFileAtomic(At("private"), "1", {.owner_only = true}));
  EXPECT_EQ(Mode(At("private")), 0600u);
  ::chmod(At("private").c_str(), 0640);
  ASSERT_TRUE(kst::WriteFileAtomic(At("private"), "2", {.owner_only = true}));
  EXPECT_EQ(Mode(At("private")), 0640u) << "a later write keeps the mode the file has";

  fs::create_symlink(At("private"), At("link"));
  errno = 0;
  EXPECT_FALSE(kst::WriteFileAtomic(At("link"), "3", {.refuse_symlink = true}));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(fs::is_symlink(At("link")));
  EXPECT_EQ(ReadAll(At("private")), "2");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 3) << "no temporary left";
}

// A link planted at a name the shell writes is never written through: in a
// folder another user may write it is refused, the file it points at as it
// was; elsewhere the link is replaced by a file of a new file's mode, never
// the mode of what it pointed at. A log is never added to through one.
TEST_F(Folder, APlantedLinkIsNeverWrittenThrough) {
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(kst::WriteFileAtomic(At("owners"), "mine\n", {.owner_only = true}));
  ::chmod(At("owners").c_str(), 0666);
  // A folder everyone may write, and one of this user's own its group may.
  for (const mode_t mode : {0777, 0775, 0770}) {
    SCOPED_TRACE(mode);
    const fs::path shared = dir_ / ("shared" + std::to_string(mode));
    fs::create_directories(shared);
    fs::permissions(shared, static_cast<fs::perms>(mode));
    fs::create_symlink(At("owners"), shared / "export.csv");
    errno = 0;
    EXPECT_FALSE(kst::WriteFileAtomic((shared / "export.csv").string(), "exported\n"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(fs::is_symlink(shared / "export.csv"));
  }

  fs::create_symlink(At("owners"), At("own-link"));
  EXPECT_TRUE(kst::WriteFileAtomic(At("own-link"), "exported\n"));
  EXPECT_FALSE(fs::is_symlink(At("own-link")));
  EXPECT_EQ(Mode(At("own-link")), 0644u) << "a new file's mode, not the link target's";

  fs::create_symlink(At("owners"), At("kestrum.log"));
  fs::create_symlink(At("nowhere"), At("other.log"));
  errno = 0;
  EXPECT_FALSE(kst::AppendToFile(At("kestrum.log"), "entry\r\n", "\r\n"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(kst::AppendToFile(At("other.log"), "entry\r\n"));
  EXPECT_FALSE(fs::exists(At("nowhere"))) << "nothing made where the link points";
  EXPECT_EQ(ReadAll(At("owners")), "mine\n");
  ::umask(mask);
}

// What is made in a folder its group shares (its group may write it, or it
// hands its group down) takes the folder's group and the group's read and
// write, a folder the group's search and setgid too, whatever the umask:
// files, files only their owner may read elsewhere, appended logs, folders.
// In a folder that is no group's (one everyone may write included) the
// umask decides.
TEST_F(Folder, WhatIsMadeInAFolderItsGroupSharesServesTheGroup) {
  const struct {
    mode_t folder;
    bool shared;
  } rows[] = {{02770, true}, {0770, true}, {02750, true}, {0755, false}, {0777, false}, {01777, false}};
  // A member whose umask is 000 gives others nothing in a group's folder.
  for (const mode_t umask_of_the_maker : {077, 000}) {
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.folder) + " under umask " + std::to_string(umask_of_the_maker));
    const mode_t mask = ::umask(umask_of_the_maker);
    const fs::path folder = dir_ / ("f" + std::to_string(row.folder) + "-" + std::to_string(umask_of_the_maker));
    fs::create_directories(folder);
    // A group of this user's that is not the one files are made in.
    ASSERT_EQ(::chown(folder.c_str(), static_cast<uid_t>(-1), ::getegid()), 0);
    ASSERT_EQ(::chmod(folder.c_str(), row.folder), 0);
    EXPECT_EQ(kst::SharedWithTheGroup((folder / "x").string()), row.shared);
    ASSERT_TRUE(kst::WriteFileAtomic((folder / "file").string(), "1"));
    ASSERT_TRUE(kst::WriteFileAtomic((folder / "private").string(), "1", {.owner_only = true}));
    ASSERT_TRUE(kst::AppendToFile((folder / "log").string(), "1\n"));
    ASSERT_TRUE(kst::MakeFolders((folder / "a" / "b").string()));
    ASSERT_TRUE(kst::WriteFileAtomic((folder / "a" / "b" / "deep").string(), "1"));
    const int opened = kst::OpenFile((folder / "opened").string(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(opened, 0);
    ::close(opened);
    ::umask(mask);
    const mode_t file = row.shared ? 0660 : 0666 & ~umask_of_the_maker;
    EXPECT_EQ(Mode((folder / "file").string()), file);
    EXPECT_EQ(Mode((folder / "private").string()), row.shared ? 0660 : 0600 & ~umask_of_the_maker);
    EXPECT_EQ(Mode((folder / "log").string()), file);
    EXPECT_EQ(Mode((folder / "opened").string()), file);
    EXPECT_EQ(Mode((folder / "a" / "b" / "deep").string()), row.shared ? 0660 : file);
    const mode_t made = row.shared ? 0770 | (row.folder & S_ISGID) : 0777 & ~umask_of_the_maker;
    EXPECT_EQ(Mode((folder / "a").string()), made);
    EXPECT_EQ(Mode((folder / "a" / "b").string()), made);
  }
  }
}

// A start judges only what is finished: a temporary its writer still holds
// (a save under way in another member's shell) is not told as a file the
// group may not use, nor is a lock file the group may read but not write
// (locking needs no write), nor a user's own list of temporaries; once the
// temporary's writer is gone, it is.
TEST_F(Folder, AStartJudgesOnlyWhatIsFinished) {
  const fs::path folder = dir_ / "group";
  fs::create_directories(folder / "Prop");
  ASSERT_EQ(::chmod(folder.c_str(), 02770), 0);
  ASSERT_EQ(::chmod((folder / "Prop").c_str(), 02770), 0);
  const std::string temporary = (folder / "Prop" / "flddef.ini.tmpqfzyMx").string();
  std::ofstream(temporary) << "half";
  std::ofstream(folder / "registry.txt.lock");
  std::ofstream(folder / "pending-temporaries-65531.txt");
  ASSERT_EQ(::chmod(temporary.c_str(), 0644), 0);
  ASSERT_EQ(::chmod((folder / "registry.txt.lock").c_str(), 0644), 0);
  // A user's list of temporaries is that user's alone.
  ASSERT_EQ(::chmod((folder / "pending-temporaries-65531.txt").c_str(), 0600), 0);
  bool all_own = false;
  {
    const int held = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(kst::GroupRightsMissingBelow(folder.string(), &all_own), "");
    ::close(held);
  }
  if (::geteuid() != 0) GTEST_SKIP() << "a file of a writer that is gone needs root to make another user's";
  // Another user's, whose writer is gone (no process of that user runs:
  // a user no other test acts as).
  ASSERT_EQ(::chown(temporary.c_str(), 65521, static_cast<gid_t>(-1)), 0);
  const std::string told = kst::GroupRightsMissingBelow(folder.string(), &all_own);
  EXPECT_NE(told.find("may not use 1 file or folder"), std::string::npos) << told;
  EXPECT_NE(told.find(temporary + " (user 65521's, mode 0644)"), std::string::npos) << told;
}

// A copy reads its source through one descriptor that follows no link and
// is made as a new file is (never with the source's mode), never over a
// file that is there.
TEST_F(Folder, ACopyFollowsNoLinkAndTakesANewFilesMode) {
  const mode_t mask = ::umask(022);
  std::ofstream(At("source")) << "bytes";
  ASSERT_EQ(::chmod(At("source").c_str(), 0600), 0);
  std::string why;
  ASSERT_TRUE(kst::CopyPlainFile(At("source"), At("copy"), &why)) << why;
  EXPECT_EQ(ReadAll(At("copy")), "bytes");
  EXPECT_EQ(Mode(At("copy")), 0644u);
  EXPECT_FALSE(kst::CopyPlainFile(At("source"), At("copy"), &why));
  EXPECT_EQ(errno, EEXIST);
  fs::create_symlink(At("source"), At("link"));
  EXPECT_FALSE(kst::CopyPlainFile(At("link"), At("copy2"), &why));
  EXPECT_EQ(why, At("link") + " is a symbolic link, which is never copied");
  EXPECT_FALSE(fs::exists(At("copy2")));
  ::umask(mask);
}

// A file that replaces another owner's takes a new file's mode and this
// user's ownership, never the mode it had: one planted open to everyone
// (0666) in a folder others may write does not leave this user's content
// open. Only this user's own file keeps its mode.
TEST_F(Folder, AFileReplacingAnotherOwnersTakesANewFilesMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another owner's needs root to make";
  const mode_t mask = ::umask(077);
  fs::permissions(dir_, static_cast<fs::perms>(0777));
  for (const bool owner_only : {false, true}) {
    SCOPED_TRACE(owner_only);
    ASSERT_TRUE(kst::WriteFileAtomic(At("export.txt"), "planted\n"));
    ASSERT_EQ(::chown(At("export.txt").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(At("export.txt").c_str(), 0666), 0);
    ASSERT_TRUE(kst::WriteFileAtomic(At("export.txt"), "mine\n", {.owner_only = owner_only}));
    struct stat st {};
    ASSERT_EQ(::stat(At("export.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_gid, ::getegid());
    EXPECT_EQ(Mode(At("export.txt")), 0600u);
    EXPECT_EQ(ReadAll(At("export.txt")), "mine\n");
    ASSERT_EQ(::chmod(At("export.txt").c_str(), 0640), 0);
    ASSERT_TRUE(kst::WriteFileAtomic(At("export.txt"), "again\n", {.owner_only = owner_only}));
    EXPECT_EQ(Mode(At("export.txt")), 0640u) << "this user's own keeps its mode";
    fs::remove(At("export.txt"));
  }
  ::umask(mask);
}

// A write that keeps an existing target makes the file whole when there is
// none, and fails, leaving the target and no temporary, when there is one.
TEST_F(Folder, AWriteThatKeepsAnExistingTargetWritesOnlyWhereThereIsNone) {
  ASSERT_TRUE(kst::WriteFileAtomic(At("first"), "936\n", {.keep_existing = true}));
  EXPECT_EQ(ReadAll(At("first")), "936\n");
  errno = 0;
  EXPECT_FALSE(kst::WriteFileAtomic(At("first"), "950\n", {.keep_existing = true}));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadAll(At("first")), "936\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1) << "no temporary left";
}

// On a file system that makes no links (link() fails as on FAT and exFAT
// drives and many network shares), the file is created exclusively
// instead: whole where there is none, the target left and the write failed
// where there is one. Another failure of link() is the write's.
TEST_F(Folder, AWriteThatKeepsAnExistingTargetNeedsNoLinks) {
  struct Row {
    const char* name;
    kst::LinkCall link;
    int error;  // of the first write; 0: it writes
  } rows[] = {
      {"links not permitted", [](const char*, const char*) { return errno = EPERM, -1; }, 0},
      {"links not supported", [](const char*, const char*) { return errno = EOPNOTSUPP, -1; }, 0},
      {"links failing otherwise", [](const char*, const char*) { return errno = EIO, -1; }, EIO},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(At("first"));
    kst::SetLinkForTests(row.link);
    errno = 0;
    EXPECT_EQ(kst::WriteFileAtomic(At("first"), "936\n", {.keep_existing = true}), row.error == 0);
    kst::SetLinkForTests(nullptr);
    if (row.error != 0) {
      EXPECT_EQ(errno, row.error);
      EXPECT_FALSE(fs::exists(At("first")));
      EXPECT_TRUE(fs::is_empty(dir_)) << "no temporary left";
      continue;
    }
    EXPECT_EQ(ReadAll(At("first")), "936\n");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(Mode(At("first")), 0666 & ~mask);
    kst::SetLinkForTests(row.link);
    errno = 0;
    EXPECT_FALSE(kst::WriteFileAtomic(At("first"), "950\n", {.keep_existing = true}));
    EXPECT_EQ(errno, EEXIST);
    kst::SetLinkForTests(nullptr);
    EXPECT_EQ(ReadAll(At("first")), "936\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1) << "no temporary left";
  }
}

TEST_F(Folder, StaleTemporariesAreRemovedAndLiveOnesKept) {
  fs::create_directories(dir_ / "Prop");
  for (const char* name : {"registry.txt.tmpAb12Cd", "Prop/city.txt.tmpZZ9zz9", "live.txt.tmpLIVE00", "notes.tmp",
                           "report.tmpl", "a.tmpAB12C"})
    std::ofstream(At(name)) << "x";
  fs::create_symlink(At("notes.tmp"), At("link.tmpQQQQQQ"));
  // A writer that is still at work holds the lock on its temporary.
  const int live = ::open(At("live.txt.tmpLIVE00").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  EXPECT_EQ(kst::RemoveStaleTemporaries(dir_.string()), 2);
  EXPECT_FALSE(fs::exists(At("registry.txt.tmpAb12Cd")));
  EXPECT_FALSE(fs::exists(At("Prop/city.txt.tmpZZ9zz9")));
  for (const char* kept : {"live.txt.tmpLIVE00", "notes.tmp", "report.tmpl", "a.tmpAB12C"})
    EXPECT_TRUE(fs::exists(At(kept))) << kept;
  EXPECT_TRUE(fs::is_symlink(At("link.tmpQQQQQQ")));
  ::close(live);
  EXPECT_EQ(kst::RemoveStaleTemporaries(dir_.string()), 1) << "its writer is gone now";
  EXPECT_EQ(kst::RemoveStaleTemporaries((dir_ / "missing").string()), 0);
}

// Only the file's own leftovers go: a name that merely begins with the
// file's is another file's temporary, or no temporary at all.
TEST_F(Folder, StaleTemporariesOfOneFileAreItsOwnOnly) {
  fs::create_directories(dir_ / "sub");
  const struct {
    const char* name;
    bool removed;
  } rows[] = {
      {"a.csv.tmpABC123", true},
      {"a.csv.tmpzz9ZZ0", true},
      {"a.csv.bak.tmpABC123", false},  // another file's: a.csv.bak's
      {"a.csv2.tmpABC123", false},
      {"ba.csv.tmpABC123", false},
      {"a.csv.tmpABC12", false},  // five letters: not mkstemp's
      {"sub/a.csv.tmpABC123", false},
      {"a.csv", false},
  };
  for (const auto& row : rows) std::ofstream(At(row.name)) << "x";

  EXPECT_EQ(kst::RemoveStaleTemporariesOf(At("a.csv")), 2);
  for (const auto& row : rows) EXPECT_EQ(fs::exists(At(row.name)), !row.removed) << row.name;
}

// A write of a file takes away what a killed write of that same file left,
// and nothing of another file or of a writer still at work.
TEST_F(Folder, AWriteTakesAwayTheStaleTemporariesOfItsFileOnly) {
  for (const char* name : {"a.csv.tmpABC123", "b.csv.tmpABC123", "a.csv.tmpLIVE00"}) std::ofstream(At(name)) << "x";
  const int live = ::open(At("a.csv.tmpLIVE00").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  ASSERT_TRUE(kst::WriteFileAtomic(At("a.csv"), "new"));
  EXPECT_EQ(ReadAll(At("a.csv")), "new");
  EXPECT_FALSE(fs::exists(At("a.csv.tmpABC123")));
  EXPECT_TRUE(fs::exists(At("b.csv.tmpABC123")));
  EXPECT_TRUE(fs::exists(At("a.csv.tmpLIVE00")));
  ::close(live);
}

// An export killed mid-write leaves its temporary beside a target anywhere
// the clerk chose; the next start removes it, found through the machine
// folder's list, and names it. A file of the same pattern the list does not
// hold, and one a running writer holds, are left.
TEST_F(Folder, AKilledWritesTemporaryIsRemovedByTheNextStartWhereverItLies) {
  const fs::path machine = dir_ / "machine", out = dir_ / "exports";
  fs::create_directories(machine);
  fs::create_directories(out);
  kst::SetMachineFolder(machine.string());
  const std::string target = (out / "payees.txt").string();
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    kst::WriteFileAtomic(target, [&](int fd, const std::string& temporary) {
      const std::string line = temporary + "\n";
      if (::write(fd, "half", 4) != 4 || ::write(pipe_fds[1], line.data(), line.size()) < 0) ::_exit(2);
      for (;;) ::pause();
      return true;
    });
    ::_exit(1);
  }
  ::close(pipe_fds[1]);
  // The temporary exists once the child says its name.
  std::string temporary;
  char c;
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') temporary += c;
  ::close(pipe_fds[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fs::exists(temporary)) << temporary;

  // Not the list's: the same pattern, made by someone else.
  const std::string unlisted = target + ".tmpQQQQQQ";
  std::ofstream(unlisted) << "x";
  // Listed, and still written by a running process.
  const std::string live = (out / "rates.txt.tmpLIVE00").string();
  std::ofstream(live) << "x";
  std::ofstream(PendingList(machine), std::ios::app) << PendingLine(live);
  const int held = ::open(live.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const kst::PendingTemporaries start = kst::RemovePendingTemporaries();
  EXPECT_EQ(start.removed, std::vector<std::string>{temporary});
  EXPECT_EQ(start.left, std::vector<std::string>{live + ": a running process is still writing it"});
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_TRUE(fs::exists(unlisted));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(ReadAll(PendingList(machine)), PendingLine(live)) << "the removed one is no longer listed";
  ::close(held);
  EXPECT_EQ(kst::RemovePendingTemporaries().removed, std::vector<std::string>{live}) << "its writer is gone now";

  // A write that ends takes its entry away: nothing is listed after it.
  ASSERT_TRUE(kst::WriteFileAtomic(target, "whole\n"));
  EXPECT_EQ(ReadAll(PendingList(machine)), "");
  kst::ResetProcessState();
}

// The list is this user's alone, and each entry holds its file's device and
// inode: an entry whose name now holds another file, a list another user
// put in this one's place, and the list of old that every member wrote,
// make a start remove nothing they name. A list over its bound (a sparse
// one costs no disk) is refused naming it, unread.
TEST_F(Folder, AStartRemovesOnlyAFileItsOwnListNamesAsItWas) {
  const fs::path machine = dir_ / "machine", out = dir_ / "private";
  fs::create_directories(machine);
  fs::create_directories(out);
  kst::SetMachineFolder(machine.string());
  const std::string budget = (out / "budget.xlsx.tmpQ7w2Zk").string();
  std::ofstream(budget) << "the user's own";
  const fs::path list = PendingList(machine);
  const auto start = [] { return kst::RemovePendingTemporaries(); };

  // Another file's device and inode.
  const std::string other = (out / "other.txt").string();
  std::ofstream(other) << "x";
  std::string line = PendingLine(other);
  std::ofstream(list) << line.substr(0, line.find(' ', line.find(' ') + 1)) << " " << budget << "\n";
  ASSERT_EQ(::chmod(list.c_str(), 0600), 0);
  EXPECT_TRUE(start().removed.empty());
  EXPECT_TRUE(fs::exists(budget));

  // The list of old, one path a line, shared by every member.
  std::ofstream(machine / "pending-temporaries.txt") << budget << "\n";
  // A list open to others (as another member's would be) is not trusted.
  std::ofstream(list) << PendingLine(budget);
  ASSERT_EQ(::chmod(list.c_str(), 0660), 0);
  const kst::PendingTemporaries refused = start();
  EXPECT_TRUE(refused.removed.empty());
  EXPECT_NE(refused.list_refused.find(list.string() + " is "), std::string::npos) << refused.list_refused;
  EXPECT_NE(refused.list_refused.find("not this user's alone"), std::string::npos) << refused.list_refused;
  EXPECT_TRUE(fs::exists(budget));
  EXPECT_EQ(ReadAll(list), PendingLine(budget)) << "left as it was";

  // Over its bound: told, naming it, and nothing removed.
  ASSERT_EQ(::chmod(list.c_str(), 0600), 0);
  ASSERT_EQ(::truncate(list.c_str(), off_t{2} << 30), 0);
  const kst::PendingTemporaries large = start();
  EXPECT_NE(large.list_refused.find(list.string() + " is larger than "), std::string::npos) << large.list_refused;
  EXPECT_TRUE(fs::exists(budget));

  // Its own list, as it was listed: removed.
  fs::remove(list);
  std::ofstream(list) << PendingLine(budget);
  ASSERT_EQ(::chmod(list.c_str(), 0600), 0);
  EXPECT_EQ(start().removed, std::vector<std::string>{budget});
  EXPECT_FALSE(fs::exists(budget));
  kst::ResetProcessState();
}

// A named pipe at the list of temporaries, which a member of a shared
// machine folder's group may put there, is never read: a write outside the
// folder goes on, a start finds nothing listed, and the pipe is left as it
// is. A writer of the pipe stands by, so that a read of it ends (and the
// list is written back as a file) rather than waits for good.
TEST_F(Folder, APipeAtTheListOfTemporariesIsNeverRead) {
  const fs::path machine = dir_ / "machine", out = dir_ / "exports";
  fs::create_directories(machine);
  fs::create_directories(out);
  kst::SetMachineFolder(machine.string());
  const std::string list = PendingList(machine).string();
  ASSERT_EQ(::mkfifo(list.c_str(), 0666), 0);
  // A look at the pipe that finds it no plain file closes it at once.
  const auto before = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    const int fd = ::open(list.c_str(), O_WRONLY | O_CLOEXEC);  // until a reader opens it
    if (fd >= 0) {
      (void)!::write(fd, "planted\n", 8);
      ::close(fd);
    }
  });
  const std::string target = (out / "payees.txt").string();
  EXPECT_TRUE(kst::WriteFileAtomic(target, "whole\n"));
  EXPECT_EQ(ReadAll(target), "whole\n");
  EXPECT_TRUE(kst::RemovePendingTemporaries().removed.empty());
  // The writer, when still waiting, is let go.
  const int reader = ::open(list.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (reader >= 0) ::close(reader);
  std::signal(SIGPIPE, before);
  struct stat st {};
  ASSERT_EQ(::lstat(list.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left as it was, never read nor written over";
  kst::ResetProcessState();
}

// Two files set aside within one second keep both: the second name is
// numbered on rather than taking the first's.
TEST_F(Folder, AnAsideNameIsBesideTheFileAndNeverOneTaken) {
  const std::string file = At("ledger.sqlite");
  for (;;) {
    const std::string first = kst::AsideName(file);
    EXPECT_EQ(fs::path(first).parent_path(), dir_);
    const std::string base = first.substr(0, first.size() - std::string(".sqlite").size());
    EXPECT_EQ(fs::path(first).filename().string().size(), std::string("ledger-damaged-yyyymmdd-hhmmss.sqlite").size());
    EXPECT_EQ(fs::path(base).filename().string().rfind("ledger-damaged-", 0), 0u) << first;
    std::ofstream(first) << "x";
    const std::string second = kst::AsideName(file);
    EXPECT_FALSE(fs::exists(second)) << second;
    if (second.rfind(base, 0) == 0) {  // the same second
      EXPECT_EQ(second, base + "-2.sqlite");
      break;
    }
    fs::remove(first);
  }
}


// A write, an append, an open and the making of folders never change the
// process's umask: a file the host's other threads make meanwhile would
// take the mode it was changed to.
TEST_F(Folder, NoWriteChangesTheUmask) {
  const mode_t mask = ::umask(022);
  const int before = g_umask_calls.load();
  ASSERT_TRUE(kst::WriteFileAtomic(At("shared"), "1"));
  ASSERT_TRUE(kst::WriteFileAtomic(At("shared"), "2"));
  ASSERT_TRUE(kst::WriteFileAtomic(At("private"), "1", {.owner_only = true}));
  ASSERT_TRUE(kst::WriteFileAtomic(At("first"), "1", {.keep_existing = true}));
  ASSERT_TRUE(kst::AppendToFile(At("log"), "line\n"));
  ASSERT_TRUE(kst::MakeFolders(At("a/b")));
  EXPECT_EQ(g_umask_calls.load(), before);
  EXPECT_EQ(Mode(At("shared")), 0644u);
  EXPECT_EQ(Mode(At("private")), 0600u);
  ::umask(mask);
}

// A machine folder its group shares (2770), with a member's private folder
// (0700) beside it: a link another member put in place of a folder of the
// machine folder, of one below it, or of a file, is never followed by a
// write, an append, a read, an open or the making of folders; each refusal
// names the link and where it points, and the private folder is as it was.
// In this user's own private machine folder a link is followed.
TEST_F(Folder, NothingBelowASharedMachineFolderIsReachedThroughALink) {
  const fs::path machine = dir_ / "machine", own = dir_ / "own";
  fs::create_directories(machine / "Prop");
  fs::create_directories(own / "formats");
  std::ofstream(own / "data.txt") << "private\n";
  std::ofstream(own / "formats" / "page.html") << "private page\n";
  ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(machine.c_str(), 02770), 0);
  ASSERT_EQ(::chmod((machine / "Prop").c_str(), 02770), 0);
  kst::SetMachineFolder(machine.string());
  const struct {
    const char* link;  // in the machine folder
    const char* to;    // in the private folder
    const char* path;  // what is opened, below the machine folder
  } rows[] = {
      {"Data", "", "Data/data.txt"},
      {"Data", "", "Data\\data.txt"},
      {"Prop/formats", "formats", "Prop/formats/page.html"},
      {"SysData", "", "SysData/new.txt"},
      {"bank", "", "bank/deep/ledger.sqlite"},
      {"info-bak.einf", "data.txt", "info-bak.einf"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const fs::path link = machine / row.link, to = own / row.to;
    fs::remove(link);
    fs::create_symlink(to, link);
    const std::string path = (machine / row.path).string();
    const std::string told =
        link.string() + " is a symbolic link to " + to.string() + ", in the folder " + link.parent_path().string();
    std::string why;
    EXPECT_LT(kst::OpenFile(path, O_WRONLY | O_CREAT, 0666, &why), 0);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(why.rfind(told, 0), 0u) << why;
    why.clear();
    EXPECT_LT(kst::OpenPlainFile(path, O_RDONLY, 0, &why), 0);
    EXPECT_EQ(why.rfind(told, 0), 0u) << why;
    EXPECT_EQ(kst::LinkOnTheWay(path).rfind(told, 0), 0u);
    EXPECT_FALSE(kst::WriteFileAtomic(path, "through\n"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(kst::AppendToFile(path, "through\n"));
    const kst::BoundedLock lock(kst::NativePath(path), std::chrono::milliseconds(0));
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.Error(), ELOOP);
    if (fs::is_directory(to)) {
      const kst::BoundedLock folder(link.string(), std::chrono::milliseconds(0), "", kst::BoundedLock::On::kFolder);
      EXPECT_EQ(folder.Error(), ELOOP) << "a folder's lock is not taken through a link";
    }
    if (fs::is_directory(to)) {
      EXPECT_FALSE(kst::MakeFolders((fs::path(kst::NativePath(path)).parent_path() / "more").string()));
    }
    const std::string folders = kst::FolderLinksBelow(machine.string());
    EXPECT_EQ(folders.find(told) != std::string::npos, fs::is_directory(to)) << folders;
    fs::remove(link);
  }
  EXPECT_EQ(ReadAll(own / "data.txt"), "private\n");
  EXPECT_EQ(ReadAll(own / "formats" / "page.html"), "private page\n");
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(own), {}), 3) << "nothing made there";

  // This user's own folder (0700): a link there is this user's doing.
  ASSERT_EQ(::chmod(machine.c_str(), 0700), 0);
  fs::create_symlink(own, machine / "Data");
  EXPECT_EQ(kst::LinkOnTheWay((machine / "Data" / "data.txt").string()), "");
  EXPECT_TRUE(kst::WriteFileAtomic((machine / "Data" / "data.txt").string(), "own link\n"));
  EXPECT_EQ(ReadAll(own / "data.txt"), "own link\n");
  EXPECT_EQ(kst::FolderLinksBelow(machine.string()), "");
  kst::ResetProcessState();
}

// A named pipe, a socket or a folder at a file's name is refused by the
// open before it can hold the caller waiting, naming what it is; an append
// to a named pipe with no reader fails at once.
TEST_F(Folder, OnlyAPlainFileIsOpened) {
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0666), 0);
  fs::create_directories(At("folder"));
  const struct {
    const char* name;
    const char* told;
  } rows[] = {
      {"fifo", "it is a named pipe (FIFO), not a plain file"},
      {"folder", "it is a folder, not a file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const int how : {O_RDONLY, O_WRONLY | O_APPEND | O_CREAT, O_RDWR}) {
      std::string why;
      EXPECT_LT(kst::OpenPlainFile(At(row.name), how, 0666, &why), 0);
      EXPECT_EQ(why, row.told);
    }
  }
  EXPECT_FALSE(kst::AppendToFile(At("fifo"), "line\n", "\n"));
  std::ofstream(At("plain")) << "x";
  const int fd = kst::OpenPlainFile(At("plain"), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor blocks as usual";
  ::close(fd);
}


// Thirty copies set aside for one reason, in one second and over several:
// the newest ten stay (by time, then number), never another reason's, a
// link or the file itself.
TEST_F(Folder, OnlyTheNewestTenCopiesSetAsideStay) {
  const std::string file = At("ledger.sqlite");
  std::ofstream(file) << "live";
  std::vector<std::string> made;
  for (int i = 0; i < 30; ++i) {
    const std::string aside = kst::AsideName(file, "before-reset");
    std::ofstream(aside) << i;
    made.push_back(aside);
  }
  for (const char* other : {"ledger-damaged-20260101-000000.sqlite", "ledger-before-reset-notes.sqlite",
                            "ledger-before-reset-20200101-000000.txt"})
    std::ofstream(At(other)) << "other";
  fs::create_symlink(At("ledger.sqlite"), At("ledger-before-reset-20000101-000000.sqlite"));
  const std::vector<std::string> removed = kst::PruneAside(file, "before-reset");
  EXPECT_EQ(removed, std::vector<std::string>(made.begin(), made.begin() + 20));
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(fs::exists(made[i]), i >= 20) << made[i];
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1 + 10 + 3 + 1);
  EXPECT_TRUE(kst::PruneAside(file, "before-reset").empty());
}

}  // namespace
