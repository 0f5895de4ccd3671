#include "client/tally/tally.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "client/tally/tally_file.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace kst_client::tally {
namespace {

constexpr size_t kErrorSize = 128;
constexpr size_t kKeySize = 1024;
constexpr size_t kValueSize = 8;

struct State {
  Counters counters;
  std::vector<Call> calls;
  std::set<char*> live;  // buffers handed out by 6 and 7
  std::map<int, std::string> failures;
};

State& S() {
  static State state;
  return state;
}

void ReleaseAll() {
  for (char* p : S().live) delete[] p;
  S() = State{};
}

const bool registered = kst::RegisterReset("client tally", &ReleaseAll);

std::string Arg(const char* s) { return s ? s : ""; }

Call& Record(int ordinal, const char* path) {
  Call& call = S().calls.emplace_back();
  call.ordinal = ordinal;
  call.path = Arg(path);
  return call;
}

void SetError(char* error, std::string_view message) {
  if (!error) return;
  size_t n = std::min(message.size(), kErrorSize - 1);
  std::memcpy(error, message.data(), n);
  error[n] = '\0';
}

// The injected failure of an ordinal, if any.
const std::string* Failure(int ordinal) {
  auto it = S().failures.find(ordinal);
  return it == S().failures.end() ? nullptr : &it->second;
}

char* HandOut(const std::string& text) {
  char* buffer = new char[text.size() + 1];
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  S().live.insert(buffer);
  ++S().counters.buffers_handed_out;
  return buffer;
}

std::string Extension(std::string_view path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("\\/");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// ---- the exported entries; none lets an exception out ----

void Init() { ++S().counters.init_calls; }

void Unused() { ++S().counters.unused_entry_calls; }

void FreeBuffer(char* buffer) {
  if (!buffer) return;
  if (S().live.erase(buffer) == 0) {
    ++S().counters.bad_releases;
    return;
  }
  delete[] buffer;
  ++S().counters.buffers_released;
}

bool ReadFile(const char* path, char** out, const char* key, char* error, const char* sys, const char* extra,
              int version) {
  try {
    Call& call = Record(6, path);
    call.sys = Arg(sys);
    call.type = Arg(extra);
    call.version = version;
    call.key_given = key && *key;
    if (const std::string* fail = Failure(6)) return SetError(error, *fail), false;
    if (!path || !out) return SetError(error, "invalid argument"), false;
    std::string bytes, content, message;
    if (!ReadWholeFile(path, &bytes, &message) || !DecodeContent(bytes, Arg(key), &content, &message))
      return SetError(error, message), false;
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
    if (Failure(7) || !path || !out || Extension(path) != "BEF") return false;
    std::string bytes, message;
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
    call.owner = Arg(owner);
    call.sys = Arg(sys);
    call.type = Arg(type);
    call.version = version;
    call.key_given = key && *key;
    if (const std::string* fail = Failure(8)) return SetError(error, *fail), false;
    if (!path || !*path || !data) return SetError(error, "invalid argument"), false;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", version);
    DataFile file;
    file.version = digits;
    file.type = Arg(type);
    file.sys = Arg(sys);
    file.owner = Arg(owner);
    file.key = Arg(key);
    file.content = data;
    std::string message;
    if (!WriteDataFile(path, file, &message)) return SetError(error, message), false;
    return true;
  } catch (...) {
    SetError(error, "internal error");
    return false;
  }
}

bool GetKeyData(const char* path, const char* owner, char* key, int* length, char* error) {
  try {
    Record(12, path).owner = Arg(owner);
    if (const std::string* fail = Failure(12)) return SetError(error, *fail), false;
    if (!path || !key || !length) return SetError(error, "invalid argument"), false;
    std::string bytes, material, message;
    if (!ReadWholeFile(path, &bytes, &message) || !DecodeKeyMaterial(bytes, Arg(owner), &material, &message))
      return SetError(error, message), false;
    std::memcpy(key, material.data(), std::min(material.size(), kKeySize));
    *length = static_cast<int>(material.size());
    OPENSSL_cleanse(material.data(), material.size());
    return true;
  } catch (...) {
    SetError(error, "internal error");
    return false;
  }
}

int GetHeadFld(const char* path, const char* field, char* value) {
  try {
    Record(13, path).field = Arg(field);
    if (Failure(13) || !path || !field || !value) return 0;
    std::string bytes, message;
    if (!ReadWholeFile(path, &bytes, &message)) return 0;
    std::optional<std::string> found = HeaderField(bytes, field);
    if (!found || found->empty()) return 0;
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

const Counters& GetCounters() { return S().counters; }

const std::vector<Call>& Calls() { return S().calls; }

void FailEntry(int ordinal, std::string message) { S().failures[ordinal] = std::move(message); }

}  // namespace kst_client::tally
