/*
 * Converts literal text between UTF-8 and code page 936 or 950 by way of UTF-16, using the
 * platform's conversion calls in both steps. FromUtf8 reads UTF-8 into wide text and writes it in
 * the code page; ToUtf8 reads the code page's bytes and writes UTF-8. Both check the code page
 * first, so any other page throws before anything is converted. Any step that does not carry every
 * character across throws std::logic_error.
 */
#include "core/chinese_literal.h"

#include <climits>
#include <stdexcept>

#include "platform/win32/code_pages.h"

namespace kst::literal {
namespace {

void CheckCodePage(int code_page) {
  if (code_page != 936 && code_page != 950)
    throw std::logic_error("chinese literal: unsupported code page " + std::to_string(code_page));
}

// The platform's conversions, told to stop at the first byte that forms no
// character: 0 for a text that is not whole.
std::u16string Wide(UINT code_page, std::string_view bytes) {
  // An empty text, or one too long for these size checks, gives an empty result, which both
  // callers treat as a failure.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX / 4)) return {};
  const int n = static_cast<int>(bytes.size());
  // The first call only measures; the second fills a buffer of exactly that size, and a different
  // count counts as failure.
  const int units = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(units > 0 ? units : 0), u'\0');
  if (units <= 0 || MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), n, wide.data(), units) != units)
    return {};
  return wide;
}

// Wide text in the code page; false when a character has no code there (a
// look-alike does not count).
bool Narrow(UINT code_page, const std::u16string& wide, std::string* out) {
  const int n = static_cast<int>(wide.size());
  BOOL used = FALSE;
  // For CP_UTF8 the platform's call takes neither the no-best-fit flag nor a default-used pointer,
  // so both are left out there.
  BOOL* used_default = code_page == CP_UTF8 ? nullptr : &used;
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int bytes = WideCharToMultiByte(code_page, flags, wide.data(), n, nullptr, 0, nullptr, used_default);
  out->assign(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  // Success needs a non-zero length, the same length from the second call, and no default
  // character put in.
  return bytes > 0 &&
         WideCharToMultiByte(code_page, flags, wide.data(), n, out->data(), bytes, nullptr, used_default) == bytes &&
         !used;
}

}  // namespace

std::string FromUtf8(int code_page, std::u8string_view text) {
  CheckCodePage(code_page);
  const std::string_view utf8(reinterpret_cast<const char*>(text.data()), text.size());
  std::string out;
  // An empty literal returns at once, because Wide's empty answer would otherwise read as a
  // failure and throw.
  if (utf8.empty()) return out;
  const std::u16string wide = Wide(CP_UTF8, utf8);
  if (wide.empty() || !Narrow(static_cast<UINT>(code_page), wide, &out))
    throw std::logic_error("chinese literal has no code in code page " + std::to_string(code_page) + ": " +
                           std::string(utf8));
  return out;
}

std::u8string ToUtf8(int code_page, std::string_view bytes) {
  CheckCodePage(code_page);
  // Same early return as in FromUtf8, for the same reason.
  if (bytes.empty()) return {};
  const std::u16string wide = Wide(static_cast<UINT>(code_page), bytes);
  std::string out;
  if (wide.empty() || !Narrow(CP_UTF8, wide, &out))
    throw std::logic_error("bytes are not valid text of code page " + std::to_string(code_page));
  return std::u8string(reinterpret_cast<const char8_t*>(out.data()), out.size());
}

}  // namespace kst::literal
