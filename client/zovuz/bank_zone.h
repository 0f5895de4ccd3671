// The time zone the bank reckons its day, its stamps and its expiries in.
//
// A bank has one day for all its clerks, wherever their workstations are:
// the host shell keeps the zone of a machine folder's bank with the folder
// (the zone of its first run) and tells the bank (SetBankTimeZone,
// zovuz.h), so every shell of the folder stamps and expires by the same
// clock whatever zone it runs in. Zones are the tz database's names
// ("Asia/Hong_Kong", "America/New_York"), read through ICU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kst_client::zovuz {

// The zone this process's local time follows (TZ, else the system's), by
// its name; "UTC" when the system names none.
std::string HostTimeZone();
// Whether the tz database knows a zone of this name.
bool IsKnownTimeZone(const std::string& zone);
// An instant (milliseconds since the epoch) as "yyyymmddhhnnss" in a zone;
// "" names this process's local time.
std::string StampInZone(const std::string& zone, std::int64_t milliseconds);
// The instants a local date and time (month 1..12) stands for in a zone:
// none when the zone's clocks skip it (the hour put forward), two when they
// pass it twice (the hour put back), else one.
std::vector<std::int64_t> InstantsInZone(const std::string& zone, int year, int month, int day, int hour, int minute,
                                         int second);

}  // namespace kst_client::zovuz
