#include "core/t_ini.h"

#include <iterator>
#include <string_view>

#include "core/string_util.h"
#include "core/t_string_buffer.h"

namespace {

// Blank trimming on a view: the reader trims every line and every key and
// value, so it should not copy each of them twice.
std::string_view TrimView(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One pair per line: split at the first "=", key and value trimmed.
template <class Lines>
void AppendPairs(TIni::VecPair& pairs, const Lines& lines) {
  for (std::string_view line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(TrimView(line), std::string());
    } else {
      pairs.emplace_back(TrimView(line.substr(0, eq)), TrimView(line.substr(eq + 1)));
    }
  }
}

}  // namespace

TIni::TIni() = default;

TIni::~TIni() = default;

void TIni::Clear() { sections_.clear(); }

void TIni::LoadFromStream(const std::string& text) {
  sections_.clear();
  StringList lines;
  RecordText::SplitLines(text, lines);
  std::string current;
  // Views into lines, which outlive them.
  std::vector<std::string_view> pending;
  for (const std::string& raw : lines) {
    std::string_view line = TrimView(raw);
    if (line.empty()) continue;
    if (line.back() == '\r') {
      line = TrimView(line.substr(0, line.size() - 1));
      if (line.empty()) continue;
    }
    if (line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[' && line.back() == ']') {
      if (!current.empty() && !pending.empty()) {
        AppendPairs(sections_[current], pending);
        pending.clear();
      }
      current = TrimView(line.substr(1, line.size() - 2));
      continue;
    }
    if (!current.empty()) pending.push_back(line);
  }
  if (!current.empty() && !pending.empty()) AppendPairs(sections_[current], pending);
}

std::string TIni::ToString() const {
  TStringBuffer buffer(5120, 3072);
  for (const auto& [name, pairs] : sections_) {
    buffer << '[' << name << "]\r\n";
    for (const auto& [key, value] : pairs) buffer << key << '=' << value << "\r\n";
  }
  return buffer.ToString();
}

void TIni::AddSection(const std::string& section, const StringList& lines) { AddVecPair(sections_[section], lines); }

void TIni::AddVecPair(VecPair& pairs, const StringList& lines) { AppendPairs(pairs, lines); }

std::string TIni::GetProperty(const std::string& section, const std::string& key) const {
  auto found = sections_.find(section);
  if (found == sections_.end()) return std::string();
  for (const auto& pair : found->second) {
    if (pair.first == key) return pair.second;
  }
  return std::string();
}

std::string TIni::GetKey(const std::string& section, const std::string& value) const {
  auto found = sections_.find(section);
  if (found == sections_.end()) return std::string();
  for (const auto& pair : found->second) {
    if (pair.second == value) return pair.first;
  }
  return std::string();
}

bool TIni::ContainsKey(const std::string& section, const std::string& key) const {
  auto found = sections_.find(section);
  if (found == sections_.end()) return false;
  for (const auto& pair : found->second) {
    if (pair.first == key) return true;
  }
  return false;
}

bool TIni::HasSection(const std::string& section) const {
  auto found = sections_.find(section);
  return found != sections_.end() && !found->second.empty();
}

Property TIni::operator[](const std::string& section) {
  Property result;
  for (const auto& [key, value] : sections_[section]) result[key] = value;
  return result;
}

TIni::VecPair TIni::GetSection(const std::string& section) { return sections_[section]; }

TIni::StringList TIni::ListKey(const std::string& section) {
  StringList keys;
  for (const auto& pair : sections_[section]) keys.push_back(pair.first);
  return keys;
}

TIni::StringList TIni::ListSection() const {
  StringList names;
  for (const auto& entry : sections_) names.push_back(entry.first);
  return names;
}

int32_t TIni::GetSize() const { return static_cast<int32_t>(sections_.size()); }

std::string TIni::GetSectionName(int32_t index) const {
  if (index >= GetSize() || sections_.empty()) return std::string();
  auto it = sections_.begin();
  if (index > 0) std::advance(it, index);
  return it->first;
}

void TIni::AddProperty(const std::string& section, const Property& properties) {
  VecPair& pairs = sections_[section];
  for (const auto& entry : properties) pairs.emplace_back(entry.first, entry.second);
}

void TIni::WriteProperty(const std::string& section, const Property& properties) {
  sections_.erase(section);
  AddProperty(section, properties);
}

void TIni::WriteProperty(const std::string& section, const std::string& key, const std::string& value) {
  VecPair& pairs = sections_[section];
  for (auto& pair : pairs) {
    if (pair.first == key) {
      pair.second = value;
      return;
    }
  }
  pairs.emplace_back(key, value);
}

void TIni::ParseString(const std::string& text, StringList& pieces, const std::string& separator) {
  pieces.clear();
  size_t start = 0;
  // An empty separator would match everywhere and never advance.
  if (!separator.empty()) {
    for (size_t pos; (pos = text.find(separator, start)) != std::string::npos; start = pos + separator.size()) {
      pieces.push_back(text.substr(start, pos - start));
    }
  }
  pieces.push_back(text.substr(start));
}

std::string TIni::TrimLeft(const std::string& text) { return StringUtil::TrimLeft(text); }

std::string TIni::TrimRight(const std::string& text) { return StringUtil::TrimRight(text); }

std::string TIni::Trim(const std::string& text) { return StringUtil::Trim(text); }
