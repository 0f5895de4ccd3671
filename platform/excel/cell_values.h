// Stand-in for the spreadsheet program: values going into and out of its
// cells through automation.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/variant.h"
#include "platform/excel/workbook_model.h"

namespace kst::excel {

// Puts a value into a cell, as the program does: a text becomes a number
// when it reads wholly as a plain decimal number and the cell's number
// format is not "@"; a date becomes its number, in a date format when the
// cell had none; an error value becomes that error; an empty text,
// VT_EMPTY or VT_NULL empties the cell. A text longer than a cell holds
// fails (kProgramError), another type with DISP_E_TYPEMISMATCH; the cell is
// then tidied, as it was.
void Store(Worksheet& sheet, int row, int column, const VARIANT& value);
// The same into the cell at `at` (Worksheet::At); the place after it, for
// the next cell of a walk in row order.
Worksheet::Cells::iterator Store(Worksheet& sheet, Worksheet::Cells::iterator at, const VARIANT& value);
// The cell's value into `out` (initialised first), as the program gives a
// range's Value: empty for none, a number in a format that shows a date or
// a time as VT_DATE when it is a day up to 9999-12-31 (else a number,
// which the program shows as "#####"), an error value as VT_ERROR (its
// SCODE, ErrorCode).
void Load(const Cell* cell, VARIANT& out);
// Whether the number format shows a date or a time: a code of the date
// and time (y m d h s, the eras' e g b) outside quotes, escapes and
// brackets other than the elapsed-time ones ([h] [mm] [ss]).
bool IsDateFormat(std::u16string_view format);
// The SCODE of an error value's text ("#N/A": 0x800A07FA), and the text of
// an SCODE; an unknown text is "#VALUE!".
LONG ErrorCode(std::u16string_view text);
std::u16string ErrorText(LONG code);
// A date and time as ISO 8601 ("2024-01-01", "2024-01-01T12:30:00", the
// "T" also a blank, "12:30:00" alone, seconds with a fraction; a zone
// after it, "Z" or "+08:00", which the program does not keep) -> the
// program's number of it: days since 1899-12-30, the time as written as
// the fraction. False for anything else, and for a day the calendar lacks
// ("2024-02-31", "1900-02-29").
bool DateSerial(const std::string& iso, double& serial);
// The number format the program knows by its number alone, in .xlsx and
// .xls files alike (ECMA-376 18.8.30, and the East Asian versions' dates
// and times at 27-36 and 50-58, here in their simplified Chinese form);
// "General" for a number it gives none.
std::u16string BuiltInNumberFormat(int id);
// The column's letters: 1 "A", 27 "AA".
std::string ColumnLetters(int column);

}  // namespace kst::excel
