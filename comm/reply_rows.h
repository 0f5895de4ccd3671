// ReplyRows: the rows of one section of a bank's reply, kept as they were
// read until a caller takes each as a record. A list of many requests
// otherwise lies in memory as a tree node of some hundred bytes for every
// field of every row; here a row is one block of its fields (each the
// number of its name, the names held once for all rows, and its value),
// about the bytes of its values.
//
// The rows of one section need not share their fields (a field only some
// rows hold; a field present but empty is not one missing), so a row keeps
// what it holds, field by field: Take gives back exactly the record Add
// was handed, names, values and empty values alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/qv_types.h"

class ReplyRows {
 public:
  // Appends the record as the next row.
  void Add(const QVProperty& record);
  std::size_t Count() const { return rows_.size(); }
  // Fills the empty `record` with the fields of row `index` (which must be
  // below Count()), and frees the row's block: each row is taken once.
  void Take(std::size_t index, QVProperty& record);
  void Clear();

 private:
  std::uint32_t NameNumber(const QVString& name);

  QVStringVector names_;
  std::unordered_map<std::string, std::uint32_t> numbers_;
  std::vector<std::string> rows_;
};
