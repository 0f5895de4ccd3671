// TIni: an INI text in memory: named sections, each an ordered list of key and
// value pairs. Exported from the module with every method.
//
// Text form (LoadFromStream reads, ToString writes):
//   [name] CR LF, then key=value CR LF per pair; sections in ascending byte
//   order of their names, pairs in stored order.
// The reader is lenient and reports nothing: lines before the first header,
// comments (";" or "#" first), empty lines and sections without any data line
// are dropped; keys, values and names lose their outer blanks (0x20 only); a
// repeated header continues its section. Duplicate keys are kept: GetProperty,
// GetKey and WriteProperty(section, key, value) act on the first pair,
// operator[] reports the last.
//
// Every result is a copy. operator[], GetSection and ListKey create a missing
// section empty; HasSection is false for an empty section, GetSize counts it.
// Nothing throws but a failure to obtain memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/export.h"
#include "core/record_text.h"

class KST_EXPORT TIni {
 public:
  using StringPair = std::pair<std::string, std::string>;
  using VecPair = std::vector<StringPair>;
  using StringList = std::vector<std::string>;

  TIni();
  virtual ~TIni();

  void Clear();
  // Replaces the whole content by the sections read from text.
  void LoadFromStream(const std::string& text);
  std::string ToString() const;

  // One pair per line (AddVecPair) appended to the section, created when missing.
  void AddSection(const std::string& section, const StringList& lines);
  // Appends one pair per line: split at the first "=" (none: the whole line is
  // the key), key and value trimmed of blanks.
  static void AddVecPair(VecPair& pairs, const StringList& lines);

  std::string GetProperty(const std::string& section, const std::string& key) const;
  std::string GetKey(const std::string& section, const std::string& value) const;
  bool ContainsKey(const std::string& section, const std::string& key) const;
  bool HasSection(const std::string& section) const;
  // Key -> value of the section's pairs (a later duplicate wins).
  Property operator[](const std::string& section);
  VecPair GetSection(const std::string& section);
  StringList ListKey(const std::string& section);
  StringList ListSection() const;
  int32_t GetSize() const;
  // Name at index of the ascending order; index <= 0 gives the first name,
  // index >= GetSize() gives "".
  std::string GetSectionName(int32_t index) const;

  // Appends the map's entries as pairs (ascending key order), creating the
  // section when missing; nothing is trimmed or refused.
  void AddProperty(const std::string& section, const Property& properties);
  // The section then holds exactly the map's entries (an empty map leaves it empty).
  void WriteProperty(const std::string& section, const Property& properties);
  // Sets the first pair with key, appends the pair when there is none.
  void WriteProperty(const std::string& section, const std::string& key, const std::string& value);

  // Replaces pieces by text cut at separator: one piece more than there are
  // separators, empty ones kept. An empty separator gives the whole text.
  static void ParseString(const std::string& text, StringList& pieces, const std::string& separator);

  static std::string TrimLeft(const std::string& text);
  static std::string TrimRight(const std::string& text);
  static std::string Trim(const std::string& text);

 private:
  std::map<std::string, VecPair> sections_;
};
