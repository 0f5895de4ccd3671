// The bank ledger's files through the safe open (bank_ledger_files.h).
#include "client/zovuz/bank_ledger_files.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/files/native_path.h"

namespace kst_client::zovuz::ledger_files {

struct FolderHold::Entry {
  int fd = -1;
  std::string folder;  // as it was held: the name a refusal gives
  std::vector<std::string> keys;
  // What the safe open last answered for each name in it (HeldLock).
  struct Opened {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
  };
  std::map<std::string, Opened> opened;
  ~Entry() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

namespace fs = std::filesystem;

// Never destroyed: a ledger held by a static object closes at the exit,
// after the statics of this file would be gone.
std::mutex& HeldLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Each held folder under every name SQLite may give it: as held, made
// absolute, and with the links above it resolved (SQLite resolves them in
// its full path names).
std::map<std::string, std::weak_ptr<FolderHold::Entry>>& Held() {
  static auto* held = new std::map<std::string, std::weak_ptr<FolderHold::Entry>>;
  return *held;
}

std::string Normal(const std::string& path) {
  std::error_code ec;
  std::string normal = fs::absolute(path, ec).lexically_normal().string();
  if (ec) return path;
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

// Kept in plain bytes: a thread's objects are destroyed at its exit before
// a static ledger is closed.
thread_local char refusal[4096];
thread_local int last_opened = -1;

void Refuse(const std::string& why) {
  const size_t n = std::min(why.size(), sizeof refusal - 1);
  std::memcpy(refusal, why.data(), n);
  refusal[n] = '\0';
}

// A name SQLite uses, found in a held folder: the folder's descriptor
// (kept open by `entry` while in use) and the file's name in it; the name
// is empty for the folder itself.
struct Found {
  std::shared_ptr<FolderHold::Entry> entry;
  std::string name;
};

Found Find(const char* path) {
  if (!path || !*path) return {};
  const std::string normal = Normal(path);
  const std::lock_guard<std::mutex> hold(HeldLock());
  if (const auto it = Held().find(normal); it != Held().end())
    if (auto entry = it->second.lock()) return {entry, ""};
  const size_t slash = normal.rfind('/');
  if (slash == std::string::npos) return {};
  const auto it = Held().find(slash == 0 ? "/" : normal.substr(0, slash));
  if (it == Held().end()) return {};
  auto entry = it->second.lock();
  if (!entry) return {};
  return {entry, normal.substr(slash + 1)};
}

int Open(const char* path, int flags, int mode) {
  const Found found = Find(path);
  if (!found.entry) {
    // SQLite's temporary files, /dev/urandom, a file of a ledger whose
    // folder is not held: still never waited on when no file.
    std::string why;
    const int fd = kst::OpenFile(path ? path : "", flags | O_NONBLOCK, static_cast<mode_t>(mode), &why);
    if (fd < 0 && !why.empty()) Refuse(why);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
      ::close(fd);
      Refuse(std::string(path) + " is " + (S_ISFIFO(st.st_mode) ? "a named pipe (FIFO)" : "a socket") +
             ", not a plain file");
      errno = EINVAL;
      return -1;
    }
    if (fd >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (fd >= 0) last_opened = fd;
    return fd;
  }
  if (found.name.empty()) return ::openat(found.entry->fd, ".", (flags & ~O_CREAT) | O_CLOEXEC);
  std::string why;
  const int fd = kst::OpenPlainFileAt(found.entry->fd, found.entry->folder, found.name, flags,
                                      static_cast<mode_t>(mode), &why);
  if (fd < 0 && !why.empty()) Refuse(why);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0) {
    const std::lock_guard<std::mutex> hold(HeldLock());
    found.entry->opened[found.name] = {fd, st.st_dev, st.st_ino};
  }
  if (fd >= 0) last_opened = fd;
  return fd;
}

int Access(const char* path, int how) {
  const Found found = Find(path);
  if (!found.entry) return ::access(path, how);
  if (found.name.empty()) return ::faccessat(found.entry->fd, ".", how, 0);
  struct stat st {};
  if (::fstatat(found.entry->fd, found.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  return how == F_OK ? 0 : ::faccessat(found.entry->fd, found.name.c_str(), how, AT_SYMLINK_NOFOLLOW);
}

// "stat" and "lstat" alike: no link in a held folder is followed.
int Look(const char* path, struct stat* st, bool follow) {
  const Found found = Find(path);
  if (!found.entry) return follow ? ::stat(path, st) : ::lstat(path, st);
  if (found.name.empty()) return ::fstat(found.entry->fd, st);
  return ::fstatat(found.entry->fd, found.name.c_str(), st, AT_SYMLINK_NOFOLLOW);
}
int Stat(const char* path, struct stat* st) { return Look(path, st, true); }
int Lstat(const char* path, struct stat* st) { return Look(path, st, false); }

ssize_t Readlink(const char* path, char* buffer, size_t size) {
  const Found found = Find(path);
  if (!found.entry) return ::readlink(path, buffer, size);
  // The held folder is the folder itself, whatever its name leads to now.
  if (found.name.empty()) {
    errno = EINVAL;
    return -1;
  }
  return ::readlinkat(found.entry->fd, found.name.c_str(), buffer, size);
}

// Only a plain file of one name is removed: what else is at a name SQLite
// removes (a named pipe, a device, another user's file linked in) is left
// for its owner.
int Unlink(const char* path) {
  const Found found = Find(path);
  if (!found.entry || found.name.empty()) return ::unlink(path);
  struct stat st {};
  if (::fstatat(found.entry->fd, found.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
    std::string why;
    const int fd = kst::OpenPlainFileAt(found.entry->fd, found.entry->folder, found.name, O_RDONLY, 0, &why);
    if (fd >= 0) ::close(fd);
    if (!why.empty()) Refuse(why);
    errno = EPERM;
    return -1;
  }
  return ::unlinkat(found.entry->fd, found.name.c_str(), 0);
}

int Mkdir(const char* path, mode_t mode) {
  const Found found = Find(path);
  if (!found.entry || found.name.empty()) return ::mkdir(path, mode);
  return ::mkdirat(found.entry->fd, found.name.c_str(), mode);
}

int Rmdir(const char* path) {
  const Found found = Find(path);
  if (!found.entry || found.name.empty()) return ::rmdir(path);
  return ::unlinkat(found.entry->fd, found.name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_initialize();
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs || vfs->iVersion < 3 || !vfs->xSetSystemCall)
      throw std::runtime_error("bank ledger: SQLite offers no unix file system whose system calls can be replaced");
    const std::pair<const char*, sqlite3_syscall_ptr> calls[] = {
        {"open", reinterpret_cast<sqlite3_syscall_ptr>(&Open)},
        {"access", reinterpret_cast<sqlite3_syscall_ptr>(&Access)},
        {"stat", reinterpret_cast<sqlite3_syscall_ptr>(&Stat)},
        {"lstat", reinterpret_cast<sqlite3_syscall_ptr>(&Lstat)},
        {"readlink", reinterpret_cast<sqlite3_syscall_ptr>(&Readlink)},
        {"unlink", reinterpret_cast<sqlite3_syscall_ptr>(&Unlink)},
        {"mkdir", reinterpret_cast<sqlite3_syscall_ptr>(&Mkdir)},
        {"rmdir", reinterpret_cast<sqlite3_syscall_ptr>(&Rmdir)},
    };
    for (const auto& [name, call] : calls)
      if (vfs->xSetSystemCall(vfs, name, call) != SQLITE_OK)
        throw std::runtime_error(std::string("bank ledger: SQLite's unix file system has no system call \"") + name +
                                 "\" to replace");
  });
}

FolderHold::FolderHold(const std::string& folder) {
  Install();
  const std::string normal = Normal(folder);
  std::vector<std::string> keys = {normal};
  if (char* real = ::realpath(normal.c_str(), nullptr)) {
    if (real != normal) keys.emplace_back(real);
    std::free(real);
  }
  const std::lock_guard<std::mutex> hold(HeldLock());
  if (const auto it = Held().find(normal); it != Held().end() && (entry_ = it->second.lock())) return;
  const int fd = kst::OpenFolder(folder, &why_, false);
  if (fd < 0) {
    if (why_.empty()) why_ = folder + ": " + std::strerror(errno);
    return;
  }
  entry_ = std::make_shared<Entry>();
  entry_->fd = fd;
  entry_->folder = folder;
  entry_->keys = keys;
  for (const std::string& key : keys) Held()[key] = entry_;
}

FolderHold::~FolderHold() {
  if (!entry_) return;
  const std::lock_guard<std::mutex> hold(HeldLock());
  const std::vector<std::string> keys = entry_->keys;
  // The last hold closes the folder (a call under way keeps it till done).
  entry_.reset();
  for (const std::string& key : keys)
    if (const auto it = Held().find(key); it != Held().end() && it->second.expired()) Held().erase(it);
}

int FolderHold::fd() const { return entry_ ? entry_->fd : -1; }

std::string TakeRefusal() {
  std::string taken = refusal;
  refusal[0] = '\0';
  return taken;
}

int OpenedAs(const std::string& file) {
  const Found found = Find(file.c_str());
  if (!found.entry || found.name.empty()) return -1;
  const std::lock_guard<std::mutex> hold(HeldLock());
  const auto it = found.entry->opened.find(found.name);
  return it == found.entry->opened.end() ? -1 : it->second.fd;
}

int TakeLastOpened() {
  const int fd = last_opened;
  last_opened = -1;
  return fd;
}

bool OpenedFile(const std::string& file, int fd) {
  const Found found = Find(file.c_str());
  if (!found.entry || found.name.empty()) return false;
  struct stat st {};
  const std::lock_guard<std::mutex> hold(HeldLock());
  const auto it = found.entry->opened.find(found.name);
  return it != found.entry->opened.end() && ::fstat(fd, &st) == 0 && st.st_dev == it->second.device &&
         st.st_ino == it->second.inode;
}

}  // namespace kst_client::zovuz::ledger_files
