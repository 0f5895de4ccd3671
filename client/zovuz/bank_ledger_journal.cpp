// The bank's ledger and its journal files (bank_ledger.h): the
// write-ahead journal, the journal files' owners and modes, and the copy a
// user who cannot write the ledger reads.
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
#include "platform/files/native_path.h"

namespace kst_client::zovuz::ledger_parts {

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

bool MayWrite(const std::string& path, int how) {
  return ::faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0;
}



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
  // In the folder as held: a folder swapped for a link since reaches
  // nothing else.
  const ledger_files::FolderHold held(fs::path(path).parent_path().string());
  if (!held.Opened()) return;
  const std::string name = fs::path(path).filename().string();
  struct stat ledger {};
  if (::fstatat(held.fd(), name.c_str(), &ledger, AT_SYMLINK_NOFOLLOW) != 0) return;
  for (const char* companion : {"-wal", "-shm"}) {
    const std::string file = name + companion;
    struct stat own {};
    // A file with a name elsewhere too may be another of this user's files,
    // linked in: its group and mode are left alone.
    if (::fstatat(held.fd(), file.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(own.st_mode) ||
        own.st_nlink != 1 || own.st_uid != ::geteuid())
      continue;
    if (own.st_gid != ledger.st_gid &&
        ::fchownat(held.fd(), file.c_str(), static_cast<uid_t>(-1), ledger.st_gid, AT_SYMLINK_NOFOLLOW) != 0) {
      // Not one of this user's groups: the owner is told whose the file is.
    }
    const mode_t mode = (own.st_mode | (ledger.st_mode & 0666)) & 07777;
    if ((own.st_mode & 07777) != mode) ::fchmodat(held.fd(), file.c_str(), mode, AT_SYMLINK_NOFOLLOW);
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
    if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && !MayWrite(file) &&
        MayWrite(file, R_OK))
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

}  // namespace kst_client::zovuz::ledger_parts

namespace kst_client::zovuz {

using namespace ledger_parts;

void SetBeforeTheReadersOpenForTests(std::function<void()> hook) { BeforeTheReadersOpen() = std::move(hook); }

}  // namespace kst_client::zovuz
