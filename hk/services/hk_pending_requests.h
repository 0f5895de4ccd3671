// Requests waiting at the bank for a company approver's decision.
//
// QueryRequests: mode 1 lists the requests that may be cancelled
// ("NTWCLKST"), mode 2 queries past requests ("NTKSTTRS", conditions in
// "NTKSTTRSX"), any other mode lists those to approve ("NTWAUKST"); the
// rows (reply "NTWAUKSTZ") are formatted, gain "C_RESULT" (the status, with
// the result flag in parentheses; "Reject" reads "Rejected") and replace the
// list view's rows. False after the query road's own box: the list view kept,
// the records empty. The rows are read packed (ReplyRows) and each is made a
// record, formatted and shown in turn; the list's new rows replace the old
// ones only once every row is made (a lookup that throws while formatting
// leaves the list view as it was). Given the fields a caller keeps, each
// record holds only those of them it has: the list of many rows is then
// not held a second time as whole records beside the list view.
//
// QueryRequestDetail ("NTWHKLST"): record 0 of "NTWHKLSTZ" overlaid with
// record 0 of the section of the reply's own "TRSCOD" ("NTDPTLSTZ" for
// "DPST", "NTTRFLSTZ" for "TRSF", "NTRMTLSTZ" otherwise), "INTERFACE" naming
// that section, formatted, "ERRTXT" localised.
//
// A row is shown as the bank will book it (the bank's rows say so): a
// change of a deposit's maturity instruction (TRSCOD "DPST" with a deposit
// number, BUSNBR) is named kMaturityChangeKind, not a new deposit; a row
// whose amounts the bank reckoned anew at its current rate (RATFLG "Y")
// has kAtCurrentRate after both amounts, which the saved and printed lists
// carry as well.
//
// ApproveRequests ("NTGRTKST") and CancelRequests ("NTCCLKST"): the bank
// answers one result row per request, in the order sent. True only when
// every request succeeded (one information box); otherwise one error box
// naming each failed request with the bank's text and the state the request
// is in (when the bank's row says it), and false. An approval the bank took
// but could not book (ERRCOD "SUC0000", RTNFLG "F") is such a failure:
// kApprovedNotBooked, the bank's reason (ERRTXT) and the state. False without a box of
// their own when the query road failed (SendInstruction: a lost reply adds
// its box).
#pragma once

#include "core/qv_types.h"
#include "platform/qvctl/qv_list_view.h"

namespace HKCommon {

// Shown when the bank answers a cancellation without any result.
inline constexpr const char kCancelResultMissing[] = "KST0423";
// Put between the bank's reason for a refused decision or cancellation and
// the state the request is in, when the bank says it.
inline constexpr const char kStateAfterRefusal[] = "KST0426";
// Put before the bank's reason for an approved request it could not book.
inline constexpr const char kApprovedNotBooked[] = "KST0466";
// The kind of a request that changes a fixed deposit's maturity instruction.
inline constexpr const char kMaturityChangeKind[] = "KST0561";
// After an amount the bank reckoned at its current rate, not as entered.
inline constexpr const char kAtCurrentRate[] = "KST0562";

bool QueryRequests(const QVProperty& conditions, int mode, TQVListView& listView, QVPropertyVector& records);
bool QueryRequests(const QVProperty& conditions, int mode, TQVListView& listView, QVPropertyVector& records,
                   const QVStringVector& keptFields);
bool QueryRequestDetail(const QVProperty& request, QVProperty& detail);
bool ApproveRequests(const QVPropertyVector& rows);
bool CancelRequests(const QVPropertyVector& rows, QVPropertyVector& replyRows);

}  // namespace HKCommon
