/*
 * Converts between calendar fields and TDateTime day counts, and between plain decimal texts and
 * Currency ten-thousandths. Each conversion raises EConvertError on input it cannot represent.
 */
#include "platform/vcl/date_time.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/com/ole_date.h"
#include "platform/vcl/exceptions.h"

TDateTime EncodeDate(int y, int m, int d) {
  // Years outside 1 to 9999 are refused before OleDay is asked. An empty result from OleDay also
  // throws, as 2023-02-29 does in the tests.
  const std::optional<long> day = y < 1 || y > 9999 ? std::nullopt : kst::com::OleDay(y, m, d);
  if (!day) throw EConvertError("Invalid argument to date encode");
  return {static_cast<double>(*day)};
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    throw EConvertError("Invalid argument to time encode");
  // Seconds since midnight divided by 86400 give the day fraction, so 12:00:00.000 is 43200 /
  // 86400 = 0.5.
  return {((hour * 60.0 + minute) * 60.0 + second + millisecond / 1000.0) / 86400.0};
}

void DecodeDate(TDateTime date, int& y, int& m, int& d) {
  // floor rather than truncation, so a negative value with a time part, such as -0.25, belongs to
  // day -1 and not day 0.
  const std::chrono::year_month_day ymd = kst::com::OleCivilDay(static_cast<long>(std::floor(date.Value)));
  y = static_cast<int>(ymd.year());
  m = static_cast<int>(static_cast<unsigned>(ymd.month()));
  d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

// The time-of-day fraction is kept and only the whole-day part moves.
TDateTime IncDay(TDateTime date, int days) { return {date.Value + days}; }

Currency StrToCurr(const std::string& text) {
  auto bad = [&] { return EConvertError("'" + text + "' is not a valid floating point value"); };
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  std::int64_t value = 0;
  int digits = 0;
  // Stays -1 until a '.' is seen, then counts the digits after it. A second '.' skips this branch
  // and fails the digit check, since '.' sorts below '0'.
  int decimals = -1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    // Once four decimals are read, any further character is refused, so "1.23456" throws.
    if (c < '0' || c > '9' || decimals == 4) throw bad();
    // Refuses before value * 10 + 9 could pass the int64 maximum, so twenty nines throw instead of
    // wrapping.
    if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) throw bad();
    value = value * 10 + (c - '0');
    ++digits;
    if (decimals >= 0) ++decimals;
  }
  // Catches "", "-" and "." alike.
  if (digits == 0) throw bad();
  // Pads to four decimals: "7" gives 7 then 70000, and "0.50" gives 50 then 5000.
  for (int scale = decimals < 0 ? 0 : decimals; scale < 4; ++scale) {
    if (value > std::numeric_limits<std::int64_t>::max() / 10) throw bad();
    value *= 10;
  }
  return {negative ? -value : value};
}

std::string CurrToStr(Currency value) {
  const bool negative = value.TenThousandths < 0;
  // Unsigned negation gives the magnitude, and it has one even for the most negative value.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.TenThousandths)
                                           : static_cast<std::uint64_t>(value.TenThousandths);
  std::string text = std::to_string(magnitude / 10000);
  // Adding 10000 and dropping the leading 1 gives the remainder as four zero-padded digits:
  // 12345000 gives 1234 and "5000", trimmed to "1234.5", and -1 gives "0001".
  std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return (negative ? "-" : "") + text;
}
