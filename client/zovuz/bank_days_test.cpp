#include "client/zovuz/bank_days.h"

#include <gtest/gtest.h>

namespace {

using kst_client::zovuz::ResolveRelativeDay;
using kst_client::zovuz::ResolveRelativeStamp;

// Days of the bank data written from the day the ledger is made stand for
// that day moved on the calendar; any other text is left for the check of
// days to judge.
TEST(BankDays, ADayWrittenFromTheDayTheLedgerIsMadeIsThatDayMoved) {
  const struct {
    const char* value;
    const char* today;
    const char* day;
  } rows[] = {
      {"+0", "20271216", "20271216"},
      {"+1", "20271231", "20280101"},
      {"-5", "20280302", "20280226"},
      {"+3", "20280227", "20280301"},
      {"+1+6m", "20261215", "20270616"},
      {"+0+6m", "20270831", "20280229"},  // the month's last where it is shorter
      {"20261216", "20271216", "20261216"},
      {"+", "20271216", "+"},
      {"+1x", "20271216", "+1x"},
      {"+1+6", "20271216", "+1+6"},
      {"1", "20271216", "1"},
      {"+123456", "20271216", "+123456"},
      {"+1", "bad", "+1"},
  };
  for (const auto& row : rows) EXPECT_EQ(ResolveRelativeDay(row.value, row.today), row.day) << row.value;
  EXPECT_EQ(ResolveRelativeStamp("-5T093012", "20271216"), "20271211093012");
  EXPECT_EQ(ResolveRelativeStamp("+0T235959", "20271216"), "20271216235959");
  EXPECT_EQ(ResolveRelativeStamp("-5T0930", "20271216"), "-5T0930");
  EXPECT_EQ(ResolveRelativeStamp("-5", "20271216"), "-5");
  EXPECT_EQ(ResolveRelativeStamp("20261210093012", "20271216"), "20261210093012");
}

}  // namespace
