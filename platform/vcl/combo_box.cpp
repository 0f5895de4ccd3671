/*
 * Keeps a combo box's current index and shown text in step. The item list is a TStrings subclass
 * whose change hooks adjust the box's item_index_, and SetItemIndex, SetText, UserSelect and
 * UserType all store index and text through Show, which fires no event. Only the user paths then
 * fire Click, Select and Change. The extended box wraps the same list in a collection of item
 * views that read and write captions through it, so captions and Items share one store.
 */
#include "platform/vcl/combo_box.h"

#include "platform/vcl/exceptions.h"

KST_VCL_CLASS_INFO(TCustomComboBox, TWinControl)
KST_VCL_CLASS_INFO(TComboBox, TCustomComboBox)
KST_VCL_CLASS_INFO(TComboExItem, TCollectionItem)
KST_VCL_CLASS_INFO(TComboExItems, TCollection)
KST_VCL_CLASS_INFO(TCustomComboBoxEx, TCustomComboBox)
KST_VCL_CLASS_INFO(TComboBoxEx, TCustomComboBoxEx)

// The combo box's items: tell the box of each change so the current item
// stays current.
class TCustomComboBox::TComboBoxStrings : public TStrings {
 public:
  explicit TComboBoxStrings(TCustomComboBox& box) : box_(box) {}

 protected:
  // An insertion at or before the current index pushes the current item down one: with current 1,
  // Insert(0, "Z") makes it 2, still "B". With no current item (-1), any non-negative index leaves
  // it at -1.
  void Inserted(int index) override {
    if (box_.item_index_ >= index) ++box_.item_index_;
  }
  // Deleting the current item drops the selection, while deleting one above it moves the index up:
  // with current 1, Delete(0) makes it 0.
  void Deleted(int index) override {
    if (index == box_.item_index_) {
      LoseCurrent();
    } else if (index < box_.item_index_) {
      --box_.item_index_;
    }
  }
  void Cleared() override { LoseCurrent(); }
  void Replaced(int index) override {
    // Calls the base SetText, not the combo's, so the index is kept as it is rather than looked up
    // again, where a duplicate text would select its first match.
    if (index == box_.item_index_) box_.TWinControl::SetText(Strings(index));
  }

 private:
  // csDropDown keeps the text as typed, but a drop-down list's text must be an item's, so it falls
  // back to "".
  void LoseCurrent() {
    box_.item_index_ = -1;
    if (box_.Style == csDropDownList) box_.TWinControl::SetText("");
  }

  TCustomComboBox& box_;
};

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), items_(std::make_unique<TComboBoxStrings>(*this)) {
  TabStop = true;
  SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox() = default;

TStrings* TCustomComboBox::Items() const { return items_.get(); }

void TCustomComboBox::Show(int index, const std::string& text) {
  item_index_ = index;
  // The base only stores the text: a combo box fires nothing for it.
  TWinControl::SetText(text);
}

void TCustomComboBox::SetItemIndex(int index) {
  // Any out-of-range index, -1 included, clears both: SetItemIndex(3) with three items gives -1
  // and "".
  if (index < 0 || index >= items_->Count()) {
    Show(-1, "");
  } else {
    Show(index, items_->Strings(index));
  }
}

void TCustomComboBox::SetText(const std::string& text) {
  // IndexOf matches whole texts, so "a" does not select "A".
  int index = items_->IndexOf(text);
  // A drop-down list refuses an unknown text without touching either the index or the text.
  if (Style == csDropDownList && index < 0) return;
  Show(index, text);
}

void TCustomComboBox::UserSelect(int index) {
  Show(index, items_->Strings(index));  // EListError before anything changes
  // Click fires OnClick; Select then fires OnSelect or, when none is set, OnChange. Picking the
  // current item again still fires both.
  Click();
  Select();
}

void TCustomComboBox::UserType(const std::string& text) {
  if (Style == csDropDownList) return;
  // Comparing before and after means typing the text already shown fires nothing, even when
  // SetText selects a matching item.
  std::string before = Text();
  SetText(text);
  if (Text() != before) Change();
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  if (OnSelect) {
    OnSelect(this);
  } else {
    Change();
  }
}

// Reads through the list at each call, so the caption always follows Items.
std::string TComboExItem::Caption() const { return items_.Strings(index_); }

void TComboExItem::SetCaption(const std::string& caption) { items_.Put(index_, caption); }

TComboExItems::TComboExItems(TStrings& items) : items_(items) {}
TComboExItems::~TComboExItems() = default;

TComboExItem* TComboExItems::GetComboItem(int index) const {
  items_.Strings(index);  // EListError outside the list
  // Views are made on demand up to the asked index, and each index keeps one view: asking for 2
  // when none exist creates views 0, 1 and 2.
  while (static_cast<int>(views_.size()) <= index)
    views_.push_back(std::make_unique<TComboExItem>(items_, static_cast<int>(views_.size())));
  return views_[static_cast<size_t>(index)].get();
}

// Appends to Items and returns the view at the new item's index.
TComboExItem* TComboExItems::Add(const std::string& caption) { return GetComboItem(items_.Add(caption)); }

TCustomComboBoxEx::TCustomComboBoxEx(TComponent* AOwner)
    : TCustomComboBox(AOwner), items_ex_(std::make_unique<TComboExItems>(*Items())) {}
TCustomComboBoxEx::~TCustomComboBoxEx() = default;
