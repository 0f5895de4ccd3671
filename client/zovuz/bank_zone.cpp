/*
 * Converts between instants and wall-clock stamps in a tz-database zone through ICU, where an
 * empty zone name means the host's zone. StampInZone adds the zone's offset at the instant and
 * formats the shifted time as "yyyymmddhhnnss" through chrono. An empty zone instead goes through
 * the C library's localtime_r. InstantsInZone works the other way: it reads the local fields as if
 * they were UTC, subtracts each candidate offset, and keeps the instants whose own offset matches.
 */
#include "client/zovuz/bank_zone.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

namespace kst_client::zovuz {
namespace {

namespace chr = std::chrono;

// An empty name gives the zone ICU detects for the host.
std::unique_ptr<icu::TimeZone> Zone(const std::string& name) {
  return std::unique_ptr<icu::TimeZone>(
      name.empty() ? icu::TimeZone::detectHostTimeZone()
                   : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
}

// The zone's offset from UTC at an instant, in milliseconds.
std::int64_t OffsetAt(const icu::TimeZone& zone, std::int64_t milliseconds) {
  std::int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Passing false means `milliseconds` is a UTC instant, not a local time.
  zone.getOffset(static_cast<UDate>(milliseconds), false, raw, dst, status);
  // If ICU reports failure, the offset is 0, so the instant is stamped as UTC.
  return U_SUCCESS(status) ? std::int64_t{raw} + dst : 0;
}

std::string Fields(std::int64_t local_milliseconds) {
  const chr::sys_time<chr::milliseconds> at{chr::milliseconds(local_milliseconds)};
  // Flooring to whole days keeps instants before the epoch on the right date; the time of day
  // keeps whole seconds only. For example, 90061000 becomes "19700102010101".
  const chr::sys_days day = chr::floor<chr::days>(at);
  const chr::year_month_day date{day};
  const chr::hh_mm_ss time{chr::floor<chr::seconds>(at - day)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace

std::string HostTimeZone() {
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString id;
  std::string name;
  zone->getID(id).toUTF8String(name);
  // ICU names the zone "Etc/Unknown" when it cannot detect one.
  return name.empty() || name == "Etc/Unknown" ? "UTC" : name;
}

bool IsKnownTimeZone(const std::string& zone) {
  if (zone.empty()) return false;
  icu::UnicodeString canonical;
  UBool system = false;
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(zone), canonical, system, status);
  // `system` is false for custom ids such as offsets that the tz database does not list.
  return U_SUCCESS(status) && system;
}

std::string StampInZone(const std::string& zone, std::int64_t milliseconds) {
  if (zone.empty()) {
    // The process's own local time, as the C library keeps it (TZ as set
    // now, also when a test changes it).
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
  }
  const std::unique_ptr<icu::TimeZone> z = Zone(zone);
  return Fields(milliseconds + OffsetAt(*z, milliseconds));
}

std::vector<std::int64_t> InstantsInZone(const std::string& zone, int year, int month, int day, int hour, int minute,
                                         int second) {
  const chr::year_month_day date{chr::year(year), chr::month(static_cast<unsigned>(month)),
                                 chr::day(static_cast<unsigned>(day))};
  if (!date.ok()) return {};
  // For example, 02:30 on 2024-03-10 in America/New_York gives offsets of -5h and -4h. The
  // candidate 07:30 UTC has offset -4h and 06:30 UTC has -5h, so neither matches and the result is
  // empty.
  const std::int64_t local =
      (chr::sys_days(date).time_since_epoch().count() * 86400LL + hour * 3600LL + minute * 60LL + second) * 1000;
  const std::unique_ptr<icu::TimeZone> z = Zone(zone);
  // The offsets the zone had a day either side cover every offset that
  // local time can stand for: no zone changes twice within two days.
  constexpr std::int64_t kDay = 86'400'000;
  std::vector<std::int64_t> instants;
  for (const std::int64_t offset : {OffsetAt(*z, local - kDay), OffsetAt(*z, local + kDay)}) {
    const std::int64_t instant = local - offset;
    // When both offsets are equal, both candidates are the same instant, and it is kept only once.
    if (OffsetAt(*z, instant) == offset && std::find(instants.begin(), instants.end(), instant) == instants.end())
      instants.push_back(instant);
  }
  std::sort(instants.begin(), instants.end());
  return instants;
}

}  // namespace kst_client::zovuz
