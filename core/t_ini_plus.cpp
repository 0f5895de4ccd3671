/*
 * Keeps named sections of key and value records in a map from section name to record vector, and
 * converts them to and from a line-based text. LoadStream may first run ReplaceRetChar over the
 * text, then walks its lines, gathering records in a pending vector that is stored when the next
 * header or the end of the text arrives. ToStream walks the sorted map and writes each record
 * through the two ToString overloads, which escape line breaks in values with the same escape
 * texts LoadStream unescapes. The constructor fixes the separators and escapes, so the writer and
 * the reader agree through these members.
 */
#include "core/t_ini_plus.h"

#include "core/byte_text.h"
#include "core/string_util.h"
#include "core/t_ini.h"
#include "core/t_string_buffer.h"
#include "core/utility_line_breaks.h"

TIniPlus::TIniPlus()
    : record_separator_("\r\n"),
      field_separator_(" ;"),
      crlf_escape_(RecordText::kCrLfEscape),
      lf_escape_(RecordText::kLfEscape) {}

TIniPlus::~TIniPlus() = default;

void TIniPlus::LoadStream(const std::string& text, bool raw_breaks) {
  // Clearing first makes a load a replacement: a section present before disappears even when the
  // text has no header at all.
  sections_.clear();
  // Normal mode trims the whole text; raw mode skips that and instead escapes breaks inside
  // values, so that each record sits on one line.
  const std::string prepared = raw_breaks ? ReplaceRetChar(text, crlf_escape_, lf_escape_) : StringUtil::TrimAll(text);
  StringList lines;
  RecordText::SplitLines(prepared, lines);
  std::string current;
  VecProperty pending;
  for (const std::string& raw : lines) {
    std::string line = StringUtil::Trim(raw);
    // Unescaping comes after the trim, so restored breaks at a line's edges stay in the data. It
    // also comes before the comment and header tests, so a line that begins with an escape is a
    // record, not a blank line.
    line = StringUtil::ReplaceAll(StringUtil::ReplaceAll(line, crlf_escape_, "\r\n"), lf_escape_, "\n");
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[' && line.back() == ']') {
      // A header with the empty name stores nothing: its records stay pending
      // and go to the next named section.
      if (!current.empty()) {
        // Assignment replaces, so a repeated header drops what its earlier occurrence stored. The
        // moved-from pending vector is cleared because its state after the move is unspecified.
        sections_[current] = std::move(pending);
        pending.clear();
      }
      // The name between the brackets is taken untrimmed: "[ S ]" names " S ".
      current = line.substr(1, line.size() - 2);
      continue;
    }
    // Every line that is not a header is one record; lines before any header still wait in pending
    // for the first named section.
    Property record;
    ParseString(line, record, field_separator_);
    pending.push_back(std::move(record));
  }
  // The last section is stored only when it has records, while an earlier empty section was
  // already stored at the next header.
  if (!current.empty() && !pending.empty()) sections_[current] = std::move(pending);
}

std::string TIniPlus::ToStream() const {
  TStringBuffer buffer(5120, 3072);
  for (const auto& [name, records] : sections_) {
    buffer << '[' << name << ']' << record_separator_;
    buffer << ToString(records, field_separator_, record_separator_);
  }
  return buffer.ToString();
}

// Creates a missing section empty; map nodes do not move on later insertions, so the reference
// stays usable.
VecProperty& TIniPlus::operator[](const std::string& section) { return sections_[section]; }

TIniPlus::StringList TIniPlus::ListSectionName() const {
  StringList names;
  for (const auto& entry : sections_) names.push_back(entry.first);
  return names;
}

void TIniPlus::PutField(const std::string& section, const std::string& key, std::string value, int32_t index) {
  auto found = sections_.find(section);
  // Only an existing section with 0 <= index < size is written in place; every other case appends.
  // For example, with 2 records and index 5, a third record {key=value} is added.
  if (found != sections_.end() && index >= 0 && index < static_cast<int32_t>(found->second.size())) {
    found->second[index][key] = std::move(value);
    return;
  }
  sections_[section].push_back(Property{{key, std::move(value)}});
}

void TIniPlus::PutProperty(const std::string& section, const Property& record, int32_t index) {
  auto found = sections_.find(section);
  if (found != sections_.end() && index >= 0 && index < static_cast<int32_t>(found->second.size())) {
    found->second[index] = record;
    return;
  }
  sections_[section].push_back(record);
}

void TIniPlus::SetVecProperty(const std::string& section, const VecProperty& records) { sections_[section] = records; }

std::string TIniPlus::GetField(const std::string& section, const std::string& key, int32_t index) {
  Property record;
  GetProperty(record, section, index);
  return RecordText::GetMapValue(record, key);
}

int32_t TIniPlus::GetProperty(Property& out, const std::string& section, int32_t index) {
  // sections_[section] creates a missing section before the index test. An out-of-range index
  // answers the record count, which is 0 for an empty section, the same value as success.
  const VecProperty& records = sections_[section];
  if (index < 0 || index >= static_cast<int32_t>(records.size())) return static_cast<int32_t>(records.size());
  // Fields are merged into out, so keys already there and absent from the record survive.
  for (const auto& [key, value] : records[index]) out[key] = value;
  return 0;
}

int32_t TIniPlus::GetSectionSize(const std::string& section) { return static_cast<int32_t>(sections_[section].size()); }

int32_t TIniPlus::size() const { return static_cast<int32_t>(sections_.size()); }

bool TIniPlus::IsSectionExist(const std::string& section) const { return sections_.count(section) > 0; }

void TIniPlus::Add(const TIniPlus& other) {
  // sections_[name] creates each of other's sections here, empty ones included, before its records
  // are appended.
  for (const auto& [name, records] : other.sections_) RecordText::AppendRecords(sections_[name], records);
}

void TIniPlus::ParseString(const std::string& text, const std::string& separator, StringList& out) const {
  TIni::ParseString(text, out, separator);
}

void TIniPlus::ParseString(const std::string& text, Property& out, const std::string& separator) const {
  out.clear();
  // out is cleared first, so fields from an earlier line never leak into this record.
  ByteText::ForEachPiece(text, separator, [&](std::string_view piece) { RecordText::StorePair(piece, out); });
}

std::string TIniPlus::ToString(const VecProperty& records, const std::string& field_separator,
                               const std::string& record_separator) const {
  TStringBuffer buffer(5120, 3072);
  for (const Property& record : records) {
    buffer << ToString(record, field_separator, true) << record_separator;
  }
  return buffer.ToString();
}

std::string TIniPlus::ToString(const Property& record, const std::string& separator, bool trailing) const {
  TStringBuffer buffer(5120, 3072);
  bool first = true;
  for (const auto& [key, value] : record) {
    if (!first) buffer << separator;
    first = false;
    // Only values are escaped; a key containing the separator or a break is written as it is.
    buffer << key << '=' << Utility::EscapeLineBreaks(value, crlf_escape_, lf_escape_);
  }
  if (trailing) buffer << separator;
  return buffer.ToString();
}

std::string TIniPlus::ReplaceRetChar(const std::string& text, const std::string& crlf_escape,
                                     const std::string& lf_escape) const {
  if (text.empty()) return std::string();
  const size_t n = text.size();
  // A position before the start or past the end holds no byte and matches nothing.
  auto byte_at = [&](size_t pos, size_t back) -> int {
    return pos < back || pos - back >= n ? -1 : static_cast<unsigned char>(text[pos - back]);
  };
  // A break directly after the bytes " ;" ends a record line and is kept.
  auto ends_record_line = [&](size_t pos) { return byte_at(pos, 2) == ' ' && byte_at(pos, 1) == ';'; };
  TStringBuffer buffer(5120, 3072);
  // last_seen holds the last non-break byte, and breaks do not reset it, so every break in a run
  // after a header line is kept.
  int last_seen = -1;
  size_t run = 0;
  size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      last_seen = static_cast<unsigned char>(c);
      ++i;
      continue;
    }
    // Each such break byte is passed over on its own and stays in the output, because run is not
    // advanced.
    if (last_seen == ']') {  // the break ends a header line
      ++i;
      continue;
    }
    // CR LF is one break; a lone CR is taken as a break of its own rather than
    // swallowing the byte after it.
    const size_t length = c == '\r' && byte_at(i + 1, 0) == '\n' ? 2 : 1;
    // A break is also kept when the next line starts with "[". For "A=1\r\nB" neither holds at the
    // CR, so "A=1" plus the CR LF escape is emitted and run moves past the LF to "B".
    const bool keep = byte_at(i + length, 0) == '[' || ends_record_line(i);
    if (!keep) {
      buffer << text.substr(run, i - run) << (c == '\r' ? crlf_escape : lf_escape);
      run = i + length;
    }
    i += length;
  }
  // Copies the tail after the last escaped break, or the whole text when no break was escaped.
  if (run < n) buffer << text.substr(run);
  return buffer.ToString();
}
