#include "host/library_binding.h"

#include <array>
#include <cstring>
#include <vector>

#include "core/t_exception.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace EasyCom {
namespace {

struct Tables {
  std::map<std::string, FARPROC> entry_points;
  std::map<std::string, HMODULE> modules;
  std::array<char, kErrorTextSize> error_text{};
};

Tables& State() {
  static Tables tables;
  return tables;
}

const bool registered = kst::RegisterReset("easycom", [] { State() = Tables{}; });

struct SdkEntry {
  const char* name;
  int ordinal;
};

constexpr SdkEntry kSdkEntries[] = {
    {"SDKInit", 1},
    {"SDKLogin", 100},
    {"SDKLogout", 110},
    {"SDKGetAccInfo", 200},
    {"SDKGetAccInfoA", 201},
    {"SDKGetTransInfo", 210},
    {"SDKGetTransInfoA", 211},
    {"SDKListMode", 220},
    {"SDKListAccount", 230},
    {"SDKPayment", 300},
    {"SDKDirectPayment", 310},
    {"SDKDirectGroupPayment", 320},
    {"SDKGetPaymentInfo", 330},
    {"SDKQueryAgentList", 400},
    {"SDKAgentRequest", 410},
    {"SDKGetAgentInfo", 420},
    {"SDKGetAgentDetail", 430},
    {"SDKCreditApply", 500},
    {"SDKCreditCancel", 510},
    {"SDKCreditAuth", 520},
    {"SDKCreditQuery", 530},
    {"SDKCreditBnfQuery", 540},
    {"SDKCreditQueryCancel", 550},
    {"SDKCreditQueryAuth", 560},
    {"SDKGetOrderStatus", 600},
    {"SDKGetNewNotice", 1000},
    {"SDKVerifySignature", 1100},
    {"SDKGetSysInfo", 1200},
    {"SDKSetAlive", 1300},
    {"SDKSetConfig", 1400},
    {"SDKFreeBuffer", 2000},
    {"SDKXmlComm", 3000},
};

constexpr const char* kTxrEntries[] = {
    "FreeBuffer",
    "UnLoad",
    "GetCurrentCharset",
    "GetLanguageName",
    "GetSupportedLanguages",
    "SetCurrentLanguage",
    "GetVCLString",
    "GetString",
    "GetMappedString",
    "UpdateResourceDB",
    "GB2Big5",
    "Big52GB",
    "Init",
    "GetFieldTransformDef",
    "GetFieldDef",
    "GetInterfaceDef",
    "GetRequestDef",
    "GetInterfaceFieldDef",
    "GetRequestInterfaceDef",
};

// A missing entry: the library being bound is not in Modules yet, so it is
// released here as well as everything UnloadAll releases.
[[noreturn]] void FailBinding(HMODULE library, const std::string& short_name, const char* key) {
  UnloadAll();
  FreeLibrary(library);
  throw TException("Get procaddress failed for: " + short_name + " in " + key + ".");
}

HMODULE LoadByPath(const std::string& file_name, const char* key) {
  HMODULE library = LoadLibraryA(LibraryPath(file_name).c_str());
  if (!library) throw TException(std::string("Load library for ") + key + " failed.");
  return library;
}

}  // namespace

std::map<std::string, FARPROC>& EntryPoints() { return State().entry_points; }
std::map<std::string, HMODULE>& Modules() { return State().modules; }

char* ErrorText() { return State().error_text.data(); }
void ClearErrorText() { State().error_text.fill('\0'); }
std::string GetErrorText() {
  const auto& text = State().error_text;
  return std::string(text.data(), ::strnlen(text.data(), text.size()));
}

std::string LibraryPath(const std::string& file_name) {
  if (file_name.find_first_of("\\/") != std::string::npos) return file_name;
  char path[MAX_PATH * 4] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, n);
  folder.erase(folder.find_last_of("\\/") + 1);  // npos + 1 == 0: no folder at all
  return folder + file_name;
}

int LoadTxr(const std::string& file_name) {
  HMODULE library = LoadByPath(file_name, "TXR");
  for (const char* name : kTxrEntries) {
    FARPROC entry = GetProcAddress(library, name);
    if (!entry) FailBinding(library, name, "TXR");
    EntryPoints()[std::string("TXR") + name] = entry;
  }
  Modules()["TXR"] = library;
  ClearErrorText();
  return 0;
}

int UnloadAll() {
  for (auto& [key, library] : Modules()) FreeLibrary(library);
  Modules().clear();
  EntryPoints().clear();
  return 0;
}

}  // namespace EasyCom

namespace InitDll {

int LoadSdk(const std::string& file_name) {
  HMODULE library = EasyCom::LoadByPath(file_name, "SDK");
  for (const auto& entry : EasyCom::kSdkEntries) {
    FARPROC address = GetProcAddress(library, MAKEINTRESOURCEA(entry.ordinal));
    if (!address) EasyCom::FailBinding(library, entry.name + 3, "SDK");  // the name without "SDK"
    EasyCom::EntryPoints()[entry.name] = address;
  }
  EasyCom::Modules()["SDK"] = library;
  EasyCom::ClearErrorText();
  return 0;
}

}  // namespace InitDll
