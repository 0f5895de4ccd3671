#include "core/byte_text.h"

#include <climits>
#include <cstdlib>

namespace ByteText {

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A lead byte of GBK or Big5: its character is two bytes.
bool IsLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x81 && byte <= 0xFE;
}

}  // namespace

std::string_view FullWidthBlank(unsigned codePage) {
  switch (codePage) {
    case 936: return "\xA1\xA1";
    case 950: return "\xA1\x40";
    case 65001: return "\xE3\x80\x80";
  }
  return {};
}

std::string_view TrimAll(std::string_view text, unsigned codePage, std::string_view set) {
  text = Trim(text, set);
  const std::string_view blank = FullWidthBlank(codePage);
  // Most texts end on no blank: they are not walked.
  if (blank.empty() || !text.ends_with(blank)) return text;
  if (codePage != 936 && codePage != 950) {
    // UTF-8 is found from the end: no character ends in the bytes of another's start.
    while (text.ends_with(blank)) text.remove_suffix(blank.size());
    return text;
  }
  // The end of the last character that is no blank.
  std::size_t kept = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
    if (text.substr(at, size) != blank) kept = at + size;
    at += size;
  }
  return text.substr(0, kept);
}

std::size_t FindCharacters(std::string_view text, std::string_view part, unsigned codePage) {
  if (codePage != 936 && codePage != 950) return text.find(part);
  const auto size = [&text](std::size_t at) -> std::size_t {
    return IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
  };
  for (std::size_t at = 0; at + part.size() <= text.size(); at += size(at)) {
    if (text.compare(at, part.size(), part) != 0) continue;
    // The match must end where a character ends: a part whose last byte
    // leads a character would take the first half of the text's.
    std::size_t end = at;
    while (end < at + part.size()) end += size(end);
    if (end == at + part.size()) return at;
  }
  return std::string_view::npos;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLower(c);
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToUpper(c);
  return out;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
  if (pattern.empty()) return std::string(text);
  std::size_t match = text.find(pattern);
  if (match == std::string_view::npos) return std::string(text);
  // Built by appending, never by editing in place, so long texts with many
  // matches stay linear.
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  while (match != std::string_view::npos) {
    out.append(text.substr(from, match - from));
    out.append(replacement);
    from = match + pattern.size();
    match = text.find(pattern, from);
  }
  out.append(text.substr(from));
  return out;
}

std::uint32_t ScanHex(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && HexDigit(s[i + 2]) >= 0) i += 2;
  std::uint32_t value = 0;
  for (int d; i < s.size() && (d = HexDigit(s[i])) >= 0; ++i) value = (value << 4) | static_cast<std::uint32_t>(d);
  return negative ? 0u - value : value;
}

std::int32_t StrToInt(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return static_cast<std::int32_t>(ScanHex(text.substr(2)));
  }
  // The home platform's long is 32-bit: read wide, then saturate as its
  // strtol would. The runtime reads up to the first NUL, as it does there.
  const std::string s(text);
  const long long wide = std::strtoll(s.c_str(), nullptr, 10);
  if (wide > INT32_MAX) return INT32_MAX;
  if (wide < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(wide);
}

}  // namespace ByteText
