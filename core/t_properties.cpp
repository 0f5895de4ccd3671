/*
 * Keeps key=value entries in entries_ and moves them between that container and text. Load reads a
 * file's bytes and hands them to LoadFromStream, which clears the entries, splits the text into
 * lines and feeds each line to ParseLine. Save puts an optional comment line before ToString's
 * text and writes the result. Entries are kept in ascending key order, and that order fixes both
 * the text ToString writes and the positions the index lookups count.
 */
#include "core/t_properties.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "core/qv_file.h"
#include "platform/files/native_path.h"

TProperties::TProperties() = default;

TProperties::~TProperties() = default;

bool TProperties::Load(const std::string& path, bool create) {
  // A folder, or any other thing that is not a regular file, has no text to
  // read: false, the container unchanged.
  QVString bytes;
  // With create, the mode is "a+b" in place of "rb", so a missing file is made rather than
  // failing. A failed read returns before entries_ is touched.
  if (!QVUtil::ReadFile(path, bytes, create ? "a+b" : "rb")) return false;
  // A length of -1 makes LoadFromStream stop at the first NUL, so any bytes after one are dropped.
  return LoadFromStream(bytes.c_str(), -1);
}

bool TProperties::Save(const std::string& path, const std::string& comment) {
  std::string text;
  if (!comment.empty()) text = "#" + comment + "\r\n";
  text += ToString();
  return kst::WriteFileAtomic(path, text);
}

bool TProperties::LoadFromStream(const char* text, int32_t length) {
  entries_.clear();
  if (!text) return true;
  const size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  const std::string_view bytes(text, size);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    std::string line(bytes.substr(start, end - start));
    // After the last LF, end equals the text's size and start becomes size + 1, which ends the
    // loop; a final line without an LF is still parsed.
    start = end + 1;
    // Only one CR right before the LF is removed, so "b=2\rc=3" keeps its inner CR and ParseLine
    // rejects it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!ParseLine(line)) return false;
  }
  return true;
}

bool TProperties::ParseLine(const std::string& line) {
  size_t eq = line.find('=');
  if (eq == std::string::npos || line.find_first_of("\r\n") != std::string::npos) {
    entries_.clear();
    return false;
  }
  // emplace leaves an existing key untouched, so the first of duplicate lines keeps its value. The
  // value keeps any later "=": "Name=a=b c" gives key Name and value "a=b c".
  entries_.emplace(line.substr(0, eq), line.substr(eq + 1));
  return true;
}

std::string TProperties::ToString() const {
  std::string text;
  for (const auto& [key, value] : entries_) {
    text += key;
    text += '=';
    text += value;
    text += "\r\n";
  }
  return text;
}

std::string TProperties::GetProperty(const std::string& key, const std::string& default_value) const {
  auto found = entries_.find(key);
  return found == entries_.end() ? default_value : found->second;
}

std::string TProperties::operator[](const std::string& key) const { return GetProperty(key, std::string()); }

bool TProperties::AddProperty(const std::string& key, const std::string& value) {
  return entries_.emplace(key, value).second;
}

bool TProperties::ModifyProperty(const std::string& key, const std::string& value) {
  auto found = entries_.find(key);
  if (found == entries_.end()) return false;
  found->second = value;
  return true;
}

void TProperties::RemoveProperty(const std::string& key) { entries_.erase(key); }

void TProperties::Clear() { entries_.clear(); }

bool TProperties::IsEmpty() const { return entries_.empty(); }

int32_t TProperties::GetSize() const { return static_cast<int32_t>(entries_.size()); }

std::string TProperties::GetKey(int32_t index) const {
  if (entries_.empty() || index >= GetSize()) return std::string();
  auto it = entries_.begin();
  if (index > 0) std::advance(it, index);
  return it->first;
}

std::string TProperties::GetProperty(int32_t index) const {
  if (entries_.empty() || index >= GetSize()) return std::string();
  auto it = entries_.begin();
  if (index > 0) std::advance(it, index);
  return it->second;
}

std::string TProperties::GetKey(const std::string& value) const {
  for (const auto& [key, stored] : entries_) {
    if (stored == value) return key;
  }
  return std::string();
}

int32_t TProperties::IndexOf(const std::string& key) const {
  auto found = entries_.find(key);
  // For a missing key, found is end(), so the distance equals GetSize().
  return static_cast<int32_t>(std::distance(entries_.begin(), found));
}

bool TProperties::ContainsKey(const std::string& key) const { return entries_.count(key) > 0; }
