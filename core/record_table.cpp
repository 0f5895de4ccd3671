/*
 * Turns rows under titles into QVProperty records. The constructor splits off the title row. Maker
 * reads the titles and the mapping rows once into byte-sorted, unique keys, each with its columns
 * and any alternatives a mapping fills it from. It then makes each row's record by appending keys
 * in that order, moving cells out of the row. Read must run before Value for the same row, since
 * it fills the per-row cell_ and filled_ tables that Value reads. RecordRows holds either a table
 * with its Maker or records already made, and gives records out one row at a time.
 */
#include "core/record_table.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "core/qv_util.h"

RecordTable::RecordTable(QVStringVector2D&& table, std::size_t titleRow) {
  // With a title row past the end, fields and rows stay empty and the given rows are left in
  // place.
  if (titleRow >= table.size()) return;
  fields = std::move(table[titleRow]);
  // This erases the titles and every row before them: with titleRow 1, rows 0 and 1 go.
  table.erase(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(titleRow) + 1);
  rows = std::move(table);
}

// A key a record of the table may hold: a field, or a mapping's field that
// the mapping fills; with the columns that give it, in column order.
struct RecordTable::Maker::Key {
  // A title given twice holds more than one column. A key that only a mapping names holds none.
  QVString name;
  std::vector<std::size_t> columns;
};

// A mapping as FillFromAlternatives reads it: its field and the keys of its
// alternatives that a record can hold at all.
struct RecordTable::Maker::Fill {
  std::size_t field;
  // Indexes into keys_, in the mapping's own order. Alternatives that no field or mapping names
  // were dropped by KeyOf.
  std::vector<std::size_t> alternatives;
};

namespace {
// Marks a key with no cell in the current row.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
}  // namespace

RecordTable::Maker::Maker(const QVStringVector& fields, const QVStringVector2D& mappings) {
  // Every key once, in the records' order, so that each record is made in
  // order, one node after the other at its end.
  std::vector<Key>& keys = keys_;
  for (const QVString& field : fields) keys.push_back({field, {}});
  for (const QVStringVector& mapping : mappings)
    if (!mapping.empty() && !QVUtil::Trim(mapping[0]).empty()) keys.push_back({mapping[0], {}});
  const QVByteLess less;
  // Byte order makes each key sort after the previous one, so Make can hint every insert at the
  // record's end. unique then keeps one key per name.
  std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) { return less(a.name, b.name); });
  keys.erase(std::unique(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.name == b.name; }),
             keys.end());
  // Columns are added in ascending order, so columns.back() is the last one: titles {"Name",
  // "Name"} give columns {0, 1}.
  for (std::size_t c = 0; c < fields.size(); ++c) keys[*KeyOf(fields[c])].columns.push_back(c);
  for (const QVStringVector& mapping : mappings) {
    if (mapping.empty() || QVUtil::Trim(mapping[0]).empty()) continue;
    Fill fill{*KeyOf(mapping[0]), {}};
    for (std::size_t a = 1; a < mapping.size(); ++a)
      if (!QVUtil::Trim(mapping[a]).empty())
        if (const auto key = KeyOf(mapping[a])) fill.alternatives.push_back(*key);
    fills_.push_back(std::move(fill));
  }
  columns_ = fields.size();
  plain_ = fills_.empty() && std::all_of(keys.begin(), keys.end(), [](const Key& key) { return !key.columns.empty(); });
  // Per-row scratch, sized once and reused by every Read.
  cell_.resize(keys.size());
  filled_.resize(keys.size());
  copies_.resize(keys.size());
}

RecordTable::Maker::~Maker() = default;

// The binary search relies on keys_ being sorted with the same QVByteLess and made unique in the
// constructor.
std::optional<std::size_t> RecordTable::Maker::KeyOf(const QVString& name) const {
  const QVByteLess less;
  const auto it = std::lower_bound(keys_.begin(), keys_.end(), name,
                                   [&](const Key& key, const QVString& n) { return less(key.name, n); });
  if (it == keys_.end() || it->name != name) return std::nullopt;
  return static_cast<std::size_t>(it - keys_.begin());
}

void RecordTable::Maker::Read(const QVStringVector& row) {
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    cell_[k] = kNone;
    // The last column the row reaches wins. Row {"N1"} under three titles gives a cell only to the
    // key of column 0.
    for (const std::size_t c : keys_[k].columns)
      if (c < row.size()) cell_[k] = c;
    filled_[k] = nullptr;
  }
  for (const Fill& fill : fills_) {
    // A field is filled only when it has no cell or its cell is empty.
    if (const QVString* own = Value(row, fill.field); own != nullptr && !own->empty()) continue;
    for (const std::size_t alternative : fill.alternatives)
      if (const QVString* other = Value(row, alternative); other != nullptr && !other->empty()) {
        // Only a pointer into the row is kept here; Make copies it later.
        filled_[fill.field] = other;
        break;
      }
  }
}

const QVString* RecordTable::Maker::Value(const QVStringVector& row, std::size_t key) const {
  if (filled_[key] != nullptr) return filled_[key];
  return cell_[key] == kNone ? nullptr : &row[cell_[key]];
}

// Nothing is moved out of the row, so HasValues can run ahead of Make on the same row. A field
// that is not a key counts as lacking a value.
bool RecordTable::Maker::HasValues(const QVStringVector& row, const QVStringVector& fields) {
  Read(row);
  for (const QVString& field : fields) {
    const std::optional<std::size_t> key = KeyOf(field);
    const QVString* value = key ? Value(row, *key) : nullptr;
    if (value == nullptr || value->empty()) return false;
  }
  return true;
}

void RecordTable::Maker::Make(QVProperty& record, QVStringVector& row) {
  // Most rows: a value for every field, nothing for a mapping to fill in.
  // Each key takes its last column.
  if (plain_ && row.size() >= columns_) {
    // The size check means every key's last column exists in this row.
    for (const Key& key : keys_) record.emplace_hint(record.end(), key.name, std::move(row[key.columns.back()]));
    return;
  }
  Read(row);
  // A filled value is a copy: its cell is its title's too. Copied before
  // any cell is moved into the record.
  for (std::size_t k = 0; k < keys_.size(); ++k)
    if (filled_[k] != nullptr) copies_[k] = *filled_[k];
  // A filled key takes its copy even when it has its own, empty, cell. A key with neither a fill
  // nor a cell is left out, so a short row's record lacks it.
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    if (filled_[k] != nullptr)
      record.emplace_hint(record.end(), keys_[k].name, std::move(copies_[k]));
    else if (cell_[k] != kNone)
      record.emplace_hint(record.end(), keys_[k].name, std::move(row[cell_[k]]));
  }
}

void RecordTable::MoveInto(QVPropertyVector& records, const QVStringVector2D& mappings) {
  Maker maker(fields, mappings);
  records.reserve(records.size() + rows.size());
  for (QVStringVector& row : rows) {
    maker.Make(records.emplace_back(), row);
    // Swapping with an empty vector gives back the row's memory as each record is made, not after
    // the loop.
    QVStringVector().swap(row);
  }
  rows.clear();
}

RecordRows::RecordRows() = default;
RecordRows::RecordRows(RecordTable&& table, const QVStringVector2D& mappings)
    : table_(std::move(table)), maker_(std::make_unique<RecordTable::Maker>(table_.fields, mappings)) {}
RecordRows::RecordRows(QVPropertyVector&& records) : records_(std::move(records)) {}
RecordRows::RecordRows(RecordRows&&) noexcept = default;
RecordRows& RecordRows::operator=(RecordRows&&) noexcept = default;
RecordRows::~RecordRows() = default;

std::size_t RecordRows::size() const { return maker_ ? table_.rows.size() : records_.size(); }

QVProperty RecordRows::Take(std::size_t i) {
  // A second Take of the same row returns a moved-from record.
  if (!maker_) return std::move(records_[i]);
  QVProperty record;
  maker_->Make(record, table_.rows[i]);
  QVStringVector().swap(table_.rows[i]);
  return record;
}

QVProperty RecordRows::Record(std::size_t i) {
  if (!maker_) return records_[i];
  // Make moves cells out, so it works on a copy and the table row stays whole.
  QVStringVector row = table_.rows[i];
  QVProperty record;
  maker_->Make(record, row);
  return record;
}

bool RecordRows::HasValues(std::size_t i, const QVStringVector& fields) {
  return maker_ ? maker_->HasValues(table_.rows[i], fields) : records_[i].HasValues(fields);
}

void RecordRows::MoveInto(QVPropertyVector& records) {
  records.reserve(records.size() + size());
  // Take does not shrink either list, so size() stays the same through the loop.
  for (std::size_t i = 0; i < size(); ++i) records.push_back(Take(i));
  clear();
}

// maker_ is kept, so size() now reads the emptied table rows.
void RecordRows::clear() {
  table_.rows.clear();
  records_.clear();
}
