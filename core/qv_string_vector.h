// QVStringVector: the maker's list of strings, with its text splitter.
//
// A list of QVString in order, used for field lists, split texts and the
// rows of string tables. Parse cuts a text at a separator; it keeps the old
// content when the text or the separator is empty, and a separator of CR LF
// or LF splits into lines (so both CR LF and a bare LF end a line).
#pragma once

#include <cstdint>
#include <string>

#include "core/qv_containers.h"
#include "core/qv_string.h"

class QVStringVector : public QVVector<QVString> {
 public:
  using QVVector<QVString>::QVVector;
  QVStringVector() = default;
  // Empty list, then Parse.
  QVStringVector(const std::string& text, const std::string& separator, bool keepEmpty);

  // Replaces the content by the pieces of the text (see the header comment).
  // Without keepEmpty empty pieces are dropped; with it "a,,b" gives
  // [a, "", b], "a," gives [a, ""] and "," gives ["", ""].
  void Parse(const std::string& text, const std::string& separator, bool keepEmpty);

  // Index of the first element with exactly these bytes; -1 when none.
  std::int32_t IndexOf(const std::string& value) const;
  bool Contains(const std::string& value) const { return IndexOf(value) >= 0; }
};
