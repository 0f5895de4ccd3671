// Stand-in for the class library's combo boxes, TCustomComboBox and
// TComboBox: a list of items (Items) and the text shown (Text), with the
// index of the current item (ItemIndex, -1 for none).
//
// Events, as on the home platform: setting ItemIndex or Text from code, and
// changing Items, fire nothing. Only the user does:
// - UserSelect(i), picking an item from the list: the item becomes current,
//   then OnClick, then OnSelect when set, else OnChange (also when the item
//   picked was already current);
// - UserType(text), typing into the edit part (not in csDropDownList): the
//   text as typed, then OnChange when it changed.
//
// Text and index stay in step:
// - SetItemIndex(i) shows item i; -1, or an index outside the list, selects
//   nothing and shows "";
// - SetText(t) and UserType select the first item whose text is exactly t,
//   or none (index -1) while still showing t. In csDropDownList the text can
//   only be an item's: a text that no item has changes nothing;
// - adding or removing items keeps the current item current (its index
//   moves); removing it, or Clear, leaves no item current; csDropDown keeps
//   the text shown, csDropDownList shows "".
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/notify_event.h"
#include "platform/vcl/strings.h"
#include "platform/vcl/win_control.h"

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TCustomComboBox : public TWinControl {
  KST_VCL_CLASS(TCustomComboBox)

  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  TStrings* Items() const;
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int index);
  void SetText(const std::string& text) override;

  TComboBoxStyle Style = csDropDown;

  // EListError when index is not an item's.
  void UserSelect(int index);
  void UserType(const std::string& text);

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;

 protected:
  // Fires OnChange.
  virtual void Change();
  // Fires OnSelect when set, otherwise Change.
  virtual void Select();

 private:
  class TComboBoxStrings;

  void Show(int index, const std::string& text);

  std::unique_ptr<TComboBoxStrings> items_;
  int item_index_ = -1;
};

class TComboBox : public TCustomComboBox {
  KST_VCL_CLASS(TComboBox)

  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};
