// The simulated bank's ledger: an SQLite database (accounts and balances,
// the accounts of the bank's other customers that a transfer within the
// bank may pay, currencies, exchange and interest rates, fixed deposits,
// branch and RTGS lists, requests waiting for approval with their history
// and attachments and the amounts they hold, operators and their rights,
// business modes and their names).
//
// A request's own fields live in two tables: REQUEST holds what the bank
// works with (account, currency, amount, state, maker ...), REQFIELD (REQNBR,
// NAME, VALUE) every other field of the instruction as the client sent it
// (payee, bank lines, payment details, deposit term, rate, maturity
// instruction ...), one row per field, so the request's detail can show them.
// REQLOGIN (REQNBR, LOGIN) keeps the login a request the bank booked came by
// (bank_host.h); a request of the bank data has none.
//
// The database lives in one file (the host shell keeps it in the machine
// folder), so a booking made in one run of the shell is there in the next,
// and shells on one machine folder see one bank. An open that finds a
// ledger of this bank as the schema wants it (its mark, every table, column
// and index) only reads that much, in a read transaction, and writes
// nothing: shells that start together, or while another writes, do not
// wait for one another. A shell makes, mends or checks the file only under
// a lock on its folder, so shells that start together make one ledger: a
// missing (or empty) file is made in place from the profile's bank data
// ("bank/ledger.txt" of the profile folder) inside one SQLite transaction,
// so a half-made bank is never seen and a killed shell leaves a file the
// next start makes again; a ledger that must be mended is checked whole
// first. Once accepted, the file keeps a write-ahead journal ("<name>-wal"
// and "-shm" beside it while it is open): a shell reading the ledger never
// keeps another from opening, reading or writing it, writers take turns,
// and a writer killed in the middle leaves the ledger as it was before its
// transaction. A busy ledger (or folder lock) is waited for (30 seconds,
// or the wait the open is given; SetBusyWait after), then failed with
// LedgerBusy. ":memory:" gives a private bank loaded afresh.
//
// SQLite reaches the ledger's files only through the platform's safe open,
// in the ledger's folder as it was opened once for the ledger's life
// (bank_ledger_files.h): a named pipe, a socket, a folder, a link or a file
// with a second name at the name of the ledger or of a journal file is
// never waited on, written or removed; the open (or the call that met it)
// fails with LedgerUnopenable naming it.
//
// A user who cannot write the ledger, its folder or the journal files
// beside it never makes a file there that would stop the ledger's owner (a
// journal file of theirs that the owner could not write): the open reads a
// copy of the ledger as it stands, taken through the journal files that are
// there or, without them, from the file alone, and ReadOnly says which
// cannot be written and what mends it; a transaction that would write is
// refused with LedgerReadOnly, and so is a Reset, before anything is
// changed. An open that would have to make or mend the ledger, or that
// cannot read it (or the journal files it would read through), fails with
// LedgerUnopenable, naming the file, whose it is and what mends it. Should
// the owner's last shell close between the look at the journal files and
// the read (SQLite then makes them anew, this user's), the read removes
// what it made once nobody else has the ledger open.
//
// The bank finds its rows by key: every open makes the indexes of what it
// looks up (a request by its number, state, amount, reference or expected
// day; a request's fields, history, attachments, holds and login; an account, a
// deposit; the last request and deposit numbers, history steps by their
// stamps), also in a ledger made before them.
//
// The file carries the schema's mark (SQLite's application id). A marked
// file is upgraded when opened (a column or table the schema added since is
// added, empty); an unmarked one that holds only the schema's tables, among
// them ACCOUNT and REQUEST, was made by this program before the mark and is
// marked and upgraded. Any other file, a damaged one and a folder in the
// ledger's place are refused (LedgerRefused) and left as they are; Reset then moves it aside, renamed
// "<name>-damaged-<yyyymmdd-hhmmss>.sqlite" with its journal, and makes a
// fresh ledger. The open checks the whole file only when it makes or mends
// the ledger: a page found damaged later, by a query or a booking, is
// refused the same way, with the same words.
//
// The ledger is made from the profile's bank data (bank_data.h), read as a
// stream, a record at a time. BALANCE, FROZEN and AMOUNT are kept as whole
// cents. A ledger made before a column was added gains it, empty. A ledger
// keeps the stamp of the data file it was made from or reset to
// (MadeFromBankData), so a later start can tell unchanged data without
// reading it; a ledger made before it kept the stamp gains it only at its
// next reset.
//
// Every statement binds its values as parameters; names of tables and
// columns come only from the fixed schema. Failures throw
// std::runtime_error with SQLite's text (LedgerBusy when the ledger stayed
// busy, LedgerRefused when SQLite finds it damaged).
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/zovuz/bank_money.h"
#include "client/zovuz/bank_xml.h"

struct sqlite3;

namespace kst_client::zovuz {

namespace ledger_files {
class FolderHold;
}

// A ledger file that is damaged or not a ledger of this bank; the text names
// the file and the way out.
class LedgerRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The ledger stayed busy (another shell writing, or opening it) for longer
// than the bank waits; the text is SQLite's, for the log. Nothing was
// written: asked again later, the same call may go through.
class LedgerBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// This user cannot write what the call would write (the ledger, its folder,
// the journal files beside it); the text says which, whose they are and
// what mends it. Nothing was written.
class LedgerReadOnly : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The disk that holds the ledger is full, or this user's quota on it is used
// up, as a call wrote; the text is SQLite's, for the log. The call's
// transaction was rolled back: nothing was written.
class LedgerFull : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// This user can open no ledger: it cannot read the ledger (or the journal
// files beside it that it would read through), or the ledger must first be
// made or brought up to date, which this user cannot write. The text says
// which file, whose it is and what mends it. Nothing was written; the bank
// answers nothing until it is mended.
class LedgerUnopenable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How long an open, and a call, waits for a busy ledger by default.
inline constexpr int kLedgerBusyWait = 30000;

// What a reset took away from a ledger it opened: the requests that were
// not as the bank data has them (entered, decided or sent back since the
// ledger was made from it or last reset to it), by the state they were in,
// and where the ledger as it stood before the reset is kept beside it
// ("<name>-before-reset-<yyyymmdd-hhmmss>.sqlite", a whole copy); "" when
// nothing was taken away and no copy was made.
struct ResetDiscards {
  long long waiting = 0;  // waiting for a decision
  long long decided = 0;  // decided: approved, refused, cancelled
  long long expired = 0;  // ended by the bank, not decided by their expected day
  std::string kept;
  // The oldest copies taken away so that only the newest ten are kept
  // (kst::PruneAside), oldest first.
  std::vector<std::string> pruned;
};

class Ledger {
 public:
  // Opens the ledger, making it from the profile when the file does not
  // exist (or is empty); throws LedgerRefused for a file it will not use,
  // LedgerBusy when it stayed busy for longer than `busy_milliseconds`,
  // LedgerUnopenable when this user cannot read it, or it would have to
  // make or mend a ledger this user cannot write, std::runtime_error for
  // anything else.
  Ledger(const std::string& path, const std::string& profile_folder, int busy_milliseconds = kLedgerBusyWait);

  // The ledger at `path` with the profile's data put back: a refused file is
  // first moved aside (see the top) and a fresh one made. `*set_aside` is
  // where the refused file went, "" when none was. A ledger that opened
  // loses nothing unseen: `*discarded` (when given) says what the reset
  // took away, and the ledger as it was is first kept beside it, within the
  // reset's own transaction (a copy that cannot be made leaves the ledger
  // as it was, and the reset fails).
  static std::unique_ptr<Ledger> Reset(const std::string& path, const std::string& profile_folder,
                                       std::string* set_aside, int busy_milliseconds = kLedgerBusyWait,
                                       ResetDiscards* discarded = nullptr);
  ~Ledger();
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  // Replaces every table's rows by the profile's, in one transaction; with
  // `discarded`, as Reset tells and keeps what it takes away.
  void ResetFromProfile(const std::string& profile_folder, ResetDiscards* discarded = nullptr);

  // Runs `work` in one write transaction: committed when it returns, rolled
  // back when it throws (the exception goes on). Writers take turns: it waits
  // for another shell's write transaction, never for a reader. A ledger only
  // read (ReadOnly) refuses it with LedgerReadOnly, running nothing.
  void InTransaction(const std::function<void()>& work);
  // Runs `work` in one read transaction: it sees the ledger as it stood when
  // it began, whatever another shell writes meanwhile, and keeps nobody
  // waiting. `work` writes nothing.
  void InReadTransaction(const std::function<void()>& work);
  // How long a call waits for a busy ledger before LedgerBusy.
  void SetBusyWait(int milliseconds);
  // Why this user's bank only reads the ledger, as it stood when it was
  // opened: what cannot be written, whose it is and what mends it; "" when
  // the bank may write it.
  const std::string& ReadOnly() const { return read_only_; }

  // Rows of a query, each as (column, text) pairs; NULL reads as "".
  std::vector<BankFields> Select(const std::string& sql, const std::vector<std::string>& params = {});
  // The same rows handed to `row` one at a time, as they are read: a list
  // of many rows is never held whole. What `row` throws ends the query.
  void Each(const std::string& sql, const std::vector<std::string>& params,
            const std::function<void(BankFields&&)>& row);
  // A statement that returns no rows; answers the number of rows changed.
  int Execute(const std::string& sql, const std::vector<std::string>& params = {});

 private:
  Ledger(sqlite3* db, std::string path, int busy_milliseconds, std::shared_ptr<ledger_files::FolderHold> folder)
      : folder_(std::move(folder)), db_(db), path_(std::move(path)), busy_milliseconds_(busy_milliseconds) {}
  void Transact(const char* begin, const std::function<void()>& work);
  std::vector<BankFields> Rows(const std::string& sql, const std::vector<std::string>& params);
  void EachRow(const std::string& sql, const std::vector<std::string>& params,
               const std::function<void(BankFields&&)>& row);
  // The ledger's folder, held open while SQLite reaches its files through
  // it (bank_ledger_files.h); let go after the connection is closed.
  std::shared_ptr<ledger_files::FolderHold> folder_;
  sqlite3* db_ = nullptr;
  std::string path_;  // the file, for the refusal of one found damaged
  std::string read_only_;
  int busy_milliseconds_ = kLedgerBusyWait;
};

// The columns of a table of the schema, in order; none for an unknown one.
std::vector<std::string> TableColumns(const std::string& table);

// Whether the ledger file at `ledger_path` was made (or last reset) from the
// profile's bank data as the file stands now, told without reading the data:
// the ledger keeps the data file's size, the time it was last written and a
// digest of its first and last 64 KB, and these are the same. False when it
// cannot tell (no such ledger, one made before it kept them, one it cannot
// read, no data file); the ledger is only read, nothing is written beside
// it.
bool MadeFromBankData(const std::string& ledger_path, const std::string& profile_folder);

// For tests: `hook` runs in the open of a user who cannot write the ledger,
// between its look at the journal files and its open of the ledger (where
// the owner's last shell may close); empty for none.
void SetBeforeTheReadersOpenForTests(std::function<void()> hook);

}  // namespace kst_client::zovuz
