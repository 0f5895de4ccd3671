// Stand-in for the class library's status bar (TCustomStatusBar,
// TStatusBar) and tool bar (TToolBar, TToolButton).
//
// The status bar keeps every SimpleText it was given (History), so tests can
// read what a window showed while it worked, not only what is left.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/win_control.h"

class TCustomStatusBar : public TWinControl {
  KST_VCL_CLASS(TCustomStatusBar)
  explicit TCustomStatusBar(TComponent* AOwner) : TWinControl(AOwner) { Align = alBottom; }

  const std::string& SimpleText() const { return simple_text_; }
  void SetSimpleText(const std::string& text) {
    simple_text_ = text;
    history_.push_back(text);
  }
  const std::vector<std::string>& History() const { return history_; }

  bool SimplePanel = false;

 private:
  std::string simple_text_;
  std::vector<std::string> history_;
};

class TStatusBar : public TCustomStatusBar {
  KST_VCL_CLASS(TStatusBar)
  explicit TStatusBar(TComponent* AOwner) : TCustomStatusBar(AOwner) {}
};

class TToolBar : public TWinControl {
  KST_VCL_CLASS(TToolBar)
  explicit TToolBar(TComponent* AOwner) : TWinControl(AOwner) { Align = alTop; }
};

// A button of a tool bar; its text is its Caption.
class TToolButton : public TControl {
  KST_VCL_CLASS(TToolButton)
  explicit TToolButton(TComponent* AOwner) : TControl(AOwner) {}
};
