// Stand-in for the class library's TTimer, on the desktop's virtual clock
// (platform/desktop/clock.h).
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
