// QVPropertyVector: a list of records, the rows of one section.
//
// Records are held by value, in order, duplicates allowed; index 0 is the
// first. Searches report -1 when nothing matches; a missing field and an
// empty one read alike (""). Field lists given as text are cut at "," with
// empty pieces dropped and the names used untrimmed ("A, B" names "A" and
// " B"). The text readers never fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/qv_containers.h"
#include "core/qv_property.h"
#include "core/qv_string_vector.h"

class QVStringVector2D;

class QVPropertyVector : public QVVector<QVProperty> {
 public:
  using QVVector<QVProperty>::QVVector;
  QVPropertyVector() = default;
  QVPropertyVector(const QVPropertyVector&) = default;
  QVPropertyVector(QVPropertyVector&&) = default;
  QVPropertyVector& operator=(const QVPropertyVector&) = default;
  QVPropertyVector& operator=(QVPropertyVector&&) = default;
  // Frees the records in order, each while the nodes of one further on are
  // already being fetched: a list read from text is far larger than the
  // caches, and a record's tree is otherwise walked one cold node at a time.
  ~QVPropertyVector();
  // With the separators " ;" and CR LF the list that ParseLines reads; with
  // any others the list that Parse reads with line splitting on.
  QVPropertyVector(const std::string& text, const std::string& fieldSeparator, const std::string& recordSeparator);

  // --- searches and bulk operations ---
  // First index from start on whose value of key equals value (exact) or
  // contains it (not exact); -1 when the list is empty, start is not below
  // the count, or nothing matches.
  std::int32_t Find(const QVString& key, const QVString& value, std::uint32_t start = 0, bool exact = true) const;
  // First index whose every listed field equals the criteria's; -1 when the
  // list, the criteria or the field list is empty, or nothing matches.
  std::int32_t FindByFields(const std::string& fieldList, const QVProperty& criteria) const;
  void ReplaceInValues(const std::string& text, const std::string& replacement);
  // For each mapping row: FillFromAlternatives(row[0], the rest of the row).
  // A row without cells is passed over.
  void ApplyFieldMappings(const QVStringVector2D& mappings);
  // In every record where field is "", sets it from the first alternative
  // that is not blank and that the record holds with a non-empty value.
  void FillFromAlternatives(const QVString& field, const QVStringVector& alternatives);
  // HasValues with the comma list.
  bool CheckFields(const std::string& fieldList) const;
  // False for an empty list; else true when every record has a non-empty
  // value in every listed field.
  bool HasValues(const QVStringVector& fields) const;

  // --- record text ---
  // Every record's QVProperty::Serialize (no trailing separator), each
  // followed by the record separator; an empty list gives "".
  QVString Serialize(const std::string& fieldSeparator = " ;", const std::string& recordSeparator = "\r\n",
                     bool withKeys = true) const;
  void SerializeTo(QVStringBuffer& out, const std::string& fieldSeparator, const std::string& recordSeparator,
                   bool withKeys) const;
  // Empties the list and reads record lines: lines end at LF (a CR before it
  // dropped); comment lines (first byte past blanks and tabs "#" or ";") and
  // lines of fewer than two bytes give nothing; a text without LF is one
  // record unless it is a comment. Returns 0.
  std::int32_t ParseLines(std::string_view text);
  // General reader: empties the list, cuts the text into record texts
  // (lines with lineSplitting and a CR LF or LF separator, else at the
  // separator, empty pieces dropped); a blank record text appends an empty
  // record, one starting with "#" is skipped, any other appends what
  // QVProperty::ParseFields reads. Returns the total of rejected pieces.
  std::int32_t Parse(const std::string& text, const std::string& fieldSeparator, const std::string& recordSeparator,
                     bool lineSplitting);
};
