#include "client/txr/txr_text.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

#include "client/support/chinese_script.h"

namespace kst_client::txr {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter Open(int code_page, bool stop_on_missing) {
  UErrorCode status = U_ZERO_ERROR;
  Converter conv(ucnv_open(code_page == 950 ? "windows-950-2000" : "windows-936-2000", &status));
  if (U_FAILURE(status)) throw std::runtime_error("txr: no converter for code page");
  if (stop_on_missing) {
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  return conv;
}

icu::UnicodeString Decode(int code_page, std::string_view bytes, bool strict, bool* ok) {
  Converter conv = Open(code_page, strict);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out(bytes.data(), static_cast<int32_t>(bytes.size()), conv.get(), status);
  if (ok) *ok = U_SUCCESS(status);
  return out;
}

std::string Encode(int code_page, const icu::UnicodeString& text, bool strict, bool* ok) {
  Converter conv = Open(code_page, strict);
  UErrorCode status = U_ZERO_ERROR;
  std::string out(static_cast<size_t>(text.length()) * 2 + 4, '\0');
  int32_t n = text.extract(out.data(), static_cast<int32_t>(out.size()), conv.get(), status);
  if (ok) *ok = U_SUCCESS(status);
  out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
  return out;
}

void Convert(bool to_traditional, icu::UnicodeString& text) {
  std::string utf8;
  text.toUTF8String(utf8);
  const std::string converted = to_traditional ? support::ToTraditionalUtf8(utf8) : support::ToSimplifiedUtf8(utf8);
  text = icu::UnicodeString::fromUTF8(icu::StringPiece(converted.data(), static_cast<int32_t>(converted.size())));
}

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
    bool ok = false;
    icu::UnicodeString ch = Decode(from_cp, in.substr(i, 2), true, &ok);
    std::string bytes;
    if (ok) {
      Convert(to_traditional, ch);
      bytes = Encode(to_cp, ch, true, &ok);
    }
    out += (ok && bytes.size() == 2) ? bytes : std::string("??");
    i += 2;
  }
  return out;
}

}  // namespace

std::string FromUtf8(int code_page, std::string_view utf8) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  if (code_page == 437) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) {
      UChar c = text.charAt(i);
      out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
  }
  return Encode(code_page, text, false, nullptr);
}

std::string ToUtf8(int code_page, std::string_view bytes) {
  if (code_page == 437) return std::string(bytes);
  std::string out;
  Decode(code_page, bytes, false, nullptr).toUTF8String(out);
  return out;
}

std::string GbToBig5SameLength(std::string_view gbk) { return SameLength(gbk, 936, 950, true); }

std::string Big5ToGbSameLength(std::string_view big5) { return SameLength(big5, 950, 936, false); }

std::string GbToBig5Text(std::string_view gbk) {
  icu::UnicodeString text = Decode(936, gbk, false, nullptr);
  Convert(true, text);
  return Encode(950, text, false, nullptr);
}

}  // namespace kst_client::txr
