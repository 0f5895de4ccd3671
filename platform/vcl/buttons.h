// Stand-in for the class library's buttons and their kin: TButtonControl,
// TButton, TBitBtn, TSpeedButton, TCheckBox, TRadioButton.
//
// Clicks (TControl::UserClick, or Click from code through the control):
// - a button fires OnClick and then, when its ModalResult is not mrNone,
//   puts it into its form's ModalResult (which ends a modal loop);
// - a check box toggles and a radio button becomes checked.
// Checked, from code or by a click, fires OnClick whenever the state
// changes (the home library's rule); setting the state it has fires nothing.
// A radio button that becomes checked unchecks the other radio buttons of
// the same parent; only the one that became checked fires OnClick.
#pragma once

#include "platform/vcl/win_control.h"

// The common base of push, check and radio buttons, as in the home library.
// It keeps the checked state that a check box and a radio button publish
// (a push button does not): SetChecked to another state than the one it has
// changes it and runs CheckedChanged, which by default fires OnClick.
class TButtonControl : public TWinControl {
  KST_VCL_CLASS(TButtonControl)

 protected:
  explicit TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  virtual void CheckedChanged();
  // Clears the state without any event.
  void ClearChecked() { checked_ = false; }

 private:
  bool checked_ = false;
};

class TButton : public TButtonControl {
  KST_VCL_CLASS(TButton)

  explicit TButton(TComponent* AOwner);

  int ModalResult = 0;
  bool Default = false;  // Enter on the form clicks it
  bool Cancel = false;   // Esc on the form clicks it

 protected:
  void Click() override;
};

class TBitBtn : public TButton {
  KST_VCL_CLASS(TBitBtn)
  explicit TBitBtn(TComponent* AOwner) : TButton(AOwner) {}
};

// A button drawn on its parent: not a window control, never focused.
class TSpeedButton : public TControl {
  KST_VCL_CLASS(TSpeedButton)
  explicit TSpeedButton(TComponent* AOwner) : TControl(AOwner) {}

  bool Down = false;
};

class TCheckBox : public TButtonControl {
  KST_VCL_CLASS(TCheckBox)

  explicit TCheckBox(TComponent* AOwner);

  using TButtonControl::Checked;
  using TButtonControl::SetChecked;

 protected:
  void Click() override;
};

class TRadioButton : public TButtonControl {
  KST_VCL_CLASS(TRadioButton)

  explicit TRadioButton(TComponent* AOwner);

  using TButtonControl::Checked;
  using TButtonControl::SetChecked;

 protected:
  void Click() override;
  void CheckedChanged() override;
};
