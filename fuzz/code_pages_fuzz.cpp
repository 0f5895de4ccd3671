// The code-page conversions of text that arrives in GBK or Big5: kernel32's
// MultiByteToWideChar, WideCharToMultiByte and LCMapStringA in 936 and 950,
// the module's GBK <-> Big5 converters and the language library's own, and
// the naming of what a code page cannot hold of a UTF-8 text, and the first
// character of a text from outside a code page does not keep as it is.
// Input: first byte (bit 0: 950 instead of 936; bit 1: the rest is UTF-16
// instead of bytes), then the text.
#include <algorithm>
#include <string>
#include <vector>

#include "client/support/code_page_text.h"
#include "client/txr/txr_text.h"
#include "core/kept_characters.h"
#include "core/utility_charset.h"
#include "fuzz/fuzz_support.h"
#include "platform/process_state.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/last_error.h"

namespace {

std::u16string ToWide(UINT code_page, DWORD flags, const std::string& bytes) {
  const int needed = MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (needed == 0) return {};
  std::u16string wide(static_cast<std::size_t>(needed), u'\0');
  FUZZ_CHECK(MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                 needed) == needed);
  if (needed > 1) {
    // One unit short fails and says why.
    std::u16string short_of_one(static_cast<std::size_t>(needed - 1), u'\0');
    FUZZ_CHECK(MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()),
                                   short_of_one.data(), needed - 1) == 0);
    FUZZ_CHECK(GetLastError() == ERROR_INSUFFICIENT_BUFFER);
  }
  return wide;
}

std::string ToBytes(UINT code_page, DWORD flags, const std::u16string& wide, bool* lost) {
  BOOL used = FALSE;
  const int needed =
      WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, &used);
  if (needed == 0) return {};
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  FUZZ_CHECK(WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), bytes.data(), needed,
                                 nullptr, &used) == needed);
  *lost = used;
  return bytes;
}

void MapBothWays(LCID locale, const std::string& text) {
  for (DWORD flag : {LCMAP_SIMPLIFIED_CHINESE, LCMAP_TRADITIONAL_CHINESE}) {
    const int needed = LCMapStringA(locale, flag, text.data(), static_cast<int>(text.size()), nullptr, 0);
    FUZZ_CHECK(needed == static_cast<int>(text.size()));
    std::string mapped(text.size(), '\0');
    FUZZ_CHECK(LCMapStringA(locale, flag, text.data(), static_cast<int>(text.size()), mapped.data(), needed) ==
               needed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst::ResetProcessState();
  kst_fuzz::Input in(data, size);
  const std::uint8_t choice = in.Byte();
  const UINT code_page = (choice & 1) ? 950 : 936;
  const std::string rest = in.Rest();
  if (rest.empty()) return 0;

  if (choice & 2) {
    std::u16string wide(rest.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
      wide[i] = static_cast<char16_t>(static_cast<unsigned char>(rest[2 * i]) |
                                      (static_cast<unsigned char>(rest[2 * i + 1]) << 8));
    if (wide.empty()) return 0;
    bool lost = false;
    const std::string bytes = ToBytes(code_page, 0, wide, &lost);
    FUZZ_CHECK(!bytes.empty());
    ToBytes(code_page, WC_NO_BEST_FIT_CHARS, wide, &lost);
    ToWide(code_page, 0, bytes);
    // A text is kept exactly when it converts back as it was and holds no
    // private-use character; the character named lies within it.
    const auto unkept = KeptCharacters::FirstUnkept(wide, code_page);
    const bool anyPrivate = std::any_of(wide.begin(), wide.end(), [](char16_t c) {
      return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xDB80 && c <= 0xDBFF);
    });
    const bool roundTrip = kst::win32::ToWide(code_page, kst::win32::FromWide(code_page, wide)) == wide;
    FUZZ_CHECK(unkept.has_value() == (anyPrivate || !roundTrip));
    if (unkept) {
      FUZZ_CHECK(unkept->place >= 1 && unkept->place <= wide.size());
      FUZZ_CHECK(unkept->privateUse == KeptCharacters::PrivateUse(unkept->code));
      FUZZ_CHECK(KeptCharacters::CodeName(unkept->code).rfind("U+", 0) == 0);
    }
    return 0;
  }

  // Bytes that form no character still convert, one '?' each.
  const std::u16string wide = ToWide(code_page, 0, rest);
  FUZZ_CHECK(!wide.empty());
  bool lost = false;
  ToBytes(code_page, 0, wide, &lost);
  // A text of valid characters only comes back as it was.
  const std::u16string strict = ToWide(code_page, MB_ERR_INVALID_CHARS, rest);
  if (!strict.empty()) {
    FUZZ_CHECK(strict == wide);
    const std::string back = ToBytes(code_page, WC_NO_BEST_FIT_CHARS, strict, &lost);
    FUZZ_CHECK(!lost);
    FUZZ_CHECK(ToWide(code_page, MB_ERR_INVALID_CHARS, back) == strict);
  }

  MapBothWays(code_page == 950 ? 1028 : 2052, rest);

  Charset::GBToBig5(rest);
  Charset::Big5ToGB(rest);
  FUZZ_CHECK(kst_client::txr::GbToBig5SameLength(rest).size() == rest.size());
  FUZZ_CHECK(kst_client::txr::Big5ToGbSameLength(rest).size() == rest.size());
  kst_client::txr::ToUtf8(static_cast<int>(code_page), rest);
  kst_client::txr::FromUtf8(static_cast<int>(code_page), rest);

  // Read as UTF-8, the text converts whole exactly when no piece of it is
  // named as one the code page cannot hold.
  namespace support = kst_client::support;
  bool whole = true;
  try {
    support::Utf8ToCodePage(static_cast<int>(code_page), rest);
  } catch (const support::CodePageError&) {
    whole = false;
  }
  const std::vector<support::PieceWithoutCode> pieces = support::PiecesWithoutCode(static_cast<int>(code_page), rest);
  FUZZ_CHECK(whole == pieces.empty());
  for (const auto& piece : pieces) FUZZ_CHECK(!piece.bytes.empty() && rest.find(piece.bytes) != std::string::npos);
  return 0;
}
