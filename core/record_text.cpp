/*
 * Turns records into text and back. JoinEscaped writes items with their line breaks escaped.
 * SplitUnescape and the Parse routines cut text at a separator, unescape each piece and pass
 * "key=value" pieces through StorePair into a Property. ParseRecords cuts the records first and
 * hands each one to ParseRecord for its fields. The two header parsers share SplitHeader, which
 * peels a leading "#" line off before the rows are parsed, and the find routines scan records in
 * order and return the first matching index.
 */
#include "core/record_text.h"

#include "core/byte_text.h"
#include "core/qv_property.h"
#include "core/qv_property_vector.h"
#include "core/t_string_buffer.h"

namespace RecordText {

namespace {

// A text that starts with "#" carries one header line before its rows. Splits
// it off; false when that line has no end, and then nothing is to be read.
bool SplitHeader(const std::string& text, const std::string& record_separator, bool& has_header,
                 std::string& header_line, std::string& body) {
  // Only the first byte decides: "#A=1\r\nB=2" has a header, while " #A=1" has none and is parsed
  // whole as rows.
  has_header = !text.empty() && text[0] == '#';
  if (!has_header) {
    body = text;
    return true;
  }
  // With an empty record separator nothing can end the header line, so any "#" text then counts as
  // unterminated.
  size_t end = record_separator.empty() ? std::string::npos : text.find(record_separator);
  if (end == std::string::npos) return false;
  // The "#" is dropped: for "#A=1\r\nB=2" end is 4, the header line is "A=1" and the body is
  // "B=2"; "#" directly followed by the separator gives an empty header line.
  header_line = end > 1 ? text.substr(1, end - 1) : std::string();
  body = text.substr(end + record_separator.size());
  return true;
}

}  // namespace

std::string JoinEscaped(const std::vector<std::string>& items, const std::string& separator, bool trailing) {
  TStringBuffer buffer(5120, 3072);
  for (size_t i = 0; i < items.size(); ++i) {
    // Items are escaped one at a time, so a separator that is not a line break is written raw even
    // when it occurs inside an item.
    buffer.AppendText(QVRecordEscape::Escape(items[i]));
    // The separator goes only between items here, so an empty list with trailing set comes out as
    // just one separator.
    if (i + 1 < items.size()) buffer.AppendText(separator);
  }
  if (trailing) buffer.AppendText(separator);
  return buffer.ToString();
}

void SplitLines(const std::string& text, std::vector<std::string>& lines) {
  // Appends without clearing; each line view is copied into an owned string.
  ByteText::ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
}

void SplitUnescape(const std::string& text, const std::string& separator, std::vector<std::string>& pieces) {
  // Cleared first so that earlier contents never mix with the new pieces.
  pieces.clear();
  ByteText::ForEachPiece(text, separator,
                         [&](std::string_view piece) { pieces.push_back(QVRecordEscape::Unescape(piece)); });
}

void StorePair(std::string_view piece, Property& record) {
  // Only the first byte is checked and nothing is trimmed, so " #x=1" is stored under the key "
  // #x".
  if (piece.empty() || piece[0] == ';' || piece[0] == '#') return;
  const size_t eq = piece.find('=');
  if (eq == std::string_view::npos) return;
  // Split at the first "=" only: "V=a=b" stores "a=b" under "V", "=x" stores "x" under the empty
  // key, and an equal key already present is overwritten.
  record[std::string(piece.substr(0, eq))] = piece.substr(eq + 1);
}

void ParseRecord(const std::string& text, Property& record, const std::string& separator) {
  record.clear();
  // Each field piece is unescaped before StorePair sees it; the temporary string lives until
  // StorePair returns, and StorePair copies both key and value.
  ByteText::ForEachPiece(text, separator,
                         [&](std::string_view piece) { StorePair(QVRecordEscape::Unescape(piece), record); });
}

void ParseRecords(const std::string& text, VecProperty& records, const std::string& field_separator,
                  const std::string& record_separator) {
  records.clear();
  std::vector<std::string> pieces;
  SplitUnescape(text, record_separator, pieces);
  for (const std::string& piece : pieces) {
    // Only empty pieces are dropped. A piece such as "#comment" still yields a record, just one
    // without fields.
    if (piece.empty()) continue;
    Property record;
    ParseRecord(piece, record, field_separator);
    records.push_back(std::move(record));
  }
}

void ParseHeaderAndRecords(const std::string& text, VecProperty& rows, Property& header,
                           const std::string& field_separator, const std::string& record_separator) {
  rows.clear();
  header.clear();
  std::string header_line, body;
  bool has_header = false;
  // rows and header are already cleared, so an unterminated "#" line leaves both of them empty.
  if (!SplitHeader(text, record_separator, has_header, header_line, body)) return;
  // ParseRecord clears header itself; without a header line the header cleared above stays empty.
  if (has_header) ParseRecord(header_line, header, field_separator);
  ParseRecords(body, rows, field_separator, record_separator);
}

void ParseHeaderAndRows(const std::string& text, QVPropertyVector& rows, QVProperty& header,
                        const std::string& field_separator, const std::string& record_separator) {
  rows.clear();
  header.clear();
  std::string header_line, body;
  bool has_header = false;
  if (!SplitHeader(text, record_separator, has_header, header_line, body)) return;
  // An empty header line, a "#" directly followed by the separator, leaves the header as cleared.
  if (!header_line.empty()) header.ParseFields(header_line, field_separator);
  rows.Parse(body, field_separator, record_separator, true);
}

int32_t FindRecord(const VecProperty& records, const std::string& key, const std::string& value, bool exact) {
  for (size_t i = 0; i < records.size(); ++i) {
    auto field = records[i].find(key);
    if (field == records[i].end()) continue;
    // Containment with an empty value matches the first record that has the key, whereas exact
    // matching needs the stored value itself to be empty.
    if (exact ? field->second == value : field->second.find(value) != std::string::npos) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t FindRecordByTwoFields(const VecProperty& records, const std::string& key1, const std::string& value1,
                              const std::string& key2, const std::string& value2) {
  for (size_t i = 0; i < records.size(); ++i) {
    // GetMapValue reads a missing field as "", so asking for "" also matches records that lack the
    // key.
    if (GetMapValue(records[i], key1) == value1 && GetMapValue(records[i], key2) == value2) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void AppendRecords(VecProperty& destination, const VecProperty& source) {
  // count is taken before anything is appended, so appending a list to itself copies only the
  // original elements: two records become four.
  const size_t count = source.size();
  // Reserved first so that appending a list to itself reads no moved element.
  destination.reserve(destination.size() + count);
  for (size_t i = 0; i < count; ++i) destination.push_back(source[i]);
}

std::string GetMapValue(const Property& record, const std::string& key) {
  auto field = record.find(key);
  // find is used instead of operator[], which would insert the key; the value is returned by copy.
  return field == record.end() ? std::string() : field->second;
}

}  // namespace RecordText
