/*
 * Keeps each window control's children and their parent pointers in step, with Link and Unlink as
 * the only writers. Focus goes through the parent form: CanFocus walks up to it, and SelectNext
 * walks the depth-first tab list circularly from the current control.
 */
#include "platform/vcl/win_control.h"

#include <algorithm>
#include <string>

#include "platform/vcl/exceptions.h"
#include "platform/vcl/forms.h"

KST_VCL_CLASS_INFO(TWinControl, TControl)

TWinControl::~TWinControl() {
  // Each child's parent is cleared before its Free, so it is already detached from this shrinking
  // list.
  while (!controls_.empty()) {
    TControl* last = controls_.back();
    controls_.pop_back();
    last->parent_ = nullptr;
    last->Free();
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
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    int order = 0;
    // A new window child's tab order is the number of window children already here; the third gets
    // 2, and graphic children are not counted.
    for (TControl* c : controls_) order += dynamic_cast<TWinControl*>(c) != nullptr;
    win->tab_order_ = order;
  }
  controls_.push_back(control);
  control->parent_ = this;
}

void TWinControl::Unlink(TControl* control) {
  controls_.erase(std::find(controls_.begin(), controls_.end(), control));
  control->parent_ = nullptr;
}

bool TWinControl::CanFocus() const {
  const TCustomForm* form = GetParentForm(this);
  if (form == nullptr) return false;
  // The walk stops before the form, so the form's own Visible and Enabled are not checked.
  for (const TControl* c = this; c != nullptr && c != form; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  GetParentForm(this)->FocusControl(this);
}

bool TWinControl::Focused() const {
  const TCustomForm* form = GetParentForm(this);
  return form != nullptr && form->ActiveControl() == this;
}

void TWinControl::TabList(std::vector<TWinControl*>& list) const {
  std::vector<TWinControl*> children;
  for (TControl* c : controls_)
    if (auto* win = dynamic_cast<TWinControl*>(c)) children.push_back(win);
  std::stable_sort(children.begin(), children.end(),
                   [](const TWinControl* a, const TWinControl* b) { return a->tab_order_ < b->tab_order_; });
  for (TWinControl* child : children) {
    list.push_back(child);
    child->TabList(list);
  }
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool check_tab_stop) {
  std::vector<TWinControl*> list;
  TabList(list);
  if (list.empty()) return;
  const int n = static_cast<int>(list.size());
  int at = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
  // Example with n = 4 and current not listed: forward starts at -1, so step 1 picks index 0;
  // backward starts at 4, so it picks 3.
  if (at == n) at = forward ? -1 : n;
  for (int step = 1; step <= n; ++step) {
    // Adding n before the second modulo keeps a backward step non-negative: at 0, one step back
    // gives (-1 % 4 + 4) % 4 = 3.
    TWinControl* candidate = list[static_cast<size_t>(((at + (forward ? step : -step)) % n + n) % n)];
    // Meeting the current control again means a full lap found nothing else.
    if (candidate == current) break;
    if (candidate->CanFocus() && (!check_tab_stop || candidate->TabStop)) {
      candidate->SetFocus();
      return;
    }
  }
}
