// BoundedLock: the one exclusive lock by which the processes that share a
// machine folder (shells, and the module inside each) take turns at a file
// they all write: the registry, the payee store, the last reference, the
// bank's ledger folder, the machine folder's first run.
//
// The lock is the system's whole-file lock (flock) on a lock file, or on a
// folder, held by this object's open descriptor: another descriptor, of this
// process or another, is held off until this one goes, and the kernel lets
// it go with the process. It is taken by tries that never block, with short
// growing pauses between them, until the bound passes; no signal, timer or
// thread is used, so a program hosting the module keeps its own. A lock file
// is made when missing (readable by everyone who may use the folder: it
// holds nothing) and never removed, whoever made it; one this user may read
// but not write is locked all the same. A link at its name is refused
// (ELOOP), never followed; a name that is no plain file (a pipe, a device) is
// refused (EINVAL) before anything can block on it.
//
// A wait longer than a moment is told to the process's teller
// (SetLockWaitTeller), once when it has lasted kLockWaitToldAfter, naming the
// lock, what it guards and the holder's process where the system shows it,
// and once more when it ends (the lock had, or the bound passed). The shell
// installs a teller that writes to its screen; tests one that waits for the
// event. Without a teller nothing is told.
//
// Held() tells whether the lock was had; when not, Error() is the errno of
// the failure: EWOULDBLOCK when the bound passed with the lock still held
// elsewhere (Holder() is then the holder's process id, 0 when unknown).
// Nothing throws.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

namespace kst {

inline constexpr std::chrono::milliseconds kLockWaitToldAfter{500};

struct LockWait {
  enum class Phase { kWaiting, kTaken, kGivenUp };
  Phase phase;
  std::string path;  // the lock file or folder
  std::string what;  // what it guards, in the caller's words ("" when not given)
  pid_t holder;      // the holder's process id as last seen, 0 when unknown
  std::chrono::milliseconds bound;
  std::chrono::milliseconds waited;
};

using LockWaitTeller = std::function<void(const LockWait&)>;

// Installs the teller of every lock's wait in this process (null: none);
// answers the one it replaces. It is called on the waiting thread.
LockWaitTeller SetLockWaitTeller(LockWaitTeller teller);

// The line a screen shows for a wait's event, in English.
std::string LockWaitLine(const LockWait& wait);

// The process holding the whole-file lock on `path`, as the system lists
// it; 0 when none is listed.
pid_t LockHolder(const std::string& path);

class BoundedLock {
 public:
  // A lock file, made when missing; a file that must be there already
  // (never made: the lock of a file its writer holds while it lives); a
  // folder.
  enum class On { kLockFile, kFile, kFolder };

  BoundedLock(std::string path, std::chrono::milliseconds bound, std::string what = "",
              On on = On::kLockFile);
  ~BoundedLock();
  BoundedLock(const BoundedLock&) = delete;
  BoundedLock& operator=(const BoundedLock&) = delete;

  bool Held() const { return held_; }
  int Error() const { return error_; }
  bool BoundPassed() const { return !held_ && error_ == EWOULDBLOCK; }
  pid_t Holder() const { return holder_; }
  const std::string& Path() const { return path_; }
  std::chrono::milliseconds Bound() const { return bound_; }
  // The open descriptor the lock is held by (-1 when none was opened), for
  // a caller that reads the file it locked; it stays this object's.
  int Descriptor() const { return fd_; }

 private:
  int Open(On on);

  std::string path_;
  std::chrono::milliseconds bound_;
  int fd_ = -1;
  bool held_ = false;
  int error_ = 0;
  pid_t holder_ = 0;
};

}  // namespace kst
