/*
 * Converts values between automation VARIANTs and worksheet cells, with the helpers the conversion
 * needs. Store picks a cell's kind from the VARIANT type, turning plain decimal texts into numbers
 * unless the cell is formatted "@". Load gives the value back, as VT_DATE when IsDateFormat finds
 * that the cell's number format shows a date or time. Error values travel as SCODEs built from a
 * fixed table of texts and numbers; DateSerial, BuiltInNumberFormat and ColumnLetters serve
 * callers.
 */
#include "platform/excel/cell_values.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/com/ole_date.h"
#include "platform/excel/excel_object.h"

namespace kst::excel {
namespace {

// An optional sign, then digits with at most one dot: "-12.5", ".5" and "7." pass, but "1e5",
// "1,000", "+" and "" do not; dot holds the dot's place plus one only to tell whether one was
// seen.
bool PlainNumber(const std::u16string& text, double& out) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  std::size_t digits = 0, dot = 0;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] >= u'0' && text[j] <= u'9')
      ++digits;
    else if (text[j] == u'.' && dot == 0)
      dot = j + 1;
    else
      return false;
  }
  // More than 300 digits is refused outright, and a value that strtod makes infinite is refused
  // after.
  if (digits == 0 || digits > 300) return false;
  out = std::strtod(ToUtf8(text).c_str(), nullptr);
  return std::isfinite(out);
}

constexpr LONG kErrorBase = static_cast<LONG>(0x800A0000u);
// The program's number of 10000-01-01.
constexpr double kDaysTo10000 = 2958466;
// An error's SCODE is kErrorBase plus its number, e.g. "#N/A" is 0x800A0000 + 2042 = 0x800A07FA.
constexpr std::pair<const char16_t*, LONG> kErrors[] = {
    {u"#NULL!", 2000}, {u"#DIV/0!", 2007}, {u"#VALUE!", 2015}, {u"#REF!", 2023},
    {u"#NAME?", 2029}, {u"#NUM!", 2036},   {u"#N/A", 2042},    {u"#GETTING_DATA", 2043},
};

}  // namespace

bool IsDateFormat(std::u16string_view format) {
  // "General" must be caught first, as its G and e would otherwise read as date codes.
  if (format == u"General" || format == u"@") return false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char16_t c = format[i];
    // Quoted text is shown as it is, so its letters are skipped; an unclosed quote or bracket
    // makes the format count as no date.
    if (c == u'"') {
      const std::size_t close = format.find(u'"', i + 1);
      if (close == std::u16string_view::npos) return false;
      i = close;
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      ++i;  // the next character is shown as it is (or is a width)
    } else if (c == u'[') {
      const std::size_t close = format.find(u']', i + 1);
      if (close == std::u16string_view::npos) return false;
      const std::u16string_view inside = format.substr(i + 1, close - i - 1);
      // A bracket holding only h, m and s ([h], [mm]) is elapsed time and counts; any other
      // ([Red]) is skipped.
      if (!inside.empty() && inside.find_first_not_of(u"hHmMsS") == std::u16string_view::npos) return true;
      i = close;
    } else if ((c == u'e' || c == u'E') && i + 1 < format.size() && (format[i + 1] == u'+' || format[i + 1] == u'-')) {
      ++i;  // an exponent, not an era
    } else if (std::u16string_view(u"yYmMdDhHsSeEgGbB").find(c) != std::u16string_view::npos) {
      // E.g. "0.00E+00" holds only an exponent and is no date; "h:mm" counts as one at its h.
      return true;
    }
  }
  return false;
}

bool DateSerial(const std::string& iso, double& serial) {
  // The defaults are 1899-12-30 at midnight, so a time alone such as "12:30:00" gives 45000/86400
  // ≈ 0.5208.
  int y = 1899, m = 12, d = 30, hh = 0, mm = 0;
  double ss = 0;
  std::size_t at = 0;
  auto digits = [&](std::size_t n, int& out) {
    if (at + n > iso.size()) return false;
    out = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = iso[at + i];
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    at += n;
    return true;
  };
  auto literal = [&](char c) { return at < iso.size() && iso[at] == c ? (++at, true) : false; };
  // A colon as third character marks a time with no date; otherwise the text must start with
  // yyyy-mm-dd.
  const bool time_only = iso.size() > 2 && iso[2] == ':';
  if (!time_only && !(digits(4, y) && literal('-') && digits(2, m) && literal('-') && digits(2, d))) return false;
  if (time_only || literal('T') || literal(' ')) {
    int whole = 0;
    if (!(digits(2, hh) && literal(':') && digits(2, mm))) return false;
    if (literal(':')) {
      if (!digits(2, whole)) return false;
      ss = whole;
      if (literal('.')) {
        double place = 0.1;
        const std::size_t first = at;
        // Each further digit is worth a tenth of the one before: ".25" adds 0.2 + 0.05.
        for (; at < iso.size() && iso[at] >= '0' && iso[at] <= '9'; ++at, place /= 10) ss += (iso[at] - '0') * place;
        if (at == first) return false;
      }
    }
  }
  // The zone the time was written in: the program keeps the time as
  // written, without it.
  if (!literal('Z') && (literal('+') || literal('-'))) {
    int zh = 0, zm = 0;
    // A zone is checked only for its form and for hours up to 14 and minutes up to 59.
    if (!(digits(2, zh) && literal(':') && digits(2, zm)) || zh > 14 || zm > 59) return false;
  }
  // Every character must be used up; seconds may reach 60.999, so a leap second passes.
  if (at != iso.size() || hh > 23 || mm > 59 || !(ss >= 0 && ss < 61)) return false;
  // Whether the day exists is left to OleDay; its number plus the time's share of 86400 seconds is
  // the serial.
  const std::optional<long> day = kst::com::OleDay(y, m, d);
  if (!day) return false;
  serial = static_cast<double>(*day) + (hh * 3600 + mm * 60 + ss) / 86400.0;
  return true;
}

LONG ErrorCode(std::u16string_view text) {
  for (const auto& [name, code] : kErrors)
    if (text == name) return kErrorBase + code;
  // A text missing from the table gives the #VALUE! code.
  return kErrorBase + 2015;
}

std::u16string ErrorText(LONG code) {
  for (const auto& [name, number] : kErrors)
    if (code == kErrorBase + number) return name;
  // Any SCODE outside the table, including one not built on kErrorBase, reads back as "#VALUE!".
  return u"#VALUE!";
}

void Store(Worksheet& sheet, int row, int column, const VARIANT& value) {
  // Finds or makes the cell's place, then stores into it, dropping the iterator the other Store
  // returns.
  Store(sheet, sheet.At(sheet.cells.end(), row, column), value);
}

Worksheet::Cells::iterator Store(Worksheet& sheet, Worksheet::Cells::iterator at, const VARIANT& value) {
  Cell& cell = at->second;
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: cell.ClearValue(); break;
    case VT_BSTR: {
      // A null BSTR counts as an empty text, as SysStringLen of null is 0.
      std::u16string text(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal));
      // A text that is too long fails before the cell is cleared.
      if (text.size() > kMaxCellText) Fail(u"Application-defined or object-defined error");
      double number = 0;
      cell.ClearValue();
      // In a "@" cell "007" stays text; elsewhere it becomes the number 7. An empty text leaves
      // the cell cleared, as VT_EMPTY does.
      if (cell.number_format != u"@" && PlainNumber(text, number)) {
        cell.kind = Cell::Kind::Number;
        cell.number = number;
      } else if (!text.empty()) {
        cell.kind = Cell::Kind::Text;
        cell.text = std::move(text);
      }
      break;
    }
    case VT_I4:
    case VT_R8:
      cell.ClearValue();
      cell.kind = Cell::Kind::Number;
      cell.number = value.vt == VT_I4 ? value.lVal : value.dblVal;
      break;
    case VT_DATE:
      cell.ClearValue();
      cell.kind = Cell::Kind::Number;
      cell.number = value.date;
      // Only a cell still in "General" gets a date format, so the date later reads back through
      // Load as VT_DATE; a cell with its own format keeps it.
      if (cell.number_format == u"General") cell.number_format = u"yyyy/m/d";
      break;
    case VT_ERROR:
      cell.ClearValue();
      cell.kind = Cell::Kind::Error;
      cell.text = ErrorText(value.scode);
      break;
    case VT_BOOL:
      cell.ClearValue();
      cell.kind = Cell::Kind::Boolean;
      cell.boolean = value.boolVal != VARIANT_FALSE;
      break;
    // The place is tidied on this path too before the type mismatch is thrown.
    default: sheet.Tidy(at); throw DispatchError{DISP_E_TYPEMISMATCH, u""};
  }
  return sheet.Tidy(at);
}

void Load(const Cell* cell, VARIANT& out) {
  // Initialised first, so a missing or empty cell gives VT_EMPTY.
  VariantInit(&out);
  if (!cell) return;
  switch (cell->kind) {
    case Cell::Kind::Empty: break;
    case Cell::Kind::Text: SetText(out, cell->text); break;
    case Cell::Kind::Number:
      // VT_DATE holds a double as VT_R8 does, so only the type needs changing after SetDouble.
      SetDouble(out, cell->number);
      // A number past the last day the program shows (9999-12-31) or below
      // its first stays a number, which it shows as "#####".
      if (IsDateFormat(cell->number_format) && cell->number >= 0 && cell->number < kDaysTo10000) out.vt = VT_DATE;
      break;
    case Cell::Kind::Boolean: SetBool(out, cell->boolean); break;
    case Cell::Kind::Error:
      out.vt = VT_ERROR;
      // The stored text maps back to its SCODE, e.g. "#DIV/0!" to 0x800A0000 + 2007.
      out.scode = ErrorCode(cell->text);
      break;
  }
}

std::u16string BuiltInNumberFormat(int id) {
  switch (id) {
    case 1: return u"0";
    case 2: return u"0.00";
    case 3: return u"#,##0";
    case 4: return u"#,##0.00";
    case 5: return u"\"$\"#,##0_);\\(\"$\"#,##0\\)";
    case 6: return u"\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)";
    case 7: return u"\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)";
    case 8: return u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)";
    case 9: return u"0%";
    case 10: return u"0.00%";
    case 11: return u"0.00E+00";
    case 12: return u"# ?/?";
    case 13: return u"# ?" u"?/??";  // kept apart from a trigraph
    case 14: return u"m/d/yyyy";
    case 15: return u"d-mmm-yy";
    case 16: return u"d-mmm";
    case 17: return u"mmm-yy";
    case 18: return u"h:mm AM/PM";
    case 19: return u"h:mm:ss AM/PM";
    case 20: return u"h:mm";
    case 21: return u"h:mm:ss";
    case 22: return u"m/d/yyyy h:mm";
    case 37: return u"#,##0 ;(#,##0)";
    case 38: return u"#,##0 ;[Red](#,##0)";
    case 39: return u"#,##0.00;(#,##0.00)";
    case 40: return u"#,##0.00;[Red](#,##0.00)";
    case 41: return u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
    case 42: return u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)";
    case 43: return u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)";
    case 44: return u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)";
    case 45: return u"mm:ss";
    case 46: return u"[h]:mm:ss";
    case 47: return u"mmss.0";
    case 48: return u"##0.0E+0";
    case 49: return u"@";
    case 27: case 28: case 29: case 30: case 31: case 34: case 35: case 36:
    case 50: case 51: case 52: case 53: case 54: case 57: case 58:
      return u"yyyy\"\u5E74\"m\"\u6708\"d\"\u65E5\"";
    case 32: case 33: case 55: case 56:
      return u"h\"\u65F6\"mm\"\u5206\"";
  }
  // Numbers not listed, such as 0, 23 to 26 or any above 58, give "General".
  return u"General";
}

std::string ColumnLetters(int column) {
  // Each letter stands for 1 to 26 with no zero digit, so 1 is taken off each round: 28 gives 27 %
  // 26 = 1, "B", then 27 / 26 = 1 gives "A", so "AB"; 702 gives "ZZ"; 0 or below gives "".
  std::string letters;
  for (; column > 0; column = (column - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
  return letters;
}

}  // namespace kst::excel
