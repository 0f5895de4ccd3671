// The simulated bank's ledger: an SQLite database (accounts and balances,
// currencies, exchange and interest rates, fixed deposits, branch and RTGS
// lists, requests waiting for approval with their history and attachments
// and the amounts they hold, operators and their rights, business modes and
// their names).
//
// A request's own fields live in two tables: REQUEST holds what the bank
// works with (account, currency, amount, state, maker ...), REQFIELD (REQNBR,
// NAME, VALUE) every other field of the instruction as the client sent it
// (payee, bank lines, payment details, deposit term, rate, maturity
// instruction ...), one row per field, so the request's detail can show them.
//
// The database lives in one file (the host shell keeps it in the machine
// folder), so a booking made in one run of the shell is there in the next,
// and two shells on one machine folder see one bank. A missing file is made
// from the profile's bank data ("bank/ledger.txt" of the profile folder) in
// a temporary file beside it and renamed into place, so a half-loaded bank is
// never seen. ":memory:" gives a private bank loaded afresh.
//
// The bank data file: "[TABLE]" headers, then one record per line, fields
// "NAME=value" joined by " ;"; blank lines and lines starting with "#" are
// skipped; UTF-8. A value that holds a line break writes it "<+Nx7Ytsc/>"
// (LF: the bank keeps the line breaks an instruction brings as the XML
// carries them, and the client's reader makes each a CR LF; a CR would come
// out twice) or, as the host's record texts do, "<+Rx7Ytsc/>" (CR LF). The
// tables and their fields are fixed by the schema below; an unknown table or
// field, or an amount that is not a number with at most two decimals, fails
// the load with a reason. Amounts (BALANCE, FROZEN, AMOUNT) are kept as whole
// cents. A ledger made before a column was added gains it, empty.
//
// Every statement binds its values as parameters; names of tables and
// columns come only from the fixed schema. Failures throw
// std::runtime_error with SQLite's text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/zovuz/bank_xml.h"

struct sqlite3;

namespace kst_client::zovuz {

class Ledger {
 public:
  // Opens (making it from the profile when the file does not exist).
  Ledger(const std::string& path, const std::string& profile_folder);
  ~Ledger();
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  // Replaces every table's rows by the profile's, in one transaction.
  void ResetFromProfile(const std::string& profile_folder);

  // Runs `work` in one write transaction: committed when it returns, rolled
  // back when it throws (the exception goes on).
  void InTransaction(const std::function<void()>& work);

  // Rows of a query, each as (column, text) pairs; NULL reads as "".
  std::vector<BankFields> Select(const std::string& sql, const std::vector<std::string>& params = {});
  // A statement that returns no rows; answers the number of rows changed.
  int Execute(const std::string& sql, const std::vector<std::string>& params = {});

 private:
  sqlite3* db_ = nullptr;
};

// The columns of a table of the schema, in order; none for an unknown one.
std::vector<std::string> TableColumns(const std::string& table);

// The bank data file of a profile, read into records (throws on a fault).
BankPackage ReadBankData(const std::string& profile_folder);

// "1234.5" -> 123450; false for anything but digits with an optional sign
// and at most two decimals.
bool ParseCents(const std::string& text, long long* cents);
std::string FormatCents(long long cents);

}  // namespace kst_client::zovuz
