// Stand-in for the class library's process-wide format settings and its
// float-to-text conversion FloatToStr. It is a stand-in, written for what the
// module relies on.
//
// FormatSettings() is the one process-wide record; whoever sets it (SysInfo's
// start-up does) changes every later conversion in the process. The defaults
// are those of a simplified-Chinese machine; the reset restores them.
//
// FloatToStr writes a double as the class library's general format with 15
// significant digits: the value rounded to 15 significant digits, trailing
// zeros dropped, the decimal separator only when a fraction remains, and
//  - fixed notation when the value has at most 15 integer digits and is at
//    least 0.0001 in magnitude ("1234.5", "0.0001", "-0.25");
//  - otherwise scientific notation: one digit, the fraction if any, "E", and
//    the exponent without "+" or leading zeros ("1E20", "1.5E-5", "1E15").
// Zero is "0"; not-a-number is "NAN", infinities "INF" and "-INF". It never
// fails.
#pragma once

#include <string>

struct TFormatSettings {
  std::string CurrencyString = "\xA3\xA4";  // the full-width yuan sign in GBK
  unsigned char CurrencyFormat = 0;         // 0: symbol before the amount, no blank
  unsigned char CurrencyDecimals = 2;
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  char DateSeparator = '-';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "yyyy-M-d";
  std::string ShortTimeFormat = "H:mm";
};

// The process-wide settings; change them in place.
TFormatSettings& FormatSettings();

std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& settings);
