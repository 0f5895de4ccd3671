// Stand-in for the class library's TTimer, on the clock of the desktop the
// class library runs on: the headless desktop installs its virtual clock
// (platform/desktop/clock.h) when the platform is loaded
// (kst::vcl::InstallTimerClock below); with none installed the time stands
// at 0 and no timer fires.
//
// A timer runs while Enabled and Interval > 0. Starting it (Enabled set to
// true, or a new Interval while enabled) arms it Interval milliseconds from
// the clock's now. When the clock is advanced to or past the armed time,
// OnTimer fires once, the home platform's timer messages being coalesced,
// and the timer is armed again from the new now. Interval 0 or Enabled
// false stops it; a handler may stop or restart its own timer. An exception
// of the handler goes to the application's exception box.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/vcl/component.h"
#include "platform/vcl/notify_event.h"

class TTimer : public TComponent {
  KST_VCL_CLASS(TTimer)
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  TNotifyEvent OnTimer;

 private:
  void Arm();
  void Tick(std::int64_t now);

  int interval_ = 1000;
  bool enabled_ = true;
  bool armed_ = false;
  std::int64_t due_ = 0;
  int listener_ = 0;
};

namespace kst::vcl {

// The time timers run on, in milliseconds: what it is now, and a listener
// called after every move of it (the id returned removes it).
struct TimerClock {
  std::int64_t (*now)() = nullptr;
  int (*add_listener)(std::function<void(std::int64_t now)> listener) = nullptr;
  void (*remove_listener)(int id) = nullptr;
};
// Timers made afterwards run on this clock. An empty one puts back none.
void InstallTimerClock(const TimerClock& clock);

}  // namespace kst::vcl
