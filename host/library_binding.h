// Binding of the two client libraries the module loads itself: the SDK
// library ZOVUZ.dll (XML exchange with the bank's host) and the language
// library txr.dll.
//
// Both libraries' entries land in one process-wide table, EasyCom::
// EntryPoints: the SDK's 32 entries under their "SDK..." names, the language
// library's 19 under "TXR" + export name ("TXRGetString"). Users take an entry
// by that name at each call and cast it to its own signature. The handles of
// the two libraries are in EasyCom::Modules under "SDK" and "TXR"; the module
// releases them in EasyCom::UnloadAll (at detach), never anyone else.
//
// A library is loaded from the host application's own folder by full path,
// never through a search of other folders. Failure throws TException:
// "Load library for SDK failed." / "Load library for TXR failed." (nothing
// released), or "Get procaddress failed for: <name> in SDK." / "... in TXR."
// after which both tables are empty and every library bound so far, the one
// being bound included, is released.
//
// EasyCom::ErrorText is the SDK entries' shared 256-byte error text; a
// complete binding leaves it all zeros.
#pragma once

#include <map>
#include <string>

#include "platform/win32/win_types.h"

namespace EasyCom {

inline constexpr int kErrorTextSize = 256;

std::map<std::string, FARPROC>& EntryPoints();
std::map<std::string, HMODULE>& Modules();

// The SDK's shared error text (kErrorTextSize bytes).
char* ErrorText();
void ClearErrorText();
// The error text up to its first NUL (all kErrorTextSize bytes when none).
std::string GetErrorText();

int LoadTxr(const std::string& file_name);
int UnloadAll();

// The full path a library file name is loaded from: the host application's
// folder followed by the name; a name that already holds a folder is kept.
std::string LibraryPath(const std::string& file_name);

// An entry of EntryPoints by name cast to its signature; null when absent.
template <class F>
F Entry(const std::string& name) {
  auto it = EntryPoints().find(name);
  return it == EntryPoints().end() ? nullptr : reinterpret_cast<F>(reinterpret_cast<void (*)()>(it->second));
}

}  // namespace EasyCom

namespace InitDll {

int LoadSdk(const std::string& file_name);

}  // namespace InitDll
