// The one test of a text for control characters where a text must hold
// none: a C0 character (below U+0020), DEL, or a C1 character written in
// UTF-8 (U+0080 to U+009F: U+009B is an 8-bit terminal's escape). A tab is
// one only when the caller says so.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kst::text {

struct ControlCharacter {
  std::size_t at = 0;  // its first byte
  unsigned code = 0;   // its code point
};

inline std::optional<ControlCharacter> FirstControlCharacter(std::string_view text, bool tab_too) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return ControlCharacter{i, next};
    }
    if ((c < 0x20 && (c != '\t' || tab_too)) || c == 0x7F) return ControlCharacter{i, c};
  }
  return std::nullopt;
}

}  // namespace kst::text
