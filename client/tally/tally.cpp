/*
 * Serves the finance library's exported entries, reached by ordinal, on top of the data-file
 * routines of tally_file. Every entry follows the same order: it records the call, checks for a
 * failure set by FailEntry, checks its arguments, then reads or writes the file; any exception
 * becomes a false or 0 result. All records, counts, injected failures and handed-out buffers live
 * in one State, which the process-state reset replaces. Text handed out by 6 and 7 stays in the
 * ledger until 5 takes it back.
 */
#include "client/tally/tally.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "client/support/bookkeeping.h"
#include "client/tally/tally_file.h"
#include "platform/process_state.h"
#include "platform/win32/last_error.h"
#include "platform/win32/libraries.h"

namespace kst_client::tally {
namespace {

// Sizes of the buffers the caller passes: 128 for error text, 1024 for key material, 8 for a
// header value.
constexpr size_t kErrorSize = 128;
constexpr size_t kKeySize = 1024;
constexpr size_t kValueSize = 8;

struct State {
  int init_calls = 0;
  int unused_entry_calls = 0;
  std::vector<Call> calls;
  support::BufferLedger buffers;  // handed out by 6 and 7
  support::Failures failures;
  std::map<int, int> failure_reasons;  // ordinal -> errno left as the last error
};

// A function-local static is built on first use, so entries called during static initialization
// still find their State.
State& S() {
  static State state;
  return state;
}

// The reset assigns a fresh State, which drops the recorded calls, the counters and every injected
// failure.
const bool registered = kst::RegisterReset("client tally", [] { S() = State{}; });

using support::Text;

// The reference points into the vector and is valid only until the next emplace_back, so each
// entry fills it in at once.
Call& Record(int ordinal, const char* path) {
  Call& call = S().calls.emplace_back();
  call.ordinal = ordinal;
  call.path = Text(path);
  return call;
}

// Message writes stay within the caller's 128-byte error buffer.
void SetError(char* error, std::string_view message) { support::WriteErrorText(error, kErrorSize, message); }

// A file the system did not let the library read or write: its text, and
// the system's reason left as the last error, as the platform's file calls
// leave it.
bool FileFailed(char* error, std::string_view message) {
  // errno is read first because writing the message could change it before it is turned into the
  // last error.
  const int reason = errno;
  SetError(error, message);
  SetLastError(kst::win32::ErrorFromErrno(reason));
  return false;
}

// True when the ordinal is told to fail; its message goes into `error`.
bool Injected(int ordinal, char* error = nullptr) {
  // Without an injected failure nothing is written. With one, the last error is set only if
  // FailEntry was given a reason.
  if (!S().failures.Inject(ordinal, error, kErrorSize)) return false;
  if (const auto reason = S().failure_reasons.find(ordinal); reason != S().failure_reasons.end())
    SetLastError(kst::win32::ErrorFromErrno(reason->second));
  return true;
}

char* HandOut(const std::string& text) { return S().buffers.HandOut(text); }

// Upper-cases what follows the last dot, and gives "" when that dot sits in a folder name. "x.bef"
// gives "BEF"; "a.d/file" has its dot at 1, before the slash at 3, so it gives "".
std::string Extension(std::string_view path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("\\/");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// ---- the exported entries; none lets an exception out ----

void Init() { ++S().init_calls; }

// Shared by ordinals 2, 3, 4, 9 and 14, so their calls are counted together.
void Unused() { ++S().unused_entry_calls; }

void FreeBuffer(char* buffer) { S().buffers.Take(buffer); }

bool ReadFile(const char* path, char** out, const char* key, char* error, const char* sys, const char* extra,
              int version) {
  try {
    // The call is recorded before any check, so even a refused call shows up in Calls(). The key
    // is kept only as given or not.
    Call& call = Record(6, path);
    call.sys = Text(sys);
    call.type = Text(extra);
    call.version = version;
    call.key_given = key && *key;
    if (Injected(6, error)) return false;
    if (!path || !out) return SetError(error, "invalid argument"), false;
    std::string bytes, content, message;
    // Only a failure of the system goes through FileFailed and sets the last error. A header or
    // cipher failure sets only the message.
    if (!ReadWholeFile(path, &bytes, &message)) return FileFailed(error, message);
    if (!DecodeContent(bytes, Text(key), &content, &message)) return SetError(error, message), false;
    *out = HandOut(content);
    return true;
  } catch (...) {
    SetError(error, "internal error");
    return false;
  }
}

bool ReadBefFile(const char* path, char** out) {
  try {
    Record(7, path);
    // There is no error buffer, so each failure is a bare false. The upper-cased extension makes
    // ".bef" and ".BEF" alike.
    if (Injected(7) || !path || !out || Extension(path) != "BEF") return false;
    std::string bytes, message;
    // A file of the current layout is refused, so only the older headerless text is handed out.
    if (!ReadWholeFile(path, &bytes, &message) || IsDataFile(bytes)) return false;
    *out = HandOut(bytes);
    return true;
  } catch (...) {
    return false;
  }
}

bool SaveFile(const char* path, const char* data, const char* key, char* error, const char* owner, const char* sys,
              const char* type, int version) {
  try {
    Call& call = Record(8, path);
    call.owner = Text(owner);
    call.sys = Text(sys);
    call.type = Text(type);
    call.version = version;
    call.key_given = key && *key;
    if (Injected(8, error)) return false;
    if (!path || !*path || !data) return SetError(error, "invalid argument"), false;
    char digits[16];
    // Version 21 becomes "021". Version 1000 becomes "1000" and -5 becomes "-05", and HeaderOf
    // refuses both as not three digits.
    std::snprintf(digits, sizeof digits, "%03d", version);
    DataFile file;
    file.version = digits;
    file.type = Text(type);
    file.sys = Text(sys);
    file.owner = Text(owner);
    file.key = Text(key);
    std::string message;
    // `data` is passed apart, so the record text is not copied into `file`.
    if (!WriteDataFile(path, file, data, &message)) return FileFailed(error, message);
    return true;
  } catch (...) {
    SetError(error, "internal error");
    return false;
  }
}

bool GetKeyData(const char* path, const char* owner, char* key, int* length, char* error) {
  try {
    Record(12, path).owner = Text(owner);
    if (Injected(12, error)) return false;
    if (!path || !key || !length) return SetError(error, "invalid argument"), false;
    std::string bytes, material, message;
    if (!ReadWholeFile(path, &bytes, &message) || !DecodeKeyMaterial(bytes, Text(owner), &material, &message))
      return SetError(error, message), false;
    // At most 1024 bytes are copied, but *length gets the full size, so a larger value shows the
    // caller it was cut.
    std::memcpy(key, material.data(), std::min(material.size(), kKeySize));
    *length = static_cast<int>(material.size());
    // The local copy of the key material is wiped before it is freed.
    OPENSSL_cleanse(material.data(), material.size());
    return true;
  } catch (...) {
    SetError(error, "internal error");
    return false;
  }
}

int GetHeadFld(const char* path, const char* field, char* value) {
  try {
    Record(13, path).field = Text(field);
    if (Injected(13) || !path || !field || !value) return 0;
    std::string bytes, message;
    if (!ReadWholeFile(path, &bytes, &message)) return 0;
    std::optional<std::string> found = HeaderField(bytes, field);
    if (!found || found->empty()) return 0;
    // "LOCALINFO" copies 8 bytes with no NUL and returns 9. "021" copies 3 bytes plus a NUL and
    // returns 3.
    size_t n = std::min(found->size(), kValueSize);
    std::memcpy(value, found->data(), n);
    if (n < kValueSize) value[n] = '\0';
    return static_cast<int>(found->size());
  } catch (...) {
    return 0;
  }
}

}  // namespace

void Register() {
  using kst::libraries::Entry;
  // Entries are bound by ordinal alone, with no names. Ordinals 10 and 11 are not in the table.
  kst::libraries::Register(kFileName, {
                                          Entry("", 1, &Init),
                                          Entry("", 2, &Unused),
                                          Entry("", 3, &Unused),
                                          Entry("", 4, &Unused),
                                          Entry("", 5, &FreeBuffer),
                                          Entry("", 6, &ReadFile),
                                          Entry("", 7, &ReadBefFile),
                                          Entry("", 8, &SaveFile),
                                          Entry("", 9, &Unused),
                                          Entry("", 12, &GetKeyData),
                                          Entry("", 13, &GetHeadFld),
                                          Entry("", 14, &Unused),
                                      });
}

Counters GetCounters() {
  const support::BufferCounts& buffers = S().buffers.Counts();
  return Counters{S().init_calls, S().unused_entry_calls, buffers.handed_out, buffers.released, buffers.bad_releases};
}

const std::vector<Call>& Calls() { return S().calls; }

// The message is always set. A zero reason leaves any reason stored for that ordinal by an earlier
// call.
void FailEntry(int ordinal, std::string message, int reason) {
  S().failures.Set(ordinal, std::move(message));
  if (reason) S().failure_reasons[ordinal] = reason;
}

}  // namespace kst_client::tally
