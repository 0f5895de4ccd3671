/*
 * Defines the QVUtil routines, mostly as forwards to ByteText, plus a line loop that appends to
 * the caller's vector and a byte scan for control characters. It then defines QVString's members
 * on top of those routines. TrimAny works on a string_view over the string and copies the result
 * only once, at the end.
 */
#include "core/qv_util.h"

#include <cstdint>

#include "core/byte_text.h"
#include "core/qv_string.h"
#include "core/qv_string_vector.h"

namespace QVUtil {

std::string LowerCase(std::string_view text) { return ByteText::LowerCase(text); }
std::string UpperCase(std::string_view text) { return ByteText::UpperCase(text); }
std::string TrimLeft(std::string_view text) { return std::string(ByteText::TrimLeft(text)); }
std::string TrimRight(std::string_view text) { return std::string(ByteText::TrimRight(text)); }
std::string Trim(std::string_view text) { return std::string(ByteText::Trim(text)); }

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
  return ByteText::ReplaceAll(text, pattern, replacement);
}

void SplitLines(std::string_view text, QVStringVector& lines, bool keepEmpty) {
  ByteText::ForEachLine(text, [&](std::string_view line) {
    // The caller's vector is appended to, never cleared. Empty lines are dropped unless keepEmpty
    // is set.
    if (!line.empty() || keepEmpty) lines.emplace_back(line);
  });
}

std::int32_t StrToInt(std::string_view text) { return ByteText::StrToInt(text); }

bool IsPlainText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // When a lead byte is the last byte, ++i reaches the end and the loop stops without reading
    // past the text.
    if (b >= 0x80) {
      ++i;  // trail byte of a double-byte character
      continue;
    }
    // For "\xB0\x41\x02", the 0x41 is skipped as a trail byte and the 0x02 returns false.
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

// Mode 0 trims the front, 1 the back and 2 both ends; any other mode returns the text unchanged.
// For example, "\r\n\r\nabc\r\n\n" with {"\r", "\n"} in mode 2 gives "abc".
QVString QVString::TrimAny(const QVStringVector& list, int mode) const {
  std::string_view text(*this);
  // Removes one list string standing at the chosen end (the first in list
  // order that does); false when none stands there.
  auto removeOne = [&](bool front) {
    for (const QVString& item : list) {
      // An empty item would always match and remove nothing, so without this skip the loops below
      // would never end.
      if (item.empty()) continue;
      if (front ? text.starts_with(item) : text.ends_with(item)) {
        front ? text.remove_prefix(item.size()) : text.remove_suffix(item.size());
        return true;
      }
    }
    return false;
  };
  if (mode == 0 || mode == 2) {
    // The loop repeats until no list item stands at that end, or until the whole text has been
    // removed.
    while (!text.empty() && removeOne(true)) {
    }
  }
  if (mode == 1 || mode == 2) {
    while (!text.empty() && removeOne(false)) {
    }
  }
  // The view points into *this, so it is copied into a new string before returning.
  return QVString(text);
}

QVStringVector QVString::Split(const std::string& separator, bool keepEmpty) const {
  QVStringVector pieces;
  // With the default keepEmpty, "a,,b" split at "," gives {"a", "b"}.
  pieces.Parse(*this, separator, keepEmpty);
  return pieces;
}

// substr throws std::out_of_range when pos is past the end, and it clips count to the text that
// remains.
QVString QVString::SubString(size_type pos, size_type count) const { return QVString(substr(pos, count)); }

QVString QVString::FromInt(std::int32_t value) { return QVString(std::to_string(value)); }
std::int32_t QVString::ParseInt() const { return QVUtil::StrToInt(*this); }
std::int32_t QVString::ToInt() const { return ParseInt(); }
