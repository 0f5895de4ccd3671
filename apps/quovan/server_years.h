// The years a date of the module shows: its date texts ("yyyymmdd") hold
// four digits of the year, and its clock is seconds since 1970 broken down
// by the C library, which on the module's home system (its 64-bit time
// functions) reaches to the end of the year 3000 and no further. The
// server's clock (this machine's clock plus the profile's offset) is kept
// within them: the offset is checked at start, and a script's or a user's
// advance of the clock is held to them.
#pragma once

namespace quovan {

inline constexpr long long kFirstServerYear = 1970;
inline constexpr long long kLastServerYear = 3000;

}  // namespace quovan
