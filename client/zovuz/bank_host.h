// The simulated bank host: answers one request package from its ledger.
//
// The request's INFO record names the transaction ("FUNNAM"); the host runs
// it in one transaction of the ledger and answers a package whose first
// record is INFO with FUNNAM, DATTYP "2", RETCOD and ERRMSG. RETCOD "0" is
// success; a refusal carries a code of its own and a text:
//   E01 the transaction is unknown to this host
//   E02 the request has no INFO or no FUNNAM
//   E03 a field the transaction needs is missing
//   E04 the operator holds no right to the transaction
//   E05 what the request names does not exist
//   E06 the request named does not exist
//   E08 the bank is busy (its ledger stayed busy with other shells' work
//       for longer than it waits): nothing was done, try again later
//   E09 the bank only reads its ledger (this user may not write it):
//       nothing was done
//   E10 the bank has no ledger to answer from (this user cannot read it,
//       or it must first be made or brought up to date, which this user
//       may not write): nothing was done
//   E11 a condition holds what the transaction cannot take (an amount
//       bound of a list that is no amount of zero or more): the text names
//       the bound and quotes the value
//   E12 the ledger holds a value the bank cannot read exactly (an amount,
//       a rate; bank_money.h): the text names its table, row, field and
//       value; nothing was booked
//   E13 the disk that holds the ledger is full (or the user's quota on it
//       is used up) as the transaction wrote: nothing was done; the text
//       says so, and to free some space
//       (E07 is the record exchange's: no such attachment)
// The bank acts for one operator at a time (SetOperator, SetOperatorOfUser);
// by default the first operator of the bank data. A request comes by a
// login, the shell's connection to the bank, as any host knows the
// connection a request arrives on (never by a field of the request): the
// bank keeps it beside each request it books, and names it when it tells
// an instruction sent again that it is held. A caller that names none
// sends every request by one login. Texts are UTF-8 here; the
// exchange converts them. The transactions it answers, family by family,
// with the checks each makes, are listed in bank_transactions.h.
#pragma once

#include <string>
#include <vector>

#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_xml.h"

namespace kst_client::zovuz {

BankPackage AnswerRequest(Ledger& ledger, const std::string& operator_id, const BankPackage& request,
                          const std::string& login = "");

// The transactions the host answers, by name, in alphabetical order.
std::vector<std::string> TransactionNames();

// A reply of INFO alone refusing with a code and a text.
BankPackage Refusal(const std::string& funnam, const std::string& code, const std::string& text);

}  // namespace kst_client::zovuz
