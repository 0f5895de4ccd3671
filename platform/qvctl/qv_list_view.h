// Stand-in for the maker's data-aware list view TQVListView: a report-style
// TListView filled from records and read back into them through a field
// list ("f1; f2; ...": field i is column i; qv_data_aware.h).
//
//   SetColumns(layout)  the columns become "caption:width:align; ..." (align
//                     L, C or R; a last entry may end with ";")
//   Add(records, fields)   one row per record, appended; a missing field
//                     gives ""
//   MakeRow(rows, record, names)  the row Add would append for the record,
//                     made apart from the list (names: SplitFieldList of
//                     the fields); ReplaceRows(rows) then makes such rows
//                     the list's rows at once, as Items()->Clear() and Add
//                     would: a list whose new rows could not all be made
//                     is left as it was
//   Get(records, fields, selected_only)   every row (or the selected ones)
//                     appended as a record of those fields
//   Get(texts, column, selected_only)     the cells of one column
//   GetSelected(record, fields)  the first selected row into the record's
//                     fields; false (record untouched) without a selection
//   SetSelected(record, fields)  writes the record into the first selected
//                     row; a field the record lacks leaves its cell ""
//   ClearSelected()   deletes the selected rows (no event)
//   SaveToFile(path)  the captions, then every row, cells joined by TAB,
//                     lines by CR LF, in the bytes held; a cell holding a
//                     TAB, CR, LF or '"' goes between '"' with each '"'
//                     doubled, so each row is one record; written whole or
//                     not at all; false on failure. A note given goes
//                     after the rows as a line of its own, as a note under
//                     the list says how to read it
//   SaveText(note)    the text SaveToFile writes
//
// Selection events are the class library's (list_view.h).
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qvctl/qv_data_aware.h"
#include "platform/vcl/list_view.h"

namespace kst::qvctl {
// The columns become "caption:width:align; ..." (also a list edit's).
void ParseColumnLayout(const std::string& layout, TListColumns& columns);
}  // namespace kst::qvctl

class TQVListView : public TListView, public TQVDataAware {
  KST_VCL_CLASS(TQVListView)
  explicit TQVListView(TComponent* AOwner) : TListView(AOwner) {}

  void SetColumns(const std::string& layout);

  template <class Records>
  void Add(const Records& records, const std::string& fields) {
    const std::vector<std::string> names = kst::qvctl::SplitFieldList(fields);
    for (const auto& record : records) AddRow(CellsOf(record, names));
  }

  using Rows = std::vector<std::unique_ptr<TListItem>>;
  template <class Record>
  void MakeRow(Rows& rows, const Record& record, const std::vector<std::string>& names) {
    rows.push_back(std::make_unique<TListItem>(*this));
    WriteRow(*rows.back(), CellsOf(record, names));
  }
  void ReplaceRows(Rows&& rows) { Items()->Replace(std::move(rows)); }

  template <class Records>
  void Get(Records& records, const std::string& fields, bool selected_only) const {
    const std::vector<std::string> names = kst::qvctl::SplitFieldList(fields);
    for (int row = 0; row < Items()->Count(); ++row) {
      if (selected_only && !Items()->Item(row)->Selected()) continue;
      typename Records::value_type record;
      for (size_t i = 0; i < names.size(); ++i) kst::qvctl::PutField(record, names[i], Cell(row, static_cast<int>(i)));
      records.push_back(record);
    }
  }

  template <class Texts>
  void Get(Texts& texts, int column, bool selected_only) const {
    for (int row = 0; row < Items()->Count(); ++row)
      if (!selected_only || Items()->Item(row)->Selected()) texts.push_back(Cell(row, column));
  }

  template <class Record>
  bool GetSelected(Record& record, const std::string& fields) const {
    const TListItem* item = Selected();
    if (item == nullptr) return false;
    const std::vector<std::string> names = kst::qvctl::SplitFieldList(fields);
    for (size_t i = 0; i < names.size(); ++i)
      kst::qvctl::PutField(record, names[i], Cell(item->Index(), static_cast<int>(i)));
    return true;
  }

  template <class Record>
  void SetSelected(const Record& record, const std::string& fields) {
    TListItem* item = Selected();
    if (item == nullptr) return;
    WriteRow(*item, CellsOf(record, kst::qvctl::SplitFieldList(fields)));
  }

  void ClearSelected();
  bool SaveToFile(const std::string& path, bool flag = false, const std::string& note = "") const;
  std::string SaveText(const std::string& note = "") const;

  // The text of a cell: column 0 the caption, column i the sub-item i-1;
  // "" outside the row.
  std::string Cell(int row, int column) const { return std::string(CellView(row, column)); }
  // The same text in place: valid until the row's texts next change.
  std::string_view CellView(int row, int column) const;

 private:
  // The record's cells in place: a row copies each text once, from the
  // record into its own block.
  template <class Record>
  static std::vector<std::string_view> CellsOf(const Record& record, const std::vector<std::string>& names) {
    std::vector<std::string_view> cells;
    cells.reserve(names.size());
    for (const std::string& name : names) cells.push_back(kst::qvctl::FieldView(record, name));
    return cells;
  }
  void AddRow(const std::vector<std::string_view>& cells);
  // The row's texts become the cells (a row written again too); the cells
  // must not lie in the row.
  static void WriteRow(TListItem& item, const std::vector<std::string_view>& cells);
};
