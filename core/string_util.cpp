/*
 * Gives the standard-string code its string routines by forwarding to ByteText and copying each
 * returned view into an owned string. TrimAll also passes the system code page from GetACP, while
 * IntToStr and PadString are computed here.
 */
#include "core/string_util.h"

#include "core/byte_text.h"
#include "platform/win32/system_info.h"

namespace StringUtil {

std::string UpperCase(const std::string& text) { return ByteText::UpperCase(text); }

std::string TrimLeft(const std::string& text) { return std::string(ByteText::TrimLeft(text)); }

std::string TrimRight(const std::string& text) { return std::string(ByteText::TrimRight(text)); }

std::string Trim(const std::string& text) { return std::string(ByteText::Trim(text)); }

std::string TrimAll(const std::string& text) { return std::string(ByteText::TrimAll(text, GetACP())); }

int32_t StrToInt(const std::string& text) { return ByteText::StrToInt(text); }

std::string IntToStr(int32_t value) { return std::to_string(static_cast<int64_t>(value)); }

std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
  return ByteText::ReplaceAll(text, pattern, replacement);
}

std::string PadString(const std::string& text, int32_t width, char fill, bool left_justify) {
  // A negative width has nothing to fit the text to.
  if (width < 0) return text;
  const size_t fit = static_cast<size_t>(width);
  // A longer text is cut whatever the justification: "987" at width 2 gives "98", and width 0
  // gives "".
  if (text.size() >= fit) return text.substr(0, fit);
  std::string padding(fit - text.size(), fill);
  // With fill '0' and width 3, "12" becomes "120" when left-justified and "012" otherwise.
  return left_justify ? text + padding : padding + text;
}

std::string TrimLeftChar(const std::string& text, char c) {
  // The one-byte view is the set of bytes stripped from the front, so "000120" gives "120" and
  // "1000" stays whole.
  return std::string(ByteText::TrimLeft(text, std::string_view(&c, 1)));
}

}  // namespace StringUtil
