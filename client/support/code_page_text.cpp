/*
 * Converts text between UTF-8 and code pages 936, 950 and 437 through the Windows calls, always by
 * way of UTF-16. Decode and Encode do each half: Decode's strictness carries the Loss choice, and
 * Encode reports whether a character took the default mark. When a text is refused for a lost
 * character, PiecesWithoutCode rescans it one code point at a time with ICU's U8_NEXT to name the
 * first character the page lacks. SimplifiedUtf8ToCodePage adds an OpenCC step to traditional
 * forms, under 950 only, before the same conversion.
 */
#include "client/support/code_page_text.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "client/support/chinese_script.h"
#include "platform/win32/code_pages.h"

namespace kst_client::support {
namespace {

void CheckCodePage(int code_page) {
  if (code_page != 936 && code_page != 950 && code_page != 437)
    throw CodePageError("no conversion for code page " + std::to_string(code_page));
}

int Length(std::string_view text) {
  // The cap keeps the length, and the counts derived from it, within the int that the Windows
  // calls and ICU's macros take.
  if (text.size() > static_cast<std::size_t>(INT_MAX / 4)) throw CodePageError("text too long to convert");
  return static_cast<int>(text.size());
}

// Bytes of `code_page` (or UTF-8) to UTF-16; empty when they are no text
// of it and the loss is refused.
std::u16string Decode(UINT code_page, std::string_view bytes, Loss loss) {
  // Without MB_ERR_INVALID_CHARS the platform substitutes for bytes it cannot read instead of
  // failing.
  const DWORD flags = loss == Loss::kRefuse ? MB_ERR_INVALID_CHARS : 0;
  const int n = Length(bytes);
  // The first call only sizes the output; a result of 0 or less means the bytes were refused.
  const int units = MultiByteToWideChar(code_page, flags, bytes.data(), n, nullptr, 0);
  if (units <= 0) return {};
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  if (MultiByteToWideChar(code_page, flags, bytes.data(), n, wide.data(), units) != units) return {};
  return wide;
}

// UTF-16 to `code_page`; `*lost` tells whether a character had no code.
std::string Encode(UINT code_page, std::u16string_view wide, bool* lost) {
  const int n = static_cast<int>(wide.size());
  BOOL used = FALSE;
  // For CP_UTF8 the call takes no used-default pointer and no flags, so `used` stays FALSE and no
  // loss is reported.
  BOOL* used_default = code_page == CP_UTF8 ? nullptr : &used;
  // WC_NO_BEST_FIT_CHARS keeps look-alikes out: an unmapped character takes the default mark and
  // sets `used`.
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int bytes = WideCharToMultiByte(code_page, flags, wide.data(), n, nullptr, 0, nullptr, used_default);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  // A failed call throws whatever the Loss, since there is no text to mark.
  if (bytes <= 0 ||
      WideCharToMultiByte(code_page, flags, wide.data(), n, out.data(), bytes, nullptr, used_default) != bytes)
    throw CodePageError("the text cannot be converted to code page " + std::to_string(code_page));
  *lost = used != FALSE;
  return out;
}

}  // namespace

std::string Utf8ToCodePage(int code_page, std::string_view utf8, Loss loss) {
  // Checked before the empty test, so an unsupported page throws even for an empty text.
  CheckCodePage(code_page);
  if (utf8.empty()) return {};
  const std::u16string wide = Decode(CP_UTF8, utf8, loss);
  // A nonempty input that decodes to nothing was refused as malformed.
  if (wide.empty()) throw CodePageError("the text is not valid UTF-8");
  bool lost = false;
  std::string out = Encode(static_cast<UINT>(code_page), wide, &lost);
  // Only a refusal rescans: "x汇" under 950 yields one piece, U+6C47, and the error names it with
  // its bytes.
  if (lost && loss == Loss::kRefuse) {
    const std::vector<PieceWithoutCode> pieces = PiecesWithoutCode(code_page, utf8);
    throw CodePageError((pieces.empty() ? std::string("a character") : pieces[0].name + " \"" + pieces[0].bytes + "\"") +
                        " has no code in code page " + std::to_string(code_page));
  }
  return out;
}

std::string CodePageToUtf8(int code_page, std::string_view bytes, Loss loss) {
  CheckCodePage(code_page);
  if (bytes.empty()) return {};
  const std::u16string wide = Decode(static_cast<UINT>(code_page), bytes, loss);
  if (wide.empty())
    throw CodePageError("the bytes are no text of code page " + std::to_string(code_page) +
                        ": some form no character of it");
  bool lost = false;
  // The loss flag is ignored, since encoding to UTF-8 never reports one.
  return Encode(CP_UTF8, wide, &lost);
}

std::string SimplifiedUtf8ToCodePage(int code_page, std::string_view utf8, Loss loss) {
  // Only non-empty text for 950 goes through OpenCC; other pages, including unsupported ones, are
  // checked by the plain conversion.
  if (code_page != 950 || utf8.empty()) return Utf8ToCodePage(code_page, utf8, loss);
  // OpenCC takes well-formed UTF-8 only: a malformed text is refused here,
  // or its malformed pieces marked, before it gets there.
  const std::u16string wide = Decode(CP_UTF8, utf8, loss);
  if (wide.empty()) throw CodePageError("the text is not valid UTF-8");
  bool lost = false;
  // Under kQuestionMark the malformed bytes were already replaced in Decode, so this re-encoding
  // is what OpenCC receives.
  const std::string well_formed = Encode(CP_UTF8, wide, &lost);
  std::string traditional;
  try {
    traditional = ToTraditionalUtf8(well_formed);
  } catch (const std::runtime_error&) {
    traditional = well_formed;  // without OpenCC's tables the text goes as written
  }
  // Characters OpenCC leaves simplified that Big5 lacks are still refused or marked here.
  return Utf8ToCodePage(950, traditional, loss);
}

// Each code point is encoded alone, so every character the page lacks is found, not just the
// first.
std::vector<PieceWithoutCode> PiecesWithoutCode(int code_page, std::string_view utf8) {
  CheckCodePage(code_page);
  std::vector<PieceWithoutCode> pieces;
  const auto* text = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const int32_t length = Length(utf8);
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c = 0;
    // U8_NEXT stops after the longest valid prefix and sets c below zero: in E4 41 only E4 is
    // taken, and 'A' is read next.
    U8_NEXT(text, at, length, c);
    PieceWithoutCode piece{std::string(utf8.substr(start, at - start)), {}};
    char name[16];
    if (c < 0) {
      for (const char byte : piece.bytes) {
        // Each byte adds " 0xXX"; the 16-byte buffer holds one at a time.
        std::snprintf(name, sizeof name, " 0x%02X", static_cast<unsigned char>(byte));
        piece.name += name;
      }
      piece.name = (piece.bytes.size() == 1 ? "the byte" : "the bytes") + piece.name +
                   (piece.bytes.size() == 1 ? ", which is no UTF-8" : ", which are no UTF-8");
    } else {
      char16_t units[2];
      int32_t count = 0;
      U16_APPEND_UNSAFE(units, count, c);  // c is a code point: U8_NEXT gives no other
      bool lost = false;
      Encode(static_cast<UINT>(code_page), std::u16string_view(units, count), &lost);
      if (!lost) continue;
      // %04X pads to four digits, and wider code points print in full: U+1F600.
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
      piece.name = name;
    }
    // Pieces are compared by bytes, so "简单 CO简" names U+7B80 and U+5355 once each, in first-seen
    // order.
    if (std::none_of(pieces.begin(), pieces.end(), [&](const PieceWithoutCode& p) { return p.bytes == piece.bytes; }))
      pieces.push_back(std::move(piece));
  }
  return pieces;
}

std::optional<std::size_t> FirstByteThatIsNoUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const int32_t length = Length(text);
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    // The offset of the first byte of the piece that failed: "ab\xE4\xBD" gives 2.
    if (c < 0) return static_cast<std::size_t>(start);
  }
  return std::nullopt;
}

}  // namespace kst_client::support
