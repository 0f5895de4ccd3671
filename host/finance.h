// TFinance: the module's wrapper of two client libraries the host has already
// loaded — the finance library Tally.Dll (the client's enciphered data files)
// and the spreadsheet file library RIDuver.Dll — used to import data files of
// the client's older formats and, through Finance::SaveLocalInfo
// (finance_local_info.h), to save the local information store.
//
// Construction reads the finance settings under HKEY_LOCAL_MACHINE
// "SOFTWARE\ZRK\<app>\Business" ("FinVersion": the file-format version times
// ten; absent or empty reads 20 and writes 21), binds the finance library by
// ordinal and, when its handle is not null, the spreadsheet library by name,
// then calls the finance library's Init. It throws TException "QVMF108" (no
// settings key), "QVMF116" (a required finance entry missing: all but the
// release entry 5) or "QVMF117" ("Save", "SaveExcelFile" or "InitDll"
// missing); "Load" and "LoadExcelFile" are optional. The handles are the
// host's: nothing here loads or frees a library.
//
// Reading never throws for the libraries' sake: failures come back as false
// and an error text (the finance library's own, or a localised message);
// only a failing host item (user, folders) passes its TException on.
// Buffers of the finance library go back through its entry 5 on every path
// (left alone when the library has no entry 5); the spreadsheet library keeps
// what "Load" returns, the wrapper copies it at once. Keys and passwords are
// never logged, and the copies this unit makes are wiped after use.
//
// g_Finance is the module's one TFinance: made by start-up, deleted by the
// next start-up or the detach; null otherwise.
#pragma once

#include <string>

#include "core/qv_types.h"
#include "platform/win32/win_types.h"

class TFinance {
 public:
  // Finance library entries (Tally.Dll), by ordinal.
  using InitFn = void (*)();                                                               // 1
  using FreeBufferFn = void (*)(char* buffer);                                             // 5
  using ReadFileFn = bool (*)(const char* path, char** out, const char* key, char* error,  // 6
                              const char* sys, const char* extra, int readVersion);
  using ReadBefFileFn = bool (*)(const char* path, char** out);                                  // 7
  using SaveFileFn = bool (*)(const char* path, const char* data, const char* key, char* error,  // 8
                              const char* owner, const char* sys, const char* typeName, int writeVersion);
  using GetKeyDataFn = bool (*)(const char* path, const char* owner, char* key, int* length, char* error);  // 12
  using GetHeadFldFn = int (*)(const char* path, const char* field, char* value);                           // 13
  // Spreadsheet library's "Load": the file's record text, owned by the library.
  using LoadFn = const char* (*)(const char* kind, const char* path, const char* dataDir);

  // Sizes of the buffers the finance library writes into.
  static constexpr int kErrorSize = 128;
  static constexpr int kKeySize = 1024;
  static constexpr int kHeadValueSize = 8;
  // Rows an import may hold.
  static constexpr int kMaxRows = 9999;

  TFinance(HMODULE financeHandle, HMODULE excelHandle, const std::string& appName);
  ~TFinance() = default;
  TFinance(const TFinance&) = delete;
  TFinance& operator=(const TFinance&) = delete;

  // Imports one data file into rows and header (both emptied first). An
  // enciphered type (extension beginning with "E") without a key takes the
  // file's key for the user's IC number, else asks the user for a password;
  // with neither it fails without a box. A failure is logged at
  // "TFinance::LoadFromFile(<path>)" and, with showErrors, shown.
  bool LoadFromFile(const QVString& path, QVPropertyVector& rows, bool showErrors, const QVString& key,
                    QVProperty& header);
  // Reads and parses one data file ("XLS" through the spreadsheet library,
  // anything else through the finance library, ".BEF" retried in the older
  // layout). False with `error` set when it cannot be read or holds more than
  // kMaxRows rows (the rows then stay filled).
  bool ReadFileData(const QVString& path, const QVString& key, QVPropertyVector& rows, QVString& error,
                    QVProperty& header);
  // The record text of one file of the finance library, deciphered with
  // the key; false with the library's `error` text when it cannot be read.
  bool ReadFileText(const QVString& path, const QVString& key, std::string& content, QVString& error);
  // The key of an enciphered data file for the owner (empty: the user's IC
  // number); "" when it cannot be had (the reason is logged, never the key).
  QVString GetKey(const QVString& path, const QVString& owner);

  int readVersion = 20;
  int writeVersion = 21;

  InitFn pInit = nullptr;                // 1
  FARPROC pEntry4 = nullptr;             // 4, bound only
  FreeBufferFn pFreeBuffer = nullptr;    // 5 (optional)
  FARPROC pEntry3 = nullptr;             // 3, bound only
  FARPROC pEntry2 = nullptr;             // 2, bound only
  ReadFileFn pReadFile = nullptr;        // 6
  ReadBefFileFn pReadBefFile = nullptr;  // 7
  SaveFileFn pSaveFile = nullptr;        // 8
  GetKeyDataFn pGetKeyData = nullptr;    // 12
  FARPROC pEntry9 = nullptr;             // 9, bound only
  GetHeadFldFn pGetHeadFld = nullptr;    // 13
  FARPROC pEntry14 = nullptr;            // 14, bound only

  // Null when there is no spreadsheet library.
  FARPROC pExcelSave = nullptr;      // "Save", never called
  LoadFn pExcelLoad = nullptr;       // "Load" (optional)
  FARPROC pSaveExcelFile = nullptr;  // never called
  FARPROC pLoadExcelFile = nullptr;  // optional, never called
  FARPROC pExcelInitDll = nullptr;   // "InitDll", never called
};

extern TFinance* g_Finance;
