#include "client/zovuz/bank_ledger.h"

#include <fcntl.h>
#include <pwd.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include "client/zovuz/bank_data.h"
#include "client/zovuz/bank_schema.h"
#include "platform/files/native_path.h"

namespace kst_client::zovuz {
namespace {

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

[[noreturn]] void Throw(const std::string& what, const std::string& why, int result, int system_errno = 0) {
  if ((result & 0xFF) == SQLITE_BUSY || (result & 0xFF) == SQLITE_LOCKED) throw BusyError(what, why);
  throw SqliteError(what, why, result, system_errno);
}

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  Throw(what, db ? sqlite3_errmsg(db) : "cannot open", db ? sqlite3_errcode(db) : SQLITE_CANTOPEN,
        db ? sqlite3_system_errno(db) : 0);
}

void Run(sqlite3* db, const char* sql) {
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

void CreateTables(sqlite3* db) {
  for (const Table& t : Schema()) {
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS \"") + t.name + "\" (";
    for (std::size_t i = 0; i < t.columns.size(); ++i)
      sql += std::string(i ? ", " : "") + "\"" + t.columns[i] + "\"" + (IsCents(t.columns[i]) ? " INTEGER" : " TEXT");
    sql += ")";
    Run(db, sql.c_str());
    // A ledger made by an older bank keeps its data and gains the columns
    // added since, empty.
    std::vector<std::string> present;
    sqlite3_stmt* info = nullptr;
    const std::string pragma = std::string("PRAGMA table_info(\"") + t.name + "\")";
    if (sqlite3_prepare_v2(db, pragma.c_str(), -1, &info, nullptr) != SQLITE_OK) Fail(db, pragma);
    while (sqlite3_step(info) == SQLITE_ROW)
      present.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
    sqlite3_finalize(info);
    for (const char* column : t.columns)
      if (std::find(present.begin(), present.end(), column) == present.end())
        Run(db, (std::string("ALTER TABLE \"") + t.name + "\" ADD COLUMN \"" + column + "\"" +
                 (IsCents(column) ? " INTEGER" : " TEXT"))
                    .c_str());
  }
}

void CreateIndexes(sqlite3* db) {
  for (const Index& index : Indexes())
    Run(db, (std::string("CREATE INDEX IF NOT EXISTS \"") + index.name + "\" ON \"" + index.table + "\" (" + index.key +
             ")")
                .c_str());
}

// The schema's tables, columns and indexes, made where missing.
void CreateSchema(sqlite3* db) {
  CreateTables(db);
  CreateIndexes(db);
}

// What is known of the bank data file without reading it whole: its size,
// when it was last written (to the nanosecond) and a digest of its first and
// last 64 KB. "" when the file cannot be looked at.
std::string BankDataStamp(const std::string& profile_folder) {
  constexpr std::size_t kEnd = std::size_t{1} << 16;
  const fs::path file = BankDataFile(profile_folder);
  struct stat about {};
  if (::stat(file.c_str(), &about) != 0 || !S_ISREG(about.st_mode)) return "";
  std::ifstream in(file, std::ios::binary);
  const auto size = static_cast<std::size_t>(about.st_size);
  std::string ends(std::min(size, 2 * kEnd), '\0');
  in.read(ends.data(), static_cast<std::streamsize>(std::min(size, kEnd)));
  if (size > kEnd) {
    in.seekg(static_cast<std::streamoff>(size - (ends.size() - kEnd)));
    in.read(ends.data() + kEnd, static_cast<std::streamsize>(ends.size() - kEnd));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!in || !EVP_Digest(ends.data(), ends.size(), digest, &length, EVP_sha256(), nullptr)) return "";
  char nanoseconds[16];
  std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld", static_cast<long>(about.st_mtim.tv_nsec));
  std::string stamp = std::to_string(size) + " " + std::to_string(about.st_mtim.tv_sec) + "." + nanoseconds + " ";
  for (unsigned int i = 0; i < length; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    stamp += hex;
  }
  return stamp;
}

// Where the ledger keeps the stamp of the bank data it was made from (or
// last reset to): one row, beside the bank's own tables.
constexpr char kMadeFrom[] = "BANKDATA";

// Replaces every table's rows by the profile's, record by record as the
// file is read, through one prepared statement a table, and keeps the
// stamp of the file read; the caller's transaction makes it whole or
// nothing.
// `only`, when given, names the one table loaded (a table an upgrade
// added to a ledger made before it), the rest and the ledger's stamp left
// as they are.
void Load(sqlite3* db, const std::string& profile_folder, const char* only = nullptr) {
  // Taken before the file is read: a file written while it is read keeps a
  // stamp of its own, which the ledger's does not match.
  const std::string stamp = BankDataStamp(profile_folder);
  for (const Table& t : Schema())
    if (!only || t.name == std::string(only)) Run(db, (std::string("DELETE FROM \"") + t.name + "\"").c_str());
  std::map<const Table*, std::unique_ptr<Statement>> inserts;
  ReadBankData(profile_folder, [&](const BankRecord& record) {
    const Table* table = FindTable(record.section);
    if (only && table->name != std::string(only)) return;
    std::unique_ptr<Statement>& insert = inserts[table];
    if (!insert) {
      std::string sql = std::string("INSERT INTO \"") + table->name + "\" VALUES (";
      for (std::size_t i = 0; i < table->columns.size(); ++i) sql += i ? ", ?" : "?";
      insert = std::make_unique<Statement>(db, sql + ")", std::vector<std::string>{});
    }
    sqlite3_stmt* stmt = insert->stmt;
    for (std::size_t i = 0; i < table->columns.size(); ++i) {
      const std::string value = record.Get(table->columns[i]);
      long long cents = 0;
      const int at = static_cast<int>(i + 1);
      if (IsCents(table->columns[i]) && ParseCents(value, &cents))
        sqlite3_bind_int64(stmt, at, cents);
      else
        sqlite3_bind_text(stmt, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) Fail(db, sqlite3_sql(stmt));
    sqlite3_reset(stmt);
  });
  if (only) return;
  Run(db, (std::string("CREATE TABLE IF NOT EXISTS \"") + kMadeFrom + "\" (\"STAMP\" TEXT)").c_str());
  Run(db, (std::string("DELETE FROM \"") + kMadeFrom + "\"").c_str());
  Statement keep(db, std::string("INSERT INTO \"") + kMadeFrom + "\" VALUES (?)", {stamp});
  if (sqlite3_step(keep.stmt) != SQLITE_DONE) Fail(db, sqlite3_sql(keep.stmt));
}

// Opens the file as SQLite is told (`flags`, and `path` as a URI with
// SQLITE_OPEN_URI); null when it cannot, with SQLite's reason in `why`.
// The file a path or a "file:" URI names.
std::string FileOf(const std::string& path) {
  if (path.rfind("file:", 0) != 0) return path;
  std::string file;
  for (size_t i = 5; i < path.size() && path[i] != '?'; ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      file += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      file += path[i];
    }
  }
  return file;
}

// The descriptor SQLite's own file methods hold the main database open on
// (the unix methods' file begins with its methods, its file system, its
// inode record and the descriptor); -1 when they are not those methods.
int DescriptorOf(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return -1;
  sqlite3_vfs* vfs = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs ||
      std::strncmp(vfs->zName, "unix", 4) != 0)
    return -1;
  struct UnixFile {
    const sqlite3_io_methods* methods;
    sqlite3_vfs* vfs;
    void* inode;
    int h;
  };
  return reinterpret_cast<const UnixFile*>(file)->h;
}

// Opens the ledger file `file` as the bank's ledger is opened everywhere:
// never through a link where other users may write (its name, and the
// folders on its way below the machine folder, kst::OpenFile), and only a
// plain file, a named pipe or a device at its name refused before anything
// waits on it. -1 with errno ENOENT where there is none; throws the refusal
// otherwise.
int OpenCheckedFile(const std::string& file) {
  std::string refused;
  const int fd = kst::OpenPlainFile(file, O_RDONLY | (kst::OthersMayWriteIn(file) ? O_NOFOLLOW : 0), 0, &refused);
  if (fd < 0 && errno == ENOENT && refused.empty()) return -1;
  if (fd < 0)
    throw LedgerUnopenable("the bank's ledger " + file + " cannot be opened: " +
                           (refused.empty() ? std::string(std::strerror(errno)) : refused));
  return fd;
}

// Opens the file as SQLite is told (`flags`, and `path` as a URI with
// SQLITE_OPEN_URI); null when it cannot, with SQLite's reason in `why`.
// Where other users may write, SQLite follows no link at the name
// (SQLITE_OPEN_NOFOLLOW), yet looks at
// the name before it opens it: the file it holds open is then checked to
// be the one the name leads to without any link (the same device and
// inode), so a link another user swapped in meanwhile is refused, never
// booked into. A named pipe or a device at the name is refused before
// SQLite opens it, which would wait on it or fail as "disk I/O error".
sqlite3* TryOpen(const std::string& path, int flags, int busy_milliseconds, std::string* why,
                 int* system_errno = nullptr) {
  sqlite3* db = nullptr;
  const std::string file = path == ":memory:" ? "" : FileOf(path);
  if (!file.empty()) {
    const int before = OpenCheckedFile(file);
    if (before >= 0) ::close(before);
  }
  // A link is followed only in a folder no other user may write: there it
  // is this user's own doing.
  const int nofollow = !file.empty() && kst::OthersMayWriteIn(file) ? SQLITE_OPEN_NOFOLLOW : 0;
  int opened = sqlite3_open_v2(path.c_str(), &db, flags | nofollow, nullptr);
  // SQLite refuses a link anywhere on the path, the folders above the
  // machine folder too, which are not another user's to plant: the name
  // and the folders below were looked at without links above, and the
  // file opened is checked below.
  if (opened != SQLITE_OK && db && sqlite3_extended_errcode(db) == SQLITE_CANTOPEN_SYMLINK && nofollow) {
    sqlite3_close(db);
    db = nullptr;
    opened = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  }
  if (opened != SQLITE_OK) {
    *why = db ? sqlite3_errmsg(db) : "cannot open";
    if (system_errno) *system_errno = db ? sqlite3_system_errno(db) : 0;
    sqlite3_close(db);
    return nullptr;
  }
  if (!file.empty()) {
    struct stat held {}, named {};
    const int sqlites = DescriptorOf(db);
    int checked = -1;
    try {
      checked = OpenCheckedFile(file);
    } catch (...) {
      sqlite3_close(db);
      throw;
    }
    const bool same = sqlites >= 0 && checked >= 0 && ::fstat(sqlites, &held) == 0 && ::fstat(checked, &named) == 0 &&
                      held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    if (checked >= 0) ::close(checked);
    if (!same) {
      sqlite3_close(db);
      throw LedgerUnopenable("the bank's ledger " + file +
                             " cannot be opened: the file opened is not the one at its name (another user may have "
                             "put a link, or another file, in its place while it was opened); nothing was booked");
    }
  }
  // Another shell on the same machine folder may be in a transaction: wait
  // for it rather than fail.
  sqlite3_busy_timeout(db, busy_milliseconds);
  return db;
}

// What a system call's failure under SQLite says of the ledger at `path`,
// in words the user can act on; "" for a failure the ledger's own reason
// says well enough. SQLite itself says only "disk I/O error" or "unable to
// open database file".
std::string SystemCause(const std::string& path, int system_errno) {
  switch (system_errno) {
    case ENOSPC:
      return "the disk that holds the bank's ledger " + path + " is full (no space left on device): free some space "
             "on it, then start again";
    case EDQUOT:
      return "this user's disk quota is used up on the disk that holds the bank's ledger " + path +
             ": free some space, or have an administrator raise the quota, then start again";
    case EROFS:
      return "the bank's ledger " + path + " is on a read-only file system: mount it so that it can be written, or "
             "give a --machine folder on one that can";
    default: return "";
  }
}

sqlite3* OpenFile(const std::string& path, int busy_milliseconds) {
  std::string why;
  int system_errno = 0;
  sqlite3* db = TryOpen(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busy_milliseconds, &why, &system_errno);
  if (db) return db;
  if (std::string cause = SystemCause(path, system_errno); !cause.empty()) throw LedgerUnopenable(cause);
  throw std::runtime_error("bank ledger: " + path + ": " + why);
}

// Held while a ledger file is opened, made, checked or set aside, so that
// shells starting together make one ledger and never move one another's: an
// advisory lock on the folder, which the kernel drops with the process.
class FolderLock {
 public:
  FolderLock(const fs::path& folder, int busy_milliseconds) {
    kst::MakeFolders(folder.string());
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("bank ledger: " + folder.string() + ": " + std::strerror(errno));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_milliseconds);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > give_up) {
        const bool busy = errno == EWOULDBLOCK;
        const std::string why = busy ? "another program holds it" : std::strerror(errno);
        ::close(fd_);
        if (busy) throw LedgerBusy("bank ledger: " + folder.string() + ": " + why);
        throw std::runtime_error("bank ledger: " + folder.string() + ": " + why);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~FolderLock() { ::close(fd_); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

std::string RefusalText(const std::string& path, const std::string& what) {
  return "the bank's ledger " + path + " " + what + "; --reset-bank puts the profile's data back";
}

std::vector<std::string> Column(sqlite3* db, const std::string& sql) {
  std::vector<std::string> values;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail(db, sql);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    values.emplace_back(text ? text : "");
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) Fail(db, sql);
  return values;
}

// A ledger this program made before it marked its ledgers: every table is
// one of the schema's, with columns of the schema, and the bank's two main
// tables are there.
bool IsUnmarkedLedger(sqlite3* db, const std::vector<std::string>& tables) {
  if (std::find(tables.begin(), tables.end(), "ACCOUNT") == tables.end() ||
      std::find(tables.begin(), tables.end(), "REQUEST") == tables.end())
    return false;
  for (const std::string& name : tables) {
    const Table* table = FindTable(name);
    if (!table) return false;
    for (const std::string& column : Column(db, "SELECT name FROM pragma_table_info('" + name + "')"))
      if (std::find_if(table->columns.begin(), table->columns.end(),
                       [&](const char* c) { return column == c; }) == table->columns.end())
        return false;
  }
  return true;
}

void Mark(sqlite3* db) { Run(db, ("PRAGMA application_id = " + std::to_string(kLedgerMark)).c_str()); }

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
  } catch (const SqliteError& e) {
    // SQLite says a disk that filled up as it wrote is "full", whatever the
    // system call it last made.
    const int system_errno = e.code == SQLITE_FULL && e.system_errno != EDQUOT ? ENOSPC : e.system_errno;
    if (std::string cause = SystemCause(path, system_errno); !cause.empty()) throw LedgerUnopenable(cause);
    throw std::runtime_error("the bank's ledger " + path + " cannot be opened: " + e.reason);
  } catch (const BusyError& e) {
    throw LedgerBusy("the bank's ledger " + path + " cannot be opened: " + e.reason);
  }
}

// The tables of the schema, with their columns, and its indexes, all
// there: a ledger the bank can use as it stands.
bool SchemaIsWhole(sqlite3* db) {
  const std::vector<std::string> indexes = Column(db, "SELECT name FROM sqlite_master WHERE type = 'index'");
  for (const Index& index : Indexes())
    if (std::find(indexes.begin(), indexes.end(), index.name) == indexes.end()) return false;
  for (const Table& t : Schema()) {
    const std::vector<std::string> present =
        Column(db, std::string("SELECT name FROM pragma_table_info('") + t.name + "')");
    for (const char* column : t.columns)
      if (std::find(present.begin(), present.end(), column) == present.end()) return false;
  }
  return true;
}

// Whether the file is a ledger of this bank as the schema wants it (its mark,
// every table, column and index), read in one read transaction: it takes no
// lock a writer waits for, and writes nothing.
bool IsReady(sqlite3* db) {
  Run(db, "BEGIN");
  try {
    const bool ready = Column(db, "PRAGMA application_id").at(0) == std::to_string(kLedgerMark) && SchemaIsWhole(db);
    Run(db, "COMMIT");
    return ready;
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// What a file that is not a ledger the bank can use as it stands needs
// before it is one: a new (empty) file the schema, the profile's data and
// the mark; a marked ledger what the schema added since; an unmarked one
// this program made the mark and the upgrade.
enum class Needs { kUpgrade, kMaking, kMarking };

// Judges the file, checked whole first, inside the caller's transaction;
// throws LedgerRefused for a damaged file and one that is not a ledger of
// this bank. The owner's open and a reader's judge a file alike.
Needs WhatItNeeds(sqlite3* db, const std::string& path) {
  const std::vector<std::string> check = Column(db, "PRAGMA quick_check");
  if (check.empty() || check[0] != "ok")
    throw LedgerRefused(RefusalText(path, "is damaged (" + (check.empty() ? "" : check[0]) + ")"));
  const std::string mark = Column(db, "PRAGMA application_id").at(0);
  const std::vector<std::string> tables = Column(
      db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
  if (mark == std::to_string(kLedgerMark)) return Needs::kUpgrade;
  if (mark == "0" && tables.empty()) return Needs::kMaking;
  if (mark == "0" && IsUnmarkedLedger(db, tables)) return Needs::kMarking;
  throw LedgerRefused(RefusalText(path, "is not a ledger of this bank"));
}

// Makes the file at `path` a ledger this bank can work with, in one write
// transaction, as WhatItNeeds judges it. Anything else is refused
// untouched.
void Prepare(sqlite3* db, const std::string& path, const std::string& profile_folder) {
  AsOpen(path, [&] {
    try {
      Run(db, "BEGIN IMMEDIATE");
      switch (WhatItNeeds(db, path)) {
        case Needs::kUpgrade: {
          // A ledger made before the bank kept its other customers' accounts
          // takes them from the bank data, or it would refuse every transfer
          // within the bank to them.
          const bool had_others =
              !Column(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'OTHERACCOUNT'").empty();
          CreateSchema(db);
          if (!had_others) Load(db, profile_folder, "OTHERACCOUNT");
          break;
        }
        case Needs::kMaking:
          // Indexed once the rows are in: one sort a key, not a tree kept in
          // order row by row.
          CreateTables(db);
          Load(db, profile_folder);
          CreateIndexes(db);
          Mark(db);
          break;
        case Needs::kMarking:
          Mark(db);
          CreateSchema(db);
          break;
      }
      Run(db, "COMMIT");
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  });
}

// A ledger in the write-ahead journal: readers and the writer no longer
// wait for one another, and the mode stays with the file. Switched only once
// the file is accepted, so a refused file is left as it was. A ledger that
// cannot switch now (another shell reads it in the old journal, or the
// folder's file system offers no shared memory) works as it is and tries
// again at its next open.
void UseWriteAheadJournal(sqlite3* db) {
  try {
    if (Column(db, "PRAGMA journal_mode").at(0) != "wal") Column(db, "PRAGMA journal_mode = WAL");
  } catch (const std::runtime_error&) {
  }
}

// Carries what was just written from the write-ahead journal into the file
// itself where no reader keeps it from doing so, as the last shell's close
// would: the stamp of the bank data a ledger was made from or reset to is
// read from the file alone (MadeFromBankData), and would be missed while
// another shell keeps the ledger, and so its journal, open.
void CarryIntoFile(sqlite3* db) {
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// Opens the ledger file, made from the profile when there is none; the
// caller holds the folder's lock. A file this call created is removed again
// when it cannot be made whole.
sqlite3* OpenLedgerFile(const std::string& path, const std::string& profile_folder, int busy_milliseconds) {
  std::error_code ec;
  // SQLite cannot open a folder at all; refused like a damaged file, the
  // reset can move it aside and what needs no bank still runs.
  if (fs::is_directory(path, ec)) throw LedgerRefused(RefusalText(path, "is a folder, not a file"));
  const bool existed = fs::exists(path, ec);
  // Made here, as no link is followed, so that in a machine folder a group
  // shares it serves every member whatever this user's umask (SQLite would
  // make it 0644 less the umask); its journal files follow it.
  if (!existed) {
    const int made = kst::OpenFile(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (made >= 0) ::close(made);
  }
  sqlite3* db = OpenFile(path, busy_milliseconds);
  try {
    Prepare(db, path, profile_folder);
    UseWriteAheadJournal(db);
    CarryIntoFile(db);
    // The first read in the write-ahead journal makes its files: one that
    // cannot (a disk full) fails the open, told by its cause, rather than
    // the first query after it.
    AsOpen(path, [&] { Column(db, "SELECT COUNT(*) FROM \"OPERATOR\""); });
  } catch (...) {
    sqlite3_close(db);
    if (!existed) fs::remove(path, ec);
    throw;
  }
  return db;
}

// A ledger file that is there and holds something: one to read, not to make.
bool HoldsSomething(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

// Opens a ledger of this bank that needs nothing made or mended, reading
// it only; null for any other file (or none), which is left as it is.
sqlite3* OpenReady(const std::string& path, int busy_milliseconds) {
  std::string why;
  sqlite3* db = TryOpen(path, SQLITE_OPEN_READWRITE, busy_milliseconds, &why);
  if (!db) return nullptr;
  try {
    if (AsOpen(path, [&] { return IsReady(db); })) {
      UseWriteAheadJournal(db);
      return db;
    }
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  return nullptr;
}

// The files SQLite keeps beside a ledger while it is open, or after a
// writer was killed.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Whose a file is and how it may be used: "root's, mode 644".
std::string OwnerAndMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "it cannot be looked at";
  std::string owner = std::to_string(st.st_uid);
  std::vector<char> buffer(16384);
  struct passwd entry {}, *found = nullptr;
  if (::getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) owner = found->pw_name;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%03o", st.st_mode & 0777);
  return owner + "'s, mode " + mode;
}

bool MayWrite(const std::string& path, int how = W_OK) {
  return ::faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0;
}

// What of the ledger this user cannot write, with whose it is, and what
// mends it: the bank's folder (the journal files are made and removed
// there), the file, the journal files beside it that are there. Nothing
// when the bank may write all it needs.
struct Unwritable {
  std::string what, mend;
  explicit operator bool() const { return !what.empty(); }
};

Unwritable WhatThisUserCannotWrite(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  if (!MayWrite(folder, W_OK | X_OK) && errno == EROFS)
    return {"the bank's folder " + folder + " is on a read-only file system, where its ledger " + path +
                " keeps its journal files",
            "mount it so that it can be written, or give a --machine folder on one that can"};
  if (!MayWrite(folder, W_OK | X_OK))
    return {"this user cannot write the bank's folder " + folder + " (" + OwnerAndMode(folder) + "), where its ledger " +
                path + " keeps its journal files",
            "have its owner or an administrator let this user write the folder, or start as the user it belongs to"};
  std::error_code ec;
  if (fs::exists(path, ec) && !MayWrite(path))
    return {"this user cannot write the bank's ledger " + path + " (" + OwnerAndMode(path) + ")",
            "have its owner or an administrator let this user write it, or start as the user it belongs to"};
  std::string files;
  for (const char* companion : kCompanions) {
    const std::string file = path + companion;
    if (fs::exists(file, ec) && !MayWrite(file))
      files += (files.empty() ? "" : " and ") + file + " (" + OwnerAndMode(file) + ")";
  }
  if (files.empty()) return {};
  return {"this user cannot write the journal files " + files + " beside the bank's ledger " + path,
          "have their owner or an administrator let this user write them, or start as the user they belong to"};
}

// `path` as an SQLite URI: every byte but letters, digits and "/._~-"
// written as %XX.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/._~-", c)) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

// Whether the file's header says it keeps a write-ahead journal.
bool InWriteAheadJournal(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[20] = {};
  return in.read(header, sizeof header) && header[18] == 2 && header[19] == 2;
}

// What of the ledger this user cannot read, with whose it is and what mends
// it: the file, and the journal files it would read through; "" when it
// can read them all.
std::string WhatThisUserCannotRead(const std::string& path, const std::vector<std::string>& journal) {
  const std::string answers_nothing = ": the bank answers nothing; ";
  if (!MayWrite(path, R_OK))
    return "this user cannot read the bank's ledger " + path + " (" + OwnerAndMode(path) + ")" + answers_nothing +
           "have its owner or an administrator let this user read it, or start as the user it belongs to";
  std::string files;
  for (const std::string& file : journal)
    if (!MayWrite(file, R_OK)) files += (files.empty() ? "" : " and ") + file + " (" + OwnerAndMode(file) + ")";
  if (files.empty()) return "";
  return "this user cannot read the journal files " + files + " beside the bank's ledger " + path + answers_nothing +
         "have their owner or an administrator let this user read them, or start as the user they belong to";
}

// A journal file beside the ledger as a reader found it before it opened
// the ledger: whether it was there, and whose.
struct Companion {
  std::string file;
  bool there = false;
  uid_t owner = 0;
};

Companion LookAt(const std::string& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return {file};
  return {file, true, st.st_uid};
}

// SQLite's pending, reserved and shared bytes of a ledger file.
constexpr off_t kLockBytes = 0x40000000;
constexpr off_t kLockLength = 512;

// Whether a process has the ledger open: SQLite holds a read lock on the
// file's lock bytes for as long as a connection in the write-ahead journal
// is open (its last connection takes them whole before it removes the
// journal files). Asked when this process holds no connection to it.
bool OpenElsewhere(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;  // cannot tell: as if open
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kLockBytes;
  probe.l_len = kLockLength;
  const bool held = ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// The journal files SQLite keeps beside the ledger take the ledger's group
// and at least its mode, as SQLite gives them its owner and mode: every
// user who may write the ledger (the users of a group sharing the machine
// folder) may write them too, whoever's shell made them. SQLite makes them
// in its user's own primary group, which may be one the others are not in.
// They are changed by name, never opened: closing a descriptor of the
// shared-memory file would let go of the locks this process's connection
// holds on it, and the next shell to open the ledger would take itself for
// the only one and clear the index the others write in.
void FitJournalFiles(const std::string& path) {
  struct stat ledger {};
  if (::stat(path.c_str(), &ledger) != 0) return;
  for (const char* companion : {"-wal", "-shm"}) {
    const std::string file = path + companion;
    struct stat own {};
    if (::lstat(file.c_str(), &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != ::geteuid()) continue;
    if (own.st_gid != ledger.st_gid &&
        ::fchownat(AT_FDCWD, file.c_str(), static_cast<uid_t>(-1), ledger.st_gid, AT_SYMLINK_NOFOLLOW) != 0) {
      // Not one of this user's groups: the owner is told whose the file is.
    }
    const mode_t mode = (own.st_mode | (ledger.st_mode & 0666)) & 07777;
    if ((own.st_mode & 07777) != mode) ::fchmodat(AT_FDCWD, file.c_str(), mode, AT_SYMLINK_NOFOLLOW);
  }
}

// Journal files that a shell now gone left as its own, which this user may
// not write (made before their group was fitted, or by a user outside the
// ledger's group): while no shell has the ledger open, each is replaced by
// a copy of it that follows the ledger's rule, what it holds kept (the
// write-ahead journal may hold bookings not yet carried into the file).
// SQLite's lock bytes of the ledger are held meanwhile, so that a shell
// opening it waits as for a writer, and none writes into a file on its way
// out. One this user cannot read, or any while a shell has the ledger open,
// is left as it is, and the open tells whose it is.
void ReplaceWhatAGoneShellLeft(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  std::vector<std::string> left;
  for (const char* companion : {"-wal", "-shm"}) {
    struct stat st {};
    const std::string file = path + companion;
    if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !MayWrite(file) && MayWrite(file, R_OK))
      left.push_back(file);
  }
  struct stat ledger {};
  if (left.empty() || !MayWrite(folder, W_OK | X_OK) || ::stat(path.c_str(), &ledger) != 0) return;
  const int held = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (held < 0) return;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBytes;
  lock.l_len = kLockLength;
  // Refused while any shell has the ledger open.
  if (::fcntl(held, F_OFD_SETLK, &lock) == 0) {
    for (const std::string& file : left) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      std::string bytes;
      const bool read = kst::ReadToEnd(fd, &bytes);
      ::close(fd);
      if (!read) continue;
      kst::WriteFileAtomic(file, [&](int temporary, const std::string&) {
        if (::fchown(temporary, static_cast<uid_t>(-1), ledger.st_gid) != 0) {
          // Kept in this user's group: the open tells of it as it stands.
        }
        for (std::size_t written = 0; written < bytes.size();) {
          const ssize_t n = ::write(temporary, bytes.data() + written, bytes.size() - written);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) return false;
          written += static_cast<std::size_t>(n);
        }
        return true;
      });
    }
  }
  ::close(held);
}

// Removes the journal files a read made: when the owner's last shell closed
// between the reader's look and its open, SQLite removed the owner's and
// made them anew for the reader, this user's, which the owner could not
// write. Only files this user holds now that were not there, or another's,
// before, and only while nobody has the ledger open (which would be using
// them).
void RemoveWhatTheReadMade(const std::string& path, const std::vector<Companion>& before) {
  if (OpenElsewhere(path)) return;
  for (const Companion& was : before) {
    const Companion now = LookAt(was.file);
    if (now.there && now.owner == ::geteuid() && (!was.there || was.owner != now.owner)) ::unlink(was.file.c_str());
  }
}

// Runs between a reader's look at the journal files and its open (tests).
std::function<void()>& BeforeTheReadersOpen() {
  static std::function<void()> hook;
  return hook;
}

// A copy in memory of a ledger this user cannot write (`cannot` says
// what), taken so that nothing is made beside it: with the journal files
// there (a shell that may write it has it open), SQLite reads through them
// as they are; without them, it reads the file alone (which then holds
// every booking), as a file nobody changes, rather than make journal files
// this user would own and its owner could not write. The copy is a ledger
// of this bank, only read. A file it cannot read, or one that must first be
// made or mended, is LedgerUnopenable; one any open refuses, LedgerRefused.
sqlite3* CopyToRead(const std::string& path, const Unwritable& cannot, int busy_milliseconds) {
  const std::vector<Companion> journal = {LookAt(path + "-wal"), LookAt(path + "-shm")};
  const bool through_journal = !InWriteAheadJournal(path) || (journal[0].there && journal[1].there);
  std::vector<std::string> read_through;
  for (const Companion& c : journal)
    if (through_journal && c.there) read_through.push_back(c.file);
  if (const std::string why = WhatThisUserCannotRead(path, read_through); !why.empty()) throw LedgerUnopenable(why);
  if (BeforeTheReadersOpen()) BeforeTheReadersOpen()();
  const std::string uri = FileUri(path) + (through_journal ? "?mode=ro" : "?immutable=1");
  std::string why;
  sqlite3* file = TryOpen(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, busy_milliseconds, &why);
  if (!file) throw LedgerUnopenable("the bank's ledger " + path + " cannot be read: " + why);
  sqlite3* copy = nullptr;
  try {
    if (!AsOpen(path, [&] { return IsReady(file); })) {
      // Refused as the owner's open refuses it, or one its owner must make
      // or bring up to date first.
      AsOpen(path, [&] {
        Run(file, "BEGIN");
        try {
          WhatItNeeds(file, path);
        } catch (...) {
          sqlite3_exec(file, "ROLLBACK", nullptr, nullptr, nullptr);
          throw;
        }
        Run(file, "COMMIT");
      });
      throw LedgerUnopenable("the bank's ledger " + path +
                             " must be made or brought up to date before the bank can use it, and " + cannot.what +
                             ": " + cannot.mend);
    }
    copy = OpenFile(":memory:", busy_milliseconds);
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", file, "main");
    if (!backup) Fail(copy, "copy of " + path);
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) AsOpen(path, [&] { Throw("copy of " + path, sqlite3_errstr(rc), rc); });
    Run(copy, "PRAGMA query_only = ON");
  } catch (...) {
    sqlite3_close(copy);
    sqlite3_close(file);
    if (through_journal) RemoveWhatTheReadMade(path, journal);
    throw;
  }
  sqlite3_close(file);
  if (through_journal) RemoveWhatTheReadMade(path, journal);
  return copy;
}

// Moves a refused ledger aside with the files SQLite keeps beside it, so a
// journal of the old file is never played into the new one.
std::string SetAside(const std::string& path) {
  const fs::path aside = kst::AsideName(path);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) throw std::runtime_error("bank ledger: cannot move " + path + " aside: " + ec.message());
  // A companion left behind would be played into the fresh ledger: better
  // no ledger than that one.
  for (const char* companion : kCompanions) {
    const std::string file = path + companion;
    if (!fs::exists(file, ec) && !ec) continue;
    if (!ec) fs::rename(file, aside.string() + companion, ec);
    if (ec) throw std::runtime_error("bank ledger: cannot move " + file + " aside: " + ec.message());
  }
  return aside.string();
}

// The ledger's file or a journal file's name that is a symbolic link in a
// folder other users may write (a machine folder a group shares): another
// user may have put it there, to have this user's bookings made, or read,
// where it points. The ledger is never opened through one; elsewhere a
// link is this user's own doing and is followed. "" when there is none.
std::string PlantedLink(const std::string& path) {
  if (!kst::OthersMayWriteIn(path)) return "";
  for (const char* name : {"", "-wal", "-shm", "-journal"}) {
    const std::string file = path + name;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    std::error_code ec;
    const fs::path to = fs::read_symlink(file, ec);
    return file + " is a symbolic link" + (ec ? "" : " to " + to.string()) + ", in the bank's folder " +
           fs::path(path).parent_path().string() +
           ", which other users may write: the bank's ledger and its journal files are never opened through a link "
           "there, which another user may have put in their place; remove the link, and see who put it there";
  }
  return "";
}

void RefusePlantedLinks(const std::string& path) {
  if (std::string link = PlantedLink(path); !link.empty())
    throw LedgerUnopenable("the bank's ledger " + path + " cannot be opened: " + link);
}

// A whole copy of the ledger at `path` as it was last committed, beside it
// ("<name>-before-reset-<yyyymmdd-hhmmss>.sqlite"), taken by a connection
// of its own: while this process holds the ledger's write transaction it
// reads the ledger as it stood before that transaction, and nobody else can
// write meanwhile. Written whole under another name, then renamed; throws
// when it cannot be made, naming where.
std::string KeepAsItWas(const std::string& path, int busy_milliseconds, std::vector<std::string>* pruned) {
  const std::string kept = kst::AsideName(path, "before-reset");
  std::string why;
  sqlite3* reader =
      TryOpen(FileUri(path) + "?mode=ro", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, busy_milliseconds, &why);
  if (!reader) throw std::runtime_error("the ledger as it was cannot be kept as " + kept + ": " + why);
  const bool copied = kst::WriteFileAtomic(kept, [&](int, const std::string& temporary) {
    try {
      // SQLite writes the copy into the empty file by its name.
      Statement copy(reader, "VACUUM INTO ?", {temporary});
      if (sqlite3_step(copy.stmt) != SQLITE_DONE) Fail(reader, "VACUUM INTO " + temporary);
      return true;
    } catch (const std::runtime_error& e) {
      why = e.what();
      return false;
    }
  });
  if (!copied && why.empty()) why = std::strerror(errno);
  sqlite3_close(reader);
  if (!copied) throw std::runtime_error("the ledger as it was cannot be kept as " + kept + ": " + why);
  // The copy is read by whoever may read the ledger, no one else, whatever
  // the umask of the user who reset it; only the newest copies are kept.
  struct stat ledger {};
  if (const int fd = kst::OpenFile(kept, O_RDONLY | O_NOFOLLOW); fd >= 0) {
    if (::stat(path.c_str(), &ledger) == 0) ::fchmod(fd, ledger.st_mode & 0666);
    ::close(fd);
  }
  *pruned = kst::PruneAside(path, "before-reset");
  return kept;
}

}  // namespace

void SetBeforeTheReadersOpenForTests(std::function<void()> hook) { BeforeTheReadersOpen() = std::move(hook); }

bool ParseFixed(std::string_view text, int decimals, long long* units) {
  long long scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  const long long limit = 9'000'000'000'000'000'000LL / scale;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long whole = 0;
  int digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    if (whole > limit / 10) return false;
    whole = whole * 10 + (text[i] - '0');
  }
  long long fraction = 0;
  int places = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9' && places <= decimals; ++i, ++places)
      fraction = fraction * 10 + (text[i] - '0');
  }
  if (i != text.size() || digits == 0 || places > decimals) return false;
  for (int d = places; d < decimals; ++d) fraction *= 10;
  *units = (whole * scale + fraction) * (negative ? -1 : 1);
  return true;
}

bool ParseCents(const std::string& text, long long* cents) { return ParseFixed(text, 2, cents); }

std::string FormatCents(long long cents) {
  const bool negative = cents < 0;
  const unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
  std::string text = negative ? "-" : "";
  text += std::to_string(v / 100);
  text += v % 100 < 10 ? ".0" : ".";
  text += std::to_string(v % 100);
  return text;
}

bool MadeFromBankData(const std::string& ledger_path, const std::string& profile_folder) {
  std::error_code ec;
  if (ledger_path.empty() || ledger_path == ":memory:" || !fs::is_regular_file(ledger_path, ec)) return false;
  // Not read through a link another user may have put there: the data is
  // read whole, and the open refuses the link.
  if (!PlantedLink(ledger_path).empty() || !kst::LinkOnTheWay(ledger_path).empty()) return false;
  const std::string stamp = BankDataStamp(profile_folder);
  if (stamp.empty()) return false;
  // Read as it lies in its file, taking no lock and making no journal or
  // shared memory beside it: the check writes nothing. What another shell
  // has not yet written into the file reads as no stamp or an older one,
  // and the data is then checked whole.
  const std::string uri = FileUri(ledger_path) + "?immutable=1";
  sqlite3* db = nullptr;
  bool same = false;
  std::string why;
  try {
    db = TryOpen(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, 0, &why);
  } catch (const LedgerUnopenable&) {
    // Then the data is checked whole, and the ledger's own open says why.
  }
  if (db) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT \"STAMP\" FROM \"") + kMadeFrom + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* kept = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      same = kept && stamp == kept;
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return same;
}

namespace {

// SQLite opens no file whose full path, with its journal's "-journal", is
// longer than 512 bytes, and says only that it is "unable to open database
// file".
void RefuseAPathTooLong(const std::string& path) {
  constexpr std::size_t kLongest = 512 - sizeof "-journal" + 1;
  std::error_code ec;
  const std::size_t length = fs::absolute(path, ec).lexically_normal().string().size();
  if (length > kLongest)
    throw LedgerUnopenable("the path of the bank's ledger " + path + " is " + std::to_string(length) +
                           " bytes long, and the ledger's database library opens none longer than " +
                           std::to_string(kLongest) + " (512 with its journal's name): give a --machine folder "
                           "with a shorter path");
}

}  // namespace

Ledger::Ledger(const std::string& path, const std::string& profile_folder, int busy_milliseconds)
    : path_(path), busy_milliseconds_(busy_milliseconds) {
  if (path != ":memory:") RefuseAPathTooLong(path);
  if (path != ":memory:") RefusePlantedLinks(path);
  if (path == ":memory:") {
    db_ = OpenFile(path, busy_milliseconds);
    try {
      CreateSchema(db_);
      ResetFromProfile(profile_folder);
    } catch (...) {
      // A constructor that throws runs no destructor: close here.
      sqlite3_close(db_);
      throw;
    }
    return;
  }
  // A ledger of this bank that needs nothing made or mended is only read,
  // without the folder's lock: shells that start together do not wait for
  // one another, nor for a shell that writes. A user who may not write it
  // reads a copy, and nothing is made beside it that its owner could not
  // write.
  if (HoldsSomething(path)) {
    ReplaceWhatAGoneShellLeft(path);
    if (const Unwritable cannot = WhatThisUserCannotWrite(path)) {
      db_ = CopyToRead(path, cannot, busy_milliseconds);
      read_only_ = cannot.what + ": the bank answers from the ledger as it stood at this start and books nothing; to "
                                 "book, " + cannot.mend;
      return;
    }
    if ((db_ = OpenReady(path, busy_milliseconds))) {
      FitJournalFiles(path);
      return;
    }
  }
  const fs::path folder = fs::path(path).parent_path();
  kst::MakeFolders(folder.string());
  if (const Unwritable cannot = WhatThisUserCannotWrite(path))
    throw LedgerUnopenable("the bank's ledger " + path + " cannot be made or brought up to date: " + cannot.what +
                           ": " + cannot.mend);
  FolderLock lock(folder, busy_milliseconds);
  db_ = OpenLedgerFile(path, profile_folder, busy_milliseconds);
  FitJournalFiles(path);
}

std::unique_ptr<Ledger> Ledger::Reset(const std::string& path, const std::string& profile_folder,
                                      std::string* set_aside, int busy_milliseconds, ResetDiscards* discarded) {
  set_aside->clear();
  if (path == ":memory:") return std::make_unique<Ledger>(path, profile_folder, busy_milliseconds);
  RefuseAPathTooLong(path);
  RefusePlantedLinks(path);
  const fs::path folder = fs::path(path).parent_path();
  kst::MakeFolders(folder.string());
  if (const Unwritable cannot = WhatThisUserCannotWrite(path))
    throw LedgerReadOnly(cannot.what + "; nothing was changed: " + cannot.mend);
  FolderLock lock(folder, busy_milliseconds);
  sqlite3* db = nullptr;
  try {
    db = OpenLedgerFile(path, profile_folder, busy_milliseconds);
  } catch (const LedgerRefused&) {
    *set_aside = SetAside(path);
    db = OpenLedgerFile(path, profile_folder, busy_milliseconds);
  }
  std::unique_ptr<Ledger> ledger(new Ledger(db, path, busy_milliseconds));
  ledger->ResetFromProfile(profile_folder, discarded);
  return ledger;
}

Ledger::~Ledger() { sqlite3_close(db_); }

void Ledger::ResetFromProfile(const std::string& profile_folder, ResetDiscards* discarded) {
  const bool counted = discarded && path_ != ":memory:";
  InTransaction([&] {
    if (counted) {
      // The requests as they stand, by what makes one differ from the bank
      // data's: its state, its result and the steps of its history.
      Run(db_,
          "CREATE TEMP TABLE BEFORE_RESET AS SELECT r.REQNBR AS REQNBR, r.REQSTS AS REQSTS, COALESCE(r.RTNFLG, '') "
          "AS RTNFLG, (SELECT COUNT(*) FROM main.HISTORY h WHERE h.REQNBR = r.REQNBR) AS STEPS FROM main.REQUEST r");
    }
    Load(db_, profile_folder);
    if (!counted) return;
    *discarded = {};
    for (const BankFields& row : Rows(
             "SELECT b.REQSTS = 'AUT' AS WAITING, COUNT(*) AS N FROM temp.BEFORE_RESET b LEFT JOIN main.REQUEST r ON "
             "r.REQNBR = b.REQNBR WHERE r.REQNBR IS NULL OR r.REQSTS IS NOT b.REQSTS OR COALESCE(r.RTNFLG, '') != "
             "b.RTNFLG OR (SELECT COUNT(*) FROM main.HISTORY h WHERE h.REQNBR = b.REQNBR) != b.STEPS GROUP BY 1",
             {}))
      (row[0].second == "1" ? discarded->waiting : discarded->decided) = std::stoll(row[1].second);
    Run(db_, "DROP TABLE temp.BEFORE_RESET");
    // What the reset takes away is kept: the ledger as it was, which every
    // other connection still reads until this transaction commits.
    if (discarded->waiting + discarded->decided > 0) discarded->kept = KeepAsItWas(path_, busy_milliseconds_, &discarded->pruned);
  });
  CarryIntoFile(db_);
}

void Ledger::InTransaction(const std::function<void()>& work) {
  if (!read_only_.empty()) throw LedgerReadOnly(read_only_);
  Transact("BEGIN IMMEDIATE", work);
}

// Deferred: it takes no lock until it reads, and only a reader's.
void Ledger::InReadTransaction(const std::function<void()>& work) { Transact("BEGIN", work); }

void Ledger::SetBusyWait(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

// The open reads only the schema: a page found damaged here, by whatever
// reads or writes it, is refused as the open refuses a damaged ledger.
void Ledger::Transact(const char* begin, const std::function<void()>& work) {
  RefusingDamage(path_, [&] {
    Run(db_, begin);
    try {
      work();
      // A commit that fails leaves the transaction open: it is rolled back
      // below, so what is reported failed is not in the ledger.
      Run(db_, "COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  });
}

std::vector<BankFields> Ledger::Select(const std::string& sql, const std::vector<std::string>& params) {
  return RefusingDamage(path_, [&] { return Rows(sql, params); });
}

std::vector<BankFields> Ledger::Rows(const std::string& sql, const std::vector<std::string>& params) {
  Statement s(db_, sql, params);
  // The names once: a list of 50,000 rows repeats them in every row.
  std::vector<std::string> names(static_cast<std::size_t>(sqlite3_column_count(s.stmt)));
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = sqlite3_column_name(s.stmt, static_cast<int>(i));
  std::vector<BankFields> rows;
  int rc;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    BankFields& row = rows.emplace_back();
    row.reserve(names.size() + 1);  // room for a field the caller adds
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, static_cast<int>(i)));
      row.emplace_back(names[i], text ? text : "");
    }
  }
  if (rc != SQLITE_DONE) Fail(db_, sql);
  return rows;
}

int Ledger::Execute(const std::string& sql, const std::vector<std::string>& params) {
  return RefusingDamage(path_, [&] {
    Statement s(db_, sql, params);
    if (sqlite3_step(s.stmt) != SQLITE_DONE) Fail(db_, sql);
    return sqlite3_changes(db_);
  });
}

}  // namespace kst_client::zovuz
