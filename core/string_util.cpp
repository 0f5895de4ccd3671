#include "core/string_util.h"

#include <climits>
#include <cstdlib>

namespace StringUtil {

namespace {

bool IsTrimAllByte(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' '; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The runtime's "%x" into a 32-bit value that starts at 0: white space and
// one sign accepted, digits accumulate modulo 2^32, no digit leaves 0.
uint32_t ScanHex(const char* p) {
  while (IsCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  for (int d; (d = HexDigit(*p)) >= 0; ++p) value = value * 16 + static_cast<uint32_t>(d);
  return negative ? 0u - value : value;
}

}  // namespace

std::string UpperCase(const std::string& text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string TrimLeft(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimRight(const std::string& text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string Trim(const std::string& text) { return TrimLeft(TrimRight(text)); }

std::string TrimAll(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && IsTrimAllByte(text[end - 1])) --end;
  size_t begin = 0;
  while (begin < end && IsTrimAllByte(text[begin])) ++begin;
  while (end - begin >= 2 && text[end - 1] == '\xA1' && text[end - 2] == '\xA1') end -= 2;
  return text.substr(begin, end - begin);
}

int32_t StrToInt(const std::string& text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return static_cast<int32_t>(ScanHex(text.c_str() + 2));
  }
  // The home platform's long is 32 bits: out-of-range values saturate there.
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

std::string IntToStr(int32_t value) { return std::to_string(static_cast<int64_t>(value)); }

std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
  if (pattern.empty()) return text;
  // Built forwards rather than edited in place, so many matches stay linear.
  std::string result;
  size_t from = 0;
  for (size_t pos; (pos = text.find(pattern, from)) != std::string::npos; from = pos + pattern.size()) {
    result.append(text, from, pos - from);
    result += replacement;
  }
  result.append(text, from, std::string::npos);
  return result;
}

std::string PadString(const std::string& text, uint32_t width, char fill, bool left_justify) {
  if (text.size() >= width) return text.substr(0, width);
  std::string padding(width - text.size(), fill);
  return left_justify ? text + padding : padding + text;
}

std::string TrimLeftChar(const std::string& text, char c) {
  size_t first = text.find_first_not_of(c);
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace StringUtil
