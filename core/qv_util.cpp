#include "core/qv_util.h"

#include <cstdint>
#include <cstdlib>

#include "core/qv_string.h"
#include "core/qv_string_vector.h"

namespace QVUtil {

namespace {

// The "C" locale's mappings, written out so that a process locale set by
// someone else cannot change them.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The C runtime's "%x" into an unsigned 32-bit value: white space, a sign and
// a "0x" prefix are accepted; digits accumulate modulo 2^32.
std::int32_t ScanHex(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && HexDigit(s[i + 2]) >= 0) i += 2;
  std::uint32_t value = 0;
  for (; i < s.size() && HexDigit(s[i]) >= 0; ++i) value = (value << 4) | static_cast<std::uint32_t>(HexDigit(s[i]));
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

std::string TrimLeft(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimRight(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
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

void SplitLines(std::string_view text, QVStringVector& lines, bool keepEmpty) {
  if (text.empty()) return;
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() || keepEmpty) lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
}

std::int32_t StrToInt(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return ScanHex(text.substr(2));
  // The home platform's long is 32-bit: read wide, then saturate as its
  // strtol would.
  const std::string s(text);
  const long long wide = std::strtoll(s.c_str(), nullptr, 10);
  if (wide > INT32_MAX) return INT32_MAX;
  if (wide < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(wide);
}

bool IsPlainText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      ++i;  // trail byte of a double-byte character
      continue;
    }
    if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F) return false;
  }
  return true;
}

}  // namespace QVUtil

// QVString's members are the QVUtil routines under the member names.

QVString QVString::ToLower() const { return QVUtil::LowerCase(*this); }
QVString QVString::TrimLeft() const { return QVUtil::TrimLeft(*this); }
QVString QVString::TrimRight() const { return QVUtil::TrimRight(*this); }
QVString QVString::Trim() const { return QVUtil::Trim(*this); }
QVString QVString::Replace(const std::string& pattern, const std::string& replacement) const {
  return QVUtil::ReplaceAll(*this, pattern, replacement);
}

QVString QVString::TrimAny(const QVStringVector& list, int mode) const {
  std::string_view text(*this);
  if (mode == 0 || mode == 2) {
    bool removed = true;
    while (removed && !text.empty()) {
      removed = false;
      for (const QVString& item : list) {
        if (!item.empty() && text.starts_with(item)) {
          text.remove_prefix(item.size());
          removed = true;
          break;
        }
      }
    }
  }
  if (mode == 1 || mode == 2) {
    bool removed = true;
    while (removed && !text.empty()) {
      removed = false;
      for (const QVString& item : list) {
        if (!item.empty() && text.ends_with(item)) {
          text.remove_suffix(item.size());
          removed = true;
          break;
        }
      }
    }
  }
  return QVString(text);
}

QVStringVector QVString::Split(const std::string& separator, bool keepEmpty) const {
  QVStringVector pieces;
  pieces.Parse(*this, separator, keepEmpty);
  return pieces;
}

QVString QVString::SubString(size_type pos, size_type count) const { return QVString(substr(pos, count)); }

QVString QVString::FromInt(std::int32_t value) { return QVString(std::to_string(value)); }
std::int32_t QVString::ParseInt() const { return QVUtil::StrToInt(*this); }
std::int32_t QVString::ToInt() const { return ParseInt(); }
