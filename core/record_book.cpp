#include "core/record_book.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/record_line.h"
#include "platform/text/packed_number.h"

RecordBook::RecordBook(const QVPropertyVector& records) {
  rows_.reserve(records.size());
  for (const QVProperty& record : records) push_back(record);
}

void RecordBook::clear() {
  rows_.clear();
  blocks_.clear();
  names_.clear();
  heads_.clear();
}

void RecordBook::swap(RecordBook& other) noexcept {
  names_.swap(other.names_);
  heads_.swap(other.heads_);
  rows_.swap(other.rows_);
  blocks_.swap(other.blocks_);
}

RecordBook::Entry RecordBook::Read(std::string_view row, std::size_t& at) {
  const auto field = static_cast<std::uint32_t>(kst::text::ReadPackedNumber(row, at));
  const std::size_t length = kst::text::ReadPackedNumber(row, at);
  const std::string_view value = row.substr(at, length);
  at += length;
  return {field, value};
}

void RecordBook::Append(std::string& row, std::uint32_t field, std::string_view value) {
  // The entry's head (two numbers of at most ten bytes each) made apart and
  // appended at once.
  char head[20];
  row.append(head, kst::text::PutPackedNumber(kst::text::PutPackedNumber(head, field), value.size()));
  row.append(value);
}

namespace {

std::uint64_t Head(std::string_view name) {
  std::uint64_t head = 0;
  std::memcpy(&head, name.data(), std::min<std::size_t>(name.size(), sizeof head));
  return head;
}

}  // namespace

std::uint32_t RecordBook::Number(const std::string& name) {
  std::uint32_t number = 0;
  if (NumberOf(name, number)) return number;
  names_.push_back(name);
  heads_.push_back(Head(name));
  return static_cast<std::uint32_t>(names_.size() - 1);
}

bool RecordBook::NumberOf(std::string_view name, std::uint32_t& number) const {
  // The fields a book's records share are few: a walk of their names costs
  // less than a key made to hash.
  const std::uint64_t head = Head(name);
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (heads_[i] == head && names_[i].size() == name.size() &&
        (name.size() <= sizeof head || std::string_view(names_[i]) == name)) {
      number = static_cast<std::uint32_t>(i);
      return true;
    }
  return false;
}

QVProperty RecordBook::operator[](std::size_t i) const {
  QVProperty record;
  // In key order: each field's node made at the end of the map.
  for (const auto& [name, value] : FieldsOf(i)) record.emplace_hint(record.end(), name, value);
  return record;
}

RecordBook::operator QVPropertyVector() const {
  QVPropertyVector records;
  records.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) records.push_back((*this)[i]);
  return records;
}

void RecordBook::push_back(const QVProperty& record) {
  // A block is made at its whole size at once and never grows past it: the
  // book's bytes are neither copied as it grows nor held twice meanwhile.
  // A record longer than a block has a block of its own.
  constexpr std::size_t kBlock = 64 * 1024;
  std::size_t length = 0;
  for (const auto& [key, value] : record) length += 2 * sizeof(std::uint64_t) + value.size();
  if (blocks_.empty() || blocks_.back().size() + length > std::max(blocks_.back().capacity(), kBlock)) {
    if (blocks_.size() == UINT32_MAX) throw std::length_error("RecordBook");
    blocks_.emplace_back().reserve(std::max(length, kBlock));
  }
  std::string& block = blocks_.back();
  const std::size_t start = block.size();
  for (const auto& [key, value] : record) Append(block, Number(key), value);
  rows_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(start),
                   static_cast<std::uint32_t>(block.size() - start)});
}

RecordBook::const_iterator RecordBook::erase(const_iterator at) {
  const Run gone = rows_[at.index()];
  blocks_[gone.block].erase(gone.at, gone.size);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at.index()));
  // Only the runs after it in its block move.
  for (auto run = rows_.begin() + static_cast<std::ptrdiff_t>(at.index());
       run != rows_.end() && run->block == gone.block; ++run)
    run->at -= gone.size;
  return {this, at.index()};
}

void RecordBook::EraseField(const QVString& field) {
  std::uint32_t number = 0;
  if (!NumberOf(field, number)) return;
  // Each record's run written again where the runs before it in its block
  // now end, the field's entry left out: each block shrinks in place.
  std::size_t to = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Run& run = rows_[i];
    std::string& block = blocks_[run.block];
    if (i == 0 || rows_[i - 1].block != run.block) to = 0;
    const std::size_t start = to;
    for (std::size_t at = run.at; at < run.at + run.size;) {
      const std::size_t entry = at;
      const bool gone = Read(block, at).field == number;
      if (!gone) {
        std::memmove(block.data() + to, block.data() + entry, at - entry);
        to += at - entry;
      }
    }
    run.at = static_cast<std::uint32_t>(start);
    run.size = static_cast<std::uint32_t>(to - start);
    if (i + 1 == rows_.size() || rows_[i + 1].block != run.block) block.resize(to);
  }
}

std::optional<std::string_view> RecordBook::Field(std::size_t i, std::string_view field) const {
  std::uint32_t number = 0;
  if (!NumberOf(field, number)) return std::nullopt;
  const std::string_view row = Row(i);
  for (std::size_t at = 0; at < row.size();) {
    const Entry entry = Read(row, at);
    if (entry.field == number) return entry.value;
  }
  return std::nullopt;
}

std::string_view RecordBook::Value(std::size_t i, std::string_view field) const {
  return Field(i, field).value_or(std::string_view());
}

std::int32_t RecordBook::Find(const QVString& key, const QVString& value, std::uint32_t start, bool exact) const {
  for (std::size_t i = start; i < size(); ++i) {
    const std::string_view found = Value(i, key);
    if (exact ? found == value : found.find(value) != std::string_view::npos) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool RecordBook::SameFields(std::size_t i, const QVStringVector& fields, const QVProperty& criteria) const {
  for (const QVString& field : fields) {
    const auto it = criteria.find(field);
    if (Value(i, field) != (it == criteria.end() ? std::string_view() : std::string_view(it->second))) return false;
  }
  return true;
}

std::int32_t RecordBook::FindByFields(const std::string& fieldList, const QVProperty& criteria) const {
  if (empty() || criteria.empty() || fieldList.empty()) return -1;
  const QVStringVector fields(fieldList, ",", false);
  for (std::size_t i = 0; i < size(); ++i)
    if (SameFields(i, fields, criteria)) return static_cast<std::int32_t>(i);
  return -1;
}

namespace {

// The book's records as RecordLine reads a list of records.
struct BookRecords {
  const RecordBook& book;
  struct iterator {
    const RecordBook* book;
    std::size_t i;
    RecordBook::Fields operator*() const { return book->FieldsOf(i); }
    iterator& operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const iterator& other) const { return i != other.i; }
  };
  iterator begin() const { return {&book, 0}; }
  iterator end() const { return {&book, book.size()}; }
};

}  // namespace

QVString RecordBook::Serialize(const std::string& fieldSeparator, const std::string& recordSeparator,
                               bool withKeys) const {
  return QVString(RecordLine::Lines(BookRecords{*this}, fieldSeparator, recordSeparator, withKeys));
}

void RecordBook::ParseLines(std::string_view text) {
  clear();
  // Each line read into one record, made again for every line: the book
  // never holds more than one record as a map.
  QVProperty record;
  RecordLine::ForEachRecordLine(text, [&](std::string_view line) {
    record.Parse(line);
    push_back(record);
  });
}

bool operator==(const RecordBook& a, const RecordBook& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const RecordBook::Fields x = a.FieldsOf(i), y = b.FieldsOf(i);
    auto p = x.begin(), q = y.begin();
    for (; p != x.end() && q != y.end(); ++p, ++q)
      if (*p != *q) return false;
    if (p != x.end() || q != y.end()) return false;
  }
  return true;
}

bool operator==(const RecordBook& a, const QVPropertyVector& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const RecordBook::Fields x = a.FieldsOf(i);
    auto p = x.begin();
    auto q = b[i].begin();
    for (; p != x.end() && q != b[i].end(); ++p, ++q) {
      const auto [key, value] = *p;
      if (key != q->first || value != q->second) return false;
    }
    if (p != x.end() || q != b[i].end()) return false;
  }
  return true;
}
