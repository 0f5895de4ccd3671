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

namespace {

// A key a record of the table may hold: a field, or a mapping's field that
// the mapping fills; with the columns that give it, in column order.
struct Key {
  QVString name;
  std::vector<std::size_t> columns;
};

// A mapping as FillFromAlternatives reads it: its field and the keys of its
// alternatives that a record can hold at all.
struct Fill {
  std::size_t field;
  std::vector<std::size_t> alternatives;
};

}  // namespace

void RecordTable::MoveInto(QVPropertyVector& records, const QVStringVector2D& mappings) {
  // Every key once, in the records' order, so that each record is made in
  // order, one node after the other at its end.
  std::vector<Key> keys;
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
  std::vector<Fill> fills;
  for (const QVStringVector& mapping : mappings) {
    if (mapping.empty() || QVUtil::Trim(mapping[0]).empty()) continue;
    Fill fill{*keyOf(mapping[0]), {}};
    for (std::size_t a = 1; a < mapping.size(); ++a)
      if (!QVUtil::Trim(mapping[a]).empty())
        if (const auto key = keyOf(mapping[a])) fill.alternatives.push_back(*key);
    fills.push_back(std::move(fill));
  }

  // Per row: the cell each key takes (none: the record lacks it), and the
  // values the mappings filled in.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> cell(keys.size());
  std::vector<std::optional<QVString>> filled(keys.size());
  records.reserve(records.size() + rows.size());
  for (QVStringVector& row : rows) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      cell[k] = kNone;
      for (const std::size_t c : keys[k].columns)
        if (c < row.size()) cell[k] = c;
      filled[k].reset();
    }
    auto value = [&](std::size_t k) -> const QVString* {
      if (filled[k]) return &*filled[k];
      return cell[k] == kNone ? nullptr : &row[cell[k]];
    };
    for (const Fill& fill : fills) {
      if (const QVString* own = value(fill.field); own != nullptr && !own->empty()) continue;
      for (const std::size_t alternative : fill.alternatives)
        if (const QVString* other = value(alternative); other != nullptr && !other->empty()) {
          filled[fill.field] = *other;
          break;
        }
    }
    QVProperty record;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (filled[k])
        record.emplace_hint(record.end(), keys[k].name, std::move(*filled[k]));
      else if (cell[k] != kNone)
        record.emplace_hint(record.end(), keys[k].name, std::move(row[cell[k]]));
    }
    records.push_back(std::move(record));
    QVStringVector().swap(row);
  }
  rows.clear();
}
