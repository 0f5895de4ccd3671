// The payee book: section "HKRECVINFO" of the local information store, read
// and written whole, one record per payee keyed by "CRTSQN".
//
// GetNextPayeeNumber: the first free generated number from "ZRK0000001" on
// (only numbers of ten characters beginning "ZRK" take part). After
// "ZRK9999999" the book is full: TException "KST0396", which the calling
// window shows, rather than a number no later call would recognise.
//
// SavePayee appends the payee when its number is new and leaves a stored
// payee of that number as it is; the section is written back either way.
// Saving the store to disk is the caller's next step.
//
// CheckNewPayee: false after an information box when a stored payee holds
// the number with another "CRTACC", "CRTNDR", "C_BNKNDR" or "BNKTYP"
// ("KST0098"), or another number holds the same four ("QVPY132" naming it).
//
// The import checks mark "ERRMSG" only (nothing is shown): a number repeated
// from an earlier row ("QVPY131"); a row whose "CRTACC,CRTNDR,BNKNDR,C_BNKTYP"
// repeat a row accepted before it ("QVPY132" naming that row's number; a
// marked row is not accepted, so a third equal row names the first too).
//
// FilterPayees appends the payees of a bank type (and for Hong Kong local
// payees, "0", of the currency whose name ends their bank line, the line
// then cut to the bank's name); FilterRecordsByText replaces the output by
// the records whose field contains the text. ShowPayeeDropDown fills the
// list edit's drop-down from the book, only while the edit has the focus.
//
// Failures of the host services library throw TException to the caller.
#pragma once

#include "core/qv_types.h"
#include "platform/qvctl/qv_list_edit.h"
#include "platform/qvctl/qv_list_view.h"

class TComponent;

namespace Common {

QVString GetNextPayeeNumber(const QVPropertyVector& payees);
// The generated number that follows a "ZRK" number in that walk: its seven
// characters after the prefix read as far as they are a number, plus one,
// written with at least seven digits after its sign ("ZRK-000005" gives
// "ZRK-0000004"). TException "KST0396" after "ZRK9999999".
QVString NextPayeeNumberAfter(const QVString& number);

}  // namespace Common

namespace HKCommon {

void SavePayee(const QVProperty& payee);
bool CheckNewPayee(const QVProperty& payee);
void CheckImportedPayeeNumbers(QVPropertyVector& rows);
void CheckImportedPayeeDuplicates(QVPropertyVector& rows);
void RemoveSelectedPayees(const TQVListView& view, QVPropertyVector& payees, const QVString& keyField, int column);
void ClearPayeeFields(TComponent* window);
void FillPayeeList(const QVPropertyVector& payees, TQVListView& view);
void ShowPayeeDropDown(TQVListEdit& edit, const QVString& bankType, const QVString& currency);
void FilterPayees(const QVPropertyVector& payees, const QVString& bankType, const QVString& currency,
                  QVPropertyVector& out);
void FilterRecordsByText(QVPropertyVector& out, const QVPropertyVector& records, const QVString& field,
                         const QVString& text);

}  // namespace HKCommon
