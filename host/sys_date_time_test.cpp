/*
 * Sets the desktop clock's local time through kst::clock::SetLocal and checks the date texts
 * TSysDateTime builds from that time plus an offset. The cases cover offsets that cross New Year,
 * negative offsets, offsets under a second, and offsets wider than 32 bits. They also cover the
 * month before January and the padding and cutting done by FitWidth.
 */
#include "host/sys_date_time.h"

#include <gtest/gtest.h>

#include "platform/desktop/clock.h"

namespace {

TSysDateTime WithOffset(std::int64_t milliseconds) {
  TSysDateTime t;
  // Splits the offset the same way TBaseInfo::GetServerTime does, so GetTimeDiff has to give back
  // exactly the value passed in.
  t.SetTimeDiff(static_cast<std::uint32_t>(static_cast<std::uint64_t>(milliseconds) & 0xFFFFFFFFu),
                static_cast<std::int32_t>(milliseconds >> 32));
  return t;
}

TEST(TSysDateTime, OffsetIsAddedToTheLocalClock) {
  struct Case {
    const char* name;
    int local[6];
    std::int64_t offset;
    const char* date_time;
  } cases[] = {
      {"across New Year", {2023, 12, 31, 23, 59, 0}, 90000, "20240101000030"},
      {"negative offset", {2024, 3, 1, 0, 0, 10}, -20000, "20240229235950"},
      {"less than a second stays", {2024, 5, 6, 7, 8, 9}, 999, "20240506070809"},
      {"sub-second offset carried back", {2024, 5, 6, 7, 8, 9}, -1, "20240506070808"},
      {"offset beyond 32 bits", {2024, 1, 1, 0, 0, 0}, 86400000LL * 366, "20250101000000"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(kst::clock::SetLocal(c.local[0], c.local[1], c.local[2], c.local[3], c.local[4], c.local[5]));
    TSysDateTime t = WithOffset(c.offset);
    EXPECT_EQ(t.GetTimeDiff(), c.offset) << c.name;
    EXPECT_EQ(t.GetDateTimeStr(), c.date_time) << c.name;
    EXPECT_EQ(t.GetDateStr(), std::string(c.date_time).substr(0, 8)) << c.name;
  }
}

TEST(TSysDateTime, FirstDayOfLastMonth) {
  struct Case {
    const char* name;
    int year, month;
    const char* expected;
  } cases[] = {
      {"January gives December of the year before", 2024, 1, "20231201"},
      {"padded month", 2024, 10, "20240901"},
      {"two-digit month", 2024, 12, "20241101"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(kst::clock::SetLocal(c.year, c.month, 15, 12, 0, 0));
    EXPECT_EQ(TSysDateTime().GetFirstDayOfLastMonth(), c.expected) << c.name;
  }
  // One reading for year and month: the server's New Year, with the local
  // clock still in the old year, gives December of the old year.
  ASSERT_TRUE(kst::clock::SetLocal(2023, 12, 31, 23, 59, 59));
  // One second ahead puts the server at 2024-01-01 00:00:00. Year and month come from that same
  // reading, so the month before is December 2023.
  TSysDateTime t = WithOffset(1000);
  EXPECT_EQ(t.GetYear(), 2024);
  EXPECT_EQ(t.GetMonth(), 1);
  EXPECT_EQ(t.GetFirstDayOfLastMonth(), "20231201");
}

TEST(TSysDateTime, FitWidthAndIntToStr) {
  struct Case {
    const char* text;
    int width;
    bool right;
    const char* expected;
  } cases[] = {
      {"7", 2, false, "07"},  {"123", 2, false, "12"}, {"7", 2, true, "70"},
      {"123", 2, true, "12"}, {"", 2, false, "00"},    {"12", 2, false, "12"},
  };
  // With width 2 and fill '0': "7" is padded to "07", or to "70" when filled on the right, and ""
  // becomes "00".
  for (const auto& c : cases) EXPECT_EQ(TSysDateTime::FitWidth(c.text, c.width, '0', c.right), c.expected) << c.text;
  EXPECT_EQ(TSysDateTime::IntToStr(-45), "-45");
}

}  // namespace
