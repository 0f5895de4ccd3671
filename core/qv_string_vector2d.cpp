/*
 * Turns separated text into a table of cells, and converts between tables and records by means of
 * a field-mapping table. LoadRecords writes a title row and then one row per record. ToRecords
 * skips rows up to the first one IsHeaderRow accepts, and uses that row's cells as keys for every
 * later row. It then lets ApplyFieldMappings fill in the mapped field names.
 */
#include "core/qv_string_vector2d.h"

#include "core/qv_util.h"

QVStringVector2D::QVStringVector2D(const std::string& text, const std::string& columnSeparator,
                                   const std::string& rowSeparator, bool keepEmpty) {
  Parse(text, columnSeparator, rowSeparator, keepEmpty);
}

QVStringVector2D::QVStringVector2D(const QVPropertyVector& records, const QVStringVector2D& mappings) {
  LoadRecords(records, mappings);
}

void QVStringVector2D::Parse(const std::string& text, const std::string& columnSeparator,
                             const std::string& rowSeparator, bool keepEmpty) {
  if (text.empty() || columnSeparator.empty()) return;
  clear();
  QVStringVector rows;
  // Empty rows are always dropped; keepEmpty applies to cells only.
  rows.Parse(text, rowSeparator, false);
  for (const QVString& row : rows) {
    QVStringVector cells;
    cells.Parse(row, columnSeparator, keepEmpty);
    push_back(std::move(cells));
  }
}

void QVStringVector2D::LoadRecords(const QVPropertyVector& records, const QVStringVector2D& mappings) {
  QVStringVector titles;
  for (const QVStringVector& mapping : mappings) {
    if (mapping.size() >= 2) {
      titles.push_back(mapping[1]);
    } else {
      // An empty mapping row still yields a column, with an empty title and empty cells.
      titles.push_back(mapping.empty() ? QVString() : mapping[0]);
    }
  }
  push_back(std::move(titles));

  for (const QVProperty& record : records) {
    QVStringVector row;
    for (const QVStringVector& mapping : mappings) {
      QVString cell;
      // The field name is tried first, then the titles in order. A value that is present but empty
      // falls through to the next cell.
      for (const QVString& key : mapping) {
        const auto it = record.find(key);
        if (it != record.end() && !it->second.empty()) {
          cell = it->second;
          break;
        }
      }
      row.push_back(std::move(cell));
    }
    push_back(std::move(row));
  }
}

bool QVStringVector2D::IsHeaderRow(const QVStringVector& row, const QVStringVector2D& mappings) {
  if (row.empty()) return false;
  const std::string first = QVUtil::Trim(row[0]);
  // A blank or # first cell marks an empty or comment row, even if other cells match a mapping.
  if (first.empty() || first == "#") return false;
  if (mappings.empty()) return true;
  for (const QVStringVector& mapping : mappings) {
    for (const QVString& cell : mapping) {
      if (row.Contains(cell)) return true;
    }
  }
  return false;
}

void QVStringVector2D::ToRecords(QVPropertyVector& records, const QVStringVector2D& mappings,
                                 std::vector<std::size_t>* rows) const {
  const QVStringVector* headers = nullptr;
  for (std::size_t at = 0; at < size(); ++at) {
    const QVStringVector& row = (*this)[at];
    if (headers == nullptr) {
      if (IsHeaderRow(row, mappings)) headers = &row;
      continue;
    }
    QVProperty record;
    // Cells past the header's width, and headers past the row's width, are ignored.
    for (std::size_t i = 0; i < row.size() && i < headers->size(); ++i) {
      QVString key = QVUtil::Trim((*headers)[i]);
      QVString value = QVUtil::Trim(row[i]);
      if (!key.empty() && !value.empty()) record[std::move(key)] = std::move(value);
    }
    if (record.empty()) continue;
    records.push_back(std::move(record));
    if (rows) rows->push_back(at);
  }
  // Runs over every record in the list, including records it held before the call.
  records.ApplyFieldMappings(mappings);
}
