// What every stand-in of a client library keeps the same way: the error text
// it writes into the caller's buffer, the entries a test tells to fail, the
// calls it saw, and the buffers it hands out until the caller gives them back.
//
// A stand-in holds these in its process state; assigning a fresh state (the
// process reset) frees whatever buffers are still handed out.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kst_client::support {

// Writes at most size - 1 bytes of the text and a NUL into the caller's
// buffer; a null buffer (or a size of 0) is left alone.
void WriteErrorText(char* buffer, size_t size, std::string_view text);

// An argument as the library received it: a null text is "", and so is a
// text passed with a length of 0 or less.
std::string Text(const char* text);
std::string Bytes(const void* data, long long length);

// Entries told to fail, each with the error text it writes (none: it fails
// without writing one).
class Failures {
 public:
  void Set(int entry, std::optional<std::string> text = std::nullopt) { failing_[entry] = std::move(text); }
  void Clear() { failing_.clear(); }
  bool Has(int entry) const { return failing_.count(entry) > 0; }
  // The entry's failure, or null when it is not told to fail.
  const std::optional<std::string>* Find(int entry) const;
  // True when the entry is told to fail; its error text, if it has one, is
  // written into the caller's buffer of `size` bytes.
  bool Inject(int entry, char* error, size_t size) const;

 private:
  std::map<int, std::optional<std::string>> failing_;
};

// The calls of a library's entries in order; `Key` names the member that
// tells the entry (its ordinal or its name).
template <class Call, auto Key>
class CallLog {
 public:
  Call& Add(Call call) { return calls_.emplace_back(std::move(call)); }
  const std::vector<Call>& All() const { return calls_; }
  void Clear() { calls_.clear(); }
  template <class K>
  std::vector<Call> Of(const K& entry) const {
    std::vector<Call> of;
    for (const Call& c : calls_)
      if (c.*Key == entry) of.push_back(c);
    return of;
  }
  template <class K>
  int Count(const K& entry) const {
    int n = 0;
    for (const Call& c : calls_) n += c.*Key == entry;
    return n;
  }

 private:
  std::vector<Call> calls_;
};

// One call of an entry known by its ordinal, with its arguments as texts.
struct Call {
  int ordinal = 0;
  std::vector<std::string> args;
};

struct BufferCounts {
  int handed_out = 0;     // buffers given to the caller
  int released = 0;       // given back once, through their own entry
  int bad_releases = 0;   // an unknown pointer, a second release, the wrong entry, a buffer left by a failure
  int null_releases = 0;  // null given back
  int outstanding() const { return handed_out - released; }
};

// Bytes a library holds, wiped before they are freed (they may hold keys and
// passwords): the one form a buffer it hands out takes, so a text the
// library keeps can be handed out as it is, without a copy.
using SharedBytes = std::shared_ptr<const std::string>;
SharedBytes MakeSharedBytes(std::string bytes);

// Buffers a library hands out: each holds the bytes and a NUL after them,
// and is the library's until it is given back once. Released and forgotten
// buffers are wiped before they are freed.
class BufferLedger {
 public:
  enum class Outcome { kReleased, kNull, kUnknown, kWrongEntry, kLeftByFailure };

  // `entry`: the entry the buffer belongs to (the one that made it, or the
  // one that must take it back). The bytes are copied.
  char* HandOut(std::string_view bytes, int entry = 0);
  // The bytes themselves are handed out, not a copy: the caller reads the
  // buffer, never writes into it, and they stay alive (and unwiped) while
  // either the ledger or the library holds them. Bytes already handed out
  // and not yet given back are copied, so no two buffers share an address.
  char* HandOut(SharedBytes bytes, int entry = 0);
  // A buffer that a failed call leaves in an out slot: it stays the
  // library's, is not counted as handed out, and giving it back is a fault.
  char* LeaveBehind(std::string_view bytes);

  // Takes a buffer back; `through` (when given) is the entry that must be
  // the buffer's own. Only kReleased frees it. The bytes of a buffer the
  // ledger knows are copied to `content` (when given).
  Outcome Take(const void* buffer, std::optional<int> through = std::nullopt, std::string* content = nullptr);

  const BufferCounts& Counts() const { return counts_; }
  int Outstanding() const { return counts_.outstanding(); }
  // Buffers of the entry given back.
  int ReleasedOf(int entry) const;

 private:
  struct Held {
    SharedBytes bytes;
    int entry = 0;
    bool left = false;
  };
  char* Keep(SharedBytes bytes, int entry, bool left);

  std::map<const void*, Held> held_;
  std::map<int, int> released_of_;
  BufferCounts counts_;
};

}  // namespace kst_client::support
