/*
 * Keeps two maps keyed by a bare, lowered file name: registered export tables, and loaded
 * libraries that own an HINSTANCE__ whose address is the HMODULE. A first LoadLibraryA copies the
 * registered table into a new loaded entry, and later loads only count references. GetProcAddress,
 * FreeLibrary and GetModuleFileNameA accept a handle only if scanning the loaded map finds that
 * address. Because exports are copied at load, changes to a registration reach only the next fresh
 * load. The reset replaces both maps at once.
 */
#include "platform/win32/libraries.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "platform/process_state.h"
#include "platform/text/ascii_case.h"
#include "platform/win32/last_error.h"

// A loaded library is a heap object; its address is the handle.
struct HINSTANCE__ {
  // Lets FreeLibrary erase its own map entry and GetModuleFileNameA name the file.
  std::string key;
  std::vector<kst::libraries::Export> exports;
  int references = 0;
};

namespace kst::libraries {
namespace {

std::string Key(std::string_view file_name) {
  // The home platform ignores case and finds a library by its file name.
  size_t slash = file_name.find_last_of("\\/");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  return text::AsciiLowered(file_name);
}

struct Table {
  std::map<std::string, std::vector<Export>> registered;
  // Owning pointers: erasing an entry destroys the object, so its handle stops resolving.
  std::map<std::string, std::unique_ptr<HINSTANCE__>> loaded;
};

Table& State() {
  static Table table;
  return table;
}

// Compares addresses without dereferencing the caller's handle, so a freed or foreign handle
// yields nullptr.
HINSTANCE__* Loaded(HMODULE module) {
  for (auto& [key, lib] : State().loaded)
    if (lib.get() == module) return lib.get();
  return nullptr;
}

const bool registered = RegisterReset("libraries", [] { State() = Table{}; });

}  // namespace

void Register(std::string_view file_name, std::vector<Export> exports) {
  // A library already loaded keeps the table it copied at load time.
  State().registered[Key(file_name)] = std::move(exports);
}

void RemoveExport(std::string_view file_name, std::string_view name) {
  auto it = State().registered.find(Key(file_name));
  if (it == State().registered.end()) return;
  // Removes every entry of that name, duplicates included; an unregistered file is ignored.
  std::erase_if(it->second, [&](const Export& e) { return e.name == name; });
}

void RemoveExport(std::string_view file_name, int ordinal) {
  auto it = State().registered.find(Key(file_name));
  if (it == State().registered.end()) return;
  std::erase_if(it->second, [&](const Export& e) { return e.ordinal == ordinal; });
}

void Unregister(std::string_view file_name) { State().registered.erase(Key(file_name)); }

int ReferenceCount(std::string_view file_name) {
  auto it = State().loaded.find(Key(file_name));
  return it == State().loaded.end() ? 0 : it->second->references;
}

// An existing handle is returned without adding a reference; otherwise LoadLibraryA counts one, or
// returns null if the name is not registered.
HMODULE HandleOf(std::string_view file_name) {
  auto it = State().loaded.find(Key(file_name));
  if (it != State().loaded.end()) return it->second.get();
  return LoadLibraryA(std::string(file_name).c_str());
}

}  // namespace kst::libraries

using kst::libraries::Key;
using kst::libraries::State;

HMODULE LoadLibraryA(LPCSTR file_name) {
  if (!file_name) return nullptr;
  std::string key = Key(file_name);
  auto& st = State();
  auto loaded = st.loaded.find(key);
  // Checked before the registrations, so a library that was unregistered but is still loaded still
  // loads again.
  if (loaded != st.loaded.end()) {
    ++loaded->second->references;
    return loaded->second.get();
  }
  auto reg = st.registered.find(key);
  if (reg == st.registered.end()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto lib = std::make_unique<HINSTANCE__>();
  lib->key = key;
  lib->exports = reg->second;
  lib->references = 1;
  // Taken before the move: moving the unique_ptr keeps the object's address.
  HMODULE handle = lib.get();
  st.loaded[key] = std::move(lib);
  return handle;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name_or_ordinal) {
  HINSTANCE__* lib = kst::libraries::Loaded(module);
  if (!lib || !name_or_ordinal) {
    // An unknown handle gives ERROR_INVALID_HANDLE; a known library with a null name gives
    // ERROR_INVALID_PARAMETER.
    SetLastError(lib ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (IS_INTRESOURCE(name_or_ordinal)) {
    // Example: MAKEINTRESOURCEA(14) is a pointer value below 0x10000, read back as ordinal 14; the
    // first entry with that ordinal wins.
    int ordinal = static_cast<int>(reinterpret_cast<std::uintptr_t>(name_or_ordinal));
    for (const auto& e : lib->exports)
      if (e.ordinal == ordinal) return e.address;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  for (const auto& e : lib->exports)
    if (!e.name.empty() && e.name == name_or_ordinal) return e.address;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  HINSTANCE__* lib = kst::libraries::Loaded(module);
  if (!lib) return FALSE;
  // Erasing destroys lib, which is not touched afterwards; an unknown handle returns FALSE without
  // setting the last error.
  if (--lib->references == 0) State().loaded.erase(lib->key);
  return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR file_name) {
  if (!file_name) return nullptr;
  auto it = State().loaded.find(Key(file_name));
  return it == State().loaded.end() ? nullptr : it->second.get();
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::error_code ec;
  // Uses the Linux procfs link to the running program; if it cannot be read, the answer is 0.
  std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return 0;
  if (module) {
    HINSTANCE__* lib = kst::libraries::Loaded(module);
    if (!lib) return 0;
    // Example: "/opt/app/host" with key "kv.dll" gives "/opt/app/kv.dll", lowered as the key is.
    path = path.substr(0, path.find_last_of('/') + 1) + lib->key;
  }
  // Truncates: a 15-byte path with size 5 copies 4 bytes plus a NUL and returns 4.
  DWORD n = static_cast<DWORD>(std::min<std::size_t>(path.size(), size - 1));
  std::memcpy(buffer, path.data(), n);
  buffer[n] = '\0';
  return n;
}
