/*
 * Keeps one tracking balloon per object. The constructor makes a stopped timer and the tooltip
 * window. Show swaps the single tool's text and title, places the balloon at the control's centre,
 * activates it and starts the timer anew; the timer's tick calls Hide. The tooltip is handed
 * pointers into text_ and title_, so those members hold the strings between shows. Each balloon
 * shown is also passed to the desktop along with its hide time in milliseconds.
 */
#include "ui/balloon_tip.h"

#include "core/qv_system_info.h"
#include "core/utility_message_box.h"
#include "platform/desktop/desktop.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/timer.h"
#include "platform/win32/window_messages.h"

namespace {

const char kUndefinedError[] = "undefined error";

LPARAM ToolParam(TOOLINFOA& tool) { return reinterpret_cast<LPARAM>(&tool); }

}  // namespace

// The timer stays disabled until a Show, so no tick can hide anything before then.
BalloonTip::BalloonTip() : timer_(std::make_unique<TTimer>(nullptr)) {
  timer_->SetEnabled(false);
  timer_->OnTimer = TNotifyEvent(this, &BalloonTip::HideTimer);
  CreateTipWindow(nullptr);
}

BalloonTip::~BalloonTip() {
  Hide();
  timer_.reset();
  // The tooltip window goes with its owner, not with the thread.
  if (tip_window_ != nullptr) DestroyWindow(tip_window_);
}

void BalloonTip::CreateTipWindow(HWND window) {
  tip_window_ = CreateWindowExA(0, "tooltips_class32", "", WS_POPUP | TTS_BALLOON | TTS_CLOSE, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  SendMessageA(tip_window_, TTM_SETMAXTIPWIDTH, 0, 200);
  tool_ = TOOLINFOA{};
  tool_.cbSize = 48;
  // TTF_TRACK means the balloon appears and moves only through TTM_TRACKACTIVATE and
  // TTM_TRACKPOSITION, never on mouse hover; TTF_IDISHWND makes uId a window handle, hence the
  // cast below.
  tool_.uFlags = TTF_IDISHWND | TTF_TRACK;
  tool_.hwnd = window;
  tool_.uId = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(window));
}

void BalloonTip::Show(const std::string& text, const std::string& title, int icon, TWinControl* control) {
  if (QVUtil::GetWindowsVersion() < 510) {
    if (icon == TTI_INFO) {
      Utility::ShowMessage(text, nullptr, title);
    } else {
      Utility::ShowErrorBox(text, nullptr, title);
    }
    return;
  }
  // A balloon that is still up is taken down first, so a second Show replaces it at once.
  if (shown_) {
    SendMessageA(tip_window_, TTM_TRACKACTIVATE, FALSE, ToolParam(tool_));
    shown_ = false;
  }
  // Removing and re-adding the tool is how the new text reaches the tooltip. An empty text becomes
  // kUndefinedError, whose 15 bytes give 3000 + 450 = 3450 ms.
  SendMessageA(tip_window_, TTM_DELTOOLA, 0, ToolParam(tool_));
  text_ = text.empty() ? std::string(kUndefinedError) : text;
  title_ = title;
  tool_.lpszText = text_.data();
  SendMessageA(tip_window_, TTM_ADDTOOLA, 0, ToolParam(tool_));
  SendMessageA(tip_window_, TTM_SETTITLEA, static_cast<WPARAM>(icon), reinterpret_cast<LPARAM>(title_.c_str()));
  if (BackColour != 0) SendMessageA(tip_window_, TTM_SETTIPBKCOLOR, BackColour, 0);
  if (TextColour != 0) SendMessageA(tip_window_, TTM_SETTIPTEXTCOLOR, TextColour, 0);
  TPoint point;
  if (control != nullptr) point = control->ClientToScreen(TPoint{control->Width() / 2, control->Height() / 2});
  // x goes in the low word and y in the high word; the mask keeps a negative x, such as on a
  // monitor left of the main one, as its 16-bit pattern.
  const LPARAM position = static_cast<LPARAM>((static_cast<std::uint32_t>(point.x) & 0xFFFFu) |
                                              ((static_cast<std::uint32_t>(point.y) & 0xFFFFu) << 16));
  SendMessageA(tip_window_, TTM_TRACKPOSITION, 0, position);
  SendMessageA(tip_window_, TTM_TRACKACTIVATE, TRUE, ToolParam(tool_));
  // The length is taken after the empty-text substitution, so it counts the text actually shown.
  SetDuration(text_.size());
  shown_ = true;
  // Turning the timer off and then on lets a replaced balloon get its whole new interval rather
  // than what was left of the old one.
  timer_->SetEnabled(false);
  timer_->SetEnabled(true);

  kst::desktop::BalloonShown shown;
  if (control != nullptr) {
    if (const TCustomForm* form = GetParentForm(control)) shown.window = form->Name();
    shown.control = control->Name();
  }
  shown.title = title_;
  shown.text = text_;
  shown.icon = icon;
  shown.hide_ms = Duration();
  kst::desktop::ShowBalloon(shown);
}

void BalloonTip::Hide() {
  // A second Hide, whether from the timer tick or the destructor, does nothing.
  if (!shown_) return;
  SendMessageA(tip_window_, TTM_TRACKACTIVATE, FALSE, ToolParam(tool_));
  shown_ = false;
  timer_->SetEnabled(false);
}

void BalloonTip::SetDuration(std::size_t length) {
  // 40 bytes give 3000 + 1200 = 4200 ms; 11 bytes give 3330 ms.
  timer_->SetInterval(length <= 10 ? 3000 : static_cast<int>(3000 + 30 * length));
}

int BalloonTip::Duration() const { return timer_->Interval(); }

void BalloonTip::HideTimer(TObject*) { Hide(); }

void BalloonTip::Focus(TWinControl* control) {
  if (control == nullptr) return;
  try {
    if (control->CanFocus()) control->SetFocus();
  } catch (...) {
    // The balloon is shown all the same; a control that cannot take the
    // focus is only pointed at.
  }
}

void BalloonTip::ShowInfo(TWinControl* control, const std::string& text) {
  Focus(control);
  Show(text, "", TTI_INFO, control);
}

void BalloonTip::ShowError(TWinControl* control, const std::string& text) {
  Focus(control);
  Show(text, "", TTI_ERROR, control);
}
