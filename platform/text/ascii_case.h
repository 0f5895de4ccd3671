// The one case-insensitive compare of the platform stand-ins. The names the
// home platform matches without regard to case (library files, component
// names, registry keys and values, COM class and member names, workbook
// paths) are compared by folding A-Z to a-z and nothing else: every other
// byte or UTF-16 unit stands for itself and no locale is consulted. Texts
// are folded unit by unit, without regard to code pages.
#pragma once

#include <string>
#include <string_view>

namespace kst::text {

namespace ascii_case_detail {

template <class Char>
constexpr Char Fold(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <class Char>
std::basic_string<Char> Folded(std::basic_string_view<Char> text) {
  std::basic_string<Char> out(text);
  for (Char& c : out) c = Fold(c);
  return out;
}

template <class Char>
constexpr bool Same(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

}  // namespace ascii_case_detail

// The character, made a-z when it is A-Z.
constexpr char AsciiLower(char c) { return ascii_case_detail::Fold(c); }
constexpr char16_t AsciiLower(char16_t c) { return ascii_case_detail::Fold(c); }

// The text with A-Z made a-z.
inline std::string AsciiLowered(std::string_view text) { return ascii_case_detail::Folded(text); }
inline std::u16string AsciiLowered(std::u16string_view text) { return ascii_case_detail::Folded(text); }

// True when the two texts are equal once A-Z are made a-z.
constexpr bool SameAsciiText(std::string_view a, std::string_view b) { return ascii_case_detail::Same(a, b); }
constexpr bool SameAsciiText(std::u16string_view a, std::u16string_view b) { return ascii_case_detail::Same(a, b); }

}  // namespace kst::text
