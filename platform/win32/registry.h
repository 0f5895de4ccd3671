// Stand-in for the home platform's registry (advapi32: RegOpenKeyExA,
// RegCreateKeyA, RegEnumValueA, RegQueryValueExA, RegSetValueExA,
// RegCloseKey). It is a stand-in, not the system's registry.
//
// The registry is one in-memory tree per predefined root (HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS). Key names are compared
// without regard to ASCII case and keep the case they were created with; "\"
// separates them, and empty pieces of a path (a leading, doubled or trailing
// "\") are ignored. A key holds its values in the order they were first set;
// value names are compared without regard to case too, and setting a value
// again replaces its type and bytes in place.
//
// The calls answer as the home platform does: ERROR_SUCCESS (0), or
// ERROR_FILE_NOT_FOUND (2) for a missing key or value, ERROR_ACCESS_DENIED (5)
// for a write through a read-only handle, ERROR_INVALID_HANDLE (6),
// ERROR_MORE_DATA (234) when a name or data buffer is too small (the length
// then tells the size needed for data; the buffer's content is undefined),
// ERROR_NO_MORE_ITEMS (259) past the last value. Every handle that
// RegOpenKeyExA or RegCreateKeyA gives out must be released with RegCloseKey;
// the predefined roots need no closing. Data bytes are returned as stored: a
// REG_SZ value set without its NUL comes back without one.
//
// A key lies at most 512 levels below its root and its name has at most 255
// characters, as on the home platform: creating a key beyond that answers
// ERROR_INVALID_PARAMETER.
//
// Persistence: by default the tree lives in memory only. UseMachineFolder()
// (the host shell calls it at start) loads the file "registry.txt" of the
// machine folder and from then on saves every change to it, atomically. More
// than one process may use the same file: a save takes an exclusive lock
// (the file "registry.txt.lock" beside it), reads the file again, adds the
// changes this process made since its last save and writes the result, so
// no process loses another's values; the tree in memory then also holds what
// the others saved. A process that cannot get the lock within a few seconds
// writes nothing. The file is created readable by its owner only and keeps
// the permissions it has; a symbolic link in its place is refused, never
// followed or replaced. The reset empties the tree, drops injected failures,
// invalidates every open handle and stops saving.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/last_error.h"
#include "platform/win32/win_types.h"

using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u)))

// Result codes: the common ones are those of last_error.h; these three are
// the registry's own.
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, HKEY* result);
// Opens the key, creating it and any missing keys above it.
LONG RegCreateKeyA(HKEY key, LPCSTR sub_key, HKEY* result);
// name_length: in, the buffer's size including room for the NUL; out, the
// name's length without it. Any of type, data and data_length may be null.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_length, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD data_length);
// A null or empty name is the key's default value.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_length);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD data_length);
LONG RegCloseKey(HKEY key);

namespace kst::registry {

struct StoredValue {
  DWORD type = REG_NONE;
  std::string bytes;
};

// Seeding and inspection for tests and the host shell; paths as above. The
// writers answer false when the path is beyond the limits above or the
// change could not be saved (it then stays in memory; FileError() says why).
bool CreateKey(HKEY root, std::string_view path);
bool SetValue(HKEY root, std::string_view path, std::string_view name, DWORD type, std::string_view bytes);
// A REG_SZ value: the text and its terminating NUL.
bool SetString(HKEY root, std::string_view path, std::string_view name, std::string_view text);
bool KeyExists(HKEY root, std::string_view path);
std::optional<StoredValue> GetValue(HKEY root, std::string_view path, std::string_view name);
// Value names of a key in their order; empty for a missing key.
std::vector<std::string> ValueNames(HKEY root, std::string_view path);

// Failure injection, by key (whether or not it exists yet): opening or
// creating the key answers `error`; or every RegSetValueExA on it does.
void FailOpen(HKEY root, std::string_view path, LONG error = ERROR_ACCESS_DENIED);
void FailWrites(HKEY root, std::string_view path, LONG error = ERROR_ACCESS_DENIED);

// Handles given out and not yet closed.
int OpenHandleCount();

// Loads the tree from `file` (a missing file is an empty registry) and saves
// every later change to it. A file that cannot be read or parsed leaves the
// tree as it was, attaches nothing and gives false, so a damaged file is never
// overwritten; FileError() then names the line and the reason. Once
// attached, a change that cannot be saved makes the call that made it answer
// ERROR_WRITE_FAULT (the writers above: false); the change stays in memory
// and goes with the next save that succeeds.
bool UseFile(const std::string& file);
// The most a registry's file holds: one larger is refused, naming it,
// before it is read.
inline constexpr std::size_t kFileBound = std::size_t{16} << 20;
// UseFile of "registry.txt" in the machine folder.
bool UseMachineFolder();
// The attached file, or "" when the registry is in memory only.
std::string AttachedFile();
// Why the last load or save of the file failed, a sentence naming the file;
// empty after one that succeeded.
const std::string& FileError();
// How long a save waits for another process's lock (a few seconds unless a
// test sets it).
void SetLockWait(std::chrono::milliseconds wait);

}  // namespace kst::registry
