// QVIniAncestor<QVPropertyVector> and QVIniPlus: named sections of records.
//
// The container of every request and reply: a map from section name to the
// section's records, names ordered as unsigned bytes and case-sensitive; a
// section may exist with no records. The map's own subscript creates a
// missing section; the readers below never create anything and report
// absence as "", false or -1.
//
// Record indexes are unsigned 32-bit: readers treat an index at or past the
// count as a missing record, writers append (callers pass 9999 or 99999; a
// negative index is a huge one).
//
// QVIniPlus fills in the text form: "[NAME]" CR LF, then one line per record
// (QVProperty::Serialize with " ;"), CR LF after every line; sections in
// name order. Parse reads leniently: lines ended by LF alone, text before the
// first header, comment lines and blanks are accepted. LoadFromFile reads a
// whole file (up to its first NUL byte) and reports a failure as false,
// leaving the container unchanged; SaveToFile replaces the file atomically,
// so a failed save leaves the old file whole.
#pragma once

#include <cstdint>
#include <string>

#include "core/qv_containers.h"
#include "core/qv_property.h"
#include "core/qv_property_vector.h"
#include "core/qv_string.h"

template <class T>
class QVIniAncestor : public QVMap<QVString, T> {
 public:
  QVIniAncestor() = default;
  QVIniAncestor(const QVIniAncestor&) = default;
  QVIniAncestor& operator=(const QVIniAncestor&) = default;
  ~QVIniAncestor() override = default;

  // Empties the container and fills it from text.
  virtual void Parse(const std::string& text) = 0;
  // The whole container as text.
  virtual QVString Serialize() const = 0;
  // Erases the section when present.
  virtual void RemoveSection(const QVString& section);
  // False when the file cannot be opened or read whole.
  virtual bool LoadFromFile(const QVString& path);
  // Writes the text to a temporary file beside the target and renames it
  // over the target; false (old file intact) on any failure. The flag of the
  // home platform's open mode makes no difference to the result.
  virtual bool SaveToFile(const QVString& path, bool flag = false) const;

  // Missing section: created with one record {key=value}, whatever the
  // index. Index below the count: the field is set in that record. Else a
  // record {key=value} is appended.
  void PutField(const QVString& section, const QVString& key, const QVString& value, std::uint32_t index);
  // Missing section: created holding the record. Index below the count:
  // that record is replaced. Else the record is appended. Taken by value, so
  // a record of this very list is copied before the list changes.
  void PutProperty(const QVString& section, QVProperty record, std::uint32_t index);
  // The section's records become a copy of the list (section created).
  void SetVecProperty(const QVString& section, const T& records);
  void PutSection(const QVString& section, const T& records) { SetVecProperty(section, records); }
  // False, `out` untouched, when the section or the record is missing; else
  // `out` becomes a copy of the record.
  bool GetProperty(QVProperty& out, const QVString& section, std::uint32_t index) const;
  QVString GetField(const QVString& section, const QVString& key, std::uint32_t index) const;
  bool IsSectionExist(const QVString& section) const { return this->find(section) != this->end(); }
  // The record count; -1 when the section is missing.
  std::int32_t GetSectionSize(const QVString& section) const;

 protected:
  // Written between the fields of a record and after every line; the two
  // line-break escapes of values are QVRecordEscape's (core/qv_property.h).
  std::string fieldSeparator_ = " ;";
  std::string recordTerminator_ = "\r\n";
};

extern template class QVIniAncestor<QVPropertyVector>;

class QVIniPlus : public QVIniAncestor<QVPropertyVector> {
 public:
  QVIniPlus() = default;
  QVIniPlus(const QVIniPlus&) = default;
  QVIniPlus& operator=(const QVIniPlus&) = default;
  ~QVIniPlus() override = default;

  void Parse(const std::string& text) override;
  QVString Serialize() const override;
};
