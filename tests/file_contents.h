// Test support: a whole file's bytes, for tests that check what the code
// under test wrote. A file that cannot be opened reads as "" (the test's
// own expectations then fail with the difference shown).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kst_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace kst_test
