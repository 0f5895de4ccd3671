#include "documents/excelapp.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/kept_characters.h"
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
constexpr int kLookInFormulas = -4123;  // xlFormulas
constexpr int kLookAtPart = 2;          // xlPart
constexpr int kByRows = 1;              // xlByRows
constexpr int kByColumns = 2;           // xlByColumns
constexpr int kPrevious = 2;            // xlPrevious
constexpr int kRightAligned = 4;
constexpr int kWindowState = 2;
constexpr char kAmountType[] = "C";
constexpr char kAmountFormat[] = "#,##0.00";
constexpr char kTextFormat[] = "@";
// SaveAs's format of an Excel 97-2003 workbook, the number every version
// of the program knows it by.
constexpr int kWorkbookNormal = -4143;  // xlWorkbookNormal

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

// The program's reasons for not opening a file, each with the message
// that tells it in the user's language.
constexpr std::pair<std::string_view, const char*> kRefusals[] = {
    {"The file is not a workbook the program can read, or it is damaged.", "QVPY173"},
    {"The file is a workbook of a version before Excel 97, which the program does not read. Save it as an Excel "
     "97-2003 workbook or as an Excel workbook (.xlsx) and open it again.",
     "QVPY174"},
    {"The workbook is protected with a password, which the program does not read in an Excel 97-2003 file. Save it "
     "without its password and open it again.",
     "QVPY175"},
    {"The workbook is protected by a password.", "QVPY176"},
    {"The file holds more cells than the program reads.", "QVPY177"},
    {"A cell of the file holds more text than the program allows.", "QVPY178"},
    {"The file's cells hold more than 16,777,216 characters of text, more than the program reads.", "QVPY179"},
    {"A part of the file is larger than the program reads.", "QVPY180"},
    {"There is not enough memory to read the file.", "QVPY181"},
    {"The program could not start its reader.", "QVPY182"},
    {"The password you supplied is not correct. Verify that the CAPS LOCK key is off and be sure to use the correct "
     "capitalization.",
     "QVPY190"},
    {"The workbook has more rows or columns than an Excel 97-2003 workbook holds (65,536 rows, 256 columns). Save it "
     "as an Excel workbook (.xlsx).",
     "QVPY183"},
};

// A password goes as the program's fifth argument (after the file's format,
// which a workbook does not need).
void DoOpen(const Variant& workbooks, const QVString& fileName, bool readOnly, const std::string& password) {
  try {
    if (password.empty())
      workbooks.OleProcedure("Open", PathArgument(fileName), 0, readOnly);
    else
      workbooks.OleProcedure("Open", PathArgument(fileName), 0, readOnly, Variant(), password);
  } catch (const EOleException& e) {
    if (const char* code = RefusalCode(e.Message)) throw TException(code);
    throw;
  }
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

// A text's lines as a workbook's cell breaks them: LF, as spreadsheet
// programs write and read them (a CR before it shows as "_x000D_" in
// them); a lone CR stays, for the checks of what is imported to see.
QVString CellLines(const QVString& text) {
  if (text.find("\r\n") == QVString::npos) return text;
  QVString lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return lines;
}

// The module's lines of a cell's text: a line feed alone, as a workbook
// breaks lines, becomes CR LF; CR LF (a workbook written so, its CR read
// back from "_x000D_") stays as it is.
QVString ModuleLines(QVString text) {
  std::size_t lf = text.find('\n');
  if (lf == QVString::npos) return text;
  QVString lines;
  lines.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
    lines += text[i];
  }
  return lines;
}

// The last used cell of the sheet: "Cells", then "SpecialCells" 11.
Variant LastCell(const Variant& worksheet) { return CallInt(Get(worksheet, "Cells"), "SpecialCells", kLastCell); }

// The row and column of a cell; (0, 0) for none.
std::pair<int, int> PlaceOf(const Variant& cell) {
  if (!cell.IsObject()) return {0, 0};
  // "R<row>C<column>"
  const std::string address = cell.OlePropertyGet("Address", true, true, kR1C1).ToString();
  const std::size_t c = address.find('C');
  return {AddressNumber(address.substr(1, c == std::string::npos ? std::string::npos : c - 1)),
          AddressNumber(c == std::string::npos ? std::string() : address.substr(c + 1))};
}

// The last row and the last column of the sheet that hold a value or a
// formula (the program's Find of anything, backwards from the first cell,
// by rows and by columns); (0, 0) for a sheet without one.
std::pair<int, int> LastWithValue(const Variant& worksheet) {
  const Variant cells = Get(worksheet, "Cells");
  const Variant first = GetCell(worksheet, 1, 1);
  auto last = [&](int order) {
    return PlaceOf(cells.OleFunction("Find", "*", first, kLookInFormulas, kLookAtPart, order, kPrevious));
  };
  return {last(kByRows).first, last(kByColumns).second};
}

}  // namespace

const char* RefusalCode(std::string_view reason) {
  for (const auto& [text, code] : kRefusals)
    if (reason == text) return code;
  return nullptr;
}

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

bool OpenWorkbook(const Variant& application, const QVString& fileName, Variant& workbook, bool readOnly,
                  const std::string& password) {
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
    DoOpen(workbooks, fileName, readOnly, password);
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
  // What the import would refuse is not written: told with the import's
  // own words, before a row is set.
  std::size_t widest = 0;
  for (const QVStringVector& row : table) widest = std::max(widest, row.size());
  if (widest > 0 && static_cast<std::int64_t>(rows + shift) * static_cast<std::int64_t>(widest) > kMaxImportCells)
    throw TException("QVFR011 " +
                     StringUtil::IntToStr(static_cast<std::int32_t>(kMaxImportCells / static_cast<std::int64_t>(widest))));
  int columns = 0;
  for (int first = 1; first <= rows; first += kBlockRows) {
    const int last = std::min(first + kBlockRows - 1, rows);
    for (int r = first; r <= last; ++r) columns = std::max(columns, static_cast<int>(table[r - 1].size()));
    // Rows without a single cell leave nothing to write (no sheet has column 0).
    if (columns == 0) continue;
    Variant block = Variant::CreateArray(first, last, 1, columns);
    for (int r = first; r <= last; ++r) {
      const QVStringVector& row = table[r - 1];
      for (int c = 1; c <= static_cast<int>(row.size()); ++c) block.PutElement(Variant(CellLines(row[c - 1])), r, c);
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
  try {
    if (wasOpen)
      Do(workbook, "Save");
    else if (QVUtil::GetFileExt(fileName) == "XLS")
      // Told, or a program that writes .xlsx by default writes one under
      // the .xls name, which Excel 97-2003 cannot open.
      workbook.OleProcedure("SaveAs", PathArgument(fileName), kWorkbookNormal);
    else
      workbook.OleProcedure("SaveAs", PathArgument(fileName));
  } catch (const EOleException& e) {
    if (const char* code = RefusalCode(e.Message)) throw TException(code);
    throw;
  }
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

// The placeholders of a format that show a number's digits: integer
// placeholders ("#" before "0", a comma between them groups thousands),
// then "." and decimal zeros; "General" and "@" show the number as typed.
struct DigitsFormat {
  bool general = true;
  int integerDigits = 1;  // shown at the least, leading zeros added
  int decimals = 0;
  bool grouped = false;
};

bool ReadDigits(std::u16string_view digits, DigitsFormat& format) {
  format.general = false;
  format.integerDigits = 0;
  std::size_t at = 0;
  bool zero = false, placeholder = false;
  for (; at < digits.size() && digits[at] != u'.'; ++at) {
    const char16_t c = digits[at];
    if (c == u'#' && !zero) {
      placeholder = true;
    } else if (c == u'0') {
      zero = placeholder = true;
      ++format.integerDigits;
    } else if (c == u',' && placeholder && at + 1 < digits.size() &&
               (digits[at + 1] == u'#' || digits[at + 1] == u'0')) {
      format.grouped = true;
    } else {
      return false;
    }
  }
  if (!placeholder) return false;
  if (at < digits.size()) {
    for (++at; at < digits.size(); ++at) {
      if (digits[at] != u'0') return false;
      ++format.decimals;
    }
    if (format.decimals == 0) return false;
  }
  return true;
}

// What a section of a number format shows of a number, where that is its
// digits: the placeholders, whether the section writes a "-" before them,
// and whether the number's own minus goes before them (a number below
// zero in the general format or a format of one section), shown where
// any digit is.
struct Section {
  DigitsFormat digits;
  bool minus = false;
  bool ownMinus = false;
};

// A colour ("[Red]", "[Color10]") or a locale without a currency symbol
// ("[$-804]"): they change nothing the cell's text shows.
bool ShowsNothing(std::u16string_view bracketed) {
  if (bracketed.starts_with(u"$-")) return true;
  // The program reads a colour's name in any case.
  std::u16string name(bracketed);
  for (char16_t& c : name)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  if (name.size() > 5 && name.starts_with(u"color") && name.find_first_not_of(u"0123456789", 5) == std::u16string::npos)
    return true;
  for (const std::u16string_view colour :
       {u"black", u"blue", u"cyan", u"green", u"magenta", u"red", u"white", u"yellow"})
    if (name == colour) return true;
  return false;
}

// The section read as a blank, the digits and a blank: a padding ("_"
// and the character whose width it keeps), a fill of blanks ("* "),
// blanks written as such, a colour or a locale show nothing but room
// around the digits, which the cell's text does not hold; a "-" may stand
// before them. Any other text, a placeholder of another kind (a
// percentage, an exponent, a fraction, a date or time, "?", "@"), a
// condition or a currency shows more than the digits: nothing.
std::optional<Section> ReadNumberSection(std::u16string_view section) {
  Section read;
  std::u16string before, after, digits;
  bool seenDigits = false;
  auto shown = [&](char16_t c) { (seenDigits ? after : before) += c; };
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char16_t c = section[i];
    if (c == u'_' || c == u'*') {
      if (++i == section.size() || (c == u'*' && section[i] != u' ')) return std::nullopt;
      shown(u' ');
    } else if (c == u'\\') {
      if (++i == section.size()) return std::nullopt;
      shown(section[i]);
    } else if (c == u'"') {
      const std::size_t close = section.find(u'"', i + 1);
      if (close == std::u16string_view::npos) return std::nullopt;
      for (const char16_t t : section.substr(i + 1, close - i - 1)) shown(t);
      i = close;
    } else if (c == u'[') {
      const std::size_t close = section.find(u']', i + 1);
      if (close == std::u16string_view::npos || !ShowsNothing(section.substr(i + 1, close - i - 1)))
        return std::nullopt;
      i = close;
    } else if (c == u'0' || c == u'#' || c == u',' || c == u'.') {
      // One run of placeholders.
      if (!after.empty() ||
          (seenDigits && i > 0 && std::u16string_view(u"0#,.").find(section[i - 1]) == std::u16string_view::npos))
        return std::nullopt;
      seenDigits = true;
      digits += c;
    } else if (c == u' ' || c == u'-') {
      shown(c);
    } else {
      return std::nullopt;
    }
  }
  // Blanks at the ends are the cell's room, not its text; a "-" stands
  // right before the digits.
  const std::size_t lead = before.find_first_not_of(u' ');
  const std::u16string_view sign =
      lead == std::u16string::npos ? std::u16string_view() : std::u16string_view(before).substr(lead);
  if (!seenDigits || (!sign.empty() && sign != u"-") || after.find_first_not_of(u' ') != std::u16string::npos ||
      !ReadDigits(digits, read.digits))
    return std::nullopt;
  read.minus = sign == u"-";
  return read;
}

// The format's sections, parted at each ";" that is no text of one.
std::vector<std::u16string_view> Sections(std::u16string_view format) {
  std::vector<std::u16string_view> sections;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'"') {
      quoted = !quoted;
    } else if (!quoted && format[i] == u'\\') {
      ++i;
    } else if (!quoted && format[i] == u';') {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(format.substr(start));
  return sections;
}

// How the format shows the number, where it shows its digits: the general
// format (and "@") as typed, a minus before a number below zero; else the
// section for the number (one section for all, a number below zero with
// a minus before it; of two, the second for a number below zero; of three
// or four, the third for zero), below zero without a minus of its own.
std::optional<Section> SectionFor(std::u16string_view format, double value) {
  if (format.empty() || format == u"General" || format == u"@") return Section{DigitsFormat{}, false, value < 0};
  const std::vector<std::u16string_view> sections = Sections(format);
  if (sections.size() > 4) return std::nullopt;
  std::size_t chosen = 0;
  if (value < 0 && sections.size() >= 2) chosen = 1;
  if (value == 0 && sections.size() >= 3) chosen = 2;
  std::optional<Section> section = ReadNumberSection(sections[chosen]);
  if (section && value < 0 && sections.size() == 1) {
    if (section->minus) return std::nullopt;  // "--"
    section->ownMinus = true;
  }
  return section;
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
      const std::optional<Section> section = SectionFor(numberFormat, raw.dblVal);
      if (MoreThan15Digits(d)) {
        why = InexactCell::Why::kLongNumber;
      } else if (!section) {
        why = InexactCell::Why::kNotAsShown;
      } else {
        if (!section->digits.general) Round(d, section->digits.decimals);
        d.negative = section->ownMinus;
        return (section->minus ? "-" : "") + Written(d, section->digits);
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
      // A private-use character would be kept as a user-defined code: no
      // character on another machine.
      if (KeptCharacters::FirstUnkept(std::u16string_view(raw.bstrVal ? raw.bstrVal : u"", SysStringLen(raw.bstrVal)),
                                      CP_ACP))
        why = InexactCell::Why::kCodePage;
      return ModuleLines(std::move(text));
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

void ImportSheet(const QVString& fileName, QVStringVector2D& table, std::vector<InexactCell>* inexact,
                 const std::string& password, QVString* sheetName) {
  Variant application, workbook, worksheet;
  const bool attached = AttachApplication(application);
  const bool wasOpen = OpenWorkbook(application, fileName, workbook, true, password);
  if (!workbook.IsObject()) {
    // Neither open in the program nor on the disk (a name typed in the
    // dialog, or a file taken away since).
    if (!attached) Do(application, "Quit");
    throw TException("QVFR010");
  }
  // The sheet the person sees on opening the file is the list they mean.
  worksheet = Get(workbook, "ActiveSheet");
  if (sheetName) *sheetName = Get(worksheet, "Name").ToString();

  // Plain variables, not a structured binding: the lambdas below capture them.
  int rows = 0, columns = 0;
  std::tie(rows, columns) = PlaceOf(LastCell(worksheet));
  auto release = [&] {
    if (!attached)
      Do(application, "Quit");
    else if (!wasOpen)
      Do(workbook, "Close");
  };
  auto tooLarge = [&] { return columns > 0 && static_cast<std::int64_t>(rows) * columns > kMaxImportCells; };
  // The program's last cell counts a cell that holds a format alone: one
  // formatted far below a short list must not make it too large. The list
  // ends where its values do.
  if (tooLarge()) {
    std::tie(rows, columns) = LastWithValue(worksheet);
    if (rows == 0) rows = columns = 1;
  }
  if (tooLarge()) {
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
    // Hidden rows: asked once for the block, and row by row only where
    // some are.
    auto hidden = [](const Variant& rows) -> std::optional<bool> {
      const Variant h = Get(Get(rows, "EntireRow"), "Hidden");
      if (h.Raw().vt != VT_BOOL) return std::nullopt;
      return h.Raw().boolVal != VARIANT_FALSE;
    };
    const std::optional<bool> blockHidden = inexact ? hidden(range) : std::optional<bool>(false);

    for (int r = 1; r <= high1; ++r) {
      QVStringVector row;
      if (blockHidden ? *blockHidden : hidden(GetCell(worksheet, first + r - 1, 1)).value_or(false))
        inexact->push_back(InexactCell{table.size(), 0, InexactCell::Why::kHiddenRow, {}});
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
