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
// The bank acts for one operator at a time (SetOperator, SetOperatorOfUser);
// by default the first operator of the bank data. Texts are UTF-8 here; the exchange converts them.
//
// Transactions answered: NTCURRAT (exchange rates), NTINTRAT (interest rates
// of a currency), NTCCYCUR (the rate of a currency pair), NTQPYCTL (the payer
// accounts of a business mode), NTQBSHST (the approval history of a request,
// step by step), NTDPTNBR (the entries of a host menu: the mainland branches
// under "SYBBKNB1"), NTRTGLST (the RTGS member banks, all or one currency's,
// in one answer, never paged), NTKSTOPR (an instruction: NTOPRMODX.BUSMOD
// and the instruction record NTOPRKSTX, whose fields the bank does not know
// it ignores), NTHKAINF (one account's record in "NTQACINFZ": NTQACINFX.ACCNBR,
// and BBKNBR when sent, name an account of the ledger; E05 otherwise).
//
// NTKSTOPR answers "NTKSTRTNZ" with ERRCOD "SUC0000" and the new request
// (REQNBR, REQSTS "AUT", OPRALS the operator's name), stored in the ledger as
// a request waiting for approval, every field of the instruction that the
// request row does not hold kept beside it (REQFIELD, BUSCOD as judged); the
// detail (NTWHKLST) answers the request row in "NTWHKLSTZ" and, in the
// section of its type ("NTDPTLSTZ", "NTTRFLSTZ", else "NTRMTLSTZ"), REQNBR,
// APPAMT and CCYNBR followed by those kept fields. Or NTKSTOPR answers with
// a business refusal, ERRCOD and
// ERRTXT, nothing stored, checked in this order:
//   HKB0001 the operator holds no right to the business mode (OPRMODE)
//   HKB0002 ACCNBR (with ACCBBK, when sent) is no open account of the mode
//   HKB0003 EPTDAT/EPTTIM not "yyyymmdd"/"hhmmss" within 09:00-16:00
//   HKB0004 the expected hour has passed on the bank's clock (the desktop's
//           clock plus "SYS:BASE:SERVERTIMEDIFFERENT"); 10:00 is still on
//           time at 10:45, as the client judges it
//   HKB0005 the amount (APPAMT, else CRTAMT) is no amount or over the balance
//   HKB0006 YURREF is empty or already used
#pragma once

#include <string>
#include <vector>

#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_xml.h"

namespace kst_client::zovuz {

BankPackage AnswerRequest(Ledger& ledger, const std::string& operator_id, const BankPackage& request);

// The transactions the host answers, by name, in alphabetical order.
std::vector<std::string> TransactionNames();

// A reply of INFO alone refusing with a code and a text.
BankPackage Refusal(const std::string& funnam, const std::string& code, const std::string& text);

}  // namespace kst_client::zovuz
