// The payer accounts of a business mode: the accounts the bank's host lets
// the company pay from ("NTQPYCTL", request "NTBUSMODY" {BUSCOD, BUSMOD},
// reply rows "NTQPYACCZ" {BBKNBR, ACCNBR, CCYNBR, ACCNAM, RELNBR}), shown as
// one entry text each in a window's account combo.
//
// An entry is the branch name (NCBBKNBR, "" for an empty BBKNBR), the account
// number, the currency text, the account name and, for a group company
// (type 'G') with a RELNBR whose company name is known, that name, joined by
// ", " with empty parts dropped. The text is for the eye only: an empty
// branch moves the parts forward and a name may itself hold ", ", so the
// account is never read back from it. Each entry keeps the reply record it
// was built from, and SelectedPayerAccount answers the record of the combo's
// selected entry (nullptr when the selection is not one of those entries:
// nothing selected, a text typed in, items changed since the fill).
//
// FillPayerAccounts fills the combo only when the host answered (a failed
// query has shown its box and leaves the combo and its records alone): the
// entries in ascending byte order, the first one selected; an empty reply
// leaves it empty. A TException of a lookup reaches the caller with the
// combo untouched.
//
// GetAccountCurrency answers the selected entry's currency text (the combo
// of currencies is selected by that text); for a text that is not one of
// the filled entries, the third non-empty ", " piece, "" with fewer.
#pragma once

#include <vector>

#include "core/qv_types.h"
#include "platform/qvctl/qv_combo_box_ex.h"

namespace HKCommon {

// One entry as the combo shows it, with what it was built from.
struct PayerAccount {
  QVString entry;
  QVString currency;  // the entry's currency text
  QVProperty record;  // the formatted reply row
};

void FillPayerAccounts(TQVComboBoxEx& combo, const QVString& code, const QVString& mode);
// True when the host answered; the list then holds one entry per reply row,
// in the reply's order.
bool QueryPayerAccounts(const QVProperty& request, std::vector<PayerAccount>& accounts);
bool QueryPayerAccounts(const QVProperty& request, QVStringVector& entries);
// The joined parts before empty ones are removed.
QVString FormatAccountEntry(const QVString& branch, const QVString& account, const QVString& currency,
                            const QVString& name, const QVString& relation, const QVString& separator);
QVString GetAccountCurrency(const TQVComboBoxEx& combo);
const QVProperty* SelectedPayerAccount(const TQVComboBoxEx& combo);
// The target takes the source's account records (none when the source has
// none): a copy of the entries (CopyComboItems) answers SelectedPayerAccount
// as the source does.
void CopyPayerAccountRecords(const TQVComboBoxEx& source, TQVComboBoxEx& target);

}  // namespace HKCommon
