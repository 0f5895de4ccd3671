// The time a machine folder's bank lives on, through the shell: the
// machine's clock or a set one (--clock), as the folder's first run
// decided, and the demo's waiting requests on whatever day it is first run.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

// This machine's local time `years` from now, as --clock takes it.
std::string ClockYearsOn(int years) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_year += years;
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

// This machine's local date, yyyymmdd.
std::string Today() { return ClockYearsOn(0).substr(0, 8); }

// The demo's waiting requests in a listing of the bank's waiting requests
// (--bank-query NTWAUKST), of a folder on this machine's clock whose ledger
// was made no earlier than `first_day`. The first is expected on the day
// the ledger was made and ends when that day has passed: it is looked for
// only while it is still `first_day` once the listing is had, so a test
// that runs across midnight is not taken for one that ended it; the other
// three are expected from the next day on.
bool ListsTheDemosWaiting(const std::string& output, const std::string& first_day) {
  const bool first_day_lasts = Today() == first_day;
  for (const char* number : {"0000100001", "0000100002", "0000100003", "0000100004"})
    if ((first_day_lasts || std::string(number) != "0000100001") &&
        !Has(output, std::string("REQNBR=") + number + " "))
      return false;
  return true;
}

// The approver's list as the window shows it by default (entered from the
// first day of last month to today), and the query's own dates.
const char kDefaultList[] = "window THKHandleFrm\n  advance 50\n  click btnQuery\n  read lvList\n  click btnExit\nend\n";

class BankClock : public QuovanRun {};

// A folder first run on this machine's clock refuses a run with --clock a
// year ahead, naming the folder, before its bank is touched: nothing
// expires, and the demo's requests still wait in the next run.
TEST_F(BankClock, AFolderOnTheMachinesClockRefusesARunAYearAheadAndNothingExpires) {
  const std::string profile = "--profile '" + CopyOfDemoProfile().string() + "' --user approver ";
  const std::string first_day = Today();
  const ShellRun first = Quovan(profile + "--bank-query NTWAUKST");
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_TRUE(ListsTheDemosWaiting(first.output, first_day)) << first.output;
  EXPECT_EQ(ReadAll(machine_ / "clock.txt"), "machine\n");

  const ShellRun ahead = Quovan(profile + "--clock " + ClockYearsOn(1) + " --bank-query NTWAUKST");
  EXPECT_EQ(ahead.status, 2) << ahead.output;
  EXPECT_TRUE(Has(ahead.output, "quovan: the machine folder " + machine_.string() +
                                    " lives on this machine's clock (its first run gave no --clock) (" +
                                    (machine_ / "clock.txt").string() + "), and this run sets its clock (--clock)"))
      << ahead.output;
  EXPECT_TRUE(Has(ahead.output, "Run without --clock on this folder, or give another --machine folder")) << ahead.output;
  EXPECT_FALSE(Has(ahead.output, "bank: NTWAUKST")) << ahead.output;

  const ShellRun after = Quovan(profile + "--bank-query NTWAUKST");
  EXPECT_EQ(after.status, 0) << after.output;
  EXPECT_TRUE(ListsTheDemosWaiting(after.output, first_day)) << after.output;
}

// A folder whose bank was made before the kind of its clock was kept (no
// clock.txt beside its ledger) takes no --clock on a guess: a set clock a
// year ahead would end its waiting requests. Refused, nothing expires; its
// user writes "set" if its runs gave --clock.
TEST_F(BankClock, AFolderWhoseBankPredatesItsClockKindRefusesASetClock) {
  const std::string profile = "--profile '" + CopyOfDemoProfile().string() + "' --user approver ";
  const std::string first_day = Today();
  ASSERT_EQ(Quovan(profile + "--bank-query NTWAUKST").status, 0);
  std::filesystem::remove(machine_ / "clock.txt");

  const ShellRun ahead = Quovan(profile + "--clock " + ClockYearsOn(1) + " --bank-query NTWAUKST");
  EXPECT_EQ(ahead.status, 2) << ahead.output;
  EXPECT_TRUE(Has(ahead.output, "made before the kind of clock its runs use was kept")) << ahead.output;
  EXPECT_FALSE(Has(ahead.output, "bank: NTWAUKST")) << ahead.output;
  EXPECT_FALSE(std::filesystem::exists(machine_ / "clock.txt"));

  const ShellRun after = Quovan(profile + "--bank-query NTWAUKST");
  EXPECT_EQ(after.status, 0) << after.output;
  EXPECT_TRUE(ListsTheDemosWaiting(after.output, first_day)) << after.output;
  EXPECT_EQ(ReadAll(machine_ / "clock.txt"), "machine\n");
}

// A profile whose server offset is a year ahead moves no day of the bank of
// a folder on this machine's clock (the offset moves the module's server
// clock only): on a folder whose ledger was made today, a run with it lists
// every waiting request, the demo's first expected today among them, and
// ends none; the next run with the demo's own profile lists them still, and
// a transfer entered after them is in the approver's default list.
TEST_F(BankClock, AProfilesOffsetAYearAheadEndsNoWaitingRequestOfAFolderOnTheMachinesClock) {
  const fs::path demo = CopyOfDemoProfile();
  const std::string plain = "--profile '" + demo.string() + "' ";
  const std::string first_day = Today();
  const ShellRun first = Quovan(plain + "--user approver --bank-query NTWAUKST");
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_TRUE(ListsTheDemosWaiting(first.output, first_day)) << first.output;
  EXPECT_EQ(ReadAll(machine_ / "clock.txt"), "machine\n");

  const fs::path ahead = root_ / "a-year-ahead";
  fs::copy(demo, ahead, fs::copy_options::recursive);
  ReplaceLine(ahead / "kv" / "items.txt", "SYS:BASE:SERVERTIMEDIFFERENT",
              "SYS:BASE:SERVERTIMEDIFFERENT = " + std::to_string(365LL * 24 * 3600 * 1000));
  const ShellRun listed = Quovan("--profile '" + ahead.string() + "' --user approver --bank-query NTWAUKST");
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_TRUE(ListsTheDemosWaiting(listed.output, first_day)) << listed.output;

  const ShellRun after = Quovan(plain + "--user approver --bank-query NTWAUKST");
  EXPECT_EQ(after.status, 0) << after.output;
  EXPECT_TRUE(ListsTheDemosWaiting(after.output, first_day)) << after.output;

  // The day the transfer is expected, as it was typed (read once: the list
  // is read after it, maybe on the next day).
  const std::string expected = Tomorrow();
  const ShellRun entered = QuovanScript(
      "window TRemitFrm\n  advance 50\n  advance 50\n  type edRecAccount 60012345\n  click btAutoMake\n"
      "  type edRemAmount 2345.60\n  type panelRemit.redReceiverNameAddr CHAN TAI MAN\n  type edExpectDay " +
          expected + "\n  type edExpectTime 10\n  click btOperation\n  click btExit\nend\n",
      plain + "2");
  ASSERT_EQ(Count(entered.output, "bank: NTKSTOPR -> 0"), 1u) << entered.output;
  const ShellRun approver = QuovanScript(kDefaultList, plain + "--user approver 11");
  EXPECT_EQ(approver.status, 0) << approver.output;
  const std::string list = ReadOf(approver.output, "lvList");
  std::vector<std::string> rows = {"0000100004|", "0000100005|N|" + expected + "|"};
  if (Today() == first_day) rows.push_back("0000100001|");
  for (const std::string& row : rows) EXPECT_TRUE(Has(list, row)) << row << "\n" << approver.output;
}

// A folder first run on a set clock refuses a run on this machine's.
TEST_F(BankClock, AFolderOnASetClockRefusesARunOnTheMachinesClock) {
  const std::string profile = "--profile '" + CopyOfDemoProfile().string() + "' --user approver ";
  const ShellRun first = Quovan(profile + "--clock 20270105103000 --bank-query NTWAUKST");
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(ReadAll(machine_ / "clock.txt"), "set\n");
  const ShellRun machine = Quovan(profile + "--bank-query NTWAUKST");
  EXPECT_EQ(machine.status, 2) << machine.output;
  EXPECT_TRUE(Has(machine.output, "quovan: the machine folder " + machine_.string() +
                                      " lives on a set clock (its first run gave --clock)"))
      << machine.output;
  EXPECT_TRUE(Has(machine.output, "Run with --clock on this folder")) << machine.output;
}

// On a folder of set days the bank's day never runs back: once a run a
// year ahead has taken steps (it ended the requests whose day had gone), a
// run on a day before the last of them is refused before the bank is
// asked, naming both times; a run on that day, or later, goes on.
TEST_F(BankClock, ASetClockBeforeTheFoldersLastStepIsRefused) {
  const std::string profile = "--profile '" + CopyOfDemoProfile().string() + "' ";
  ASSERT_EQ(Quovan(profile + "--clock 20270105090000 --user approver --bank-query NTWAUKST").status, 0);
  const ShellRun ahead = Quovan(profile + "--clock 20280105090000 --user approver --bank-query NTWAUKST");
  ASSERT_EQ(ahead.status, 0) << ahead.output;
  EXPECT_FALSE(Has(ahead.output, "REQNBR=0000100001 ")) << "expired on the run's day\n" << ahead.output;

  const ShellRun back = Quovan(profile + "--clock 20270105103000 --bank-query NTWAUKST");
  EXPECT_EQ(back.status, 2) << back.output;
  EXPECT_TRUE(Has(back.output, "quovan: the bank of the machine folder " + machine_.string() +
                                   " took its last step at 2028-01-05 09:00:00, and this run's clock (--clock "
                                   "20270105103000) stands on a day before it, at 2027-01-05 10:30:00: a set clock "
                                   "never runs the bank's day back. Give --clock 20280105000000 or later"))
      << back.output;
  EXPECT_FALSE(Has(back.output, "bank: NTWAUKST")) << back.output;

  const ShellRun again = Quovan(profile + "--clock 20280105080000 --user approver --bank-query NTWAUKST");
  EXPECT_EQ(again.status, 0) << again.output;
}

// The demo's waiting requests take their days from the day its ledger is
// made: a year after the demo's first day, its approver finds all four to
// decide in the default list, entered in the days before and expected from
// that day on.
TEST_F(BankClock, TheDemosApproverListAYearOn) {
  const std::string profile = "--profile '" + ProfileAt(2027, 12, 15, 10, 0).string() + "' ";
  const ShellRun listed = QuovanScript(kDefaultList, profile + "--user approver 11");
  EXPECT_EQ(listed.status, 0) << listed.output;
  const std::string list = ReadOf(listed.output, "lvList");
  for (const char* row : {"0000100001|Y|20271215|", "0000100002|N|20271216|", "0000100003|N|20271218|",
                          "0000100004|N|20271216|"})
    EXPECT_TRUE(Has(list, row)) << row << "\n" << listed.output;
}

}  // namespace
