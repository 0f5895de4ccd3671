// Stand-in for the class library's menus (TMenu, TMainMenu, TPopupMenu,
// TMenuItem) and actions (TActionList, TAction).
//
// A menu item is a component (owned, as designed, by the form) and a node
// of its menu: Add puts an item under another. UserClick fires OnClick of an
// enabled and visible item. An action's Execute fires OnExecute.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/component.h"
#include "platform/vcl/notify_event.h"

class TMenuItem : public TComponent {
  KST_VCL_CLASS(TMenuItem)
  explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
  ~TMenuItem() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }

  void Add(TMenuItem* item);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const;
  TMenuItem* Parent() const { return parent_; }

  void UserClick() {
    if (Enabled && Visible && OnClick) OnClick(this);
  }

  std::string Hint;
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false;
  TNotifyEvent OnClick;

 private:
  std::string caption_;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
};

class TMenu : public TComponent {
  KST_VCL_CLASS(TMenu)
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;

  // The root of the menu's items (not a component of anyone).
  TMenuItem* Items() const { return root_; }

 private:
  TMenuItem* root_;
};

class TMainMenu : public TMenu {
  KST_VCL_CLASS(TMainMenu)
  explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
};

class TPopupMenu : public TMenu {
  KST_VCL_CLASS(TPopupMenu)
  explicit TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}
};

class TActionList : public TComponent {
  KST_VCL_CLASS(TActionList)
  explicit TActionList(TComponent* AOwner) : TComponent(AOwner) {}
};

class TAction : public TComponent {
  KST_VCL_CLASS(TAction)
  explicit TAction(TComponent* AOwner) : TComponent(AOwner) {}

  bool Execute() {
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
  }

  std::string Caption;
  std::string Hint;
  bool Enabled = true;
  TActionList* ActionList = nullptr;
  TNotifyEvent OnExecute;
};
