/*
 * Gives the application's list of open workbooks to dispatch calls. Count and Item read
 * app_->workbooks. Open reuses a book already open at the path, or opens it from the file and
 * records its read-only flag. Add appends a newly named workbook. Each returns a new
 * WorkbookObject sharing that Workbook.
 */
#include "platform/excel/workbooks_object.h"

#include "platform/excel/workbook_object.h"

namespace kst::excel {

WorkbooksObject::WorkbooksObject(std::shared_ptr<ApplicationState> app) : TabledObject(std::move(app)) {}

std::span<const Member<WorkbooksObject>> WorkbooksObject::Members() {
  static constexpr Member<WorkbooksObject> members[] = {
      {u"Count", &WorkbooksObject::Count},
      {u"Item", &WorkbooksObject::Item},
      {u"Open", &WorkbooksObject::Open, nullptr, SecretArgument(4)},
      {u"Add", &WorkbooksObject::Add},
  };
  return members;
}

void WorkbooksObject::Count(const DispatchCall&, VARIANT& result) {
  SetInt(result, static_cast<long>(app_->workbooks.size()));
}

void WorkbooksObject::Item(const DispatchCall& call, VARIANT& result) {
  auto& books = app_->workbooks;
  call.Expect(1, 1);
  const int index = DispatchCall::ToInt(call.Arg(0));
  // Counted from 1, so index 1 is books[0], and 0 or a value past the count fails.
  if (index < 1 || static_cast<std::size_t>(index) > books.size()) Fail(u"Subscript out of range");
  SetObject(result, new WorkbookObject(app_, books[static_cast<std::size_t>(index - 1)]));
}

void WorkbooksObject::Open(const DispatchCall& call, VARIANT& result) {
  call.Expect(1, 15);
  const std::string path = FileName(call.Arg(0));
  // Read-only is the third argument, and a book already open keeps its own flag.
  const bool read_only = call.Count() >= 3 && DispatchCall::ToBool(call.Arg(2));
  std::shared_ptr<Workbook> book = FindOpen(*app_, path);
  if (!book) {
    VARIANT none;
    VariantInit(&none);
    // The password is the fifth argument, and an empty variant is passed when fewer arguments are
    // given.
    const CallPassword password(call.Count() >= 5 ? call.Arg(4) : none);
    std::string error;
    book = OpenByUser(*app_, path, error, password.text());
    if (!book) Fail(WideAnsi(error));
    book->read_only = read_only;
  }
  SetObject(result, new WorkbookObject(app_, book));
}

void WorkbooksObject::Add(const DispatchCall&, VARIANT& result) {
  // Each Add takes the counter's value and then advances it, so successive Adds get successive
  // numbers.
  auto book = std::make_shared<Workbook>(NewWorkbook("Book" + std::to_string(app_->next_book++)));
  app_->workbooks.push_back(book);
  SetObject(result, new WorkbookObject(app_, book));
}

}  // namespace kst::excel
