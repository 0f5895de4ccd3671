#include "platform/win32/files.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win32/last_error.h"

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kst_files_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "a.txt") << "x";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The module writes "\" between folder and name.
  std::string Path(const std::string& name) const { return dir_.string() + "\\" + name; }
  // A handle of "store.lock" as each window opens it to lock it.
  HANDLE OpenLockFile() const {
    return CreateFileA(Path("store.lock").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_ALWAYS, 0, nullptr);
  }

  fs::path dir_;
};

TEST_F(Files, AttributesOfFolderFileAndMissingPath) {
  EXPECT_EQ(GetFileAttributesA(dir_.string().c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(Path("a.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE);
  SetLastError(0);
  EXPECT_EQ(GetFileAttributesA(Path("none.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA(Path("none\\x.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A handle that asks for no access tells one file from another, also one
// nobody may read: a file written anew under the name is another file.
TEST_F(Files, TheInformationOfAFileTellsItFromTheOneWrittenInItsPlace) {
  const auto look = [&] {
    HANDLE file = CreateFileA(Path("a.txt").c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(GetFileInformationByHandle(file, &info));
    EXPECT_TRUE(CloseHandle(file));
    return info;
  };
  fs::permissions(dir_ / "a.txt", fs::perms::owner_write);
  const BY_HANDLE_FILE_INFORMATION first = look();
  EXPECT_EQ(first.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(first.nFileSizeLow, 1u);
  EXPECT_EQ(first.nNumberOfLinks, 1u);
  const BY_HANDLE_FILE_INFORMATION again = look();
  EXPECT_EQ(again.nFileIndexLow, first.nFileIndexLow);
  EXPECT_EQ(again.ftLastWriteTime.dwLowDateTime, first.ftLastWriteTime.dwLowDateTime);

  std::ofstream(dir_ / "b.txt") << "x";
  fs::rename(dir_ / "b.txt", dir_ / "a.txt");
  const BY_HANDLE_FILE_INFORMATION other = look();
  EXPECT_TRUE(other.nFileIndexLow != first.nFileIndexLow || other.nFileIndexHigh != first.nFileIndexHigh);
  EXPECT_EQ(other.dwVolumeSerialNumber, first.dwVolumeSerialNumber);

  BY_HANDLE_FILE_INFORMATION unused{};
  SetLastError(0);
  EXPECT_FALSE(GetFileInformationByHandle(nullptr, &unused));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Files, DeleteSucceedsOnlyOnAnUnlockedFile) {
  struct Case {
    const char* name;
    std::string path;
    bool lock;
    DWORD error;
  } cases[] = {
      {"MissingFile", Path("none.txt"), false, ERROR_FILE_NOT_FOUND},
      {"MissingFolder", Path("none\\x.txt"), false, ERROR_PATH_NOT_FOUND},
      {"Folder", dir_.string(), false, ERROR_ACCESS_DENIED},
      {"LockedFile", Path("a.txt"), true, ERROR_SHARING_VIOLATION},
  };
  for (const auto& c : cases) {
    kst::files::SetLocked(c.path, c.lock);
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA(c.path.c_str())) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    kst::files::SetLocked(c.path, false);
  }
  EXPECT_TRUE(fs::exists(dir_ / "a.txt"));
  EXPECT_TRUE(DeleteFileA(Path("a.txt").c_str()));
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
}

TEST_F(Files, LockedFileRefusesWritingButNotReading) {
  kst::files::SetLocked(Path("a.txt"), true);
  SetLastError(0);
  EXPECT_EQ(CreateFileA(Path("a.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  HANDLE h = CreateFileA(Path("a.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h)) << "a handle closes once";
  EXPECT_EQ(CreateFileA(Path("none.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
}

// Two handles of one file stand for two processes: flock locks belong to the
// open file, not to the process.
TEST_F(Files, AFileLockHoldsOffEveryOtherHandleUntilReleasedOrClosed) {
  HANDLE first = OpenLockFile();
  HANDLE second = OpenLockFile();
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  EXPECT_TRUE(LockFileEx(first, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
  EXPECT_FALSE(LockFileEx(first, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "held already";
  for (DWORD shared : {0u, LOCKFILE_EXCLUSIVE_LOCK}) {
    SetLastError(0);
    EXPECT_FALSE(LockFileEx(second, shared | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) << shared;
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION) << shared;
  }
  EXPECT_TRUE(UnlockFileEx(first, 0, 1, 0, &at));
  EXPECT_FALSE(UnlockFileEx(first, 0, 1, 0, &at));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_TRUE(LockFileEx(second, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  EXPECT_TRUE(CloseHandle(second)) << "closing releases the lock";
  EXPECT_TRUE(LockFileEx(first, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_FALSE(LockFileEx(first, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A lock holds the range it names, from the structure's offset: handles
// that name different bytes do not hold each other off, so every party to a
// lock must name the same bytes.
TEST_F(Files, ALockHoldsOnlyTheBytesItNames) {
  HANDLE first = OpenLockFile();
  HANDLE second = OpenLockFile();
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  auto at = [](DWORD low, DWORD high = 0) {
    OVERLAPPED overlapped{};
    overlapped.Offset = low;
    overlapped.OffsetHigh = high;
    return overlapped;
  };
  constexpr DWORD kNow = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
  OVERLAPPED byte0 = at(0), byte1 = at(1), byte5 = at(5), far = at(0, 1), beyond = at(0, 0x80000000u);
  ASSERT_TRUE(LockFileEx(first, kNow, 0, 1, 0, &byte0));
  EXPECT_TRUE(LockFileEx(second, kNow, 0, 1, 0, &byte1)) << "the next byte is free";
  EXPECT_TRUE(LockFileEx(second, kNow, 0, 1, 0, &far)) << "a byte beyond 4 GiB is free";
  EXPECT_FALSE(LockFileEx(second, kNow, 0, 1, 0, &byte0));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_FALSE(LockFileEx(first, kNow, 0, 3, 0, &byte1)) << "overlaps what the other handle holds";
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_FALSE(LockFileEx(first, kNow, 0, 4, 0, &byte0)) << "overlaps its own";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(LockFileEx(first, kNow, 0, 2, 0, &byte5));
  struct Refused {
    const char* name;
    DWORD bytes_low;
    OVERLAPPED* overlapped;
  } refused[] = {{"no structure", 1, nullptr}, {"no bytes", 0, &byte0}, {"beyond any file", 1, &beyond}};
  for (const Refused& r : refused) {
    SetLastError(0);
    EXPECT_FALSE(LockFileEx(first, kNow, 0, r.bytes_low, 0, r.overlapped)) << r.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << r.name;
  }
  EXPECT_FALSE(UnlockFileEx(first, 0, 1, 0, &byte5)) << "not the range locked";
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_FALSE(UnlockFileEx(first, 0, 1, 0, &byte1)) << "the other handle's";
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_TRUE(UnlockFileEx(first, 0, 1, 0, &byte0));
  EXPECT_TRUE(LockFileEx(second, kNow, 0, 1, 0, &byte0)) << "let go";
  EXPECT_FALSE(LockFileEx(second, kNow, 0, 1, 0, &byte5)) << "the first handle still holds 5 and 6";
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_TRUE(LockFileEx(second, kNow, 0, 1, 0, &byte5)) << "closing lets every range go";
  EXPECT_TRUE(CloseHandle(second));
}

// A move never replaces a file at the new name, and moves a link itself.
TEST_F(Files, AMoveReplacesNothingAndMovesALinkItself) {
  std::ofstream(dir_ / "b.txt") << "b";
  EXPECT_FALSE(MoveFileA(Path("a.txt").c_str(), Path("b.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(MoveFileA(Path("none.txt").c_str(), Path("c.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  fs::create_symlink(dir_ / "a.txt", dir_ / "link.txt");
  EXPECT_TRUE(MoveFileA(Path("link.txt").c_str(), Path("moved.txt").c_str()));
  EXPECT_TRUE(fs::is_symlink(dir_ / "moved.txt"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "a.txt")));
  std::string b;
  std::getline(std::ifstream(dir_ / "b.txt"), b);
  EXPECT_EQ(b, "b");
}

// Whether `user`, a member of `group` too, with umask 022, may open the
// lock file for writing (and lock it), in a child; the ids are used as they
// are, no user or group is made.
bool MemberOpensTheLock(const std::string& lock, uid_t user, gid_t group) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(1, &group) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
      ::_exit(2);
    ::umask(022);
    HANDLE handle = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, 0, nullptr);
    OVERLAPPED first{};
    const bool locked = handle != INVALID_HANDLE_VALUE && LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &first);
    ::_exit(locked ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a folder a group shares, a lock file one member's program makes may be
// locked by every other member. One a program left as its own, which the
// others may not write, is never taken away to be made anew (a program of
// its owner's may hold it): opening it for writing is refused, and the
// lock is taken on it as it is.
TEST_F(Files, ALockFileInAFolderAGroupSharesServesEveryMember) {
  if (::geteuid() != 0) GTEST_SKIP() << "two users of one group need root to act as";
  constexpr gid_t kShared = 65530;
  constexpr uid_t kOwner = 65534, kMember = 65533;
  ASSERT_EQ(::chown(dir_.c_str(), kOwner, kShared), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0775), 0);
  const std::string lock = Path("store.lock");
  EXPECT_TRUE(MemberOpensTheLock(lock, kMember, kShared)) << "the member makes it";
  struct stat made {};
  ASSERT_EQ(::stat((dir_ / "store.lock").c_str(), &made), 0);
  EXPECT_EQ(made.st_gid, kShared);
  EXPECT_EQ(made.st_mode & 0777, 0660u) << "the group's, never the others'";
  EXPECT_TRUE(MemberOpensTheLock(lock, kOwner, kShared)) << "the owner locks it after";

  // As a program that did not give it the folder's group left it.
  ASSERT_EQ(::chown((dir_ / "store.lock").c_str(), kMember, kMember), 0);
  ASSERT_EQ(::chmod((dir_ / "store.lock").c_str(), 0644), 0);
  struct stat left {};
  ASSERT_EQ(::stat((dir_ / "store.lock").c_str(), &left), 0);
  EXPECT_FALSE(MemberOpensTheLock(lock, kOwner, kShared)) << "opened for writing against its mode";
  const pid_t child = ::fork();
  if (child == 0) {
    const gid_t group = kShared;
    if (::setgroups(1, &group) != 0 || ::setresgid(kOwner, kOwner, kOwner) != 0 ||
        ::setresuid(kOwner, kOwner, kOwner) != 0)
      ::_exit(2);
    ::_exit(kst::BoundedLock((dir_ / "store.lock").string(), std::chrono::milliseconds(0)).Held() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the owner locks one left behind";
  struct stat after {};
  ASSERT_EQ(::stat((dir_ / "store.lock").c_str(), &after), 0) << "the file left behind was removed";
  EXPECT_EQ(after.st_ino, left.st_ino) << "the file left behind was made anew";
  EXPECT_EQ(after.st_uid, kMember);
}

// In a folder another user may write, a link planted at a lock file's name
// is not opened: neither the file it points at nor one where it points to
// nothing is touched or made. So in a folder of this user's own that its
// group may write (0770, 0775), not only in one everyone may.
TEST_F(Files, ALockFileIsNeverOpenedThroughALinkInAFolderOthersMayWrite) {
  for (const mode_t mode : {0777, 0775, 0770}) {
    SCOPED_TRACE(mode);
    fs::permissions(dir_, static_cast<fs::perms>(mode));
    std::ofstream(dir_ / "owners.txt") << "mine";
    for (const char* target : {"owners.txt", "nowhere.txt"}) {
      SCOPED_TRACE(target);
      fs::remove(dir_ / "store.lock");
      fs::create_symlink(dir_ / target, dir_ / "store.lock");
      HANDLE handle = OpenLockFile();
      EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    std::string owners;
    std::getline(std::ifstream(dir_ / "owners.txt"), owners);
    EXPECT_EQ(owners, "mine");
    EXPECT_FALSE(fs::exists(dir_ / "nowhere.txt"));
  }
}

TEST(CurrentDirectory, SizeQueryThenText) {
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  std::string buffer(needed, '\0');
  EXPECT_EQ(GetCurrentDirectoryA(needed, buffer.data()), needed - 1);
  EXPECT_EQ(buffer.c_str(), fs::current_path().string());
}

TEST(FormatMessage, SystemTextInALocalBlockReleasedOnce) {
  char* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD n = FormatMessageA(flags, nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "The system cannot find the file specified.\r\n");
  EXPECT_EQ(n, std::string(text).size());
  EXPECT_EQ(kst::win32::LiveLocalBlocks(), 1);
  EXPECT_EQ(LocalFree(text), nullptr);
  EXPECT_EQ(kst::win32::LiveLocalBlocks(), 0);
  EXPECT_EQ(LocalFree(text), text) << "a second release is refused";

  text = nullptr;
  SetLastError(0);
  EXPECT_EQ(FormatMessageA(flags, nullptr, 999999, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr), 0u);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

// A failure's reason in a message: the system's text without its line end
// and period, its block given back; a code without a text by its number.
TEST(FormatMessage, SystemWordsEndWithoutLineEndOrPeriod) {
  EXPECT_EQ(kst::win32::SystemWords(ERROR_ACCESS_DENIED), "Access is denied");
  EXPECT_EQ(kst::win32::SystemWords(0x80004005u), "Unspecified error");
  EXPECT_EQ(kst::win32::SystemWords(999999), "system error 999999");
  EXPECT_EQ(kst::win32::LiveLocalBlocks(), 0);
}

// A failure of the system here is told by the home platform's code for it:
// a full disk (or a quota used up) is not a permission denied.
TEST(LastError, EachReasonOfTheSystemHasTheHomePlatformsCode) {
  const struct {
    int reason;
    DWORD code;
  } rows[] = {
      {ENOENT, ERROR_FILE_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND}, {EEXIST, ERROR_FILE_EXISTS},
      {ENOSPC, ERROR_DISK_FULL},      {EDQUOT, ERROR_DISK_FULL},       {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},   {EISDIR, ERROR_ACCESS_DENIED},   {EROFS, ERROR_ACCESS_DENIED},
  };
  for (const auto& row : rows) EXPECT_EQ(kst::win32::ErrorFromErrno(row.reason), row.code) << row.reason;
}

}  // namespace
