// The payee book: section "HKRECVINFO" of the local information store, read
// and written whole, one record per payee keyed by "CRTSQN".
//
// GetNextPayeeNumber: the first free generated number from "ZRK0000001" on
// (only numbers of ten characters beginning "ZRK" take part). After
// "ZRK9999999" the book is full: TException "KST0396", which the calling
// window shows, rather than a number no later call would recognise.
//
// SavePayee appends the payee when its number is new and writes the section
// back (true); a stored payee of that number is left as it is and nothing is
// written (false). Saving the store to disk is the caller's next step, when
// there is one.
//
// Every road into the book (the import merge, the editor's and the import
// review's OK, the remittance window's save of a new payee) stores a payee
// only as the store will give it back: the blanks at either end of a field,
// which the store's reader drops, are dropped first (DropOuterBlanks), and
// a payee of which a field would still come back changed is refused naming
// that field (FieldNotKeptAsIs: the payee written as the book's record text
// and read again; a " ;" inside a value would read back as other fields,
// or as another payee).
//
// CheckNewPayee: false after an information box when one of "CRTACC",
// "CRTNDR", "C_BNKNDR" and "BNKTYP" is empty or missing (the bank line may
// be empty for kOtherBankType: a payee within the bank has none; the
// overseas panel requires its bank before anything is sent), when a field
// would not be kept as it is ("QVPY141" naming it: the payee was not added),
// or a stored payee holds the number with another of the four (both
// "KST0098"), or another number holds the same four ("QVPY132" naming it).
//
// The import checks mark "ERRMSG" only (nothing is shown): a number repeated
// from an earlier row ("QVPY131"); a row whose "CRTACC,CRTNDR,BNKNDR,C_BNKTYP"
// repeat a row accepted before it ("QVPY132" naming that row's number; a
// marked row is not accepted, so a third equal row names the first too).
//
// MergeImportedPayees takes imported rows (the payee file's display fields,
// or stored payees) into the book under the book's rules, in file order:
// each row turned into a stored payee ("CRTSQN", "CRTACC", "CRTNDR",
// "AGNNDR", "BNKTYP", "C_BNKNDR" through FormatPayee, its fields' outer
// blanks dropped first) is refused with "ERRMSG" when its number is in the
// book or was taken by an earlier row ("QVPY131"; a row refused for its
// bank type, a field or as a repeat keeps its number taken), when it comes
// with a reason of its own in "ERRMSG" (the file could not give a cell of
// it as it is: that reason), when its bank
// type text names no bank type ("KSTP002"; the row keeps that text in
// "C_BNKTYP"), when a field would not be kept as it is ("QVPY140" naming
// it), or when an accepted payee has its "CRTACC", "CRTNDR", "C_BNKNDR" and
// "BNKTYP" ("QVPY132" naming it); otherwise it is appended to the book.
// `rejected` is replaced by the refused rows. One pass, with the numbers and
// payees looked up by hash.
//
// OwnBankTypeText: the run's own text of a bank type (SYSPARAM "BANKTYPE",
// as the host gives it in the user's language) that a payee file's text
// names in any language the system writes: simplified (936), traditional
// (950) or English (437) — the text as the file holds it, in Unicode, read
// through the language library's mapping of the simplified names; "" for
// a text that names none. OwnBankLineText: a Hong Kong local payee's bank
// line (its bank type `bankType` in the run's own text) with the currency
// name that ends it ("PBCCYNBR", after the last comma or blank) in the
// run's own language; "" for another payee, a line without such a name,
// or a bank name the code page cannot hold.
//
// FilterPayees appends the payees of a bank type (and for Hong Kong local
// payees, "0", of the currency whose name ends their bank line, the line
// then cut to the bank's name, just before ", " or a lone comma or blank);
// FilterRecordsByText replaces the output by the records whose field
// contains the text. ShowPayeeDropDown fills the list edit's drop-down from
// the book, only while the edit has the focus. A window offers (in its
// drop-down, its search, a payee number typed) only what it can send: of
// the payees FilterPayees gives, those its SendablePayee takes, as they
// stand in the book.
//
// Failures of the host services library throw TException to the caller.
#pragma once

#include <functional>
#include <string_view>

#include "core/qv_types.h"
#include "core/record_book.h"
#include "core/record_table.h"
#include "hk/services/hk_payee_rule.h"
#include "hk/services/hk_record_format.h"
#include "platform/qvctl/qv_list_edit.h"
#include "platform/qvctl/qv_list_view.h"

class TComponent;

namespace Common {

QVString GetNextPayeeNumber(const QVPropertyVector& payees);
QVString GetNextPayeeNumber(const RecordBook& payees);
// The generated number that follows a "ZRK" number in that walk: its seven
// characters after the prefix read as far as they are a number, plus one,
// written with at least seven digits after its sign ("ZRK-000005" gives
// "ZRK-0000004"). TException "KST0396" after "ZRK9999999".
QVString NextPayeeNumberAfter(const QVString& number);

}  // namespace Common

namespace HKCommon {

// The section of the local information store that holds the book.
extern const char* const kPayeeBook;
// The bank type of a Hong Kong local payee, the only payee whose bank line
// ends in a currency.
extern const char* const kHongKongLocalBankType;
// The bank type of a payee within the bank and of an overseas payee: a
// payee within the bank has no bank line.
extern const char* const kOtherBankType;
// The book as stored: its payees' stored fields, without the display fields
// "BNKNDR" and "C_BNKTYP" a store may still hold (they are derived again,
// in the user's code page, whenever the book is shown).
QVPropertyVector ReadPayeeBook();
// The same, held packed.
void ReadPayeeBook(RecordBook& book);
// FormatRecord for payees. A payee that is not a Hong Kong local one has a
// bank line without currency: before formatting, its "C_BNKNDR" becomes its
// "BNKNDR" (or, holding only "C_BNKNDR", its "BNKNDR" that), so a last word
// that reads as a currency ("ETAGE 32", "FLOOR 21") stays as typed. The
// bank type is the record's "BNKTYP", or the one its "C_BNKTYP" names.
void FormatPayee(QVProperty& payee);
// The same, the bank steps' lookups shared with the formatter's other records.
void FormatPayee(QVProperty& payee, RecordFormatter& formatter);
void FormatPayees(QVPropertyVector& payees);
// Whether a window sends a payee (as FilterPayees gives it) as it stands;
// an empty one takes every payee.
using SendablePayee = std::function<bool(const QVProperty& payee)>;
// The book formatted for display, and of it the payees a window of the bank
// type and receiving currency may pay (FilterPayees) and sends.
void ReadOfferedPayees(const QVString& bankType, const QVString& currency, QVPropertyVector& book,
                       QVPropertyVector& offered, const SendablePayee& sendable = {});

// The columns of a payee list, as fields; a list that also tells why a row
// was refused has "ERRMSG" last.
extern const char* const kPayeeListFields;
extern const char* const kPayeeReviewFields;
// The fields by which two payees of the book are one payee.
extern const char* const kSamePayeeFields;
// The stored form of a payee: its six fields and nothing else (with
// `presentOnly`, only those the record holds; otherwise every one, empty
// when missing).
QVProperty StoredPayee(const QVProperty& record, bool presentOnly = false);

// The record with the blanks (0x20) at either end of each value dropped.
void DropOuterBlanks(QVProperty& record);
// "" when the payee, written as the book's record text and read back, is
// the same payee; else the field that would come back changed, the first in
// the order of the payee list's columns (then any other, in key order) that
// the record text cannot carry even alone.
QVString FieldNotKeptAsIs(const QVProperty& payee);
// The refusal of such a field, naming it by its column's title: "QVPY140"
// with its argument, for Common::GetMessageText or a balloon.
QVString NotKeptAsIs(const QVString& field);
// UnsendableField (hk_payee_rule.h): the rule a payee from a file is held
// to, the one the windows hold a payee of the book to.
// The review's text of such a field: "QVPY192", naming its column's title
// and the rule.
QVString Unsendable(const QVString& field, const QVString& rule);

QVString OwnBankTypeText(std::u16string_view text);
QVString OwnBankLineText(std::u16string_view line, const QVString& bankType);

bool SavePayee(const QVProperty& payee);
bool CheckNewPayee(const QVProperty& payee);
void CheckImportedPayeeNumbers(QVPropertyVector& rows);
void CheckImportedPayeeDuplicates(QVPropertyVector& rows);
void MergeImportedPayees(QVPropertyVector& book, const QVPropertyVector& rows, QVPropertyVector& rejected);
// The same with the rows handed over: each is moved into its payee, and
// `rows` is left empty.
void MergeImportedPayees(QVPropertyVector& book, QVPropertyVector&& rows, QVPropertyVector& rejected);
// The same with a file's rows as the file tool hands them on: each row's
// record made as it is merged, its "ERRMSG" its reason (`reasons`, "" past
// their end), so that no more than one row's record is held beside the
// book. `rows` is left empty.
void MergeImportedPayees(QVPropertyVector& book, RecordRows&& rows, const QVStringVector& reasons,
                         QVPropertyVector& rejected);
// The same into a packed book (the payee window's).
void MergeImportedPayees(RecordBook& book, const QVPropertyVector& rows, QVPropertyVector& rejected);
void MergeImportedPayees(RecordBook& book, RecordRows&& rows, const QVStringVector& reasons,
                         QVPropertyVector& rejected);
void RemoveSelectedPayees(const TQVListView& view, RecordBook& payees, const QVString& keyField, int column);
void ClearPayeeFields(TComponent* window);
void FillPayeeList(const QVPropertyVector& payees, TQVListView& view);
void FillPayeeList(const RecordBook& payees, TQVListView& view);
void ShowPayeeDropDown(TQVListEdit& edit, const QVString& bankType, const QVString& currency,
                       const SendablePayee& sendable = {});
void FilterPayees(const QVPropertyVector& payees, const QVString& bankType, const QVString& currency,
                  QVPropertyVector& out);
void FilterRecordsByText(QVPropertyVector& out, const QVPropertyVector& records, const QVString& field,
                         const QVString& text);

}  // namespace HKCommon
