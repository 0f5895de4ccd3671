/*
 * Exercises the clock through its public functions. The tests cover freezing and advancing with
 * listener calls, a stopped versus a kept-running real clock, and listeners removing each other
 * during a call. They also cover refusal of steps past the latest time or beyond 64 bits, and
 * reading back a local time. Where a test needs a fresh State partway through,
 * kst::ResetProcessState makes the clock follow real time again and drops the listeners.
 */
#include "platform/desktop/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/process_state.h"

namespace {

TEST(Clock, SetStopsItAndAdvanceMovesItAndNotifies) {
  EXPECT_FALSE(kst::clock::IsFrozen());
  kst::clock::Set(1'000'500);
  EXPECT_EQ(kst::clock::NowMilliseconds(), 1'000'500);
  // 1'000'500 ms is 1000 whole seconds; the half second is dropped.
  EXPECT_EQ(kst::clock::Time(), 1000);
  std::vector<std::int64_t> seen;
  int id = kst::clock::AddListener([&](std::int64_t now) { seen.push_back(now); });
  kst::clock::Advance(50);
  kst::clock::Advance(-1'000'600);
  // The second step lands at 1'000'550 - 1'000'600 = -50, a time before 1970.
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1'000'550, -50}));
  EXPECT_EQ(kst::clock::Time(), -1);  // whole seconds round down before 1970, as time() does
  kst::clock::RemoveListener(id);
  kst::clock::Advance(1);
  EXPECT_EQ(seen.size(), 2u);
}

// Without a test setting it, an advance stops the clock at real time plus
// the step; kept running, the clock goes on from there with the steps added,
// until something sets it.
TEST(Clock, AnAdvanceStopsTheRealClockUnlessItIsKeptRunning) {
  const auto real = [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  };
  // A frozen clock returns the same value across a 5 ms sleep, while one that follows the real
  // clock does not.
  const auto moves = [] {
    const std::int64_t before = kst::clock::NowMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return kst::clock::NowMilliseconds() != before;
  };
  // from is read before the advance, so the frozen time (real time at the advance plus 60'000)
  // cannot be below from + 60'000.
  std::int64_t from = real();
  kst::clock::Advance(60'000);
  EXPECT_TRUE(kst::clock::IsFrozen());
  EXPECT_GE(kst::clock::NowMilliseconds(), from + 60'000);
  EXPECT_FALSE(moves());

  kst::ResetProcessState();
  kst::clock::KeepRunning(true);
  std::vector<std::int64_t> seen;
  kst::clock::AddListener([&](std::int64_t now) { seen.push_back(now); });
  from = real();
  kst::clock::Advance(60'000);
  // Both steps go into the running offset, so the clock stays unfrozen and shows real time plus
  // 61'000.
  kst::clock::Advance(1'000);
  EXPECT_FALSE(kst::clock::IsFrozen());
  EXPECT_GE(kst::clock::NowMilliseconds(), from + 61'000);
  EXPECT_TRUE(moves());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_GE(seen[1], from + 61'000);

  // Set freezes even a kept-running clock, and an advance of a frozen clock then moves it by
  // exactly the step.
  kst::clock::Set(5'000);
  EXPECT_FALSE(moves());
  kst::clock::Advance(10);
  EXPECT_EQ(kst::clock::NowMilliseconds(), 5'010);
}

TEST(Clock, ListenerMayRemoveItselfAndOthersWhileCalled) {
  kst::clock::Set(0);
  int calls = 0;
  int second = 0;
  int first = kst::clock::AddListener([&](std::int64_t) {
    ++calls;
    // first is read when the listener runs, after AddListener returned it, and second is assigned
    // before any Advance. The second listener is skipped because it is gone by its turn, and the
    // next Advance finds no listener, so calls stays 1.
    kst::clock::RemoveListener(first);
    kst::clock::RemoveListener(second);
  });
  second = kst::clock::AddListener([&](std::int64_t) { ++calls; });
  kst::clock::Advance(10);
  kst::clock::Advance(10);
  EXPECT_EQ(calls, 1);
}

// A step past the latest time the clock may show, or beyond 64 bits, moves
// nothing and calls no listener.
TEST(Clock, AnAdvancePastTheLatestTimeIsRefused) {
  const struct {
    const char* name;
    std::int64_t now, latest, step;
    bool taken;
  } rows[] = {
      {"up to the latest time", 1'000, 5'000, 4'000, true},
      {"a millisecond past it", 1'000, 5'000, 4'001, false},
      {"beyond 64 bits", 1'000, INT64_MAX, INT64_MAX, false},
      {"the largest step there is, from before 1970", -1, INT64_MAX, INT64_MAX, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The reset in each row also drops the previous row's listener, whose counter no longer
    // exists.
    kst::ResetProcessState();
    kst::clock::Set(row.now);
    // INT64_MAX is the default latest time, so SetLatest is left out for those rows.
    if (row.latest != INT64_MAX) kst::clock::SetLatest(row.latest, "the end");
    int calls = 0;
    kst::clock::AddListener([&](std::int64_t) { ++calls; });
    EXPECT_EQ(kst::clock::MostAdvance(), row.now < 0 ? INT64_MAX : row.latest - row.now);
    if (row.taken) {
      kst::clock::Advance(row.step);
      EXPECT_EQ(kst::clock::NowMilliseconds(), row.now + row.step);
      EXPECT_EQ(calls, 1);
    } else {
      EXPECT_THROW(kst::clock::Advance(row.step), std::out_of_range);
      EXPECT_EQ(kst::clock::NowMilliseconds(), row.now);
      EXPECT_EQ(calls, 0);
    }
  }
}

TEST(Clock, SetLocalIsReadBackInLocalTime) {
  ASSERT_TRUE(kst::clock::SetLocal(2023, 12, 31, 23, 59, 0));
  std::time_t now = kst::clock::Time();
  std::tm tm{};
  // localtime_r uses the same process time zone that mktime used in SetLocal, so the fields read
  // back unchanged.
  localtime_r(&now, &tm);
  EXPECT_EQ(tm.tm_year + 1900, 2023);
  EXPECT_EQ(tm.tm_mon + 1, 12);
  EXPECT_EQ(tm.tm_mday, 31);
  EXPECT_EQ(tm.tm_hour * 60 + tm.tm_min, 23 * 60 + 59);
}

}  // namespace
