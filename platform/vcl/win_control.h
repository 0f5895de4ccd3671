// Stand-in for the class library's TWinControl: a control that holds other
// controls (forms, panels) and that edits, combo boxes and list views are.
//
// Controls lists the controls whose Parent is this one, in the order they
// were put in. Deleting a window control first deletes the controls it holds,
// the last first, whoever owns them (each leaves its owner's Components), and
// then, as every component, the components it owns.
//
// Focus lives in the control's form (its ActiveControl). CanFocus: the
// control and each parent below the form are visible and enabled, and there
// is a form. SetFocus raises EInvalidOperation when the control cannot take
// the focus; on the control that has it, it does nothing; otherwise the
// control that had it gets OnExit and this one OnEnter. SelectNext moves the
// focus to the next (or previous) control inside this one in tab order
// (TabOrder among siblings, depth first), wrapping at the end, skipping
// controls that cannot take the focus and, when asked, those without
// TabStop.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/control.h"

class TWinControl : public TControl {
  KST_VCL_CLASS(TWinControl)

  explicit TWinControl(TComponent* AOwner) : TControl(AOwner) {}
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  // EListError when index is outside 0 .. ControlCount() - 1.
  TControl* Controls(int index) const;

  // control->SetParent(this), and back to no parent when it is held here.
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  bool CanFocus() const;
  void SetFocus();
  bool Focused() const;
  void SelectNext(TWinControl* current, bool forward, bool check_tab_stop);

  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int order) { tab_order_ = order; }
  bool TabStop = false;
  std::string ImeName;

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  friend class TCustomForm;
  virtual void DoEnter() {
    if (OnEnter) OnEnter(this);
  }
  virtual void DoExit() {
    if (OnExit) OnExit(this);
  }

 private:
  friend class TControl;
  void TabList(std::vector<TWinControl*>& list) const;

  int tab_order_ = 0;
  void Link(TControl* control);
  void Unlink(TControl* control);

  std::vector<TControl*> controls_;
};
