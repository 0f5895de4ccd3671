// The bank ledger's files as SQLite reaches them: never by name, but through
// the platform's one safe open (kst::OpenPlainFileAt) in the ledger's folder,
// opened once and held while the ledger is in use.
//
// SQLite opens, looks at and removes the ledger's files (the file, its
// "-journal", "-wal" and "-shm", a copy VACUUM INTO writes) by their names.
// In a folder others may write, a name swapped for a link, a named pipe, a
// socket or a file with a second name would have it wait forever or read,
// write or remove another file. Install replaces the system calls of
// SQLite's unix file system (its "open", "access", "stat", "lstat",
// "readlink", "unlink", "mkdir" and "rmdir") with routines that, for a name
// in a held folder, work relative to the folder's descriptor (so a folder
// swapped above it reaches nothing else), open without following a link and
// without blocking, and refuse what is no plain file or has more than one
// name. A name in no held folder goes through kst::OpenFile (SQLite's
// temporary files, a test's own database). The system calls are the whole
// process's: Install is called once, before the first ledger is opened.
//
// A refusal is kept for the thread that met it, naming the file and what it
// is: SQLite itself says only "unable to open database file" or "disk I/O
// error". TakeRefusal hands it to whoever tells of SQLite's failure.
#pragma once

#include <memory>
#include <string>

namespace kst_client::zovuz::ledger_files {

// Puts the routines in SQLite's unix file system; once per process, later
// calls do nothing.
void Install();

// Holds the folder `folder` open (kst::OpenFolder: no link on its way below
// the machine folder where others may write) while it lives; SQLite's files
// in it are reached through that descriptor. Holds of one folder share one
// descriptor. Opened() is false when the folder cannot be opened, and why()
// then says why (a link refused), else "".
class FolderHold {
 public:
  explicit FolderHold(const std::string& folder);
  ~FolderHold();
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;
  bool Opened() const { return entry_ != nullptr; }
  const std::string& why() const { return why_; }
  // The held folder's descriptor (O_PATH), -1 when not opened.
  int fd() const;

  struct Entry;  // the held folder, shared by its holds

 private:
  std::shared_ptr<Entry> entry_;
  std::string why_;
};

// The refusal a routine of this thread met last, naming the file; "" for
// none. Taken: the next call answers "" until another is met.
std::string TakeRefusal();

// The descriptor the safe open last answered on this thread (SQLite holds
// it open as the file it asked for), -1 when it answered none since the
// last call. Taken: the next call answers -1 until another is opened.
int TakeLastOpened();

// The descriptor the safe open last answered for `file` in a held folder,
// -1 when none: SQLite keeps a descriptor of a file closed
// while another connection of the process holds locks on it, and opens the
// file again on that one, which no open answers then.
int OpenedAs(const std::string& file);

// Whether the file the safe open last answered for `file` (in a held
// folder) is the file open as `fd`, even after SQLite closed it.
bool OpenedFile(const std::string& file, int fd);

}  // namespace kst_client::zovuz::ledger_files
