/*
 * Implements QVPropertyVector, the ordered record list of a section. The text constructor picks
 * the record-line reader ParseLines for " ;" and CR LF, and the general Parse for other
 * separators. The searches scan from the front and read fields through GetValue, so a missing
 * field compares as "". The bulk operations change records in place, and Serialize hands the whole
 * list to RecordLine::Lines.
 */
#include "core/qv_property_vector.h"

#include <algorithm>
#include <string_view>

#include "core/byte_text.h"
#include "core/qv_string_buffer.h"
#include "core/qv_string_vector2d.h"
#include "core/qv_util.h"
#include "core/record_line.h"

QVPropertyVector::QVPropertyVector(const std::string& text, const std::string& fieldSeparator,
                                   const std::string& recordSeparator) {
  if (fieldSeparator == " ;" && recordSeparator == "\r\n") {
    ParseLines(text);
  } else {
    Parse(text, fieldSeparator, recordSeparator, true);
  }
}

QVPropertyVector::~QVPropertyVector() {
  constexpr std::size_t kAhead = 2;
  QVProperty* const records = data();
  const std::size_t count = size();
  for (std::size_t i = 0; i < count; ++i) {
    // Fetches the nodes of the record two places ahead while the current one is cleared. The
    // emptied records are then destroyed by the base vector.
    if (i + kAhead < count) records[i + kAhead].PrefetchNodes();
    records[i].clear();
  }
}

// A start at or past the count skips the loop and returns -1. With an empty value, the inexact
// search matches the first record at or after start, since every string contains "".
std::int32_t QVPropertyVector::Find(const QVString& key, const QVString& value, std::uint32_t start, bool exact) const {
  for (std::size_t i = start; i < size(); ++i) {
    const QVString found = (*this)[i].GetValue(key);
    if (exact ? found == value : found.find(value) != std::string::npos) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t QVPropertyVector::FindByFields(const std::string& fieldList, const QVProperty& criteria) const {
  if (empty() || criteria.empty() || fieldList.empty()) return -1;
  const QVStringVector fields(fieldList, ",", false);
  for (std::size_t i = 0; i < size(); ++i) {
    bool match = true;
    for (const QVString& field : fields) {
      // A field missing from both the record and the criteria reads "" on both sides and counts as
      // equal.
      if ((*this)[i].GetValue(field) != criteria.GetValue(field)) {
        match = false;
        break;
      }
    }
    if (match) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void QVPropertyVector::ReplaceInValues(const std::string& text, const std::string& replacement) {
  for (QVProperty& record : *this) record.ReplaceInValues(text, replacement);
}

void QVPropertyVector::ApplyFieldMappings(const QVStringVector2D& mappings) {
  for (const QVStringVector& row : mappings) {
    if (row.empty()) continue;
    // The first cell names the field to fill; the remaining cells are its alternatives, tried in
    // order.
    FillFromAlternatives(row[0], QVStringVector(row.begin() + 1, row.end()));
  }
}

void QVPropertyVector::FillFromAlternatives(const QVString& field, const QVStringVector& alternatives) {
  if (QVUtil::Trim(field).empty()) return;
  for (QVProperty& record : *this) {
    if (!record.GetValue(field).empty()) continue;
    for (const QVString& alternative : alternatives) {
      if (QVUtil::Trim(alternative).empty()) continue;
      const auto it = record.find(alternative);
      // find leaves a record that lacks the alternative without a new empty field.
      if (it == record.end() || it->second.empty()) continue;
      record[field] = it->second;
      break;
    }
  }
}

bool QVPropertyVector::CheckFields(const std::string& fieldList) const {
  return HasValues(QVStringVector(fieldList, ",", false));
}

bool QVPropertyVector::HasValues(const QVStringVector& fields) const {
  // An empty list is false even when no fields are listed.
  if (empty()) return false;
  for (const QVProperty& record : *this) {
    if (!record.HasValues(fields)) return false;
  }
  return true;
}

void QVPropertyVector::SerializeTo(QVStringBuffer& out, const std::string& fieldSeparator,
                                   const std::string& recordSeparator, bool withKeys) const {
  for (const QVProperty& record : *this) {
    // No trailing separator inside a record; the record separator follows every record, including
    // the last.
    record.SerializeTo(out, fieldSeparator, false, withKeys);
    out.Append(recordSeparator);
  }
}

QVString QVPropertyVector::Serialize(const std::string& fieldSeparator, const std::string& recordSeparator,
                                     bool withKeys) const {
  return QVString(RecordLine::Lines(*this, fieldSeparator, recordSeparator, withKeys));
}

std::int32_t QVPropertyVector::ParseLines(std::string_view text) {
  clear();
  // Each line is parsed directly into the record just appended at the back.
  RecordLine::ForEachRecordLine(text, [&](std::string_view line) { emplace_back().Parse(line); });
  return 0;
}

std::int32_t QVPropertyVector::Parse(const std::string& text, const std::string& fieldSeparator,
                                     const std::string& recordSeparator, bool lineSplitting) {
  clear();
  QVStringVector records;
  if (lineSplitting && (recordSeparator == "\r\n" || recordSeparator == "\n")) {
    QVUtil::SplitLines(text, records, false);
  } else {
    records.Parse(text, recordSeparator, false);
  }
  std::int32_t rejected = 0;
  for (const QVString& piece : records) {
    const std::string recordText = QVUtil::Trim(piece);
    // A blank record text still takes a place in the list, as an empty record.
    if (recordText.empty()) {
      emplace_back();
    } else if (recordText[0] != '#') {
      QVProperty record;
      const std::int32_t n = record.ParseFields(recordText, fieldSeparator);
      // A -1 from ParseFields (empty field separator) leaves an empty record that is still
      // appended, and it does not lower the total.
      if (n > 0) rejected += n;
      push_back(std::move(record));
    }
  }
  return rejected;
}
