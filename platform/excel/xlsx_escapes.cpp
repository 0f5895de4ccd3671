/*
 * Undoes the _xHHHH_ escapes of workbook texts and prepares texts for a writer that escapes
 * control characters but not escape-shaped text. EscapeAt recognizes one seven-unit escape at a
 * position. Unescaped replaces each escape it finds, while EscapedForWriter puts an escaped
 * underscore before each one and writes NUL as an escape.
 */
#include "platform/excel/xlsx_escapes.h"

namespace kst::excel {
namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The unit of the escape that starts at `at`, or -1 when none starts there.
long EscapeAt(std::u16string_view text, std::size_t at) {
  // The size check comes first so that text[at + 6] stays in range; callers pass at below the
  // size, so the subtraction cannot wrap.
  if (text.size() - at < 7 || text[at] != u'_' || text[at + 1] != u'x' || text[at + 6] != u'_') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

constexpr std::size_t kEscapeLength = 7;

}  // namespace

std::u16string Unescaped(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const long unit = EscapeAt(text, i);
    if (unit < 0) {
      out += text[i++];
    } else {
      out += static_cast<char16_t>(unit);
      i += kEscapeLength;
    }
  }
  return out;
}

std::u16string EscapedForWriter(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // Only the leading underscore is replaced, which breaks the escape: "_x0041_" becomes
  // "_x005F_x0041_", and the rest is copied unit by unit.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\0')
      out += u"_x0000_";
    else if (EscapeAt(text, i) >= 0)
      out += u"_x005F_";
    else
      out += text[i];
  }
  return out;
}

}  // namespace kst::excel
