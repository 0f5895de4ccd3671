// Excelapp: workbooks written and read through the spreadsheet program,
// reached by automation as "Excel.Application", member by member by name.
//
// ExportTable writes a table into the first worksheet of the named workbook
// and saves it: the workbook already open in the running program is written
// in place and saved ("Save"); otherwise the file is opened (or, when there
// is none, a new workbook made) and saved under the name ("SaveAs"; a name
// ending ".xls" as an Excel 97-2003 workbook, format -4143). The
// sheet is cleared first; an optional logo (parameter "_logo", a picture
// file) takes rows 1 to 5 (a picture file that is missing is logged and the
// sheet written without it), an optional summary block of labelled values
// ("#SmryFields": "label|key[|type],...", "#SmryFiledsPerRow", default 3)
// follows, then one empty row, then the table: table row n on worksheet row
// n + S, where S is the row after the summary (logo rows + 1 without one).
// "#ColumnType" ("3=C,5=@") gives a column's type: "C" formats it as an
// amount ("#,##0.00", right-aligned), anything else as text ("@"); the
// header row keeps the default format. "TITLE" becomes the program's window
// caption; a non-empty password is set on the workbook before it is saved.
// A table that ImportSheet would refuse for its size (kMaxImportCells) is
// refused before a row is set, with its TException. Rows move 100 at a
// time, formats first. A text's lines break in its
// cell as a workbook's do, with LF alone (CR LF becomes LF). The program
// and the workbook stay open.
//
// ImportSheet appends to `table` every row of the worksheet the workbook
// shows (its active sheet, whose name goes to `sheetName` when given) up to
// its last used cell, each cell as text (CellText, its lines broken with
// CR LF whether the workbook has LF or CR LF there; in the number format the
// program gives for it: a column's cells of a block share theirs, or each
// number is asked its own); then it quits a program it started, or closes
// a workbook it opened, and leaves alone what was open before. The cells
// whose text is not what the workbook shows go to `inexact`, in row order,
// when it is given; so does an empty cell that holds a formula (the program
// gave it no value), and the first cell of each row the sheet hides.
// A used range of more than kMaxImportCells cells is refused with
// TException "QVFR011 <rows>" (the rows that fit at that width), counted
// to the last row and column that hold a value: a cell beyond them that
// holds a format alone counts not, and the rows read end there.
//
// A file the program does not open for a reason of its own (not a
// workbook, a version before Excel 97, a password, more cells or text than
// it reads ...), or a table it does not save as an .xls (more rows or
// columns than the format holds), is told in the user's language: TException with the
// message code of that reason (RefusalCode), from ExportTable and
// ImportSheet alike. Other failures of the program or of the automation
// pass to the caller as the class library's EOleError / EOleSysError /
// EOleException; nothing is closed on that path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/qv_types.h"
#include "platform/vcl/ole_variant.h"

namespace Excelapp {

inline constexpr std::int64_t kMaxImportCells = 1'000'000;

// A cell of an imported table whose text is not what the workbook holds:
// its place in the table (from 0) and why.
struct InexactCell {
  enum class Why {
    // A text with characters the system's code page has no form for.
    kCodePage,
    // A number of more than 15 significant digits (a whole number of 16
    // digits or more, a fraction or not): the workbook keeps 15, so the
    // digits after them are not the ones typed.
    kLongNumber,
    // A value the workbook shows as something else than its text or digits:
    // a date or time, a percentage, a number in any format but the digits
    // ones, a true/false value, an error value, a formula without a value.
    kNotAsShown,
    // A row the sheet hides: the person who hid it may not mean it to go.
    kHiddenRow,
  };
  std::size_t row = 0;
  std::size_t column = 0;
  Why why = Why::kCodePage;
  // Of kCodePage: the cell's text as the workbook holds it.
  std::u16string text;
};

void ExportTable(const QVString& fileName, const QVStringVector2D& table, const QVString& password,
                 const QVProperty& parameters);
// `password` opens a workbook protected by one; a wrong one is refused
// ("QVPY190"), a workbook that needs one and is given none "QVPY176".
void ImportSheet(const QVString& fileName, QVStringVector2D& table, std::vector<InexactCell>* inexact = nullptr,
                 const std::string& password = "", QVString* sheetName = nullptr);

// A cell's value as text, as the workbook shows it: a text through the
// system's code page; a number in its number format (`numberFormat`, the
// program's NumberFormat of the cell) when that is "General", "@" or one
// that shows its digits: its decimal digits as the workbook shows them
// (the shortest that read back as it, or the 15 it shows where more are
// but the last bits of its binary fraction: 0.30000000000000004 is "0.3"),
// in the general format without an exponent ("0.0000001",
// "12345678901234.5") but below 1E-9 ("1E-20"), in a digits format
// rounded half away from zero to the format's decimals, with its leading
// zeros ("00000000": "00123456") and thousands separators ("#,##0.00":
// "1,234.50"). A format of sections (";") shows a number in the section
// for it: of one, every number, a minus before one below zero; of two, the
// second for a number below zero; of three or four (the Accounting
// format's), the third for zero. A section shows the digits where what it
// holds beside them is room alone: a padding ("0_ ", "#,##0.00_ ",
// "#,##0.00_)"), a fill of blanks ("_ * #,##0_ "), blanks, a colour or a
// locale; a "-" before them shows too ("#,##0;-#,##0", the Chinese
// Accounting format "_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ " for a
// number below zero). `why` is set when that text is not what the
// workbook shows (the text is then the class library's conversion): a
// text that, converted back, is not the cell's (a character without a
// form, or with a best fit only, in the code page), a number of more than
// 15 significant digits the workbook does not show (a whole number of 16
// digits or more, negative or not), a number whose section shows more
// than its digits (brackets, as an accounting format shows a number below
// zero; the Accounting format's "-" for zero; a currency, a percentage, an
// exponent, a fraction, a date, a condition ...), a date, a true/false
// value or an error value; otherwise it is left as it was.
QVString CellText(const Variant& value, std::u16string_view numberFormat, std::optional<InexactCell::Why>& why);

// The message code that tells the program's reason for not opening a
// file (its EOleException's text) in the user's language; null for a
// reason it does not know.
const char* RefusalCode(std::string_view reason);

// True when a running program was attached, false when one was started.
bool AttachApplication(Variant& application);
// True only when the workbook was already open in the program. A missing
// file opened read-only gives false and leaves `workbook` as it was.
bool OpenWorkbook(const Variant& application, const QVString& fileName, Variant& workbook, bool readOnly,
                  const std::string& password = "");
void FirstWorksheet(const Variant& workbook, Variant& worksheet);
void CellRange(const Variant& worksheet, Variant& range, int firstRow, int lastRow, int firstColumn, int lastColumn);

// Places the picture at the sheet's top left; returns 5, the summary's row.
int InsertLogo(const Variant& worksheet, const QVString& pictureFile);
// Returns the row after the last summary row (startRow + 1 without items).
int WriteSummary(const QVProperty& parameters, const Variant& worksheet, int startRow);
void FormatColumn(const Variant& worksheet, int firstRow, int lastRow, int column, const QVString& type);
void ApplyColumnType(const Variant& range, const QVString& type);

}  // namespace Excelapp
