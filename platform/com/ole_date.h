// Stand-in for the home platform's automation dates (VT_DATE): whole days
// counted from 1899-12-30, the time of day as the fraction. The class
// library's TDateTime and the spreadsheet program's serials count the same
// way; this is the one calendar all of them reckon with.
#pragma once

#include <chrono>
#include <optional>

namespace kst::com {

inline constexpr std::chrono::sys_days kOleDateEpoch{std::chrono::year{1899} / std::chrono::December / 30};

// The number of a civil day; none for a day the calendar lacks (2024-02-31,
// 2023-02-29, a thirteenth month, a year beyond what it counts).
inline std::optional<long> OleDay(int y, int m, int d) {
  // Out of these ranges the calendar's types hold no defined value to check.
  if (y < -32767 || y > 32767 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                         std::chrono::day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  return static_cast<long>((std::chrono::sys_days{date} - kOleDateEpoch).count());
}

// The civil day of a day's number.
inline std::chrono::year_month_day OleCivilDay(long day) {
  return std::chrono::year_month_day{kOleDateEpoch + std::chrono::days{day}};
}

}  // namespace kst::com
