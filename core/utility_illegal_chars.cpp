#include "core/utility_illegal_chars.h"

#include "core/chinese_literal.h"
#include "core/qv_system_info.h"
#include "core/utility_charset.h"

namespace Utility {
namespace {

IllegalCharLogger g_logger = nullptr;

bool AllowedControl(unsigned char c) { return c == '\r' || c == '\n' || c == '\t' || c == '\f'; }

}  // namespace

int FindIllegalChar(const std::string& text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (i + 1 >= n || !IsGBKPair(c, static_cast<unsigned char>(text[i + 1]))) return static_cast<int>(i);
      i += 2;
      continue;
    }
    if ((c < 0x20 && !AllowedControl(c)) || c == 0x7F) return static_cast<int>(i);
    ++i;
  }
  return -1;
}

bool CheckIllegalChars(const std::string& text, bool log, const std::string& location) {
  const int bad = FindIllegalChar(text);
  if (bad < 0) return false;
  if (log && g_logger) {
    const size_t at = static_cast<size_t>(bad);
    // The field starts right after the nearest separator before the bad byte.
    size_t begin = 0;
    for (size_t i = at; i > 0; --i) {
      const char c = text[i - 1];
      if (c == '\r' || c == '\n') {
        begin = i;
        break;
      }
      if (c == ';' && i >= 2 && text[i - 2] == ' ') {
        begin = i;
        break;
      }
    }
    // And ends right before the nearest separator after it.
    size_t end = text.size();
    for (size_t i = at + 1; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n' || (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ';')) {
        end = i;
        break;
      }
    }
    // The log is written in the desktop's code page, as every other line.
    const std::string& found = QVUtil::IsBig5CodePage() ? BIG5("發現非法字符:") : GBK("发现非法字符:");
    g_logger(found + text.substr(begin, end - begin), location);
  }
  return true;
}

void SetIllegalCharLogger(IllegalCharLogger logger) { g_logger = logger; }

}  // namespace Utility
