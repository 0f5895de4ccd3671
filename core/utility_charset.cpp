#include "core/utility_charset.h"

#include "platform/win32/code_pages.h"
#include "platform/win32/system_info.h"

namespace Utility {

// A GBK trail byte lies in 0x40–0x7E or 0x80–0xFE, so 0x7F and 0xFF never trail.
bool IsGBKPair(unsigned char lead, unsigned char trail) {
  return lead >= 0x81 && lead <= 0xFE && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE));
}

bool IsGB2312Pair(unsigned char lead, unsigned char trail) {
  return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

bool IsBig5Pair(unsigned char lead, unsigned char trail) {
  return lead >= 0xA1 && lead <= 0xF9 && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
}

bool IsTraditionalChineseSystem() {
  const LANGID lang = GetSystemDefaultLangID();
  return lang == 1028 || lang == 3076 || lang == 4100;
}

}  // namespace Utility

namespace Charset {
namespace {

constexpr LCID kLocaleChinesePrc = 2052;

// The first call only counts the UTF-16 units needed and the second fills them; an empty text or a
// failed conversion gives an empty result, and the resize keeps only what was written.
std::u16string ToWide(UINT code_page, const std::string& text) {
  const int n = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(code_page, 0, text.data(), n, nullptr, 0);
  if (needed <= 0) return u"";
  std::u16string wide(static_cast<size_t>(needed), u'\0');
  const int written = MultiByteToWideChar(code_page, 0, text.data(), n, wide.data(), needed);
  wide.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return wide;
}

// With the NUL byte for characters the code page lacks; `lost` tells
// whether there were any.
std::string FromWide(UINT code_page, const std::u16string& wide, bool& lost) {
  lost = false;
  if (wide.empty()) return "";
  const int n = static_cast<int>(wide.size());
  // The default character is a NUL byte, so each character the code page lacks leaves a NUL that
  // MarkLost can find later.
  const int needed = WideCharToMultiByte(code_page, 0, wide.data(), n, nullptr, 0, "\0", nullptr);
  if (needed <= 0) return "";
  std::string out(static_cast<size_t>(needed), '\0');
  BOOL used = FALSE;
  const int written = WideCharToMultiByte(code_page, 0, wide.data(), n, out.data(), needed, "\0", &used);
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  lost = used != FALSE;
  return out;
}

std::string MapChinese(const std::string& text, DWORD flag) {
  if (text.empty()) return "";
  std::string out(text.size(), '\0');
  const int n = static_cast<int>(text.size());
  // The mapped text must be exactly as long as the input; any other count, including 0 on failure,
  // returns the input unchanged.
  if (LCMapStringA(kLocaleChinesePrc, flag, text.data(), n, out.data(), n) != n) return text;
  return out;
}

std::string MarkLost(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\0')
      out += "??";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string GBToBig5(const std::string& text) {
  const std::string traditional = MapChinese(text, LCMAP_TRADITIONAL_CHINESE);
  bool lost = false;
  const std::string big5 = FromWide(950, ToWide(936, traditional), lost);
  // Only a conversion that reported a lost character is scanned for NUL bytes.
  return lost ? MarkLost(big5) : big5;
}

std::string Big5ToGB(const std::string& text) {
  bool lost = false;
  const std::string gbk = FromWide(936, ToWide(950, text), lost);
  const std::string simplified = MapChinese(gbk, LCMAP_SIMPLIFIED_CHINESE);
  return lost ? MarkLost(simplified) : simplified;
}

}  // namespace Charset
