// Stand-in for kernel32's file calls the module makes: GetCurrentDirectoryA,
// GetFileAttributesA, DeleteFileA, and CreateFileA / CloseHandle for the
// three things the module opens a file handle for (asking whether a file
// could be written, holding a lock that other processes see with
// LockFileEx, and telling one file from another with
// GetFileInformationByHandle). Reading and writing go through the C
// runtime.
//
// Paths may use "\" or "/" (kst::NativePath). Failures return the home
// platform's failure value and set GetLastError(): ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION.
//
// Attributes: a folder is exactly FILE_ATTRIBUTE_DIRECTORY; a file is
// FILE_ATTRIBUTE_ARCHIVE, plus FILE_ATTRIBUTE_READONLY when it cannot be
// written; a missing path is INVALID_FILE_ATTRIBUTES.
//
// Tests mark a file as held open by another program with
// kst::files::SetLocked: DeleteFileA and a CreateFileA for writing then fail
// with ERROR_SHARING_VIOLATION. The reset unlocks everything.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/files/bounded_lock.h"
#include "platform/win32/win_types.h"

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

// Length of the directory without the NUL; when the buffer is too small,
// the size needed including the NUL (and nothing written).
DWORD GetCurrentDirectoryA(DWORD buffer_size, LPSTR buffer);

DWORD GetFileAttributesA(LPCSTR path);

BOOL DeleteFileA(LPCSTR path);

// Opens a file with the given access and disposition; the security and
// template arguments are ignored. INVALID_HANDLE_VALUE on failure. An
// access of 0 asks for the file's information only, which needs no right to
// read or write it (only to reach it).
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share_mode, LPVOID security, DWORD disposition, DWORD flags,
                   HANDLE template_file);

// Closes a handle from CreateFileA, releasing its lock; FALSE
// (ERROR_INVALID_HANDLE) for any other.
BOOL CloseHandle(HANDLE handle);

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};

// What identifies the file of a handle from CreateFileA (its volume and
// index: a file written anew under the same name has another index), its
// size and times, and whether it is a folder or a file. The
// creation time is the time of the file's last change of status, which is
// all this system keeps of it. FALSE (ERROR_INVALID_HANDLE) for any other
// handle.
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);

inline constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 0x00000001;
inline constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 0x00000002;

// As on the home platform, a plain structure: a caller that declares one
// without initialising it hands over whatever offset its memory holds.
struct OVERLAPPED {
  std::uintptr_t Internal;
  std::uintptr_t InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// A lock on a range of bytes of a file opened with CreateFileA, seen by every
// other handle of the file, in this process and in others (open file
// description locks): the range starts at the overlapped structure's
// Offset/OffsetHigh and is bytes_low/bytes_high long, so two handles that
// lock different ranges do not hold each other off. Without
// LOCKFILE_FAIL_IMMEDIATELY the call waits for the range; with it, a range
// held elsewhere fails at once (ERROR_LOCK_VIOLATION). A handle that already
// holds a lock on part of the range fails (ERROR_INVALID_PARAMETER) rather
// than wait for itself; so do a null structure and an empty range.
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytes_low, DWORD bytes_high, LPOVERLAPPED overlapped);
// Releases a range the handle locked, given exactly as it was locked;
// ERROR_NOT_LOCKED for any other.
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD bytes_low, DWORD bytes_high, LPOVERLAPPED overlapped);

// Gives a file (or folder) another name, in the same or another folder of
// the same disk; a file at the new name fails it (ERROR_ALREADY_EXISTS),
// as does a missing one at the old (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND). A symbolic link at the old name is moved itself,
// never what it points at.
BOOL MoveFileA(LPCSTR existing, LPCSTR new_name);

// The user's temporary folder, "Temp" in the machine folder (created when
// missing), with a trailing "\". Length without the NUL; when the buffer is
// too small, the size needed including the NUL (and nothing written).
DWORD GetTempPathA(DWORD buffer_size, LPSTR buffer);

// A non-null security argument stands for the owner-only access list: the
// folder is made readable by its owner only (0700), and an existing folder
// is accepted only when it is a real folder of this user, its rights then
// reduced to 0700. With null, an existing folder fails (ERROR_ALREADY_EXISTS).
BOOL CreateDirectoryA(LPCSTR path, LPVOID security);
// Removes an empty folder.
BOOL RemoveDirectoryA(LPCSTR path);

namespace kst::files {

void SetLocked(std::string_view path, bool locked);

// The home platform's error code for a lock that was not had:
// ERROR_LOCK_VIOLATION when its bound passed with another holder,
// ERROR_PATH_NOT_FOUND when its folder is not there, else the system's
// failure as the file calls set it (ERROR_STOPPED_ON_SYMLINK for a link at
// its name); ERROR_SUCCESS for one held.
DWORD LockError(const BoundedLock& lock);

// A path as the file calls take it, in Unicode, as a program hands a file's
// name to another (the spreadsheet program's Open and SaveAs), and such a
// name back into a path the file calls take. The file calls here take a
// path in this machine's own bytes for its names, UTF-8 (on the home
// platform, in the system's code page), so a name goes whole both ways
// whatever the code page: "帐.xlsx" is no GBK text made Unicode and back.
// Bytes that are no UTF-8 become Unicode as the system's code page reads
// them.
std::u16string WidePath(std::string_view path);
std::string PathOfWide(std::u16string_view path);

}  // namespace kst::files
