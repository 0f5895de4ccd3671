#include "platform/vcl/timer.h"

#include <exception>

#include "platform/vcl/application.h"

#include "platform/desktop/clock.h"

KST_VCL_CLASS_INFO(TTimer, TComponent)

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  listener_ = kst::clock::AddListener([this](std::int64_t now) { Tick(now); });
  Arm();
}

TTimer::~TTimer() { kst::clock::RemoveListener(listener_); }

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
  if (armed_) due_ = kst::clock::NowMilliseconds() + interval_;
}

void TTimer::Tick(std::int64_t now) {
  if (!armed_ || now < due_) return;
  due_ = now + interval_;
  // As every event of the message loop: an exception of the handler is
  // shown by the application and goes no further.
  if (OnTimer) Application->RunHandler([this] { OnTimer(this); }, this, "OnTimer");
}
