// Stand-in for the class library's list view (TListView, report style) with
// its columns (TListColumns of TListColumn) and rows (TListItems of
// TListItem: a Caption for the first column, SubItems for the others, a
// Selected flag).
//
// A row's SubItems are held packed (TListSubItems): one block of the row
// holds every text, each after its length, so a list of many rows costs one
// block a row and not a list of texts with a block for every long one. The
// calls the class library's TStrings gives them (Count, Strings, Add, Clear,
// SetCapacity) read and do as there; Strings hands a text out by value.
//
// Selection events, as on the home platform: OnSelectItem(Sender, Item,
// Selected) fires once for every row whose selection changes, whether code
// changes it (Item->SetSelected, SelectAll, ClearSelection) or a user does
// (UserSelectRows: exactly the rows given end up selected, a single row
// unless MultiSelect). Deleting rows (Delete, Clear) fires nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/collection.h"
#include "platform/vcl/std_controls.h"
#include "platform/vcl/strings.h"

class TListView;
class TListItem;

using TLVSelectItemEvent = TClosure<TObject*, TListItem*, bool>;

class TListColumn : public TCollectionItem {
  KST_VCL_CLASS(TListColumn)
  TListColumn() = default;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }

  int Width = 50;
  int MaxWidth = 0;
  TAlignment Alignment = taLeftJustify;
  int Tag = 0;

 private:
  std::string caption_;
};

class TListColumns : public TCollection {
  KST_VCL_CLASS(TListColumns)
  TListColumns() = default;

  int GetCount() const override { return static_cast<int>(columns_.size()); }
  TListColumn* Add();
  // EListError outside the list.
  TListColumn* GetItem(int index) const;
  TListColumn* Items(int index) const { return GetItem(index); }
  void Clear() { columns_.clear(); }

 private:
  std::vector<std::unique_ptr<TListColumn>> columns_;
};

// The texts of a row's columns after the first. Indexes count from 0; an
// index outside the list raises EListError. Texts are bytes: any byte (NUL
// too), any length (a row's texts together under 4 GB: std::length_error
// past that).
class TListSubItems {
 public:
  TListSubItems() = default;
  TListSubItems(const TListSubItems&) = delete;
  TListSubItems& operator=(const TListSubItems&) = delete;

  int Count() const { return count_; }
  std::string Strings(int index) const { return std::string(View(index)); }
  std::string operator[](int index) const { return Strings(index); }
  // The text in place: valid until the row's texts next change.
  std::string_view View(int index) const;

  // Returns the new text's index. The bytes are copied into the row's block
  // once; a block made again (more texts than the room set) moves the texts
  // held so far.
  int Add(std::string_view text);
  // Every text goes, and the row's block with them.
  void Clear();
  // Room for `count` more texts of `bytes` bytes together, so that adding
  // them makes no block again (the class library's Capacity, told the
  // bytes as well since they are held in the row).
  void SetCapacity(int count, std::size_t bytes = 0);

 private:
  // The block made again with room for `more` bytes after the texts held
  // (`at_least` bytes in all, when that is more), the texts moved into it;
  // answers the old block.
  std::unique_ptr<char[]> Grow(std::size_t more, std::size_t at_least);

  // Each text: its length, 7 bits a byte, low bits first, the top bit set
  // on every byte but the last; then its bytes.
  std::unique_ptr<char[]> block_;
  std::uint32_t used_ = 0;
  std::uint32_t room_ = 0;
  int count_ = 0;
};

class TListItem : public TPersistent {
  KST_VCL_CLASS(TListItem)
  explicit TListItem(TListView& owner);

  std::string Caption;
  TListSubItems* SubItems() const { return &sub_items_; }
  bool Selected() const { return selected_; }
  void SetSelected(bool selected);
  int Index() const;
  void* Data = nullptr;

 private:
  TListView& owner_;
  mutable TListSubItems sub_items_;
  bool selected_ = false;
};

class TListItems : public TPersistent {
  KST_VCL_CLASS(TListItems)
  explicit TListItems(TListView& owner) : owner_(owner) {}

  int Count() const { return static_cast<int>(items_.size()); }
  TListItem* Add();
  // EListError outside the list.
  TListItem* Item(int index) const;
  TListItem* operator[](int index) const { return Item(index); }
  void Delete(int index);
  void Clear() { items_.clear(); }
  // The rows given (made for this list's view) replace every row, as
  // Clear and then adding them would.
  void Replace(std::vector<std::unique_ptr<TListItem>>&& items);
  int IndexOf(const TListItem* item) const;

  void BeginUpdate() {}
  void EndUpdate() {}

 private:
  TListView& owner_;
  std::vector<std::unique_ptr<TListItem>> items_;
};

class TListView : public TWinControl {
  KST_VCL_CLASS(TListView)
  explicit TListView(TComponent* AOwner);
  ~TListView() override;

  TListColumns* Columns() const { return columns_.get(); }
  TListItems* Items() const { return items_.get(); }

  int SelCount() const;
  // The first selected row; null when none.
  TListItem* Selected() const;
  void SelectAll();
  void ClearSelection();
  // A user's selection: exactly these rows (indexes outside the list are
  // ignored; without MultiSelect only the last one given).
  void UserSelectRows(const std::vector<int>& rows);

  bool MultiSelect = false;
  bool RowSelect = false;
  bool GridLines = false;
  bool HideSelection = true;
  bool ReadOnly = false;

  TLVSelectItemEvent OnSelectItem;

 private:
  friend class TListItem;
  void SelectionChanged(TListItem* item, bool selected) {
    if (OnSelectItem) OnSelectItem(this, item, selected);
  }

  std::unique_ptr<TListColumns> columns_;
  std::unique_ptr<TListItems> items_;
};
