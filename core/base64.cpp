#include "core/base64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = 65;

// The value of every byte, built once at compile time: decoding looks up
// each character without branching on its class.
constexpr std::array<unsigned char, 256> kValues = [] {
  std::array<unsigned char, 256> values{};
  values.fill(kNotInAlphabet);
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  return values;
}();

// The two characters of every 12-bit value: a group of three bytes is two
// look-ups instead of four.
constexpr std::array<std::array<char, 2>, 4096> kPairs = [] {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (int v = 0; v < 4096; ++v) pairs[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
  return pairs;
}();

// Decoding a whole group of four characters: each table holds the bits its
// character contributes to the three bytes, laid out so that byte k of the
// result is bits 8k..8k+7 of the sum. A byte outside the alphabet sets
// kInvalid, which no alphabet character reaches.
constexpr std::uint32_t kInvalid = 0x01000000;
struct GroupTables {
  std::array<std::uint32_t, 256> d0, d1, d2, d3;
};
constexpr GroupTables kGroup = [] {
  GroupTables t{};
  for (int c = 0; c < 256; ++c) {
    const std::uint32_t v = kValues[c];
    const bool ok = v < 64;
    t.d0[c] = ok ? v << 2 : kInvalid;
    t.d1[c] = ok ? (v >> 4) | (v & 15) << 12 : kInvalid;
    t.d2[c] = ok ? (v >> 2) << 8 | (v & 3) << 22 : kInvalid;
    t.d3[c] = ok ? v << 16 : kInvalid;
  }
  return t;
}();

// The three bytes of a group of four alphabet characters, or a value with
// kInvalid set.
inline std::uint32_t DecodeGroup(const unsigned char* g) {
  return kGroup.d0[g[0]] | kGroup.d1[g[1]] | kGroup.d2[g[2]] | kGroup.d3[g[3]];
}

// Decodes whole groups from text into out while every character is in the
// alphabet; at most `groups` of them. Returns how many were decoded. Only the
// three bytes of each group are written: a fourth byte is stored ahead only
// once the next group has decoded, so it overwrites it.
int DecodeGroups(const unsigned char* text, unsigned char* out, int groups) {
  int g = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t bits = groups > 0 ? DecodeGroup(text) : kInvalid;
    for (; g + 1 < groups && !(bits & kInvalid); ++g) {
      const std::uint32_t next = DecodeGroup(text + 4 * (g + 1));
      if (next & kInvalid) break;
      std::memcpy(out + 3 * g, &bits, 4);
      bits = next;
    }
  }
  for (; g < groups; ++g) {
    const std::uint32_t bits = DecodeGroup(text + 4 * g);
    if (bits & kInvalid) return g;
    out[3 * g] = static_cast<unsigned char>(bits);
    out[3 * g + 1] = static_cast<unsigned char>(bits >> 8);
    out[3 * g + 2] = static_cast<unsigned char>(bits >> 16);
  }
  return g;
}

}  // namespace

int Base64::IndexOfTAB(unsigned char c) { return kValues[c]; }

int Base64::base64_Encoding(unsigned char* input, int length, char* output, int size) {
  if (!input || length <= 0 || !output) return 0;
  // The full groups that both the input holds and the array has room for.
  const int groups = std::min(length / 3, std::max(size, 0) / 4);
  const unsigned char* in = input;
  char* out = output;
  for (int g = 0; g < groups; ++g, in += 3, out += 4) {
    const unsigned bits = in[0] << 16 | in[1] << 8 | in[2];
    std::memcpy(out, kPairs[bits >> 12].data(), 2);
    std::memcpy(out + 2, kPairs[bits & 0xFFF].data(), 2);
  }
  const int used = 3 * groups;
  int written = 4 * groups;
  const int left = length - used;
  if (left >= 3) return 0;  // out of room for the full groups
  if (left > 0) {
    // The last group gets the same room test as the others: a short array
    // gives 0 instead of being written past its end.
    if (size - written < 4) return 0;
    const unsigned b0 = input[used], b1 = left == 2 ? input[used + 1] : 0;
    output[written++] = kAlphabet[b0 >> 2];
    output[written++] = kAlphabet[(b0 & 3) << 4 | b1 >> 4];
    output[written++] = left == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
    output[written++] = '=';
  }
  if (written < size - 1) output[written] = '\0';
  return written;
}

int Base64::base64_Decoding(char* text, int length, unsigned char* output, int size) {
  if (!text || length <= 0 || !output) return 0;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  unsigned accumulator = 0;
  int count = 0, written = 0, i = 0;
  bool at_pad = false;
  for (; i < length && written + 3 <= size; ++i) {
    // Fast path: whole groups of four alphabet characters at a group
    // boundary decode exactly as the character-by-character scan would.
    if (count % 4 == 0) {
      const int groups = std::min((length - i) / 4, (size - written) / 3);
      const int done = DecodeGroups(bytes + i, output + written, groups);
      i += 4 * done;
      count += 4 * done;
      written += 3 * done;
      if (i >= length || written + 3 > size) break;
    }
    const unsigned char c = bytes[i];
    if (c == '=') {
      at_pad = true;
      break;
    }
    const int value = kValues[c];
    if (value > 63) continue;
    accumulator = accumulator << 6 | static_cast<unsigned>(value);
    if (++count % 4 == 0) {
      output[written++] = static_cast<unsigned char>(accumulator >> 16);
      output[written++] = static_cast<unsigned char>(accumulator >> 8);
      output[written++] = static_cast<unsigned char>(accumulator);
      accumulator = 0;
    }
  }
  // A partial group is only ever pending while the loop still had room for a
  // whole one, so the two tail bytes below always fit.
  switch (count % 4) {
    case 3:
      output[written++] = static_cast<unsigned char>(accumulator >> 10);
      output[written++] = static_cast<unsigned char>(accumulator >> 2);
      return written;
    case 2:
      if (!at_pad || i + 1 >= length || text[i + 1] != '=') return 0;
      output[written++] = static_cast<unsigned char>(accumulator >> 4);
      return written;
    case 1: return 0;
    default: return written;
  }
}

// Both wrappers work in the string they return: one allocation and no copy.
std::string Base64::Encode(const std::string& bytes) {
  const long long n = static_cast<long long>(bytes.size());
  const long long room = (4 * n + 2) / 3 - n % 4 + 8;
  if (room > INT_MAX) throw std::length_error("Base64::Encode: input too long");
  std::string text(static_cast<size_t>(room), '\0');
  const int count = base64_Encoding(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                                    static_cast<int>(n), text.data(), static_cast<int>(room));
  text.resize(static_cast<size_t>(count));
  return text;
}

std::string Base64::Decode(const std::string& text) {
  if (text.size() > INT_MAX) throw std::length_error("Base64::Decode: input too long");
  const int n = static_cast<int>(text.size());
  std::string bytes(static_cast<size_t>(n), '\0');
  const int count =
      base64_Decoding(const_cast<char*>(text.data()), n, reinterpret_cast<unsigned char*>(bytes.data()), n);
  bytes.resize(static_cast<size_t>(count));
  return bytes;
}
