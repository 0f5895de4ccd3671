#include "client/support/bookkeeping.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace kst_client::support {

void WriteErrorText(char* buffer, size_t size, std::string_view text) {
  if (!buffer || size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

std::string Bytes(const void* data, long long length) {
  return data && length > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(length))
                            : std::string();
}

const std::optional<std::string>* Failures::Find(int entry) const {
  auto it = failing_.find(entry);
  return it == failing_.end() ? nullptr : &it->second;
}

bool Failures::Inject(int entry, char* error, size_t size) const {
  const std::optional<std::string>* failure = Find(entry);
  if (!failure) return false;
  if (*failure) WriteErrorText(error, size, **failure);
  return true;
}

void BufferLedger::Wipe::operator()(char* p) const {
  OPENSSL_cleanse(p, size);
  delete[] p;
}

char* BufferLedger::Keep(std::string_view bytes, int entry, bool left) {
  // Also an empty text gets a buffer of its own, so a buffer never given
  // back shows in the counts.
  Held held{std::unique_ptr<char[], Wipe>(new char[bytes.size() + 1], Wipe{bytes.size() + 1}), bytes.size(), entry,
            left};
  std::memcpy(held.bytes.get(), bytes.data(), bytes.size());
  held.bytes[bytes.size()] = '\0';
  char* p = held.bytes.get();
  held_.emplace(p, std::move(held));
  return p;
}

char* BufferLedger::HandOut(std::string_view bytes, int entry) {
  ++counts_.handed_out;
  return Keep(bytes, entry, false);
}

char* BufferLedger::LeaveBehind(std::string_view bytes) { return Keep(bytes, 0, true); }

BufferLedger::Outcome BufferLedger::Take(const void* buffer, std::optional<int> through, std::string* content) {
  if (!buffer) {
    ++counts_.null_releases;
    return Outcome::kNull;
  }
  auto it = held_.find(buffer);
  if (content && it != held_.end()) content->assign(it->second.bytes.get(), it->second.size);
  if (it == held_.end() || it->second.left || (through && *through != it->second.entry)) {
    ++counts_.bad_releases;
    if (it == held_.end()) return Outcome::kUnknown;
    return it->second.left ? Outcome::kLeftByFailure : Outcome::kWrongEntry;
  }
  ++released_of_[it->second.entry];
  ++counts_.released;
  held_.erase(it);
  return Outcome::kReleased;
}

int BufferLedger::ReleasedOf(int entry) const {
  auto it = released_of_.find(entry);
  return it == released_of_.end() ? 0 : it->second;
}

}  // namespace kst_client::support
