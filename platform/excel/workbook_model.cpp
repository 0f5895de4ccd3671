/*
 * Keeps a worksheet's cells either in the map or, for rows a filler has passed, packed into one
 * byte string in row and column order. PackBefore moves the rows before a given row into that
 * string, records where each row starts and stores each distinct format once in a table. Find and
 * ForEachCellOfRow decode packed cells where they lie, and Find goes on from its last hit along a
 * row. At and Reaching put every packed cell back into the map once a packed row is reached, and
 * the sheet then packs no more. NewWorkbook makes a workbook of three sheets, and two helpers turn
 * wide text into UTF-8 and back.
 */
#include "platform/excel/workbook_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/win32/code_pages.h"

namespace kst::excel {
namespace {

// The cells At steps past its hint before it leaves the search to the map: try_emplace with a hint
// that is not the right place still inserts, only after a search.
constexpr int kHintSteps = 32;

// Seven bits to a byte, lowest first, the high bit set on every byte but the last: 300 becomes
// 0xAC 0x02.
void PutNumber(std::string& out, std::uint64_t n) {
  for (; n >= 0x80; n >>= 7) out += static_cast<char>((n & 0x7F) | 0x80);
  out += static_cast<char>(n);
}

// Reads back what PutNumber wrote and moves `at` past it; nothing checks for the end of the
// string.
std::uint64_t GetNumber(const std::string& in, std::size_t& at) {
  std::uint64_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return n;
  }
}

// A packed cell: its row and column, one byte of kind (three bits), formula
// (bit 3) and boolean (bit 4), its format's index, then a text as its
// length and UTF-16 units, or a number's eight bytes.
constexpr unsigned kFormulaBit = 0x08, kTrueBit = 0x10;

}  // namespace

void Worksheet::PackCell(int row, int column, const Cell& cell) {
  // A row's start is noted at its first cell only; PackBefore passes cells in map order, so
  // row_starts_ stays sorted for PackedRowStart's binary search.
  if (row_starts_.empty() || row_starts_.back().first != row) row_starts_.emplace_back(row, packed_.size());
  PutNumber(packed_, static_cast<std::uint64_t>(row));
  PutNumber(packed_, static_cast<std::uint64_t>(column));
  packed_ += static_cast<char>(static_cast<unsigned>(cell.kind) | (cell.formula ? kFormulaBit : 0) |
                               (cell.boolean ? kTrueBit : 0));
  // Cells side by side mostly share their format: the last one is tried
  // first, the few others the sheet has after it.
  if (last_format_ >= formats_.size() || std::get<0>(formats_[last_format_]) != cell.number_format ||
      std::get<1>(formats_[last_format_]) != cell.alignment || std::get<2>(formats_[last_format_]) != cell.bold) {
    // The index of a matching format, or the table's size when there is none, which is the index
    // of the entry added next.
    const auto found = std::find(formats_.begin(), formats_.end(),
                                 std::make_tuple(cell.number_format, cell.alignment, cell.bold));
    last_format_ = static_cast<std::size_t>(found - formats_.begin());
    if (found == formats_.end()) formats_.emplace_back(cell.number_format, cell.alignment, cell.bold);
  }
  PutNumber(packed_, last_format_);
  switch (cell.kind) {
    case Cell::Kind::Text:
    case Cell::Kind::Error:
      PutNumber(packed_, cell.text.size());
      // Raw UTF-16 units, their count first, so UnpackCell can size the text before copying it.
      packed_.append(reinterpret_cast<const char*>(cell.text.data()), cell.text.size() * sizeof(char16_t));
      break;
    case Cell::Kind::Number: packed_.append(reinterpret_cast<const char*>(&cell.number), sizeof cell.number); break;
    case Cell::Kind::Boolean:
    case Cell::Kind::Empty: break;
  }
  packed_last_column_ = std::max(packed_last_column_, column);
}

std::size_t Worksheet::UnpackCell(std::size_t at, int& row, int& column, Cell& cell) const {
  row = static_cast<int>(GetNumber(packed_, at));
  column = static_cast<int>(GetNumber(packed_, at));
  // The low three bits are the Kind's value, which is 4 at most (Error).
  const auto flags = static_cast<unsigned char>(packed_[at++]);
  cell.kind = static_cast<Cell::Kind>(flags & 0x07);
  cell.formula = (flags & kFormulaBit) != 0;
  cell.boolean = (flags & kTrueBit) != 0;
  const FormatKey& format = formats_[GetNumber(packed_, at)];
  if (cell.number_format != std::get<0>(format)) cell.number_format = std::get<0>(format);
  cell.alignment = std::get<1>(format);
  cell.bold = std::get<2>(format);
  cell.text.clear();
  cell.number = 0;
  switch (cell.kind) {
    case Cell::Kind::Text:
    case Cell::Kind::Error: {
      const std::size_t units = GetNumber(packed_, at);
      cell.text.resize(units);
      std::memcpy(cell.text.data(), packed_.data() + at, units * sizeof(char16_t));
      at += units * sizeof(char16_t);
      break;
    }
    case Cell::Kind::Number:
      std::memcpy(&cell.number, packed_.data() + at, sizeof cell.number);
      at += sizeof cell.number;
      break;
    case Cell::Kind::Boolean:
    case Cell::Kind::Empty: break;
  }
  return at;
}

void Worksheet::PackBefore(int row) {
  // A sheet that has unpacked keeps every cell in the map from then on.
  if (!packs_) return;
  auto it = cells.begin();
  for (; it != cells.end() && it->first.first < row; ++it) {
    PackCell(it->first.first, it->first.second, it->second);
    // The last row moved; Find, Reaching and ForEachCellOfRow treat rows up to it as packed.
    packed_through_ = it->first.first;
  }
  cells.erase(cells.begin(), it);
}

void Worksheet::Reaching(int row) const {
  if (row <= packed_through_) Unpack();
}

void Worksheet::Unpack() const {
  // With nothing packed, packs_ stays true, so a sheet that never packed may still begin.
  if (packed_.empty()) return;
  packs_ = false;
  auto& live = const_cast<Cells&>(cells);
  auto hint = live.begin();
  Cell cell;
  for (std::size_t at = 0; at < packed_.size();) {
    int row = 0, column = 0;
    at = UnpackCell(at, row, column, cell);
    // Packed cells arrive in key order, all before the map's own rows, so each goes just before
    // the element after the one inserted last, without a search.
    hint = std::next(live.emplace_hint(hint, std::make_pair(row, column), cell));
  }
  // Swapping with an empty string frees the buffer, where clear() would keep its capacity.
  std::string().swap(packed_);
  formats_.clear();
  row_starts_.clear();
  row_starts_.shrink_to_fit();
  found_row_ = 0;
  packed_through_ = 0;
  packed_last_column_ = 0;
}

std::size_t Worksheet::PackedRowStart(int row) const {
  const auto start = std::lower_bound(row_starts_.begin(), row_starts_.end(), std::make_pair(row, std::size_t{0}));
  return start != row_starts_.end() && start->first == row ? start->second : packed_.size();
}

const Cell* Worksheet::Find(int row, int column) const {
  if (row > packed_through_) {
    const auto it = cells.find({row, column});
    return it == cells.end() ? nullptr : &it->second;
  }
  // A walk along a row goes on from the cell found last.
  std::size_t at = found_row_ == row && found_column_ < column ? found_next_ : PackedRowStart(row);
  while (at < packed_.size()) {
    int r = 0, c = 0;
    const std::size_t next = UnpackCell(at, r, c, found_);
    // Columns ascend within a row, so a later column or the next row means the cell is not kept.
    if (r != row || c > column) break;
    found_next_ = next;
    found_row_ = r;
    found_column_ = c;
    if (c == column) return &found_;
    at = next;
  }
  // A miss clears found_row_ (rows start at 1), so the next call seeks the row's start again.
  found_row_ = 0;
  return nullptr;
}

Cell& Worksheet::At(int row, int column) {
  // The reference is into the map, never to a packed copy, as Reaching has unpacked a packed row.
  Reaching(row);
  return cells[{row, column}];
}

Worksheet::Cells::iterator Worksheet::At(Cells::const_iterator hint, int row, int column) {
  // Putting the packed rows back keeps the hint's place valid: a map's
  // iterators outlive insertions.
  Reaching(row);
  const std::pair<int, int> place{row, column};
  // A walk down a column passes the cells of each row on its way to the
  // next: a few steps from the hint still find the place without a search.
  for (int step = 0; step < kHintSteps && hint != cells.end() && hint->first < place; ++step) ++hint;
  return cells.try_emplace(hint, place);
}

void Worksheet::Tidy(int row, int column) {
  const auto it = cells.find({row, column});
  if (it != cells.end()) Tidy(it);
}

Worksheet::Cells::iterator Worksheet::Tidy(Cells::iterator at) {
  // The returned iterator lets a walk over a range go on after an erased cell.
  if (at->second.kind == Cell::Kind::Empty && !at->second.formula && !at->second.HasFormat()) return cells.erase(at);
  return std::next(at);
}

std::pair<int, int> Worksheet::LastCell() const {
  // Packed cells are out of the map, so their extent comes from the packed bounds; the floor of 1
  // gives (1, 1) for an empty sheet.
  std::pair<int, int> last{std::max(1, packed_through_), std::max(1, packed_last_column_)};
  for (const auto& [at, cell] : cells) {
    last.first = std::max(last.first, at.first);
    last.second = std::max(last.second, at.second);
  }
  return last;
}

Workbook NewWorkbook(const std::string& name) {
  Workbook book;
  book.full_name = name;
  for (const char16_t* sheet : {u"Sheet1", u"Sheet2", u"Sheet3"}) book.sheets.emplace_back().name = sheet;
  return book;
}

std::string ToUtf8(const std::u16string& text) { return win32::FromWide(CP_UTF8, text); }

std::u16string FromUtf8(const std::string& text) { return win32::ToWide(CP_UTF8, text); }

}  // namespace kst::excel
