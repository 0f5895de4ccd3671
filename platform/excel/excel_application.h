// Stand-in for the spreadsheet program reached by automation: the class
// "Excel.Application" and the objects under it, served through IDispatch
// (platform/com/dispatch_object.h). It keeps its workbooks in memory and
// reads and writes real files (workbook_files.h).
//
// Objects and members (names without regard to case; "get" also answers a
// method call; a put of a member that has none is DISP_E_MEMBERNOTFOUND;
// each object is a file of its own, *_object.h, with its table of members):
//   Application  Visible get/put, Caption get/put, WindowState get/put,
//                Workbooks get, Quit
//   Workbooks    Count get, Item(i) get, Open(file [, links [, read-only
//                [, format [, password]]]]), Add
//   Workbook     FullName get, Name get, Worksheets get, Password get/put,
//                Save, SaveAs(file [, format]), Close
//   Worksheets   Count get, Item(i) get
//   Worksheet    Name get, Cells get (the whole sheet) / Cells(row, column)
//                get, Cells(row, column) put, Range(cell, cell) get,
//                Pictures get
//   Range        Value get/put, Delete, SpecialCells(11) (the last cell),
//                Find("*", [after], [look in], [look at], order, 2) (the
//                last cell of the range that holds a value or a formula,
//                by rows, or by columns for order 2; Nothing when none),
//                Address([row abs [, column abs [, style]]]) get (style
//                -4150 is R1C1, else A1), Font get, HorizontalAlignment
//                get/put (1 general, 2 or -4131 left, 3 or -4108 center,
//                4 or -4152 right), NumberFormat / NumberFormatLocal get/put
//                (get: Null when the cells' formats differ), HasFormula get
//                (true, false, or Null when some cells hold one)
//   Font         Bold get/put
//   Pictures     Count get, Insert(file)
//   Picture      ShapeRange get, Top / Left get/put
//   ShapeRange   Top / Left get/put
//
// The program's own behaviour, as this stand-in gives it:
// - Every application it starts registers itself as running, so the first
//   one started is the one GetActiveObject finds; it stays until Quit (or
//   the reset), also when nobody holds it any more, as a visible program
//   does. After Quit every object of it answers RPC_E_DISCONNECTED.
// - Open of a file already open gives that workbook; Open reads the file
//   (either format, by content); a missing or unreadable file fails.
// - A text put into a cell whose number format is not "@" becomes a number
//   when it reads wholly as a plain decimal number ("00123" becomes 123);
//   no text ever becomes a formula. A text longer than 32767 characters is
//   refused.
// - Value of a range: one value for a single cell, else a two-dimensional
//   array from 1; a number in a date or time format is a VT_DATE, an error
//   value a VT_ERROR, a formula without a value empty; a smaller array put into a larger range leaves "#N/A" in
//   the cells it does not reach. At most 1048576 cells are read, written or
//   formatted in one call.
// - Delete removes the range's cells and the pictures that start in it;
//   nothing moves. The last cell is the last used row and column of the
//   sheet (cells that hold a value or a format), A1 for an empty sheet.
// - Save writes the workbook under its name (it fails for one never saved
//   or opened read-only); SaveAs writes it under a new name, which another
//   open workbook may not hold. Save writes the format the workbook was
//   opened in or last saved as (a new one's: .xlsx); SaveAs the format
//   given (-4143 or 56: Excel 97-2003, BIFF8; 51: .xlsx; another fails),
//   without one the workbook's own, whatever the name's extension. A
//   workbook beyond the 97-2003 format's rows or columns is not saved in it
//   (workbook_files.h). A workbook with a password is written as an
//   enciphered file, which opens only with its password
//   (workbook_cipher.h). Close discards.
// Failures answer DISP_E_EXCEPTION with the program's description, or a
// bare code for a wrong call (unknown member, wrong argument count or type).
//
// Every call is journalled, one line each: "<object>.<Member> get|put|call
// <arguments>", texts in UTF-8, an array as "[rows x columns]", a range as
// "Range(R<r>C<c>[:R<r>C<c>])", a password as "***". No password is kept:
// a workbook keeps the key it gives.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/excel/workbook_model.h"

// {00024500-0000-0000-C000-000000000046}
inline constexpr CLSID CLSID_ExcelApplication = {
    0x00024500, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace kst::excel {

// The class factory of CLSID_ExcelApplication: a new application.
HRESULT CreateApplication(REFIID iid, void** object);

struct ApplicationState {
  bool started_by_user = false;
  bool visible = false;
  std::u16string caption = u"Microsoft Excel";
  int window_state = -4143;
  bool quit = false;
  std::vector<std::shared_ptr<Workbook>> workbooks;
  int next_book = 1;
  DWORD registration = 0;
};

// Every application started since the reset, in order.
const std::vector<std::shared_ptr<ApplicationState>>& Applications();

// What a person does at the desktop: start the program (it is running and
// visible), and open a file in it. OpenByUser gives null and the reason
// when the file cannot be read.
std::shared_ptr<ApplicationState> StartByUser();
std::shared_ptr<Workbook> OpenByUser(ApplicationState& application, const std::string& path, std::string& error,
                                     std::string_view password = {});
// The workbook of the application open under that path (without regard to
// ASCII case), or null.
std::shared_ptr<Workbook> FindOpen(const ApplicationState& application, const std::string& path);

const std::vector<std::string>& Calls();
void ClearCalls();

}  // namespace kst::excel
