/*
 * Answers the module's calls to numbered entries of a library registered by ordinal only. Each
 * entry records its arguments as text, checks the caller's conventions (error buffers zeroed, out
 * pointers null, out lengths 0) and notes any breach in Faults, then takes the next Answer queued
 * for its ordinal; entry 22 asks the CommHandler instead. Buffers and arrays handed out are
 * tracked, so releases through entries 5 and 28 are logged and checked, and Outstanding counts
 * what the caller still holds. All of it lives in one State that the registered reset replaces.
 */
#include "client/revav/revav.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "client/support/bookkeeping.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace kst_client::revav {
namespace {

constexpr size_t kErrorSize = 256;
// The error buffer size of entry 29; the other entries take 256 bytes.
constexpr size_t kThreadErrorSize = 128;
constexpr size_t kResultSize = 256;

// The array of entry 27: one text per name.
struct Array {
  // The texts, one per name, empty where the answer has none; items holds a NUL-terminated copy of
  // each, and pointers is the array handed out, pointing into items.
  std::vector<std::string> texts;
  std::vector<std::unique_ptr<char[]>> items;
  std::unique_ptr<char*[]> pointers;
  bool left = false;  // left in the out slot by a failed call: never to be given back
};

struct State {
  std::map<int, std::deque<Answer>> queued;
  CommHandler handler;
  int32_t speed = 0;
  support::CallLog<Call, &Call::ordinal> calls;
  std::vector<Release> releases;
  std::vector<std::string> faults;
  support::BufferLedger buffers;        // handed out through an out pointer
  std::map<const void*, Array> arrays;  // handed out by entry 27
};

State& S() {
  static State state;
  return state;
}

const bool registered = kst::RegisterReset("revav", [] { S() = State{}; });

void Fault(int ordinal, const std::string& what) {
  // Each fault reads "entry N: what", e.g. "entry 11: null text".
  S().faults.push_back("entry " + std::to_string(ordinal) + ": " + what);
}

std::string Text(int ordinal, const char* text) {
  if (!text) {
    // A null text is logged as empty and faulted; the call goes on.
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
  // Length bytes are copied as they are, embedded NULs included.
  return std::string(text, static_cast<size_t>(length));
}

std::string Num(long long n) { return std::to_string(n); }
std::string Flag(bool b) { return b ? "1" : "0"; }

void Record(int ordinal, std::vector<std::string> args) { S().calls.Add(Call{ordinal, std::move(args)}); }

// The caller zeroes the error text (and the result buffer of entry 30).
bool CheckZeroed(int ordinal, const char* buffer, size_t size) {
  if (!buffer) {
    Fault(ordinal, "null error or result buffer");
    return false;
  }
  // Only a null buffer returns false; a nonzero byte is faulted once, and the call goes on.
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
  // A pointer not set to null is faulted, then overwritten if the answer gives a buffer for it.
  if (*buffer) Fault(ordinal, "out pointer not set to null");
  if (has_length && *length != 0) Fault(ordinal, "out length not set to 0");
  return true;
}

Answer Next(int ordinal) {
  auto& queue = S().queued[ordinal];
  // queued[ordinal] creates an empty queue on first use; an entry with nothing queued fails with
  // code -1 and a message naming it. Answers are used first in, first out.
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

// An out slot: a buffer pointer and, for most entries, its length.
struct Out {
  char** buffer = nullptr;
  int32_t* length = nullptr;
};

// Output `index` of the answer into the slot, when it has one. `left`: the
// call failed and leaves the pointer behind anyway; the buffer stays the
// library's.
void Give(const Answer& answer, size_t index, Out out, bool left = false) {
  // An answer with fewer buffers than slots leaves the extra slots as the caller set them.
  if (!out.buffer || index >= answer.buffers.size()) return;
  const std::string& bytes = answer.buffers[index];
  *out.buffer = left ? S().buffers.LeaveBehind(bytes) : S().buffers.HandOut(bytes);
  if (out.length) *out.length = static_cast<int32_t>(bytes.size());
}

void WriteText(char* target, size_t size, const std::string& text, bool overfill) {
  if (target && overfill) {
    // Overfill writes all `size` bytes with no NUL: "bad" into 256 bytes gives "bad" and 253 '#'.
    for (size_t i = 0; i < size; ++i) target[i] = i < text.size() ? text[i] : '#';
    return;
  }
  support::WriteErrorText(target, size, text);
}

// The answer of an entry with a bool result: its outputs into the slots and
// true, or its error text and false. A failure that has outputs leaves them
// in the slots, as a misbehaving library does.
bool Reply(const Answer& answer, char* error, std::initializer_list<Out> outs, size_t error_size = kErrorSize) {
  size_t index = 0;
  // Slots take the answer's buffers in order, before the result is known; on failure they are left
  // behind.
  for (const Out& out : outs) Give(answer, index++, out, !answer.ok);
  if (answer.ok) return true;
  WriteText(error, error_size, answer.error, answer.overfill_error);
  return false;
}

// ---- the entries ----

void Free(void* buffer) {
  std::string content;
  switch (S().buffers.Take(buffer, std::nullopt, &content)) {
    case support::BufferLedger::Outcome::kReleased:
      S().releases.push_back(Release{5, content, 1});
      return;
    case support::BufferLedger::Outcome::kNull:
      Fault(5, "null buffer released");
      return;
    case support::BufferLedger::Outcome::kLeftByFailure:
      // A buffer left by a failed call is logged as released and also faulted.
      S().releases.push_back(Release{5, content, 1});
      Fault(5, "buffer left by a failed call released");
      return;
    default:
      Fault(5, "unknown or already released buffer");
  }
}

bool TestCom(const char* text, int32_t length, char* error) {
  Record(7, {Text(7, text, length), Num(length)});
  CheckZeroed(7, error, kErrorSize);
  return Reply(Next(7), error, {});
}

bool GetFile(const char* name, char** buffer, int32_t* length, bool flag, char* error) {
  Record(11, {Text(11, name), Flag(flag)});
  CheckZeroed(11, error, kErrorSize);
  // A null out pointer returns before Next, so the queued answer stays for the next call; the call
  // itself is already recorded.
  if (!CheckOut(11, buffer, length, true)) return false;
  return Reply(Next(11), error, {{buffer, length}});
}

bool Com(int32_t code, const char* name, const char* data, int32_t data_length, char** buffer, int32_t* length,
         char* error) {
  Record(13, {Num(code), Text(13, name), Text(13, data, data_length), Num(data_length)});
  CheckZeroed(13, error, kErrorSize);
  if (!CheckOut(13, buffer, length, true)) return false;
  return Reply(Next(13), error, {{buffer, length}});
}

bool GetCert(const char* name, char** buffer, int32_t* length, char* error) {
  Record(14, {Text(14, name)});
  CheckZeroed(14, error, kErrorSize);
  if (!CheckOut(14, buffer, length, true)) return false;
  return Reply(Next(14), error, {{buffer, length}});
}

bool CertCall(int ordinal, const char* first, const char* second, int32_t second_length, const char* request,
              char** buffer, char* error) {
  Record(ordinal,
         {Text(ordinal, first), Text(ordinal, second, second_length), Num(second_length), Text(ordinal, request)});
  CheckZeroed(ordinal, error, kErrorSize);
  // Entries 15 and 16 give a buffer without a length.
  if (!CheckOut(ordinal, buffer)) return false;
  return Reply(Next(ordinal), error, {{buffer}});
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
  return Reply(Next(20), error, {{buffer, length}});
}

int32_t GetSpeed() {
  Record(21, {});
  // The figure from SetSpeed, 0 until it is set.
  return S().speed;
}

bool Comm(int32_t code, const char* name, const char* request, char** buffer, char* error, bool flag) {
  CommRequest r{code, Text(22, name), Text(22, request), flag};
  Record(22, {Num(code), r.name, r.request, Flag(flag)});
  CheckZeroed(22, error, kErrorSize);
  if (!CheckOut(22, buffer)) return false;
  std::string reply, message = "REVav: no host answers the exchange.";
  // Calling a copy keeps the handler alive if it calls SetCommHandler while it runs; replacing
  // S().handler in place would destroy the function being called.
  CommHandler handler = S().handler;  // a copy: the handler may replace itself
  bool ok = false;
  if (handler) {
    // With a handler, its own message is written on failure, even an empty one.
    message.clear();
    ok = handler(r, reply, message);
  }
  if (!ok) {
    WriteText(error, kErrorSize, message, false);
    return false;
  }
  *buffer = S().buffers.HandOut(reply);
  return true;
}

int32_t DataToProperty(const char* first, int32_t first_length, const char* second, char** buffer) {
  Record(23, {Text(23, first, first_length), Num(first_length), Text(23, second)});
  if (!CheckOut(23, buffer)) return 0;
  Answer a = Next(23);
  Give(a, 0, {buffer});  // no failure result: whatever it gives is the caller's to give back
  return a.ok ? 1 : 0;
}

bool CofaceCom(int32_t code, const char* first, const char* request, const char* second, char** buffer, char* error) {
  Record(25, {Num(code), Text(25, first), Text(25, request), Text(25, second)});
  CheckZeroed(25, error, kErrorSize);
  if (!CheckOut(25, buffer)) return false;
  return Reply(Next(25), error, {{buffer}});
}

bool CommString(int32_t code, const char* first, const char* second, char** buffer, int32_t* length, char* error) {
  Record(26, {Num(code), Text(26, first), Text(26, second)});
  CheckZeroed(26, error, kErrorSize);
  if (!CheckOut(26, buffer, length, true)) return false;
  return Reply(Next(26), error, {{buffer, length}});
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
  // A failure with texts leaves an array behind, as a misbehaving library does.
  if (!a.ok && a.buffers.empty()) return Reply(a, error, {});
  size_t count = 1;
  // One name more than the " ;" separators: "a ;b ;c" gives 3, and an empty list still gives 1.
  for (size_t at = names.find(" ;"); at != std::string::npos; at = names.find(" ;", at + 2)) ++count;
  Array made;
  // A failed answer with texts still gives an array, marked as left.
  made.left = !a.ok;
  made.texts.resize(count);
  made.pointers = std::make_unique<char*[]>(count);
  for (size_t i = 0; i < count; ++i) {
    // Names beyond the answer's texts get empty texts; texts beyond the names are dropped.
    if (i < a.buffers.size()) made.texts[i] = a.buffers[i];
    made.items.push_back(std::make_unique<char[]>(made.texts[i].size() + 1));
    std::memcpy(made.items[i].get(), made.texts[i].c_str(), made.texts[i].size() + 1);
    made.pointers[i] = made.items[i].get();
  }
  *array = made.pointers.get();
  // Moving the unique_ptrs keeps the arrays where they are, so the pointer handed out stays valid
  // as the map key.
  S().arrays.emplace(*array, std::move(made));
  return Reply(a, error, {});
}

int32_t FreeArray(char** array, int32_t count) {
  State& s = S();
  auto it = s.arrays.find(array);
  if (it == s.arrays.end()) {
    Fault(28, "unknown or already released array");
    return 0;
  }
  const std::vector<std::string>& texts = it->second.texts;
  std::string joined;
  // Texts joined by "|", e.g. "a|b"; the release holds the caller's count, not the array's.
  for (size_t i = 0; i < texts.size(); ++i) joined += (i ? "|" : "") + texts[i];
  s.releases.push_back(Release{28, joined, count});
  // A left array is logged but not erased, so releasing it again faults the same way; Outstanding
  // leaves it out.
  if (it->second.left) {
    Fault(28, "array left by a failed call released");
    return 0;
  }
  // A wrong count is faulted, but the array is still released.
  if (count != static_cast<int32_t>(texts.size())) Fault(28, "count differs from the number of texts");
  s.arrays.erase(it);
  return 1;
}

bool InitThreadGlobalData(uint32_t thread_id, char* error) {
  Record(29, {Num(thread_id)});
  CheckZeroed(29, error, kThreadErrorSize);
  return Reply(Next(29), error, {}, kThreadErrorSize);
}

bool NeedRenewCert(const char* name, const char* empty, int32_t zero, char* result, char* error) {
  Record(30, {Text(30, name), Text(30, empty), Num(zero)});
  CheckZeroed(30, error, kErrorSize);
  // The result buffer must exist: without it the call ends before consuming an answer.
  if (!CheckZeroed(30, result, kResultSize)) return false;
  Answer a = Next(30);
  if (!a.ok) return Reply(a, error, {});
  // On success the first text, if any, goes into the result; an answer without texts leaves it
  // zeroed.
  if (!a.buffers.empty()) WriteText(result, kResultSize, a.buffers[0], false);
  return true;
}

bool GetDoubleCert(const char* name, char** buffer1, int32_t* length1, char** buffer2, int32_t* length2, char** buffer3,
                   int32_t* length3, char* error) {
  Record(31, {Text(31, name)});
  CheckZeroed(31, error, kErrorSize);
  // Checked in order and stopped at the first null slot, so later slots are not checked.
  if (!CheckOut(31, buffer1, length1, true) || !CheckOut(31, buffer2, length2, true) ||
      !CheckOut(31, buffer3, length3, true))
    return false;
  return Reply(Next(31), error, {{buffer1, length1}, {buffer2, length2}, {buffer3, length3}});
}

int32_t RequestUrl(const char* url, const char* data, char** buffer) {
  Record(33, {Text(33, url), Text(33, data)});
  // A null out pointer gives -1 without consuming an answer; an unscripted call also gives -1,
  // from Next.
  if (!CheckOut(33, buffer)) return -1;
  Answer a = Next(33);
  Give(a, 0, {buffer});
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
  // Entries are found by ordinal only, as each name is empty.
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
  // Ordinals in `missing` are dropped, so a test can present a library without those entries.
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

Answer FailureLeaving(std::string error, std::vector<std::string> left) {
  // The buffers of such a failure are left in the slots by Reply, and giving them back through
  // Free is faulted.
  Answer answer = Failure(std::move(error));
  answer.buffers = std::move(left);
  return answer;
}

Answer Result(int32_t code, std::vector<std::string> buffers) {
  Answer answer = Success(std::move(buffers));
  answer.code = code;
  return answer;
}

void SetCommHandler(CommHandler handler) { S().handler = std::move(handler); }

void SetSpeed(int32_t figure) { S().speed = figure; }

const std::vector<Call>& Calls() { return S().calls.All(); }

std::vector<Call> CallsOf(int ordinal) { return S().calls.Of(ordinal); }

const std::vector<Release>& Releases() { return S().releases; }

int Outstanding() {
  int arrays = 0;
  // Arrays left by a failed call are not counted: the caller is not to give them back.
  for (const auto& [pointer, array] : S().arrays) arrays += !array.left;
  return S().buffers.Outstanding() + arrays;
}

const std::vector<std::string>& Faults() { return S().faults; }

}  // namespace kst_client::revav
