// RecordTable: rows that share their fields, held as a table: the field
// names once, each row its values in the fields' order (a file's rows under
// its column titles). Records (QVProperty, keyed by field) are made of it
// only where the rows are handed to code that asks for records, each row's
// values moved into its record, never copied.
//
// A row may hold fewer values than there are fields: its record holds the
// fields of the values it has. A field named twice is one field, whose value
// is the later one the row holds, as a record filled value by value takes it.
#pragma once

#include <cstddef>

#include "core/qv_types.h"

class RecordTable {
 public:
  RecordTable() = default;
  // The table of `rows`: the row `titleRow` names the fields, the rows after
  // it are the table's rows (moved, not copied); the rows before it are
  // dropped. No row after the titles gives a table without rows.
  RecordTable(QVStringVector2D&& rows, std::size_t titleRow);

  // Appends a record for each row, in order: field -> value, then each
  // mapping row filled in as QVPropertyVector::ApplyFieldMappings fills it
  // (a field left empty takes the first of its titles that the record holds
  // with a value). The rows are emptied: their values are in the records.
  void MoveInto(QVPropertyVector& records, const QVStringVector2D& mappings = {});

  QVStringVector fields;
  QVStringVector2D rows;
};
