// Whether a text from outside (a workbook's cell, a line of a text file
// read in Unicode) is kept as it is by a code page, and if not, which of
// its characters is not: one the code page has no code for (𠮷, U+20BB7,
// under 936), or a private-use character (U+E000 to U+F8FF, and the planes
// 15 and 16), which a code page keeps as a user-defined code (Big5-HKSCS's
// 㗎 read by 950 as U+ECD0, a GBK user-defined code): no character on any
// other machine, nor at the bank.
//
// FirstUnkept answers the first such character: its place in the text (in
// characters, from 1), its code, and whether it is a private-use one;
// nothing when the code page keeps every character as it is.
// CodeName writes a code as "U+20BB7" (at least four hex digits).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/win_types.h"

namespace KeptCharacters {

struct Unkept {
  std::size_t place = 0;
  char32_t code = 0;
  bool privateUse = false;
};

bool PrivateUse(char32_t code);
std::optional<Unkept> FirstUnkept(std::u16string_view text, UINT codePage);
std::string CodeName(char32_t code);

}  // namespace KeptCharacters
