// The bank lists a payee's bank is picked from.
//
// QueryBranchList ("NTDPTNBR", menu "SYBBKNB1"): the bank's mainland
// branches, formatted for display, without the head-office entries "108",
// "971" and "195" nor the bank's Hong Kong branch "81" (exact codes); the request record is emptied and refilled, the
// records replaced, and each branch's "MNUNAM" appended to the names, which
// keep what they held. False after the query road's own box: records empty,
// names unchanged.
//
// QueryRtgsBanks ("NTRTGLST"): the Hong Kong RTGS banks of the one answer,
// unformatted. The request keeps the caller's fields ("CCYNBR" narrows the
// list to a currency) with "FRMCAL" "IN" and the list fields emptied. With
// addCurrency each "RTGSNM" gains ", " and the localised name of its
// currency (section "PBCCYNBR" of "SYS:PROP:SYSPARAM"), the form of a Hong
// Kong payee's bank line. A failed query leaves the banks empty.
//
// FillRtgsBankCombo: the banks' names in a combo box, sorted, after an empty
// item, without the bank itself ("HONGLAN BANK CO., LTD.", compared with the
// final name); the first item selected. After a failed query the combo holds
// the empty item alone. A failing currency lookup throws TException before
// the combo is touched.
//
// FillBranchCombo: QueryBranchList into the records and names, the names in
// the combo, sorted (the blank entry first), the first chosen.
// SelectBranch: chooses the branch a payee's bank line names, asking the
// bank for the list first when it has not been read; a bank line that names
// no listed branch is told with "KST0061" in a box; an empty one chooses
// nothing.
// SelectBankEntry: the entry whose text is the bank, or none (-1), never
// an entry that merely begins with it.
#pragma once

#include "core/qv_types.h"
#include "platform/qvctl/qv_combo_box_ex.h"

namespace HKCommon {

bool QueryBranchList(QVProperty& request, QVPropertyVector& records, QVStringVector& names);
void QueryRtgsBanks(QVProperty& request, QVPropertyVector& banks, bool addCurrency);
void FillRtgsBankCombo(TQVComboBoxEx& combo, QVPropertyVector& banks, QVProperty& request, bool addCurrency);
void FillBranchCombo(TQVComboBoxEx& combo, QVPropertyVector& branches, QVStringVector& names);
void SelectBranch(TQVComboBoxEx& combo, QVPropertyVector& branches, const QVString& bank);
void SelectBankEntry(TQVComboBoxEx& combo, const QVString& bank);

}  // namespace HKCommon
