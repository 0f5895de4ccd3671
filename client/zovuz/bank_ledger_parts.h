// The parts of the simulated bank's ledger (bank_ledger.h) that its files
// share, one concern a file: opening the ledger (bank_ledger.cpp), making
// and upgrading it from the schema and the bank data
// (bank_ledger_upgrade.cpp), its journal files and the copy a user who
// cannot write it reads (bank_ledger_journal.cpp). Not for use outside the
// ledger.
#pragma once

#include <sqlite3.h>
#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_ledger_files.h"

namespace kst_client::zovuz::ledger_parts {

namespace fs = std::filesystem;

// The mark of this bank's ledgers in SQLite's header ("KSTL").
constexpr int kLedgerMark = 0x4B53544C;

// A failure of SQLite, with its result code.
struct SqliteError : std::runtime_error {
  SqliteError(const std::string& what, const std::string& why, int result, int system_error)
      : std::runtime_error("bank ledger: " + what + ": " + why),
        reason(why),
        code(result & 0xFF),
        system_errno(system_error) {}
  std::string reason;
  int code;
  int system_errno;  // of the system call that failed under it, 0 for none
};

// The ledger stayed busy; the reason is kept for the open's own text.
struct BusyError : LedgerBusy {
  BusyError(const std::string& what, const std::string& why)
      : LedgerBusy("bank ledger: " + what + ": " + why), reason(why) {}
  std::string reason;
};

// No room left for what was being written; the system's reason is kept for
// the open's own text.
struct FullError : LedgerFull {
  FullError(const std::string& what, const std::string& why, int system_error)
      : LedgerFull("bank ledger: " + what + ": " + why), system_errno(system_error) {}
  int system_errno;
};

[[noreturn]] inline void Throw(const std::string& what, const std::string& why, int result, int system_errno = 0) {
  // A file of the ledger's the file system's routines refused (a named
  // pipe, a socket, a link, a file with a second name at a journal's name):
  // named, where SQLite says only "unable to open database file" or "disk
  // I/O error".
  if (std::string refused = ledger_files::TakeRefusal(); !refused.empty())
    throw LedgerUnopenable("the bank's ledger cannot use its files: " + refused);
  if ((result & 0xFF) == SQLITE_BUSY || (result & 0xFF) == SQLITE_LOCKED) throw BusyError(what, why);
  // SQLite says a disk that filled up as it wrote is "full", whatever the
  // system call it last made; a journal that could not grow is an I/O error
  // with the system's reason.
  if ((result & 0xFF) == SQLITE_FULL || system_errno == ENOSPC || system_errno == EDQUOT)
    throw FullError(what, why, system_errno == EDQUOT ? EDQUOT : ENOSPC);
  throw SqliteError(what, why, result, system_errno);
}

[[noreturn]] inline void Fail(sqlite3* db, const std::string& what) {
  Throw(what, db ? sqlite3_errmsg(db) : "cannot open", db ? sqlite3_errcode(db) : SQLITE_CANTOPEN,
        db ? sqlite3_system_errno(db) : 0);
}

inline void Run(sqlite3* db, const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const std::string text = message ? message : "";
    sqlite3_free(message);
    Throw(sql, text, rc, sqlite3_system_errno(db));
  }
}

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const std::string& sql, const std::vector<std::string>& params) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail(db, sql);
    for (std::size_t i = 0; i < params.size(); ++i)
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                        SQLITE_TRANSIENT);
  }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
};

// The files SQLite keeps beside a ledger while it is open, or after a
// writer was killed.
inline constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// What of the ledger this user cannot write, with whose it is, and what
// mends it: the bank's folder (the journal files are made and removed
// there), the file, the journal files beside it that are there. Nothing
// when the bank may write all it needs.
struct Unwritable {
  std::string what, mend;
  explicit operator bool() const { return !what.empty(); }
};

// Holds the folder of the ledger at `path` (a path or a "file:" URI) open
// while SQLite reaches its files (bank_ledger_files.h); a link refused on
// its way is LedgerUnopenable.
std::shared_ptr<ledger_files::FolderHold> HoldFolder(const std::string& path);
sqlite3* TryOpen(const std::string& path, int flags, int busy_milliseconds, std::string* why,
                 int* system_errno = nullptr);
std::string SystemCause(const std::string& path, int system_errno);
sqlite3* OpenFile(const std::string& path, int busy_milliseconds);
std::string RefusalText(const std::string& path, const std::string& what);
std::vector<std::string> Column(sqlite3* db, const std::string& sql);
sqlite3* OpenLedgerFile(const std::string& path, const std::string& profile_folder, int busy_milliseconds);
bool HoldsSomething(const std::string& path);
sqlite3* OpenReady(const std::string& path, int busy_milliseconds);
std::string SetAside(const std::string& path);
std::string PlantedLink(const std::string& path);
void RefusePlantedLinks(const std::string& path);
std::string KeepAsItWas(const std::string& path, int busy_milliseconds, std::vector<std::string>* pruned);
void CreateTables(sqlite3* db);
void CreateIndexes(sqlite3* db);
void CreateSchema(sqlite3* db);
std::string BankDataStamp(const std::string& profile_folder);
void Load(sqlite3* db, const std::string& profile_folder, const char* only = nullptr);
bool IsUnmarkedLedger(sqlite3* db, const std::vector<std::string>& tables);
void Mark(sqlite3* db);
bool SchemaIsWhole(sqlite3* db);
bool IsReady(sqlite3* db);

// What a file that is not a ledger the bank can use as it stands needs
// before it is one: a new (empty) file the schema, the profile's data and
// the mark; a marked ledger what the schema added since; an unmarked one
// this program made the mark and the upgrade.
enum class Needs { kUpgrade, kMaking, kMarking };
Needs WhatItNeeds(sqlite3* db, const std::string& path);
void Prepare(sqlite3* db, const std::string& path, const std::string& profile_folder);
void UseWriteAheadJournal(sqlite3* db);
void CarryIntoFile(sqlite3* db);
std::string OwnerAndMode(const std::string& path);
bool MayWrite(const std::string& path, int how = W_OK);
Unwritable WhatThisUserCannotWrite(const std::string& path);
std::string FileUri(const std::string& path);
bool InWriteAheadJournal(const std::string& path);
std::string WhatThisUserCannotRead(const std::string& path, const std::vector<std::string>& journal);
bool OpenElsewhere(const std::string& path);
void FitJournalFiles(const std::string& path);
void ReplaceWhatAGoneShellLeft(const std::string& path);
sqlite3* CopyToRead(const std::string& path, const Unwritable& cannot, int busy_milliseconds);

// Runs a step on the ledger file at `path`: a page SQLite finds damaged is
// refused as a damaged ledger (LedgerRefused, naming the file and the way
// out); any other failure goes on as it is.
template <typename Step>
auto RefusingDamage(const std::string& path, const Step& step) {
  try {
    return step();
  } catch (const SqliteError& e) {
    if (e.code == SQLITE_NOTADB || e.code == SQLITE_CORRUPT)
      throw LedgerRefused(RefusalText(path, std::string("is damaged (") + sqlite3_errstr(e.code) + ")"));
    throw;
  }
}

// Runs a step of an open, its failures told as an open's: a file SQLite
// finds damaged is refused, a busy one is busy, anything else names the
// file with SQLite's reason (for the log).
template <typename Step>
auto AsOpen(const std::string& path, const Step& step) {
  try {
    return RefusingDamage(path, step);
  } catch (const FullError& e) {
    throw LedgerUnopenable(SystemCause(path, e.system_errno));
  } catch (const SqliteError& e) {
    if (std::string cause = SystemCause(path, e.system_errno); !cause.empty()) throw LedgerUnopenable(cause);
    throw std::runtime_error("the bank's ledger " + path + " cannot be opened: " + e.reason);
  } catch (const BusyError& e) {
    throw LedgerBusy("the bank's ledger " + path + " cannot be opened: " + e.reason);
  }
}

}  // namespace kst_client::zovuz::ledger_parts
