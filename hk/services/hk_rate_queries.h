// The rate queries of the Hong Kong business and the interest-rate matrix.
//
// QueryFxRates ("NTCURRAT") appends the exchange rates to a list view with
// the fields "C_CCYNBR; C_MRKTYP; C_BUYRAT; C_SELRAT" (the view's own
// columns), the rate type in words (the host's code table "NCMRKTYP", the
// bank's code where the table has none), the rates without their trailing
// zeros. QueryInterestRates
// ("NTINTRAT", request section "NTINTRATX") and QueryCurrencyRate
// ("NTCCYCUR", "NTCCYCURX", first row of "NTCCYCURZ") hand back the reply
// rows formatted for display (hk_record_format.h); a currency-pair reply
// without rows gives true and a record holding only what the formatter adds.
//
// A false result means the query road has already shown the failure; the
// list view, rows or record are then left as the query left them, and
// nothing more is shown here. A TException of the formatter (a failing
// code-table lookup) reaches the caller.
//
// ShowInterestRateTable lays the formatted "NTINTRAT" rows out as terms by
// amount tiers: one row per term ("DPSTXT", in the order the reply first
// names it), one column per tier that any term names ("AMTAMT", the upper
// bound, inclusive), by ascending bound. The captions run from a cent above
// the bound below ("0" for the first) to the tier's bound; the open top
// tier "9999999999999.99" reads "and above" from a cent above the bound
// below, so the caption of the tier holding a bound's amount is the one
// whose rate the bank books for it. Terms may name different tiers: a
// cell holds the rate that an amount of its column earns for its term, that
// of the term's lowest tier whose bound reaches the column's (as the bank
// applies its tiers), and stays empty when none of the term's tiers reaches
// it. No rows: the view is not touched.
//
// InterestRateFor is that rule for one amount (FormatAmount's form) against
// the formatted rows: the "C_INTRAT" of the term's lowest tier whose bound
// is not below the amount, whatever the rows' order; "" when none reaches it.
#pragma once

#include "core/qv_types.h"
#include "platform/qvctl/qv_list_view.h"

namespace HKCommon {

bool QueryFxRates(TQVListView& view);
bool QueryInterestRates(const QVProperty& request, QVPropertyVector& rows);
void ShowInterestRateTable(const QVPropertyVector& rows, TQVListView& view);
QVString InterestRateFor(const QVPropertyVector& rows, const QVString& term, const std::string& amount);
bool QueryCurrencyRate(const QVProperty& request, QVProperty& out);

}  // namespace HKCommon
