/*
 * Opens or creates a shared lock file, waits up to a limit to lock its first byte, and unlocks it
 * on destruction.
 */
#include "host/file_lock.h"

FileLock::FileLock(const std::string& path, std::chrono::milliseconds within) : path_(path) {
  file_ = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_ALWAYS, 0, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    error_ = GetLastError();
    return;
  }
  // Every holder locks the same byte, the first.
  held_ = kst::files::LockWithin(file_, 1, within);
  if (!held_) error_ = GetLastError();
}

FileLock::~FileLock() {
  if (file_ == INVALID_HANDLE_VALUE) return;
  OVERLAPPED whole{};
  // Unlocks only a byte it actually got.
  if (held_) UnlockFileEx(file_, 0, 1, 0, &whole);
  CloseHandle(file_);
}
