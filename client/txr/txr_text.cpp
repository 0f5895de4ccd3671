#include "client/txr/txr_text.h"

#include "client/support/chinese_script.h"
#include "client/support/code_page_text.h"

namespace kst_client::txr {
namespace {

using support::CodePageError;
using support::Loss;

// One character at a time, so every two-byte character stays two bytes.
std::string SameLength(std::string_view in, int from_cp, int to_cp, bool to_traditional) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x81 || c == 0xFF) {  // single bytes: ASCII kept, the rest has no form of its own
      out += c < 0x80 ? static_cast<char>(c) : '?';
      ++i;
      continue;
    }
    if (i + 1 >= in.size()) {  // a lone lead byte at the end
      out += '?';
      ++i;
      continue;
    }
    std::string bytes;
    try {
      const std::string utf8 = support::CodePageToUtf8(from_cp, in.substr(i, 2));
      bytes = support::Utf8ToCodePage(
          to_cp, to_traditional ? support::ToTraditionalUtf8(utf8) : support::ToSimplifiedUtf8(utf8));
    } catch (const CodePageError&) {
      bytes.clear();  // no character, or none in the other code page
    }
    out += bytes.size() == 2 ? bytes : std::string("??");
    i += 2;
  }
  return out;
}

}  // namespace

std::string Substitute(std::string_view text, const std::vector<std::string>& args) {
  std::string out;
  std::vector<bool> used(args.size(), false);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      size_t n = static_cast<size_t>(text[i + 1] - '1');
      if (n < args.size()) {
        out += args[n];
        used[n] = true;
      }
      ++i;
      continue;
    }
    out += text[i];
  }
  for (size_t n = 0; n < args.size(); ++n)
    if (!used[n]) out += " " + args[n];
  return out;
}

std::string FromUtf8(int code_page, std::string_view utf8) {
  return support::Utf8ToCodePage(code_page, utf8, Loss::kQuestionMark);
}

std::string ToUtf8(int code_page, std::string_view bytes) {
  return support::CodePageToUtf8(code_page, bytes, Loss::kQuestionMark);
}

std::string GbToBig5SameLength(std::string_view gbk) { return SameLength(gbk, 936, 950, true); }

std::string Big5ToGbSameLength(std::string_view big5) { return SameLength(big5, 950, 936, false); }

}  // namespace kst_client::txr
