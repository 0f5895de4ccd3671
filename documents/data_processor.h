// DataProcessor: the field definitions of the record texts the client
// exchanges as files and buffers, the filters that keep only defined fields,
// and the format checks of records against a definition. An exported class
// for the client's other modules; the module itself does not call it.
//
// Definition text (INI, read by TIni): the section "DBF" is kept as plain
// entries (GetDBFFields). Every other section holds definitions: an entry
// key names a kind of record, its value lists field definitions joined by
// " ;", each of seven parts joined by ":":
//   name:title:Y:type:rule:min:max
// "Y" (exactly) lets the field be missing or empty; type ("N" digits, "C",
// "L") and rule are upper-cased; the lengths are read by StringUtil::StrToInt.
// A blank piece (as a value ending in " ;" leaves) is passed over; a later
// definition of the same name in one entry wins. An entry without any field
// definition defines nothing. The record operations use the section "20",
// whose entries also keep their field names in written order.
//
// Failures: the constructor throws TException "QVFR016" for a section other
// than "DBF" without entries and for a field definition of fewer than seven
// parts; nothing of the object is left. Everything else reports through its
// result: a key that is not defined gives "", false or -1 and leaves the
// outputs untouched. CheckFormat raises nothing: its messages are localised
// by the language library (error texts) and, should that library fail, kept
// as the message code with its arguments.
//
// An object does not change after construction except by ProcessDBFFormat;
// lookups never add entries. One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/record_text.h"

struct KST_EXPORT FldDef {
  std::string title;        // shown in the messages of CheckFormat
  bool allowEmpty = false;  // the may-be-empty part is exactly "Y"
  std::string dataType;     // "N", "C" or "L"
  std::string checkRule;    // content rule, "" for none; "I^FIELD" exempts an empty city of a municipality
  int32_t minLength = 0;    // in bytes
  int32_t maxLength = 0;    // in bytes; 0 admits only the empty value
};

class KST_EXPORT DataProcessor {
 public:
  using FieldDefs = std::map<std::string, FldDef>;

  explicit DataProcessor(const std::string& definition);
  ~DataProcessor();

  // The field names of a key of the section "20", in written order, joined
  // by "; "; "" for a key that is not defined.
  std::string GetFieldNames(const std::string& key) const;
  std::string GetDBFFields(const std::string& key) const;
  // The DBF entries become a copy of the given ones.
  void ProcessDBFFormat(const std::map<std::string, std::string>& entries);

  // Keeps, in every CR LF line of input, the fields defined for key (see
  // ProcessLine); the lines go out joined by CR LF with line breaks inside a
  // line written as the record-text escapes. The output's length, or -1 with
  // the output untouched for an undefined key or an empty input.
  int ProcessBuf(const std::string& input, std::string& output, const std::string& key) const;
  // Rewrites one line of " ;"-joined "key=value" fields to those that hold a
  // value not all blanks and whose key, cut to its first 9 bytes, is defined;
  // each keeps the " ;" that followed it, but the line ends with " ;" only
  // when it did. An empty line and a "#" line stay. The work buffer is grown
  // to the line's length plus one when it is smaller, and its size kept in
  // step, so that one buffer serves many lines. Always true.
  static bool ProcessLine(std::string& line, const FieldDefs& definitions, std::vector<char>& workBuffer,
                          int32_t& workBufferSize);

  // Removes the fields that are not defined for key or whose value is empty
  // or blank; the other values stay as they are, blanks included. False,
  // with nothing changed, for an undefined key (or an empty list).
  bool Filter(Property& record, const std::string& key) const;
  bool Filter(VecProperty& records, const std::string& key) const;

  // Only section 20: the field names (the list replaced) or a copy of each
  // name's definition (appended to the list) of a defined key; else false.
  bool GetFields(const std::string& key, int32_t section, std::vector<std::string>& names) const;
  bool GetFieldsDef(const std::string& key, int32_t section, std::vector<FldDef>& definitions) const;

  // Checks every record of a record text (an optional "#" header line, then
  // " ;"-joined fields, CR LF between records) against the definitions of
  // key in the numbered section, field by field in name order, and appends
  // one entry per record to errors: "" when it passed, else the message of
  // its first failed check. True when every record passed; an empty text
  // passes and appends nothing; an undefined key appends "QVFR017" and fails.
  bool CheckFormat(const std::string& text, const std::string& key, std::vector<std::string>& errors,
                   int32_t section) const;

  // Holds, at a character boundary, one of the words of bank names in GB or
  // Big5 form ("行", "信用社", "中银香港" ...).
  static bool IsBankName(const std::string& value);
  // 12, 14 or 16 bytes long; the bytes are not examined.
  static bool IsSAL_ACC(const std::string& value);
  // Exactly one of the four municipalities, in GB or Big5 form.
  static bool IsDistrict(const std::string& value);

 private:
  // The definitions of key in a section, or null.
  const FieldDefs* Find(const std::string& section, const std::string& key) const;
  void ReadEntry(const std::string& section, const std::string& key, const std::string& value);

  std::map<std::string, std::map<std::string, FieldDefs>> definitions_;
  std::map<std::string, std::string> fieldNames_;
  std::map<std::string, std::string> dbfEntries_;
};
