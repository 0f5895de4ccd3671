/*
 * Implements a control's parent link, font inheritance, screen position and user clicks. Each
 * parent change calls the parent's Link and Unlink, which keep its Controls list.
 */
#include "platform/vcl/control.h"

#include "platform/vcl/exceptions.h"
#include "platform/vcl/win_control.h"

KST_VCL_CLASS_INFO(TControl, TComponent)

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), font_(std::make_unique<TFont>()) {}

TControl::~TControl() {
  if (parent_ != nullptr) parent_->Unlink(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // Walking up from the new parent finds this when the move would close a loop; the throw comes
  // before any change.
  for (TControl* p = parent; p != nullptr; p = p->parent_) {
    if (p == this) throw EInvalidOperation("A control cannot have itself or one of its children as its parent");
  }
  if (parent_ != nullptr) parent_->Unlink(this);
  if (parent != nullptr) parent->Link(this);
  // Runs after the move, so the font is copied from the new parent.
  if (parent_font_ && parent_ != nullptr) font_->Assign(*parent_->Font());
}

void TControl::SetParentFont(bool value) {
  parent_font_ = value;
  if (value && parent_ != nullptr) font_->Assign(*parent_->Font());
}

TPoint TControl::ClientToScreen(TPoint point) const {
  // A control at (10, 5) in a panel at (20, 30) in a form at (100, 100) maps (0, 0) to (130, 135).
  for (const TControl* c = this; c != nullptr; c = c->parent_) {
    point.x += c->left_;
    point.y += c->top_;
  }
  return point;
}

void TControl::UserClick() {
  if (!visible_ || !enabled_) return;
  if (OnMouseDown) OnMouseDown(this, mbLeft, 0, width_ / 2, height_ / 2);
  Click();
}

void TControl::UserDoubleClick() {
  if (!visible_ || !enabled_) return;
  if (OnDblClick) OnDblClick(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void TControl::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  TextChanged();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
