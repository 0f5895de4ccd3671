// Stand-in for the class library's own 8-bit string (AnsiString).
//
// It holds bytes with a stored length, zero bytes included. The empty string
// holds no buffer at all: its data() is null (c_str() still gives ""), which
// is what a caller of the home library sees for a string never assigned.
#pragma once

#include <string>
#include <string_view>

class AnsiString {
 public:
  AnsiString() = default;
  AnsiString(const char* bytes, int length) : bytes_(bytes && length > 0 ? std::string(bytes, length) : "") {}
  explicit AnsiString(std::string_view bytes) : bytes_(bytes) {}

  // Null for the empty string.
  const char* data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
  const char* c_str() const { return bytes_.c_str(); }
  int Length() const { return static_cast<int>(bytes_.size()); }
  bool IsEmpty() const { return bytes_.empty(); }

  friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.bytes_ == b.bytes_; }

 private:
  std::string bytes_;
};
