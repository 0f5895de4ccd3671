/*
 * Gives the fuzz targets their shared helpers: a property failure that aborts, a cursor that
 * consumes an input from the front, text counting and joining, and files on disk. One scratch
 * folder is created on first use, emptied on each later call, and removed at exit. WriteBundle
 * splits a bundle text into files inside a folder. It writes only names that pass the plain-name
 * filter and keeps every other line out.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kst_fuzz {

namespace fs = std::filesystem;

// Prints to stderr and aborts, so libFuzzer and the replay main both record the same crash.
void PropertyBroken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
  std::abort();
}

std::uint8_t Input::Byte() {
  // Past the end it yields 0 rather than failing, so a target can read any number of bytes.
  if (rest_.empty()) return 0;
  const auto byte = static_cast<std::uint8_t>(rest_.front());
  rest_.remove_prefix(1);
  return byte;
}

std::string Input::Piece(char separator) {
  const std::size_t end = rest_.find(separator);
  std::string piece(rest_.substr(0, end));
  // When no separator remains, find gives npos, substr takes everything and all is consumed.
  // Otherwise the separator is dropped too: for "ab\0cd", Piece() gives "ab" and leaves "cd".
  rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
  return piece;
}

std::string Input::Rest() {
  std::string rest(rest_);
  rest_ = {};
  return rest;
}

std::size_t CountOf(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  std::size_t count = 0;
  // Searching resumes past each match, so matches never overlap: "aaaa" with "aa" counts 2.
  for (std::size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + pattern.size()))
    ++count;
  return count;
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

namespace {

struct ScratchRoot {
  std::string path;
  ScratchRoot() {
    std::string pattern = (fs::temp_directory_path() / "kst-fuzz-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer.
    if (!mkdtemp(pattern.data())) {
      std::perror("kst-fuzz: cannot create a scratch folder");
      std::abort();
    }
    path = pattern;
  }
  ~ScratchRoot() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

bool PlainName(std::string_view name) {
  // Every byte outside the listed set is refused, so a slash or backslash can never appear in a
  // name.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-' || c == ':';
    if (!plain) return false;
  }
  return true;
}

bool AcceptedName(std::string_view name, const std::vector<std::string>& subfolders) {
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return PlainName(name);
  const std::string_view folder = name.substr(0, slash);
  bool known = false;
  for (const std::string& s : subfolders) known = known || folder == s;
  // Only the first slash splits the name; a second slash fails PlainName. With subfolders
  // {"tables"}, "tables/a.txt" passes and "x/a.txt" does not.
  return known && PlainName(name.substr(slash + 1));
}

}  // namespace

std::string FreshScratchFolder() {
  // Being static, it is made on the first call and its destructor removes it at exit.
  static ScratchRoot root;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root.path, ec)) fs::remove_all(entry.path(), ec);
  return root.path;
}

void WriteBundle(const std::string& folder, std::string_view bundle, const std::vector<std::string>& subfolders) {
  std::string name;  // the open file; empty: its lines are passed over
  std::string content;
  auto flush = [&] {
    if (name.empty()) return;
    const fs::path path = fs::path(folder) / name;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    WriteFile(path.string(), content);
  };
  std::size_t start = 0;
  while (start < bundle.size()) {
    const std::size_t lf = bundle.find('\n', start);
    // Each line keeps its LF, so the written files keep their line ends.
    const std::size_t end = lf == std::string_view::npos ? bundle.size() : lf + 1;
    const std::string_view line = bundle.substr(start, end - start);
    if (line.substr(0, 3) == "@@ ") {
      flush();
      std::string_view wanted = line.substr(3);
      while (!wanted.empty() && (wanted.back() == '\n' || wanted.back() == '\r')) wanted.remove_suffix(1);
      // A refused name empties name, so its lines are dropped until the next header. Lines before
      // the first header are dropped the same way.
      name = AcceptedName(wanted, subfolders) ? std::string(wanted) : std::string();
      content.clear();
    } else {
      content += line;
    }
    start = end;
  }
  // Writes the last file, which no later header flushes.
  flush();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace kst_fuzz
