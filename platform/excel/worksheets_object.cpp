/*
 * Gives a workbook's sheets to dispatch calls: Count reads the shared book's sheet list, and Item
 * wraps one of those sheets, chosen by position, in a new WorksheetObject.
 */
#include "platform/excel/worksheets_object.h"

#include "platform/excel/worksheet_object.h"

namespace kst::excel {

WorksheetsObject::WorksheetsObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book)
    : TabledObject(std::move(app)), book_(std::move(book)) {}

std::span<const Member<WorksheetsObject>> WorksheetsObject::Members() {
  static constexpr Member<WorksheetsObject> members[] = {
      {u"Count", &WorksheetsObject::Count},
      {u"Item", &WorksheetsObject::Item},
  };
  return members;
}

void WorksheetsObject::Count(const DispatchCall&, VARIANT& result) {
  SetInt(result, static_cast<long>(Open(book_).sheets.size()));
}

void WorksheetsObject::Item(const DispatchCall& call, VARIANT& result) {
  const Workbook& book = Open(book_);
  call.Expect(1, 1);
  const int index = DispatchCall::ToInt(call.Arg(0));
  // Positions count from 1, so Item(1) is sheet 0, and 0 or more than the count fails before any
  // object is made.
  if (index < 1 || static_cast<std::size_t>(index) > book.sheets.size()) Fail(u"Subscript out of range");
  SetObject(result, new WorksheetObject(app_, book_, static_cast<std::size_t>(index - 1)));
}

}  // namespace kst::excel
