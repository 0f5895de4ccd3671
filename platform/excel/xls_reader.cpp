// The .xls reader, on freexl. freexl reads from a path; the file's values
// come back in UTF-8, dates and times as ISO texts.
#include <freexl.h>

#include "platform/excel/workbook_files.h"
#include "platform/files/native_path.h"

namespace kst::excel {
namespace {

constexpr char kCorrupt[] = "The file is not a workbook the program can read, or it is damaged.";

// The BIFF format's own limits.
constexpr unsigned kXlsRows = 65536;
constexpr unsigned kXlsColumns = 256;

class Handle {
 public:
  explicit Handle(const std::string& path) { status_ = freexl_open(path.c_str(), &handle_); }
  ~Handle() {
    if (handle_) freexl_close(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return status_ == FREEXL_OK && handle_; }
  const void* get() const { return handle_; }

 private:
  const void* handle_ = nullptr;
  int status_ = FREEXL_OK;
};

}  // namespace

bool ReadXls(const std::string& path, Workbook& book, std::string& error) {
  Handle xls(NativePath(path));
  unsigned int sheets = 0;
  if (!xls.ok() || freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
      sheets > 1024) {
    error = kCorrupt;
    return false;
  }
  Workbook read;
  std::size_t cells = 0;
  for (unsigned short s = 0; s < sheets; ++s) {
    Worksheet sheet;
    const char* name = nullptr;
    if (freexl_get_worksheet_name(xls.get(), s, &name) != FREEXL_OK) {
      error = kCorrupt;
      return false;
    }
    sheet.name = FromUtf8(name ? name : "");
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(xls.get(), s) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.get(), &rows, &columns) != FREEXL_OK || rows > kXlsRows ||
        columns > kXlsColumns) {
      error = kCorrupt;
      return false;
    }
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(xls.get(), r, c, &value) != FREEXL_OK) continue;
        Cell cell;
        switch (value.type) {
          case FREEXL_CELL_INT:
            cell.kind = Cell::Kind::Number;
            cell.number = value.value.int_value;
            break;
          case FREEXL_CELL_DOUBLE:
            cell.kind = Cell::Kind::Number;
            cell.number = value.value.double_value;
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            cell.kind = Cell::Kind::Text;
            cell.text = FromUtf8(value.value.text_value ? value.value.text_value : "");
            if (cell.text.size() > kMaxCellText) {
              error = "A cell of the file holds more text than the program allows.";
              return false;
            }
            break;
          default:
            continue;
        }
        if (++cells > kMaxCellsRead) {
          error = "The file holds more cells than the program reads.";
          return false;
        }
        sheet.cells[{static_cast<int>(r) + 1, c + 1}] = std::move(cell);
      }
    }
    read.sheets.push_back(std::move(sheet));
  }
  book.sheets = std::move(read.sheets);
  return true;
}

}  // namespace kst::excel
