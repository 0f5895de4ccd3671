/*
 * Checks date encoding against known day numbers, a leap-day step, ordering and nonexistent dates
 * and times. It then checks that StrToCurr reads plain decimal texts, refuses the rest, and that
 * CurrToStr writes the shortest text back.
 */
#include "platform/vcl/date_time.h"

#include <gtest/gtest.h>

#include "platform/vcl/exceptions.h"

namespace {

TEST(VclDateTime, EncodeRefusesWhatDoesNotExist) {
  // Day zero is 1899-12-30.
  EXPECT_EQ(EncodeDate(1899, 12, 30).Value, 0);
  EXPECT_EQ(EncodeDate(2000, 1, 1).Value, 36526);
  int y = 0, m = 0, d = 0;
  DecodeDate(IncDay(EncodeDate(2024, 2, 28), 1), y, m, d);
  // Packs the fields as yyyymmdd so one comparison checks all three.
  EXPECT_EQ((y * 10000 + m * 100 + d), 20240229);
  EXPECT_LT(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2));
  EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0).Value, 0.5);
  // Year 0 falls outside 1 to 9999; the other three name a month or day that does not exist.
  for (auto bad : {std::tuple{2023, 2, 29}, std::tuple{2024, 13, 1}, std::tuple{2024, 0, 1}, std::tuple{0, 1, 1}})
    EXPECT_THROW(EncodeDate(std::get<0>(bad), std::get<1>(bad), std::get<2>(bad)), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 0, 0, 1000), EConvertError);
}

TEST(VclCurrency, PlainDecimalTextsOnly) {
  struct Case {
    const char* text;
    long long value;
  } good[] = {{"1234.56", 12345600}, {"-0.0001", -1}, {"7", 70000}, {"0.50", 5000}};
  for (const auto& c : good) {
    EXPECT_EQ(StrToCurr(c.text).TenThousandths, c.value) << c.text;
  }
  EXPECT_EQ(CurrToStr(StrToCurr("1234.50")), "1234.5");
  EXPECT_EQ(CurrToStr(StrToCurr("-0.0001")), "-0.0001");
  // Each bad text fails a different check: empty, sign only, point only, a comma, a fifth decimal,
  // a letter, a second point and overflow.
  for (const char* bad : {"", "-", ".", "1,234.00", "1.23456", "12a", "1.2.3", "99999999999999999999"})
    EXPECT_THROW(StrToCurr(bad), EConvertError) << bad;
}

}  // namespace
