// TIniPlus: named sections of records in standard strings, and the TIniPlus
// text: the wire form exchanged with the client's communication library, with
// other modules and with host items. Exported from the module with every
// method. It is the standard-string twin of QVIniPlus, not interchangeable
// with it: the texts differ (see below) and nothing converts one into the
// other.
//
// Text written by ToStream, sections in ascending byte order of their names:
//   [name] CR LF
//   key=value ;key=value ; CR LF       (one line per record, " ;" after every
//                                       field, keys ascending)
// Values have CR LF and a lone CR written as "<+Rx7Ytsc/>", a lone LF as
// "<+Nx7Ytsc/>"; nothing else is escaped.
//
// LoadStream replaces the content and never reports anything. Normal mode
// first applies StringUtil::TrimAll; raw-break mode instead escapes the line
// breaks that neither end a record line (" ;" before them) nor touch a header
// line (ReplaceRetChar), for texts whose values carry raw line breaks. Each
// line is trimmed of blanks and unescaped; empty, ";" and "#" lines are
// skipped; [name] (untrimmed) starts a section; records before the first
// header go to the first named section; a repeated header replaces the
// section's records; the last section is created only when it has records.
//
// operator[], GetField, GetProperty and GetSectionSize create a missing
// section (empty); IsSectionExist, ListSectionName and size create nothing.
// GetProperty answers 0 also for index 0 of an empty section: test
// GetSectionSize first when the difference matters. References from
// operator[] stay valid until the next LoadStream or the destruction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/record_text.h"

class KST_EXPORT TIniPlus {
 public:
  using StringList = std::vector<std::string>;

  TIniPlus();
  ~TIniPlus();

  void LoadStream(const std::string& text, bool raw_breaks = false);
  std::string ToStream() const;

  VecProperty& operator[](const std::string& section);
  StringList ListSectionName() const;

  // Sets field key of record index; a missing section is created with one
  // record {key=value}; an index outside the records appends such a record.
  void PutField(const std::string& section, const std::string& key, std::string value, int32_t index);
  // Replaces record index whole; otherwise as PutField.
  void PutProperty(const std::string& section, const Property& record, int32_t index);
  void SetVecProperty(const std::string& section, const VecProperty& records);

  // Field key of record index, "" when the record or the field is missing.
  std::string GetField(const std::string& section, const std::string& key, int32_t index);
  // Copies record index into out (out is not cleared first) and gives 0, or
  // leaves out alone and gives the section's record count.
  int32_t GetProperty(Property& out, const std::string& section, int32_t index);
  int32_t GetSectionSize(const std::string& section);
  int32_t size() const;
  bool IsSectionExist(const std::string& section) const;
  // Appends other's records section by section (other may be this container).
  void Add(const TIniPlus& other);

  // Split form: out replaced by text cut at separator, empty pieces kept.
  void ParseString(const std::string& text, const std::string& separator, StringList& out) const;
  // Record form: out replaced by the key=value pieces of one record line.
  void ParseString(const std::string& text, Property& out, const std::string& separator) const;
  // Each record written as a record line (trailing separator) + record_separator.
  std::string ToString(const VecProperty& records, const std::string& field_separator,
                       const std::string& record_separator) const;
  // One record's fields joined by separator, values escaped; trailing adds
  // the separator once more (also for a record without fields).
  std::string ToString(const Property& record, const std::string& separator, bool trailing) const;
  // The raw-break pre-pass of LoadStream.
  std::string ReplaceRetChar(const std::string& text, const std::string& crlf_escape,
                             const std::string& lf_escape) const;

 private:
  std::string record_separator_;
  std::string field_separator_;
  std::string crlf_escape_;
  std::string lf_escape_;
  MapVecProperty sections_;
};
