// QVStringVector2D: a table of strings, with the field mappings of imports
// and exports.
//
// One QVStringVector per row; rows need not have the same number of cells.
// A field-mapping table is such a table whose rows each read [field name,
// title 1 (written on export), title 2, ...]. LoadRecords builds an export
// table from records; ToRecords finds the header row of an imported table
// and turns the rows after it into records. Nothing here throws TException.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/qv_containers.h"
#include "core/qv_property_vector.h"
#include "core/qv_string_vector.h"

class QVStringVector2D : public QVVector<QVStringVector> {
 public:
  using QVVector<QVStringVector>::QVVector;
  QVStringVector2D() = default;
  // Empty table, then Parse.
  QVStringVector2D(const std::string& text, const std::string& columnSeparator, const std::string& rowSeparator,
                   bool keepEmpty);
  // Empty table, then LoadRecords.
  QVStringVector2D(const QVPropertyVector& records, const QVStringVector2D& mappings);

  // Nothing happens for an empty text or column separator. Otherwise the
  // table is replaced: rows cut at the row separator (empty rows dropped),
  // cells at the column separator (empty cells kept with keepEmpty).
  void Parse(const std::string& text, const std::string& columnSeparator, const std::string& rowSeparator,
             bool keepEmpty);
  // Appends a title row (each mapping row's cell 1, else its cell 0) and one
  // row per record: per mapping row, the value of the first of its cells
  // (field name first, then the titles) that the record holds non-empty.
  void LoadRecords(const QVPropertyVector& records, const QVStringVector2D& mappings);
  // False when the row's first cell, trimmed, is "" or "#"; else true when
  // there is no mapping, or when any mapping cell equals any cell of the row
  // byte for byte.
  static bool IsHeaderRow(const QVStringVector& row, const QVStringVector2D& mappings);
  // Appends to `records` one record per row after the header row: trimmed
  // header -> trimmed cell, pairs with an empty side dropped, empty records
  // dropped; then ApplyFieldMappings. No header row gives no records.
  // `rows`, when given, gets the row (from 0) of each record appended.
  void ToRecords(QVPropertyVector& records, const QVStringVector2D& mappings,
                 std::vector<std::size_t>* rows = nullptr) const;
};
