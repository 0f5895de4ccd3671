/*
 * Sets up the list edit's columns, gives bounds-checked access to rows, and records a user's pick
 * with the whole record kept behind it.
 */
#include "platform/qvctl/qv_list_edit.h"

#include "platform/qvctl/qv_list_view.h"
#include "platform/vcl/exceptions.h"

KST_VCL_CLASS_INFO(TQVListEdit, TCustomEdit)

void TQVListEdit::Init(const std::string& layout) { kst::qvctl::ParseColumnLayout(layout, columns_); }

const std::vector<std::string>& TQVListEdit::Row(int index) const {
  if (index < 0 || index >= RowCount()) throw EListError::OutOfBounds(index);
  return cells_[static_cast<size_t>(index)];
}

void TQVListEdit::UserPickRow(int index) {
  // Called only for its bounds check: an out-of-range index throws before chosen_ changes or the
  // event fires.
  Row(index);
  chosen_ = index;
  dropped_down_ = false;
  if (OnRowSelect) OnRowSelect(this);
}

TQVListEdit::Record TQVListEdit::GetSelectedProperty() const {
  // After SetData chosen_ is -1, so this gives an empty record until a row is picked.
  return chosen_ < 0 ? Record() : rows_[static_cast<size_t>(chosen_)];
}
