// Opening the bank's ledger (bank_ledger.h): its file, the folder's lock,
// a ledger refused and set aside, and the Ledger itself.
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_ledger_parts.h"
#include "client/zovuz/bank_ledger_files.h"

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
#include "platform/files/bounded_lock.h"
#include "platform/files/native_path.h"

namespace kst_client::zovuz::ledger_parts {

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

std::shared_ptr<ledger_files::FolderHold> HoldFolder(const std::string& path) {
  const fs::path folder = fs::path(FileOf(path)).parent_path();
  auto hold = std::make_shared<ledger_files::FolderHold>(folder.empty() ? std::string(".") : folder.string());
  if (!hold->Opened() && !hold->why().empty())
    throw LedgerUnopenable("the bank's ledger " + path + " cannot be opened: " + hold->why());
  return hold;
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
                 int* system_errno) {
  sqlite3* db = nullptr;
  const std::string file = path == ":memory:" ? "" : FileOf(path);
  ledger_files::Install();
  ledger_files::TakeRefusal();
  if (!file.empty()) {
    const int before = OpenCheckedFile(file);
    if (before >= 0) ::close(before);
  }
  // A link is followed only in a folder no other user may write: there it
  // is this user's own doing.
  const int nofollow = !file.empty() && kst::OthersMayWriteIn(file) ? SQLITE_OPEN_NOFOLLOW : 0;
  // The descriptor SQLite holds the file on is the one the safe open
  // answered as it opened the ledger (bank_ledger_files.h).
  ledger_files::TakeLastOpened();
  int opened = sqlite3_open_v2(path.c_str(), &db, flags | nofollow, nullptr);
  int opened_as = ledger_files::TakeLastOpened();
  // SQLite refuses a link anywhere on the path, the folders above the
  // machine folder too, which are not another user's to plant: the name
  // and the folders below were looked at without links above, and the
  // file opened is checked below.
  if (opened != SQLITE_OK && db && sqlite3_extended_errcode(db) == SQLITE_CANTOPEN_SYMLINK && nofollow) {
    sqlite3_close(db);
    db = nullptr;
    opened = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    opened_as = ledger_files::TakeLastOpened();
  }
  if (opened != SQLITE_OK) {
    // What the file system's routines refused, named: SQLite says only that
    // it is "unable to open database file".
    if (std::string refused = ledger_files::TakeRefusal(); !refused.empty()) {
      sqlite3_close(db);
      throw LedgerUnopenable("the bank's ledger " + file + " cannot be opened: " + refused);
    }
    *why = db ? sqlite3_errmsg(db) : "cannot open";
    if (system_errno) *system_errno = db ? sqlite3_system_errno(db) : 0;
    sqlite3_close(db);
    return nullptr;
  }
  if (!file.empty()) {
    struct stat held {}, named {};
    const int sqlites = opened_as >= 0 ? opened_as : ledger_files::OpenedAs(file);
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
// shells starting together make one ledger and never move one another's:
// the one bounded lock, on the folder, which the kernel drops with the
// process.
class FolderLock {
 public:
  FolderLock(const fs::path& folder, int busy_milliseconds)
      : lock_((kst::MakeFolders(folder.string()), folder.string()), std::chrono::milliseconds(busy_milliseconds),
              "the bank ledger's folder", kst::BoundedLock::On::kFolder) {
    if (lock_.Held()) return;
    if (lock_.BoundPassed()) throw LedgerBusy("bank ledger: " + folder.string() + ": another program holds it");
    throw std::runtime_error("bank ledger: " + folder.string() + ": " + std::strerror(lock_.Error()));
  }

 private:
  kst::BoundedLock lock_;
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
  const bool copied = kst::WriteFileAtomic(kept, [&](int fd, const std::string& temporary) {
    try {
      // SQLite writes the copy into the empty file by its name, through the
      // safe open in the held folder; the file it wrote must be the very
      // temporary that is renamed, or the copy went elsewhere (the folder
      // swapped meanwhile) and is not kept.
      Statement copy(reader, "VACUUM INTO ?", {temporary});
      if (sqlite3_step(copy.stmt) != SQLITE_DONE) Fail(reader, "VACUUM INTO " + temporary);
      if (!ledger_files::OpenedFile(temporary, fd)) {
        why = "the copy was written into another file than its temporary " + temporary +
              " (the bank's folder may have been put in another's place meanwhile); it is not kept";
        return false;
      }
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
  *pruned = kst::PruneAside(path, "before-reset", kst::kKeptAside, kept);
  return kept;
}

}  // namespace kst_client::zovuz::ledger_parts

namespace kst_client::zovuz {

using namespace ledger_parts;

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
  if (path != ":memory:") {
    kst::MakeFolders(fs::path(path).parent_path().string());
    folder_ = HoldFolder(path);
  }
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
  std::shared_ptr<ledger_files::FolderHold> held = HoldFolder(path);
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
  std::unique_ptr<Ledger> ledger(new Ledger(db, path, busy_milliseconds, std::move(held)));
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
             "SELECT CASE WHEN b.REQSTS = 'AUT' THEN 'W' WHEN b.RTNFLG = 'D' THEN 'E' ELSE 'D' END AS HOW, "
             "COUNT(*) AS N FROM temp.BEFORE_RESET b LEFT JOIN main.REQUEST r ON "
             "r.REQNBR = b.REQNBR WHERE r.REQNBR IS NULL OR r.REQSTS IS NOT b.REQSTS OR COALESCE(r.RTNFLG, '') != "
             "b.RTNFLG OR (SELECT COUNT(*) FROM main.HISTORY h WHERE h.REQNBR = b.REQNBR) != b.STEPS GROUP BY 1",
             {}))
      (row[0].second == "W"   ? discarded->waiting
       : row[0].second == "E" ? discarded->expired
                              : discarded->decided) = std::stoll(row[1].second);
    Run(db_, "DROP TABLE temp.BEFORE_RESET");
    // What the reset takes away is kept: the ledger as it was, which every
    // other connection still reads until this transaction commits.
    if (discarded->waiting + discarded->decided + discarded->expired > 0)
      discarded->kept = KeepAsItWas(path_, busy_milliseconds_, &discarded->pruned);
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

void Ledger::Each(const std::string& sql, const std::vector<std::string>& params,
                  const std::function<void(BankFields&&)>& row) {
  RefusingDamage(path_, [&] { EachRow(sql, params, row); });
}

std::vector<BankFields> Ledger::Rows(const std::string& sql, const std::vector<std::string>& params) {
  std::vector<BankFields> rows;
  EachRow(sql, params, [&rows](BankFields&& row) { rows.push_back(std::move(row)); });
  return rows;
}

void Ledger::EachRow(const std::string& sql, const std::vector<std::string>& params,
                     const std::function<void(BankFields&&)>& row) {
  Statement s(db_, sql, params);
  // The names once: a list of 50,000 rows repeats them in every row.
  std::vector<std::string> names(static_cast<std::size_t>(sqlite3_column_count(s.stmt)));
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = sqlite3_column_name(s.stmt, static_cast<int>(i));
  int rc;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    BankFields fields;
    fields.reserve(names.size() + 1);  // room for a field the caller adds
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, static_cast<int>(i)));
      fields.emplace_back(names[i], text ? text : "");
    }
    row(std::move(fields));
  }
  if (rc != SQLITE_DONE) Fail(db_, sql);
}

int Ledger::Execute(const std::string& sql, const std::vector<std::string>& params) {
  return RefusingDamage(path_, [&] {
    Statement s(db_, sql, params);
    if (sqlite3_step(s.stmt) != SQLITE_DONE) Fail(db_, sql);
    return sqlite3_changes(db_);
  });
}

}  // namespace kst_client::zovuz
