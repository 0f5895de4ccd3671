/*
 * Implements the list view's columns, rows, row selection and each row's packed subitem texts.
 * Columns and rows are held as owned objects in vectors, and every indexed access is checked,
 * raising EListError. Each row keeps its subitems in one growable byte block: every text is
 * preceded by its length as a packed number, and View walks the block from its start. A row's
 * SetSelected reports only a real change to its view, which fires OnSelectItem; SelectAll,
 * ClearSelection and UserSelectRows are loops over SetSelected.
 */
#include "platform/vcl/list_view.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/text/packed_number.h"
#include "platform/vcl/exceptions.h"

KST_VCL_CLASS_INFO(TCollectionItem, TPersistent)
KST_VCL_CLASS_INFO(TCollection, TPersistent)
KST_VCL_CLASS_INFO(TListColumn, TCollectionItem)
KST_VCL_CLASS_INFO(TListColumns, TCollection)
KST_VCL_CLASS_INFO(TListItem, TPersistent)
KST_VCL_CLASS_INFO(TListItems, TPersistent)
KST_VCL_CLASS_INFO(TListView, TWinControl)

TListColumn* TListColumns::Add() {
  columns_.push_back(std::make_unique<TListColumn>());
  return columns_.back().get();
}

TListColumn* TListColumns::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) throw EListError::OutOfBounds(index);
  return columns_[static_cast<size_t>(index)].get();
}

std::string_view TListSubItems::View(int index) const {
  if (index < 0 || index >= count_) throw EListError::OutOfBounds(index);
  const std::string_view block(block_.get(), used_);
  // Reaching text i reads i lengths first. For index 1, the first length is read and skipped, then
  // the second text is returned.
  for (std::size_t at = 0;;) {
    const std::size_t length = kst::text::ReadPackedNumber(block, at);
    if (index-- == 0) return block.substr(at, length);
    at += length;
  }
}

std::unique_ptr<char[]> TListSubItems::Grow(std::size_t more, std::size_t at_least) {
  // used_ and room_ are 32-bit, so the block can never pass this limit.
  const std::size_t limit = std::numeric_limits<std::uint32_t>::max();
  // The check is written as a subtraction so that used_ + more cannot wrap around.
  if (more > limit - used_) throw std::length_error("TListSubItems: a row's texts are too long");
  // Example: used 90, more 20, at_least 200 gives a room of 200.
  const std::size_t room = std::max(used_ + more, std::min(at_least, limit));
  std::unique_ptr<char[]> old = std::move(block_);
  block_.reset(new char[room]);
  if (used_ > 0) std::memcpy(block_.get(), old.get(), used_);
  room_ = static_cast<std::uint32_t>(room);
  return old;
}

int TListSubItems::Add(std::string_view text) {
  const std::size_t need = kst::text::PackedNumberSize(text.size()) + text.size();
  // The text may lie in this very block: the old one goes only once the
  // text is in.
  std::unique_ptr<char[]> old;
  // The block grows to double its room, or just enough for this text, whichever is more. The first
  // Add, with room 0, gets exactly need.
  if (need > room_ - used_) old = Grow(need, 2 * std::size_t{room_});
  char* at = kst::text::PutPackedNumber(block_.get() + used_, text.size());
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  used_ += static_cast<std::uint32_t>(need);
  // Returns the index the text was given, then counts it.
  return count_++;
}

void TListSubItems::Clear() {
  // Frees the block; the next Add allocates a new one.
  block_.reset();
  used_ = room_ = 0;
  count_ = 0;
}

void TListSubItems::SetCapacity(int count, std::size_t bytes) {
  // A length takes one byte, and one more for each 7 bits above the first
  // 7: texts of `bytes` bytes together need at most bytes / 128 more.
  const std::size_t lengths = static_cast<std::size_t>(std::max(count, 0)) + bytes / 128;
  // If adding would overflow size_t, only bytes is kept.
  const std::size_t more = bytes > std::numeric_limits<std::size_t>::max() - lengths ? bytes : bytes + lengths;
  // The old block Grow returns is freed at once, since no text is being copied from it here.
  if (more > room_ - used_) Grow(more, 0);
}

TListItem::TListItem(TListView& owner) : owner_(owner) {}

void TListItem::SetSelected(bool selected) {
  // Setting the state a row already has fires nothing, so each real change fires exactly once.
  if (selected == selected_) return;
  selected_ = selected;
  owner_.SelectionChanged(this, selected);
}

// A linear search through the rows; -1 if the row is no longer in the list.
int TListItem::Index() const { return owner_.Items()->IndexOf(this); }

TListItem* TListItems::Add() {
  items_.push_back(std::make_unique<TListItem>(owner_));
  return items_.back().get();
}

TListItem* TListItems::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError::OutOfBounds(index);
  return items_[static_cast<size_t>(index)].get();
}

void TListItems::Delete(int index) {
  // Called only for its bounds check, which throws before any erase.
  Item(index);
  items_.erase(items_.begin() + index);
}

void TListItems::Replace(std::vector<std::unique_ptr<TListItem>>&& items) {
  items_.clear();
  items_ = std::move(items);
}

int TListItems::IndexOf(const TListItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].get() == item) return i;
  return -1;
}

TListView::TListView(TComponent* AOwner)
    : TWinControl(AOwner), columns_(std::make_unique<TListColumns>()), items_(std::make_unique<TListItems>(*this)) {
  TabStop = true;
  SetBounds(0, 0, 250, 150);
}

TListView::~TListView() = default;

int TListView::SelCount() const {
  int n = 0;
  // A selected row adds 1, an unselected one 0.
  for (int i = 0; i < items_->Count(); ++i) n += items_->Item(i)->Selected();
  return n;
}

TListItem* TListView::Selected() const {
  for (int i = 0; i < items_->Count(); ++i)
    if (items_->Item(i)->Selected()) return items_->Item(i);
  return nullptr;
}

void TListView::SelectAll() {
  // A handler may delete rows: the count is asked at every step.
  for (int i = 0; i < items_->Count(); ++i) items_->Item(i)->SetSelected(true);
}

void TListView::ClearSelection() {
  for (int i = 0; i < items_->Count(); ++i) items_->Item(i)->SetSelected(false);
}

// Indexes outside the list are dropped first. Without MultiSelect only the last one given is kept,
// so {0, 2} becomes {2}.
void TListView::UserSelectRows(const std::vector<int>& rows) {
  std::vector<int> wanted;
  for (int r : rows)
    if (r >= 0 && r < items_->Count()) wanted.push_back(r);
  if (!MultiSelect && wanted.size() > 1) wanted.erase(wanted.begin(), wanted.end() - 1);
  auto want = [&](int i) { return std::find(wanted.begin(), wanted.end(), i) != wanted.end(); };
  // As on the home platform: the rows losing the selection first.
  for (int i = 0; i < items_->Count(); ++i)
    if (!want(i)) items_->Item(i)->SetSelected(false);
  for (int i = 0; i < items_->Count(); ++i)
    if (want(i)) items_->Item(i)->SetSelected(true);
}
