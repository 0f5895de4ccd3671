#include "apps/quovan/profile_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace quovan {
namespace {

namespace fs = std::filesystem;

// The offset, in milliseconds, that puts the server's date at `year`-`month`-`day`
// 12:00 local time by this machine's clock now.
long long OffsetTo(int year, int month, int day) {
  std::tm at{};
  at.tm_year = year - 1900;
  at.tm_mon = month - 1;
  at.tm_mday = day;
  at.tm_hour = 12;
  at.tm_isdst = -1;
  const long long then = static_cast<long long>(std::mktime(&at)) * 1000;
  const long long now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return then - now;
}

// The years the module's clock shows are 1970 to 3000, both whole: a day
// of either is taken, the days just beyond refused.
TEST(ServerClockOffset, TheFirstAndLastYearsAreTakenWhole) {
  const fs::path profile = fs::temp_directory_path() / ("kst_offset_" + std::to_string(::getpid()));
  fs::create_directories(profile / "kv");
  const struct {
    int year, month, day;
    bool taken;
  } rows[] = {
      {3000, 12, 31, true}, {3000, 1, 1, true}, {3001, 1, 1, false},
      {1970, 1, 2, true},   {1970, 12, 31, true}, {1969, 12, 30, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.year) + "-" + std::to_string(row.month) + "-" + std::to_string(row.day));
    std::ofstream(profile / "kv" / "items.txt", std::ios::trunc)
        << "SYS:BASE:SERVERTIMEDIFFERENT = " << OffsetTo(row.year, row.month, row.day) << "\n";
    std::string error;
    EXPECT_EQ(CheckServerClockOffset(profile.string(), "", &error), row.taken) << error;
    if (!row.taken) {
      EXPECT_NE(error.find("in the year " + std::to_string(row.year)), std::string::npos) << error;
    }
  }
  fs::remove_all(profile);
}

}  // namespace
}  // namespace quovan
