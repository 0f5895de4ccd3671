// The simulated bank's transactions, family by family, and the few helpers
// they share. Each family's file holds its transactions and every check
// they make; the host (bank_host.h) finds a transaction by its name in the
// families' tables and runs it in one transaction of the ledger, for one
// operator. Texts are UTF-8 here; the exchange converts them.
//
// Queries (bank_queries.cpp):
// Each text a refusal carries is in the client's language (Say).
//
//   NTCURRAT the exchange rates; NTINTRAT the interest rates of a currency
//   ("NTINTRATX".CCYNBR), term by term in the bank data's order; NTCCYCUR the
//   rate of a currency pair ("NTCCYCURX".APPCCY/CRTCCY, E05 for an unknown
//   pair); NTHKAINF one account's record in "NTQACINFZ" ("NTQACINFX".ACCNBR,
//   and BBKNBR when sent, name an account of the ledger; E05 otherwise), the
//   balances as amounts, the frozen balance only when the bank holds one;
//   NTDPTINF the fixed deposits of one account in "NTDPTINFZ" (ACCNBR,
//   ACCBBK, BUSNBR, CCYNBR, APPAMT, INTRAT, INTAMT, DPSTXT, VALDAT, FINDAT,
//   RCDSTS, RSTFLG, DPTACC, INTACC; a running deposit whose maturity date
//   has come reads "LDM 已到期", matured), in the bank data's order: "NTDPTINFX"
//   names the business mode (BUSMOD) by its code or by its name, simplified
//   or traditional, and ACCNBR (with ACCBBK, when sent) an account of that
//   mode; E05 otherwise.
// Lists (bank_lists.cpp):
//   NTQPYCTL the payer accounts of a business mode; NTDPTNBR the entries of a
//   host menu (the mainland branches under "SYBBKNB1"); NTRTGLST the RTGS
//   member banks, all or one currency's, in one answer, never paged.
// Instructions (bank_instructions.cpp):
//   NTKSTOPR an instruction: NTOPRMODX.BUSMOD and the instruction record
//   NTOPRKSTX, whose fields the bank does not know it keeps. Accepted: it
//   answers "NTKSTRTNZ" with ERRCOD "SUC0000" and the new request (REQNBR,
//   REQSTS "AUT", OPRALS the operator's name), stored as a request waiting
//   for approval, every field the request row does not hold kept beside it
//   (REQFIELD, BUSCOD as judged; an instruction in the account's own
//   currency that names no receiving amount keeps its debit amount as
//   CRTAMT). Refused: ERRCOD and ERRTXT, nothing stored,
//   checked in this order:
//     HKB0001 the operator holds no right to the business mode (OPRMODE)
//     HKB0002 ACCNBR (with ACCBBK, when sent) is no open account of the mode
//     HKB0006 YURREF is empty or already used by this instruction, sent
//             again by any shell or login: the same operator, BUSMOD,
//             TRSCOD, ACCNBR and EPTDAT, and every field kept beside the
//             request the same (REQFIELD; APPAMT, CRTAMT and their display
//             copies as amounts; a field one of them lacks counts as
//             empty); a maturity change's EPTDAT and EPTTIM are the bank's,
//             and a remittance into another currency than its account's
//             goes for the hour it is sent in: neither is compared. The
//             text names the request that holds it, its state, when (its
//             SUBMIT step) and by which login it was entered (this login,
//             or another, named by the first eight digits of its number
//             when the bank kept it), and says that one truly meant twice
//             goes under a new reference; the record's REQNBR, REQSTS and
//             RTNFLG name the request too (an instruction sent again after
//             its reply was lost learns that it is there, whatever changed
//             since in the ledger or on the clock)
//     HKB0019 YURREF is held by a request of another instruction (another
//             operator's, or other content): the text names the request
//             that holds it and says that nothing was booked and to send
//             it again with a new reference
//     HKB0021 a transfer within the bank (TRSCOD "TRSF") whose CRTACC is no
//             open account the bank holds (ACCOUNT, or OTHERACCOUNT: its
//             other customers'), or is ACCNBR itself; the text names the
//             account
//     HKB0022 a remittance to the bank's mainland branches (TRSCOD "RMTI")
//             whose branch (BRNBBK, else the name in BNKNDR) is the bank's
//             Hong Kong branch or one under it; the text names the branch
//     HKB0003 EPTDAT/EPTTIM not "yyyymmdd"/"hhmmss" within 09:00-16:00
//             (a Saturday or a Sunday within those hours is taken for
//             09:00 of the next Monday, as a maturity change then is)
//     HKB0004 the expected hour has passed on the bank's clock (ServerStamp
//             below); 10:00 is still on
//             time at 10:45, as the client judges it
//     HKB0005 the amount (APPAMT, else CRTAMT) is no amount, not above
//             zero or above the windows' largest (kLargestCents), or has
//             decimals in a currency without them (yen); the instruction is
//             in two currencies (CRTCCY other than the account's) whose pair
//             the bank quotes no rate for, or its amount converts to less
//             than the smallest unit of the other currency or to more than
//             the largest amount; or what the instruction takes from the
//             account is over what the account may still spend (its balance
//             less FROZEN). What it takes, and what the request keeps as
//             AMOUNT (in the account's currency), is APPAMT, or CRTAMT
//             converted at the bank's current rate of the pair to the
//             nearest smallest unit of the account's currency. The texts
//             name currencies as the windows do (CurrencyName) and quote an
//             amount with its currency (yen in whole yen).
//   A fixed deposit (TRSCOD "DPST") without BUSNBR is a new deposit, judged
//   as above and then:
//     HKB0007 CCYNBR is not the account's currency
//     HKB0008 the bank has no rate of that currency for DPSTXT (no such term;
//             the text names the term in words, "M06" as 六个月 / 6 months)
//     HKB0017 RSTFLG is not A, B or C, or the account A (DPTACC) or B
//             (INTACC) pays to is no open account
//   Accepted, it holds its principal on the account (HOLD, added to FROZEN).
//   One with BUSNBR changes that deposit's maturity instruction: HKB0001 and
//   HKB0002 and HKB0006 (HKB0019) as above, then HKB0009 (no such deposit of ACCNBR),
//   HKB0010 (its RCDSTS does not begin "LDE", or the change would take effect
//   on or after its maturity date), HKB0017. It takes effect as of the bank's
//   clock, whatever EPTDAT and EPTTIM say: within 09:00-16:00 of a working
//   day (Monday to Friday) at once, before 09:00 at 09:00, after 16:00 or on
//   a closed day at 09:00 of the next working day; the request keeps that
//   date and time, and the answer carries them (EPTDAT, EPTTIM). Its
//   principal is the deposit's own: nothing is checked against the balance.
// Requests and approvals (bank_requests.cpp):
//   NTWAUKST / NTWCLKST the requests waiting for approval / cancellation
//   (for cancellation only the operator's own: only the maker may cancel),
//   NTKSTTRS every request, narrowed by the conditions sent (transaction
//   type, the states of AUTSTR, the results of RTNSTR, the dates of DATFLG,
//   the amounts, the maker; see ListRequests; an amount bound that is no
//   amount of zero or more refuses the list, E11); each row holds the request's
//   own fields (AMOUNT as an amount, and again as APPAMT), ACCNAM, ATHFLG
//   ("Y" when the bank holds an attachment), CRTACC, CRTNDR, CRTCCY, CRTAMT
//   and BUSNBR as the instruction named them, and OPRDAT, the day it was
//   entered; NTWHKLST a request's detail: that row in "NTWHKLSTZ" and, in the
//   section of
//   its type ("NTDPTLSTZ", "NTTRFLSTZ", else "NTRMTLSTZ"), REQNBR, APPAMT and
//   CCYNBR followed by the kept fields; a waiting request in two currencies
//   with the amounts its approval would book (ReckonAtRate) at the rate
//   "NTWHKLSTX".CURRAT names ("11D7", as an approval sends it), else at the
//   bank's current rate, and that rate (CURRAT, as the bank quotes it); one
//   asked at a rate that it cannot be booked at is refused with the
//   verdict's code (HKB0005), the text naming the request, the rate and why;
//   NTQBSHST a request's history, step by step (E06 for an unknown request).
//   Before any of these, and before every transaction, a request still
//   waiting after its expected day is expired (ExpireOverdue): "FIN" with
//   the result "D", what it held given back, its history step EXPIRE. NTGRTKST approves or refuses
//   ("GRTFLG" Y/N), NTCCLKST cancels; each request sent gets its own result
//   row, in the order sent, ERRCOD "SUC0000" or:
//     HKB0011 the operator holds no right to the transaction
//     HKB0012 no such request
//     HKB0013 the request is not waiting ("AUT"); one expired is told so
//     HKB0014 the maker approves his own request
//     HKB0015 someone other than the maker cancels
//     HKB0016 GRTFLG is neither "Y" nor "N"
//     HKB0018 CURRAT is sent and is not the bank's current rate of the
//             request's pair, in the fixed-point form "11D7"; or an
//             approval of a request in two currencies sends none
//     HKB0005 the approval of a request in two currencies cannot be booked
//             at the rate sent (BookAtRate): its converted side is no
//             amount the bank takes, or over what the account may spend
//   An approval or refusal finishes the request ("FIN") with the result "S"
//   or "R", a cancellation with "C"; a decision sent with CURRAT keeps the
//   rate with the request (its detail's CURRAT, as the bank quotes it), and
//   an approval books a request in two currencies at it (BookAtRate).
//   A decided request is settled (Settle): what it held goes back to the
//   account; an approved fixed deposit is booked. A booking the ledger no
//   longer allows ends the request "FIN" with result "F" and a history step
//   FAIL with the reason; its result row ("SUC0000": the decision was
//   taken) carries that reason in ERRTXT.
// Files (bank_files.cpp): the attachments, through the communication
// library's record exchange rather than XML (zovuz.h).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_xml.h"

namespace kst_client::zovuz::bank {

// A refusal of the whole transaction: INFO's RETCOD and ERRMSG.
struct Refused {
  std::string code;
  std::string text;
};

// Why the bank refuses one instruction or one request ("" code: accepted);
// it reaches the user through the result record, with the fields it names
// (the request that holds an instruction sent again).
struct Verdict {
  std::string code;
  std::string text;
  BankFields fields = {};
};

using Run = std::function<void(Ledger&, const std::string& oprnbr, const BankPackage& request, BankPackage& reply)>;
// A transaction that keeps the login the request came by (an instruction,
// beside the request it books).
using RunOfLogin = std::function<void(Ledger&, const std::string& oprnbr, const std::string& login,
                                      const BankPackage& request, BankPackage& reply)>;

struct Transaction {
  Run run = {};
  // The operator's right to the transaction is judged request by request,
  // in the result rows, instead of refusing the whole transaction (E04).
  bool right_per_request = false;
  // It only reads the ledger: it runs in a read transaction, which keeps no
  // other shell waiting however long it lasts.
  bool reads_only = false;
  // Run instead of `run` when set.
  RunOfLogin run_of_login = {};
};

using Transactions = std::map<std::string, Transaction>;

const Transactions& QueryTransactions();
const Transactions& ListTransactions();
const Transactions& InstructionTransactions();
const Transactions& RequestTransactions();

// What becomes of a decided or expired request (bank_instructions.cpp): the
// amount it held is given back, and an approved new fixed deposit is placed
// (a DEPOSIT row "LDE" at the bank's rate for its principal, from its
// expected date or today when that has passed, its principal taken from the
// balance) or a changed maturity instruction written to its deposit. A
// verdict with a code: the booking could not be made (the balance no longer
// covers the principal, the deposit no longer allows the change ...);
// nothing was booked.
enum class Outcome { kApproved, kRefused, kCancelled, kExpired };
Verdict Settle(Ledger& l, const std::string& number, Outcome outcome);

// A new fixed deposit request reckoned as its approval would place it
// today: the principal (AMOUNT), the bank's rate for it (the first tier of
// its term whose bound is not below it), from its expected date (today,
// when that has passed) to the end of its term, its interest for those
// days on a 365-day year, rounded to the cent (to the whole yen in yen).
// The one reckoning behind a waiting deposit's detail and its placing.
// None for a request that is no new deposit (no code), or with a verdict
// when it cannot be placed (a principal that is none, a term the bank does
// not offer).
struct DepositTerms {
  long long principal = 0;  // cents
  std::string rate;         // as the bank quotes it: "4.1000"
  std::string value_date;   // yyyymmdd
  std::string maturity_date;
  long long interest = 0;  // cents
};
std::optional<DepositTerms> ReckonDeposit(Ledger& l, const std::string& number, Verdict* refused);

// A request of two currencies reckoned at a rate (`units`, 1e-7 of the
// receiving currency for one unit of the paying one): the side its maker
// typed as it stands -- the debit amount (APPAMT) or the receiving amount
// (CRTAMT) -- and the other converted at that rate to the nearest smallest
// unit of its currency. The one reckoning behind the amounts a waiting
// request's detail shows and those its approval books (BookAtRate). None
// for a request of one currency (no code), or with a verdict when the typed
// amount is none or the other side comes to nothing the bank takes.
struct AtRate {
  long long paid = 0;      // what the account pays, in cents of its currency (AMOUNT)
  long long received = 0;  // what the payee receives, in cents of CRTCCY (CRTAMT)
  bool debit_typed = false;
};
std::optional<AtRate> ReckonAtRate(Ledger& l, const std::string& number, long long units, Verdict* refused);
// A receiving amount its maker typed, as the request keeps it (REQFIELD
// CRTAMT of request `number`), in cents: an amount above zero within the
// largest, written without a thousands separator. Anything else is named
// (UnreadableValue), never taken for another amount.
long long KeptReceiving(const std::string& number, const std::string& typed);

// A request of two currencies approved at the rate the approver accepted:
// booked as ReckonAtRate reckons it -- the receiving amount (CRTAMT) of a
// debit amount typed written in, or what the account pays (AMOUNT) for a
// receiving amount typed, which must be within what the account may still
// spend -- so that AMOUNT, CRTAMT and the rate agree. A request of one
// currency is left as it is. A verdict with a code: it cannot be booked at
// that rate; nothing was changed.
Verdict BookAtRate(Ledger& l, const std::string& number, long long units);

// A request still waiting ("AUT") after its expected day (EPTDAT before the
// bank's date) can no longer be carried out as its maker asked: the bank
// ends it, "FIN" with the result "D" (expired), gives back what it held
// (Settle) and adds the history step EXPIRE. ExpireOverdue ends every such
// request; HasOverdue tells, by the ledger's index, whether there is one.
// The host runs them before each transaction (bank_host.h), so no list
// shows, and no decision takes, a request whose day has gone.
bool HasOverdue(Ledger& l);
void ExpireOverdue(Ledger& l);

// A running fixed deposit whose maturity day has come (MATDAT on or before
// the bank's date) is carried out by its maturity instruction as of the
// start of that day: A pays principal and interest to DPTACC; B pays the
// interest to INTACC and renews the principal; C renews both. A renewal
// runs the deposit's term again from its maturity day at the bank's rate
// then for its principal (and matures again when that term has ended too);
// a term the bank no longer offers is paid to the deposit's own account. An
// account named that is no open account in the deposit's currency is
// replaced by the deposit's own. Each maturity is a history step MATURE of
// the deposit (under its number), stamped at the start of its day. The
// host runs them with ExpireOverdue; HasMaturing tells whether one is due.
bool HasMaturing(Ledger& l);
void MatureDeposits(Ledger& l);

// An account's frozen part (ACCOUNT.FROZEN as kept, `value`) in cents, read
// exactly: below zero, or empty while a hold lies on the account, it is
// named (UnreadableValue), never taken for none.
long long FrozenCents(Ledger& l, const std::string& account, const std::string& value);

// The first record of a section; null when there is none.
const BankRecord* First(const BankPackage& request, const std::string& section);
// A field the transaction cannot do without: refused with E03 when missing.
std::string Need(const BankPackage& request, const std::string& section, const std::string& field);
void AppendRows(BankPackage& reply, const std::string& section, const std::vector<BankFields>& rows);
// A row of a long list, after the reply's own records: appended to the
// reply, or, on this thread while a WrittenRows lasts, written at once
// into its text (AppendRecord), so that a list of many rows is never held
// as records whole beside the text of the reply.
void AddListRow(BankPackage& reply, BankRecord&& row);
class WrittenRows {
 public:
  WrittenRows(std::string& text, int code_page);
  ~WrittenRows();
  WrittenRows(const WrittenRows&) = delete;
  WrittenRows& operator=(const WrittenRows&) = delete;

 private:
  std::string* text_;
  int code_page_;
  WrittenRows* outer_;
  friend void AddListRow(BankPackage& reply, BankRecord&& row);
};
// The bank's current rate of the pair as it quotes it in its data: one
// unit of `from` in `to` ("0.1279000"; yen too: 18.3486239 yen for a Hong
// Kong dollar); "1.0000000" for a currency against itself, "" for a pair it
// does not quote. A quote it cannot read exactly is named (UnreadableValue).
std::string CurrentRate(Ledger& l, const std::string& from, const std::string& to);
bool HasRight(Ledger& l, const std::string& oprnbr, const std::string& funnam);
// A currency as the client's windows name it, for the bank's texts: its
// name in the bank's data (CURRENCY.CCYNAM), under 437 the English name the
// language library gives it ("HKD"); its code and the words "unknown
// currency" when the bank has no name for it ("29（未知币种）", "29 (unknown
// currency)").
std::string CurrencyName(Ledger& l, const std::string& code);
// Whether a currency has no smaller unit than its own (yen): its amounts
// are whole.
bool WholeUnitsOnly(const std::string& code);
// An amount of `cents` converted at a rate of `units` (1e-7 of the
// receiving currency for one unit of the paying one) into the receiving
// currency, or, with `to_receiving` false, back into the paying one,
// rounded to the nearest smallest unit of `into` (a whole yen, a cent).
// Reckoned in a range that cannot wrap; none when the result is above the
// largest amount (kLargestCents) or the rate is not above zero.
std::optional<long long> Convert(long long cents, long long units, bool to_receiving, const std::string& into);
// The business an instruction or a query is about: Hong Kong account
// business unless the record names another (BUSCOD).
std::string BusinessCode(const BankRecord& record);
// A field of a request's instruction as the client sent it (REQFIELD), the
// last of that name; "" when it sent none.
std::string RequestField(Ledger& l, const std::string& number, const std::string& name);
// The bank's clock as "yyyymmddhhnnss" in the bank's zone (BankTimeZone,
// zovuz.h; this process's local time when none is set): the workstation's
// clock, and the offset the host services report for the server
// ("SYS:BASE:SERVERTIMEDIFFERENT", in milliseconds) where the bank takes it
// (BankTakesServerOffset, zovuz.h; the host shell's bank does not).
std::string ServerStamp();

// Adds the next step to a request's history (its first: SUBMIT), stamped
// with the bank's clock: the moment it happened, or the stamp of the step
// before it when that is later (a shell whose clock lags another's). The
// steps keep their order by their sequence number; a stamp is never moved
// forward to the ledger's latest, which one run with its clock ahead would
// carry into every later step (a request entered today counted as entered
// on that run's day, missing from the day's lists). AddHistoryAt stamps
// the step with a moment of its own (a deposit's maturity, at the start of
// its day), under the same rule.
void AddHistory(Ledger& l, const std::string& number, const std::string& oprnbr, const std::string& action,
                const std::string& note);
void AddHistoryAt(Ledger& l, const std::string& number, const std::string& oprnbr, const std::string& action,
                  const std::string& note, const std::string& stamp);

// A text of the bank in the client's language: Chinese (the exchange writes
// it in GBK, or in Big5 with traditional characters), or English when the
// language library's character set is 437. "%1".."%9" take the arguments in
// order; an argument is put in as it is.
std::string Say(std::string_view chinese, std::string_view english, const std::vector<std::string>& args = {});

// A value of the ledger the bank cannot read, as its refusal (E12) and a
// list's row name it, so that whoever keeps the ledger can mend it: its
// table, row, field and value, and what the field holds.
std::string UnreadableText(const UnreadableValue& v);

}  // namespace kst_client::zovuz::bank
