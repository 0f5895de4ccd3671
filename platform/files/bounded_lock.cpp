#include "platform/files/bounded_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/files/native_path.h"

namespace kst {
namespace {

std::mutex& TellerGuard() {
  static std::mutex guard;
  return guard;
}

LockWaitTeller& Teller() {
  static LockWaitTeller teller;
  return teller;
}

void Tell(const LockWait& wait) {
  LockWaitTeller teller;
  {
    std::lock_guard<std::mutex> hold(TellerGuard());
    teller = Teller();
  }
  if (!teller) return;
  try {
    teller(wait);
  } catch (...) {
    // What the screen could not show changes nothing of the lock.
  }
}

std::string Seconds(std::chrono::milliseconds time) {
  char text[32];
  if (time.count() % 1000 == 0)
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(time.count() / 1000));
  else
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(time.count()) / 1000.0);
  return text;
}

std::string HolderWords(pid_t holder) {
  return holder > 0 ? "process " + std::to_string(holder) : "its process not known";
}

// The pauses between two tries, in milliseconds, as SQLite's busy handler
// makes them: short at first, for a holder that is about to let go, then
// longer, the last repeated to the bound.
constexpr int kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

}  // namespace

LockWaitTeller SetLockWaitTeller(LockWaitTeller teller) {
  std::lock_guard<std::mutex> hold(TellerGuard());
  return std::exchange(Teller(), std::move(teller));
}

std::string LockWaitLine(const LockWait& wait) {
  const std::string what = (wait.what.empty() ? std::string("a lock") : wait.what) + " (" + wait.path + ")";
  switch (wait.phase) {
    case LockWait::Phase::kWaiting:
      return "waiting for " + what + ": another shell of this folder holds it (" + HolderWords(wait.holder) +
             "); waiting at most " + Seconds(wait.bound);
    case LockWait::Phase::kTaken:
      return what + ": had after " + Seconds(wait.waited) + "; going on";
    case LockWait::Phase::kGivenUp:
      return what + ": still held after " + Seconds(wait.bound) + " (" + HolderWords(wait.holder) +
             "): not taken, nothing done under it";
  }
  return what;
}

pid_t LockHolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  char id[64];
  std::snprintf(id, sizeof id, " %02x:%02x:%lu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131 0 EOF"; a request waiting
    // follows "->" and holds nothing. The turn of a waiter (a byte's lock,
    // "OFDLCK") is no holder.
    if (line.find("->") != std::string::npos || line.find(id) == std::string::npos ||
        line.find("FLOCK") == std::string::npos)
      continue;
    const std::size_t at = line.find(id);
    const std::size_t start = line.rfind(' ', at - 1);
    if (start == std::string::npos) continue;
    try {
      return static_cast<pid_t>(std::stol(line.substr(start + 1, at - start - 1)));
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

int BoundedLock::Open(On on) {
  // Reached as every file is (OpenFile): below a machine folder others may
  // write, a link on the way is refused (ELOOP), never followed to lock, or
  // make a lock file in, a folder elsewhere.
  if (on == On::kFolder) {
    std::string folder = path_;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return OpenFile(folder, O_RDONLY | O_DIRECTORY, 0);
  }
  // Not blocking: a pipe planted at the name must not hold the open.
  constexpr int kHow = O_NOFOLLOW | O_NONBLOCK;
  // A lock file made here is shared as its folder is (OpenFile).
  int fd = on == On::kLockFile ? OpenFile(path_, O_RDWR | O_CREAT | O_EXCL | kHow, 0660) : -1;
  if (on == On::kFile) errno = EEXIST;
  if (fd >= 0) {
    // In a folder everyone may write, every user must be able to take
    // turns on it, whatever the maker's umask: it holds nothing to read.
    const std::size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
    struct stat made {}, in {};
    if (::stat(folder.c_str(), &in) == 0 && (in.st_mode & S_IWOTH) && ::fstat(fd, &made) == 0)
      ::fchmod(fd, (made.st_mode & 07777) | 0444);
    return fd;
  }
  if (errno != EEXIST) return -1;
  fd = OpenFile(path_, O_RDWR | kHow, 0);
  // Another user's lock file this user may only read is locked all the
  // same: the lock needs no right to write.
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = OpenFile(path_, O_RDONLY | kHow, 0);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

BoundedLock::BoundedLock(std::string path, std::chrono::milliseconds bound, std::string what, On on)
    : path_(std::move(path)), bound_(std::max(bound, std::chrono::milliseconds(0))) {
  fd_ = Open(on);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::size_t tries = 0;
  bool told = false;
  std::chrono::milliseconds waited{0};
  // Waiters take turns: the lock of a lock file is taken only with the turn
  // (a lock on its first byte, which flock's lock does not touch) held, and
  // the turn is let go once the lock is had. A waiter that has the turn
  // keeps it while it tries, so a process that lets the lock go and takes
  // it again at once (a loop of saves) waits for that waiter's turn to pass
  // rather than starving it until its bound passes. A lock file this user
  // may only read takes no turn.
  bool turns = on == On::kLockFile && (::fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDWR, turn = false;
  const auto turn_lock = [this](short type) {
    struct flock byte {};
    byte.l_type = type;
    byte.l_whence = SEEK_SET;
    byte.l_start = 0;
    byte.l_len = 1;
    return ::fcntl(fd_, F_OFD_SETLK, &byte) == 0;
  };
  for (;;) {
    if (turns && !turn && !(turn = turn_lock(F_WRLCK)) && errno != EAGAIN && errno != EACCES && errno != EINTR)
      turns = false;  // a file system without such locks: tries alone
    if (turns && !turn) {
      errno = EWOULDBLOCK;
    } else if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      error_ = errno;
      break;
    }
    waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // Told before its end, however late this thread ran: a wait that
    // reaches a bound longer than a moment has been told.
    if (!told && waited >= kLockWaitToldAfter) {
      told = true;
      holder_ = LockHolder(path_);
      Tell({LockWait::Phase::kWaiting, path_, what, holder_, bound_, waited});
    }
    if (waited >= bound_) {
      error_ = EWOULDBLOCK;
      if (const pid_t now = LockHolder(path_)) holder_ = now;
      break;
    }
    // Without the turn, the moments it is free (a holder's save) are short:
    // tried for often, so that a loop of saves elsewhere leaves it a chance.
    std::chrono::milliseconds pause{kPauses[std::min(tries++, std::size(kPauses) - 1)]};
    if (turns && !turn) pause = std::min(pause, std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::min(pause, bound_ - waited));
  }
  if (turn) turn_lock(F_UNLCK);
  if (told) {
    waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    Tell({held_ ? LockWait::Phase::kTaken : LockWait::Phase::kGivenUp, path_, what, holder_, bound_, waited});
  }
}

BoundedLock::~BoundedLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kst
