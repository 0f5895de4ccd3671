/*
 * Gives an open workbook's members to dispatch calls. Each handler reaches the shared Workbook
 * through Open(book_) and reads or changes it in place, so every WorkbookObject made for the same
 * book sees the same state. Worksheets and ActiveSheet hand out new objects that share this book
 * and the application state. Save writes to the current full name. SaveAs writes to another path
 * and only after a successful write moves the name, the saved flag and the read-only flag. Close
 * marks the book closed and takes it out of the application's list.
 */
#include "platform/excel/workbook_object.h"

#include <algorithm>

#include "platform/excel/workbook_files.h"
#include "platform/excel/worksheet_object.h"
#include "platform/excel/worksheets_object.h"
#include "platform/win32/files.h"

namespace kst::excel {
namespace {

// Keeps what follows the last backslash or slash, and a path with neither comes back whole. For
// example, "C:\dir/Book1.xls" gives "Book1.xls", and a path ending in a separator gives an empty
// name.
std::string BaseName(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Turns a failed write into a failure of the dispatch call that carries the writer's reason.
void Write(Workbook& book, const std::string& path) {
  std::string error;
  if (!WriteWorkbookFile(path, book, error)) Fail(WideAnsi(error));
}

// SaveAs's FileFormat: the Excel 97-2003 workbook by its number in every
// version (xlWorkbookNormal) and in Excel 2007's (xlExcel8), the Excel
// workbook (xlOpenXMLWorkbook, xlWorkbookDefault); without one, the
// workbook's own.
FileFormat FormatArgument(const DispatchCall& call, FileFormat own) {
  // Only a second argument carries a format. VT_ERROR is how automation passes an omitted optional
  // argument, so it is treated like an empty variant.
  if (call.Count() < 2) return own;
  const VARIANT& value = call.Arg(1);
  if (value.vt == VT_EMPTY || value.vt == VT_ERROR) return own;
  switch (DispatchCall::ToInt(value)) {
    case -4143:
    case 56: return FileFormat::Xls;
    case 51: return FileFormat::Xlsx;
    default: break;
  }
  // A number outside those cases fails the call instead of saving in the book's own format.
  Fail(u"SaveAs method of Workbook class failed");
}

}  // namespace

WorkbookObject::WorkbookObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book)
    : TabledObject(std::move(app)), book_(std::move(book)) {}

std::span<const Member<WorkbookObject>> WorkbookObject::Members() {
  static constexpr Member<WorkbookObject> members[] = {
      {u"FullName", &WorkbookObject::FullName},
      {u"Name", &WorkbookObject::Name},
      {u"Worksheets", &WorkbookObject::Worksheets},
      {u"ActiveSheet", &WorkbookObject::ActiveSheet},
      {u"Password", &WorkbookObject::GetPassword, &WorkbookObject::PutPassword, kSecretValue},
      {u"Save", &WorkbookObject::Save},
      {u"SaveAs", &WorkbookObject::SaveAs},
      {u"Close", &WorkbookObject::Close},
  };
  return members;
}

void WorkbookObject::FullName(const DispatchCall&, VARIANT& result) {
  SetText(result, files::WidePath(Open(book_).full_name));
}

void WorkbookObject::Name(const DispatchCall&, VARIANT& result) {
  SetText(result, files::WidePath(BaseName(Open(book_).full_name)));
}

void WorkbookObject::Worksheets(const DispatchCall&, VARIANT& result) {
  Open(book_);
  SetObject(result, new WorksheetsObject(app_, book_));
}

void WorkbookObject::ActiveSheet(const DispatchCall&, VARIANT& result) {
  const Workbook& book = Open(book_);
  // An active index past the last sheet falls back to the first one. For example, active 5 with
  // three sheets gives sheet 0.
  SetObject(result, new WorksheetObject(app_, book_, book.active < book.sheets.size() ? book.active : 0));
}

void WorkbookObject::GetPassword(const DispatchCall&, VARIANT& result) {
  // Only whether a key is set shows, and an unset key reads as empty text.
  SetText(result, Open(book_).key ? u"********" : u"");
}

// The workbook keeps the key the password gives, never the password; an
// empty one takes the protection off.
void WorkbookObject::PutPassword(const DispatchCall& call) {
  Workbook& book = Open(book_);
  const CallPassword password(call.Value());
  if (password.text().empty())
    book.key.reset();
  else
    book.key = WorkbookKey::ForPassword(password.text());
}

void WorkbookObject::Save(const DispatchCall&, VARIANT&) {
  Workbook& book = Open(book_);
  // Both checks come before any write, so a refused Save leaves the file as it was.
  if (!book.saved_before) Fail(u"The workbook has never been saved; use Save As.");
  if (book.read_only) Fail(u"'" + WideAnsi(BaseName(book.full_name)) + u"' is read-only.");
  Write(book, book.full_name);
}

void WorkbookObject::SaveAs(const DispatchCall& call, VARIANT&) {
  Workbook& book = Open(book_);
  // Takes one to twelve arguments, of which only the first two are read.
  call.Expect(1, 12);
  const std::string path = FileName(call.Arg(0));
  const FileFormat format = FormatArgument(call, book.format);
  const auto other = FindOpen(*app_, path);
  // Another open workbook at the target path refuses the save, while saving to this book's own
  // path is allowed.
  if (other && other != book_) Fail(u"Cannot access '" + WideAnsi(BaseName(path)) + u"'.");
  // The format is set before writing because the writer takes it from the book. It is put back on
  // failure, so a failed SaveAs leaves the book unchanged.
  const FileFormat before = book.format;
  book.format = format;
  std::string error;
  if (!WriteWorkbookFile(path, book, error)) {
    book.format = before;
    Fail(WideAnsi(error));
  }
  // Only after the write succeeds does the book take the new path, count as saved and drop its
  // read-only flag, so a later Save writes to this path.
  book.full_name = path;
  book.saved_before = true;
  book.read_only = false;
}

void WorkbookObject::Close(const DispatchCall&, VARIANT&) {
  Open(book_).closed = true;
  // Removes every entry holding this book from the application's list. Objects still holding book_
  // keep the Workbook alive with closed set.
  std::erase(app_->workbooks, book_);
}

}  // namespace kst::excel
