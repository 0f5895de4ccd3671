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
#include <memory>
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
    // Whether the record of `row` would hold a value that is not empty
    // under each of `fields` (QVProperty::HasValues); the row is left as it is.
    bool HasValues(const QVStringVector& row, const QVStringVector& fields);

   private:
    std::optional<std::size_t> KeyOf(const QVString& name) const;
    // The cell each key takes of `row`, and the values the mappings fill in.
    void Read(const QVStringVector& row);
    const QVString* Value(const QVStringVector& row, std::size_t key) const;
    struct Key;
    struct Fill;
    std::vector<Key> keys_;
    std::vector<Fill> fills_;
    // The fields' count: a row of as many values fills every field, each
    // from its last column, when no key is a mapping's (plain).
    std::size_t columns_ = 0;
    bool plain_ = false;
    // Per row: the cell each key takes, and the value each mapping fills
    // in (the row's value it takes, not yet copied).
    std::vector<std::size_t> cell_;
    std::vector<const QVString*> filled_;
    std::vector<QVString> copies_;
  };

  QVStringVector fields;
  QVStringVector2D rows;
};

// The rows of an import handed on one record at a time: a table's, each
// row's record made only when it is taken (its values moved into it, the
// row's own memory given back), or records already made (a reader that
// makes records itself).
class RecordRows {
 public:
  RecordRows();
  // The table's rows, their records filled in by `mappings` (MoveInto).
  RecordRows(RecordTable&& table, const QVStringVector2D& mappings);
  explicit RecordRows(QVPropertyVector&& records);
  RecordRows(RecordRows&&) noexcept;
  RecordRows& operator=(RecordRows&&) noexcept;
  ~RecordRows();

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // The record of row `i`, its values moved out of the row: once a row.
  QVProperty Take(std::size_t i);
  // The record of row `i`, the row left as it is.
  QVProperty Record(std::size_t i);
  // Whether the record of row `i` holds a value under each of `fields`
  // (QVProperty::HasValues), without making it.
  bool HasValues(std::size_t i, const QVStringVector& fields);
  // Appends every row's record, in order; no row is left.
  void MoveInto(QVPropertyVector& records);
  void clear();

 private:
  RecordTable table_;
  std::unique_ptr<RecordTable::Maker> maker_;
  QVPropertyVector records_;
};
