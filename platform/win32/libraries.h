// Stand-in for the home platform's dynamic libraries (kernel32: LoadLibraryA,
// GetProcAddress, FreeLibrary, GetModuleHandleA).
//
// Libraries are not files here: a client stand-in registers its export table
// in-process under the home platform's file name ("kv.dll", "ZOVUZ.dll" ...).
// LoadLibraryA matches that name case-insensitively (and ignores a folder in
// front of it); loading a name twice gives the same handle and counts a
// reference; FreeLibrary drops one and unloads at zero (a later load gives a
// fresh handle value). GetProcAddress resolves by name or, when the second
// argument is an ordinal made by MAKEINTRESOURCEA, by ordinal. The reset
// empties the whole table: tests register the libraries (or variants with
// entries missing) that they need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/win32/win_types.h"

#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)

HMODULE LoadLibraryA(LPCSTR file_name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name_or_ordinal);
BOOL FreeLibrary(HMODULE module);
HMODULE GetModuleHandleA(LPCSTR file_name);
// The path of the running program for a null module (its folder is the host
// application's folder), or that folder followed by a loaded library's file
// name. Copies at most size - 1 bytes and a NUL; answers the bytes copied, 0
// for an unknown module.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

namespace kst::libraries {

// One exported entry: a name (may be empty), an ordinal (0 = none) and its
// address. Any function pointer can be stored through Entry().
struct Export {
  std::string name;
  int ordinal = 0;
  FARPROC address = nullptr;
};

template <class F>
Export Entry(std::string name, int ordinal, F* fn) {
  // Through a plain function pointer first: any function type may be stored.
  return Export{std::move(name), ordinal, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(fn))};
}

// An address GetProcAddress answered, as the function type F of the entry.
// FARPROC is only the carrier of an address, as on the home platform: every
// entry was stored through Entry() from its own function type, and a cast
// from one function pointer type to another and back gives the original
// pointer. The caller's F must be the entry's real signature; calling
// through any other type is what would be unsound. The detour through
// void (*)() is the language's generic function pointer, which says so.
template <class F>
F EntryAs(FARPROC address) {
  static_assert(std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>,
                "an entry is cast only to a function pointer type");
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(address));
}

// Registers (or replaces) the export table of a library file name.
void Register(std::string_view file_name, std::vector<Export> exports);

// Removes one entry by name or by ordinal from a registered table, so tests
// can reach the path of a missing entry.
void RemoveExport(std::string_view file_name, std::string_view name);
void RemoveExport(std::string_view file_name, int ordinal);

// Forgets a registration; a loaded library stays usable until freed.
void Unregister(std::string_view file_name);

// References held on a loaded library (0 when not loaded).
int ReferenceCount(std::string_view file_name);

// The handle of a registered library, loading it once on first request
// (the host shell uses this to hand out handles it "loaded" itself).
HMODULE HandleOf(std::string_view file_name);

}  // namespace kst::libraries
