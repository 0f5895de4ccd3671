/*
 * Keeps one process-wide State behind the clock functions. The clock is either frozen at a fixed
 * millisecond count or follows the real clock plus the steps added while it was kept running.
 * Advance checks a step against 64-bit overflow and the latest time before changing anything, then
 * calls the listeners with the new time. The process reset restores a default State. The class
 * library's timers read and subscribe to this clock through the three functions handed over during
 * static initialization.
 */
#include "platform/desktop/clock.h"

#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/process_state.h"
#include "platform/vcl/timer.h"

namespace kst::clock {
namespace {

struct State {
  // When set, the clock stands still at this value and the real clock and step are ignored.
  std::optional<std::int64_t> frozen;
  // What the advances of a running clock added to the real clock.
  std::int64_t step = 0;
  bool keep_running = false;
  std::int64_t latest = std::numeric_limits<std::int64_t>::max();
  std::string why_latest;
  // The map is ordered and ids only grow, so listeners are called in the order they were added;
  // ids start at 1 and are not reused within a State.
  std::map<int, Listener> listeners;
  int next_id = 1;
};

State& Current() {
  static State state;
  return state;
}

const bool registered = RegisterReset("clock", [] { Current() = State{}; });

std::int64_t RealMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Rounds toward negative infinity, unlike C++ division: FloorDiv(-50, 1000) gives 0 - 1 = -1, so
  // 50 ms before 1970 falls in second -1.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::int64_t NowMilliseconds() {
  const State& s = Current();
  return s.frozen ? *s.frozen : RealMilliseconds() + s.step;
}

std::time_t Time() { return static_cast<std::time_t>(FloorDiv(NowMilliseconds(), 1000)); }

void Set(std::int64_t milliseconds_since_epoch) { Current().frozen = milliseconds_since_epoch; }

bool SetLocal(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // With tm_isdst at -1, mktime decides daylight saving itself, and tzset first rereads the time
  // zone. mktime normalises out-of-range fields (month 13 becomes January of the next year); false
  // comes only from its -1.
  tm.tm_isdst = -1;
  tzset();
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  Set(static_cast<std::int64_t>(t) * 1000);
  return true;
}

void Advance(std::int64_t milliseconds) {
  State& s = Current();
  std::int64_t to = 0, step = 0;
  // All three limits are checked before any field changes, so a refused step leaves the clock
  // untouched and calls no listener.
  if (__builtin_add_overflow(NowMilliseconds(), milliseconds, &to) || to > s.latest ||
      __builtin_add_overflow(s.step, milliseconds, &step))
    throw std::out_of_range("the clock cannot advance " + std::to_string(milliseconds) + " ms: at most " +
                            std::to_string(MostAdvance()) + " ms from now");
  // A frozen clock, or a real clock not kept running, freezes at now plus the step. Only a
  // kept-running clock adds to step and goes on following real time.
  if (s.frozen || !s.keep_running)
    s.frozen = NowMilliseconds() + milliseconds;
  else
    s.step += milliseconds;
  const std::int64_t now = NowMilliseconds();
  // Listeners may add or remove listeners while being called: walk the ids
  // taken before the first call and skip any that are gone by their turn.
  std::vector<int> ids;
  for (const auto& [id, fn] : s.listeners) ids.push_back(id);
  for (int id : ids) {
    auto it = Current().listeners.find(id);
    if (it == Current().listeners.end()) continue;
    // The listener is copied before the call, so removing itself erases only the map's copy and
    // not the function being run. Listeners added during the calls are not in ids and wait for the
    // next Advance.
    Listener fn = it->second;
    fn(now);
  }
}

void SetLatest(std::int64_t milliseconds_since_epoch, std::string why) {
  Current().latest = milliseconds_since_epoch;
  Current().why_latest = std::move(why);
}

std::string WhyLatest() { return Current().why_latest; }

std::int64_t MostAdvance() {
  const std::int64_t now = NowMilliseconds();
  std::int64_t most = 0;
  if (now >= Current().latest) return 0;
  // A clock before 1970 is that much further from the largest time.
  return __builtin_sub_overflow(Current().latest, now, &most) ? std::numeric_limits<std::int64_t>::max() : most;
}

void KeepRunning(bool running) { Current().keep_running = running; }

bool IsFrozen() { return Current().frozen.has_value(); }

int AddListener(Listener listener) {
  State& s = Current();
  int id = s.next_id++;
  s.listeners[id] = std::move(listener);
  return id;
}

void RemoveListener(int id) { Current().listeners.erase(id); }

}  // namespace kst::clock

namespace kst::clock {
namespace {
// The class library's timers run on this clock.
const bool installed = (vcl::InstallTimerClock({&NowMilliseconds, &AddListener, &RemoveListener}), true);
}  // namespace
}  // namespace kst::clock
