// The field-list and field-pair helpers of the display formatter and the
// display conversions (hk_record_format.h, hk_display_conversions.h).
//
// A field list is cut at the separator with empty pieces dropped and the
// names taken as they stand. A field is filled when the record holds it with
// a non-empty value; looking does not add it.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "core/qv_types.h"

namespace HKFields {

// The fields of a list, cut once per list: formatting a list of 50,000
// records asks for the same few lists (the code's own) for every record.
// A list once cut is never removed, so what is returned stays valid. Not
// thread_local: a thread's objects with destructors would keep the module
// from being unloaded.
inline const QVStringVector& List(const QVString& fields, const QVString& separator = "; ") {
  static std::mutex guard;
  static std::map<std::pair<std::string, std::string>, QVStringVector> cut;
  const std::lock_guard<std::mutex> lock(guard);
  auto [at, added] = cut.try_emplace({fields, separator});
  if (added) at->second = QVStringVector(fields, separator, false);
  return at->second;
}

inline bool Filled(const QVProperty& record, const QVString& field) {
  auto it = record.find(field);
  return it != record.end() && !it->second.empty();
}

// A coded field and its display field ("C_" + field), one direction: the
// display from a filled code, else the code from a filled display, else
// nothing.
template <class CodeToText, class TextToCode>
void ConvertOneWay(QVProperty& record, const QVString& field, CodeToText to_text, TextToCode to_code) {
  const QVString display = "C_" + field;
  if (Filled(record, field)) {
    QVString text = to_text(record[field]);
    record[display] = std::move(text);
  } else if (Filled(record, display)) {
    QVString code = to_code(record[display]);
    record[field] = std::move(code);
  }
}

}  // namespace HKFields
