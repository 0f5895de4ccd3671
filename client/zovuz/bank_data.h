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
// tables and their fields are fixed by the schema (bank_schema.h); an
// unknown table or field, a field without "=", an amount (BALANCE, FROZEN,
// AMOUNT, AMTAMT, INTAMT) that is not a number with at most two decimals, a
// record without a field the bank needs (or with it empty: the fields it
// finds a record by, and a request's, an account's, a deposit's and a
// hold's amount, currency, state ...), a request, account or deposit number
// given on an earlier line, bytes that are not UTF-8, a line longer than any
// record (1 MB), a last line without its line end (every line ends with
// one: an editor may have left it out, or the file was cut short, and the
// refusal asks to check the line and end it), a file without a record, and
// a folder in the file's place fail the read with a reason. The file is
// read as a stream, a line at a time, so neither a check nor a load holds
// more of it than one record (and the numbers given so far).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "client/zovuz/bank_xml.h"

namespace kst_client::zovuz {

// Where a profile keeps its bank data.
std::filesystem::path BankDataFile(const std::string& profile_folder);

// The bank data file of a profile, record by record in the file's order,
// each handed to `each` (valid only during the call). A fault throws with
// the file, the line and the reason once the records before it were handed
// over; a last line without its line end, before any record.
void ReadBankData(const std::string& profile_folder, const std::function<void(const BankRecord&)>& each);

}  // namespace kst_client::zovuz
