// Stand-in for the class library's date and money value types.
//
// TDateTime: days since 1899-12-30 00:00 as a double, the fraction being the
// time of day. EncodeDate / EncodeTime raise EConvertError for a date or a
// time that does not exist (month 13, 30 February, hour 24 ...) and change
// nothing; DecodeDate gives the fields back. Values compare as numbers;
// IncDay adds whole days.
//
// Currency: a fixed-point amount in ten-thousandths, held in 64 bits.
// StrToCurr reads a plain decimal text ("-1234.56": an optional "-", digits,
// an optional "." and at most four decimals) and raises EConvertError for
// anything else, an empty text included; CurrToStr writes the shortest such
// text ("1234.5", "0", "-0.0001").
#pragma once

#include <cstdint>
#include <string>

struct TDateTime {
  double Value = 0;

  friend auto operator<=>(const TDateTime&, const TDateTime&) = default;
};

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
TDateTime IncDay(TDateTime date, int days);

struct Currency {
  std::int64_t TenThousandths = 0;

  friend auto operator<=>(const Currency&, const Currency&) = default;
};

Currency StrToCurr(const std::string& text);
std::string CurrToStr(Currency value);
