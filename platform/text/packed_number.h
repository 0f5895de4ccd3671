// Numbers packed seven bits a byte, low bits first, every byte but the last
// with its high bit set: the lengths and field numbers of texts held packed
// (a list row's texts, a record book's entries). A number below 128 takes one
// byte.
#pragma once

#include <cstddef>
#include <string_view>

namespace kst::text {

// The bytes `n` takes packed.
inline std::size_t PackedNumberSize(std::size_t n) {
  std::size_t bytes = 1;
  for (; n >= 0x80; n >>= 7) ++bytes;
  return bytes;
}

// Writes `n` at `at` (room for PackedNumberSize(n) bytes); returns the byte
// after it.
inline char* PutPackedNumber(char* at, std::size_t n) {
  for (; n >= 0x80; n >>= 7) *at++ = static_cast<char>((n & 0x7F) | 0x80);
  *at++ = static_cast<char>(n);
  return at;
}

// Reads the number at `from[at]`, which the caller wrote whole; `at` moves
// past it.
inline std::size_t ReadPackedNumber(std::string_view from, std::size_t& at) {
  std::size_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(from[at++]);
    n |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return n;
  }
}

}  // namespace kst::text
