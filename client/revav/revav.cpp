#include "client/revav/revav.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace kst_client::revav {
namespace {

constexpr size_t kErrorSize = 256;
constexpr size_t kThreadErrorSize = 128;
constexpr size_t kResultSize = 256;

struct State {
  std::map<int, std::deque<Answer>> queued;
  CommHandler handler;
  int32_t speed = 0;
  std::vector<Call> calls;
  std::vector<Release> releases;
  std::vector<std::string> faults;
  std::map<const void*, std::string> buffers;              // handed out through an out pointer
  std::map<const void*, std::vector<std::string>> arrays;  // handed out by entry 27
};

State& S() {
  static State state;
  return state;
}

void FreeEverything() {
  State& s = S();
  for (auto& [buffer, content] : s.buffers) std::free(const_cast<void*>(buffer));
  for (auto& [array, texts] : s.arrays) {
    char** items = static_cast<char**>(const_cast<void*>(array));
    for (size_t i = 0; i < texts.size(); ++i) std::free(items[i]);
    std::free(items);
  }
  s = State{};
}

const bool reset_registered = kst::RegisterReset("revav", FreeEverything);

void Fault(int ordinal, const std::string& what) {
  S().faults.push_back("entry " + std::to_string(ordinal) + ": " + what);
}

std::string Text(int ordinal, const char* text) {
  if (!text) {
    Fault(ordinal, "null text");
    return {};
  }
  return text;
}

std::string Text(int ordinal, const char* text, int32_t length) {
  if (!text || length < 0) {
    Fault(ordinal, "null text or negative length");
    return {};
  }
  return std::string(text, static_cast<size_t>(length));
}

std::string Num(long long n) { return std::to_string(n); }
std::string Flag(bool b) { return b ? "1" : "0"; }

void Record(int ordinal, std::vector<std::string> args) { S().calls.push_back(Call{ordinal, std::move(args)}); }

// The caller zeroes the error text (and the result buffer of entry 30).
bool CheckZeroed(int ordinal, const char* buffer, size_t size) {
  if (!buffer) {
    Fault(ordinal, "null error or result buffer");
    return false;
  }
  for (size_t i = 0; i < size; ++i)
    if (buffer[i] != 0) {
      Fault(ordinal, "error or result buffer not zeroed");
      break;
    }
  return true;
}

// The caller sets every out pointer to null and every out length to 0.
bool CheckOut(int ordinal, char** buffer, int32_t* length = nullptr, bool has_length = false) {
  if (!buffer || (has_length && !length)) {
    Fault(ordinal, "null out pointer");
    return false;
  }
  if (*buffer) Fault(ordinal, "out pointer not set to null");
  if (has_length && *length != 0) Fault(ordinal, "out length not set to 0");
  return true;
}

Answer Next(int ordinal) {
  auto& queue = S().queued[ordinal];
  if (queue.empty()) {
    Answer none;
    none.ok = false;
    none.code = -1;
    none.error = "REVav: entry " + std::to_string(ordinal) + " has no answer.";
    return none;
  }
  Answer answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

char* HandOut(const std::string& content) {
  char* buffer = static_cast<char*>(std::malloc(content.size() + 1));
  std::memcpy(buffer, content.data(), content.size());
  buffer[content.size()] = 0;
  S().buffers[buffer] = content;
  return buffer;
}

// Output `index` of the answer, when it has one.
void Give(const Answer& answer, size_t index, char** buffer, int32_t* length = nullptr) {
  if (!buffer || index >= answer.buffers.size()) return;
  *buffer = HandOut(answer.buffers[index]);
  if (length) *length = static_cast<int32_t>(answer.buffers[index].size());
}

void WriteText(char* target, size_t size, const std::string& text, bool overfill) {
  if (!target) return;
  if (overfill) {
    for (size_t i = 0; i < size; ++i) target[i] = i < text.size() ? text[i] : '#';
    return;
  }
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(target, text.data(), n);
  target[n] = 0;
}

bool Fail(const Answer& answer, char* error, size_t size = kErrorSize) {
  WriteText(error, size, answer.error, answer.overfill_error);
  return false;
}

// ---- the entries ----

void Free(void* buffer) {
  State& s = S();
  auto it = s.buffers.find(buffer);
  if (it == s.buffers.end()) {
    Fault(5, buffer ? "unknown or already released buffer" : "null buffer released");
    return;
  }
  s.releases.push_back(Release{5, it->second, 1});
  std::free(buffer);
  s.buffers.erase(it);
}

bool TestCom(const char* text, int32_t length, char* error) {
  Record(7, {Text(7, text, length), Num(length)});
  CheckZeroed(7, error, kErrorSize);
  Answer a = Next(7);
  return a.ok ? true : Fail(a, error);
}

bool GetFile(const char* name, char** buffer, int32_t* length, bool flag, char* error) {
  Record(11, {Text(11, name), Flag(flag)});
  CheckZeroed(11, error, kErrorSize);
  if (!CheckOut(11, buffer, length, true)) return false;
  Answer a = Next(11);
  if (!a.ok) return Fail(a, error);
  Give(a, 0, buffer, length);
  return true;
}

bool Com(int32_t code, const char* name, const char* data, int32_t data_length, char** buffer, int32_t* length,
         char* error) {
  Record(13, {Num(code), Text(13, name), Text(13, data, data_length), Num(data_length)});
  CheckZeroed(13, error, kErrorSize);
  if (!CheckOut(13, buffer, length, true)) return false;
  Answer a = Next(13);
  if (!a.ok) return Fail(a, error);
  Give(a, 0, buffer, length);
  return true;
}

bool GetCert(const char* name, char** buffer, int32_t* length, char* error) {
  Record(14, {Text(14, name)});
  CheckZeroed(14, error, kErrorSize);
  if (!CheckOut(14, buffer, length, true)) return false;
  Answer a = Next(14);
  if (!a.ok) return Fail(a, error);
  Give(a, 0, buffer, length);
  return true;
}

bool CertCall(int ordinal, const char* first, const char* second, int32_t second_length, const char* request,
              char** buffer, char* error) {
  Record(ordinal,
         {Text(ordinal, first), Text(ordinal, second, second_length), Num(second_length), Text(ordinal, request)});
  CheckZeroed(ordinal, error, kErrorSize);
  if (!CheckOut(ordinal, buffer)) return false;
  Answer a = Next(ordinal);
  if (!a.ok) return Fail(a, error);
  Give(a, 0, buffer);
  return true;
}

bool CertLogin(const char* first, const char* second, int32_t second_length, const char* request, char** buffer,
               char* error) {
  return CertCall(15, first, second, second_length, request, buffer, error);
}

bool SetCertRelation(const char* first, const char* second, int32_t second_length, const char* request, char** buffer,
                     char* error) {
  return CertCall(16, first, second, second_length, request, buffer, error);
}

bool HttpCom(int32_t one, const char* third, const char* first, const char* second, int32_t zero1, int32_t zero2,
             char** buffer, int32_t* length, char* error) {
  Record(20, {Num(one), Text(20, third), Text(20, first), Text(20, second), Num(zero1), Num(zero2)});
  CheckZeroed(20, error, kErrorSize);
  if (!CheckOut(20, buffer, length, true)) return false;
  Answer a = Next(20);
  if (!a.ok) return Fail(a, error);
  Give(a, 0, buffer, length);
  return true;
}

int32_t GetSpeed() {
  Record(21, {});
  return S().speed;
}

bool Comm(int32_t code, const char* name, const char* request, char** buffer, char* error, bool flag) {
  CommRequest r{code, Text(22, name), Text(22, request), flag};
  Record(22, {Num(code), r.name, r.request, Flag(flag)});
  CheckZeroed(22, error, kErrorSize);
  if (!CheckOut(22, buffer)) return false;
  std::string reply, message = "REVav: no host answers the exchange.";
  CommHandler handler = S().handler;  // a copy: the handler may replace itself
  bool ok = false;
  if (handler) {
    message.clear();
    ok = handler(r, reply, message);
  }
  if (!ok) {
    WriteText(error, kErrorSize, message, false);
    return false;
  }
  *buffer = HandOut(reply);
  return true;
}

int32_t DataToProperty(const char* first, int32_t first_length, const char* second, char** buffer) {
  Record(23, {Text(23, first, first_length), Num(first_length), Text(23, second)});
  if (!CheckOut(23, buffer)) return 0;
  Answer a = Next(23);
  Give(a, 0, buffer);
  return a.ok ? 1 : 0;
}

bool CofaceCom(int32_t code, const char* first, const char* request, const char* second, char** buffer, char* error) {
  Record(25, {Num(code), Text(25, first), Text(25, request), Text(25, second)});
  CheckZeroed(25, error, kErrorSize);
  if (!CheckOut(25, buffer)) return false;
  Answer a = Next(25);
  if (!a.ok) return Fail(a, error);
  Give(a, 0, buffer);
  return true;
}

bool CommString(int32_t code, const char* first, const char* second, char** buffer, int32_t* length, char* error) {
  Record(26, {Num(code), Text(26, first), Text(26, second)});
  CheckZeroed(26, error, kErrorSize);
  if (!CheckOut(26, buffer, length, true)) return false;
  Answer a = Next(26);
  if (!a.ok) return Fail(a, error);
  Give(a, 0, buffer, length);
  return true;
}

// One text per name of the joined list, names separated by " ;".
bool ReadSvrFiles(const char* joined, char*** array, char* error) {
  std::string names = Text(27, joined);
  Record(27, {names});
  CheckZeroed(27, error, kErrorSize);
  if (!array) {
    Fault(27, "null out pointer");
    return false;
  }
  if (*array) Fault(27, "out pointer not set to null");
  Answer a = Next(27);
  if (!a.ok) return Fail(a, error);
  size_t count = 1;
  for (size_t at = names.find(" ;"); at != std::string::npos; at = names.find(" ;", at + 2)) ++count;
  std::vector<std::string> texts(count);
  for (size_t i = 0; i < count && i < a.buffers.size(); ++i) texts[i] = a.buffers[i];
  char** items = static_cast<char**>(std::malloc(count * sizeof(char*)));
  for (size_t i = 0; i < count; ++i) {
    items[i] = static_cast<char*>(std::malloc(texts[i].size() + 1));
    std::memcpy(items[i], texts[i].c_str(), texts[i].size() + 1);
  }
  S().arrays[items] = std::move(texts);
  *array = items;
  return true;
}

int32_t FreeArray(char** array, int32_t count) {
  State& s = S();
  auto it = s.arrays.find(array);
  if (it == s.arrays.end()) {
    Fault(28, "unknown or already released array");
    return 0;
  }
  std::string joined;
  for (size_t i = 0; i < it->second.size(); ++i) joined += (i ? "|" : "") + it->second[i];
  s.releases.push_back(Release{28, joined, count});
  if (count != static_cast<int32_t>(it->second.size())) Fault(28, "count differs from the number of texts");
  for (size_t i = 0; i < it->second.size(); ++i) std::free(array[i]);
  std::free(array);
  s.arrays.erase(it);
  return 1;
}

bool InitThreadGlobalData(uint32_t thread_id, char* error) {
  Record(29, {Num(thread_id)});
  CheckZeroed(29, error, kThreadErrorSize);
  Answer a = Next(29);
  return a.ok ? true : Fail(a, error, kThreadErrorSize);
}

bool NeedRenewCert(const char* name, const char* empty, int32_t zero, char* result, char* error) {
  Record(30, {Text(30, name), Text(30, empty), Num(zero)});
  CheckZeroed(30, error, kErrorSize);
  if (!CheckZeroed(30, result, kResultSize)) return false;
  Answer a = Next(30);
  if (!a.ok) return Fail(a, error);
  if (!a.buffers.empty()) WriteText(result, kResultSize, a.buffers[0], false);
  return true;
}

bool GetDoubleCert(const char* name, char** buffer1, int32_t* length1, char** buffer2, int32_t* length2, char** buffer3,
                   int32_t* length3, char* error) {
  Record(31, {Text(31, name)});
  CheckZeroed(31, error, kErrorSize);
  if (!CheckOut(31, buffer1, length1, true) || !CheckOut(31, buffer2, length2, true) ||
      !CheckOut(31, buffer3, length3, true))
    return false;
  Answer a = Next(31);
  if (!a.ok) return Fail(a, error);
  Give(a, 0, buffer1, length1);
  Give(a, 1, buffer2, length2);
  Give(a, 2, buffer3, length3);
  return true;
}

int32_t RequestUrl(const char* url, const char* data, char** buffer) {
  Record(33, {Text(33, url), Text(33, data)});
  if (!CheckOut(33, buffer)) return -1;
  Answer a = Next(33);
  Give(a, 0, buffer);
  return a.code;
}

// Entries the module binds and never calls.
template <int N>
int32_t Unused() {
  Record(N, {});
  return 0;
}

}  // namespace

void Register(const std::vector<int>& missing) {
  using kst::libraries::Entry;
  std::vector<kst::libraries::Export> table = {
      Entry("", 1, &Unused<1>),
      Entry("", 2, &Unused<2>),
      Entry("", 5, &Free),
      Entry("", 7, &TestCom),
      Entry("", 8, &Unused<8>),
      Entry("", 11, &GetFile),
      Entry("", 13, &Com),
      Entry("", 14, &GetCert),
      Entry("", 15, &CertLogin),
      Entry("", 16, &SetCertRelation),
      Entry("", 17, &Unused<17>),
      Entry("", 18, &Unused<18>),
      Entry("", 19, &Unused<19>),
      Entry("", 20, &HttpCom),
      Entry("", 21, &GetSpeed),
      Entry("", 22, &Comm),
      Entry("", 23, &DataToProperty),
      Entry("", 24, &Unused<24>),
      Entry("", 25, &CofaceCom),
      Entry("", 26, &CommString),
      Entry("", 27, &ReadSvrFiles),
      Entry("", 28, &FreeArray),
      Entry("", 29, &InitThreadGlobalData),
      Entry("", 30, &NeedRenewCert),
      Entry("", 31, &GetDoubleCert),
      Entry("", 32, &Unused<32>),
      Entry("", 33, &RequestUrl),
  };
  std::erase_if(table, [&](const kst::libraries::Export& e) {
    for (int m : missing)
      if (e.ordinal == m) return true;
    return false;
  });
  kst::libraries::Register(kFileName, std::move(table));
}

void Queue(int ordinal, Answer answer) { S().queued[ordinal].push_back(std::move(answer)); }

Answer Success(std::vector<std::string> buffers) {
  Answer answer;
  answer.buffers = std::move(buffers);
  return answer;
}

Answer Failure(std::string error, bool overfill) {
  Answer answer;
  answer.ok = false;
  answer.error = std::move(error);
  answer.overfill_error = overfill;
  return answer;
}

Answer Result(int32_t code, std::vector<std::string> buffers) {
  Answer answer = Success(std::move(buffers));
  answer.code = code;
  return answer;
}

void SetCommHandler(CommHandler handler) { S().handler = std::move(handler); }

void SetSpeed(int32_t figure) { S().speed = figure; }

const std::vector<Call>& Calls() { return S().calls; }

std::vector<Call> CallsOf(int ordinal) {
  std::vector<Call> of;
  for (const Call& c : S().calls)
    if (c.ordinal == ordinal) of.push_back(c);
  return of;
}

const std::vector<Release>& Releases() { return S().releases; }

int Outstanding() { return static_cast<int>(S().buffers.size() + S().arrays.size()); }

const std::vector<std::string>& Faults() { return S().faults; }

}  // namespace kst_client::revav
