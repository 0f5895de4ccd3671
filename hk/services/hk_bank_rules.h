// The bank's own rules, each named once: the currencies it treats apart, the
// length of an account held with it, the status of a deposit whose maturity
// instruction may still change, and its currency table read both ways.
// Windows ask these; none writes the bank's codes itself.
//
// The currency table is "SYCCYNBR" of "SYS:PROP:NEWHOSTPARAM", read afresh at
// every call through the host services library; a failure of the library
// throws TException, which reaches the caller. A name or a code the table
// does not hold answers "": a caller that needs another answer gives it
// (a record shows UnknownCurrency, capital words without a currency are
// kRenminbi's).
#pragma once

#include "core/qv_types.h"

namespace HKCommon {

// Codes of the currency table.
inline constexpr const char* kRenminbi = "10";
inline constexpr const char* kHongKongDollar = "21";
inline constexpr const char* kUsDollar = "32";
inline constexpr const char* kYen = "65";
// What a record shows for a currency code the table does not name: the
// code itself and the words "unknown currency" ("99 (unknown currency)"),
// never another currency's name or code.
QVString UnknownCurrency(const QVString& code);
// A deposit whose status begins with this may have its maturity changed.
inline constexpr const char* kMaturityChangeableStatus = "LDE";

// The code of a currency's name; "" when the table has no such name.
QVString CurrencyCodeOf(const QVString& name);
// The name of a currency's code; "" for an empty code or one the table lacks.
QVString CurrencyNameOf(const QVString& code);

// Amounts in this currency are whole: no cents.
bool WholeAmountsOnly(const QVString& currencyCode);
// The currencies a remittance within Hong Kong may be received in: the
// codes of the window's list of receiving currencies (host parameter
// "NCCRTCCY"), in the table's order.
QVStringVector LocallyReceivableCurrencies();
// An overseas remittance may be received in this currency (never in Hong
// Kong dollars).
bool ReceivableOverseas(const QVString& currencyCode);
// An overseas remittance received in this currency passes through
// correspondent banks (any currency but US dollars): the user is told.
bool PassesCorrespondentBanks(const QVString& currencyCode);
// An account within the bank has 8 or 16 characters.
bool IsInBankAccount(const QVString& account);
// The deposit of this status may have its maturity instruction changed.
bool MaturityChangeable(const QVString& status);

}  // namespace HKCommon
