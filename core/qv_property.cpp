/*
 * Implements QVProperty's record operations and the two line-break escapes of record texts.
 * Serialize, SerializeTo and SerializedSize all drive RecordLine::Write: one target counts bytes,
 * one appends to a buffer and one writes through a cursor. Serialize measures first, then writes
 * into a string of exactly that length. Parse reads the " ;" record-line form in one pass over the
 * text, while ParseFields cuts the text at any separator and counts what it rejects.
 */
#include "core/qv_property.h"

#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/byte_text.h"
#include "core/qv_string_buffer.h"
#include "core/qv_util.h"
#include "core/record_line.h"

namespace QVRecordEscape {

std::string Escape(std::string_view value) {
  // Only LF triggers an escape (a lone CR is kept), so a value without LF comes back as it is.
  if (value.find('\n') == std::string_view::npos) return std::string(value);
  std::string out;
  out.reserve(value.size() + 16);
  // Appends the pieces in order; the extra 16 bytes leave room for the escapes that lengthen the
  // text.
  RecordLine::ForEachEscapedPiece(value, [&](std::string_view piece) { out.append(piece); });
  return out;
}

void UnescapeTo(std::string_view value, std::string& out) {
  // A value without "<+" holds no escape and is copied directly.
  if (value.find("<+") == std::string_view::npos) {
    out.assign(value);
  } else {
    // The CR LF escape is replaced first and the LF escape second. For example,
    // "<+Nx7Ytsc/><+Rx7Ytsc/>x" reads as LF, CR LF, "x".
    out = QVUtil::ReplaceAll(QVUtil::ReplaceAll(value, kCrLf, "\r\n"), kLf, "\n");
  }
}

std::string Unescape(std::string_view value) {
  std::string out;
  UnescapeTo(value, out);
  return out;
}

}  // namespace QVRecordEscape

QVProperty::QVProperty(const std::string& line) { Parse(line); }

QVProperty::QVProperty(const std::string& text, const std::string& separator) { ParseFields(text, separator); }

// find does not insert, unlike the subscript, so a missing key leaves the record unchanged.
QVString QVProperty::GetValue(const QVString& key) const {
  const auto it = find(key);
  return it == end() ? QVString() : it->second;
}

// The wanted key is lower-cased once. The length test skips lower-casing keys of another length,
// and map order makes the first match the one with the lowest key.
QVString QVProperty::GetValueNoCase(const std::string& key) const {
  const std::string wanted = QVUtil::LowerCase(key);
  for (const auto& [k, v] : *this) {
    if (k.size() == wanted.size() && QVUtil::LowerCase(k) == wanted) return v;
  }
  return QVString();
}

void QVProperty::AddProperty(const QVProperty& other) {
  // Adding a record to itself would only rewrite each value with itself, so the call returns at
  // once.
  if (&other == this) return;
  for (const auto& [k, v] : other) (*this)[k] = v;
}

void QVProperty::ReplaceInValues(const std::string& text, const std::string& replacement) {
  for (auto& field : *this) field.second = QVUtil::ReplaceAll(field.second, text, replacement);
}

void QVProperty::RetainKeys(const QVProperty& other) {
  // erase returns the next position, so the loop moves on whether or not a field is dropped.
  for (auto it = begin(); it != end();) {
    it = other.ContainsKey(it->first) ? std::next(it) : erase(it);
  }
}

void QVProperty::KeepFields(const std::string& fieldList) {
  // Builds a record whose keys are the names with empty values. RetainKeys only looks at those
  // keys.
  QVProperty names;
  for (const QVString& name : QVStringVector(fieldList, ",", false)) names[name];
  RetainKeys(names);
}

bool QVProperty::HasValues(const QVStringVector& fields) const {
  for (const QVString& field : fields) {
    const auto it = find(field);
    if (it == end() || it->second.empty()) return false;
  }
  return true;
}

void QVProperty::SerializeTo(QVStringBuffer& out, const std::string& separator, bool trailing, bool withKeys) const {
  RecordLine::Write(*this, out, separator, trailing, withKeys);
}

std::size_t QVProperty::SerializedSize(const std::string& separator, bool trailing, bool withKeys) const {
  // Counts the bytes Write would produce without writing any of them.
  RecordLine::SizeOut size;
  RecordLine::Write(*this, size, separator, trailing, withKeys);
  return size.size;
}

QVString QVProperty::Serialize(const std::string& separator, bool trailing, bool withKeys) const {
  // The string is sized by the counting pass, and the cursor pass must write exactly that many
  // bytes.
  std::string out(SerializedSize(separator, trailing, withKeys), '\0');
  RecordLine::CursorOut at{out.data()};
  RecordLine::Write(*this, at, separator, trailing, withKeys);
  return QVString(std::move(out));
}

// Always returns 0; fields left over from before are cleared first.
std::int32_t QVProperty::Parse(std::string_view line) {
  clear();
  // A pair ends at every ";" that follows a blank; its first "=" splits the
  // key from the value, both without their outer blanks.
  ByteText::ForEachPiece(line, QVUtil::kFieldSeparator, [&](std::string_view pair) {
    const std::size_t equal = pair.find('=');
    if (equal == std::string_view::npos) return;
    const std::string_view key = ByteText::Trim(pair.substr(0, equal));
    if (key.empty()) return;
    // Record lines are written in key order, so the end is the place to try
    // first; a key out of order is searched for from there. A repeated key
    // finds its field, and the later value wins: the value is read into the
    // field found or made.
    QVString& field =
        emplace_hint(end(), std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple())->second;
    // The raw value is trimmed before it is unescaped, so an escaped line break at either end of
    // the value survives.
    QVRecordEscape::UnescapeTo(ByteText::Trim(pair.substr(equal + 1)), field);
  });
  return 0;
}

std::int32_t QVProperty::ParseFields(const std::string& text, const std::string& separator) {
  // Returns before clear, so an empty text or separator leaves the record as it was.
  if (text.empty() || separator.empty()) return -1;
  clear();
  std::int32_t rejected = 0;
  // Empty pieces are dropped by the split. For " A = 1 ,, B ,C=" with ",", the pieces are " A = 1
  // ", " B " and "C=", and only " B " is rejected, because it has no "=".
  for (const QVString& piece : QVStringVector(text, separator, false)) {
    const std::string trimmed = QVUtil::Trim(piece);
    const std::size_t equal = trimmed.find('=');
    if (trimmed.empty() || equal == std::string::npos) {
      ++rejected;
      continue;
    }
    QVString key = QVUtil::Trim(std::string_view(trimmed).substr(0, equal));
    if (key.empty()) {
      ++rejected;
      continue;
    }
    (*this)[std::move(key)] = QVUtil::Trim(QVRecordEscape::Unescape(std::string_view(trimmed).substr(equal + 1)));
  }
  return rejected;
}
