// QVProperty: one record, field name to value, with its record-line text.
//
// An ordered map of QVString to QVString; keys compare as unsigned bytes
// ("A" < "AB" < "B" < "a", bytes of 0x80 and above after ASCII) and are
// case-sensitive. The subscript is the map's own and inserts an empty value
// for a missing key; GetValue and ContainsKey read without changing the
// record. A record may be deleted through a pointer to its QVMap base.
//
// Record line: fields in key order as key=value joined by " ;"; in values CR
// LF is written "<+Rx7Ytsc/>" and a remaining LF "<+Nx7Ytsc/>" (a lone CR is
// kept), and read back. The readers never fail: what does not fit the form
// is passed over.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/qv_containers.h"
#include "core/qv_string.h"
#include "core/qv_string_vector.h"
#include "core/qv_text_constants.h"

class QVStringBuffer;

class QVProperty : public QVMap<QVString, QVString> {
 public:
  QVProperty() = default;
  // Not the map's inherited constructors: QVProperty("K=V", " ;") must read
  // the text, not take the two literals as an iterator range.
  QVProperty(std::initializer_list<value_type> fields) : QVMap<QVString, QVString>(fields) {}
  QVProperty(const QVProperty&) = default;
  QVProperty(QVProperty&&) = default;
  QVProperty& operator=(const QVProperty&) = default;
  QVProperty& operator=(QVProperty&&) = default;
  ~QVProperty() override = default;

  // The record that Parse reads from one record line.
  explicit QVProperty(const std::string& line);
  // The record that ParseFields reads from the text.
  QVProperty(const std::string& text, const std::string& separator);

  // --- reading and list operations ---
  bool ContainsKey(const QVString& key) const { return find(key) != end(); }
  // The field's value; "" when missing. The record is not changed.
  QVString GetValue(const QVString& key) const;
  // The value of the first field, in key order, whose lower-cased key equals
  // the lower-cased key; "" when none.
  QVString GetValueNoCase(const std::string& key) const;
  // Copies every field of the other record in, overwriting equal keys.
  void AddProperty(const QVProperty& other);
  // Replaces text by replacement in every value; keys are untouched.
  void ReplaceInValues(const std::string& text, const std::string& replacement);
  // Removes every field whose key the other record lacks.
  void RetainKeys(const QVProperty& other);
  // Removes every field not named in the comma list (names untrimmed).
  void KeepFields(const std::string& fieldList);
  // True when every listed field has a non-empty value (true for no fields).
  bool HasValues(const QVStringVector& fields) const;

  // --- record-line text ---
  // Fields in key order joined by the separator, values escaped; keys (and
  // "=") only with withKeys; the separator once more at the end with
  // trailing (also for a record without fields).
  QVString Serialize(const std::string& separator = " ;", bool trailing = false, bool withKeys = true) const;
  // The same, appended to a buffer.
  void SerializeTo(QVStringBuffer& out, const std::string& separator, bool trailing, bool withKeys) const;
  // The length of the same.
  std::size_t SerializedSize(const std::string& separator, bool trailing, bool withKeys) const;
  // Empties the record and reads one record line: pairs end at " ;", the
  // first "=" splits key from value, both lose their outer blanks, values are
  // unescaped; pairs without key or "=" are dropped; a later key wins.
  // Returns 0.
  std::int32_t Parse(std::string_view line);
  // General reader: -1 (record unchanged) for an empty text or separator;
  // else empties the record, cuts the text at the separator, and reads each
  // trimmed piece as key=value (key and value trimmed, value unescaped).
  // Returns the number of rejected pieces (blank, without "=", empty key).
  std::int32_t ParseFields(const std::string& text, const std::string& separator);
};

// The two line-break escapes of record texts.
namespace QVRecordEscape {
inline constexpr std::string_view kCrLf = QVUtil::kCrLfEscape;
inline constexpr std::string_view kLf = QVUtil::kLfEscape;
// CR LF first, then every remaining LF; a lone CR stays.
std::string Escape(std::string_view value);
// "<+Rx7Ytsc/>" to CR LF first, then "<+Nx7Ytsc/>" to LF.
std::string Unescape(std::string_view value);
// The same into `out`, replacing what it held.
void UnescapeTo(std::string_view value, std::string& out);
}  // namespace QVRecordEscape
