// Stand-in for the maker's list edit TQVListEdit: a data-aware edit with a
// drop-down list of records under it. The edit part is a TQVEdit's (text,
// MaxLength, Check, Get, Set, events); it is not a TQVEdit, the window texts
// treat it by its own row.
//
//   Init(layout)          the drop-down's columns, "caption:width:align; ..."
//   SetData(records, fields)  its rows: the cells of those fields, and each
//                       whole record kept behind its row; no row chosen
//   DropDown()          shows the list (DroppedDown); CloseUp() hides it
//   UserPickRow(i)      a user picks row i: it becomes the chosen row, the
//                       list closes, OnRowSelect fires (the handler fills the
//                       edit as it sees fit)
//   GetSelectedProperty()  the chosen row's whole record (every field, not
//                       only the shown ones); empty when none
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/qvctl/qv_edit.h"
#include "platform/vcl/list_view.h"

class TQVListEdit : public TQVTypedText<TCustomEdit> {
  KST_VCL_CLASS(TQVListEdit)
  explicit TQVListEdit(TComponent* AOwner) : TQVTypedText(AOwner) {}

  using Record = std::map<std::string, std::string>;

  void Init(const std::string& layout);
  const TListColumns& Columns() const { return columns_; }

  template <class Records>
  void SetData(const Records& records, const std::string& fields) {
    rows_.clear();
    cells_.clear();
    chosen_ = -1;
    const std::vector<std::string> names = kst::qvctl::SplitFieldList(fields);
    for (const auto& record : records) {
      Record copy;
      for (const auto& [key, value] : record) copy[std::string(key)] = std::string(value);
      std::vector<std::string> row;
      for (const std::string& name : names) row.push_back(kst::qvctl::FieldOf(copy, name));
      rows_.push_back(std::move(copy));
      cells_.push_back(std::move(row));
    }
  }

  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The shown cells of a row; EListError outside the list.
  const std::vector<std::string>& Row(int index) const;
  int ChosenRow() const { return chosen_; }

  void DropDown() { dropped_down_ = true; }
  void CloseUp() { dropped_down_ = false; }
  bool DroppedDown() const { return dropped_down_; }
  void UserPickRow(int index);

  Record GetSelectedProperty() const;

  TNotifyEvent OnRowSelect;

 private:
  TListColumns columns_;
  std::vector<Record> rows_;
  std::vector<std::vector<std::string>> cells_;
  int chosen_ = -1;
  bool dropped_down_ = false;
};
