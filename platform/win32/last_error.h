// Stand-in for kernel32's error reporting: the calling thread's last error
// code (GetLastError / SetLastError), the system's message text for a code
// (FormatMessageA) and the local heap that FormatMessageA allocates from
// (LocalAlloc / LocalFree).
//
// FormatMessageA knows only the system's own table (FORMAT_MESSAGE_FROM_SYSTEM)
// and only the handful of codes our stand-ins set; every text is English and
// ends with CR LF, as the home platform's do. An unknown code fails with
// ERROR_MR_MID_NOT_FOUND and allocates nothing. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really a `char**`
// that receives a LocalAlloc block; the caller releases it with LocalFree.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/win32/win_types.h"

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_LOCK_VIOLATION = 33;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_NOT_LOCKED = 158;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_STOPPED_ON_SYMLINK = 681;
inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;

#ifndef MAKELANGID
#define MAKELANGID(primary, sub) ((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary))
#endif
inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;

DWORD GetLastError();
void SetLastError(DWORD code);

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer, DWORD size,
                     va_list* arguments);

HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
// NULL on success; the block itself (and ERROR_INVALID_HANDLE) when it is
// not a live block of this heap, so a double release is caught, not done.
HLOCAL LocalFree(HLOCAL block);

namespace kst::win32 {

// The home platform's error code for a failed call of the C runtime or the
// system here (errno): what a file call of the platform sets, and what a
// stand-in library leaves as the last error when a file fails it.
DWORD ErrorFromErrno(int err);

// The system's words for an error code as a message names a failure: the
// text FormatMessageA gives, without its line end and closing period;
// "system error <code>" for a code the system has no text for.
std::string SystemWords(DWORD code);

// Blocks handed out by LocalAlloc and not yet released (tests check that a
// caller gives back what FormatMessageA allocated).
int LiveLocalBlocks();

}  // namespace kst::win32
