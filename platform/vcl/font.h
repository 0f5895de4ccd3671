// Stand-in for the class library's TFont: the typeface a control draws its
// text with. Headless, so nothing is drawn; the windows set colours and
// styles to mark fields, and tests read them back. Copied only by Assign.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/colors.h"
#include "platform/vcl/persistent.h"

// Font styles, combined as a set of bits.
enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

// The character set the font asks for (DEFAULT_CHARSET, GB2312_CHARSET ...).
using TFontCharset = std::uint8_t;
inline constexpr TFontCharset kDefaultCharset = 1;
inline constexpr TFontCharset kGB2312Charset = 134;
inline constexpr TFontCharset kChineseBig5Charset = 136;

class TFont : public TPersistent {
  KST_VCL_CLASS(TFont)

  TFont() = default;
  void Assign(const TFont& source);

  std::string Name = "Tahoma";
  int Size = 8;  // points
  TColor Color = clWindowText;
  TFontStyles Style = 0;
  TFontCharset Charset = kDefaultCharset;
};
