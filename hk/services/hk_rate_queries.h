// The rate queries of the Hong Kong business and the interest-rate matrix.
//
// QueryFxRates ("NTCURRAT") appends the exchange rates to a list view with
// the fields "C_CCYNBR; MRKTYP; C_BUYRAT; C_SELRAT" (the view's own
// columns), the rates without their trailing zeros. QueryInterestRates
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
// amount tiers: the tiers are those of the first term (its rows while
// "DPSTXT" stays the same), one row per term of as many rows as the first
// term has. A later term with fewer tiers, or rows not grouped by term, leave
// the cells they lack empty: no row past the reply's end is read. No rows:
// the view is not touched.
#pragma once

#include "core/qv_types.h"
#include "platform/qvctl/qv_list_view.h"

namespace HKCommon {

bool QueryFxRates(TQVListView& view);
bool QueryInterestRates(const QVProperty& request, QVPropertyVector& rows);
void ShowInterestRateTable(const QVPropertyVector& rows, TQVListView& view);
bool QueryCurrencyRate(const QVProperty& request, QVProperty& out);

}  // namespace HKCommon
