// Test support: waiting for the event "someone waits for a lock on this
// file", as the system lists the locks held and asked for (/proc/locks,
// where a request that waits follows "->"), so that a test that needs a
// save or a restore to be blocked on a lock waits for exactly that, never
// for a time.
//
// WaitForAWaiterOn answers true once a lock on the file is waited for (by
// this process or another); false only when none is after a minute, which
// the test then reports as its failure instead of hanging.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace kst_test {

inline bool SomeoneWaitsForALockOn(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  char id[64];
  std::snprintf(id, sizeof id, " %02x:%02x:%lu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(id) != std::string::npos) return true;
  return false;
}

inline bool WaitForAWaiterOn(const std::filesystem::path& file) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!SomeoneWaitsForALockOn(file)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace kst_test
