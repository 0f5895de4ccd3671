#include "platform/vcl/timer.h"

#include <exception>

#include "platform/vcl/application.h"

KST_VCL_CLASS_INFO(TTimer, TComponent)

namespace {

constinit kst::vcl::TimerClock installed_clock;

std::int64_t Now() { return installed_clock.now ? installed_clock.now() : 0; }

}  // namespace

namespace kst::vcl {
void InstallTimerClock(const TimerClock& clock) { installed_clock = clock; }
}  // namespace kst::vcl

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  if (installed_clock.add_listener) listener_ = installed_clock.add_listener([this](std::int64_t now) { Tick(now); });
  Arm();
}

TTimer::~TTimer() {
  if (installed_clock.remove_listener) installed_clock.remove_listener(listener_);
}

void TTimer::SetInterval(int milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  Arm();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Arm();
}

void TTimer::Arm() {
  armed_ = enabled_ && interval_ > 0;
  if (armed_) due_ = Now() + interval_;
}

void TTimer::Tick(std::int64_t now) {
  if (!armed_ || now < due_) return;
  due_ = now + interval_;
  // As every event of the message loop: an exception of the handler is
  // shown by the application and goes no further.
  if (OnTimer) Application->RunHandler([this] { OnTimer(this); }, this, "OnTimer");
}
