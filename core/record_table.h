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
#include <optional>
#include <vector>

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

  // The making of the records of rows under `fields`, as MoveInto makes
  // them, for a reader that has one row at a time: the fields are ordered
  // and the mappings read once, then each row's record is made of it alone.
  class Maker {
   public:
    explicit Maker(const QVStringVector& fields, const QVStringVector2D& mappings = {});
    Maker(const Maker&) = delete;
    Maker& operator=(const Maker&) = delete;
    ~Maker();
    // Fills the empty `record` with the row's values, moved out of the row.
    void Make(QVProperty& record, QVStringVector& row);

   private:
    struct Key;
    struct Fill;
    std::vector<Key> keys_;
    std::vector<Fill> fills_;
    // The fields' count: a row of as many values fills every field, each
    // from its last column, when no key is a mapping's (plain).
    std::size_t columns_ = 0;
    bool plain_ = false;
    // Per row: the cell each key takes, and the values the mappings fill in.
    std::vector<std::size_t> cell_;
    std::vector<std::optional<QVString>> filled_;
  };

  QVStringVector fields;
  QVStringVector2D rows;
};
