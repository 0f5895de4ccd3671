/*
 * Copies bytes between std::string and AnsiString through a string_view and an explicit length.
 */
#include "host/string_conversions.h"

namespace Common {

AnsiString ToAnsiString(const std::string& text) { return AnsiString(std::string_view(text)); }

std::string ToStdString(const AnsiString& text) {
  return text.data() ? std::string(text.data(), static_cast<size_t>(text.Length())) : std::string();
}

}  // namespace Common
