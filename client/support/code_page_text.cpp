#include "client/support/code_page_text.h"

#include <climits>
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
  if (text.size() > static_cast<std::size_t>(INT_MAX / 4)) throw CodePageError("text too long to convert");
  return static_cast<int>(text.size());
}

// Bytes of `code_page` (or UTF-8) to UTF-16; empty when they are no text
// of it and the loss is refused.
std::u16string Decode(UINT code_page, std::string_view bytes, Loss loss) {
  const DWORD flags = loss == Loss::kRefuse ? MB_ERR_INVALID_CHARS : 0;
  const int n = Length(bytes);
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
  BOOL* used_default = code_page == CP_UTF8 ? nullptr : &used;
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int bytes = WideCharToMultiByte(code_page, flags, wide.data(), n, nullptr, 0, nullptr, used_default);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes <= 0 ||
      WideCharToMultiByte(code_page, flags, wide.data(), n, out.data(), bytes, nullptr, used_default) != bytes)
    throw CodePageError("the text cannot be converted to code page " + std::to_string(code_page));
  *lost = used != FALSE;
  return out;
}

// Names the first character of `wide` that `code_page` has no code for.
std::string FirstWithoutCode(int code_page, std::u16string_view wide) {
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size();
    const std::u16string_view one = wide.substr(i, pair ? 2 : 1);
    bool lost = false;
    Encode(static_cast<UINT>(code_page), one, &lost);
    if (lost) {
      const char32_t code = pair ? 0x10000 + ((one[0] - 0xD800) << 10) + (one[1] - 0xDC00) : one[0];
      bool ignored = false;
      const std::string utf8 = Encode(CP_UTF8, one, &ignored);
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
      return std::string(name) + " \"" + utf8 + "\"";
    }
    if (pair) ++i;
  }
  return "a character";
}

}  // namespace

std::string Utf8ToCodePage(int code_page, std::string_view utf8, Loss loss) {
  CheckCodePage(code_page);
  if (utf8.empty()) return {};
  const std::u16string wide = Decode(CP_UTF8, utf8, loss);
  if (wide.empty()) throw CodePageError("the text is not valid UTF-8");
  bool lost = false;
  std::string out = Encode(static_cast<UINT>(code_page), wide, &lost);
  if (lost && loss == Loss::kRefuse)
    throw CodePageError(FirstWithoutCode(code_page, wide) + " has no code in code page " + std::to_string(code_page));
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
  return Encode(CP_UTF8, wide, &lost);
}

std::string SimplifiedUtf8ToCodePage(int code_page, std::string_view utf8, Loss loss) {
  if (code_page != 950 || utf8.empty()) return Utf8ToCodePage(code_page, utf8, loss);
  // OpenCC takes well-formed UTF-8 only: a malformed text is refused here,
  // or its malformed pieces marked, before it gets there.
  const std::u16string wide = Decode(CP_UTF8, utf8, loss);
  if (wide.empty()) throw CodePageError("the text is not valid UTF-8");
  bool lost = false;
  const std::string well_formed = Encode(CP_UTF8, wide, &lost);
  std::string traditional;
  try {
    traditional = ToTraditionalUtf8(well_formed);
  } catch (const std::runtime_error&) {
    traditional = well_formed;  // without OpenCC's tables the text goes as written
  }
  return Utf8ToCodePage(950, traditional, loss);
}

}  // namespace kst_client::support
