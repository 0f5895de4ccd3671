#include "platform/win32/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "platform/files/machine_folder.h"
#include "platform/files/native_path.h"
#include "platform/process_state.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/last_error.h"

// A handle from CreateFileA: an open descriptor and the ranges it locked
// (start, length).
struct FileHandle {
  int fd = -1;
  std::set<std::pair<std::uint64_t, std::uint64_t>> locked;
};

namespace {

struct State {
  std::set<std::string> locked;
  std::set<FileHandle*> handles;
};

State& Files() {
  static State state;
  return state;
}

const bool registered = kst::RegisterReset("files", [] {
  for (FileHandle* h : Files().handles) {
    ::close(h->fd);
    delete h;
  }
  Files() = State{};
});

bool IsLocked(const std::string& native) { return Files().locked.count(native) > 0; }

using kst::win32::ErrorFromErrno;

// A missing file in a missing folder is "path not found" on the home
// platform; a missing file in an existing folder is "file not found".
DWORD MissingError(const std::string& native) {
  const auto slash = native.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  if (::stat(native.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

DWORD FailedOn(const std::string& native, int err) {
  return err == ENOENT ? MissingError(native) : ErrorFromErrno(err);
}

// The file's native path and status; false with the last error set (an
// empty path is a path not found).
bool StatusOf(LPCSTR path, std::string& native, struct stat& st) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  native = kst::NativePath(path);
  if (::stat(native.c_str(), &st) == 0) return true;
  SetLastError(FailedOn(native, errno));
  return false;
}

}  // namespace

DWORD GetCurrentDirectoryA(DWORD buffer_size, LPSTR buffer) {
  char cwd[4096];
  if (!::getcwd(cwd, sizeof(cwd))) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  const DWORD length = static_cast<DWORD>(std::strlen(cwd));
  if (!buffer || buffer_size < length + 1) return length + 1;
  std::memcpy(buffer, cwd, length + 1);
  return length;
}

DWORD GetFileAttributesA(LPCSTR path) {
  std::string native;
  struct stat st;
  if (!StatusOf(path, native, st)) return INVALID_FILE_ATTRIBUTES;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  if (::access(native.c_str(), W_OK) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

BOOL DeleteFileA(LPCSTR path) {
  std::string native;
  struct stat st;
  if (!StatusOf(path, native, st)) return FALSE;
  // The home platform deletes neither folders nor read-only files.
  if (S_ISDIR(st.st_mode) || ::access(native.c_str(), W_OK) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (IsLocked(native)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (::unlink(native.c_str()) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

namespace {

// Opens as `flags` say; a file this call makes is shared as its folder is
// (kst::ShareAsTheFolder). Where another user may write the folder, a
// link at the name is refused (ELOOP), never followed, and so is one on the
// way below the machine folder (kst::OpenFile).
int OpenOrMake(const std::string& native, int flags) { return kst::OpenFile(native, flags, 0666); }

}  // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share_mode, LPVOID security, DWORD disposition, DWORD flags,
                   HANDLE template_file) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string native = kst::NativePath(path);
  const bool write = access & GENERIC_WRITE;
  if (write && IsLocked(native)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  int mode = write ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : (access & GENERIC_READ) ? O_RDONLY : O_PATH;
  switch (disposition) {
    case CREATE_NEW: mode |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: mode |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: mode |= O_CREAT; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // Another user's file this user may not open is left as it is, never
  // taken away: it may be a lock another program holds.
  const int fd = OpenOrMake(native, mode);
  if (fd < 0) {
    SetLastError(FailedOn(native, errno));
    return INVALID_HANDLE_VALUE;
  }
  auto* handle = new FileHandle{fd, {}};
  Files().handles.insert(handle);
  return handle;
}

BOOL CloseHandle(HANDLE handle) {
  auto* file = static_cast<FileHandle*>(handle);
  if (!Files().handles.erase(file)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ::close(file->fd);
  delete file;
  return TRUE;
}

namespace {

FILETIME FileTime(const struct timespec& time) {
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(time.tv_sec + kSecondsFrom1601To1970) * 10000000u + time.tv_nsec / 100;
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The handle as CreateFileA made it; null (ERROR_INVALID_HANDLE) for any other.
FileHandle* OpenHandle(HANDLE handle) {
  auto* file = static_cast<FileHandle*>(handle);
  if (Files().handles.count(file) > 0) return file;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

struct ByteRange {
  std::uint64_t start;
  std::uint64_t length;
};

// The range a lock call names; false (ERROR_INVALID_PARAMETER) when there is
// none or it lies beyond what a descriptor can lock.
bool RangeOf(const OVERLAPPED* overlapped, DWORD bytes_low, DWORD bytes_high, ByteRange& range) {
  if (overlapped) {
    range.start = (std::uint64_t{overlapped->OffsetHigh} << 32) | overlapped->Offset;
    range.length = (std::uint64_t{bytes_high} << 32) | bytes_low;
    constexpr std::uint64_t kLimit = std::numeric_limits<off_t>::max();
    if (range.length > 0 && range.start <= kLimit && range.length <= kLimit - range.start) return true;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// An open file description lock: owned by the handle, as a lock of the home
// platform is, not by the process, so two handles of one process exclude
// each other as two processes do; closing the handle lets it go.
int SetRangeLock(int fd, short type, const ByteRange& range, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(range.start);
  lock.l_len = static_cast<off_t>(range.length);
  int result;
  while ((result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock)) != 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace

BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information) {
  FileHandle* file = OpenHandle(handle);
  if (!file) return FALSE;
  struct stat st;
  if (!information || ::fstat(file->fd, &st) != 0) {
    SetLastError(information ? ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  information->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  information->ftCreationTime = FileTime(st.st_ctim);
  information->ftLastAccessTime = FileTime(st.st_atim);
  information->ftLastWriteTime = FileTime(st.st_mtim);
  information->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  information->nFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_size) >> 32);
  information->nFileSizeLow = static_cast<DWORD>(st.st_size);
  information->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  information->nFileIndexHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_ino) >> 32);
  information->nFileIndexLow = static_cast<DWORD>(st.st_ino);
  return TRUE;
}

BOOL LockFileEx(HANDLE handle, DWORD flags, DWORD, DWORD bytes_low, DWORD bytes_high, LPOVERLAPPED overlapped) {
  FileHandle* file = OpenHandle(handle);
  if (!file) return FALSE;
  ByteRange range;
  if (!RangeOf(overlapped, bytes_low, bytes_high, range)) return FALSE;
  for (const auto& [start, length] : file->locked) {
    if (start < range.start + range.length && range.start < start + length) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  const short type = (flags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK;
  if (SetRangeLock(file->fd, type, range, !(flags & LOCKFILE_FAIL_IMMEDIATELY)) != 0) {
    SetLastError(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : ErrorFromErrno(errno));
    return FALSE;
  }
  file->locked.emplace(range.start, range.length);
  return TRUE;
}

BOOL UnlockFileEx(HANDLE handle, DWORD, DWORD bytes_low, DWORD bytes_high, LPOVERLAPPED overlapped) {
  FileHandle* file = OpenHandle(handle);
  if (!file) return FALSE;
  ByteRange range;
  if (!RangeOf(overlapped, bytes_low, bytes_high, range)) return FALSE;
  if (!file->locked.count({range.start, range.length}) || SetRangeLock(file->fd, F_UNLCK, range, false) != 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  file->locked.erase({range.start, range.length});
  return TRUE;
}

BOOL MoveFileA(LPCSTR existing, LPCSTR new_name) {
  if (!existing || !*existing || !new_name || !*new_name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string from = kst::NativePath(existing);
  const std::string to = kst::NativePath(new_name);
  if (IsLocked(from)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  const int err = errno;
  SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : FailedOn(from, err));
  return FALSE;
}

namespace kst::files {

DWORD LockError(const BoundedLock& lock) {
  if (lock.Held()) return ERROR_SUCCESS;
  if (lock.BoundPassed()) return ERROR_LOCK_VIOLATION;
  if (lock.Error() == ENOENT) return ERROR_PATH_NOT_FOUND;
  return ErrorFromErrno(lock.Error());
}

void SetLocked(std::string_view path, bool locked) {
  const std::string native = NativePath(path);
  if (locked)
    Files().locked.insert(native);
  else
    Files().locked.erase(native);
}

}  // namespace kst::files

DWORD GetTempPathA(DWORD buffer_size, LPSTR buffer) {
  const std::string folder = kst::MachineFolder() + "/Temp";
  ::mkdir(kst::MachineFolder().c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
  const std::string path = folder + "\\";
  if (!buffer || buffer_size < path.size() + 1) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

BOOL CreateDirectoryA(LPCSTR path, LPVOID security) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string native = kst::NativePath(path);
  // A folder for everyone serves the group of a folder the group shares,
  // made so from the start (kst::MakeFolderIn); a private one is its
  // maker's alone.
  int made = -1;
  if (security) {
    made = ::mkdir(native.c_str(), 0700);
  } else {
    std::string folder = native;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    const int in = kst::OpenFolder(parent);
    struct stat in_st {};
    if (in >= 0 && ::fstat(in, &in_st) == 0) made = kst::MakeFolderIn(in, in_st, folder.substr(slash + 1));
    const int error = errno;
    if (in >= 0) ::close(in);
    errno = error;
  }
  if (made == 0) return TRUE;
  if (errno != EEXIST || !security) {
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
    return FALSE;
  }
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      ::chmod(native.c_str(), 0700) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  if (!path || ::rmdir(kst::NativePath(path).c_str()) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

namespace kst::files {

std::u16string WidePath(std::string_view path) {
  const bool utf8 =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0) > 0;
  return win32::ToWide(utf8 || path.empty() ? CP_UTF8 : CP_ACP, path);
}

std::string PathOfWide(std::u16string_view path) { return win32::FromWide(CP_UTF8, path); }

}  // namespace kst::files
