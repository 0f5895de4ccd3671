#include "host/file_lock.h"

FileLock::FileLock(const std::string& path) : path_(path) {
  file_ = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_ALWAYS, 0, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    error_ = GetLastError();
    return;
  }
  // Every holder must lock the same byte: the offset is read from here.
  OVERLAPPED whole{};
  held_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole);
  if (!held_) error_ = GetLastError();
}

FileLock::~FileLock() {
  if (file_ == INVALID_HANDLE_VALUE) return;
  OVERLAPPED whole{};
  if (held_) UnlockFileEx(file_, 0, 1, 0, &whole);
  CloseHandle(file_);
}
