/*
 * Turns day and stamp texts written relative to the ledger's day into calendar form. Signed reads
 * each "+N" or "-N" count, Day parses the base yyyymmdd, and Resolved moves that base by days and
 * then optional months, reporting where its reading stopped. The two public functions take the
 * result only when the rest of the text fits their form, and otherwise return the text unchanged.
 */
#include "client/zovuz/bank_days.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace kst_client::zovuz {
namespace {

namespace chr = std::chrono;

// A signed count of digits at `at` ("+12", "-3"), with the digits allowed;
// none when there is none.
std::optional<long> Signed(std::string_view text, std::size_t* at, std::size_t most_digits) {
  if (*at >= text.size() || (text[*at] != '+' && text[*at] != '-')) return std::nullopt;
  const bool minus = text[*at] == '-';
  std::size_t i = *at + 1;
  long n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - *at <= most_digits) n = n * 10 + (text[i++] - '0');
  if (i == *at + 1 || (i < text.size() && text[i] >= '0' && text[i] <= '9')) return std::nullopt;
  *at = i;
  return minus ? -n : n;
}

std::optional<chr::year_month_day> Day(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  int n[3] = {};
  const std::size_t widths[3] = {4, 2, 2};
  std::size_t at = 0;
  for (int part = 0; part < 3; ++part)
    for (std::size_t k = 0; k < widths[part]; ++k, ++at) {
      if (text[at] < '0' || text[at] > '9') return std::nullopt;
      n[part] = n[part] * 10 + (text[at] - '0');
    }
  // day.ok() rejects a day the calendar lacks, such as 20270230.
  const chr::year_month_day day{chr::year(n[0]), chr::month(static_cast<unsigned>(n[1])),
                                chr::day(static_cast<unsigned>(n[2]))};
  return day.ok() ? std::optional(day) : std::nullopt;
}

// The day of a relative text that ends at `*end`; none for no such text.
std::optional<std::string> Resolved(std::string_view value, std::string_view today, std::size_t* end) {
  const std::optional<chr::year_month_day> base = Day(today);
  std::size_t at = 0;
  const std::optional<long> days = Signed(value, &at, 5);
  // An unreadable today leaves every value as written, as "+1" with "bad" shows.
  if (!base || !days) return std::nullopt;
  chr::year_month_day day{chr::sys_days(*base) + chr::days(*days)};
  // Only '+' opens a month step: in "+1-6m" the '-' stays unread, so the whole text is refused.
  if (at < value.size() && value[at] == '+') {
    const std::optional<long> months = Signed(value, &at, 3);
    if (!months || at >= value.size() || value[at] != 'm') return std::nullopt;
    ++at;
    const chr::year_month_day moved = day + chr::months(*months);
    // The 31st six months on is the month's last where the month is shorter.
    day = moved.ok() ? moved : chr::year_month_day(moved.year() / moved.month() / chr::last);
  }
  const int year = static_cast<int>(day.year());
  // A year beyond four digits would make the text longer than yyyymmdd.
  if (year < 1 || year > 9999) return std::nullopt;
  *end = at;
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", year, static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

}  // namespace

std::string ResolveRelativeDay(std::string_view value, std::string_view today) {
  std::size_t end = 0;
  const std::optional<std::string> day = Resolved(value, today, &end);
  // "+1x" stops reading at 'x' (end 2 of 3), so the text is kept for the day check to refuse.
  return day && end == value.size() ? *day : std::string(value);
}

std::string ResolveRelativeStamp(std::string_view value, std::string_view today) {
  std::size_t end = 0;
  const std::optional<std::string> day = Resolved(value, today, &end);
  // For "-5T093012", end is 2 and 2 + 7 is the size, with 'T' at 2. The six time characters are
  // copied unchecked; IsStampText judges them later.
  if (!day || end + 7 != value.size() || value[end] != 'T') return std::string(value);
  return *day + std::string(value.substr(end + 1));
}

}  // namespace kst_client::zovuz
