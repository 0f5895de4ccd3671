// Test support: a whole file's bytes, and a log's lines decoded, for tests
// that check what the code under test wrote. A file that cannot be opened
// reads as "" (the test's own expectations then fail with the difference
// shown).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base64.h"

namespace kst_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of a log the module wrote without a password: each ends in
// CR LF and is decoded from Base64. Bytes after the last CR LF are no line.
inline std::vector<std::string> LogLines(const std::filesystem::path& path) {
  const std::string text = ReadFile(path);
  std::vector<std::string> lines;
  for (std::size_t pos = 0, end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2)
    lines.push_back(Base64::Decode(text.substr(pos, end - pos)));
  return lines;
}

// The same lines as one text, each followed by "\n", for a search.
inline std::string LogText(const std::filesystem::path& path) {
  std::string text;
  for (const std::string& line : LogLines(path)) text += line + "\n";
  return text;
}

}  // namespace kst_test
