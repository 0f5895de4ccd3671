#include "documents/excelapp.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "core/qv_file.h"
#include "core/string_util.h"
#include "host/log.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/files.h"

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

// One wrapper per kind of call and kinds of argument.
Variant Get(const Variant& object, const char* name) { return object.OlePropertyGet(name); }
Variant GetAt(const Variant& object, const char* name, int index) { return object.OlePropertyGet(name, index); }
int GetInt(const Variant& object, const char* name) { return object.OlePropertyGet(name).ToInt(); }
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
Variant Call(const Variant& object, const char* name) { return object.OleFunction(name); }
void Do(const Variant& object, const char* name) { object.OleProcedure(name); }
// A path goes to the program whole, as the Unicode of the name the file
// calls take, not as text of the code page: "帐.xlsx" is a name of the
// machine, whatever the code page makes of its bytes.
Variant PathArgument(const QVString& path) { return Variant(kst::files::WidePath(path)); }
QVString PathOf(const Variant& name) {
  const VARIANT& raw = name.Raw();
  if (raw.vt != VT_BSTR) return name.ToString();
  return kst::files::PathOfWide(std::u16string_view(raw.bstrVal ? raw.bstrVal : u"", SysStringLen(raw.bstrVal)));
}

void DoOpen(const Variant& workbooks, const QVString& fileName, bool readOnly) {
  workbooks.OleProcedure("Open", PathArgument(fileName), 0, readOnly);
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
    if (Lowered(PathOf(Get(book, "FullName"))) == wanted) {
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
  const Variant picture = Get(worksheet, "Pictures").OleFunction("Insert", PathArgument(pictureFile));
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
    workbook.OleProcedure("SaveAs", PathArgument(fileName));
}

namespace {

// A number's shortest decimal digits that read back as it: 0.<digits> x
// 10^point, without leading or trailing zeros ("" for zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

// "1.2345e+03" -> 0.12345 x 10^4.
Decimal FromScientific(std::string_view text) {
  Decimal d;
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return d;
  std::size_t at = 0;
  if (text[at] == '-') {
    d.negative = true;
    ++at;
  }
  for (; at < e; ++at)
    if (text[at] != '.') d.digits += text[at];
  d.point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d = Decimal();
  return d;
}

// The number's digits as the workbook shows them: the shortest that read
// back as it; where those are more than 15, the 15 the workbook shows
// when the number is they but for the last bits of its binary fraction
// (0.1 + 0.2 is 0.30000000000000004, shown as 0.3), which no typed digit
// made.
Decimal DecimalOf(double value) {
  if (value == 0) return Decimal();
  char buffer[64];
  const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (shortest.ec != std::errc()) return Decimal();
  const Decimal d = FromScientific(std::string_view(buffer, static_cast<std::size_t>(shortest.ptr - buffer)));
  if (d.digits.size() <= 15) return d;
  const auto fifteen = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  if (fifteen.ec != std::errc()) return d;
  const std::string shown(buffer, static_cast<std::size_t>(fifteen.ptr - buffer));
  const double back = std::strtod(shown.c_str(), nullptr);
  const double unit = std::nextafter(std::fabs(value), HUGE_VAL) - std::fabs(value);
  return std::fabs(back - value) <= 2 * unit ? FromScientific(shown) : d;
}

// The number of digits the workbook kept of it: a whole number counts
// every digit it shows.
bool MoreThan15Digits(const Decimal& d) {
  const int digits = static_cast<int>(d.digits.size());
  return digits > 15 || (digits <= d.point && d.point > 15);
}

// A format that shows the digits of a number and nothing else: integer
// placeholders ("#" before "0", a comma between them groups thousands),
// then "." and decimal zeros; "General" and "@" show the number as typed.
struct DigitsFormat {
  bool general = true;
  int integerDigits = 1;  // shown at the least, leading zeros added
  int decimals = 0;
  bool grouped = false;
  // An accounting format: a number below zero shows in brackets.
  bool negativeInBrackets = false;
};

bool ReadSection(std::u16string_view section, DigitsFormat& format) {
  format.general = false;
  format.integerDigits = 0;
  std::size_t at = 0;
  bool zero = false, placeholder = false;
  for (; at < section.size() && section[at] != u'.'; ++at) {
    const char16_t c = section[at];
    if (c == u'#' && !zero) {
      placeholder = true;
    } else if (c == u'0') {
      zero = placeholder = true;
      ++format.integerDigits;
    } else if (c == u',' && placeholder && at + 1 < section.size() &&
               (section[at + 1] == u'#' || section[at + 1] == u'0')) {
      format.grouped = true;
    } else {
      return false;
    }
  }
  if (!placeholder) return false;
  if (at < section.size()) {
    for (++at; at < section.size(); ++at) {
      if (section[at] != u'0') return false;
      ++format.decimals;
    }
    if (format.decimals == 0) return false;
  }
  return true;
}

// Whether the section is the digits in brackets ("(#,##0.00)", or
// "\(#,##0.00\)" as the brackets are also written), after a colour
// ("[Red]").
bool InBrackets(std::u16string_view section, std::u16string_view digits) {
  if (section.starts_with(u'[')) {
    const std::size_t close = section.find(u']');
    if (close == std::u16string_view::npos || close == 1) return false;
    for (const char16_t c : section.substr(1, close - 1))
      if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
    section.remove_prefix(close + 1);
  }
  for (const auto& [open, close] : {std::pair{u"(", u")"}, std::pair{u"\\(", u"\\)"}}) {
    const std::u16string_view o = open, c = close;
    if (section.size() == o.size() + digits.size() + c.size() && section.starts_with(o) && section.ends_with(c) &&
        section.substr(o.size(), digits.size()) == digits)
      return true;
  }
  return false;
}

bool ReadDigitsFormat(std::u16string_view text, DigitsFormat& format) {
  if (text.empty() || text == u"General" || text == u"@") return true;
  const std::size_t semicolon = text.find(u';');
  if (semicolon != std::u16string_view::npos) {
    const std::u16string_view first = text.substr(0, semicolon);
    const std::u16string_view second = text.substr(semicolon + 1);
    if (second.size() == first.size() + 1 && second[0] == u'-' && second.substr(1) == first) {
      text = first;
    } else {
      // An accounting format: the first section, padded to the width of
      // the closing bracket (a blank, or "_)") so that the digits of both
      // line up, and the same digits in brackets.
      std::u16string_view digits = first;
      if (digits.ends_with(u"_)"))
        digits.remove_suffix(2);
      else if (digits.ends_with(u' '))
        digits.remove_suffix(1);
      if (!InBrackets(second, digits)) return false;
      text = digits;
      format.negativeInBrackets = true;
    }
  }
  return ReadSection(text, format);
}

// The decimal rounded half away from zero to `decimals` places.
void Round(Decimal& d, int decimals) {
  const int kept = d.point + decimals;
  if (kept >= static_cast<int>(d.digits.size())) return;
  if (kept < 0) {
    d.digits.clear();
    return;
  }
  const bool up = d.digits[kept] >= '5';
  d.digits.resize(kept);
  if (up) {
    int i = kept - 1;
    for (; i >= 0 && d.digits[i] == '9'; --i) d.digits[i] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// The decimal written out: at least `integerDigits` digits before the point
// (none for a general zero fraction: "0.5"), exactly `decimals` after it
// (or as many as it has), thousands grouped. The general format writes a
// number below 1E-9 with an exponent, as the program's general format
// shows it whatever the column's width: "1E-20", "1.5E-10".
std::string Written(const Decimal& d, const DigitsFormat& format) {
  const int size = static_cast<int>(d.digits.size());
  if (format.general && size > 0 && d.point < -8) {
    std::string out = d.negative ? "-" : "";
    out += d.digits[0];
    if (size > 1) out += "." + d.digits.substr(1);
    // Below 1E-9 the exponent has two digits at least.
    return out + "E-" + std::to_string(1 - d.point);
  }
  auto digit = [&](int i) { return i >= 0 && i < size ? d.digits[i] : '0'; };  // i-th digit after the point's start
  std::string integer;
  for (int i = 0; i < d.point; ++i) integer += digit(i);
  const int minimum = format.general ? 1 : format.integerDigits;
  if (static_cast<int>(integer.size()) < minimum) integer.insert(0, minimum - integer.size(), '0');
  if (format.grouped)
    for (int at = static_cast<int>(integer.size()) - 3; at > 0; at -= 3) integer.insert(at, ",");
  const int decimals = format.general ? std::max(0, size - d.point) : format.decimals;
  std::string fraction;
  for (int i = 0; i < decimals; ++i) fraction += digit(d.point + i);
  std::string out = d.negative && !d.digits.empty() ? "-" : "";
  out += integer;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

}  // namespace

QVString CellText(const Variant& value, std::u16string_view numberFormat, std::optional<InexactCell::Why>& why) {
  const VARIANT& raw = value.Raw();
  switch (raw.vt) {
    case VT_R8: {
      // No workbook shows a number that is none (a file written by another
      // program can hold one): its row is refused, never given a word.
      if (!std::isfinite(raw.dblVal)) {
        why = InexactCell::Why::kNotAsShown;
        return QVString();
      }
      Decimal d = DecimalOf(raw.dblVal);
      DigitsFormat format;
      if (MoreThan15Digits(d)) {
        why = InexactCell::Why::kLongNumber;
      } else if (!ReadDigitsFormat(numberFormat, format) || (format.negativeInBrackets && d.negative)) {
        // A number below zero in an accounting format shows in brackets,
        // which no digits of the book's say.
        why = InexactCell::Why::kNotAsShown;
      } else {
        if (!format.general) Round(d, format.decimals);
        return Written(d, format);
      }
      break;
    }
    case VT_DATE:
    case VT_BOOL:
    case VT_ERROR:
      why = InexactCell::Why::kNotAsShown;
      // The class library has no text of an error value.
      if (raw.vt == VT_ERROR) return QVString();
      break;
    case VT_BSTR: {
      QVString text = value.ToString();
      if (kst::win32::ToWide(CP_ACP, text) != std::u16string_view(raw.bstrVal ? raw.bstrVal : u"", SysStringLen(raw.bstrVal)))
        why = InexactCell::Why::kCodePage;
      return text;
    }
    default: break;
  }
  return value.ToString();
}

namespace {

// The program's NumberFormat of a range: the format its cells share, or
// nothing when they differ (Null).
std::optional<std::u16string> SharedFormat(const Variant& range) {
  const Variant format = Get(range, "NumberFormat");
  const VARIANT& raw = format.Raw();
  if (raw.vt != VT_BSTR) return std::nullopt;
  return std::u16string(raw.bstrVal ? raw.bstrVal : u"", SysStringLen(raw.bstrVal));
}

// Whether the range holds a formula in every cell (true), in none (false),
// or in some (nothing).
std::optional<bool> HoldsFormula(const Variant& range) {
  const Variant formula = Get(range, "HasFormula");
  if (formula.Raw().vt != VT_BOOL) return std::nullopt;
  return formula.Raw().boolVal != VARIANT_FALSE;
}

}  // namespace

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
    const bool array = value.IsArray();
    const int high1 = array ? value.ArrayHighBound(1) : 1;
    const int high2 = array ? value.ArrayHighBound(2) : 1;
    auto at = [&](int r, int k) { return array ? value.GetElement(r, k) : value; };

    // A number shows in its cell's format: asked once for a column of the
    // block whose cells share it, else number by number.
    std::vector<std::optional<std::u16string>> columnFormats(high2 + 1);
    for (int k = 1; k <= high2; ++k) {
      bool numbers = false;
      for (int r = 1; r <= high1 && !numbers; ++r) numbers = at(r, k).Raw().vt == VT_R8;
      if (!numbers) continue;
      Variant column;
      CellRange(worksheet, column, first, last, k, k);
      columnFormats[k] = SharedFormat(column);
    }
    // An empty value may be a formula the program has no value of: asked
    // once for the block, and cell by cell only where some hold one.
    bool empties = false;
    for (int r = 1; r <= high1 && !empties; ++r)
      for (int k = 1; k <= high2 && !empties; ++k) empties = at(r, k).IsEmpty();
    const std::optional<bool> formulas = empties ? HoldsFormula(range) : std::optional<bool>(false);

    for (int r = 1; r <= high1; ++r) {
      QVStringVector row;
      for (int k = 1; k <= high2; ++k) {
        const Variant cell = at(r, k);
        std::optional<InexactCell::Why> why;
        if (cell.IsEmpty()) {
          const bool formula = formulas ? *formulas : HoldsFormula(GetCell(worksheet, first + r - 1, k)).value_or(false);
          if (formula) why = InexactCell::Why::kNotAsShown;
          row.push_back(QVString());
        } else {
          std::u16string format;
          if (cell.Raw().vt == VT_R8)
            format = columnFormats[k] ? *columnFormats[k]
                                      : SharedFormat(GetCell(worksheet, first + r - 1, k)).value_or(u"General");
          row.push_back(CellText(cell, format, why));
        }
        if (why && inexact) {
          InexactCell found{table.size(), row.size() - 1, *why, {}};
          if (*why == InexactCell::Why::kCodePage)
            found.text.assign(cell.Raw().bstrVal ? cell.Raw().bstrVal : u"", SysStringLen(cell.Raw().bstrVal));
          inexact->push_back(std::move(found));
        }
      }
      table.push_back(std::move(row));
    }
  }
  release();
}

}  // namespace Excelapp
