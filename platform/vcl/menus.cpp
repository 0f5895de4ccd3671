/*
 * Builds menu trees out of items that link both ways, with a parent pointer up and an items_ list
 * down. Add and the destructor keep this rule: an item with a parent is in that parent's list
 * exactly once. A menu owns an ownerless root item and deletes it.
 */
#include "platform/vcl/menus.h"

#include <algorithm>

#include "platform/vcl/exceptions.h"

KST_VCL_CLASS_INFO(TMenuItem, TComponent)
KST_VCL_CLASS_INFO(TMenu, TComponent)
KST_VCL_CLASS_INFO(TMainMenu, TMenu)
KST_VCL_CLASS_INFO(TPopupMenu, TMenu)
KST_VCL_CLASS_INFO(TActionList, TComponent)
KST_VCL_CLASS_INFO(TAction, TComponent)

TMenuItem::~TMenuItem() {
  // Children are detached, not deleted, so they outlive a deleted parent with no parent.
  for (TMenuItem* item : items_) item->parent_ = nullptr;
  if (parent_ != nullptr) {
    auto& siblings = parent_->items_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
}

void TMenuItem::Add(TMenuItem* item) {
  // Adding null, or an item already under this parent, changes nothing, so no duplicate enters the
  // list.
  if (item == nullptr || item->parent_ == this) return;
  // An item under another parent is moved: it leaves that list first.
  if (item->parent_ != nullptr) {
    auto& siblings = item->parent_->items_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), item));
  }
  items_.push_back(item);
  item->parent_ = this;
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError::OutOfBounds(index);
  return items_[static_cast<size_t>(index)];
}

// The root has no owner, so the menu deletes it itself.
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), root_(new TMenuItem(nullptr)) {}

TMenu::~TMenu() { delete root_; }
