// Stand-in for the spreadsheet program: values going into and out of its
// cells through automation.
#pragma once

#include <string>

#include "platform/com/variant.h"
#include "platform/excel/workbook_model.h"

namespace kst::excel {

// Puts a value into a cell, as the program does: a text becomes a number
// when it reads wholly as a plain decimal number and the cell's number
// format is not "@"; an empty text, VT_EMPTY or VT_NULL empties the cell. A
// text longer than a cell holds fails (kProgramError), another type with
// DISP_E_TYPEMISMATCH; the cell is then tidied, as it was.
void Store(Worksheet& sheet, int row, int column, const VARIANT& value);
// The same into the cell at `at` (Worksheet::At); the place after it, for
// the next cell of a walk in row order.
Worksheet::Cells::iterator Store(Worksheet& sheet, Worksheet::Cells::iterator at, const VARIANT& value);
// The cell's value into `out` (initialised first); empty for none.
void Load(const Cell* cell, VARIANT& out);
// The column's letters: 1 "A", 27 "AA".
std::string ColumnLetters(int column);

}  // namespace kst::excel
