// FileLock: an exclusive lock on the first byte of a lock file, held for the
// object's life, so that processes sharing a machine folder (two shells, as
// users run two windows) take turns at what the file guards.
//
// The lock file is made when missing and never removed: a file replaced by
// each write cannot carry the lock itself, so it has one of its own beside
// it. The constructor waits for another holder to let go, at most `within`:
// a holder that never lets go (a hung program) must not hang this one.
// Held() tells whether the lock was had; when not, Error() is the system's
// error code (ERROR_LOCK_VIOLATION when the wait ran out,
// ERROR_PATH_NOT_FOUND for a folder that is not there). Nothing throws.
#pragma once

#include <chrono>
#include <string>

#include "platform/win32/files.h"
#include "platform/win32/last_error.h"

class FileLock {
 public:
  FileLock(const std::string& path, std::chrono::milliseconds within);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return held_; }
  DWORD Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool held_ = false;
  DWORD error_ = ERROR_SUCCESS;
};
