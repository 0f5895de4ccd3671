// The simulated bank's data file, "bank/ledger.txt" of a profile, which the
// ledger (bank_ledger.h) is made from: read and checked here, record by
// record.
//
// The file: "[TABLE]" headers, then one record per line, fields
// "NAME=value" joined by " ;"; blank lines and lines starting with "#" are
// skipped; UTF-8. A value that holds a line break writes it "<+Nx7Ytsc/>"
// (LF: the bank keeps the line breaks an instruction brings as the XML
// carries them, and the client's reader makes each a CR LF; a CR would come
// out twice) or, as the host's record texts do, "<+Rx7Ytsc/>" (CR LF). The
// tables and their fields are fixed by the schema (bank_schema.h). The read
// fails with the file, the line and the reason (naming the field, and
// quoting the value, where one is at fault) for: an unknown table or field,
// a field without "=", a field given twice in one record, an amount
// (BALANCE, FROZEN, AMOUNT, AMTAMT, INTAMT) that is not a number with at
// most two decimals or is beyond the windows' largest, 9999999999999.99, a
// request's, a hold's or a deposit's AMOUNT not above zero, an account's
// FROZEN below zero or above its BALANCE, a rate (CURRAT, BUYRAT, SELRAT
// with at most seven decimals, INTRAT with at most four) that is not a
// decimal number above zero without a sign, blank or unit ("abc", "-1",
// "0", "1.2%"; an account's own INTRAT may be nought), a day (OPNDAT,
// VALDAT, MATDAT, EPTDAT) that is no day of the calendar as yyyymmdd, a
// history step's STAMP not of the form yyyymmddhhnnss (either may be
// written from the day the ledger is made, by the bank's clock: "+1",
// "-5T093012", bank_days.h; so may a day kept beside a request, REQFIELD's
// VALUE of a NAME among those days or FINDAT), a NUL or another
// control byte (but TAB and CR) in a value, which no reply could carry, a
// record without a field the bank needs (or with it empty: the fields it
// finds a record by, and a request's, an account's, a deposit's and a
// hold's amount, currency, state ...), a request, account or deposit number
// given on an earlier line, a byte-order mark, bytes that are not UTF-8, a
// line longer than any record (1 MB), a last line without its line end
// (every line ends with one: an editor may have left it out, or the file
// was cut short, and the refusal asks to check the line and end it), a file
// without a record, and a folder in the file's place. The file is read as a
// stream, a line at a time, so neither a check nor a load holds more of it
// than one record (and the numbers given so far).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "client/zovuz/bank_xml.h"

namespace kst_client::zovuz {

// "20261231": a day of the calendar as yyyymmdd (no 30 February).
bool IsCalendarDay(std::string_view text);
// "20261231235959": a day of the calendar and a time of the clock as
// yyyymmddhhnnss, the form of a history step's stamp.
bool IsStampText(std::string_view text);

// Where a profile keeps its bank data.
std::filesystem::path BankDataFile(const std::string& profile_folder);

// The bank data file of a profile, record by record in the file's order,
// each handed to `each` (valid only during the call). A fault throws with
// the file, the line and the reason once the records before it were handed
// over; a last line without its line end, before any record.
void ReadBankData(const std::string& profile_folder, const std::function<void(const BankRecord&)>& each);

}  // namespace kst_client::zovuz
