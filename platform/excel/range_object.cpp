/*
 * The Range object of one worksheet, reached by name through Members. Each handler reopens the
 * workbook and finds the sheet by index on every call, so a range holds only the book, the sheet
 * number and its Area. Writers (PutValue, EachCell) visit cells in row order, carrying the place
 * of the last cell into the next lookup, and are capped at kMaxCellsPerCall cells. Readers look
 * cells up by place and treat a cell the sheet does not keep as empty. Methods that answer with a
 * range make a new RangeObject over the same book and sheet.
 */
#include "platform/excel/range_object.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "platform/com/safe_array.h"
#include "platform/excel/cell_values.h"
#include "platform/excel/font_object.h"

namespace kst::excel {
namespace {

// Checked by Bounded through Area::Cells, a long long product, so even a whole-sheet area is
// counted without int overflow.
constexpr long long kMaxCellsPerCall = 1'048'576;
constexpr int kLastCell = 11;
constexpr int kR1C1 = -4150;
constexpr int kByColumns = 2;  // xlByColumns
constexpr int kPrevious = 2;   // xlPrevious

}  // namespace

RangeObject::RangeObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book, std::size_t sheet,
                         Area area)
    : TabledObject(std::move(app)), book_(std::move(book)), sheet_(sheet), area_(area) {}

std::span<const Member<RangeObject>> RangeObject::Members() {
  // Both NumberFormatLocal and NumberFormat read and write the same number_format field.
  static constexpr Member<RangeObject> members[] = {
      {u"Value", &RangeObject::GetValue, &RangeObject::PutValue},
      {u"Delete", &RangeObject::Delete},
      {u"SpecialCells", &RangeObject::SpecialCells},
      {u"Find", &RangeObject::Find},
      {u"Address", &RangeObject::Address},
      {u"Font", &RangeObject::Font},
      {u"HorizontalAlignment", &RangeObject::GetHorizontalAlignment, &RangeObject::PutHorizontalAlignment},
      {u"NumberFormatLocal", &RangeObject::GetNumberFormat, &RangeObject::PutNumberFormat},
      {u"NumberFormat", &RangeObject::GetNumberFormat, &RangeObject::PutNumberFormat},
      {u"HasFormula", &RangeObject::HasFormula},
      {u"EntireRow", &RangeObject::EntireRow},
      {u"Hidden", &RangeObject::Hidden},
  };
  return members;
}

// Rows 2 to 4 and columns 3 to 5 give "Range(R2C3:R4C5)"; a single cell gives "Range(R2C3)".
std::string RangeObject::Label() const {
  std::string label = "Range(R";
  label += std::to_string(area_.top) + "C" + std::to_string(area_.left);
  if (area_.top != area_.bottom || area_.left != area_.right)
    label += ":R" + std::to_string(area_.bottom) + "C" + std::to_string(area_.right);
  return label + ")";
}

const Cell* RangeObject::First() const { return Sheet().Find(area_.top, area_.left); }

// at throws when the sheet index is past the workbook's sheets; handlers that call this and drop
// the result do so only for this check and Open's.
Worksheet& RangeObject::Sheet() const { return Open(book_).sheets.at(sheet_); }

void RangeObject::Bounded() const {
  if (area_.Cells() > kMaxCellsPerCall) Fail(u"The range is too large for this operation.");
}

void RangeObject::PutValue(const DispatchCall& call) {
  Worksheet& sheet = Sheet();
  const VARIANT& value = call.Value();
  Bounded();
  // The rows a filler in row order has passed are packed (Worksheet).
  sheet.PackBefore(area_.top - Worksheet::kLiveRows);
  // Cells are reached in row order, each from the place after the last.
  auto next = sheet.cells.end();
  // Any other variant, including an array of another element type, is stored as one value into
  // every cell of the range.
  if (value.vt != (VT_ARRAY | VT_VARIANT)) {
    for (int r = area_.top; r <= area_.bottom; ++r)
      for (int c = area_.left; c <= area_.right; ++c) next = Store(sheet, sheet.At(next, r, c), value);
    return;
  }
  const UINT dims = SafeArrayGetDim(value.parray);
  // Only arrays of one or two dimensions are taken.
  if (dims < 1 || dims > 2) throw DispatchError{DISP_E_TYPEMISMATCH, u""};
  LONG l1 = 0, u1 = 0, l2 = 0, u2 = 0;
  SafeArrayGetLBound(value.parray, 1, &l1);
  SafeArrayGetUBound(value.parray, 1, &u1);
  if (dims == 2) {
    SafeArrayGetLBound(value.parray, 2, &l2);
    SafeArrayGetUBound(value.parray, 2, &u2);
  }
  // Cleared however the loop ends, a bad index included.
  struct Cleared {
    VARIANT value;
    Cleared() { VariantInit(&value); }
    ~Cleared() { VariantClear(&value); }
    Cleared(const Cleared&) = delete;
    Cleared& operator=(const Cleared&) = delete;
  } held;
  VARIANT& not_available = held.value;
  SetText(not_available, u"#N/A");
  // A 3 by 3 range given a 2 by 2 array with bounds 1 to 2 takes the array for its top left 2 by 2
  // cells and "#N/A" for the other five. A one-dimensional array is read only by the range's top
  // row; every lower row gets "#N/A".
  for (int r = area_.top; r <= area_.bottom; ++r)
    for (int c = area_.left; c <= area_.right; ++c) {
      // A one-dimensional array is one row.
      const long long i = dims == 2 ? l1 + (r - area_.top) : l1 + (c - area_.left);
      const long long j = dims == 2 ? l2 + (c - area_.left) : 0;
      const bool inside = dims == 2 ? (i <= u1 && j <= u2) : (r == area_.top && i <= u1);
      if (!inside) {
        next = Store(sheet, sheet.At(next, r, c), not_available);
        continue;
      }
      // The last dimension comes first in the index list, so two dimensions are indexed {column,
      // row}, the same order GetValue writes in.
      const LONG at[2] = {static_cast<LONG>(dims == 2 ? j : i), static_cast<LONG>(i)};
      const LONG* indices = dims == 2 ? at : &at[0];
      // Read where it lies, not copied out first.
      void* element = nullptr;
      if (FAILED(SafeArrayPtrOfIndex(value.parray, indices, &element))) throw DispatchError{DISP_E_BADINDEX, u""};
      next = Store(sheet, sheet.At(next, r, c), *static_cast<const VARIANT*>(element));
    }
}

void RangeObject::GetValue(const DispatchCall&, VARIANT& result) {
  const Worksheet& sheet = Sheet();
  // A single cell gives its value itself, not a one-by-one array.
  if (area_.top == area_.bottom && area_.left == area_.right) {
    Load(sheet.Find(area_.top, area_.left), result);
    return;
  }
  Bounded();
  // Both dimensions start at 1: rows 2 to 4 and columns 3 to 5 make a 3 by 3 array in which cell
  // (3, 4) is element row 2, column 2.
  const SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(area_.bottom - area_.top + 1), 1},
                                    {static_cast<ULONG>(area_.right - area_.left + 1), 1}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!array) throw DispatchError{E_OUTOFMEMORY, u""};
  VARIANT element;
  for (int r = area_.top; r <= area_.bottom; ++r)
    for (int c = area_.left; c <= area_.right; ++c) {
      const Cell* cell = sheet.Find(r, c);
      // Skipped places stay the empty variants SafeArrayCreate fills the array with.
      if (!cell || cell->kind == Cell::Kind::Empty) continue;
      Load(cell, element);
      const LONG at[2] = {c - area_.left + 1, r - area_.top + 1};
      SafeArrayPutElement(array, at, &element);
      // SafeArrayPutElement stores a copy, so the loaded value is cleared after each cell.
      VariantClear(&element);
    }
  result.vt = VT_ARRAY | VT_VARIANT;
  result.parray = array;
}

void RangeObject::Delete(const DispatchCall&, VARIANT& result) {
  Worksheet& sheet = Sheet();
  sheet.Reaching(area_.bottom);
  // Cells inside the area are removed, not shifted; nothing below or to the right moves.
  std::erase_if(sheet.cells, [&](const auto& entry) { return area_.Holds(entry.first.first, entry.first.second); });
  std::erase_if(sheet.pictures, [&](const Picture& p) {
    // A picture goes with the cell its top left falls in: top 30 and left 100 give row 3, column
    // 3.
    return area_.Holds(1 + static_cast<int>(p.top / 15), 1 + static_cast<int>(p.left / 48));
  });
  SetBool(result, true);
}

void RangeObject::SpecialCells(const DispatchCall& call, VARIANT& result) {
  const Worksheet& sheet = Sheet();
  call.Expect(1, 2);
  // Only the last-cell kind is served; every other kind fails as if nothing were found.
  if (DispatchCall::ToInt(call.Arg(0)) != kLastCell) Fail(u"No cells were found.");
  const auto [row, column] = sheet.LastCell();
  SetObject(result, new RangeObject(app_, book_, sheet_, {row, column, row, column}));
}

void RangeObject::Find(const DispatchCall& call, VARIANT& result) {
  const Worksheet& sheet = Sheet();
  call.Expect(1, 9);
  // An omitted optional argument arrives as VT_ERROR and counts as not given.
  const auto given = [&](std::size_t i) { return call.Count() > i && call.Arg(i).vt != VT_ERROR; };
  if (DispatchCall::ToText(call.Arg(0)) != u"*" || !given(5) || DispatchCall::ToInt(call.Arg(5)) != kPrevious)
    Fail(u"Find looks only for \"*\", backwards.");
  // In column order, places are compared as (column, row), so the greatest is the last cell
  // reading down the columns.
  const bool byColumns = given(4) && DispatchCall::ToInt(call.Arg(4)) == kByColumns;
  // Backwards from the first cell: the search goes round to the last one.
  std::optional<std::pair<int, int>> found;
  sheet.ForEachCell([&](int row, int column, const Cell& cell) {
    // A cell counts if it holds a value or a formula.
    if (!area_.Holds(row, column) || (cell.kind == Cell::Kind::Empty && !cell.formula)) return;
    const std::pair<int, int> place = byColumns ? std::pair{column, row} : std::pair{row, column};
    // Every kept cell of the sheet is visited. Cells at (2, 5) and (4, 1) give (4, 1) by rows but
    // (2, 5) by columns.
    if (!found || place > *found) found = place;
  });
  if (!found) {
    // Nothing found answers Nothing, an empty dispatch pointer, rather than failing.
    result.vt = VT_DISPATCH;
    result.pdispVal = nullptr;
    return;
  }
  const auto [row, column] = byColumns ? std::pair{found->second, found->first} : *found;
  SetObject(result, new RangeObject(app_, book_, sheet_, {row, column, row, column}));
}

void RangeObject::Address(const DispatchCall& call, VARIANT& result) {
  Sheet();
  call.Expect(0, 5);
  // Rows and columns are absolute unless the first two arguments say otherwise. An R1C1 reference
  // ignores both, so rows 2 to 4 and columns 3 to 5 give "R2C3:R4C5".
  const bool row_abs = call.Count() < 1 || DispatchCall::ToBool(call.Arg(0));
  const bool col_abs = call.Count() < 2 || DispatchCall::ToBool(call.Arg(1));
  const bool r1c1 = call.Count() >= 3 && DispatchCall::ToInt(call.Arg(2)) == kR1C1;
  auto one = [&](std::string& out, int row, int column) {
    if (r1c1) {
      out += 'R';
      out += std::to_string(row) + "C" + std::to_string(column);
      return;
    }
    if (col_abs) out += '$';
    out += ColumnLetters(column);
    if (row_abs) out += '$';
    out += std::to_string(row);
  };
  std::string address;
  one(address, area_.top, area_.left);
  if (area_.top != area_.bottom || area_.left != area_.right) {
    address += ':';
    one(address, area_.bottom, area_.right);
  }
  SetText(result, Wide(address));
}

void RangeObject::Font(const DispatchCall&, VARIANT& result) {
  Sheet();
  SetObject(result, new FontObject(app_, this));
}

void RangeObject::GetHorizontalAlignment(const DispatchCall&, VARIANT& result) {
  const Cell* cell = First();
  // Only the top left cell is read; when none is kept there, the answer is General's 1.
  const Alignment a = cell ? cell->alignment : Alignment::General;
  SetInt(result, a == Alignment::Right ? -4152 : a == Alignment::Left ? -4131 : a == Alignment::Center ? -4108 : 1);
}

void RangeObject::PutHorizontalAlignment(const DispatchCall& call) {
  Sheet();
  Alignment a;
  switch (DispatchCall::ToInt(call.Value())) {
    case 1: a = Alignment::General; break;
    case 2:
    case -4131: a = Alignment::Left; break;
    case 3:
    case -4108: a = Alignment::Center; break;
    case 4:
    case -4152: a = Alignment::Right; break;
    // An unknown number changes no cell, because the failure comes before EachCell.
    default: Fail(u"Unable to set the HorizontalAlignment property of the Range class");
  }
  EachCell([&](Cell& cell) { cell.alignment = a; });
}

template <typename T, typename F>
std::optional<T> RangeObject::Common(F&& of) const {
  const Worksheet& sheet = Sheet();
  // Stands in for every place in the range that the sheet does not keep.
  const Cell empty;
  std::optional<T> common;
  auto same = [&](const Cell& cell) {
    T value = of(cell);
    if (!common) {
      // The first value seen becomes the one every other must equal.
      common = std::move(value);
      return true;
    }
    return *common == value;
  };
  // Each row's kept cells in the range, found by their place: a range of a
  // few cells of a large sheet does not walk the sheet.
  for (int r = area_.top; r <= area_.bottom; ++r) {
    int expected = area_.left;
    const bool alike = sheet.ForEachCellOfRow(r, area_.left, area_.right, [&](int column, const Cell& cell) {
      // A jump in columns means cells that are not kept lie in between. They are compared once as
      // one empty cell, since all of them give the same value.
      if (column != expected && !same(empty)) return false;
      expected = column + 1;
      return same(cell);
    });
    // A row with no kept cells, or with none up to right, is compared as empty too. With columns 2
    // to 7 and kept cells at 3 and 6, the comparisons are empty, cell 3, empty, cell 6, empty.
    if (!alike || (expected <= area_.right && !same(empty))) return std::nullopt;
  }
  return common;
}

void RangeObject::GetNumberFormat(const DispatchCall&, VARIANT& result) {
  const std::optional<std::u16string> format = Common<std::u16string>([](const Cell& c) { return c.number_format; });
  // Mixed formats give the program's Null, not an empty text.
  if (format)
    SetText(result, *format);
  else
    result.vt = VT_NULL;
}

void RangeObject::HasFormula(const DispatchCall&, VARIANT& result) {
  const std::optional<bool> formula = Common<bool>([](const Cell& c) { return c.formula; });
  if (formula)
    SetBool(result, *formula);
  else
    result.vt = VT_NULL;
}

void RangeObject::EntireRow(const DispatchCall&, VARIANT& result) {
  Sheet();
  // The same rows, with every column from 1 to kMaxColumns.
  SetObject(result, new RangeObject(app_, book_, sheet_, Area{area_.top, 1, area_.bottom, kMaxColumns}));
}

// Whether the range's rows are hidden: all (true), none (false), or some
// (Null).
void RangeObject::Hidden(const DispatchCall&, VARIANT& result) {
  const std::set<int>& hidden = Sheet().hidden_rows;
  // Only hidden rows inside the range are counted, found by two searches in the ordered set
  // however large the range. Rows 3 to 5 with rows 4 and 5 hidden give 2 of 3, so Null.
  const auto from = hidden.lower_bound(area_.top);
  const auto to = hidden.upper_bound(area_.bottom);
  const long long count = std::distance(from, to);
  if (count == 0)
    SetBool(result, false);
  else if (count == static_cast<long long>(area_.bottom) - area_.top + 1)
    SetBool(result, true);
  else
    result.vt = VT_NULL;
}

void RangeObject::PutNumberFormat(const DispatchCall& call) {
  Sheet();
  std::u16string format = DispatchCall::ToText(call.Value());
  // An empty format is stored as "General", the text for which the .xlsx writer sets no number
  // format.
  if (format.empty()) format = u"General";
  EachCell([&](Cell& cell) { cell.number_format = format; });
}

}  // namespace kst::excel
