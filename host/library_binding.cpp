/*
 * Loads the SDK and language client libraries from the application folder, binds every entry
 * listed in two row tables into one shared EntryTable, and records each library's handle in a
 * name-keyed map. All of this state lives in one Tables object, built on first use, that a
 * registered process reset replaces whole. A load either completes, storing the handle and zeroing
 * the shared error text, or throws. When an entry is missing, the load first unloads everything
 * already bound and frees the library in hand, so a failed bind leaves no slot set and no handle
 * held. Find and BoundEntries read the same row tables the binders use.
 */
#include "host/library_binding.h"

#include <array>
#include <cstring>
#include <vector>

#include "core/t_exception.h"
#include "host/entry_binder.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace EasyCom {
namespace {

// Everything the binding shares, kept in one object so a reset can replace it with one assignment;
// error_text starts all zeros.
struct Tables {
  EntryTable entry_points;
  std::map<std::string, HMODULE> modules;
  std::array<char, kErrorTextSize> error_text{};
};

// Built on its first call, so code that runs during static initialization still gets a constructed
// object.
Tables& State() {
  static Tables tables;
  return tables;
}

// The reset assigns a fresh Tables under "easycom": every slot null, the map empty, the error text
// zeroed.
const bool registered = kst::RegisterReset("easycom", [] { State() = Tables{}; });

using Row = EntryBinder::Row<EntryTable>;
using EntryBinder::ByName;
using EntryBinder::ByOrdinal;
using EntryBinder::kRequired;

// The SDK's entries by ordinal, each under its table name.
constexpr Row kSdkEntries[] = {
    ByOrdinal<&EntryTable::SDKInit>(1, kRequired, "SDKInit"),
    ByOrdinal<&EntryTable::SDKLogin>(100, kRequired, "SDKLogin"),
    ByOrdinal<&EntryTable::SDKLogout>(110, kRequired, "SDKLogout"),
    ByOrdinal<&EntryTable::SDKGetAccInfo>(200, kRequired, "SDKGetAccInfo"),
    ByOrdinal<&EntryTable::SDKGetAccInfoA>(201, kRequired, "SDKGetAccInfoA"),
    ByOrdinal<&EntryTable::SDKGetTransInfo>(210, kRequired, "SDKGetTransInfo"),
    ByOrdinal<&EntryTable::SDKGetTransInfoA>(211, kRequired, "SDKGetTransInfoA"),
    ByOrdinal<&EntryTable::SDKListMode>(220, kRequired, "SDKListMode"),
    ByOrdinal<&EntryTable::SDKListAccount>(230, kRequired, "SDKListAccount"),
    ByOrdinal<&EntryTable::SDKPayment>(300, kRequired, "SDKPayment"),
    ByOrdinal<&EntryTable::SDKDirectPayment>(310, kRequired, "SDKDirectPayment"),
    ByOrdinal<&EntryTable::SDKDirectGroupPayment>(320, kRequired, "SDKDirectGroupPayment"),
    ByOrdinal<&EntryTable::SDKGetPaymentInfo>(330, kRequired, "SDKGetPaymentInfo"),
    ByOrdinal<&EntryTable::SDKQueryAgentList>(400, kRequired, "SDKQueryAgentList"),
    ByOrdinal<&EntryTable::SDKAgentRequest>(410, kRequired, "SDKAgentRequest"),
    ByOrdinal<&EntryTable::SDKGetAgentInfo>(420, kRequired, "SDKGetAgentInfo"),
    ByOrdinal<&EntryTable::SDKGetAgentDetail>(430, kRequired, "SDKGetAgentDetail"),
    ByOrdinal<&EntryTable::SDKCreditApply>(500, kRequired, "SDKCreditApply"),
    ByOrdinal<&EntryTable::SDKCreditCancel>(510, kRequired, "SDKCreditCancel"),
    ByOrdinal<&EntryTable::SDKCreditAuth>(520, kRequired, "SDKCreditAuth"),
    ByOrdinal<&EntryTable::SDKCreditQuery>(530, kRequired, "SDKCreditQuery"),
    ByOrdinal<&EntryTable::SDKCreditBnfQuery>(540, kRequired, "SDKCreditBnfQuery"),
    ByOrdinal<&EntryTable::SDKCreditQueryCancel>(550, kRequired, "SDKCreditQueryCancel"),
    ByOrdinal<&EntryTable::SDKCreditQueryAuth>(560, kRequired, "SDKCreditQueryAuth"),
    ByOrdinal<&EntryTable::SDKGetOrderStatus>(600, kRequired, "SDKGetOrderStatus"),
    ByOrdinal<&EntryTable::SDKGetNewNotice>(1000, kRequired, "SDKGetNewNotice"),
    ByOrdinal<&EntryTable::SDKVerifySignature>(1100, kRequired, "SDKVerifySignature"),
    ByOrdinal<&EntryTable::SDKGetSysInfo>(1200, kRequired, "SDKGetSysInfo"),
    ByOrdinal<&EntryTable::SDKSetAlive>(1300, kRequired, "SDKSetAlive"),
    ByOrdinal<&EntryTable::SDKSetConfig>(1400, kRequired, "SDKSetConfig"),
    ByOrdinal<&EntryTable::SDKFreeBuffer>(2000, kRequired, "SDKFreeBuffer"),
    ByOrdinal<&EntryTable::SDKXmlComm>(3000, kRequired, "SDKXmlComm"),
};

// The language library's entries by export name; the table knows each as
// "TXR" + that name.
constexpr Row kTxrEntries[] = {
    ByName<&EntryTable::TXRFreeBuffer>("FreeBuffer"),
    ByName<&EntryTable::TXRUnLoad>("UnLoad"),
    ByName<&EntryTable::TXRGetCurrentCharset>("GetCurrentCharset"),
    ByName<&EntryTable::TXRGetLanguageName>("GetLanguageName"),
    ByName<&EntryTable::TXRGetSupportedLanguages>("GetSupportedLanguages"),
    ByName<&EntryTable::TXRSetCurrentLanguage>("SetCurrentLanguage"),
    ByName<&EntryTable::TXRGetVCLString>("GetVCLString"),
    ByName<&EntryTable::TXRGetString>("GetString"),
    ByName<&EntryTable::TXRGetMappedString>("GetMappedString"),
    ByName<&EntryTable::TXRUpdateResourceDB>("UpdateResourceDB"),
    ByName<&EntryTable::TXRGB2Big5>("GB2Big5"),
    ByName<&EntryTable::TXRBig52GB>("Big52GB"),
    ByName<&EntryTable::TXRInit>("Init"),
    ByName<&EntryTable::TXRGetFieldTransformDef>("GetFieldTransformDef"),
    ByName<&EntryTable::TXRGetFieldDef>("GetFieldDef"),
    ByName<&EntryTable::TXRGetInterfaceDef>("GetInterfaceDef"),
    ByName<&EntryTable::TXRGetRequestDef>("GetRequestDef"),
    ByName<&EntryTable::TXRGetInterfaceFieldDef>("GetInterfaceFieldDef"),
    ByName<&EntryTable::TXRGetRequestInterfaceDef>("GetRequestInterfaceDef"),
};

// Three characters long, matching the substr(3) in Find: "TXRGetString" is looked up as
// "GetString".
constexpr std::string_view kTxrKey = "TXR";

// A missing entry: the library being bound is not in Modules yet, so it is
// released here as well as everything UnloadAll releases.
[[noreturn]] void FailBinding(HMODULE library, const std::string& short_name, const char* key) {
  // UnloadAll frees every recorded handle and nulls the whole table, including slots Bind already
  // filled for this library before it reached the missing entry. The library in hand was never
  // recorded, so it is freed separately.
  UnloadAll();
  FreeLibrary(library);
  throw TException("Get procaddress failed for: " + short_name + " in " + key + ".");
}

// Loads by the full path from LibraryPath. On failure nothing is released, and the key names the
// library in the message, e.g. "Load library for TXR failed."
HMODULE LoadByPath(const std::string& file_name, const char* key) {
  HMODULE library = LoadLibraryA(LibraryPath(file_name).c_str());
  if (!library) throw TException(std::string("Load library for ") + key + " failed.");
  return library;
}

}  // namespace

// Both accessors return references into the shared Tables, so a write through either is seen by
// every caller.
EntryTable& EntryPoints() { return State().entry_points; }
std::map<std::string, HMODULE>& Modules() { return State().modules; }

// Names starting with "TXR" are looked up among the export-name rows with the prefix removed;
// every other name goes to the SDK rows under its full table name. A bare "GetString" therefore
// reaches the SDK rows and is not found there.
FARPROC Find(std::string_view name) {
  if (name.starts_with(kTxrKey)) return EntryBinder::Find<EntryTable>(EntryPoints(), kTxrEntries, name.substr(3));
  return EntryBinder::Find<EntryTable>(EntryPoints(), kSdkEntries, name);
}

// Counts non-null slots by reading each row's slot: a fully bound pair of libraries gives 32 + 19
// = 51, and a cleared table gives 0.
int BoundEntries() {
  int count = 0;
  for (const Row& row : kSdkEntries) count += row.load(EntryPoints()) != nullptr;
  for (const Row& row : kTxrEntries) count += row.load(EntryPoints()) != nullptr;
  return count;
}

void ClearEntryPoints() { EntryPoints() = EntryTable{}; }

// Raw pointer to the kErrorTextSize-byte buffer the SDK entries write their error text into.
char* ErrorText() { return State().error_text.data(); }
void ClearErrorText() { State().error_text.fill('\0'); }
// strnlen stops at the buffer size, so a text with no NUL yields all 256 bytes rather than a read
// past the array.
std::string GetErrorText() {
  const auto& text = State().error_text;
  return std::string(text.data(), ::strnlen(text.data(), text.size()));
}

std::string LibraryPath(const std::string& file_name) {
  // A name holding either kind of slash is taken as a path and returned unchanged.
  if (file_name.find_first_of("\\/") != std::string::npos) return file_name;
  char path[MAX_PATH * 4] = {};
  // n is the length of the executable's path. For example, "C:\App\host.exe" gives the folder
  // "C:\App\" and the result "C:\App\ZOVUZ.dll".
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, n);
  folder.erase(folder.find_last_of("\\/") + 1);  // npos + 1 == 0: no folder at all
  return folder + file_name;
}

int LoadTxr(const std::string& file_name) {
  HMODULE library = LoadByPath(file_name, "TXR");
  // Bind returns the first row whose export is missing, or null when all are found. TXR row names
  // are already the bare export names, so they go into the message as they are.
  if (const Row* missing = EntryBinder::Bind(library, EntryPoints(), kTxrEntries))
    FailBinding(library, missing->name, "TXR");
  // The handle is recorded only after every entry is bound, so a failed bind never leaves a handle
  // in Modules. The error text is zeroed only on success.
  Modules()["TXR"] = library;
  ClearErrorText();
  return 0;
}

int UnloadAll() {
  // Frees each recorded handle, then empties the map and the table. With nothing loaded, this only
  // clears state that is already empty.
  for (auto& [key, library] : Modules()) FreeLibrary(library);
  Modules().clear();
  ClearEntryPoints();
  return 0;
}

}  // namespace EasyCom

namespace InitDll {

// Follows the same sequence as LoadTxr, but for the SDK rows, which are bound by ordinal.
int LoadSdk(const std::string& file_name) {
  HMODULE library = EasyCom::LoadByPath(file_name, "SDK");
  // SDK row names carry the "SDK" prefix, so skipping three characters reports "SDKInit" as
  // "Init".
  if (const auto* missing = EntryBinder::Bind(library, EasyCom::EntryPoints(), EasyCom::kSdkEntries))
    EasyCom::FailBinding(library, missing->name + 3, "SDK");  // the name without "SDK"
  EasyCom::Modules()["SDK"] = library;
  EasyCom::ClearErrorText();
  return 0;
}

}  // namespace InitDll
