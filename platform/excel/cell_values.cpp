#include "platform/excel/cell_values.h"

#include <cmath>
#include <cstdlib>

#include "platform/excel/excel_object.h"

namespace kst::excel {
namespace {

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
  if (digits == 0 || digits > 300) return false;
  out = std::strtod(ToUtf8(text).c_str(), nullptr);
  return std::isfinite(out);
}

}  // namespace

void Store(Worksheet& sheet, int row, int column, const VARIANT& value) {
  Store(sheet, sheet.At(sheet.cells.end(), row, column), value);
}

Worksheet::Cells::iterator Store(Worksheet& sheet, Worksheet::Cells::iterator at, const VARIANT& value) {
  Cell& cell = at->second;
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: cell.ClearValue(); break;
    case VT_BSTR: {
      std::u16string text(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal));
      if (text.size() > kMaxCellText) Fail(u"Application-defined or object-defined error");
      double number = 0;
      cell.ClearValue();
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
    case VT_BOOL:
      cell.ClearValue();
      cell.kind = Cell::Kind::Boolean;
      cell.boolean = value.boolVal != VARIANT_FALSE;
      break;
    default: sheet.Tidy(at); throw DispatchError{DISP_E_TYPEMISMATCH, u""};
  }
  return sheet.Tidy(at);
}

void Load(const Cell* cell, VARIANT& out) {
  VariantInit(&out);
  if (!cell) return;
  switch (cell->kind) {
    case Cell::Kind::Empty: break;
    case Cell::Kind::Text: SetText(out, cell->text); break;
    case Cell::Kind::Number: SetDouble(out, cell->number); break;
    case Cell::Kind::Boolean: SetBool(out, cell->boolean); break;
  }
}

std::string ColumnLetters(int column) {
  std::string letters;
  for (; column > 0; column = (column - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
  return letters;
}

}  // namespace kst::excel
