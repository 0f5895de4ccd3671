#include "core/base64.h"

#include <array>
#include <climits>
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

}  // namespace

int Base64::IndexOfTAB(unsigned char c) { return kValues[c]; }

int Base64::base64_Encoding(unsigned char* input, int length, char* output, int size) {
  if (!input || length <= 0 || !output) return 0;
  int in = 0, out = 0;
  while (length - in >= 3 && size - out >= 4) {
    const unsigned b0 = input[in], b1 = input[in + 1], b2 = input[in + 2];
    output[out++] = kAlphabet[b0 >> 2];
    output[out++] = kAlphabet[(b0 & 3) << 4 | b1 >> 4];
    output[out++] = kAlphabet[(b1 & 15) << 2 | b2 >> 6];
    output[out++] = kAlphabet[b2 & 63];
    in += 3;
  }
  const int left = length - in;
  if (left >= 3) return 0;  // out of room for the full groups
  if (left > 0) {
    // The last group gets the same room test as the others: a short array
    // gives 0 instead of being written past its end.
    if (size - out < 4) return 0;
    const unsigned b0 = input[in], b1 = left == 2 ? input[in + 1] : 0;
    output[out++] = kAlphabet[b0 >> 2];
    output[out++] = kAlphabet[(b0 & 3) << 4 | b1 >> 4];
    output[out++] = left == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
    output[out++] = '=';
  }
  if (out < size - 1) output[out] = '\0';
  return out;
}

int Base64::base64_Decoding(char* text, int length, unsigned char* output, int size) {
  if (!text || length <= 0 || !output) return 0;
  unsigned accumulator = 0;
  int count = 0, written = 0, i = 0;
  bool at_pad = false;
  for (; i < length && written + 3 <= size; ++i) {
    // Fast path: whole groups of four alphabet characters at a group
    // boundary decode exactly as the character-by-character scan would.
    while (count % 4 == 0 && length - i >= 4 && written + 3 <= size) {
      const unsigned char* group = reinterpret_cast<const unsigned char*>(text + i);
      const unsigned v0 = kValues[group[0]], v1 = kValues[group[1]], v2 = kValues[group[2]], v3 = kValues[group[3]];
      if ((v0 | v1 | v2 | v3) > 63) break;
      const unsigned bits = v0 << 18 | v1 << 12 | v2 << 6 | v3;
      output[written++] = static_cast<unsigned char>(bits >> 16);
      output[written++] = static_cast<unsigned char>(bits >> 8);
      output[written++] = static_cast<unsigned char>(bits);
      i += 4;
      count += 4;
    }
    if (i >= length || written + 3 > size) break;
    const unsigned char c = static_cast<unsigned char>(text[i]);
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
