// Days of the bank data written from the day the ledger is made, so that a
// profile's waiting requests wait on whatever day it is first used (the
// demo's requests are expected the day its ledger is made and the days
// after, and entered the days before).
//
// A day (yyyymmdd) may be written "+N" or "-N": N days after or before the
// day the ledger is made, and then "+Mm" (M months later, on the same day
// of the month or the month's last): "+1", "-5", "+1+6m". A stamp
// (yyyymmddhhnnss) may be written as such a day, "T" and the time of day:
// "-5T093012". Any other text is left as it is, for the check of days and
// stamps to judge.
#pragma once

#include <string>
#include <string_view>

namespace kst_client::zovuz {

// The day `value` stands for, with `today` (yyyymmdd) the day the ledger is
// made; `value` itself when it is no day written from it, or one beyond the
// calendar's years.
std::string ResolveRelativeDay(std::string_view value, std::string_view today);
// The stamp `value` stands for, as ResolveRelativeDay.
std::string ResolveRelativeStamp(std::string_view value, std::string_view today);

}  // namespace kst_client::zovuz
