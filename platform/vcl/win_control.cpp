#include "platform/vcl/win_control.h"

#include <algorithm>
#include <string>

#include "platform/vcl/exceptions.h"

KST_VCL_CLASS_INFO(TWinControl, TControl)

TWinControl::~TWinControl() {
  while (!controls_.empty()) {
    TControl* last = controls_.back();
    controls_.pop_back();
    last->parent_ = nullptr;
    delete last;
  }
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) throw EListError::OutOfBounds(index);
  return controls_[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
  if (control != nullptr) control->SetParent(this);
}

void TWinControl::RemoveControl(TControl* control) {
  if (control != nullptr && control->parent_ == this) control->SetParent(nullptr);
}

void TWinControl::Link(TControl* control) {
  controls_.push_back(control);
  control->parent_ = this;
}

void TWinControl::Unlink(TControl* control) {
  controls_.erase(std::find(controls_.begin(), controls_.end(), control));
  control->parent_ = nullptr;
}
