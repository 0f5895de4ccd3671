// Stand-in for the class library's TStrings: an ordered list of texts, as the
// items of a combo box or list box hold them.
//
// Indexes count from 0; an index outside the list raises EListError ("List
// index out of bounds (n)") and changes nothing. Insert accepts Count() as
// the end. IndexOf compares whole texts byte for byte. BeginUpdate and
// EndUpdate bracket a batch of changes; they nest, and on the headless
// desktop they only count.
//
// A control that shows the list derives from it and is told of each change
// through the protected hooks, after the change.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vcl/persistent.h"

class TStrings : public TPersistent {
  KST_VCL_CLASS(TStrings)

  TStrings() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const;
  const std::string& operator[](int index) const { return Strings(index); }
  int IndexOf(const std::string& text) const;

  // Replaces the text of one item in place (its index and the count stay).
  void Put(int index, const std::string& text);
  // The items joined, each followed by CR LF; SetText splits at CR LF or LF
  // (a last line without a break counts).
  std::string Text() const;
  void SetText(const std::string& text);

  // Returns the new item's index.
  int Add(const std::string& text);
  // The text moved in, as it is: its room stays what it was.
  int Add(std::string&& text);
  void Insert(int index, const std::string& text);
  void Insert(int index, std::string&& text);
  void Delete(int index);
  void Clear();
  // Room for that many items, so adding up to them moves none (the class
  // library's Capacity); never less than the count.
  void SetCapacity(int capacity) { items_.reserve(static_cast<size_t>(std::max(capacity, Count()))); }
  // The texts of source replace these (Clear, then Add one by one).
  void Assign(const TStrings& source);

  void BeginUpdate() { ++update_count_; }
  void EndUpdate() {
    if (update_count_ > 0 && --update_count_ == 0) Updated();
  }
  int UpdateCount() const { return update_count_; }

 protected:
  virtual void Inserted(int index) {}
  virtual void Deleted(int index) {}
  virtual void Cleared() {}
  virtual void Replaced(int index) {}
  // The outermost EndUpdate of a batch.
  virtual void Updated() {}

 private:
  void CheckIndex(int index, int limit) const;

  std::vector<std::string> items_;
  int update_count_ = 0;
};
