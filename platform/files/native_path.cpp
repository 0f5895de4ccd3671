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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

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

// The complete temporary's bytes, put under the target's name by a writer
// that gets the name only when nobody has it (O_EXCL), on a file system
// without links. A target this call made and could not fill is taken away
// again.
bool CopyToNewFile(int temp_fd, const std::string& target, mode_t mode) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  std::string bytes;
  bool ok = ::lseek(temp_fd, 0, SEEK_SET) == 0 && ReadToEnd(temp_fd, &bytes) && WriteAll(fd, bytes) &&
            ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  if (ok) ShareAsTheFolder(fd, target);
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) ::unlink(target.c_str());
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

void ShareAsTheFolder(int fd, std::string_view path) {
  struct stat dir {}, own {};
  if (::stat(FolderOf(path).c_str(), &dir) != 0 || !IsGroupsFolder(dir) || ::fstat(fd, &own) != 0) return;
  if (own.st_gid != dir.st_gid && ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0) return;
  // A folder is searched as well, and hands its group down as its own does.
  const mode_t shared = S_ISDIR(own.st_mode) ? S_IRWXG | (dir.st_mode & S_ISGID) : S_IRGRP | S_IWGRP;
  ::fchmod(fd, (own.st_mode | shared) & 07777);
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
  if (fs::is_directory(folder, ec)) return true;
  // The folder it is in first, so that each folder made follows the one it
  // is in.
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !MakeFolders(parent.string())) return false;
  if (::mkdir(folder.c_str(), 0777) != 0) return errno == EEXIST && fs::is_directory(folder, ec);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    ShareAsTheFolder(fd, folder.string());
    ::close(fd);
  }
  return true;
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
  const std::string owner = UserName(st.st_uid);
  std::string told = (folder ? "the folder " : "") + native + " is " + owner + "'s (group " + GroupName(st.st_gid) +
                     ", mode " + mode + "), and this user (" + UserName(::geteuid()) + ") may not " +
                     ((how & R_OK) && !folder ? ((how & W_OK) ? "read and write" : "read") : (folder ? "write in" : "write")) +
                     " it: " + owner +
                     " (or an administrator) lets the group in with \"";
  // A group this user is not of gains nothing: the folder's group, or this
  // user's own, is given first.
  if (!IsOfGroup(st.st_gid)) {
    struct stat in {};
    const gid_t group = ::stat(FolderOf(native).c_str(), &in) == 0 && IsOfGroup(in.st_gid) ? in.st_gid : ::getegid();
    told += "chgrp " + GroupName(group) + " " + Quoted(native) + " && ";
  }
  return told + "chmod g+" + rights + " " + Quoted(native) + "\"";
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
  return there ? Denied(native, st, how) : "";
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

bool AppendToFile(std::string_view path, std::string_view bytes, std::string_view line_end) {
  const std::string target = NativePath(path);
  if (target.empty()) return false;
  // A link planted at the name is not followed: what it points at is never
  // added to, nor made.
  const int how = (line_end.empty() ? O_WRONLY : O_RDWR) | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(target.c_str(), how | O_CREAT | O_EXCL, 0666);
  if (fd >= 0)
    ShareAsTheFolder(fd, target);
  else if (errno == EEXIST)
    fd = ::open(target.c_str(), how);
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

bool WriteFileAtomic(std::string_view path, const std::function<bool(int fd, const std::string& temporary)>& fill,
                     const AtomicWriteOptions& options) {
  const std::string target = NativePath(path);
  if (target.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat existing {};
  bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (exists && S_ISLNK(existing.st_mode)) {
    // Where another user may write, a link at the name may be theirs.
    if (options.refuse_symlink || OthersMayWriteIn(target)) {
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
  std::string temp;
  int fd = -1;
  // The lock is taken after the file is made; a cleaner may have removed the
  // file in between, which the link count shows: then make another.
  for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
    temp = target + ".tmpXXXXXX";
    fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat st {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    errno = EAGAIN;
    return false;
  }
  // Only this user's own file keeps its mode and its group (where this user
  // is of it): another owner's, which this user may replace in a folder
  // others may write, may be open to everyone, and this user's content
  // takes a new file's mode.
  const bool own = exists && existing.st_uid == ::geteuid();
  mode_t mode = 0600;
  if (own) {
    mode = existing.st_mode & 07777;
  } else if (!options.owner_only) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (own && ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
    // Not of that group: the file takes this user's, as a new one does.
  }
  bool ok = fill(fd, temp) && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
  // A new file in a folder its group shares serves every member of it.
  if (ok && !own) ShareAsTheFolder(fd, target);
  if (ok && !options.keep_existing) {
    ok = std::rename(temp.c_str(), target.c_str()) == 0;
  } else if (ok) {
    ok = Link()(temp.c_str(), target.c_str()) == 0;
    if (!ok && LinksUnsupported(errno)) ok = CopyToNewFile(fd, target, mode);
  }
  const int error = errno;
  if (!ok || options.keep_existing) ::unlink(temp.c_str());
  // Closing releases the lock, after the temporary's name is gone.
  if (::close(fd) != 0 && ok) return false;
  if (ok) {
    std::lock_guard<std::mutex> hold(WrittenLock());
    ++WrittenByThisProcess()[target];
  }
  errno = error;
  return ok;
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

bool RemoveIfStale(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held {}, named {};
  // A writer that is alive holds the lock; the name must still be this file.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino && S_ISREG(named.st_mode))
    removed = ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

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

}  // namespace kst
