#include "core/record_table.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "core/qv_util.h"

RecordTable::RecordTable(QVStringVector2D&& table, std::size_t titleRow) {
  if (titleRow >= table.size()) return;
  fields = std::move(table[titleRow]);
  table.erase(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(titleRow) + 1);
  rows = std::move(table);
}

// A key a record of the table may hold: a field, or a mapping's field that
// the mapping fills; with the columns that give it, in column order.
struct RecordTable::Maker::Key {
  QVString name;
  std::vector<std::size_t> columns;
};

// A mapping as FillFromAlternatives reads it: its field and the keys of its
// alternatives that a record can hold at all.
struct RecordTable::Maker::Fill {
  std::size_t field;
  std::vector<std::size_t> alternatives;
};

namespace {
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
  std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) { return less(a.name, b.name); });
  keys.erase(std::unique(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.name == b.name; }),
             keys.end());
  auto keyOf = [&](const QVString& name) -> std::optional<std::size_t> {
    const auto it = std::lower_bound(keys.begin(), keys.end(), name,
                                     [&](const Key& key, const QVString& n) { return less(key.name, n); });
    if (it == keys.end() || it->name != name) return std::nullopt;
    return static_cast<std::size_t>(it - keys.begin());
  };
  for (std::size_t c = 0; c < fields.size(); ++c) keys[*keyOf(fields[c])].columns.push_back(c);
  for (const QVStringVector& mapping : mappings) {
    if (mapping.empty() || QVUtil::Trim(mapping[0]).empty()) continue;
    Fill fill{*keyOf(mapping[0]), {}};
    for (std::size_t a = 1; a < mapping.size(); ++a)
      if (!QVUtil::Trim(mapping[a]).empty())
        if (const auto key = keyOf(mapping[a])) fill.alternatives.push_back(*key);
    fills_.push_back(std::move(fill));
  }
  columns_ = fields.size();
  plain_ = fills_.empty() && std::all_of(keys.begin(), keys.end(), [](const Key& key) { return !key.columns.empty(); });
  cell_.resize(keys.size());
  filled_.resize(keys.size());
}

RecordTable::Maker::~Maker() = default;

void RecordTable::Maker::Make(QVProperty& record, QVStringVector& row) {
  // Most rows: a value for every field, nothing for a mapping to fill in.
  // Each key takes its last column.
  if (plain_ && row.size() >= columns_) {
    for (const Key& key : keys_) record.emplace_hint(record.end(), key.name, std::move(row[key.columns.back()]));
    return;
  }
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    cell_[k] = kNone;
    for (const std::size_t c : keys_[k].columns)
      if (c < row.size()) cell_[k] = c;
    filled_[k].reset();
  }
  auto value = [&](std::size_t k) -> const QVString* {
    if (filled_[k]) return &*filled_[k];
    return cell_[k] == kNone ? nullptr : &row[cell_[k]];
  };
  for (const Fill& fill : fills_) {
    if (const QVString* own = value(fill.field); own != nullptr && !own->empty()) continue;
    for (const std::size_t alternative : fill.alternatives)
      if (const QVString* other = value(alternative); other != nullptr && !other->empty()) {
        filled_[fill.field] = *other;
        break;
      }
  }
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    if (filled_[k])
      record.emplace_hint(record.end(), keys_[k].name, std::move(*filled_[k]));
    else if (cell_[k] != kNone)
      record.emplace_hint(record.end(), keys_[k].name, std::move(row[cell_[k]]));
  }
}

void RecordTable::MoveInto(QVPropertyVector& records, const QVStringVector2D& mappings) {
  Maker maker(fields, mappings);
  records.reserve(records.size() + rows.size());
  for (QVStringVector& row : rows) {
    maker.Make(records.emplace_back(), row);
    QVStringVector().swap(row);
  }
  rows.clear();
}
