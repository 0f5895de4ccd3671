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
#include <tuple>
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

// A sheet filled in row order (as an export fills it, a block of rows after
// another) keeps the rows the filling has passed packed: their cells in one
// string, each text once, a few bytes for its place and format, instead of
// a cell of the map each; writing a workbook reads them from there in
// order. The rows kept live behind the one last reached (kLiveRows) are
// those a filler may still come back to; one that reaches a packed row
// again has them all put back into the map, and the sheet packs no more:
// a sheet filled in any order still works, only without the saving. A
// reader of the cells (Find, ForEachCellOfRow) takes a packed row's cells
// from where they are packed, and leaves them so: a workbook read for its
// values (the reader packs the rows it passed, when asked to) is held
// packed while it is read.
struct Worksheet {
  using Cells = std::map<std::pair<int, int>, Cell>;
  static constexpr int kLiveRows = 256;

  std::u16string name;
  // (row, column) -> cell, of the rows after the packed ones. Code that
  // reads or changes the map itself, not through the members below, calls
  // Unpack first (a sheet a reader made or a test filled has none packed).
  Cells cells;
  std::vector<Picture> pictures;
  std::set<int> hidden_rows;  // the rows the sheet does not show

  // Packs the cells of the rows before `row`, when the sheet still packs.
  void PackBefore(int row);
  // Puts the packed cells back into the map; the sheet packs no more
  // (when it had packed any).
  void Unpack() const;
  // The same when `row` is a packed one (a row from it on is to be read
  // or changed in the map).
  void Reaching(int row) const;
  // Every kept cell, packed or not, in row order, then column order:
  // f(row, column, cell).
  template <typename F>
  void ForEachCell(F&& f) const {
    Cell cell;
    for (std::size_t at = 0; at < packed_.size();) {
      int row = 0, column = 0;
      at = UnpackCell(at, row, column, cell);
      f(row, column, static_cast<const Cell&>(cell));
    }
    for (const auto& [place, kept] : cells) f(place.first, place.second, kept);
  }
  // The packed rows' share of memory, in bytes (for tests).
  std::size_t PackedBytes() const { return packed_.size(); }

  // The cell, or null when none is kept there. A cell of a packed row is
  // a copy, good until the next Find.
  const Cell* Find(int row, int column) const;
  // The kept cells of the row from column `left` to `right`, in column
  // order: f(column, cell) answers whether to go on; false when it
  // stopped the walk.
  template <typename F>
  bool ForEachCellOfRow(int row, int left, int right, F&& f) const {
    if (row <= packed_through_) {
      for (std::size_t at = PackedRowStart(row); at < packed_.size();) {
        int r = 0, c = 0;
        at = UnpackCell(at, r, c, found_);
        if (r != row || c > right) break;
        if (c >= left && !f(c, static_cast<const Cell&>(found_))) return false;
      }
      return true;
    }
    for (auto it = cells.lower_bound({row, left}); it != cells.end() && it->first.first == row &&
                                                   it->first.second <= right;
         ++it)
      if (!f(it->first.second, it->second)) return false;
    return true;
  }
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

 private:
  using FormatKey = std::tuple<std::u16string, Alignment, bool>;
  std::size_t UnpackCell(std::size_t at, int& row, int& column, Cell& cell) const;
  void PackCell(int row, int column, const Cell& cell);
  // Where the packed row's cells start; the end of the packed cells for a
  // row that has none.
  std::size_t PackedRowStart(int row) const;

  // Mutable: putting the packed rows back, or a copy of a packed cell for
  // a reader, changes no cell.
  mutable std::string packed_;
  mutable int packed_through_ = 0;  // the last packed row; 0 for none
  mutable bool packs_ = true;
  mutable int packed_last_column_ = 0;
  mutable std::vector<FormatKey> formats_;  // the packed cells' formats, by index
  std::size_t last_format_ = 0;
  // Each packed row and where its cells start, in row order.
  mutable std::vector<std::pair<int, std::size_t>> row_starts_;
  // The copy Find gives of a packed cell, and the place after it: a walk
  // along a row goes on from there.
  mutable Cell found_;
  mutable std::size_t found_next_ = 0;
  mutable int found_row_ = 0, found_column_ = 0;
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
