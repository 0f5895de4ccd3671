// Stand-in for the class library's TWinControl: a control that holds other
// controls (forms, panels) and that edits, combo boxes and list views are.
//
// Controls lists the controls whose Parent is this one, in the order they
// were put in. Deleting a window control first deletes the controls it holds,
// the last first, whoever owns them (each leaves its owner's Components), and
// then, as every component, the components it owns.
#pragma once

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

 private:
  friend class TControl;
  void Link(TControl* control);
  void Unlink(TControl* control);

  std::vector<TControl*> controls_;
};
