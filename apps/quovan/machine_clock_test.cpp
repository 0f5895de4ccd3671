#include "apps/quovan/machine_clock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "apps/quovan/host_setup.h"
#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_zone.h"
#include "client/zovuz/zovuz.h"
#include "client/zovuz/zovuz_test_support.h"
#include "platform/desktop/clock.h"
#include "platform/files/machine_folder.h"
#include "tests/file_contents.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;
namespace zovuz = kst_client::zovuz;

struct MachineClock : ::testing::Test {
  fs::path machine = fs::temp_directory_path() / ("kst-machine-clock-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(machine);
    fs::create_directories(machine);
  }
  void TearDown() override { fs::remove_all(machine); }

  // A shell of the folder in a process of its own, in the zone `tz`, its
  // clock standing at `instant` (milliseconds since the epoch): it takes
  // the folder's zone as a run of the shell does, then `work` talks to the
  // bank. True when `work` (and the start) went through.
  bool Shell(const char* tz, std::int64_t instant, const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("TZ", tz, 1);
      ::tzset();
      kst::SetMachineFolder(machine.string());
      std::string zone, error;
      bool ok = FolderBankZone(&zone, &error) && KeepClockKind(false, &error) && KeepBankZone(zone, &error);
      if (ok) {
        kst_client::RegisterZovuz();
        zovuz::SetBankTakesServerOffset(false);
        zovuz::SetBankTimeZone(zone);
        zovuz::SetProfileFolder(ProfileFolder(""));
        zovuz::SetBankFile(zovuz::BankFileIn(machine.string()));
        kst::clock::Set(instant);
        ok = work();
      } else {
        std::fprintf(stderr, "%s\n", error.c_str());
      }
      std::fflush(nullptr);
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

std::int64_t At(const char* zone, int y, int mo, int d, int h, int mi) {
  const auto instants = zovuz::InstantsInZone(zone, y, mo, d, h, mi, 0);
  return instants.size() == 1 ? instants[0] : 0;
}

std::string History(const std::string& number) {
  std::string steps;
  for (const zovuz::BankFields& row :
       zovuz::Bank().Select("SELECT ACTION, STAMP FROM HISTORY WHERE REQNBR = ? ORDER BY CAST(SEQNBR AS INTEGER)",
                            {number}))
    steps += row[0].second + " " + row[1].second + "; ";
  return steps;
}

// A New York clerk's bank, and an approver whose shell runs in Hong Kong's
// zone, on this machine's clock: the Hong Kong shell reckons by the bank's
// day, New York's, kept with the folder. At 11:01 in New York (00:01 of
// the next day in Hong Kong) the transfer for 16:00 still waits and is
// approved, stamped after its submission; it is the bank's day passing
// that ends a request, not the shell's.
TEST_F(MachineClock, TwoShellsInTwoZonesKeepTheBanksOneDay) {
  using kst_client::zovuz::test::Order;
  const char* kNewYork = "America/New_York";
  const char* kHongKong = "Asia/Hong_Kong";
  ASSERT_TRUE(Shell(kNewYork, At(kNewYork, 2027, 1, 5, 10, 0), [] {
    for (const char* reference : {"NY-1", "NY-2"}) {
      const zovuz::BankPackage reply = zovuz::AnswerRequest(
          zovuz::Bank(), "OPR001", Order("00001", {{"EPTDAT", "20270105"}, {"EPTTIM", "160000"}, {"YURREF", reference}}));
      if (zovuz::test::Answer(reply) != "SUC0000") return false;
    }
    return true;
  }));
  EXPECT_EQ(kst_test::ReadFile(machine / "zone.txt"), "America/New_York\n");

  // Hong Kong, 00:01 of 6 January: New York's 11:01 of the 5th.
  ASSERT_TRUE(Shell(kHongKong, At(kHongKong, 2027, 1, 6, 0, 1), [] {
    const auto answer = zovuz::test::Decide("OPR002", "NTGRTKST", {{"0000100005", "Y"}});
    return answer == std::vector<std::string>{"0", "SUC0000"};
  }));
  // New York, 00:00 of the 6th: the bank's day has passed, the other ends.
  ASSERT_TRUE(Shell(kNewYork, At(kNewYork, 2027, 1, 6, 0, 0), [] {
    zovuz::AnswerRequest(zovuz::Bank(), "OPR002", {{"INFO", {{"FUNNAM", "NTWAUKST"}, {"DATTYP", "2"}}}});
    return true;
  }));

  kst::SetMachineFolder(machine.string());
  kst_client::RegisterZovuz();
  zovuz::SetProfileFolder(ProfileFolder(""));
  zovuz::SetBankFile(zovuz::BankFileIn(machine.string()));
  EXPECT_EQ(History("0000100005"), "SUBMIT 20270105100000; APPROVE 20270105110100; ");
  EXPECT_EQ(History("0000100006"), "SUBMIT 20270105100000; EXPIRE 20270106000000; ");
  zovuz::SetBankFile(":memory:");
}

// A set time is the bank's zone's: one its clocks skip, or pass twice, is
// refused naming it; any other stops the clock there.
TEST_F(MachineClock, ASetTimeIsReadInTheBanksZoneOrRefused) {
  const struct {
    const char* clock;
    const char* refusal;  // "" when taken
    const char* stamp;
  } cases[] = {
      {"20270314023000",
       "--clock 20270314023000: 2027-03-14 02:30:00 does not exist in the time zone the bank lives in, "
       "America/New_York (its clocks skip that hour): give another time",
       ""},
      {"20271107013000",
       "--clock 20271107013000: 2027-11-07 01:30:00 exists twice in the time zone the bank lives in, "
       "America/New_York (its clocks pass that hour twice): give another time",
       ""},
      {"20270314033000", "", "20270314033000"},
      {"20270601100000", "", "20270601100000"},
  };
  const char* was = std::getenv("TZ");
  const std::string before = was ? was : "";
  ::setenv("TZ", "Asia/Hong_Kong", 1);
  ::tzset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    std::string error;
    EXPECT_EQ(SetClockInZone(c.clock, "America/New_York", &error), *c.refusal == '\0');
    EXPECT_EQ(error, c.refusal);
    if (*c.stamp) {
      EXPECT_EQ(zovuz::StampInZone("America/New_York", kst::clock::NowMilliseconds()), c.stamp);
    }
  }
  if (was) ::setenv("TZ", before.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace quovan
