// TQVCom: the module's one door to the client's communication library
// REVav.Dll (record exchanges, files, certificates, web requests). Exported
// from the module with every method, also those the module never calls.
//
// Contract:
//   - The library is loaded and freed by the host; the constructor binds 27
//     entries by ordinal from the handle it is given and keeps no handle.
//     Entries 7, 20, 30 and 31 are optional; any other missing one throws
//     TException("QVFR036") out of the constructor and no object exists.
//   - Texts go to the library unconverted (GBK or Big5). Every buffer the
//     library hands back is copied into the caller's string or container and
//     then given back through the library's own release entry; after a call
//     that reports failure nothing is given back and the outputs are left as
//     they were (CommString's reply, emptied first, excepted).
//   - A failure is a TException carrying the library's error text, except
//     where a method says it answers false instead.
//   - GetSpeed shows the library's figure for the last successful transfer
//     of TestCom, HttpCom, GetIni, GetFile, Com, CofaceCom or CommString;
//     "" before the first one. No locking: the module calls it from the
//     user-interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/qv_string.h"
#include "host/entry_binder.h"
#include "platform/win32/win_types.h"

class TIni;
class TIniPlus;
class QVIniPlus;

class KST_EXPORT TQVCom {
 public:
  explicit TQVCom(void* library);
  virtual ~TQVCom();
  TQVCom(const TQVCom&) = delete;
  TQVCom& operator=(const TQVCom&) = delete;

  // Binds the entries; throws TException("QVFR036") when a required one is missing.
  void Init(void* library);

  // The record exchange (entry 22). The request text is first checked for
  // bytes that may not stand in a request: such a text is refused with a
  // TException before the library is called. The reply is touched only on
  // success; it is the returned text up to its first NUL.
  void Comm(int code, const QVString& name, const QVString& text, QVString& reply, bool flag);
  void Comm(int code, const std::string& name, TIniPlus& request, TIniPlus& reply, bool flag);
  void Comm(int code, const std::string& name, TIniPlus& request, TIniPlus& reply);
  void Comm(int code, const QVString& name, QVIniPlus& request, QVIniPlus& reply);

  // False when the library lacks the entry or reports failure.
  bool TestCom(const std::string& url);
  // The last speed figure as "12.3KB", "" when there is none.
  std::string GetSpeed();
  // An address without "http" in front gets "https://" when it holds ":443"
  // (every ":443" removed), else "http://". True when a reply came back and
  // the library answered 0; no reply: false, reply unchanged.
  bool RequestUrl(const std::string& url, const std::string& data, std::string& reply);
  // False with the error text in error when the library lacks the entry or
  // reports failure; never throws for a library failure.
  bool HttpCom(const std::string& first, const std::string& second, const std::string& third, std::string& reply,
               std::string& error);
  void GetIni(const std::string& name, TIni& ini);
  // The content may hold NUL bytes.
  void GetFile(const std::string& name, std::string& content, bool flag);
  void Com(int code, const std::string& name, const std::string& data, std::string& reply);
  std::string GetCert(const std::string& name);
  // False, outputs unchanged, when the library lacks the entry.
  bool GetDoubleCert(const std::string& name, std::string& first, std::string& second, std::string& third);
  void CertLogin(const std::string& first, const std::string& second, TIniPlus& request, TIniPlus& reply);
  void SetCertRelation(const std::string& first, const std::string& second, TIniPlus& request, TIniPlus& reply);
  // False, record unchanged, when no text came back.
  bool DataToProperty(const std::string& first, const std::string& second, std::map<std::string, std::string>& record);
  void CofaceCom(int code, const std::string& first, TIniPlus& request, const std::string& second, TIniPlus& reply);
  void CofaceCom(int code, const QVString& first, QVIniPlus& request, const QVString& second, QVIniPlus& reply);
  bool CommString(int code, const std::string& first, const std::string& second, std::string& reply);
  // Hands the creating thread's id (or the given one) to the library.
  void InitThreadGlobalData();
  void InitThreadGlobalData(unsigned long threadId);
  // Appends one text per name to contents; false without calling the library
  // when there are no names. A name holding a NUL byte or " ;" (which the
  // library would not see as one name) is refused with a TException before
  // anything is sent.
  bool ReadSvrFiles(std::vector<std::string>& names, std::vector<std::string>& contents);
  // "" when the library lacks the entry.
  std::string NeedRenewCert(const std::string& name);

 private:
  using FreeFn = void (*)(void* buffer);
  using TestComFn = bool (*)(const char* text, int32_t length, char* error);
  using GetFileFn = bool (*)(const char* name, char** buffer, int32_t* length, bool flag, char* error);
  using ComFn = bool (*)(int32_t code, const char* name, const char* data, int32_t data_length, char** buffer,
                         int32_t* length, char* error);
  using GetCertFn = bool (*)(const char* name, char** buffer, int32_t* length, char* error);
  using CertLoginFn = bool (*)(const char* first, const char* second, int32_t second_length, const char* request,
                               char** buffer, char* error);
  using HttpComFn = bool (*)(int32_t one, const char* third, const char* first, const char* second, int32_t zero1,
                             int32_t zero2, char** buffer, int32_t* length, char* error);
  using GetSpeedFn = int32_t (*)();
  using CommFn = bool (*)(int32_t code, const char* name, const char* request, char** buffer, char* error, bool flag);
  using DataToPropertyFn = int32_t (*)(const char* first, int32_t first_length, const char* second, char** buffer);
  using CofaceComFn = bool (*)(int32_t code, const char* first, const char* request, const char* second, char** buffer,
                               char* error);
  using CommStringFn = bool (*)(int32_t code, const char* first, const char* second, char** buffer, int32_t* length,
                                char* error);
  using ReadSvrFilesFn = bool (*)(const char* names, char*** array, char* error);
  using FreeArrayFn = int32_t (*)(char** array, int32_t count);
  using InitThreadGlobalDataFn = bool (*)(uint32_t thread_id, char* error);
  using NeedRenewCertFn = bool (*)(const char* name, const char* empty, int32_t zero, char* result, char* error);
  using GetDoubleCertFn = bool (*)(const char* name, char** buffer1, int32_t* length1, char** buffer2, int32_t* length2,
                                   char** buffer3, int32_t* length3, char* error);
  using RequestUrlFn = int32_t (*)(const char* url, const char* data, char** buffer);
  using UnusedFn = FARPROC;

  // The core of the four Comm overloads.
  std::string Exchange(int code, const std::string& name, const std::string& request, bool flag);
  void ReadSpeed();
  std::string CertCall(CertLoginFn entry, const std::string& first, const std::string& second,
                       const std::string& request);
  std::string CofaceExchange(int code, const std::string& first, const std::string& request, const std::string& second);

  // The binding table: each slot below with its ordinal.
  static const EntryBinder::Row<TQVCom> kEntries[27];

  DWORD creatingThread_ = 0;
  int32_t speed_ = -1;
  // One address per library ordinal (kEntries).
  GetFileFn GetFile_ = nullptr;
  ComFn Com_ = nullptr;
  TestComFn TestCom_ = nullptr;
  GetCertFn GetCert_ = nullptr;
  GetDoubleCertFn GetDoubleCert_ = nullptr;
  GetSpeedFn GetSpeed_ = nullptr;
  CertLoginFn CertLogin_ = nullptr;
  DataToPropertyFn DataToProperty_ = nullptr;
  UnusedFn Entry1_ = nullptr;
  UnusedFn Entry2_ = nullptr;
  UnusedFn Entry8_ = nullptr;
  UnusedFn Entry18_ = nullptr;
  UnusedFn Entry17_ = nullptr;
  NeedRenewCertFn NeedRenewCert_ = nullptr;
  UnusedFn Entry19_ = nullptr;
  HttpComFn HttpCom_ = nullptr;
  RequestUrlFn RequestUrl_ = nullptr;
  FreeFn Free_ = nullptr;
  CommFn Comm_ = nullptr;
  CertLoginFn SetCertRelation_ = nullptr;
  UnusedFn Entry24_ = nullptr;
  CofaceComFn CofaceCom_ = nullptr;
  CommStringFn CommString_ = nullptr;
  ReadSvrFilesFn ReadSvrFiles_ = nullptr;
  FreeArrayFn FreeArray_ = nullptr;
  InitThreadGlobalDataFn InitThreadGlobalData_ = nullptr;
  UnusedFn Entry32_ = nullptr;
};

// The communication wrapper of the running module: made by start-up, deleted
// by the detach; null before the first start-up and after the detach.
extern TQVCom* g_REVav;
