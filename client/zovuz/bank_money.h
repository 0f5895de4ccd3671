// The simulated bank's money and rates as text: how an amount or a rate
// given in the bank data, kept in the ledger or sent by the client is read,
// exactly or not at all.
//
// The bank data (bank_data.h) and the ledger (bank_ledger.h) are edited by
// hand as well as written by the bank: a value that is not exactly what its
// column holds ("100,000.00" as a tier's bound, "abc" as an amount, a rate
// with a blank or a "%" after it, an amount in units where cents are kept)
// is never guessed at. The ledger's readers here throw UnreadableValue,
// naming the table, the row, the field and the value; the host answers it
// as a refusal (E12) in which nothing was booked.
#pragma once

#include <string>
#include <string_view>

namespace kst_client::zovuz {

// A decimal text in units of its last decimal: with 4 decimals "2.25" ->
// 22500. False for anything but an optional sign, at least one digit, and
// an optional point with at most `decimals` digits after it, or a value
// near the range of the units.
bool ParseFixed(std::string_view text, int decimals, long long* units);

// "1234.5" -> 123450; false for anything but digits with an optional sign
// and at most two decimals.
bool ParseCents(const std::string& text, long long* cents);
// The largest amount the bank takes, typed or converted, in cents: the
// windows' 15 digits, 9999999999999.99.
inline constexpr long long kLargestCents = 999'999'999'999'999;
std::string FormatCents(long long cents);

// A rate as the bank data and the ledger give it: a decimal number above
// zero ("7.7500", "0.1279591", "18.3486239"), digits with an optional point
// and at most `decimals` digits after it; no sign, no blank, no unit
// ("1.2%"), no thousands separator. `*units` gets it in units of its last
// decimal. False for anything else.
bool ParseRate(std::string_view text, int decimals, long long* units);

// A value of the ledger the bank cannot read exactly: where it is and
// what it should have been.
struct UnreadableValue {
  enum class Kind {
    kCents,      // whole cents, as the bank keeps BALANCE, FROZEN and AMOUNT
    kAmount,     // an amount as written, at most two decimals (AMTAMT, INTAMT)
    kRate,       // a rate: a decimal number above zero, no unit
    kHeld,       // what a hold holds: its request's amount, in cents
    kFrozen,     // an account's frozen part: whole cents, zero or more, and
                 // never empty while a hold lies on the account
    kAbove,      // a request's amount: whole cents above zero
    kReceiving,  // a receiving amount as its maker typed it: an amount
                 // above zero, at most two decimals, no thousands separator
  };
  std::string table;
  std::string row;  // the row by its key: "REQNBR=0000100003"
  std::string field;
  std::string value;
  Kind kind;
};

// A value of the ledger read exactly, or UnreadableValue naming it: whole
// cents as kept (an optional "-" and digits, within the largest amount; an
// integer SQLite keeps reads as its digits), an amount as written (a
// number with at most two decimals, within the largest amount), a rate
// (ParseRate, in units of its `decimals`-th decimal).
long long LedgerCents(const std::string& table, const std::string& row, const std::string& field,
                      const std::string& value);
long long LedgerAmount(const std::string& table, const std::string& row, const std::string& field,
                       const std::string& value);
long long LedgerRate(const std::string& table, const std::string& row, const std::string& field,
                     const std::string& value, int decimals);

}  // namespace kst_client::zovuz
