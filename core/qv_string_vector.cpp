/*
 * Splits a text into pieces at a separator and looks up elements by their exact bytes; line
 * separators are handed to QVUtil::SplitLines.
 */
#include "core/qv_string_vector.h"

#include <string_view>

#include "core/qv_util.h"

QVStringVector::QVStringVector(const std::string& text, const std::string& separator, bool keepEmpty) {
  Parse(text, separator, keepEmpty);
}

void QVStringVector::Parse(const std::string& text, const std::string& separator, bool keepEmpty) {
  // Returns before clear, so an empty text or separator leaves the old pieces in place.
  if (text.empty() || separator.empty()) return;
  clear();
  if (text.size() < separator.size()) {
    emplace_back(text);
    return;
  }
  if (separator == "\r\n" || separator == "\n") {
    QVUtil::SplitLines(text, *this, keepEmpty);
    return;
  }
  const std::string_view all(text);
  std::size_t from = 0;
  while (true) {
    const std::size_t at = all.find(separator, from);
    if (at == std::string_view::npos) break;
    if (at > from || keepEmpty) emplace_back(all.substr(from, at - from));
    from = at + separator.size();
  }
  // A trailing separator leaves from at the end of the text. Only keepEmpty then adds the last
  // empty piece, so "a," gives [a, ""].
  if (from < all.size()) {
    emplace_back(all.substr(from));
  } else if (keepEmpty) {
    emplace_back();  // the text ends with a separator
  }
}

std::int32_t QVStringVector::IndexOf(const std::string& value) const {
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i] == value) return static_cast<std::int32_t>(i);
  }
  return -1;
}
