// The reply display formatter: one record made to hold both the host's coded
// values and their display forms ("C_" + field).
//
// FormatRecord runs nine steps in order on one record, each seeing what the
// earlier ones wrote:
//   1 amounts  "APPAMT; CRTAMT; INTAMT; AMTAMT; ONLBLV"   (FormatAmounts)
//   2 rates    "BUYRAT; SELRAT; CURRAT", display only     (FormatRates)
//   3 currencies "CCYNBR; CRTCCY; APPCCY"                  (FormatCurrencies),
//     then the display copy of an amount the host gave (filled before step
//     1) in a currency without smaller units (WholeAmountsOnly: yen) in
//     whole units, grouped ("1" for "1.00", decimals cut): APPAMT, INTAMT,
//     AMTAMT and ONLBLV are in CCYNBR, CRTAMT in CRTCCY
//   4 branches "ACCBBK; CRTBBK"                            (FormatBranches)
//   5 INTRAT, when present: trimmed of its zeros, then C_INTRAT = INTRAT + "%"
//   6 host codes REQSTS, TRSCOD, DPSTXT, RTNFLG, CHGTYP, BUSCOD and the rate
//     type MRKTYP (FormatCodes)
//   7 bank type: C_BNKTYP from a filled BNKTYP; BNKTYP from a filled C_BNKTYP
//     only when BNKTYP is empty or absent
//   8 C_BNKNDR (bank, separator, currency code) from BNKNDR when absent
//   9 BNKNDR (bank, separator, currency name) from C_BNKNDR when absent
// A step never adds a field other than the one it writes; a record holding
// none of the fields comes back unchanged.
//
// Steps 8 and 9 cut the bank line after its last "," or blank and look the
// last word up in "SYS:PROP:SYSPARAM" section "PBCCYNBR". A line without a
// separator, or whose last word the table does not know (a free-text bank
// such as "BANK OF CHINA"), is copied whole: the other form is then the
// same line, never missing.
//
// Nothing is caught and FormatRecord caches nothing: every lookup asks the
// host services library (a RecordFormatter, below, asks once per code), and
// a failing lookup (or FormatAmount refusing a display amount that is no
// number) throws TException out of FormatRecord and FormatRecords, leaving
// what earlier steps and records wrote in place.
#pragma once

#include <map>
#include <string_view>
#include <utility>

#include "core/qv_types.h"

namespace HKCommon {

void FormatRecord(QVProperty& record);
void FormatRecords(QVPropertyVector& records);
// Whether the record holds a field steps 1 to 6 read (or its display
// field): without one, FormatRecord changes only what steps 7 to 9 make
// from the bank fields, whatever else the record holds.
bool HoldsHostValues(const QVProperty& record);
// Whether the field is one of those (a record holds host values when it
// holds one).
bool IsHostValueField(std::string_view field);

// FormatRecord over the records of one file or one list, which repeat their
// bank types and banks row after row: the same steps and the same results,
// but the bank steps (7 to 9) ask the host services library once for each
// code or text, for all the records one formatter formats. A lookup that
// fails throws as in FormatRecord and is asked again next time. For the
// records of one window's action, not for a formatter kept while the tables
// may change.
class RecordFormatter {
 public:
  void Format(QVProperty& record);

 private:
  std::map<std::pair<int, QVString>, QVString> known_;
};

}  // namespace HKCommon

namespace DataHandler {

// For each F of the list: a filled F sets C_F = FormatThousands(F); then a
// filled C_F sets F = FormatAmount(C_F), cutting decimals past the second (a
// host amount is not the user's to correct).
void FormatAmounts(QVProperty& record, const QVString& fields);
// Currency number <-> name through "SYS:PROP:NEWHOSTPARAM" section
// "SYCCYNBR": a filled F sets C_F to its name, or, when the table has none,
// to the code and the words "unknown currency" (HKCommon::UnknownCurrency),
// never another currency's; otherwise a filled C_F sets F to the number of
// that name.
void FormatCurrencies(QVProperty& record, const QVString& fields);
// A pair list "F; SECTION; ...": the same, one direction per field, with
// sections of "SYS:PROP:HOSTPARAM"; an empty lookup is stored as it is; a
// last name without a section is skipped.
void FormatCodes(QVProperty& record, const QVString& pairs);

}  // namespace DataHandler
