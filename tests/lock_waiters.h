// Test support: the events of a lock's wait as a user meets them (the wait
// told after a moment, its end told: the lock had, or its bound passed), so
// that a test that needs a save or a restore to be waiting for a lock waits
// for exactly that event, never for a time, and never for how the kernel
// happens to block.
//
// A LockWaitsSeen installs itself as the process's teller of lock waits for
// its life (the one before is put back). WaitFor answers true once the
// event was told for the lock at `file` (by any thread of this process);
// false only when it was not after two minutes, which the test then reports
// as its failure instead of hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/bounded_lock.h"

namespace kst_test {

class LockWaitsSeen {
 public:
  LockWaitsSeen() {
    before_ = kst::SetLockWaitTeller([this](const kst::LockWait& wait) {
      std::lock_guard<std::mutex> hold(guard_);
      seen_.push_back(wait);
      changed_.notify_all();
    });
  }
  ~LockWaitsSeen() { kst::SetLockWaitTeller(std::move(before_)); }
  LockWaitsSeen(const LockWaitsSeen&) = delete;
  LockWaitsSeen& operator=(const LockWaitsSeen&) = delete;

  bool WaitFor(const std::filesystem::path& file, kst::LockWait::Phase phase = kst::LockWait::Phase::kWaiting) {
    std::unique_lock<std::mutex> hold(guard_);
    return changed_.wait_for(hold, std::chrono::minutes(2), [&] { return Count(file, phase) > 0; });
  }

  // How many times the event was told for the lock at `file`.
  int Told(const std::filesystem::path& file, kst::LockWait::Phase phase) {
    std::lock_guard<std::mutex> hold(guard_);
    return Count(file, phase);
  }

  std::vector<kst::LockWait> Seen() {
    std::lock_guard<std::mutex> hold(guard_);
    return seen_;
  }

 private:
  int Count(const std::filesystem::path& file, kst::LockWait::Phase phase) const {
    int count = 0;
    for (const kst::LockWait& wait : seen_) {
      std::error_code ec;
      if (wait.phase == phase && (std::filesystem::path(wait.path) == file ||
                                  std::filesystem::equivalent(wait.path, file, ec)))
        ++count;
    }
    return count;
  }

  kst::LockWaitTeller before_;
  std::mutex guard_;
  std::condition_variable changed_;
  std::vector<kst::LockWait> seen_;
};

}  // namespace kst_test
