/*
 * Keeps an INI-style text as sections keyed by name, each an ordered list of key/value pairs.
 * LoadFromStream replaces the sections from a text, and ToString writes them back with CR LF line
 * ends. The Add and Write methods extend or overwrite pairs, and the getters search one section's
 * pairs in order and return the first match. operator[], GetSection and ListKey index sections_
 * directly, so asking for an absent section inserts it empty, and HasSection still reports it as
 * absent.
 */
#include "core/t_ini.h"

#include <iterator>
#include <string_view>

#include "core/byte_text.h"
#include "core/string_util.h"
#include "core/t_string_buffer.h"

namespace {

// One pair per line: split at the first "=", key and value trimmed.
template <class Lines>
void AppendPairs(TIni::VecPair& pairs, const Lines& lines) {
  // Each line becomes exactly one pair, so reserving up front avoids regrowth while appending.
  pairs.reserve(pairs.size() + lines.size());
  for (std::string_view line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      // A line without "=" is kept as a key with an empty value.
      pairs.emplace_back(ByteText::Trim(line), std::string());
    } else {
      // "a = b = c" gives the key "a" and the value "b = c", with the blanks around both trimmed.
      pairs.emplace_back(ByteText::Trim(line.substr(0, eq)), ByteText::Trim(line.substr(eq + 1)));
    }
  }
}

}  // namespace

TIni::TIni() = default;

TIni::~TIni() = default;

void TIni::Clear() { sections_.clear(); }

void TIni::LoadFromStream(const std::string& text) {
  sections_.clear();
  std::string current;
  // Views into text, which outlives them.
  std::vector<std::string_view> pending;
  ByteText::ForEachLine(text, [&](std::string_view raw) {
    std::string_view line = ByteText::Trim(raw);
    if (line.empty()) return;
    // A CR not right before the LF survives line splitting, as in "k=1\r \n". Once the blank is
    // trimmed the line ends in that CR, which is cut off, and the rest is trimmed again to "k=1".
    if (line.back() == '\r') {
      line = ByteText::Trim(line.substr(0, line.size() - 1));
      if (line.empty()) return;
    }
    // Comments are recognised only after trimming, so an indented ";" line is also a comment.
    if (line[0] == ';' || line[0] == '#') return;
    if (line[0] == '[' && line.back() == ']') {
      // Pairs collected so far belong to the previous section and are stored before current
      // changes. A section whose lines are all comments is never created.
      if (!current.empty() && !pending.empty()) {
        AppendPairs(sections_[current], pending);
        pending.clear();
      }
      // "[ Main ]" names the section "Main"; "[]" gives an empty name, and the lines after it are
      // dropped like those before the first section.
      current = ByteText::Trim(line.substr(1, line.size() - 2));
      return;
    }
    // Lines before any section header are ignored.
    if (!current.empty()) pending.push_back(line);
  });
  // No following header stores the last section's pairs, so they are flushed here.
  if (!current.empty() && !pending.empty()) AppendPairs(sections_[current], pending);
}

std::string TIni::ToString() const {
  TStringBuffer buffer(5120, 3072);
  for (const auto& [name, pairs] : sections_) {
    // A section with no pairs still writes its header line.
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
    // Keys can repeat, since pairs are appended without checks, and the first one wins.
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
  // An entry left empty, as operator[] creates, counts as no section.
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
  // An index at or past the count gives "". Otherwise std::advance walks the sections in their
  // iteration order.
  if (index >= GetSize() || sections_.empty()) return std::string();
  auto it = sections_.begin();
  if (index > 0) std::advance(it, index);
  return it->first;
}

void TIni::AddProperty(const std::string& section, const Property& properties) {
  VecPair& pairs = sections_[section];
  // Appends even when the key already exists, so later reads by key still see the earlier pair.
  for (const auto& entry : properties) pairs.emplace_back(entry.first, entry.second);
}

void TIni::WriteProperty(const std::string& section, const Property& properties) {
  // Erased first, so the section ends up holding exactly the given properties, in their key order.
  sections_.erase(section);
  AddProperty(section, properties);
}

void TIni::WriteProperty(const std::string& section, const std::string& key, const std::string& value) {
  VecPair& pairs = sections_[section];
  for (auto& pair : pairs) {
    // Only the first pair with the key is updated; a missing key is appended at the end.
    if (pair.first == key) {
      pair.second = value;
      return;
    }
  }
  pairs.emplace_back(key, value);
}

void TIni::ParseString(const std::string& text, StringList& pieces, const std::string& separator) {
  pieces.clear();
  // Pieces are kept raw, with no unescaping or trimming, and empty ones are included.
  ByteText::ForEachPiece(text, separator, [&](std::string_view piece) { pieces.emplace_back(piece); });
}

// Forwarded to StringUtil, which strips only the blank byte.
std::string TIni::TrimLeft(const std::string& text) { return StringUtil::TrimLeft(text); }

std::string TIni::TrimRight(const std::string& text) { return StringUtil::TrimRight(text); }

std::string TIni::Trim(const std::string& text) { return StringUtil::Trim(text); }
