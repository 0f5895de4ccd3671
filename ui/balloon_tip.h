// BalloonTip: a balloon that points at a control and closes itself after a
// few seconds; the windows show input errors and short notices this way
// instead of a message box. It shows its text unchanged (callers localise).
//
// One tooltip window per object, created with it and destroyed with it. On a
// system older than Windows XP (version below 510) there are no balloons:
// Show puts up a plain message box instead (information: OK only; any other
// icon: the error box) and changes nothing else.
//
// A balloon stays 3000 ms when its text has 10 bytes or fewer, else
// 3000 + 30 ms per byte; a second Show replaces the first at once and
// restarts the time. Each balloon shown is also recorded on the desktop.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/tool_tips.h"

class TObject;
class TTimer;
class TWinControl;

class BalloonTip {
 public:
  BalloonTip();
  ~BalloonTip();
  BalloonTip(const BalloonTip&) = delete;
  BalloonTip& operator=(const BalloonTip&) = delete;

  void CreateTipWindow(HWND window);
  // icon: 1 information, 3 error.
  void Show(const std::string& text, const std::string& title, int icon, TWinControl* control);
  void Hide();
  void SetDuration(std::size_t length);
  // Focus the control when it can take it, then Show with no title.
  void ShowInfo(TWinControl* control, const std::string& text);
  void ShowError(TWinControl* control, const std::string& text);

  bool Shown() const { return shown_; }
  HWND TipWindow() const { return tip_window_; }
  int Duration() const;

  // Colours sent before each show when not 0 (0: the system's).
  DWORD BackColour = 0;
  DWORD TextColour = 0;

 private:
  void HideTimer(TObject* sender);
  void Focus(TWinControl* control);

  TOOLINFOA tool_{};
  bool shown_ = false;
  HWND tip_window_ = nullptr;
  std::unique_ptr<TTimer> timer_;
  std::string text_;
  std::string title_;
};
