// TSysDateTime: the bank server's clock, as the workstation's local clock plus
// the offset the host measured ("SYS:BASE:SERVERTIMEDIFFERENT", read by
// TBaseInfo::GetServerTime).
//
// A small value: copy it freely; it owns nothing. The local clock is the
// desktop's clock (platform/desktop/clock.h), read with a resolution of one
// second; dates are broken down in the process's local time zone. Every date
// text is built from one reading of the clock, so year and month always come
// from the same instant. Nothing here fails.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class TSysDateTime {
 public:
  TSysDateTime() = default;

  // The offset from its low and high 32-bit halves.
  void SetTimeDiff(std::uint32_t low, std::int32_t high);
  std::int64_t GetTimeDiff() const { return m_TimeDiff; }

  // Server time in milliseconds since 1970-01-01 00:00:00 UTC.
  std::int64_t Now() const;

  int GetYear() const;
  int GetMonth() const;                        // 1..12
  std::string GetDateTimeStr() const;          // "yyyymmddhhnnss"
  std::string GetDateStr() const;              // "yyyymmdd"
  std::string GetFirstDayOfLastMonth() const;  // "yyyymm01" of the month before

  static std::string IntToStr(int value);
  // Cut to width, or filled up to width with fill on the left (on the right
  // when right is set).
  static std::string FitWidth(const std::string& text, int width, char fill, bool right);

 private:
  std::tm BreakDown(std::int64_t milliseconds) const;

  std::int64_t m_TimeDiff = 0;
};
