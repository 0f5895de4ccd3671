// TProperties: a property file in memory: unique keys, each with one value.
// Exported from the module with every method.
//
// Text form: an optional "#comment" line, then key=value CR LF per entry in
// ascending key order. Reading takes LF as line end (one CR before it
// dropped), skips empty lines and lines beginning with "#", splits at the
// first "=" and trims nothing; the first line with a key decides its value.
// A line without "=" or with an inner CR makes the whole reading fail and
// leaves the container empty.
//
// Failures are results (false), never exceptions. Save replaces the file
// atomically: a failed save leaves the previous file whole. Paths may be
// written with "\".
#pragma once

#include <cstdint>
#include <string>

#include "core/export.h"
#include "core/record_text.h"

class KST_EXPORT TProperties {
 public:
  TProperties();
  ~TProperties();

  // Reads the file (create: a missing file is created empty). False when it
  // cannot be opened or read whole (container unchanged) or does not parse
  // (container empty). Bytes from the first NUL on are ignored.
  virtual bool Load(const std::string& path, bool create);
  // Writes "#" + comment + CR LF (when the comment is not empty) and ToString.
  virtual bool Save(const std::string& path, const std::string& comment);

  // Replaces the content by the parsed text: its first length bytes, or up to
  // its first NUL when length is negative. A null text reads as empty.
  bool LoadFromStream(const char* text, int32_t length);
  // Adds the entry of one key=value line unless the key exists; a line
  // without "=" or holding CR or LF empties the container and gives false.
  bool ParseLine(const std::string& line);
  std::string ToString() const;

  std::string GetProperty(const std::string& key, const std::string& default_value) const;
  std::string operator[](const std::string& key) const;
  bool AddProperty(const std::string& key, const std::string& value);     // false when the key exists
  bool ModifyProperty(const std::string& key, const std::string& value);  // false when the key is missing
  void RemoveProperty(const std::string& key);
  void Clear();
  bool IsEmpty() const;
  int32_t GetSize() const;

  // By position in ascending key order: index < 0 gives the first entry,
  // index >= GetSize() gives "".
  std::string GetKey(int32_t index) const;
  std::string GetProperty(int32_t index) const;
  // Key of the first entry (ascending key order) holding value; "" when none.
  std::string GetKey(const std::string& value) const;
  // Position of key; GetSize() when missing.
  int32_t IndexOf(const std::string& key) const;
  bool ContainsKey(const std::string& key) const;

 private:
  Property entries_;
};
