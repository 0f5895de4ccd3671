// Stand-in for the spreadsheet program: the workbooks it holds in memory.
//
// A workbook is a list of worksheets; a worksheet maps (row, column), both
// from 1, to a cell, and holds the pictures placed on it. A cell has a value
// (empty, text, number, boolean, or an error value such as "#N/A", its text
// kept), may hold a formula (whose expression is not kept: its last value
// is the cell's, and a formula the file gave no value stays empty), and a
// format (number format, horizontal alignment, bold). A cell that is
// neither valued nor formatted nor a formula is not kept.
// Texts are wide (UTF-16), as the program keeps them.
//
// The limits are the program's own: 1048576 rows, 16384 columns, 32767
// characters in a cell.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/excel/workbook_cipher.h"

namespace kst::excel {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
inline constexpr std::size_t kMaxCellText = 32767;

enum class Alignment { General, Left, Center, Right };

// The kind of file a workbook is saved as: an Excel workbook (.xlsx) or an
// Excel 97-2003 workbook (.xls, BIFF8).
enum class FileFormat { Xlsx, Xls };

struct Cell {
  enum class Kind { Empty, Text, Number, Boolean, Error };
  Kind kind = Kind::Empty;
  std::u16string text;  // the text, or the error value's ("#N/A")
  double number = 0;
  bool boolean = false;
  bool formula = false;

  std::u16string number_format = u"General";
  Alignment alignment = Alignment::General;
  bool bold = false;

  bool HasFormat() const { return number_format != u"General" || alignment != Alignment::General || bold; }
  // What is put into a cell replaces its formula too.
  void ClearValue() {
    kind = Kind::Empty;
    text.clear();
    number = 0;
    boolean = false;
    formula = false;
  }
};

struct Picture {
  int id = 0;        // unique within the process
  std::string file;  // as the program was given it, in the ANSI code page
  double top = 0;    // points from the sheet's top-left corner
  double left = 0;
};

struct Worksheet {
  using Cells = std::map<std::pair<int, int>, Cell>;

  std::u16string name;
  Cells cells;  // (row, column) -> cell
  std::vector<Picture> pictures;
  std::set<int> hidden_rows;  // the rows the sheet does not show

  // The cell, or null when none is kept there.
  const Cell* Find(int row, int column) const;
  // The cell, made (empty, unformatted) when none is kept there.
  Cell& At(int row, int column);
  // The same, looked for first at `hint` and a few cells after it: a walk
  // over a range that passes the place after the last cell it reached
  // (Tidy's answer) finds each next cell in a step or a few, in row order
  // and down a column of a sheet a few cells wide alike.
  Cells::iterator At(Cells::const_iterator hint, int row, int column);
  // Drops the cell when it holds neither value nor format.
  void Tidy(int row, int column);
  // The same for the cell at `at`; the place after it.
  Cells::iterator Tidy(Cells::iterator at);
  // The last row and column that hold a kept cell; (1, 1) for an empty sheet.
  std::pair<int, int> LastCell() const;
};

struct Workbook {
  std::string full_name;  // the path it was opened or saved under (ANSI code page); "BookN" before
  bool saved_before = false;
  bool read_only = false;
  bool closed = false;
  // Set by a password: the workbook is saved enciphered under it.
  std::optional<WorkbookKey> key;
  // What Save writes: the format it was opened in or last saved as.
  FileFormat format = FileFormat::Xlsx;
  std::vector<Worksheet> sheets;
  std::size_t active = 0;  // the sheet the workbook shows when opened (its index)
};

// A new workbook as the program makes one: three empty sheets.
Workbook NewWorkbook(const std::string& name);

// Wide text to and from UTF-8, the files' encoding; bytes that are no UTF-8
// become "?".
std::string ToUtf8(const std::u16string& text);
std::u16string FromUtf8(const std::string& text);

}  // namespace kst::excel
