// Copying between a window's data-aware controls and a record.
//
// Both walks visit the components the container owns, in order (the count
// read afresh at each step), and recognise a control by its exact class
// name: a class derived from one of the package's is passed over.
//
// GetControlsData collects: edits (TQVEdit, TQVListEdit, TQVLabeledEdit)
// check themselves when asked, then copy their text and have it normalised;
// combo boxes, memos and rich edits check and copy; date pickers copy while
// visible and bound; check boxes and radio buttons copy. A failed check (the
// control shows why) ends the walk with false; what was copied stays. An
// amount FormatAmount refuses (its box says why) ends the walk the same way,
// the edit given the focus; the record is then half filled and must not be
// sent.
//
// NormalizeFieldValue: amount kinds (ordinals 2, 19, 20) get FormatAmount's
// form, stored under the last six characters of an eight-character field
// ("C_APPAMT" -> "APPAMT", the shown text kept) or in place; the
// six-character kind (4) is padded with '0' on the right or cut to six.
//
// SetControlsData shows a record: a field qualifies when the record holds
// it and it is filled or write_empty is set. Labels, edits, memos and rich
// edits take the value; combo boxes select the entry of that text; date
// pickers, check boxes and radio buttons read the whole record always.
#pragma once

#include "core/qv_types.h"

class TComponent;

namespace Common {

bool GetControlsData(TComponent* container, QVProperty& record, bool check);
void SetControlsData(TComponent* container, const QVProperty& record, bool write_empty);
void NormalizeFieldValue(QVProperty& record, const QVString& data_field, int text_type);

// The payee editor's older collecting walk: only TQVEdit, TQVListEdit,
// TQVDateTimePicker, TQVComboBox, TQVComboBoxEx, TQVMemo and TQVRichEdit.
bool GetControlsDataOfEditor(TComponent* container, QVProperty& record, bool check);

}  // namespace Common
