/*
 * Implements the shared bookkeeping: bounded error-text writes, argument texts, the table of
 * injected failures and the ledger of handed-out buffers. BufferLedger keys each buffer by the
 * address it returns and keeps its SharedBytes alive in held_ until Take releases it, counting
 * every outcome of a release. Bytes made by MakeSharedBytes are wiped with OPENSSL_cleanse when
 * their last owner lets go.
 */
#include "client/support/bookkeeping.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace kst_client::support {

void WriteErrorText(char* buffer, size_t size, std::string_view text) {
  // Size 0 must stop here, because size - 1 would wrap around to the largest size_t.
  if (!buffer || size == 0) return;
  // Example: "too long" into a 5-byte buffer copies min(8, 4) = 4 bytes and puts the NUL at index
  // 4, which gives "too ".
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

std::string Bytes(const void* data, long long length) {
  // A negative length is ruled out first, because the cast to size_t would turn it into a huge
  // count.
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
  // A failure set without a text still counts as injected; the caller's buffer is then left as it
  // was.
  if (*failure) WriteErrorText(error, size, **failure);
  return true;
}

SharedBytes MakeSharedBytes(std::string bytes) {
  return SharedBytes(new std::string(std::move(bytes)), [](const std::string* held) {
    // The whole capacity: a text that shrank leaves its old bytes behind.
    OPENSSL_cleanse(const_cast<char*>(held->data()), held->capacity());
    delete held;
  });
}

char* BufferLedger::Keep(SharedBytes bytes, int entry, bool left) {
  // Also an empty text gets a buffer of its own, so a buffer never given
  // back shows in the counts: a short text lives in its string object,
  // which the shared pointer keeps at one address.
  char* p = const_cast<char*>(bytes->c_str());
  held_.emplace(p, Held{std::move(bytes), entry, left});
  return p;
}

char* BufferLedger::HandOut(std::string_view bytes, int entry) {
  return HandOut(MakeSharedBytes(std::string(bytes)), entry);
}

char* BufferLedger::HandOut(SharedBytes bytes, int entry) {
  // The copy is needed because std::map::emplace does not insert over an existing key, so a second
  // buffer at the same address would be counted but never recorded.
  if (held_.count(bytes->c_str())) bytes = MakeSharedBytes(*bytes);
  ++counts_.handed_out;
  return Keep(std::move(bytes), entry, false);
}

// Not counted as handed out, so Outstanding ignores it, yet it is kept in held_ so that a later
// Take reports kLeftByFailure rather than kUnknown.
char* BufferLedger::LeaveBehind(std::string_view bytes) { return Keep(MakeSharedBytes(std::string(bytes)), 0, true); }

BufferLedger::Outcome BufferLedger::Take(const void* buffer, std::optional<int> through, std::string* content) {
  if (!buffer) {
    ++counts_.null_releases;
    return Outcome::kNull;
  }
  auto it = held_.find(buffer);
  // The content is copied before the checks, so a release through the wrong entry or of a
  // left-behind buffer still reports its bytes, while an unknown pointer leaves content untouched.
  if (content && it != held_.end()) *content = *it->second.bytes;
  // Nothing is erased on a bad release, so the buffer can still be given back correctly later; a
  // left-behind buffer reports kLeftByFailure even if `through` also differs.
  if (it == held_.end() || it->second.left || (through && *through != it->second.entry)) {
    ++counts_.bad_releases;
    if (it == held_.end()) return Outcome::kUnknown;
    return it->second.left ? Outcome::kLeftByFailure : Outcome::kWrongEntry;
  }
  ++released_of_[it->second.entry];
  ++counts_.released;
  // Erasing drops the ledger's reference; the bytes are wiped and freed once no other holder of
  // the SharedBytes remains.
  held_.erase(it);
  return Outcome::kReleased;
}

int BufferLedger::ReleasedOf(int entry) const {
  auto it = released_of_.find(entry);
  return it == released_of_.end() ? 0 : it->second;
}

}  // namespace kst_client::support
