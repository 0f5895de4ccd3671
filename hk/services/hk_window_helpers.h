// Helpers the Hong Kong business windows share: the window that owns a
// panel, combo boxes filled from code tables, copying combo items, and
// printing or saving a list view. (The bank's web pages: hk_common_web.h.)
//
// Code lists read their table afresh at every call and list its texts in
// ascending byte order of the codes:
//   FillHostCodeList    a section of "SYS:PROP:HOSTPARAM", texts as stored,
//                       nothing selected
//   FillBankTypeList    "BANKTYPE" of "SYS:PROP:SYSPARAM", localised, the
//                       first selected
//   FillCrtCcyList      "NCCRTCCY" / "NCHKACCY" / "NCDPSTXT" of the host
//   FillHkAccCcyList    parameters, localised, filled in one update, a blank
//   FillDepositTermList item first when asked (never for deposit terms), the
//                       first item selected when there is one
//   FillComboItems      the caller's texts plus a blank one, which stays in
//                       the caller's list; the first selected
// CopyComboItems gives the target the source's item texts and, for payer
// accounts, their account records (hk_payer_accounts.h).
// GetCrtCcyCode turns a text of FillCrtCcyList's list back into its code
// (the first code whose localised text it is; "" for none): a text shown in
// another language than the table's is found too.
// A failure of the host services library throws TException, not caught here.
//
// PrintListView and SaveListView act on the same rows, ListRowsSelected's:
// the selected rows where a selection is made, else every row (every row
// always with allRows). PrintListView previews them (the given fields)
// under the title of the message code given (by default
// KST0123, a list of requests) with the given print template; a
// TException of the preview is shown in an error box (false then). SaveListView asks for a file (save dialog,
// filter QVAC061) and writes the list's captions and those rows there atomically, in the
// form of every file saved for a spreadsheet (TextEncoding::SpreadsheetText:
// an English window's list of Chinese names is UTF-8 with its mark);
// a cancelled dialog writes nothing, a file that cannot be written is
// reported with KSTL001, naming the file and the system's reason; true
// when the file was written. A note
// that tells how to read the list (a rate list's unit) goes with it: into
// the print's header as NOTE, into the file as its last line.
#pragma once

#include "core/qv_types.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_list_view.h"

class TControl;
class TCustomForm;

namespace HKCommon {

// The control itself or its nearest parent whose class name holds "Form" or
// "Frm"; nullptr when neither it nor any parent does.
TControl* GetOwnerForm(TControl* control);

void FillHostCodeList(TQVComboBoxEx& combo, const QVString& section);
void FillBankTypeList(TQVComboBoxEx& combo);
void FillCrtCcyList(TQVComboBoxEx& combo, bool addBlank);
QVString GetCrtCcyCode(const QVString& shown);
void FillHkAccCcyList(TQVComboBoxEx& combo, bool addBlank);
void FillDepositTermList(TQVComboBoxEx& combo);
void FillComboItems(TQVComboBoxEx& combo, QVStringVector& items);
void CopyComboItems(const TQVComboBoxEx& source, TQVComboBoxEx& target);
void SplitCodeTable(const QVProperty& table, QVStringVector& codes, QVStringVector& texts);

bool PrintListView(const TQVListView& listView, const QVString& fields, const QVString& printName, bool allRows = false,
                   const QVString& note = "", const char* titleCode = "KST0123");
bool SaveListView(const TQVListView& listView, TCustomForm* owner, const QVString& note = "", bool allRows = false);
// True when print and save take only the selected rows.
bool ListRowsSelected(const TQVListView& listView, bool allRows);

}  // namespace HKCommon
