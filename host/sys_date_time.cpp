/*
 * Gives the server's time as the desktop clock's seconds turned to milliseconds plus a 64-bit
 * offset in milliseconds. Each date text is broken down in local time from a single call to Now.
 */
#include "host/sys_date_time.h"

#include "platform/desktop/clock.h"

void TSysDateTime::SetTimeDiff(std::uint32_t low, std::int32_t high) {
  // The high half is reinterpreted as unsigned before the shift so its sign bits land in the top
  // word. For example low 0xFFFFFFFF with high -1 gives all ones, which is -1.
  m_TimeDiff = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low);
}

std::int64_t TSysDateTime::Now() const {
  std::int64_t seconds = kst::clock::Time();
  // Reloads the zone settings from the environment, so the localtime_r call that follows uses the
  // current zone.
  tzset();
  return seconds * 1000 + m_TimeDiff;
}

std::tm TSysDateTime::BreakDown(std::int64_t milliseconds) const {
  // Division truncates, so the offset's milliseconds affect a date only when they carry across a
  // whole second. An offset of 999 on 07:08:09 stays at 09, and -1 gives 07:08:08.
  std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return tm;
}

int TSysDateTime::GetYear() const { return BreakDown(Now()).tm_year + 1900; }

int TSysDateTime::GetMonth() const { return BreakDown(Now()).tm_mon + 1; }

std::string TSysDateTime::GetDateTimeStr() const {
  std::tm tm = BreakDown(Now());
  auto two = [](int v) { return FitWidth(IntToStr(v), 2, '0', false); };
  return IntToStr(tm.tm_year + 1900) + two(tm.tm_mon + 1) + two(tm.tm_mday) + two(tm.tm_hour) + two(tm.tm_min) +
         two(tm.tm_sec);
}

std::string TSysDateTime::GetDateStr() const { return GetDateTimeStr().substr(0, 8); }

std::string TSysDateTime::GetFirstDayOfLastMonth() const {
  // One reading for year and month: two readings on either side of New Year
  // would give a date a year off.
  std::tm tm = BreakDown(Now());
  int year = tm.tm_year + 1900;
  int month = tm.tm_mon + 1;
  if (month == 1) return IntToStr(year - 1) + "12" + "01";
  return IntToStr(year) + FitWidth(IntToStr(month - 1), 2, '0', false) + "01";
}

std::string TSysDateTime::IntToStr(int value) { return std::to_string(value); }

std::string TSysDateTime::FitWidth(const std::string& text, int width, char fill, bool right) {
  // A negative width counts as 0, which gives an empty text.
  if (width < 0) width = 0;
  size_t w = static_cast<size_t>(width);
  // A cut keeps the leftmost characters on both sides: "123" at width 2 gives "12" whether or not
  // right is set.
  if (text.size() >= w) return text.substr(0, w);
  std::string pad(w - text.size(), fill);
  return right ? text + pad : pad + text;
}
