// Test support: tab-separated text read as a spreadsheet program reads it,
// for tests of what a list's save wrote. A record ends at CR LF outside
// quotes and a field at a TAB; a field that starts with '"' runs to the
// lone '"' that closes it, with '""' inside it standing for one '"'. The
// records are given as their fields; text after the last CR LF is one more
// record.
#pragma once

#include <string>
#include <vector>

namespace kst_test {

inline std::vector<std::vector<std::string>> ReadTabSeparated(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  const auto endField = [&] {
    record.push_back(field);
    field.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool doubled = i + 1 < text.size() && text[i + 1] == '"';
    if (quoted) {
      if (c == '"' && doubled) {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == '\t') {
      endField();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      endField();
      records.push_back(record);
      record.clear();
      ++i;
    } else {
      field += c;
    }
  }
  if (!field.empty() || !record.empty()) {
    endField();
    records.push_back(record);
  }
  return records;
}

}  // namespace kst_test
