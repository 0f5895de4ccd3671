// Binding of the two client libraries the module loads itself: the SDK
// library ZOVUZ.dll (XML exchange with the bank's host) and the language
// library txr.dll.
//
// Both libraries' entries land in one process-wide table of typed slots,
// EasyCom::EntryPoints(): the SDK's 32 entries under their "SDK..." names,
// the language library's 19 under "TXR" + export name ("TXRGetString"). A
// caller reads the slot it needs (EntryPoints().TXRGetString) and calls it as
// the library's own function; a null slot means the entry is not bound (the
// caller says so with its own text). EasyCom::Find answers an entry by its
// table name. The handles of the two libraries are in EasyCom::Modules under
// "SDK" and "TXR"; the module releases them in EasyCom::UnloadAll (at
// detach), never anyone else.
//
// A library is loaded from the host application's own folder by full path,
// never through a search of other folders. Failure throws TException:
// "Load library for SDK failed." / "Load library for TXR failed." (nothing
// released), or "Get procaddress failed for: <name> in SDK." / "... in TXR."
// after which the table is empty and every library bound so far, the one
// being bound included, is released.
//
// EasyCom::ErrorText is the SDK entries' shared 256-byte error text; a
// complete binding leaves it all zeros.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/win32/win_types.h"

namespace EasyCom {

inline constexpr int kErrorTextSize = 256;

// The entries the module calls, with the libraries' own signatures.
using SdkXmlCommFn = std::int32_t (*)(const char* xml, char** reply, std::int32_t* length, char* error);
using SdkFreeBufferFn = std::int32_t (*)(char* reply, char* error);  // result ignored
using TxrFreeBufferFn = void (*)(void* buffer);
using TxrGetCurrentCharsetFn = int (*)(std::int32_t* charset);
using TxrGetVCLStringFn = int (*)(const char* module, int module_length, int charset, const char* class_name,
                                  int class_length, char** buffer, int* length);
using TxrGetStringFn = int (*)(const char* text, int length, int charset, int one, unsigned char flag, char** buffer,
                               int* result_length);
using TxrGetMappedStringFn = int (*)(const char* text, int length, int charset, char** buffer, int* result_length);
using TxrConvertFn = int (*)(const char* text, int length, char** buffer);

// One slot per entry; those the module only binds stay FARPROC.
struct EntryTable {
  FARPROC SDKInit = nullptr;
  FARPROC SDKLogin = nullptr;
  FARPROC SDKLogout = nullptr;
  FARPROC SDKGetAccInfo = nullptr;
  FARPROC SDKGetAccInfoA = nullptr;
  FARPROC SDKGetTransInfo = nullptr;
  FARPROC SDKGetTransInfoA = nullptr;
  FARPROC SDKListMode = nullptr;
  FARPROC SDKListAccount = nullptr;
  FARPROC SDKPayment = nullptr;
  FARPROC SDKDirectPayment = nullptr;
  FARPROC SDKDirectGroupPayment = nullptr;
  FARPROC SDKGetPaymentInfo = nullptr;
  FARPROC SDKQueryAgentList = nullptr;
  FARPROC SDKAgentRequest = nullptr;
  FARPROC SDKGetAgentInfo = nullptr;
  FARPROC SDKGetAgentDetail = nullptr;
  FARPROC SDKCreditApply = nullptr;
  FARPROC SDKCreditCancel = nullptr;
  FARPROC SDKCreditAuth = nullptr;
  FARPROC SDKCreditQuery = nullptr;
  FARPROC SDKCreditBnfQuery = nullptr;
  FARPROC SDKCreditQueryCancel = nullptr;
  FARPROC SDKCreditQueryAuth = nullptr;
  FARPROC SDKGetOrderStatus = nullptr;
  FARPROC SDKGetNewNotice = nullptr;
  FARPROC SDKVerifySignature = nullptr;
  FARPROC SDKGetSysInfo = nullptr;
  FARPROC SDKSetAlive = nullptr;
  FARPROC SDKSetConfig = nullptr;
  SdkFreeBufferFn SDKFreeBuffer = nullptr;
  SdkXmlCommFn SDKXmlComm = nullptr;

  TxrFreeBufferFn TXRFreeBuffer = nullptr;
  FARPROC TXRUnLoad = nullptr;
  TxrGetCurrentCharsetFn TXRGetCurrentCharset = nullptr;
  FARPROC TXRGetLanguageName = nullptr;
  FARPROC TXRGetSupportedLanguages = nullptr;
  FARPROC TXRSetCurrentLanguage = nullptr;
  TxrGetVCLStringFn TXRGetVCLString = nullptr;
  TxrGetStringFn TXRGetString = nullptr;
  TxrGetMappedStringFn TXRGetMappedString = nullptr;
  FARPROC TXRUpdateResourceDB = nullptr;
  TxrConvertFn TXRGB2Big5 = nullptr;
  TxrConvertFn TXRBig52GB = nullptr;
  FARPROC TXRInit = nullptr;
  FARPROC TXRGetFieldTransformDef = nullptr;
  FARPROC TXRGetFieldDef = nullptr;
  FARPROC TXRGetInterfaceDef = nullptr;
  FARPROC TXRGetRequestDef = nullptr;
  FARPROC TXRGetInterfaceFieldDef = nullptr;
  FARPROC TXRGetRequestInterfaceDef = nullptr;
};

EntryTable& EntryPoints();
std::map<std::string, HMODULE>& Modules();

// The address bound under a table name ("SDKXmlComm", "TXRGetString"); null
// when the name is not in the table or its entry is not bound.
FARPROC Find(std::string_view name);
// How many entries are bound (0 after UnloadAll).
int BoundEntries();
// Empties the table; the libraries stay loaded.
void ClearEntryPoints();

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

}  // namespace EasyCom

namespace InitDll {

int LoadSdk(const std::string& file_name);

}  // namespace InitDll
