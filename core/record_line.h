// The record line written from any record's fields, and the record lines of
// a section found in its text: the one writer and the one line walk behind
// QVProperty, QVPropertyVector and RecordBook, so that a record held as a
// map and one held packed give the same bytes and read the same lines.
//
// A record's fields are any range of (key, value) pairs in key order, each
// readable as byte texts. Record line: key=value joined by the separator,
// in values CR LF written "<+Rx7Ytsc/>" and a remaining LF "<+Nx7Ytsc/>" (a
// lone CR is kept).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "core/byte_text.h"
#include "core/qv_text_constants.h"

namespace RecordLine {

// The escaped value a piece at a time, in order: each run of bytes up to a
// line break, then the break's escape (CR LF as one, a LF left alone as
// the other); a lone CR stays in its run.
template <class Take>
void ForEachEscapedPiece(std::string_view value, Take take) {
  std::size_t start = 0;
  for (std::size_t lf; (lf = value.find('\n', start)) != std::string_view::npos; start = lf + 1) {
    const bool crlf = lf > start && value[lf - 1] == '\r';
    take(value.substr(start, lf - start - (crlf ? 1 : 0)));
    take(crlf ? QVUtil::kCrLfEscape : QVUtil::kLfEscape);
  }
  take(value.substr(start));
}

// Where a record line goes: room made for it, or only its length counted.
struct CursorOut {
  char* at;
  void Append(std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  }
  void AppendChar(char c) { *at++ = c; }
};
struct SizeOut {
  std::size_t size = 0;
  void Append(std::string_view bytes) { size += bytes.size(); }
  void AppendChar(char) { ++size; }
};

// The record line of `fields`; the separator once more at the end with
// trailing (also for a record without fields); keys (and "=") only with
// withKeys.
template <class Fields, class Out>
void Write(const Fields& fields, Out& out, std::string_view separator, bool trailing, bool withKeys) {
  bool first = true;
  for (const auto& [key, value] : fields) {
    if (!first) out.Append(separator);
    first = false;
    if (withKeys) {
      out.Append(key);
      out.AppendChar('=');
    }
    ForEachEscapedPiece(value, [&](std::string_view piece) { out.Append(piece); });
  }
  if (trailing) out.Append(separator);
}

// Every record's line (no trailing separator), each followed by the record
// separator, made at its length at once: a long list is held once as text
// while it is written, not in blocks and then again whole.
template <class Records>
std::string Lines(const Records& records, std::string_view fieldSeparator, std::string_view recordSeparator,
                  bool withKeys) {
  SizeOut size;
  for (const auto& record : records) {
    Write(record, size, fieldSeparator, false, withKeys);
    size.Append(recordSeparator);
  }
  std::string text(size.size, '\0');
  CursorOut out{text.data()};
  for (const auto& record : records) {
    Write(record, out, fieldSeparator, false, withKeys);
    out.Append(recordSeparator);
  }
  return text;
}

// A comment line: its first byte past blanks and tabs is "#" or ";".
inline bool IsComment(std::string_view line) {
  const std::string_view rest = ByteText::TrimLeft(line, ByteText::kBlankOrTab);
  return !rest.empty() && (rest[0] == '#' || rest[0] == ';');
}

// The record lines of a section's text, in order: lines end at LF (a CR
// before it dropped); comment lines and lines of fewer than two bytes are
// none; a text without LF is one record line unless it is a comment.
template <class Take>
void ForEachRecordLine(std::string_view text, Take take) {
  if (text.empty()) return;
  if (text.find('\n') == std::string_view::npos) {
    // A text without any line break is one record, however short.
    if (!IsComment(text)) take(text);
    return;
  }
  ByteText::ForEachLine(text, [&](std::string_view line) {
    if (line.size() >= 2 && !IsComment(line)) take(line);
  });
}

}  // namespace RecordLine
