/*
 * Turns the communication library's entries, bound by ordinal, into methods that take and return
 * strings and record objects. Most calls follow one pattern. A zeroed error buffer and a
 * ReplyBuffer receive the library's output pointer, and a failed call drops the buffer and throws
 * the bounded error text. On success, the output is copied into the caller's object and the buffer
 * goes back through entry 5. Successful transfers refresh speed_, which GetSpeed formats. Init
 * must bind before any call; g_REVav holds the module's instance, and a registered reset deletes
 * it.
 */
#include "comm/qv_com.h"

#include <array>
#include <cstring>
#include <string_view>

#include "core/chinese_literal.h"
#include "core/qv_ini_plus.h"
#include "core/record_text.h"
#include "core/t_exception.h"
#include "core/t_ini.h"
#include "core/t_ini_plus.h"
#include "core/utility_illegal_chars.h"
#include "host/entry_binder.h"
#include "host/library_buffer.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"
#include "platform/win32/threads.h"

TQVCom* g_REVav = nullptr;

namespace {

// The reset deletes the instance and nulls the pointer, so a later start-up finds none; the bool
// itself is never read.
const bool reset_registered = kst::RegisterReset("g_REVav", [] {
  delete g_REVav;
  g_REVav = nullptr;
});

constexpr size_t kErrorSize = 256;
// Entry 29 has a smaller error text than every other entry.
constexpr size_t kThreadErrorSize = 128;
constexpr size_t kResultSize = 256;

// The library promises a NUL within the buffer; a message that fills it
// whole must still not be read past its end.
std::string ErrorText(const char* buffer, size_t size = kErrorSize) {
  return std::string(buffer, strnlen(buffer, size));
}

// Also called directly where no ReplyBuffer holds a library buffer, with the size of the error
// buffer that was passed.
[[noreturn]] void ThrowError(const char* buffer, size_t size = kErrorSize) {
  throw TException(ErrorText(buffer, size));
}

// A null pointer from the library becomes "", otherwise the text up to its NUL.
std::string ToNul(const char* buffer) { return buffer ? std::string(buffer) : std::string(); }

// A buffer the library hands out, given back through entry 5. A call that
// reports failure hands out nothing the module owns: Failed() drops whatever
// the library left in the slot before the error is thrown.
class ReplyBuffer : public LibraryBuffer<char> {
 public:
  explicit ReplyBuffer(void (*release)(void*)) : LibraryBuffer<char>(release) {}
  [[noreturn]] void Failed(const char* error, size_t size = kErrorSize) {
    Forget();
    ThrowError(error, size);
  }
};

// The number of names the library finds in a joined list: it reads the text
// up to its first NUL and splits it at " ;".
int32_t NamesInJoinedText(const std::string& joined) {
  // The string_view stops at the first NUL, as the library's reading does. The count starts at 1
  // because n separators split n+1 names: "a ;b ;c" gives 3, and a text without " ;" gives 1.
  const std::string_view text(joined.c_str());
  int32_t count = 1;
  for (size_t at = text.find(" ;"); at != std::string_view::npos; at = text.find(" ;", at + 2)) ++count;
  return count;
}

}  // namespace

using EntryBinder::ByOrdinal;
using EntryBinder::kOptional;

// In the order the library's entries are looked up.
const EntryBinder::Row<TQVCom> TQVCom::kEntries[] = {
    ByOrdinal<&TQVCom::Entry1_>(1),
    ByOrdinal<&TQVCom::Entry2_>(2),
    ByOrdinal<&TQVCom::Free_>(5),
    ByOrdinal<&TQVCom::TestCom_>(7, kOptional),
    ByOrdinal<&TQVCom::Entry8_>(8),
    ByOrdinal<&TQVCom::GetFile_>(11),
    ByOrdinal<&TQVCom::Com_>(13),
    ByOrdinal<&TQVCom::GetCert_>(14),
    ByOrdinal<&TQVCom::GetDoubleCert_>(31, kOptional),
    ByOrdinal<&TQVCom::Entry17_>(17),
    ByOrdinal<&TQVCom::NeedRenewCert_>(30, kOptional),
    ByOrdinal<&TQVCom::Entry18_>(18),
    ByOrdinal<&TQVCom::Entry19_>(19),
    ByOrdinal<&TQVCom::HttpCom_>(20, kOptional),
    ByOrdinal<&TQVCom::RequestUrl_>(33),
    ByOrdinal<&TQVCom::GetSpeed_>(21),
    ByOrdinal<&TQVCom::Comm_>(22),
    ByOrdinal<&TQVCom::CertLogin_>(15),
    ByOrdinal<&TQVCom::SetCertRelation_>(16),
    ByOrdinal<&TQVCom::DataToProperty_>(23),
    ByOrdinal<&TQVCom::Entry24_>(24),
    ByOrdinal<&TQVCom::CofaceCom_>(25),
    ByOrdinal<&TQVCom::CommString_>(26),
    ByOrdinal<&TQVCom::InitThreadGlobalData_>(29),
    ByOrdinal<&TQVCom::ReadSvrFiles_>(27),
    ByOrdinal<&TQVCom::FreeArray_>(28),
    ByOrdinal<&TQVCom::Entry32_>(32),
};

TQVCom::TQVCom(void* library) { Init(library); }

TQVCom::~TQVCom() = default;

void TQVCom::Init(void* library) {
  // 7, 20, 30 and 31 are optional; the eight entries that nothing calls are
  // still required, as the library of the home platform always has them.
  if (EntryBinder::Bind(static_cast<HMODULE>(library), *this, kEntries)) throw TException("QVFR036");
  // Set only after a successful bind. InitThreadGlobalData() with no argument hands this id to the
  // library, and calling Init again replaces it with the calling thread's id.
  creatingThread_ = GetCurrentThreadId();
}

// Called only after a successful transfer, so a failure keeps the previous figure.
void TQVCom::ReadSpeed() { speed_ = GetSpeed_(); }

std::string TQVCom::Exchange(int code, const std::string& name, const std::string& request, bool flag) {
  // Zeroed so ErrorText finds a NUL even when the library writes nothing.
  char error[kErrorSize] = {};
  // The check runs before the library is called, so a refused request never reaches the host.
  if (Utility::CheckIllegalChars(request, true, "REVav::Comm")) throw TException(GBK("请求消息包含非法字符！"));
  ReplyBuffer reply(Free_);
  if (!Comm_(code, name.c_str(), request.c_str(), reply.Out(), error, flag)) reply.Failed(error);
  // Text stops at the first NUL, unlike the Copy(length) used where the library reports a length.
  return reply.Text();
}

void TQVCom::Comm(int code, const QVString& name, const QVString& text, QVString& reply, bool flag) {
  reply = Exchange(code, name, text, flag);
}

void TQVCom::Comm(int code, const std::string& name, TIniPlus& request, TIniPlus& reply, bool flag) {
  // The same flag goes to the library and to LoadStream.
  std::string text = Exchange(code, name, request.ToStream(), flag);
  reply.LoadStream(text, flag);
}

void TQVCom::Comm(int code, const std::string& name, TIniPlus& request, TIniPlus& reply) {
  Comm(code, name, request, reply, false);
}

void TQVCom::Comm(int code, const QVString& name, QVIniPlus& request, QVIniPlus& reply) {
  // This overload always sends flag false.
  std::string text = Exchange(code, name, request.Serialize(), false);
  reply.Parse(text);
}

bool TQVCom::TestCom(const std::string& url) {
  if (!TestCom_) return false;
  char error[kErrorSize] = {};
  // The error text is dropped: failure shows only as false, and the speed figure keeps its old
  // value.
  if (!TestCom_(url.c_str(), static_cast<int32_t>(url.size()), error)) return false;
  ReadSpeed();
  return true;
}

std::string TQVCom::GetSpeed() {
  if (speed_ < 0) return "";
  // For example, 12345 gives "12" and "3", so "12.3KB"; a negative figure, including the initial
  // -1, gives "".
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
  ReplyBuffer out(Free_);  // no failure result: whatever comes back goes back
  int32_t result = RequestUrl_(address.c_str(), data.c_str(), out.Out());
  // A returned buffer is copied even when the result is non-zero, so reply can change while the
  // method returns false; only a missing buffer leaves it unchanged.
  if (!out.Get()) return false;
  reply = out.Text();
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
  ReplyBuffer out(Free_);
  // The arguments go in a different order from the parameters: third, then first and second,
  // around the constants 1, 0 and 0.
  if (!HttpCom_(1, third.c_str(), first.c_str(), second.c_str(), 0, 0, out.Out(), &length, text)) {
    out.Forget();
    error = ErrorText(text);
    return false;
  }
  // Copied by the reported length, so the reply may hold NUL bytes.
  reply = out.Copy(length);
  ReadSpeed();
  return true;
}

void TQVCom::GetIni(const std::string& name, TIni& ini) {
  char error[kErrorSize] = {};
  int32_t length = 0;
  ReplyBuffer out(Free_);
  // The same entry as GetFile, always with flag false; the bytes are loaded as an INI text.
  if (!GetFile_(name.c_str(), out.Out(), &length, false, error)) out.Failed(error);
  ini.LoadFromStream(out.Copy(length));
  ReadSpeed();
}

void TQVCom::GetFile(const std::string& name, std::string& content, bool flag) {
  char error[kErrorSize] = {};
  int32_t length = 0;
  ReplyBuffer out(Free_);
  if (!GetFile_(name.c_str(), out.Out(), &length, flag, error)) out.Failed(error);
  content = out.Copy(length);
  ReadSpeed();
}

void TQVCom::Com(int code, const std::string& name, const std::string& data, std::string& reply) {
  char error[kErrorSize] = {};
  int32_t length = 0;
  ReplyBuffer out(Free_);
  if (!Com_(code, name.c_str(), data.c_str(), static_cast<int32_t>(data.size()), out.Out(), &length, error))
    out.Failed(error);
  reply = out.Copy(length);
  ReadSpeed();
}

std::string TQVCom::GetCert(const std::string& name) {
  char error[kErrorSize] = {};
  int32_t length = 0;
  ReplyBuffer out(Free_);
  if (!GetCert_(name.c_str(), out.Out(), &length, error)) out.Failed(error);
  return out.Copy(length);
}

bool TQVCom::GetDoubleCert(const std::string& name, std::string& first, std::string& second, std::string& third) {
  if (!GetDoubleCert_) return false;
  char error[kErrorSize] = {};
  std::array<int32_t, 3> length{};
  ReplyBuffer a(Free_), b(Free_), c(Free_);
  // On failure a and b are dropped and c throws, so no output is assigned.
  if (!GetDoubleCert_(name.c_str(), a.Out(), &length[0], b.Out(), &length[1], c.Out(), &length[2], error)) {
    a.Forget();
    b.Forget();
    c.Failed(error);
  }
  // All three copies are made before any output is assigned, so a throw while copying leaves
  // first, second and third unchanged.
  std::string copies[] = {a.Copy(length[0]), b.Copy(length[1]), c.Copy(length[2])};
  // Back in the order they came.
  a.Release();
  b.Release();
  c.Release();
  first = std::move(copies[0]);
  second = std::move(copies[1]);
  third = std::move(copies[2]);
  return true;
}

std::string TQVCom::CertCall(CertLoginFn entry, const std::string& first, const std::string& second,
                             const std::string& request) {
  char error[kErrorSize] = {};
  ReplyBuffer out(Free_);
  // CertLogin and SetCertRelation share this signature and differ only in the entry passed; second
  // is sent with its length.
  if (!entry(first.c_str(), second.c_str(), static_cast<int32_t>(second.size()), request.c_str(), out.Out(), error))
    out.Failed(error);
  return out.Text();
}

void TQVCom::CertLogin(const std::string& first, const std::string& second, TIniPlus& request, TIniPlus& reply) {
  reply.LoadStream(CertCall(CertLogin_, first, second, request.ToStream()), false);
}

void TQVCom::SetCertRelation(const std::string& first, const std::string& second, TIniPlus& request, TIniPlus& reply) {
  reply.LoadStream(CertCall(SetCertRelation_, first, second, request.ToStream()), false);
}

bool TQVCom::DataToProperty(const std::string& first, const std::string& second,
                            std::map<std::string, std::string>& record) {
  ReplyBuffer out(Free_);  // no failure result: whatever comes back goes back
  // The entry's return value is ignored; only whether a buffer came back decides the result.
  DataToProperty_(first.c_str(), static_cast<int32_t>(first.size()), second.c_str(), out.Out());
  if (!out.Get()) return false;
  RecordText::ParseRecord(out.Get(), record, " ;");
  return true;
}

std::string TQVCom::CofaceExchange(int code, const std::string& first, const std::string& request,
                                   const std::string& second) {
  char error[kErrorSize] = {};
  ReplyBuffer out(Free_);
  if (!CofaceCom_(code, first.c_str(), request.c_str(), second.c_str(), out.Out(), error)) out.Failed(error);
  // The speed is read only after success, and after the reply has been copied.
  std::string reply = out.Text();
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
  // Cleared first, so after a throw reply is empty rather than unchanged; the only value returned
  // is true, since failure throws.
  reply.clear();
  char error[kErrorSize] = {};
  int32_t length = 0;
  ReplyBuffer out(Free_);
  if (!CommString_(code, first.c_str(), second.c_str(), out.Out(), &length, error)) out.Failed(error);
  reply = out.Copy(length);
  ReadSpeed();
  return true;
}

void TQVCom::InitThreadGlobalData() { InitThreadGlobalData(creatingThread_); }

void TQVCom::InitThreadGlobalData(unsigned long threadId) {
  char error[kThreadErrorSize] = {};
  // This entry's error buffer is 128 bytes, and the read is bounded by the same size.
  if (!InitThreadGlobalData_(static_cast<uint32_t>(threadId), error)) ThrowError(error, kThreadErrorSize);
}

bool TQVCom::ReadSvrFiles(std::vector<std::string>& names, std::vector<std::string>& contents) {
  if (names.empty()) return false;
  // The library finds the names again in the joined text: a NUL would end
  // that text early and " ;" would split a name in two, and either would
  // make it hand back an array of another length than the list.
  for (const std::string& name : names)
    if (name.find('\0') != std::string::npos || name.find(" ;") != std::string::npos)
      throw TException("A server file name may not hold a NUL byte or \" ;\".");
  std::string joined = RecordText::JoinEscaped(names, " ;", false);
  // The release needs the element count, and this count is found the way the library splits the
  // names, so both sides agree on the array's length.
  const int32_t count = NamesInJoinedText(joined);
  char error[kErrorSize] = {};
  // The array goes back through its own entry, with the number of texts it holds.
  LibraryBuffer<char*> array([this, count](char** texts) { FreeArray_(texts, count); });
  if (!ReadSvrFiles_(joined.c_str(), array.Out(), error)) {
    array.Forget();
    ThrowError(error);
  }
  // A successful call without an array still appends one "" per name, and a null element becomes
  // "" too; contents is appended to, never cleared.
  for (int32_t i = 0; i < count; ++i) contents.push_back(array ? ToNul(array.Get()[i]) : std::string());
  return true;
}

std::string TQVCom::NeedRenewCert(const std::string& name) {
  if (!NeedRenewCert_) return "";
  char result[kResultSize] = {};
  char error[kErrorSize] = {};
  // An empty text and 0 are the fixed second and third arguments.
  if (!NeedRenewCert_(name.c_str(), "", 0, result, error)) ThrowError(error);
  // Bounded by the result buffer's size in case the library fills it without a NUL.
  return std::string(result, strnlen(result, kResultSize));
}
