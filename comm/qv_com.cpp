#include "comm/qv_com.h"

#include <array>
#include <cstring>

#include "core/chinese_literal.h"
#include "core/qv_ini_plus.h"
#include "core/record_text.h"
#include "core/t_exception.h"
#include "core/t_ini.h"
#include "core/t_ini_plus.h"
#include "core/utility_illegal_chars.h"
#include "platform/win32/libraries.h"
#include "platform/win32/threads.h"

TQVCom* g_REVav = nullptr;

namespace {

constexpr size_t kErrorSize = 256;
// Entry 29 has a smaller error text than every other entry.
constexpr size_t kThreadErrorSize = 128;
constexpr size_t kResultSize = 256;

// The library promises a NUL within the buffer; a message that fills it
// whole must still not be read past its end.
std::string ErrorText(const char* buffer, size_t size = kErrorSize) {
  return std::string(buffer, strnlen(buffer, size));
}

[[noreturn]] void ThrowError(const char* buffer, size_t size = kErrorSize) {
  throw TException(ErrorText(buffer, size));
}

std::string ToNul(const char* buffer) { return buffer ? std::string(buffer) : std::string(); }

// A success without a buffer, or with a nonsense length, is an empty output.
std::string ByLength(const char* buffer, int32_t length) {
  return buffer && length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// Up to three buffers the library hands out in one call. Once owned, they go
// back through the library's release entry when the scope ends, first one
// first, whatever path leaves it; a failed call never owns them.
class LibraryBuffers {
 public:
  explicit LibraryBuffers(void (*release)(void*)) : release_(release) {}
  ~LibraryBuffers() {
    if (!owned_) return;
    for (char* buffer : buffers_)
      if (buffer) release_(buffer);
  }
  LibraryBuffers(const LibraryBuffers&) = delete;
  LibraryBuffers& operator=(const LibraryBuffers&) = delete;

  char** Out(size_t i = 0) { return &buffers_[i]; }
  const char* Get(size_t i = 0) const { return buffers_[i]; }
  void Own() { owned_ = true; }

 private:
  void (*release_)(void*);
  std::array<char*, 3> buffers_{};
  bool owned_ = false;
};

template <class F>
void Bind(HMODULE library, int ordinal, F& slot) {
  // Through the generic function type, which any entry type converts to.
  slot = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

}  // namespace

TQVCom::TQVCom(void* library) { Init(library); }

TQVCom::~TQVCom() = default;

void TQVCom::Init(void* library) {
  HMODULE lib = static_cast<HMODULE>(library);
  Bind(lib, 1, Entry1_);
  Bind(lib, 2, Entry2_);
  Bind(lib, 5, Free_);
  Bind(lib, 7, TestCom_);
  Bind(lib, 8, Entry8_);
  Bind(lib, 11, GetFile_);
  Bind(lib, 13, Com_);
  Bind(lib, 14, GetCert_);
  Bind(lib, 31, GetDoubleCert_);
  Bind(lib, 17, Entry17_);
  Bind(lib, 30, NeedRenewCert_);
  Bind(lib, 18, Entry18_);
  Bind(lib, 19, Entry19_);
  Bind(lib, 20, HttpCom_);
  Bind(lib, 33, RequestUrl_);
  Bind(lib, 21, GetSpeed_);
  Bind(lib, 22, Comm_);
  Bind(lib, 15, CertLogin_);
  Bind(lib, 16, SetCertRelation_);
  Bind(lib, 23, DataToProperty_);
  Bind(lib, 24, Entry24_);
  Bind(lib, 25, CofaceCom_);
  Bind(lib, 26, CommString_);
  Bind(lib, 29, InitThreadGlobalData_);
  Bind(lib, 27, ReadSvrFiles_);
  Bind(lib, 28, FreeArray_);
  Bind(lib, 32, Entry32_);
  // 7, 20, 30 and 31 are optional; the eight entries that nothing calls are
  // still required, as the library of the home platform always has them.
  const bool complete = Entry1_ && Entry2_ && Free_ && Entry8_ && GetFile_ && Com_ && GetCert_ && Entry17_ &&
                        Entry18_ && Entry19_ && RequestUrl_ && GetSpeed_ && Comm_ && CertLogin_ && SetCertRelation_ &&
                        DataToProperty_ && Entry24_ && CofaceCom_ && CommString_ && InitThreadGlobalData_ &&
                        ReadSvrFiles_ && FreeArray_ && Entry32_;
  if (!complete) throw TException("QVFR036");
  creatingThread_ = GetCurrentThreadId();
}

void TQVCom::ReadSpeed() { speed_ = GetSpeed_(); }

std::string TQVCom::Exchange(int code, const std::string& name, const std::string& request, bool flag) {
  char error[kErrorSize] = {};
  if (Utility::CheckIllegalChars(request, true, "REVav::Comm")) throw TException(GBK("请求消息包含非法字符！"));
  LibraryBuffers reply(Free_);
  if (!Comm_(code, name.c_str(), request.c_str(), reply.Out(), error, flag)) ThrowError(error);
  reply.Own();
  return ToNul(reply.Get());
}

void TQVCom::Comm(int code, const QVString& name, const QVString& text, QVString& reply, bool flag) {
  reply = Exchange(code, name, text, flag);
}

void TQVCom::Comm(int code, const std::string& name, TIniPlus& request, TIniPlus& reply, bool flag) {
  std::string text = Exchange(code, name, request.ToStream(), flag);
  reply.LoadStream(text, flag);
}

void TQVCom::Comm(int code, const std::string& name, TIniPlus& request, TIniPlus& reply) {
  Comm(code, name, request, reply, false);
}

void TQVCom::Comm(int code, const QVString& name, QVIniPlus& request, QVIniPlus& reply) {
  std::string text = Exchange(code, name, request.Serialize(), false);
  reply.Parse(text);
}

bool TQVCom::TestCom(const std::string& url) {
  if (!TestCom_) return false;
  char error[kErrorSize] = {};
  if (!TestCom_(url.c_str(), static_cast<int32_t>(url.size()), error)) return false;
  ReadSpeed();
  return true;
}

std::string TQVCom::GetSpeed() {
  if (speed_ < 0) return "";
  return std::to_string(speed_ / 1000) + "." + std::to_string(speed_ % 1000 / 100) + "KB";
}

bool TQVCom::RequestUrl(const std::string& url, const std::string& data, std::string& reply) {
  std::string address;
  if (QVString(url).ToLower().compare(0, 4, "http") == 0) {
    address = url;
  } else if (url.find(":443") != std::string::npos) {
    address = "https://" + QVString(url).Replace(":443", "");
  } else {
    address = "http://" + url;
  }
  LibraryBuffers out(Free_);
  out.Own();  // no failure result: whatever comes back goes back
  int32_t result = RequestUrl_(address.c_str(), data.c_str(), out.Out());
  if (!out.Get()) return false;
  reply = ToNul(out.Get());
  return result == 0;
}

bool TQVCom::HttpCom(const std::string& first, const std::string& second, const std::string& third, std::string& reply,
                     std::string& error) {
  if (!HttpCom_) {
    error = "REVav.Dll has no HttpCom entry.";
    return false;
  }
  char text[kErrorSize] = {};
  int32_t length = 0;
  LibraryBuffers out(Free_);
  if (!HttpCom_(1, third.c_str(), first.c_str(), second.c_str(), 0, 0, out.Out(), &length, text)) {
    error = ErrorText(text);
    return false;
  }
  out.Own();
  reply = ByLength(out.Get(), length);
  ReadSpeed();
  return true;
}

void TQVCom::GetIni(const std::string& name, TIni& ini) {
  char error[kErrorSize] = {};
  int32_t length = 0;
  LibraryBuffers out(Free_);
  if (!GetFile_(name.c_str(), out.Out(), &length, false, error)) ThrowError(error);
  out.Own();
  ini.LoadFromStream(ByLength(out.Get(), length));
  ReadSpeed();
}

void TQVCom::GetFile(const std::string& name, std::string& content, bool flag) {
  char error[kErrorSize] = {};
  int32_t length = 0;
  LibraryBuffers out(Free_);
  if (!GetFile_(name.c_str(), out.Out(), &length, flag, error)) ThrowError(error);
  out.Own();
  content = ByLength(out.Get(), length);
  ReadSpeed();
}

void TQVCom::Com(int code, const std::string& name, const std::string& data, std::string& reply) {
  char error[kErrorSize] = {};
  int32_t length = 0;
  LibraryBuffers out(Free_);
  if (!Com_(code, name.c_str(), data.c_str(), static_cast<int32_t>(data.size()), out.Out(), &length, error))
    ThrowError(error);
  out.Own();
  reply = ByLength(out.Get(), length);
  ReadSpeed();
}

std::string TQVCom::GetCert(const std::string& name) {
  char error[kErrorSize] = {};
  int32_t length = 0;
  LibraryBuffers out(Free_);
  if (!GetCert_(name.c_str(), out.Out(), &length, error)) ThrowError(error);
  out.Own();
  return ByLength(out.Get(), length);
}

bool TQVCom::GetDoubleCert(const std::string& name, std::string& first, std::string& second, std::string& third) {
  if (!GetDoubleCert_) return false;
  char error[kErrorSize] = {};
  std::array<int32_t, 3> length{};
  LibraryBuffers out(Free_);
  if (!GetDoubleCert_(name.c_str(), out.Out(0), &length[0], out.Out(1), &length[1], out.Out(2), &length[2], error))
    ThrowError(error);
  out.Own();
  std::string a = ByLength(out.Get(0), length[0]);
  std::string b = ByLength(out.Get(1), length[1]);
  std::string c = ByLength(out.Get(2), length[2]);
  first = std::move(a);
  second = std::move(b);
  third = std::move(c);
  return true;
}

std::string TQVCom::CertCall(CertLoginFn entry, const std::string& first, const std::string& second,
                             const std::string& request) {
  char error[kErrorSize] = {};
  LibraryBuffers out(Free_);
  if (!entry(first.c_str(), second.c_str(), static_cast<int32_t>(second.size()), request.c_str(), out.Out(), error))
    ThrowError(error);
  out.Own();
  return ToNul(out.Get());
}

void TQVCom::CertLogin(const std::string& first, const std::string& second, TIniPlus& request, TIniPlus& reply) {
  reply.LoadStream(CertCall(CertLogin_, first, second, request.ToStream()), false);
}

void TQVCom::SetCertRelation(const std::string& first, const std::string& second, TIniPlus& request, TIniPlus& reply) {
  reply.LoadStream(CertCall(SetCertRelation_, first, second, request.ToStream()), false);
}

bool TQVCom::DataToProperty(const std::string& first, const std::string& second,
                            std::map<std::string, std::string>& record) {
  LibraryBuffers out(Free_);
  out.Own();  // no failure result: whatever comes back goes back
  DataToProperty_(first.c_str(), static_cast<int32_t>(first.size()), second.c_str(), out.Out());
  if (!out.Get()) return false;
  RecordText::ParseRecord(out.Get(), record, " ;");
  return true;
}

std::string TQVCom::CofaceExchange(int code, const std::string& first, const std::string& request,
                                   const std::string& second) {
  char error[kErrorSize] = {};
  LibraryBuffers out(Free_);
  if (!CofaceCom_(code, first.c_str(), request.c_str(), second.c_str(), out.Out(), error)) ThrowError(error);
  out.Own();
  std::string reply = ToNul(out.Get());
  ReadSpeed();
  return reply;
}

void TQVCom::CofaceCom(int code, const std::string& first, TIniPlus& request, const std::string& second,
                       TIniPlus& reply) {
  reply.LoadStream(CofaceExchange(code, first, request.ToStream(), second), false);
}

void TQVCom::CofaceCom(int code, const QVString& first, QVIniPlus& request, const QVString& second, QVIniPlus& reply) {
  reply.Parse(CofaceExchange(code, first, request.Serialize(), second));
}

bool TQVCom::CommString(int code, const std::string& first, const std::string& second, std::string& reply) {
  reply.clear();
  char error[kErrorSize] = {};
  int32_t length = 0;
  LibraryBuffers out(Free_);
  if (!CommString_(code, first.c_str(), second.c_str(), out.Out(), &length, error)) ThrowError(error);
  out.Own();
  reply = ByLength(out.Get(), length);
  ReadSpeed();
  return true;
}

void TQVCom::InitThreadGlobalData() { InitThreadGlobalData(creatingThread_); }

void TQVCom::InitThreadGlobalData(unsigned long threadId) {
  char error[kThreadErrorSize] = {};
  if (!InitThreadGlobalData_(static_cast<uint32_t>(threadId), error)) ThrowError(error, kThreadErrorSize);
}

bool TQVCom::ReadSvrFiles(std::vector<std::string>& names, std::vector<std::string>& contents) {
  if (names.empty()) return false;
  std::string joined = RecordText::JoinEscaped(names, " ;", false);
  char error[kErrorSize] = {};
  char** array = nullptr;
  if (!ReadSvrFiles_(joined.c_str(), &array, error)) ThrowError(error);
  // The array goes back through its own entry, with the number of names.
  struct ArrayRelease {
    FreeArrayFn release;
    char** array;
    int32_t count;
    ~ArrayRelease() {
      if (array) release(array, count);
    }
  } guard{FreeArray_, array, static_cast<int32_t>(names.size())};
  for (size_t i = 0; i < names.size(); ++i) contents.push_back(array ? ToNul(array[i]) : std::string());
  return true;
}

std::string TQVCom::NeedRenewCert(const std::string& name) {
  if (!NeedRenewCert_) return "";
  char result[kResultSize] = {};
  char error[kErrorSize] = {};
  if (!NeedRenewCert_(name.c_str(), "", 0, result, error)) ThrowError(error);
  return std::string(result, strnlen(result, kResultSize));
}
