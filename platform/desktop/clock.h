// Stand-in: the desktop's clock, virtual so that tests and scripts decide
// what time it is.
//
// Until something sets it, the clock follows the machine's real clock. Once a
// test sets it (Set, SetLocal), it stands still and moves only when Advance is
// called; every advance notifies the listeners (the class library's timers
// and the desktop's script hook here), so a timer fires exactly when the
// script moves time past it. An Advance of a clock that follows the real
// clock stops it there too, unless the clock is told to keep running (a
// person drives the desktop: a window left open must not stand at the time
// of its last step). Times are milliseconds since 1970-01-01 00:00:00 UTC;
// SetLocal reads its fields in the process's time zone, as the C library's
// local-time conversion does. The reset makes the clock follow the real clock
// again, stopping at its next advance, and drops every listener.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace kst::clock {

// The current time in milliseconds since the epoch.
std::int64_t NowMilliseconds();

// The current time in whole seconds since the epoch (what C's time() gives).
std::time_t Time();

// Stops the clock at the given time.
void Set(std::int64_t milliseconds_since_epoch);

// Stops the clock at a local date and time (month 1..12); false when the
// fields do not make a time.
bool SetLocal(int year, int month, int day, int hour, int minute, int second);

// Moves the clock forward (a negative step moves it back) and then calls the
// listeners. A clock that still follows the real clock stops at real time
// plus the step, or, when kept running, follows the real clock from then on
// with every step taken added. A step that would take the clock past its
// latest time (SetLatest), or beyond what 64 bits hold, throws
// std::out_of_range and moves nothing.
void Advance(std::int64_t milliseconds);

// The latest time the clock may show (by default the largest of 64 bits),
// and why, in words, for a step refused: whoever knows what a date can show
// sets it. MostAdvance is the largest step Advance takes now (0 when the
// clock is at or past its latest time).
void SetLatest(std::int64_t milliseconds_since_epoch, std::string why);
std::int64_t MostAdvance();
// The reason SetLatest gave; "" while none was set.
std::string WhyLatest();

// Whether an Advance leaves a clock that follows the real clock running
// (true) or stops it (false, the default). A stopped clock stays stopped.
void KeepRunning(bool running);

// True once the clock was set, or advanced while not kept running (it no
// longer follows real time).
bool IsFrozen();

// A listener is called after every Advance with the new time. The id returned
// removes it; a listener may remove itself or others while being called.
using Listener = std::function<void(std::int64_t now_milliseconds)>;
int AddListener(Listener listener);
void RemoveListener(int id);

}  // namespace kst::clock
