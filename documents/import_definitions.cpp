/*
 * Reads an INI-style definition text into field definitions and uses them to filter data. Section
 * "DBF" is stored whole, as its raw entries. Every other section's entries are parsed into per-key
 * maps of field definitions, and section "20" also keeps each key's field names in written order.
 * ProcessBuf and ProcessLine reduce lines of " ;"-separated "NAME=value" fields to the defined
 * fields that have values. Filter does the same to records. GetFields and GetFieldsDef return
 * names and definitions side by side, for section 20 only.
 */
#include <algorithm>
#include <limits>
#include <string_view>

#include "core/string_util.h"
#include "core/t_exception.h"
#include "core/t_ini.h"
#include "documents/data_processor.h"

namespace {

// Only this section's definitions feed field names, ProcessBuf and Filter.
const std::string kRecordSection = "20";
const std::string kDbfSection = "DBF";
const std::string kFieldSeparator = " ;";
const std::string kPartSeparator = ":";
const std::string kNameSeparator = "; ";
// The numeric form of the record section, which GetFields and GetFieldsDef compare against their
// section argument.
constexpr int32_t kRecordSectionNumber = 20;
// The starting size of the buffer ProcessBuf shares across lines; ProcessLine grows it when a line
// needs more.
constexpr size_t kFirstWorkBuffer = 4000;
// A field's key is matched on this many bytes at most.
constexpr size_t kKeyBytes = 9;

// Expects at least seven parts (ReadEntry checks this). Worked example from the tests:
// "C:Third:Y:c:jgt0:0x10:5" gives title "Third", allowEmpty true (only an exact "Y"), type "C",
// rule "JGT0", minimum 16 and maximum 5. Nothing checks the minimum against the maximum.
FldDef ReadFieldDef(const std::vector<std::string>& parts) {
  FldDef def;
  def.title = parts[1];
  def.allowEmpty = parts[2] == "Y";
  def.dataType = StringUtil::UpperCase(parts[3]);
  def.checkRule = StringUtil::UpperCase(parts[4]);
  def.minLength = StringUtil::StrToInt(parts[5]);
  def.maxLength = StringUtil::StrToInt(parts[6]);
  return def;
}

// The key is everything before the first '=', cut to kKeyBytes. So "ABCDEFGHIJ=1" is kept as
// "ABCDEFGHI", while "ABCDEFGH=2" matches no definition. Blanks before the '=' stay part of the
// key.
bool KeepsField(std::string_view field, const DataProcessor::FieldDefs& definitions) {
  const size_t eq = field.find('=');
  if (eq == std::string_view::npos) return false;
  // Only spaces count as blank here; a value of nothing, or only spaces, drops the field.
  if (field.find_first_not_of(' ', eq + 1) == std::string_view::npos) return false;
  return definitions.count(std::string(field.substr(0, std::min(eq, kKeyBytes)))) != 0;
}

}  // namespace

DataProcessor::DataProcessor(const std::string& definition) {
  TIni ini;
  // Section names are compared case-sensitively, so "[dbf]" is parsed as definitions and is
  // refused for having too few parts.
  ini.LoadFromStream(definition);
  for (const std::string& section : ini.ListSection()) {
    const Property entries = ini[section];
    if (section == kDbfSection) {
      ProcessDBFFormat(entries);
      continue;
    }
    // Any empty non-DBF section refuses the whole text.
    if (entries.empty()) throw TException("QVFR016");
    for (const auto& [key, value] : entries) ReadEntry(section, key, value);
  }
}

DataProcessor::~DataProcessor() = default;

// Splits the value on " ;" and skips blank pieces. The map keeps the last definition of a repeated
// name, while `names` lists it every time, as in "A; B; A".
void DataProcessor::ReadEntry(const std::string& section, const std::string& key, const std::string& value) {
  std::vector<std::string> pieces, parts;
  RecordText::SplitUnescape(value, kFieldSeparator, pieces);
  FieldDefs fields;
  std::string names;
  for (const std::string& piece : pieces) {
    if (StringUtil::Trim(piece).empty()) continue;
    RecordText::SplitUnescape(piece, kPartSeparator, parts);
    // A short definition would leave its lengths and rule to chance: the
    // whole text is refused rather than read with parts it does not have.
    if (parts.size() < 7) throw TException("QVFR016");
    fields[parts[0]] = ReadFieldDef(parts);
    names += parts[0] + kNameSeparator;
  }
  // An entry with no field stores nothing, so Find returns null for its key.
  if (fields.empty()) return;
  definitions_[section][key] = std::move(fields);
  // Drops the trailing "; ". This cannot underflow, because `fields` being non-empty means at
  // least one name was added. Example: "C; A; B; ABCDEFGHI".
  if (section == kRecordSection) fieldNames_[key] = names.substr(0, names.size() - kNameSeparator.size());
}

// The pointer refers into definitions_ and stays valid only while that map is not changed.
const DataProcessor::FieldDefs* DataProcessor::Find(const std::string& section, const std::string& key) const {
  const auto in_section = definitions_.find(section);
  if (in_section == definitions_.end()) return nullptr;
  const auto found = in_section->second.find(key);
  return found == in_section->second.end() ? nullptr : &found->second;
}

std::string DataProcessor::GetFieldNames(const std::string& key) const {
  const auto found = fieldNames_.find(key);
  return found == fieldNames_.end() ? std::string() : found->second;
}

std::string DataProcessor::GetDBFFields(const std::string& key) const {
  const auto found = dbfEntries_.find(key);
  return found == dbfEntries_.end() ? std::string() : found->second;
}

// Replaces the whole DBF map, so keys loaded before are gone.
void DataProcessor::ProcessDBFFormat(const std::map<std::string, std::string>& entries) { dbfEntries_ = entries; }

// Returns -1, leaving `output` untouched, for an empty input or a key with no section-20
// definitions. Otherwise it returns the output's size, clamped to int. A final CR LF leaves an
// empty last line, so the joined output still ends with CR LF. A bare LF stays inside its line and
// is written escaped by the join.
int DataProcessor::ProcessBuf(const std::string& input, std::string& output, const std::string& key) const {
  const FieldDefs* definitions = Find(kRecordSection, key);
  if (!definitions || input.empty()) return -1;
  std::vector<std::string> lines;
  RecordText::SplitUnescape(input, "\r\n", lines);
  std::vector<char> buffer(kFirstWorkBuffer);
  int32_t size = static_cast<int32_t>(buffer.size());
  for (std::string& line : lines) ProcessLine(line, *definitions, buffer, size);
  output = RecordText::JoinEscaped(lines, "\r\n", false);
  return static_cast<int>(std::min<size_t>(output.size(), std::numeric_limits<int>::max()));
}

// Empty lines and '#' header lines are left as they are. Every path returns true.
bool DataProcessor::ProcessLine(std::string& line, const FieldDefs& definitions, std::vector<char>& workBuffer,
                                int32_t& workBufferSize) {
  if (line.empty() || line[0] == '#') return true;
  // The kept fields never make the line longer, so this much always holds them.
  const size_t needed = line.size() + 1;
  // The recorded size is trusted only together with the vector's own size. In the tests, a size of
  // 1000 with a 13-byte vector still reallocates, to 23 for a 22-byte line.
  if (workBufferSize < 0 || static_cast<size_t>(workBufferSize) < needed || workBuffer.size() < needed) {
    workBuffer.assign(needed, '\0');
    workBufferSize = static_cast<int32_t>(std::min<size_t>(needed, std::numeric_limits<int32_t>::max()));
  }
  const std::string_view text(line);
  char* out = workBuffer.data();
  size_t length = 0;
  // Tells whether a separator was copied after the last kept field.
  bool ends_with_separator = false;
  size_t start = 0;
  for (;;) {
    const size_t separator = text.find(kFieldSeparator, start);
    const std::string_view field =
        text.substr(start, separator == std::string_view::npos ? separator : separator - start);
    if (KeepsField(field, definitions)) {
      std::copy(field.begin(), field.end(), out + length);
      length += field.size();
      ends_with_separator = separator != std::string_view::npos;
      if (ends_with_separator) {
        std::copy(kFieldSeparator.begin(), kFieldSeparator.end(), out + length);
        length += kFieldSeparator.size();
      }
    }
    if (separator == std::string_view::npos) break;
    start = separator + kFieldSeparator.size();
  }
  // Worked example: in "A=1 ;B=2", A is copied with " ;" and B is dropped. The line does not end
  // in " ;", so the copied separator is removed, giving "A=1". From "A=1 ;B=2 ;", "A=1 ;" is kept.
  if (ends_with_separator && !text.ends_with(kFieldSeparator)) length -= kFieldSeparator.size();
  line.assign(out, length);
  return true;
}

bool DataProcessor::Filter(Property& record, const std::string& key) const {
  const FieldDefs* definitions = Find(kRecordSection, key);
  if (!definitions) return false;
  // Unlike ProcessLine, this matches whole field names, not their first kKeyBytes.
  std::erase_if(record, [&](const auto& field) {
    return definitions->count(field.first) == 0 || StringUtil::Trim(field.second).empty();
  });
  return true;
}

bool DataProcessor::Filter(VecProperty& records, const std::string& key) const {
  // An empty vector returns false before the key is looked up. A record emptied by filtering stays
  // in the vector.
  if (records.empty() || !Find(kRecordSection, key)) return false;
  for (Property& record : records) Filter(record, key);
  return true;
}

bool DataProcessor::GetFields(const std::string& key, int32_t section, std::vector<std::string>& names) const {
  if (section != kRecordSectionNumber) return false;
  const auto found = fieldNames_.find(key);
  if (found == fieldNames_.end()) return false;
  // On success `names` is replaced. On false it is left as it was.
  RecordText::SplitUnescape(found->second, kNameSeparator, names);
  return true;
}

bool DataProcessor::GetFieldsDef(const std::string& key, int32_t section, std::vector<FldDef>& definitions) const {
  std::vector<std::string> names;
  if (!GetFields(key, section, names)) return false;
  // Find cannot be null here: ReadEntry adds a key to fieldNames_ only in the same step that
  // stores its section-20 definitions. Definitions are appended after whatever the caller's vector
  // already holds.
  const FieldDefs& fields = *Find(kRecordSection, key);
  for (const std::string& name : names) {
    // A name holding "; " comes back in pieces that name no definition;
    // each still takes its place, so the two lists stay side by side.
    const auto found = fields.find(name);
    definitions.push_back(found == fields.end() ? FldDef() : found->second);
  }
  return true;
}
