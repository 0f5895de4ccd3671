#include "platform/files/native_path.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include "platform/files/bounded_lock.h"
#include "platform/files/machine_folder.h"
#include "platform/files/written_files.h"
#include "platform/process_state.h"

namespace kst {

std::string NativePath(std::string_view path) {
  std::string native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

LinkCall& Link() {
  static LinkCall link = ::link;
  return link;
}

const bool link_registered = RegisterReset("file links", [] { Link() = ::link; });

// What link() answers on a file system that makes no hard links.
bool LinksUnsupported(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

void ShareAs(int fd, const struct stat& dir);

// The complete temporary's bytes, put under the target's name by a writer
// that gets the name only when nobody has it (O_EXCL), on a file system
// without links. A target this call made and could not fill is taken away
// again.
bool CopyToNewFile(int temp_fd, int dirfd, const std::string& name, mode_t mode) {
  struct stat dir {}, temp {};
  if (::fstat(dirfd, &dir) != 0 || ::fstat(temp_fd, &temp) != 0) return false;
  // Made as the complete temporary is: its mode and group.
  const int fd = MakeFileIn(dirfd, dir, name, O_WRONLY | O_NOFOLLOW, mode, temp.st_gid);
  if (fd < 0) return false;
  std::string bytes;
  bool ok = ::lseek(temp_fd, 0, SEEK_SET) == 0 && ReadToEnd(temp_fd, &bytes) && WriteAll(fd, bytes) &&
            ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) ::unlinkat(dirfd, name.c_str(), 0);
  errno = error;
  return ok;
}

}  // namespace

namespace {

std::filesystem::path FolderOf(std::string_view path) {
  const std::filesystem::path file{NativePath(path)};
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// A folder whose group is meant to share what is made in it: its group may
// write it, or it hands its group down (setgid); a folder everyone may write
// (a temporary folder) is no group's.
bool IsGroupsFolder(const struct stat& folder) {
  return (folder.st_mode & (S_IWGRP | S_ISGID)) != 0 && (folder.st_mode & S_IWOTH) == 0;
}

std::string UserName(uid_t user) {
  std::vector<char> buffer(16384);
  struct passwd entry {}, *found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return "user " + std::to_string(user);
}

std::string GroupName(gid_t group) {
  std::vector<char> buffer(16384);
  struct group entry {}, *found = nullptr;
  if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(group);
}

bool IsOfGroup(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
  if (count > 0 && ::getgroups(count, groups.data()) == count)
    return std::find(groups.begin(), groups.end(), group) != groups.end();
  return false;
}

// A word for the shell's command line: in single quotes.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

bool OthersMayWriteIn(std::string_view path) {
  struct stat st {};
  if (::stat(FolderOf(path).c_str(), &st) != 0) return false;
  return st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool SharedWithTheGroup(std::string_view path) {
  struct stat st {};
  return ::stat(FolderOf(path).c_str(), &st) == 0 && IsGroupsFolder(st);
}

namespace {

// ShareAsTheFolder, the folder looked at already (`dir`).
void ShareAs(int fd, const struct stat& dir) {
  struct stat own {};
  if (!IsGroupsFolder(dir) || ::fstat(fd, &own) != 0) return;
  if (own.st_gid != dir.st_gid && ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0) return;
  // A folder is searched as well, and hands its group down as its own does.
  const mode_t shared = S_ISDIR(own.st_mode) ? S_IRWXG | (dir.st_mode & S_ISGID) : S_IRGRP | S_IWGRP;
  ::fchmod(fd, (own.st_mode | shared) & 07777);
}

// A folder another user may write: a link at a name in it may be theirs.
bool OthersMayWrite(const struct stat& folder) {
  return folder.st_uid != ::geteuid() || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The names on the way from the machine folder to `native`, when it lies
// below it (the machine folder itself has none); false when it does not.
bool NamesBelowMachine(const std::string& native, std::vector<std::string>* names) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path machine = fs::absolute(MachineFolder(), ec).lexically_normal();
  if (ec || MachineFolder().empty()) return false;
  const fs::path path = fs::absolute(native, ec).lexically_normal();
  if (ec) return false;
  auto m = machine.begin(), p = path.begin();
  for (; m != machine.end() && !m->empty(); ++m, ++p)
    if (p == path.end() || *m != *p) return false;
  names->clear();
  for (; p != path.end(); ++p)
    if (!p->empty() && *p != ".") names->push_back(p->string());
  return true;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The refusal of the link `name` in the folder `dir` (open as `dirfd`).
std::string LinkRefusal(int dirfd, const std::string& dir, const std::string& name) {
  char to[4096];
  const ssize_t n = ::readlinkat(dirfd, name.c_str(), to, sizeof to);
  return Joined(dir, name) + " is a symbolic link" + (n >= 0 ? " to " + std::string(to, static_cast<size_t>(n)) : "") +
         ", in the folder " + dir +
         ", which other users may write: nothing there is reached through a link, which another user may have put "
         "in the place of a folder or a file; remove the link, and see who put it there";
}

// Whether the name that could not be opened in `dirfd` is a link; then
// *why names it and errno is ELOOP.
bool IsRefusedLink(int dirfd, const std::string& dir, const std::string& name, std::string* why) {
  const int error = errno;
  struct stat st {};
  if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    if (why) *why = LinkRefusal(dirfd, dir, name);
    errno = ELOOP;
    return true;
  }
  errno = error;
  return false;
}

// The folder `folder` opened from the machine folder down as OpenFolder
// says; `dir_name` gets its name as joined on the way.
int OpenFolderBelow(const std::string& folder, std::string* why, bool make) {
  std::vector<std::string> names;
  if (!NamesBelowMachine(folder, &names)) {
    if (make && !MakeFolders(folder)) return -1;
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  const std::string machine = NativePath(MachineFolder());
  if (make && names.empty() && !MakeFolders(machine)) return -1;
  int fd = ::open(machine.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && make && MakeFolders(machine))
    fd = ::open(machine.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::string dir = machine;
  for (const std::string& name : names) {
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    const int nofollow = OthersMayWrite(st) ? O_NOFOLLOW : 0;
    int next = name == ".." ? -1 : ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | nofollow);
    if (next < 0 && errno == ENOENT && make) {
      // Made with its final mode (shared as the folder it is in), never
      // opened wider first.
      if (MakeFolderIn(fd, st, name, 0777) == 0 || errno == EEXIST)
        next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | nofollow);
    }
    struct stat got {};
    if (next >= 0 && nofollow && ::fstat(next, &got) == 0 && S_ISLNK(got.st_mode)) {
      ::close(next);
      next = -1;
      errno = ELOOP;
    }
    if (next < 0 && nofollow && (errno == ELOOP || errno == ENOTDIR)) IsRefusedLink(fd, dir, name, why);
    const int error = errno;
    ::close(fd);
    errno = error;
    fd = next;
    dir = Joined(dir, name);
  }
  return fd;
}

}  // namespace

namespace {

std::string TemporaryName(const std::string& name);

// The process's umask, as the system shows it (reading it by umask(2)
// would change it for every thread meanwhile); 022 where it is not shown.
mode_t CurrentUmask() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 022;
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (n <= 0) return 022;
  buffer[n] = '\0';
  const char* at = std::strstr(buffer, "\nUmask:");
  return at ? static_cast<mode_t>(std::strtoul(at + 7, nullptr, 8) & 0777) : 022;
}

// Whether what this user makes in the folder `dir` is the folder's group's.
bool SharesAs(const struct stat& dir) { return IsGroupsFolder(dir) && (::geteuid() == 0 || IsOfGroup(dir.st_gid)); }

// The group a file made in `dir` has as the system makes it.
gid_t GroupAsMade(const struct stat& dir) { return (dir.st_mode & S_ISGID) ? dir.st_gid : ::getegid(); }

}  // namespace

mode_t ModeToMake(const struct stat& dir, bool folder, mode_t asked) {
  if (SharesAs(dir))
    return folder ? (asked & S_IRWXU) | S_IRWXG | (dir.st_mode & S_ISGID) : (asked & S_IRWXU) | S_IRGRP | S_IWGRP;
  const mode_t mode = asked & ~CurrentUmask() & 0777;
  return IsGroupsFolder(dir) ? mode & ~S_IRWXO : mode;
}

int MakeFileIn(int dirfd, const struct stat& dir, const std::string& name, int flags, mode_t mode, gid_t group,
               bool lock) {
  mode &= 07777;
  if (group == static_cast<gid_t>(-1) && SharesAs(dir)) group = dir.st_gid;
  const bool regroup = group != static_cast<gid_t>(-1) && group != GroupAsMade(dir);
  flags = (flags | O_CREAT | O_EXCL | O_CLOEXEC) & ~O_TRUNC;
  const auto mend = [&](int fd) {
    if (regroup && ::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
      // Not of that group: the file keeps the one it was made with.
    }
    return ::fchmod(fd, mode) == 0 && (!lock || ::flock(fd, LOCK_EX) == 0);
  };
  const auto failed = [](int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  };
  if (!regroup && !lock && (mode & ~CurrentUmask()) == mode) return ::openat(dirfd, name.c_str(), flags, mode);
  // Made without a name, so that it is seen only as it stays.
  const int access = (flags & O_ACCMODE) == O_RDONLY ? O_RDWR : flags & O_ACCMODE;
  const int kept = flags & (O_APPEND | O_NONBLOCK | O_NOCTTY | O_SYNC | O_DSYNC);
  int fd = ::openat(dirfd, ".", O_TMPFILE | access | kept | O_CLOEXEC, mode & 0777);
  if (fd >= 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (!mend(fd) || ::linkat(AT_FDCWD, self.c_str(), dirfd, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return failed(fd);
    return fd;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  // A file system that makes no file without a name: made by its name and
  // mended at once.
  fd = ::openat(dirfd, name.c_str(), flags, mode);
  if (fd >= 0 && !mend(fd)) return failed(fd);
  return fd;
}

int MakeFolderIn(int dirfd, const struct stat& dir, const std::string& name, mode_t asked) {
  const mode_t mode = ModeToMake(dir, true, asked);
  const gid_t group = SharesAs(dir) ? dir.st_gid : static_cast<gid_t>(-1);
  const bool regroup = group != static_cast<gid_t>(-1) && group != GroupAsMade(dir);
  // A folder made in a setgid one is setgid already.
  if (!regroup && (mode & 0777 & ~CurrentUmask()) == (mode & 0777)) return ::mkdirat(dirfd, name.c_str(), mode);
  struct stat there {};
  if (::fstatat(dirfd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  const std::string temporary = TemporaryName(name);
  if (::mkdirat(dirfd, temporary.c_str(), 0700) != 0) return -1;
  const int fd = ::openat(dirfd, temporary.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  bool ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
  if (ok && regroup && ::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
    // Not of that group: the folder keeps the one it was made with.
  }
  ok = ok && ::fchmod(fd, mode) == 0 &&
       ::renameat2(dirfd, temporary.c_str(), dirfd, name.c_str(), RENAME_NOREPLACE) == 0;
  if (!ok && fd >= 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system that renames nothing so: the folder is made by its name
    // and mended at once.
    ::unlinkat(dirfd, temporary.c_str(), AT_REMOVEDIR);
    ::close(fd);
    if (::mkdirat(dirfd, name.c_str(), 0700) != 0) return -1;
    const int made = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made < 0) return -1;
    if (regroup && ::fchown(made, static_cast<uid_t>(-1), group) != 0) {
    }
    const int changed = ::fchmod(made, mode);
    ::close(made);
    return changed;
  }
  const int error = errno;
  if (!ok) ::unlinkat(dirfd, temporary.c_str(), AT_REMOVEDIR);
  if (fd >= 0) ::close(fd);
  errno = error;
  return ok ? 0 : -1;
}

void ShareAsTheFolder(int fd, std::string_view path) {
  struct stat dir {};
  if (::stat(FolderOf(path).c_str(), &dir) == 0) ShareAs(fd, dir);
}

int OpenFolder(std::string_view folder, std::string* why, bool make) {
  return OpenFolderBelow(NativePath(folder), why, make);
}

namespace {

// The folder and the name of the file `native`.
std::pair<std::string, std::string> SplitName(const std::string& native) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return {".", native};
  return {slash == 0 ? "/" : native.substr(0, slash), native.substr(slash + 1)};
}

// OpenFile within the open folder `dirfd` (`dir`, looked at as `dir_st`).
int OpenIn(int dirfd, const struct stat& dir_st, const std::string& dir, const std::string& name, int flags,
           mode_t mode, std::string* why) {
  // A link met where only this user writes (the caller asked for no link)
  // is this user's own: the caller tells it.
  const bool guard = OthersMayWrite(dir_st);
  if (guard) flags |= O_NOFOLLOW;
  flags |= O_CLOEXEC;
  int fd = -1;
  if (flags & O_CREAT) {
    // Made with its final mode and group (ShareAsTheFolder's), whatever the
    // umask: never seen by another member otherwise.
    fd = MakeFileIn(dirfd, dir_st, name, flags, ModeToMake(dir_st, false, mode));
    if (fd >= 0) return fd;
    if (errno != EEXIST || (flags & O_EXCL)) {
      if (errno == EEXIST && guard) IsRefusedLink(dirfd, dir, name, why);
      return -1;
    }
    flags &= ~O_CREAT;
  }
  fd = ::openat(dirfd, name.c_str(), flags, mode);
  // A folder asked for (O_DIRECTORY) fails on a link as no folder.
  if (fd < 0 && guard && (errno == ELOOP || errno == ENOTDIR)) IsRefusedLink(dirfd, dir, name, why);
  // A path descriptor is had of the link itself.
  struct stat st {};
  if (fd >= 0 && (flags & O_PATH) && (flags & O_NOFOLLOW) && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
    ::close(fd);
    fd = -1;
    if (!guard || !IsRefusedLink(dirfd, dir, name, why)) errno = ELOOP;
  }
  return fd;
}

}  // namespace

int OpenFile(std::string_view path, int flags, mode_t mode, std::string* why) {
  const auto [dir, name] = SplitName(NativePath(path));
  if (name.empty()) {
    errno = EISDIR;
    return -1;
  }
  const int dirfd = OpenFolderBelow(dir, why, false);
  if (dirfd < 0) return -1;
  struct stat dir_st {};
  int fd = ::fstat(dirfd, &dir_st) == 0 ? OpenIn(dirfd, dir_st, dir, name, flags, mode, why) : -1;
  const int error = errno;
  ::close(dirfd);
  errno = error;
  return fd;
}

int OpenPlainFile(std::string_view path, int flags, mode_t mode, std::string* why) {
  const int fd = OpenFile(path, flags | O_NONBLOCK | O_NOCTTY, mode, why);
  struct stat st {};
  // A named pipe no one reads, or a socket, cannot even be opened to write;
  // nor can a folder.
  if (fd < 0 && ((errno != ENXIO && errno != EISDIR) || ::lstat(NativePath(path).c_str(), &st) != 0)) return -1;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  if (fd >= 0) ::close(fd);
  errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (why)
    *why = S_ISDIR(st.st_mode)    ? "it is a folder, not a file"
           : S_ISFIFO(st.st_mode) ? "it is a named pipe (FIFO), not a plain file"
           : S_ISSOCK(st.st_mode) ? "it is a socket, not a plain file"
           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "it is a device, not a plain file"
                                                         : "it is not a plain file";
  return -1;
}

std::string FolderLinksBelow(std::string_view folder) {
  namespace fs = std::filesystem;
  std::string refusals;
  std::error_code ec;
  fs::recursive_directory_iterator it(NativePath(folder), fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!it->is_symlink(kind) || !fs::is_directory(it->path(), kind)) continue;
    const fs::path in = it->path().parent_path();
    struct stat dir {};
    if (::stat(in.c_str(), &dir) != 0 || !OthersMayWrite(dir)) continue;
    const int dirfd = ::open(in.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) continue;
    refusals += (refusals.empty() ? "" : "\n") + LinkRefusal(dirfd, in.string(), it->path().filename().string());
    ::close(dirfd);
  }
  return refusals;
}

namespace {

bool IsTemporaryName(const std::string& name);
bool IsPendingListName(const std::string& name);

// The boot's time, as the system shows it; 0 when not shown.
std::time_t BootTime() {
  const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::string text;
  char buffer[8192];
  for (ssize_t n; text.size() < (1u << 20) && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  const size_t at = text.find("\nbtime ");
  return at == std::string::npos ? 0 : static_cast<std::time_t>(std::strtoll(text.c_str() + at + 7, nullptr, 10));
}

// Whether a process of `user` that started before `made` still runs: the
// writer of a file made then may still be at work on it.
bool ProcessOfOlderThan(uid_t user, std::time_t made) {
  const std::time_t boot = BootTime();
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (boot == 0 || ticks <= 0) return true;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    struct stat st {};
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit) || ::stat(it->path().c_str(), &st) != 0 ||
        st.st_uid != user)
      continue;
    const int fd = ::open((it->path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) continue;
    buffer[n] = '\0';
    // After the command's name, in parentheses: the start is field 22.
    const char* at = std::strrchr(buffer, ')');
    for (int field = 2; at && field < 22; ++field) at = std::strchr(at + 1, ' ');
    if (!at) continue;
    const std::time_t started = boot + static_cast<std::time_t>(std::strtoull(at + 1, nullptr, 10) / ticks);
    if (started <= made) return true;
  }
  return false;
}

// Whether `path` (looked at as `st`) is a temporary a writer may still be
// making: it holds its lock, or a process of its owner as old as it runs.
bool LiveTemporary(const std::filesystem::path& path, const struct stat& st) {
  if (!IsTemporaryName(path.filename().string())) return false;
  return LockHolder(path.string()) != 0 || ProcessOfOlderThan(st.st_uid, st.st_ctime);
}

}  // namespace

std::string GroupRightsMissingBelow(std::string_view folder, bool* all_own) {
  namespace fs = std::filesystem;
  *all_own = true;
  const fs::path top = NativePath(folder);
  struct stat top_st {};
  if (::lstat(top.c_str(), &top_st) != 0 || !S_ISDIR(top_st.st_mode) || !IsGroupsFolder(top_st)) return "";
  std::vector<std::pair<fs::path, struct stat>> lacking;
  const auto look = [&](const fs::path& path, const struct stat& st) {
    if (st.st_gid != top_st.st_gid || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) return;
    // A lock file is only locked, which needs no right to write it.
    const bool lock_file = S_ISREG(st.st_mode) && path.extension() == ".lock";
    const mode_t wanted = S_ISDIR(st.st_mode) ? S_IRWXG : lock_file ? S_IRGRP : S_IRGRP | S_IWGRP;
    if ((st.st_mode & wanted) == wanted) return;
    // Only what is finished is judged: a writer still at work on its
    // temporary gives it its modes before its name is the file's. A user's
    // own list of temporaries is that user's alone.
    if (LiveTemporary(path, st) || (S_ISREG(st.st_mode) && IsPendingListName(path.filename().string()))) return;
    lacking.emplace_back(path, st);
    if (st.st_uid != ::geteuid()) *all_own = false;
  };
  look(top, top_st);
  std::error_code ec;
  fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0) look(it->path(), st);
  }
  if (lacking.empty()) return "";
  std::sort(lacking.begin(), lacking.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> owners;
  std::string list, command = "chmod g+rwX";
  for (const auto& [path, st] : lacking) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
    const std::string owner = UserName(st.st_uid);
    if (std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
    list += "\n  " + path.string() + (S_ISDIR(st.st_mode) ? " (folder, " : " (") + owner + "'s, mode " + mode + ")";
    command += " " + Quoted(path.string());
  }
  std::string who;
  for (size_t i = 0; i < owners.size(); ++i)
    who += (i == 0 ? "" : i + 1 == owners.size() ? " and " : ", ") + owners[i];
  // Every one told at once, with the one command that mends them all: a
  // copy that lost its modes is not mended one refused start at a time.
  return "its group " + GroupName(top_st.st_gid) + " may not use " + std::to_string(lacking.size()) +
         (lacking.size() == 1 ? " file or folder" : " files and folders") +
         " of it as every member must (a file read and written, a folder searched and written too), as a copy "
         "made without its modes (\"cp -r\") leaves them:" +
         list + "\n" + who + " (or an administrator) gives the group its rights back, all at once, with:\n  " +
         command;
}

std::string LinkOnTheWay(std::string_view path) {
  std::string why;
  const int fd = OpenFile(path, O_PATH, 0, &why);
  if (fd >= 0) ::close(fd);
  return why;
}

bool MakeFolders(std::string_view path) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(NativePath(path)).lexically_normal();
  if (!folder.empty() && folder.filename().empty() && folder.has_parent_path()) folder = folder.parent_path();
  std::error_code ec;
  if (folder.empty()) {
    errno = ENOENT;
    return false;
  }
  // Below the machine folder, no link on the way is followed where others
  // may write.
  if (std::vector<std::string> names; NamesBelowMachine(folder.string(), &names) && !names.empty()) {
    const int fd = OpenFolderBelow(folder.string(), nullptr, true);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
  if (fs::is_directory(folder, ec)) return true;
  // The folder it is in first, so that each folder made follows the one it
  // is in.
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !MakeFolders(parent.string())) return false;
  const int in = ::open((parent.empty() ? fs::path(".") : parent).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat in_st {};
  const bool made = in >= 0 && ::fstat(in, &in_st) == 0 && MakeFolderIn(in, in_st, folder.filename().string()) == 0;
  const int error = errno;
  if (in >= 0) ::close(in);
  errno = error;
  return made || (errno == EEXIST && fs::is_directory(folder, ec));
}

namespace {

// Why this user may not use the file or folder `native` (status `st`) as
// `how` says; "" when they may.
std::string Denied(const std::string& native, const struct stat& st, int how) {
  const bool folder = S_ISDIR(st.st_mode);
  if (folder && (how & W_OK)) how |= X_OK;
  if (::faccessat(AT_FDCWD, native.c_str(), how, AT_EACCESS) == 0 || errno != EACCES) return "";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
  std::string rights = "r";
  if (how & W_OK) rights += "w";
  if (folder) rights += "x";
  const std::string owner = UserName(st.st_uid), user = UserName(::geteuid()), group = GroupName(st.st_gid);
  const std::string told = (folder ? "the folder " : "") + native + " is " + owner + "'s (group " + group +
                           ", mode " + mode + "), and this user (" + user + ") may not " +
                           ((how & R_OK) && !folder ? ((how & W_OK) ? "read and write" : "read")
                                                    : (folder ? ((how & W_OK) ? "write in" : "open") : "write")) +
                           " it";
  // A user outside the group is let in by joining it, never by handing the
  // file or its folder to another group, or opening its mode: that would
  // hand the members' files to whoever is of that group, and lock the
  // members out.
  if (!IsOfGroup(st.st_gid))
    return told + ": this user is not of its group " + group + ", whose members share it; an administrator adds " +
           user + " to the group (\"usermod -aG " + group + " " + Quoted(user) + "\", then " + user +
           " logs in again), or " + user + " works in a machine folder of their own";
  // Nor is a folder's mode changed on this user's word: who may write in it
  // is its owner's decision.
  if (folder)
    return told + ": its group may not; whether it may is for " + owner + " (or an administrator) to decide";
  return told + ": " + owner + " (or an administrator) lets the group in with \"chmod g+" + rights + " " +
         Quoted(native) + "\"";
}

}  // namespace

std::string WhyThisUserMayNot(std::string_view path, int how) {
  const std::string native = NativePath(path);
  struct stat st {};
  const bool there = ::stat(native.c_str(), &st) == 0;
  // A file is written in its folder: a new one, or one put in its place.
  if ((how & W_OK) && !(there && S_ISDIR(st.st_mode))) {
    const std::string folder = FolderOf(native).string();
    struct stat in {};
    if (::stat(folder.c_str(), &in) == 0)
      if (std::string why = Denied(folder, in, W_OK); !why.empty()) return why;
  }
  if (there) return Denied(native, st, how);
  // Not even looked at: the folder it is in may not be opened.
  struct stat in {};
  const std::string folder = FolderOf(native).string();
  if (errno == EACCES && ::stat(folder.c_str(), &in) == 0) return Denied(folder, in, R_OK | X_OK);
  return "";
}

void SetLinkForTests(LinkCall link) { Link() = link ? link : ::link; }

bool ReadToEnd(int fd, std::string* bytes) {
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.append(buffer, static_cast<size_t>(got));
  }
  *bytes = std::move(content);
  return true;
}

bool ReadToEnd(int fd, std::string* bytes, std::size_t bound) {
  bytes->clear();
  struct stat st {};
  // A file that says it is over the bound (a sparse one costs no disk) is
  // refused before a byte of it is read.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > bound) {
    errno = EFBIG;
    return false;
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const size_t room = std::min(sizeof buffer, bound - content.size() + 1);
    const ssize_t got = ::read(fd, buffer, room);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.append(buffer, static_cast<size_t>(got));
    if (content.size() > bound) {
      errno = EFBIG;
      return false;
    }
  }
  *bytes = std::move(content);
  return true;
}

std::string TooLargeWords(std::string_view path, std::size_t bound, std::string_view what) {
  return NativePath(path) + " is larger than " + std::to_string(bound) + " bytes, more than " +
         (what.empty() ? std::string("such a file") : std::string(what)) +
         " holds: it is not read (remove it, or see who put it there)";
}

std::string AsideName(std::string_view path, std::string_view why) {
  namespace fs = std::filesystem;
  const fs::path file{std::string(path)};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string base = file.stem().string() + "-" + std::string(why) + "-" + stamp;
  fs::path aside = file.parent_path() / (base + file.extension().string());
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec); ++n)
    aside = file.parent_path() / (base + "-" + std::to_string(n) + file.extension().string());
  return aside.string();
}

std::vector<std::string> PruneAside(std::string_view path, std::string_view why, int keep) {
  namespace fs = std::filesystem;
  const fs::path file{NativePath(path)};
  const std::string stem = file.stem().string() + "-" + std::string(why) + "-", extension = file.extension().string();
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // (stamp, number) of each: "<stem>-<why>-yyyymmdd-hhmmss[-n]<extension>".
  std::vector<std::pair<std::pair<std::string, long>, fs::path>> kept;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    if (name.size() < stem.size() + 15 + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0 || it->is_symlink(kind) ||
        !it->is_regular_file(kind))
      continue;
    const std::string stamp = name.substr(stem.size(), 15);
    const std::string rest = name.substr(stem.size() + 15, name.size() - stem.size() - 15 - extension.size());
    if (stamp[8] != '-' || !std::all_of(stamp.begin(), stamp.begin() + 8, ::isdigit) ||
        !std::all_of(stamp.begin() + 9, stamp.end(), ::isdigit))
      continue;
    long number = 1;
    if (!rest.empty()) {
      if (rest[0] != '-' || rest.size() < 2 || !std::all_of(rest.begin() + 1, rest.end(), ::isdigit)) continue;
      number = std::stol(rest.substr(1));
    }
    kept.push_back({{stamp, number}, it->path()});
  }
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> removed;
  for (size_t i = 0; i + static_cast<size_t>(std::max(keep, 0)) < kept.size(); ++i)
    if (fs::remove(kept[i].second, ec)) removed.push_back(kept[i].second.string());
  return removed;
}

bool AppendToFile(std::string_view path, std::string_view bytes, std::string_view line_end) {
  const std::string target = NativePath(path);
  if (target.empty()) return false;
  // A link planted at the name is not followed: what it points at is never
  // added to, nor made.
  // Nor is one on its way below the machine folder, nor is what is at the
  // name opened when it is no plain file (a named pipe would hold the
  // writer waiting for a reader).
  const int how = (line_end.empty() ? O_WRONLY : O_RDWR) | O_APPEND | O_NOFOLLOW | O_CREAT;
  const int fd = OpenPlainFile(target, how, 0666);
  if (fd < 0) return false;
  std::string joined;
  struct stat st {};
  char last = '\n';
  if (!line_end.empty() && ::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 &&
      last != '\n') {
    // One write for both, so the line end and the line go in together.
    joined.append(line_end).append(bytes);
    bytes = joined;
  }
  bool ok = WriteAll(fd, bytes);
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool WriteFileAtomic(std::string_view path, std::string_view bytes, const AtomicWriteOptions& options) {
  return WriteFileAtomic(path, [bytes](int fd, const std::string&) { return WriteAll(fd, bytes); }, options);
}

namespace {

// A name for a temporary of `name`: "<name>.tmp" and six letters or digits.
std::string TemporaryName(const std::string& name) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
  std::string temporary = name + ".tmp";
  for (int i = 0; i < 6; ++i) temporary += kLetters[random() % (sizeof kLetters - 1)];
  return temporary;
}

// The name of `name` in the open folder `dirfd`, for a call that takes a
// name: through the descriptor, so no link on the folder's way is met.
std::string ThroughDescriptor(int dirfd, const std::string& name) {
  return "/proc/self/fd/" + std::to_string(dirfd) + "/" + name;
}

// The files this process wrote whole, by their native path: what a run
// wrote is told from this, not from the files, which another process may
// write meanwhile.
std::mutex& WrittenLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::string, std::size_t>& WrittenByThisProcess() {
  static std::map<std::string, std::size_t> written;
  return written;
}

}  // namespace

namespace {

// The temporaries of writes outside the machine folder, listed in it while
// they are being written: a killed writer's temporary beside a target the
// clerk chose anywhere is found by the next start from this list. Each user
// has a list of their own ("pending-temporaries-<uid>.txt"), readable and
// writable by that user alone, whose lines each name a temporary by its
// device, its inode and its native path: a start removes only a file that
// is still the one listed, and a list that is not this user's alone (one
// another member of a shared machine folder put in its place) is not
// trusted at all. The machine folder's own temporaries need no entry: each
// start sweeps that folder.
constexpr std::chrono::milliseconds kPendingListWait{5000};
// The most a list holds (a few thousand entries): one larger is refused.
constexpr std::size_t kPendingListBound = std::size_t{1} << 20;

std::string PendingListName() { return "pending-temporaries-" + std::to_string(::geteuid()) + ".txt"; }

// "pending-temporaries-<uid>.txt": a user's list, whoever's.
bool IsPendingListName(const std::string& name) {
  constexpr std::string_view kStart = "pending-temporaries-", kEnd = ".txt";
  if (name.size() <= kStart.size() + kEnd.size() || name.compare(0, kStart.size(), kStart) != 0 ||
      name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
    return false;
  return std::all_of(name.begin() + kStart.size(), name.end() - kEnd.size(), ::isdigit);
}

struct PendingEntry {
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
  bool operator==(const PendingEntry& other) const {
    return device == other.device && inode == other.inode && path == other.path;
  }
};

// The machine folder, when a temporary at `temporary` is to be listed in
// it: it exists, and the temporary lies outside it.
std::string JournalFolderFor(const std::string& temporary) {
  std::vector<std::string> names;
  if (MachineFolder().empty() || temporary.find('\n') != std::string::npos || NamesBelowMachine(temporary, &names))
    return {};
  struct stat st {};
  const std::string machine = NativePath(MachineFolder());
  if (::stat(machine.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return machine;
}

// Runs `change` on the list's entries with the list locked against this
// user's other processes; the list is written back (whole, atomically,
// this user's alone) when `change` answers true. False when the list could
// not be locked, read or written; *refused then says why the list found was
// not read (another user's, open to others, over its bound, no plain file),
// and `change` is not run.
bool ChangePendingList(const std::string& machine, const std::function<bool(std::vector<PendingEntry>&)>& change,
                       std::string* refused = nullptr) {
  const std::string list = Joined(machine, PendingListName());
  // The bounded lock of this user's list: a list held past its bound leaves
  // this temporary unlisted, which costs only its sweep after a kill.
  const BoundedLock lock(list.substr(0, list.size() - 4) + ".lock", kPendingListWait,
                         "the list of temporaries being written");
  if (!lock.Held()) {
    errno = lock.Error();
    return false;
  }
  std::vector<PendingEntry> entries;
  // Only a plain file is read: a named pipe put there would hold every
  // write and start waiting under the lock for a writer that never comes.
  std::string why;
  const int fd = OpenPlainFile(list, O_RDONLY | O_NOFOLLOW, 0, &why);
  std::string bytes;
  bool trusted = true;
  struct stat st {};
  // One this user may not even open is another's, told as such.
  const bool denied = fd < 0 && errno == EACCES && ::lstat(list.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (fd >= 0 || denied) {
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
      why = std::strerror(errno);
    } else if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
      why = list + " is " + UserName(st.st_uid) + "'s, mode " + mode +
            ", not this user's alone: none of its entries is trusted, and no file it names is removed";
    } else if (fd < 0) {
      why = list + ": " + std::strerror(EACCES);
    } else if (!ReadToEnd(fd, &bytes, kPendingListBound)) {
      why = errno == EFBIG ? TooLargeWords(list, kPendingListBound, "a list of temporaries") : std::strerror(errno);
    }
    trusted = why.empty();
    if (fd >= 0) ::close(fd);
  } else if (errno != ENOENT) {
    why = why.rfind(list, 0) == 0 ? why : list + ": " + (why.empty() ? std::strerror(errno) : why);
    trusted = false;
  }
  // Nothing is done with a list not trusted, nor is it replaced: what is
  // there stays for its owner (or an administrator) to look at.
  if (!trusted) {
    if (refused) *refused = why;
    return false;
  }
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    // "<device> <inode> <path>"; a line that is not is no entry.
    const std::string line(bytes, at, end - at);
    at = end + 1;
    char* rest = nullptr;
    PendingEntry entry;
    entry.device = static_cast<dev_t>(std::strtoull(line.c_str(), &rest, 10));
    if (rest == line.c_str() || *rest != ' ') continue;
    const char* inode = rest + 1;
    entry.inode = static_cast<ino_t>(std::strtoull(inode, &rest, 10));
    if (rest == inode || *rest != ' ' || rest[1] != '/') continue;
    entry.path = rest + 1;
    entries.push_back(std::move(entry));
  }
  if (!change(entries)) return true;
  bytes.clear();
  for (const PendingEntry& entry : entries)
    bytes += std::to_string(entry.device) + " " + std::to_string(entry.inode) + " " + entry.path + "\n";
  return WriteFileAtomic(list, bytes, {.refuse_symlink = true, .this_user_only = true});
}

void ListPending(const std::string& machine, const PendingEntry& temporary) {
  if (machine.empty()) return;
  ChangePendingList(machine, [&temporary](std::vector<PendingEntry>& entries) {
    entries.push_back(temporary);
    return true;
  });
}

void UnlistPending(const std::string& machine, const PendingEntry& temporary) {
  if (machine.empty()) return;
  ChangePendingList(machine, [&temporary](std::vector<PendingEntry>& entries) {
    const auto found = std::find(entries.begin(), entries.end(), temporary);
    if (found == entries.end()) return false;
    entries.erase(found);
    return true;
  });
}

}  // namespace

bool WriteFileAtomic(std::string_view path, const std::function<bool(int fd, const std::string& temporary)>& fill,
                     const AtomicWriteOptions& options) {
  const std::string target = NativePath(path);
  const auto [folder, name] = SplitName(target);
  if (target.empty() || name.empty()) {
    errno = ENOENT;
    return false;
  }
  // The folder is reached as OpenFolder says, and every name below is taken
  // in it: nothing is written through a link on its way.
  const int dirfd = OpenFolder(folder);
  if (dirfd < 0) return false;
  struct DirCloser {
    int fd;
    ~DirCloser() {
      const int error = errno;
      ::close(fd);
      errno = error;
    }
  } closer{dirfd};
  struct stat dir {};
  if (::fstat(dirfd, &dir) != 0) return false;
  struct stat existing {};
  bool exists = ::fstatat(dirfd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && S_ISLNK(existing.st_mode)) {
    // Where another user may write, a link at the name may be theirs.
    if (options.refuse_symlink || OthersMayWrite(dir)) {
      errno = ELOOP;
      return false;
    }
    // The link is replaced by the file, which takes the folder's rule for a
    // new file, never the mode of what the link points at.
    exists = false;
  }

  // A writer killed before its rename left its temporary beside the file,
  // holding the whole content: each save of the file takes those away.
  RemoveStaleTemporariesOf(target);
  // Only this user's own file keeps its mode and its group (where this user
  // is of it): another owner's, which this user may replace in a folder
  // others may write, may be open to everyone, and this user's content
  // takes a new file's mode (ModeToMake). The temporary is made with the
  // mode and group the file keeps, locked by its writer, before anyone can
  // see it: never opened wider, nor narrower, and mended after.
  const bool own = exists && existing.st_uid == ::geteuid();
  mode_t mode = options.this_user_only ? 0600
                : own                  ? existing.st_mode & 07777
                                       : ModeToMake(dir, false, options.owner_only ? 0600 : 0666);
  // In a folder its group shares, nothing is the others'.
  if (own && IsGroupsFolder(dir)) mode &= ~S_IRWXO;
  // Where this user is not of that group, it takes this user's, as a new
  // file does.
  const gid_t group = own && !options.this_user_only ? existing.st_gid : static_cast<gid_t>(-1);
  std::string temp;
  int fd = -1;
  // The lock is taken after the file is made; a cleaner may have removed the
  // file in between, which the link count shows: then make another.
  // A temporary outside the machine folder is listed there, by its device
  // and inode, as soon as it is made, so a start after a kill finds it
  // wherever it lies, and removes nothing else.
  std::string machine;
  PendingEntry listed;
  const auto unlist = [&listed, &machine] {
    const int error = errno;
    UnlistPending(machine, listed);
    listed.path.clear();
    errno = error;
  };
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = TemporaryName(name);
    if (attempt == 0) machine = JournalFolderFor(Joined(folder, temp));
    fd = MakeFileIn(dirfd, dir, temp, O_RDWR | O_NOFOLLOW, mode, group, true);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    struct stat st {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      fd = -1;
      continue;
    }
    if (!machine.empty()) {
      listed = {st.st_dev, st.st_ino, Joined(folder, temp)};
      ListPending(machine, listed);
    }
  }
  if (fd < 0) {
    errno = EAGAIN;
    return false;
  }
  bool ok = fill(fd, Joined(folder, temp)) && ::fsync(fd) == 0;
  if (ok && !options.keep_existing) {
    ok = ::renameat(dirfd, temp.c_str(), dirfd, name.c_str()) == 0;
  } else if (ok) {
    ok = Link()(ThroughDescriptor(dirfd, temp).c_str(), ThroughDescriptor(dirfd, name).c_str()) == 0;
    if (!ok && LinksUnsupported(errno)) {
      struct stat now {};
      if (::fstat(fd, &now) == 0) mode = now.st_mode & 07777;
      ok = CopyToNewFile(fd, dirfd, name, mode);
    }
  }
  const int error = errno;
  if (!ok || options.keep_existing) ::unlinkat(dirfd, temp.c_str(), 0);
  // The temporary's name is gone (renamed or removed): so is its entry.
  if (!listed.path.empty()) unlist();
  // Closing releases the lock, after the temporary's name is gone.
  if (::close(fd) != 0 && ok) return false;
  if (ok) {
    std::lock_guard<std::mutex> hold(WrittenLock());
    ++WrittenByThisProcess()[target];
  }
  errno = error;
  return ok;
}

bool CopyPlainFile(std::string_view from, std::string_view to, std::string* why) {
  std::string refused;
  const int source = OpenPlainFile(from, O_RDONLY | O_NOFOLLOW, 0, &refused);
  if (source < 0) {
    const int error = errno;
    if (refused.empty() && error == ELOOP) refused = NativePath(from) + " is a symbolic link, which is never copied";
    if (why) *why = refused.empty() ? std::strerror(error) : refused;
    errno = error;
    return false;
  }
  const bool copied = WriteFileAtomic(
      to,
      [source](int fd, const std::string&) {
        char buffer[65536];
        for (;;) {
          const ssize_t got = ::read(source, buffer, sizeof buffer);
          if (got == 0) return true;
          if (got < 0 && errno == EINTR) continue;
          if (got < 0 || !WriteAll(fd, std::string_view(buffer, static_cast<size_t>(got)))) return false;
        }
      },
      {.keep_existing = true});
  const int error = errno;
  ::close(source);
  if (!copied && why) *why = std::strerror(error);
  errno = error;
  return copied;
}

std::size_t TimesWritten(std::string_view path) {
  const std::string target = NativePath(path);
  std::lock_guard<std::mutex> hold(WrittenLock());
  const auto found = WrittenByThisProcess().find(target);
  return found == WrittenByThisProcess().end() ? 0 : found->second;
}

namespace {

// "<name>.tmp" and the six letters or digits mkstemp adds.
bool IsTemporaryName(const std::string& name) {
  const size_t n = name.size();
  if (n < 11 || name.compare(n - 10, 4, ".tmp") != 0) return false;
  return std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool IsTemporaryNameOf(const std::string& name, const std::string& file) {
  return name.size() == file.size() + 10 && name.compare(0, file.size(), file) == 0 && IsTemporaryName(name);
}

// Removes the temporary at `path` when its writer is gone; 0 when removed,
// else why not as an errno: EWOULDBLOCK for a writer still at work, EPERM
// for a file of another user's when `own_only`, EINVAL for no plain file.
// With `expected`, only the file of that device and inode is removed
// (EINVAL for another).
int RemoveStale(const std::string& path, bool own_only, const struct stat* expected = nullptr) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int why = 0;
  struct stat held {}, named {};
  // A writer that is alive holds the lock; the name must still be this file.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    why = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
  else if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0)
    why = errno;
  else if (held.st_dev != named.st_dev || held.st_ino != named.st_ino || !S_ISREG(named.st_mode) ||
           (expected && (held.st_dev != expected->st_dev || held.st_ino != expected->st_ino)))
    why = EINVAL;
  else if (own_only && named.st_uid != ::geteuid())
    why = EPERM;
  else if (::unlink(path.c_str()) != 0)
    why = errno;
  ::close(fd);
  return why;
}

bool RemoveIfStale(const std::string& path) { return RemoveStale(path, false) == 0; }

// Removes the stale temporaries among the regular files the walk of
// `folder` visits (a directory_iterator or a recursive one) whose name
// `matches`; symbolic links are neither followed nor removed.
template <typename Walk, typename Matches>
int RemoveStaleIn(const std::filesystem::path& folder, const Matches& matches) {
  namespace fs = std::filesystem;
  int removed = 0;
  std::error_code ec;
  Walk it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
    if (matches(it->path().filename().string()) && RemoveIfStale(it->path().string())) ++removed;
  }
  return removed;
}

}  // namespace

int RemoveStaleTemporaries(std::string_view folder) {
  return RemoveStaleIn<std::filesystem::recursive_directory_iterator>(NativePath(folder), IsTemporaryName);
}

int RemoveStaleTemporariesOf(std::string_view path) {
  namespace fs = std::filesystem;
  const fs::path target(NativePath(path));
  const std::string file = target.filename().string();
  if (file.empty()) return 0;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  return RemoveStaleIn<fs::directory_iterator>(
      folder, [&file](const std::string& name) { return IsTemporaryNameOf(name, file); });
}

PendingTemporaries RemovePendingTemporaries() {
  PendingTemporaries result;
  const std::string machine = NativePath(MachineFolder());
  struct stat st {};
  if (machine.empty() || ::stat(machine.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return result;
  std::string refused;
  ChangePendingList(
      machine,
      [&result](std::vector<PendingEntry>& entries) {
        std::vector<PendingEntry> still;
        for (const PendingEntry& entry : entries) {
          const std::string& path = entry.path;
          struct stat found {};
          if (::lstat(path.c_str(), &found) != 0) {
            // Renamed or removed by its writer, or by someone since: nothing left.
            if (const int error = errno; error != ENOENT) {
              result.left.push_back(path + ": " + std::strerror(error));
              still.push_back(entry);
            }
            continue;
          }
          // Another file at the name now (the temporary renamed, and a file
          // made there since): not the one listed.
          if (found.st_dev != entry.device || found.st_ino != entry.inode) continue;
          if (!IsTemporaryName(std::filesystem::path(path).filename().string())) {
            result.left.push_back(path + ": not named as a temporary of a write, left alone");
            continue;
          }
          struct stat expected {};
          expected.st_dev = entry.device;
          expected.st_ino = entry.inode;
          const int why = RemoveStale(path, true, &expected);
          if (why == 0) {
            result.removed.push_back(path);
          } else if (why == EWOULDBLOCK) {
            result.left.push_back(path + ": a running process is still writing it");
            still.push_back(entry);
          } else if (why == EINVAL || why == ELOOP || why == EPERM) {
            const char* const words =
                why == EPERM ? ": another user's file, left alone" : ": not a plain file, left alone";
            result.left.push_back(path + words);
          } else {
            result.left.push_back(path + ": " + std::strerror(why));
            still.push_back(entry);
          }
        }
        const bool changed = still != entries;
        entries = std::move(still);
        return changed;
      },
      &refused);
  result.list_refused = refused;
  return result;
}

}  // namespace kst
