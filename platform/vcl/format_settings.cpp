/*
 * Keeps the process-wide TFormatSettings in a function-local static and registers a reset that
 * restores the defaults. FloatToStr reads fifteen rounded significant digits and the exponent from
 * printf's %e output. It then places them in fixed or scientific form, using the settings' decimal
 * separator.
 */
#include "platform/vcl/format_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/process_state.h"

namespace {

TFormatSettings& Settings() {
  static TFormatSettings settings;
  return settings;
}

// Registered during static initialisation so that resetting process state restores the defaults.
const bool registered = kst::RegisterReset("format settings", [] { Settings() = TFormatSettings{}; });

}  // namespace

TFormatSettings& FormatSettings() { return Settings(); }

std::string FloatToStr(double value) { return FloatToStr(value, Settings()); }

std::string FloatToStr(double value, const TFormatSettings& settings) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Negative zero compares equal to 0, so it too gives "0" with no sign.
  if (value == 0) return "0";

  // Fifteen significant digits, correctly rounded, and the decimal exponent of
  // the first of them. The digits are picked out one by one, so whatever
  // decimal point the C locale uses does not matter.
  char buffer[64];
  // %.14e prints one digit and fourteen decimals: 1234.5 becomes 1.23450000000000e+03, which gives
  // digits 12345 once trailing zeros go, and exponent 3.
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  std::string digits;
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = value < 0 ? "-" : "";
  // Exponents -4 to 14 stay fixed. For 1234.5, whole is 4, giving "1234", the separator and "5".
  // For 0.00015 at exponent -4, it is "0", the separator, three zeros and "15".
  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      text += '0';
      text += settings.DecimalSeparator;
      text.append(static_cast<size_t>(-exponent - 1), '0');
      text += digits;
    } else {
      const size_t whole = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        text += digits;
        text.append(whole - digits.size(), '0');
      } else {
        text += digits.substr(0, whole);
        text += settings.DecimalSeparator;
        text += digits.substr(whole);
      }
    }
    return text;
  }
  text += digits[0];
  if (digits.size() > 1) {
    text += settings.DecimalSeparator;
    text += digits.substr(1);
  }
  text += 'E';
  if (exponent < 0) text += '-';
  text += std::to_string(std::abs(exponent));
  return text;
}
