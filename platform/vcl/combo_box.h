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
//   the text shown, csDropDownList shows ""; replacing the current item's
//   text (Items()->Put) shows the new text.
//
// TComboBoxEx adds ItemsEx, the items as a collection whose items have a
// Caption; it is a view of Items: the same count, and a caption written is
// the item's text (and the shown text when the item is current).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/collection.h"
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

class TComboExItem : public TCollectionItem {
  KST_VCL_CLASS(TComboExItem)
  TComboExItem(TStrings& items, int index) : items_(items), index_(index) {}

  std::string Caption() const;
  void SetCaption(const std::string& caption);

 private:
  TStrings& items_;
  int index_;
};

class TComboExItems : public TCollection {
  KST_VCL_CLASS(TComboExItems)
  explicit TComboExItems(TStrings& items);
  ~TComboExItems() override;

  int GetCount() const override { return items_.Count(); }
  // EListError outside the list.
  TComboExItem* GetComboItem(int index) const;
  TComboExItem* Add(const std::string& caption);

 private:
  TStrings& items_;
  mutable std::vector<std::unique_ptr<TComboExItem>> views_;
};

class TCustomComboBoxEx : public TCustomComboBox {
  KST_VCL_CLASS(TCustomComboBoxEx)
  explicit TCustomComboBoxEx(TComponent* AOwner);
  ~TCustomComboBoxEx() override;

  TComboExItems* ItemsEx() const { return items_ex_.get(); }

 private:
  std::unique_ptr<TComboExItems> items_ex_;
};

class TComboBoxEx : public TCustomComboBoxEx {
  KST_VCL_CLASS(TComboBoxEx)
  explicit TComboBoxEx(TComponent* AOwner) : TCustomComboBoxEx(AOwner) {}
};
