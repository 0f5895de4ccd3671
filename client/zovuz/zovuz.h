// Stand-in for ZOVUZ.dll, the client's SDK library, with the simulated bank
// host it talks to.
//
// RegisterZovuz() puts the 32 entries the module binds into the library
// table under "ZOVUZ.dll", each by its "SDK..." name and its ordinal. Two do
// work; the 30 the module binds but never calls answer -1.
//
//   int32 SDKXmlComm(const char* request, char** reply, int32* length,
//                    char error[256])                              ordinal 3000
//       *reply and *length are preset to null and 0. The request package goes
//       to the bank host (bank_host.h), which reads it with its own reader
//       and answers in the client's XML code page (Big5 when the language
//       library's character set is 950, else GBK).
//       0   *reply is a NUL-terminated reply in a buffer of the library,
//           *length its length in bytes, to be released through SDKFreeBuffer;
//       -7  success without a reply, no buffer;
//       other: failure, no buffer; the error text is in `error`.
//   int32 SDKFreeBuffer(char* buffer, char error[256])         ordinal 2000
//       releases a buffer of SDKXmlComm (client/support's ledger); null,
//       unknown or already released pointers are counted and left alone;
//       answers 0, or -1 for those.
//
// For tests and the host shell:
// - the bank's ledger is an SQLite file (SetBankFile; the host shell keeps it
//   in its machine folder) or, after the process reset, a private in-memory
//   bank loaded afresh from the profile, so every test starts from a fresh
//   bank; ResetBank() puts the profile's bank data back;
// - FailNext(funnam, failure) makes the next call of that transaction fail in
//   one of the ways the module must survive ("" for the next call of any);
// - Requests() logs each call: the transaction, the request's bytes, the
//   result, the reply's length and, when the bank failed it, why; Buffers()
//   counts the reply buffers.
//
// An internal error of the bank (its ledger failing, a fault of its own) is
// told to the caller in the bank's words, that the transaction was not
// carried out; what failed, in the ledger's or the program's words, goes to
// the log (Requests().error) only. A ledger it will not use (LedgerRefused:
// not the bank's, or damaged, also where a query or a booking finds a
// damaged page) is told with its own text, which names the file and the
// way out.
#pragma once

#include <string>
#include <vector>

#include "client/support/bookkeeping.h"
#include "client/zovuz/bank_ledger.h"

namespace kst_client {

// Registers the export table under "ZOVUZ.dll".
void RegisterZovuz();

namespace zovuz {

class Ledger;

// The profile whose bank data the bank is made from; default: the language
// library stand-in's profile folder.
void SetProfileFolder(std::string folder);
std::string ProfileFolder();

// The ledger's file; ":memory:" (the default after the process reset) keeps a
// private bank. Takes effect at the next use of the bank.
void SetBankFile(std::string path);
// Where the host shell keeps the ledger: "<machine folder>/bank/ledger.sqlite".
std::string BankFileIn(const std::string& machine_folder);
// The bank, opened (and made from the profile) on first use; throws
// LedgerRefused (bank_ledger.h) for a damaged ledger or one not of this
// bank, LedgerBusy when other shells kept it busy for longer than the bank
// waits, LedgerUnopenable when this user cannot read it, or it would have
// to be made or mended and this user cannot write it, std::runtime_error
// when it cannot be opened or made otherwise. The exchange opens it only
// when the module first asks the bank.
Ledger& Bank();
// Puts the profile's bank data back into the ledger; a refused ledger file is
// moved aside first and a fresh one made. Answers where the refused file was
// put ("" when there was none), and what the reset took away from a ledger
// that opened, with where that ledger as it was is kept (Ledger::Reset).
struct BankReset {
  std::string refused_aside;
  ResetDiscards discarded;
};
BankReset ResetBank();
// How long the bank waits for a ledger other shells keep busy (its folder's
// lock included) before it fails with LedgerBusy: 30 seconds unless set;
// for the open ledger and the next. The process reset puts it back.
void SetBankBusyWait(int milliseconds);
// Whether the bank's clock is this process's clock plus the profile's
// server offset ("SYS:BASE:SERVERTIMEDIFFERENT"; true, the default, which
// the process reset puts back: a module under test whose server and bank
// are one host) or this process's clock alone (false: the host shell, whose
// machine folder keeps one time for its bank, this machine's clock or the
// one each run sets). The offset then moves only the module's server clock:
// a wrong one in a profile cannot move the bank's day, which would end
// every waiting request for good.
void SetBankTakesServerOffset(bool takes);
bool BankTakesServerOffset();
// The zone the bank reckons its day, stamps and expiries in (bank_zone.h):
// a tz database name, or "" (the default, which the process reset puts
// back) for this process's local time. The host shell sets its machine
// folder's.
void SetBankTimeZone(std::string zone);
std::string BankTimeZone();
// The stamp of the latest step the bank took (its history's latest,
// "yyyymmddhhnnss"), "" when it took none; opens the bank as Bank() does.
std::string LastStepStamp();
// Why the open ledger is only read (this user cannot write it: which, whose,
// and what mends it); "" when the bank may write it, or no ledger is open.
std::string BankReadsOnly();
// Checks the profile's bank data as the bank would load it, writing nothing:
// "" when it loads, else the reason with the file and line. Given the
// ledger's file, data the ledger was made from (or last reset to) and that
// has not changed since is taken at once, unread (MadeFromBankData,
// bank_ledger.h); any other is read and checked whole.
std::string CheckBankData(const std::string& profile_folder, const std::string& ledger_file = "");

// The operator the bank acts for; "" = the first operator of the bank data.
// Each of these two begins a new login (bank_host.h): the requests sent
// after it come by a login of their own, as those of another shell do;
// until then, every request of the process comes by one login.
void SetOperator(std::string operator_id);
// The operator whose id-card number ("ICNO" of the bank's operators) is the
// logged-in user's ("SYS:USER:ICNO"); a user the bank does not know acts as
// an operator without any right. Answers whether the bank knows the user.
// The user is remembered first: when the ledger cannot be opened now (the
// call throws as Bank() does), the operator is found when the bank is next
// asked.
bool SetOperatorOfUser(const std::string& icno);

// The bank's side of the communication library's record exchange (install
// it with the REVav stand-in's SetCommHandler): "NTRCVIFS" hands out the
// attachment named by "IFSNBR" as Base64 pieces of at most 76 characters
// ("NTFILDTAY".FILDTA) and their total ("NTRCVIFSZ".FILLEN). An unknown file
// or interface answers false with an error text.
bool AnswerRecordExchange(int code, const std::string& name, const std::string& request, std::string& reply,
                          std::string& error);

enum class Fault {
  kLibraryResult,      // SDKXmlComm answers `code` (may be 3, 4, -7, negative); `text`, when
                       // not empty, goes into the error text
  kTransport,          // the host is not reached: a negative code with a transport error text
  kRefusal,            // the host refuses: INFO with RETCOD `code_text` and ERRMSG `text` (may be empty)
  kErrmsgOnly,         // INFO with an ERRMSG `text` and no RETCOD
  kEmpty,              // result 0 with an empty reply
  kMalformed,          // result 0 with a reply that is not well-formed
  kTruncated,          // result 0 with the real reply cut in the middle
  kNullReply,          // result 0 with a null reply pointer
  kShortLength,        // result 0, the whole reply in the buffer, half its length reported
};

struct Failure {
  Fault kind = Fault::kTransport;
  int code = 0;
  std::string code_text;
  std::string text;  // in the client's code page, as the library writes it
};

void FailNext(std::string funnam, Failure failure);
// The refusal a run asks the bank for (E99), worded as the bank words its
// other refusals: in the run's language and code page.
Failure AskedRefusal();

struct LoggedRequest {
  std::string funnam;          // as the bank read it; "" when it could not
  std::string request;         // the bytes received
  int result = 0;              // what SDKXmlComm answered
  std::size_t reply_size = 0;  // the length of the reply handed out (result 0); the reply itself goes to the caller only
  std::string error;           // why the bank failed it, in the ledger's or the program's words ("" when it did not)
  // What the reply told, as the bank wrote it: INFO's RETCOD and ERRMSG, and
  // of the first record with an ERRCOD that code, its ERRTXT and REQNBR (a
  // request the bank booked or holds), also when a --fail-next spoils the
  // bytes handed out.
  std::string retcod, errmsg, errcod, errtxt, reqnbr;
  // Every record of the reply with an ERRCOD, in order: a decision on
  // several requests answers each one on its own.
  struct RecordAnswer {
    std::string reqnbr, errcod, errtxt;
  };
  std::vector<RecordAnswer> records;
  // What a --fail-next did to the reply handed out ("empty", "malformed",
  // "truncated", "short length", "no reply"); "" when it was handed out as
  // written.
  std::string spoiled;
};
const std::vector<LoggedRequest>& Requests();

support::BufferCounts Buffers();

}  // namespace zovuz
}  // namespace kst_client
