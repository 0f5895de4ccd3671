#include "documents/excelapp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "core/qv_file.h"
#include "core/string_util.h"
#include "host/log.h"
#include "platform/win32/code_pages.h"

namespace Excelapp {

namespace {

constexpr char kProgram[] = "Excel.Application";
constexpr int kBlockRows = 100;
constexpr int kLogoRows = 5;
constexpr int kLastCell = 11;          // xlCellTypeLastCell
constexpr int kR1C1 = -4150;           // xlR1C1
constexpr int kRightAligned = 4;
constexpr int kWindowState = 2;
constexpr char kAmountType[] = "C";
constexpr char kAmountFormat[] = "#,##0.00";
constexpr char kTextFormat[] = "@";
// The first whole number of 16 digits.
constexpr double kFirstLongNumber = 1e15;

// One wrapper per kind of call and kinds of argument.
Variant Get(const Variant& object, const char* name) { return object.OlePropertyGet(name); }
Variant GetAt(const Variant& object, const char* name, int index) { return object.OlePropertyGet(name, index); }
int GetInt(const Variant& object, const char* name) { return object.OlePropertyGet(name).ToInt(); }
QVString GetText(const Variant& object, const char* name) { return object.OlePropertyGet(name).ToString(); }
Variant GetCell(const Variant& worksheet, int row, int column) { return worksheet.OlePropertyGet("Cells", row, column); }
Variant GetRange(const Variant& worksheet, const Variant& first, const Variant& last) {
  return worksheet.OlePropertyGet("Range", first, last);
}
void PutBool(const Variant& object, const char* name, bool value) { object.OlePropertySet(name, value); }
void PutInt(const Variant& object, const char* name, int value) { object.OlePropertySet(name, value); }
void PutText(const Variant& object, const char* name, const QVString& value) { object.OlePropertySet(name, value); }
// The block is handed over, not copied: it is not used after the call.
void PutArray(const Variant& object, const char* name, Variant&& value) {
  object.OlePropertySet(name, std::move(value));
}
void PutCell(const Variant& worksheet, int row, int column, const QVString& text) {
  worksheet.OlePropertySet("Cells", row, column, text);
}
Variant CallInt(const Variant& object, const char* name, int value) { return object.OleFunction(name, value); }
Variant CallText(const Variant& object, const char* name, const QVString& value) {
  return object.OleFunction(name, value);
}
Variant Call(const Variant& object, const char* name) { return object.OleFunction(name); }
void Do(const Variant& object, const char* name) { object.OleProcedure(name); }
void DoText(const Variant& object, const char* name, const QVString& value) { object.OleProcedure(name, value); }
void DoOpen(const Variant& workbooks, const QVString& fileName, bool readOnly) {
  workbooks.OleProcedure("Open", fileName, 0, readOnly);
}

// The system's locale-aware lower case, for comparing file names.
QVString Lowered(QVString text) {
  CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// A number of the address, as the class library's StrToInt reads one.
int AddressNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw EConvertError("'" + text + "' is not a valid integer value");
  return std::stoi(text);
}

// The last used cell of the sheet: "Cells", then "SpecialCells" 11.
Variant LastCell(const Variant& worksheet) { return CallInt(Get(worksheet, "Cells"), "SpecialCells", kLastCell); }

}  // namespace

bool AttachApplication(Variant& application) {
  bool attached = true;
  try {
    application = Variant::GetActiveObject(kProgram);
  } catch (const EOleError&) {
    attached = false;  // none running: start one
  }
  if (!attached) application = Variant::CreateObject(kProgram);
  PutBool(application, "Visible", true);
  return attached;
}

bool OpenWorkbook(const Variant& application, const QVString& fileName, Variant& workbook, bool readOnly) {
  const Variant workbooks = Get(application, "Workbooks");
  const int count = GetInt(workbooks, "Count");
  const QVString wanted = Lowered(fileName);
  for (int i = 1; i <= count; ++i) {
    Variant book = GetAt(workbooks, "Item", i);
    if (Lowered(GetText(book, "FullName")) == wanted) {
      workbook = book;
      return true;
    }
  }
  if (QVUtil::FileExists(fileName)) {
    DoOpen(workbooks, fileName, readOnly);
    workbook = GetAt(workbooks, "Item", count + 1);
    return false;
  }
  if (readOnly) return false;
  workbook = Call(workbooks, "Add");
  return false;
}

void FirstWorksheet(const Variant& workbook, Variant& worksheet) {
  worksheet = GetAt(Get(workbook, "Worksheets"), "Item", 1);
}

void CellRange(const Variant& worksheet, Variant& range, int firstRow, int lastRow, int firstColumn, int lastColumn) {
  range = GetRange(worksheet, GetCell(worksheet, firstRow, firstColumn), GetCell(worksheet, lastRow, lastColumn));
}

int InsertLogo(const Variant& worksheet, const QVString& pictureFile) {
  const Variant picture = CallText(Get(worksheet, "Pictures"), "Insert", pictureFile);
  const Variant shape = Get(picture, "ShapeRange");
  PutInt(shape, "Top", 0);
  PutInt(shape, "Left", 0);
  return kLogoRows;
}

int WriteSummary(const QVProperty& parameters, const Variant& worksheet, int startRow) {
  int perRow = QVString(parameters.GetValue("#SmryFiledsPerRow")).ToInt();
  if (perRow == 0) perRow = 3;
  const QVStringVector items(parameters.GetValue("#SmryFields"), ",", false);
  int row = startRow;
  int column = 1;
  for (const QVString& item : items) {
    const QVStringVector parts(item, "|", false);
    if (parts.size() < 2) continue;
    const QVString type = parts.size() > 2 ? parts[2] : QVString(kTextFormat);
    if (column > 2 * perRow) {
      column = 1;
      ++row;
    }
    // Without a logo the block would start on row 0, which no sheet has.
    row = std::max(row, 1);
    PutCell(worksheet, row, column, parts[0]);
    PutBool(Get(GetCell(worksheet, row, column), "Font"), "Bold", true);
    ApplyColumnType(GetCell(worksheet, row, column + 1), type);
    PutCell(worksheet, row, column + 1, parameters.GetValue(parts[1]));
    column += 2;
  }
  return row + 1;
}

void ApplyColumnType(const Variant& range, const QVString& type) {
  if (type == kAmountType) {
    PutInt(range, "HorizontalAlignment", kRightAligned);
    PutText(range, "NumberFormatLocal", kAmountFormat);
  } else {
    PutText(range, "NumberFormatLocal", kTextFormat);
  }
}

void FormatColumn(const Variant& worksheet, int firstRow, int lastRow, int column, const QVString& type) {
  Variant range;
  CellRange(worksheet, range, firstRow, lastRow, column, column);
  ApplyColumnType(range, type);
}

void ExportTable(const QVString& fileName, const QVStringVector2D& table, const QVString& password,
                 const QVProperty& parameters) {
  Variant application, workbook, worksheet;
  AttachApplication(application);
  const bool wasOpen = OpenWorkbook(application, fileName, workbook, false);
  FirstWorksheet(workbook, worksheet);

  PutText(application, "Caption", parameters.GetValue("TITLE"));
  PutInt(application, "Windowstate", kWindowState);

  Do(GetRange(worksheet, GetCell(worksheet, 1, 1), LastCell(worksheet)), "Delete");

  const QVString logo = parameters.GetValue("_logo");
  int logoRows = 0;
  if (!logo.empty()) {
    // A missing picture costs the sheet its logo, not the user the export.
    if (QVUtil::FileExists(logo))
      logoRows = InsertLogo(worksheet, logo);
    else
      Log::Error("the logo " + logo + " is missing; the workbook is written without it", "Excelapp::ExportTable");
  }
  const int shift = WriteSummary(parameters, worksheet, logoRows);
  const QVProperty columnTypes(parameters.GetValue("#ColumnType"), ",");

  const int rows = static_cast<int>(table.size());
  int columns = 0;
  for (int first = 1; first <= rows; first += kBlockRows) {
    const int last = std::min(first + kBlockRows - 1, rows);
    for (int r = first; r <= last; ++r) columns = std::max(columns, static_cast<int>(table[r - 1].size()));
    // Rows without a single cell leave nothing to write (no sheet has column 0).
    if (columns == 0) continue;
    Variant block = Variant::CreateArray(first, last, 1, columns);
    for (int r = first; r <= last; ++r) {
      const QVStringVector& row = table[r - 1];
      for (int c = 1; c <= static_cast<int>(row.size()); ++c) block.PutElement(Variant(row[c - 1]), r, c);
    }
    const int formatFrom = first + shift + (first == 1 ? 1 : 0);  // the header row keeps the default format
    for (int c = 1; c <= columns; ++c) {
      const QVString key = StringUtil::IntToStr(c);
      const QVString type = columnTypes.ContainsKey(key) ? columnTypes.GetValue(key) : QVString(kTextFormat);
      if (formatFrom <= last + shift) FormatColumn(worksheet, formatFrom, last + shift, c, type);
    }
    Variant range;
    CellRange(worksheet, range, first + shift, last + shift, 1, columns);
    PutArray(range, "Value", std::move(block));
  }

  if (!password.empty()) PutText(workbook, "Password", password);
  if (wasOpen)
    Do(workbook, "Save");
  else
    DoText(workbook, "SaveAs", fileName);
}

QVString CellText(const Variant& value, std::optional<InexactCell::Why>& why) {
  const VARIANT& raw = value.Raw();
  if (raw.vt == VT_R8 && std::isfinite(raw.dblVal) && raw.dblVal == std::trunc(raw.dblVal)) {
    // The workbook's 15 significant digits: a longer whole number (an
    // account typed as a number) has lost the digits after them.
    if (std::fabs(raw.dblVal) >= kFirstLongNumber) {
      why = InexactCell::Why::kLongNumber;
      return value.ToString();
    }
    char digits[24];
    std::snprintf(digits, sizeof digits, "%.0f", raw.dblVal == 0 ? 0.0 : raw.dblVal);
    return digits;
  }
  QVString text = value.ToString();
  if (raw.vt == VT_BSTR && kst::win32::ToWide(CP_ACP, text) !=
                               std::u16string_view(raw.bstrVal ? raw.bstrVal : u"", SysStringLen(raw.bstrVal)))
    why = InexactCell::Why::kCodePage;
  return text;
}

void ImportSheet(const QVString& fileName, QVStringVector2D& table, std::vector<InexactCell>* inexact) {
  Variant application, workbook, worksheet;
  const bool attached = AttachApplication(application);
  const bool wasOpen = OpenWorkbook(application, fileName, workbook, true);
  FirstWorksheet(workbook, worksheet);

  // "R<row>C<column>"
  const std::string address = LastCell(worksheet).OlePropertyGet("Address", true, true, kR1C1).ToString();
  const std::size_t c = address.find('C');
  const int rows = AddressNumber(address.substr(1, c == std::string::npos ? std::string::npos : c - 1));
  const int columns = AddressNumber(c == std::string::npos ? std::string() : address.substr(c + 1));

  auto release = [&] {
    if (!attached)
      Do(application, "Quit");
    else if (!wasOpen)
      Do(workbook, "Close");
  };
  if (columns > 0 && static_cast<std::int64_t>(rows) * columns > kMaxImportCells) {
    release();
    throw TException("QVFR011 " + StringUtil::IntToStr(static_cast<std::int32_t>(kMaxImportCells / columns)));
  }

  for (int first = 1; first <= rows; first += kBlockRows) {
    const int last = std::min(first + kBlockRows - 1, rows);
    Variant range;
    CellRange(worksheet, range, first, last, 1, columns);
    const Variant value = Get(range, "Value");
    auto take = [&](const Variant& cell, QVStringVector& row) {
      std::optional<InexactCell::Why> why;
      row.push_back(CellText(cell, why));
      if (why && inexact) inexact->push_back({table.size(), row.size() - 1, *why});
    };
    if (!value.IsArray()) {
      QVStringVector row;
      take(value, row);
      table.push_back(std::move(row));
      continue;
    }
    const int high1 = value.ArrayHighBound(1);
    const int high2 = value.ArrayHighBound(2);
    for (int r = 1; r <= high1; ++r) {
      QVStringVector row;
      for (int k = 1; k <= high2; ++k) take(value.GetElement(r, k), row);
      table.push_back(std::move(row));
    }
  }
  release();
}

}  // namespace Excelapp
