// KV: the module's binding of the host services library (kv.dll).
//
// The host loads kv.dll itself and hands its module handle to InitModule.
// KV::Instance binds the library's entries by ordinal from that handle once
// per process; later calls return the same object and ignore their handle.
// The object never owns the library (the host does) and is never destroyed by
// the module; the process reset of the tests deletes it.
//
// Every entry slot below is the library's own function, called with the
// arguments in the library's order. Text results come back as a library
// buffer plus a byte length; the buffer belongs to the library and goes back
// through pRelease (ordinal 3), also when the length is 0. Most entries end
// with a 256-byte error text and answer -1 on failure. The SysCommand::
// wrappers (sys_command.h) do all of this; use them instead of the slots.
//
// Failure: a required ordinal missing from the library makes the constructor
// (and so KV::Instance) throw TException("QVFR039"); nothing is recorded and
// the next InitModule tries again. Ordinals 5, 6 and 361 are optional.
#pragma once

#include <cstdint>

#include "platform/win32/win_types.h"

class KV {
 public:
  // The entries the module calls, by ordinal.
  using ReleaseFn = void (*)(void* buffer);                                                   // 3
  using CallModuleFn = int (*)(const char* module, const char* command, const char* request,  // 5
                               char** reply, char* error);
  using FreeReplyFn = void (*)(const char* module, char* reply);                              // 6
  using GetBoolFn = int (*)(const char* key, unsigned char* value, char* error);              // 110
  using GetIntFn = int (*)(const char* key, std::int32_t* value, char* error);                // 120
  using SetIntFn = int (*)(const char* key, std::int32_t value, char* error);                 // 121
  using GetTextFn = int (*)(const char* key, char** buffer, int* length, char* error);        // 160 210 220 300 350
  using GetHandleFn = int (*)(const char* key, void** value, char* error);                    // 170
  using SetHandleFn = int (*)(const char* key, void* value, char* error);                     // 171
  using KeyOnlyFn = int (*)(const char* key);                                                 // 172 173
  using GetFieldFn = int (*)(const char* key, const char* field, char** buffer, int* length,  // 204 306 311 355
                             char* error);
  using SetTextFn = int (*)(const char* key, const char* text, int length, char* error);     // 211 301 351
  using GetTableValueFn = int (*)(const char* table, const char* section, const char* code,  // 308 309
                                  char** buffer, int* length, char* error);
  using SetSectionFn = int (*)(const char* key, const char* section, const char* text, int length,  // 356
                               char* error);

  // Size of the error text every entry with one fills on failure.
  static constexpr int kErrorTextSize = 256;

  // The one object of the process, created on the first call.
  static KV* Instance(HMODULE handle);

  // The recorded object, or null before the first successful Instance.
  static KV* Current();

  explicit KV(HMODULE handle);
  ~KV();
  KV(const KV&) = delete;
  KV& operator=(const KV&) = delete;

  HMODULE GetHandle() const { return m_Handle; }
  DWORD GetCreatingThreadId() const { return m_ThreadId; }

  // True for the 91 ordinals that are bound, false for the rest (133 too).
  static bool IsBoundOrdinal(int ordinal);
  static bool IsOptionalOrdinal(int ordinal);

  ReleaseFn pRelease = nullptr;
  CallModuleFn pCallModule = nullptr;
  FreeReplyFn pFreeReply = nullptr;
  GetBoolFn pGetBool = nullptr;
  GetIntFn pGetInt = nullptr;
  SetIntFn pSetInt = nullptr;
  GetTextFn pGetString = nullptr;
  GetHandleFn pGetHandle = nullptr;
  SetHandleFn pSetHandle = nullptr;
  KeyOnlyFn pHasHandle = nullptr;
  KeyOnlyFn pRemoveHandle = nullptr;
  GetFieldFn pGetItemField = nullptr;
  GetTextFn pGetList = nullptr;
  SetTextFn pSetList = nullptr;
  GetTextFn pGetRecords = nullptr;
  GetTextFn pGetIni = nullptr;
  SetTextFn pSetIni = nullptr;
  GetFieldFn pGetIniSection = nullptr;
  GetTableValueFn pGetIniValue = nullptr;
  GetTableValueFn pGetIniKey = nullptr;
  GetFieldFn pGetChildren = nullptr;
  GetTextFn pGetText = nullptr;
  SetTextFn pSetText = nullptr;
  GetFieldFn pGetIniPlusSection = nullptr;
  SetSectionFn pSetIniPlusSection = nullptr;

 private:
  bool m_OwnsLibrary = false;
  DWORD m_ThreadId = 0;
  HMODULE m_Handle = nullptr;
};
