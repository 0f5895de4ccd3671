#include "core/kept_characters.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32/code_pages.h"

namespace KeptCharacters {

bool PrivateUse(char32_t code) { return (code >= 0xE000 && code <= 0xF8FF) || (code >= 0xF0000 && code <= 0x10FFFF); }

std::optional<Unkept> FirstUnkept(std::u16string_view text, UINT codePage) {
  // Most texts are kept whole: one conversion each way tells.
  const bool anyPrivate = std::any_of(text.begin(), text.end(), [](char16_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xDB80 && c <= 0xDBFF);
  });
  if (!anyPrivate && kst::win32::ToWide(codePage, kst::win32::FromWide(codePage, text)) == text) return std::nullopt;
  std::size_t place = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t units = 1;
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    ++place;
    const std::u16string_view one = text.substr(i, units);
    if (PrivateUse(code)) return Unkept{place, code, true};
    if (kst::win32::ToWide(codePage, kst::win32::FromWide(codePage, one)) != one) return Unkept{place, code, false};
    i += units;
  }
  // Characters kept one by one that are not together (none the tables
  // know of): the text is told as unkept from its start.
  return Unkept{1, text.empty() ? 0 : static_cast<char32_t>(text[0]), false};
}

std::string CodeName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

}  // namespace KeptCharacters
