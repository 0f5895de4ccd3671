#include "platform/files/bounded_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/lock_waiters.h"

namespace fs = std::filesystem;
using Phase = kst::LockWait::Phase;
using std::chrono::milliseconds;

namespace {

class BoundedLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kst-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    lock_ = (dir_ / "store.lock").string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Another program's hold on the lock: a descriptor of its own.
  int HoldElsewhere() const {
    const int fd = ::open(lock_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    return fd;
  }

  fs::path dir_;
  std::string lock_;
};

// A lock another program holds is waited for to the bound and no longer:
// the wait is told once it lasts, naming the holder's process, and its end
// is told as the bound passed; nothing is held. A bound already past is a
// single try.
TEST_F(BoundedLockTest, ALockHeldElsewhereIsWaitedForToItsBoundAndTold) {
  kst_test::LockWaitsSeen seen;
  const int other = HoldElsewhere();
  {
    const kst::BoundedLock lock(lock_, milliseconds(1500), "the test's store");
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(lock.BoundPassed());
    EXPECT_EQ(lock.Holder(), ::getpid());
  }
  EXPECT_EQ(seen.Told(lock_, Phase::kWaiting), 1);
  EXPECT_EQ(seen.Told(lock_, Phase::kGivenUp), 1);
  EXPECT_EQ(seen.Told(lock_, Phase::kTaken), 0);
  ASSERT_FALSE(seen.Seen().empty());
  const std::string line = kst::LockWaitLine(seen.Seen().front());
  EXPECT_NE(line.find("the test's store (" + lock_ + ")"), std::string::npos) << line;
  EXPECT_NE(line.find("another shell of this folder holds it (process " + std::to_string(::getpid()) + ")"),
            std::string::npos)
      << line;
  EXPECT_FALSE(kst::BoundedLock(lock_, milliseconds(-5)).Held()) << "a bound already past is a try";
  ::close(other);
  EXPECT_TRUE(kst::BoundedLock(lock_, milliseconds(0)).Held()) << "let go: taken at the first try";
  EXPECT_EQ(seen.Seen().size(), 2u) << "a lock had at once is not told";
}

// A lock let go while another waits for it is taken by the waiter, which
// then holds it off from everyone else, and the end of the wait is told.
TEST_F(BoundedLockTest, ALockLetGoMidWaitIsTaken) {
  kst_test::LockWaitsSeen seen;
  const int other = HoldElsewhere();
  std::atomic<bool> held{false}, release{false};
  std::thread waiter([&] {
    const kst::BoundedLock lock(lock_, std::chrono::minutes(10), "the test's store");
    held = lock.Held();
    while (!release) std::this_thread::yield();
  });
  ASSERT_TRUE(seen.WaitFor(lock_, Phase::kWaiting)) << "the wait was never told";
  ::close(other);
  ASSERT_TRUE(seen.WaitFor(lock_, Phase::kTaken)) << "the lock let go was never taken";
  EXPECT_FALSE(kst::BoundedLock(lock_, milliseconds(0)).Held()) << "the waiter holds it";
  release = true;
  waiter.join();
  // Read once the waiter is done: told taken, it may not yet have stored it.
  EXPECT_TRUE(held.load());
  EXPECT_EQ(seen.Told(lock_, Phase::kGivenUp), 0);
}

std::atomic<int> host_signals{0};
void HostHandler(int) { ++host_signals; }

// The module is a library a host program loads: a bounded wait uses none
// of the process's signals. The host's own handler of SIGRTMIN+4 (installed
// with SA_RESTART, so that a wait on the kernel would never be ended by
// it), its ignoring of the signal, or its default, stay as the host set
// them, and the wait ends at its bound all the same.
TEST_F(BoundedLockTest, AWaitEndsAtItsBoundAndLeavesTheHostsSignalsAlone) {
  const int number = SIGRTMIN + 4;
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(number, nullptr, &saved), 0);
  const int other = HoldElsewhere();
  struct Disposition {
    const char* name;
    void (*handler)(int);
  } dispositions[] = {{"the host's handler", HostHandler}, {"ignored", SIG_IGN}, {"the default", SIG_DFL}};
  for (const Disposition& d : dispositions) {
    SCOPED_TRACE(d.name);
    struct sigaction host {};
    host.sa_handler = d.handler;
    host.sa_flags = SA_RESTART;
    sigemptyset(&host.sa_mask);
    ASSERT_EQ(::sigaction(number, &host, nullptr), 0);
    const kst::BoundedLock lock(lock_, milliseconds(200));
    EXPECT_TRUE(lock.BoundPassed());
    struct sigaction after {};
    ASSERT_EQ(::sigaction(number, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, d.handler) << "the host's disposition was replaced";
    if (d.handler == HostHandler) {
      host_signals = 0;
      ASSERT_EQ(::raise(number), 0);
      EXPECT_EQ(host_signals.load(), 1) << "the host's handler no longer runs";
    }
  }
  ::close(other);
  ::sigaction(number, &saved, nullptr);
}

// A pipe planted at a lock's name is refused at once (no open blocks on it,
// nothing waits for a writer); a link is refused, never followed.
TEST_F(BoundedLockTest, ANameThatIsNoPlainFileIsRefused) {
  ASSERT_EQ(::mkfifo(lock_.c_str(), 0666), 0);
  const kst::BoundedLock fifo(lock_, std::chrono::minutes(10));
  EXPECT_FALSE(fifo.Held());
  EXPECT_EQ(fifo.Error(), EINVAL);
  const std::string link = (dir_ / "link.lock").string();
  fs::create_symlink(dir_ / "elsewhere", link);
  const kst::BoundedLock linked(link, std::chrono::minutes(10));
  EXPECT_FALSE(linked.Held());
  EXPECT_EQ(linked.Error(), ELOOP);
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

// In a child acting as `user`: takes the lock with `bound`, says on `said`
// whether it was had ('H') or not ('N'), and whether the file is still the
// one at `inode`; then holds it until `go` is readable.
pid_t TakeAs(uid_t user, const std::string& path, milliseconds bound, int said, int go) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  const gid_t group = user;
  if (::setgroups(1, &group) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
    ::_exit(2);
  const kst::BoundedLock lock(path, bound);
  const char answer = lock.Held() ? 'H' : 'N';
  if (::write(said, &answer, 1) != 1) ::_exit(3);
  char byte = 0;
  if (::read(go, &byte, 1) < 0) ::_exit(4);
  ::_exit(0);
}

// An empty lock file another user's program left in a folder everyone may
// write, which this user may read but not write: two programs of this
// user never hold it at once, and it is never removed (it may be held by
// a program of its owner's that this user cannot see).
TEST_F(BoundedLockTest, AnotherUsersEmptyLockFileIsTakenInTurnsAndKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as two users needs root";
  constexpr uid_t kOwner = 65534, kUser = 65533;
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  {
    const int made = ::open(lock_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(made, 0);
    ASSERT_EQ(::fchown(made, kOwner, kOwner), 0);
    ::close(made);
  }
  struct stat before {};
  ASSERT_EQ(::stat(lock_.c_str(), &before), 0);
  int said[2], go[2];
  ASSERT_EQ(::pipe(said), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t first = TakeAs(kUser, lock_, milliseconds(0), said[1], go[0]);
  char answer = 0;
  ASSERT_EQ(::read(said[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'H') << "the first program takes it";
  const pid_t second = TakeAs(kUser, lock_, milliseconds(300), said[1], go[0]);
  ASSERT_EQ(::read(said[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'N') << "a second program held it while the first did";
  ASSERT_EQ(::write(go[1], "GG", 2), 2);
  for (const pid_t child : {first, second}) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const pid_t third = TakeAs(kUser, lock_, milliseconds(0), said[1], go[0]);
  ASSERT_EQ(::read(said[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'H') << "let go, it is taken";
  ASSERT_EQ(::write(go[1], "G", 1), 1);
  ::waitpid(third, nullptr, 0);
  struct stat after {};
  ASSERT_EQ(::stat(lock_.c_str(), &after), 0) << "the owner's lock file was removed";
  EXPECT_EQ(after.st_ino, before.st_ino) << "the owner's lock file was replaced";
  EXPECT_EQ(after.st_uid, kOwner);
  for (int fd : {said[0], said[1], go[0], go[1]}) ::close(fd);
}

}  // namespace
