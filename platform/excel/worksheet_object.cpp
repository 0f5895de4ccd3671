/*
 * Gives one worksheet of a shared workbook to dispatch calls, holding the book and the sheet's
 * index rather than the sheet itself. Every member first goes through Sheet(), which reaches the
 * book through Open and checks the index with at(), so an index past the end throws
 * std::out_of_range. Cells and Range answer with RangeObjects over areas given as top, left,
 * bottom and right. Pictures answers with an object over the same sheet.
 */
#include "platform/excel/worksheet_object.h"

#include <algorithm>

#include "platform/excel/cell_values.h"
#include "platform/excel/pictures_object.h"
#include "platform/excel/range_object.h"

namespace kst::excel {

WorksheetObject::WorksheetObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book,
                                 std::size_t sheet)
    : TabledObject(std::move(app)), book_(std::move(book)), sheet_(sheet) {}

std::span<const Member<WorksheetObject>> WorksheetObject::Members() {
  static constexpr Member<WorksheetObject> members[] = {
      {u"Name", &WorksheetObject::GetName, &WorksheetObject::PutName},
      {u"Cells", &WorksheetObject::GetCells, &WorksheetObject::PutCells},
      {u"Range", &WorksheetObject::Range},
      {u"Pictures", &WorksheetObject::Pictures},
  };
  return members;
}

Worksheet& WorksheetObject::Sheet() const { return Open(book_).sheets.at(sheet_); }

void WorksheetObject::GetName(const DispatchCall&, VARIANT& result) { SetText(result, Sheet().name); }

void WorksheetObject::PutName(const DispatchCall& call) {
  Worksheet& sheet = Sheet();
  sheet.name = DispatchCall::ToText(call.Value());
}

namespace {

// The cell Cells(row, column) names; a failure beyond the sheet.
std::pair<int, int> CellOf(const DispatchCall& call) {
  // Takes exactly two arguments, row then column, each counted from 1 and bounded by kMaxRows and
  // kMaxColumns.
  call.Expect(2, 2);
  const int row = DispatchCall::ToInt(call.Arg(0));
  const int column = DispatchCall::ToInt(call.Arg(1));
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
    Fail(u"Application-defined or object-defined error");
  return {row, column};
}

}  // namespace

void WorksheetObject::GetCells(const DispatchCall& call, VARIANT& result) {
  // Called for its check alone, before any argument is read.
  Sheet();
  if (call.Count() == 0) {
    // With no arguments the range runs from row 1, column 1 to the last row and column.
    SetObject(result, new RangeObject(app_, book_, sheet_, {1, 1, kMaxRows, kMaxColumns}));
    return;
  }
  const auto [row, column] = CellOf(call);
  SetObject(result, new RangeObject(app_, book_, sheet_, {row, column, row, column}));
}

void WorksheetObject::PutCells(const DispatchCall& call) {
  Worksheet& sheet = Sheet();
  // The sheet is looked up before the address is checked, and Store writes the assigned value into
  // that one cell.
  const auto [row, column] = CellOf(call);
  Store(sheet, row, column, call.Value());
}

void WorksheetObject::Range(const DispatchCall& call, VARIANT& result) {
  Sheet();
  call.Expect(2, 2);
  // Both arguments must be ranges of this same book and sheet. Any other object makes dynamic_cast
  // give null, which fails the call.
  auto* first = dynamic_cast<RangeObject*>(DispatchCall::ToObject(call.Arg(0)));
  auto* last = dynamic_cast<RangeObject*>(DispatchCall::ToObject(call.Arg(1)));
  if (!first || !last || first->book() != book_ || last->book() != book_ || first->sheet() != sheet_ ||
      last->sheet() != sheet_)
    Fail(u"Method 'Range' of object '_Worksheet' failed");
  const Area& a = first->area();
  const Area& b = last->area();
  // Builds the smallest rectangle holding both ranges, in either order. For example, B3 (top 3,
  // left 2) and A1 (top 1, left 1) give rows 1 to 3 and columns 1 to 2.
  SetObject(result, new RangeObject(app_, book_, sheet_,
                                    {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                                     std::max(a.right, b.right)}));
}

void WorksheetObject::Pictures(const DispatchCall&, VARIANT& result) {
  Sheet();
  SetObject(result, new PicturesObject(app_, book_, sheet_));
}

}  // namespace kst::excel
