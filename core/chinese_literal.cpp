#include "core/chinese_literal.h"

#include <unicode/ucnv.h>

#include <memory>
#include <stdexcept>

namespace kst::literal {
namespace {

// ICU's windows-936 and windows-950 converters are the home platform's own
// tables; ICU's "cp950" is a different table and must not be used here.
const char* ConverterName(int code_page) {
  switch (code_page) {
    case 936: return "windows-936-2000";
    case 950: return "windows-950-2000";
  }
  throw std::logic_error("chinese literal: unsupported code page " + std::to_string(code_page));
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first character it cannot convert.
Converter OpenStrict(int code_page) {
  UErrorCode status = U_ZERO_ERROR;
  Converter conv(ucnv_open(ConverterName(code_page), &status));
  if (U_FAILURE(status)) throw std::logic_error("chinese literal: cannot open converter");
  ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  return conv;
}

}  // namespace

std::string FromUtf8(int code_page, std::u8string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  Converter from(ucnv_open("UTF-8", &status));
  Converter to = OpenStrict(code_page);
  std::string out(text.size() * 2 + 16, '\0');
  char* target = out.data();
  const char* source = reinterpret_cast<const char*>(text.data());
  ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source, source + text.size(),
                 nullptr, nullptr, nullptr, nullptr, true, true, &status);
  if (U_FAILURE(status)) {
    throw std::logic_error("chinese literal has no code in code page " + std::to_string(code_page) + ": " +
                           std::string(reinterpret_cast<const char*>(text.data()), text.size()));
  }
  out.resize(target - out.data());
  return out;
}

std::u8string ToUtf8(int code_page, std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  Converter from = OpenStrict(code_page);
  Converter to(ucnv_open("UTF-8", &status));
  std::string out(bytes.size() * 3 + 16, '\0');
  char* target = out.data();
  const char* source = bytes.data();
  ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source, source + bytes.size(),
                 nullptr, nullptr, nullptr, nullptr, true, true, &status);
  if (U_FAILURE(status)) throw std::logic_error("bytes are not valid text of code page " + std::to_string(code_page));
  return std::u8string(reinterpret_cast<const char8_t*>(out.data()), target - out.data());
}

}  // namespace kst::literal
