// RecordBook: a list of records that share their fields, held packed: the
// field names once, each record one run of bytes of its fields (the field's
// number, the value's length, the value's bytes), in key order, so that its
// record line is a walk of it; the records' runs lie one after another in
// blocks of text, so that the book grows without being moved. A field held
// empty is held; a missing one is not.
//
// It reads as a QVPropertyVector does (size, a record by index, Find,
// FindByFields, ==, a walk of its records), but each record (QVProperty) is
// made of it only where it is asked for, and handed out by value: a list of
// many records costs about its bytes, not a map node a field. Its record
// lines (Serialize, ParseLines) are QVPropertyVector's, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/qv_property.h"
#include "core/qv_property_vector.h"
#include "core/qv_string.h"
#include "core/qv_string_vector.h"

class RecordBook {
 public:
  class const_iterator;
  using iterator = const_iterator;
  using value_type = QVProperty;
  using size_type = std::size_t;

  RecordBook() = default;
  explicit RecordBook(const QVPropertyVector& records);
  RecordBook(const RecordBook&) = default;
  RecordBook(RecordBook&&) noexcept = default;
  RecordBook& operator=(const RecordBook&) = default;
  RecordBook& operator=(RecordBook&&) noexcept = default;

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // Room for `records` records (their bytes are made room for as they come).
  void reserve(std::size_t records) { rows_.reserve(records); }
  // No record and no field name left.
  void clear();
  void swap(RecordBook& other) noexcept;

  // --- records made of it, by value ---
  QVProperty operator[](std::size_t i) const;
  QVProperty back() const { return (*this)[size() - 1]; }
  const_iterator begin() const;
  const_iterator end() const;
  // Every record, in order, as maps: for code that takes a QVPropertyVector.
  operator QVPropertyVector() const;  // NOLINT: read as the list it stands for

  // --- changes ---
  void push_back(const QVProperty& record);
  const_iterator erase(const_iterator at);
  // The field taken out of every record that holds it.
  void EraseField(const QVString& field);

  // --- reading a field in place ---
  // The field's value in record i (a view, as Value's), or none when the
  // record lacks the field.
  std::optional<std::string_view> Field(std::size_t i, std::string_view field) const;
  // The field's value in record i, a view of the book's bytes valid until
  // the book next changes (its bytes move as it grows); "" when missing.
  std::string_view Value(std::size_t i, std::string_view field) const;
  QVString GetValue(std::size_t i, std::string_view field) const { return QVString(Value(i, field)); }
  // As QVPropertyVector's: -1 when nothing matches.
  std::int32_t Find(const QVString& key, const QVString& value, std::uint32_t start = 0, bool exact = true) const;
  std::int32_t FindByFields(const std::string& fieldList, const QVProperty& criteria) const;
  // Whether record i holds, under each of `fields`, what `criteria` holds
  // (a missing field reading as empty on both sides).
  bool SameFields(std::size_t i, const QVStringVector& fields, const QVProperty& criteria) const;

  // --- record lines ---
  // QVPropertyVector::Serialize of the same records.
  QVString Serialize(const std::string& fieldSeparator = " ;", const std::string& recordSeparator = "\r\n",
                     bool withKeys = true) const;
  // Empties the book and reads what QVPropertyVector::ParseLines reads.
  void ParseLines(std::string_view text);

  friend bool operator==(const RecordBook& a, const RecordBook& b);
  friend bool operator==(const RecordBook& a, const QVPropertyVector& b);

  // The fields of one record as (name, value) pairs of views, in key order.
  class Fields {
   public:
    class iterator;
    Fields(const RecordBook& book, std::string_view row) : book_(&book), row_(row) {}
    iterator begin() const;
    iterator end() const;

   private:
    const RecordBook* book_;
    std::string_view row_;
  };
  Fields FieldsOf(std::size_t i) const { return Fields(*this, Row(i)); }
  // The names of the fields its records hold or held, each once.
  const std::vector<std::string>& FieldNames() const { return names_; }

 private:
  struct Entry {
    std::uint32_t field;
    std::string_view value;
  };
  // The entry at `at` of a record's text; `at` moves past it.
  static Entry Read(std::string_view row, std::size_t& at);
  static void Append(std::string& row, std::uint32_t field, std::string_view value);
  // The field's number, made when it is new.
  std::uint32_t Number(const std::string& name);
  // The field's number; false when no record holds such a field.
  bool NumberOf(std::string_view name, std::uint32_t& number) const;

  std::vector<std::string> names_;
  // Each name's first eight bytes as a number: most names are told apart,
  // or found, by it and their length alone.
  std::vector<std::uint64_t> heads_;
  // Where each record's run lies: its block and its place there. The runs
  // of a block are the records of consecutive indexes, in their order.
  struct Run {
    std::uint32_t block;
    std::uint32_t at;
    std::uint32_t size;
  };
  std::string_view Row(std::size_t i) const {
    const Run& run = rows_[i];
    return std::string_view(blocks_[run.block]).substr(run.at, run.size);
  }
  std::vector<Run> rows_;
  std::vector<std::string> blocks_;
};

class RecordBook::Fields::iterator {
 public:
  using value_type = std::pair<std::string_view, std::string_view>;
  using difference_type = std::ptrdiff_t;
  // Each entry is read once, as the walk reaches it.
  iterator(const RecordBook* book, std::string_view row, std::size_t at) : book_(book), row_(row), at_(at) { Reach(); }
  value_type operator*() const { return {book_->names_[entry_.field], entry_.value}; }
  iterator& operator++() {
    at_ = next_;
    Reach();
    return *this;
  }
  bool operator==(const iterator& other) const { return at_ == other.at_; }
  bool operator!=(const iterator& other) const { return at_ != other.at_; }

 private:
  void Reach() {
    next_ = at_;
    if (at_ < row_.size()) entry_ = Read(row_, next_);
  }
  const RecordBook* book_;
  std::string_view row_;
  std::size_t at_;
  std::size_t next_ = 0;
  Entry entry_{};
};

// A walk of the records, each made as it is reached.
class RecordBook::const_iterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = QVProperty;
  using difference_type = std::ptrdiff_t;
  using reference = QVProperty;
  using pointer = void;
  const_iterator() = default;
  const_iterator(const RecordBook* book, std::size_t i) : book_(book), i_(i) {}
  QVProperty operator*() const { return (*book_)[i_]; }
  const_iterator& operator++() {
    ++i_;
    return *this;
  }
  const_iterator operator++(int) {
    const_iterator was = *this;
    ++i_;
    return was;
  }
  const_iterator operator+(difference_type n) const { return {book_, i_ + static_cast<std::size_t>(n)}; }
  difference_type operator-(const const_iterator& other) const {
    return static_cast<difference_type>(i_) - static_cast<difference_type>(other.i_);
  }
  bool operator==(const const_iterator& other) const { return i_ == other.i_; }
  bool operator!=(const const_iterator& other) const { return i_ != other.i_; }
  std::size_t index() const { return i_; }

 private:
  const RecordBook* book_ = nullptr;
  std::size_t i_ = 0;
};

inline RecordBook::const_iterator RecordBook::begin() const { return {this, 0}; }
inline RecordBook::const_iterator RecordBook::end() const { return {this, rows_.size()}; }
inline RecordBook::Fields::iterator RecordBook::Fields::begin() const { return {book_, row_, 0}; }
inline RecordBook::Fields::iterator RecordBook::Fields::end() const { return {book_, row_, row_.size()}; }
