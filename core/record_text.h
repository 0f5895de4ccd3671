// RecordText: the record types of the standard-string containers and the
// routines every holder of such records shares: joining texts with their line
// breaks escaped, cutting a text into lines or unescaped pieces, parsing
// records ("key=value" fields) and record lists with any separators, finding
// a record by field values, appending record lists.
//
// Property is one record (field name -> value, keys in ascending byte order),
// VecProperty the records of one section, MapVecProperty sections by name.
// They are plain standard containers, deliberately unrelated to the maker's
// QVProperty / QVPropertyVector: there is no implicit conversion either way.
//
// The routines keep no state, report nothing (malformed pieces are skipped)
// and never throw TException; out arguments are replaced unless a routine
// says it appends. Nothing is trimmed or converted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include "core/qv_text_constants.h"

class QVProperty;
class QVPropertyVector;

using Property = std::map<std::string, std::string>;
using VecProperty = std::vector<Property>;
using MapVecProperty = std::map<std::string, VecProperty>;

namespace RecordText {

// The two line-break escapes of every record text.
inline constexpr std::string_view kCrLfEscape = QVUtil::kCrLfEscape;  // CR LF
inline constexpr std::string_view kLfEscape = QVUtil::kLfEscape;      // LF

// Items joined by separator, CR LF in each written as kCrLfEscape and then LF
// as kLfEscape (a lone CR stays); trailing adds one more separator.
std::string JoinEscaped(const std::vector<std::string>& items, const std::string& separator, bool trailing);

// Appends the lines of text (cut at LF, a CR right before the LF dropped).
// The bytes after the last LF are the last line, also when empty; an empty
// text appends nothing. The list is not cleared.
void SplitLines(const std::string& text, std::vector<std::string>& lines);

// Replaces pieces by the text cut at separator (n separators give n + 1
// pieces, empty ones kept), each piece unescaped. An empty separator gives the
// whole text as the one piece.
void SplitUnescape(const std::string& text, const std::string& separator, std::vector<std::string>& pieces);

// One "key=value" piece into the record: an empty piece, one beginning with
// ";" or "#" and one without "=" are skipped; the key is what stands before
// the first "=", and it overwrites an equal key already there.
void StorePair(std::string_view piece, Property& record);

// One record from "key=value" pieces cut at separator, each unescaped; empty pieces, pieces
// beginning with ";" or "#" and pieces without "=" are skipped; a later equal
// key overwrites an earlier one.
void ParseRecord(const std::string& text, Property& record, const std::string& separator);

// Records cut at record_separator; empty pieces skipped, every other piece
// gives a record (possibly without fields).
void ParseRecords(const std::string& text, VecProperty& records, const std::string& field_separator,
                  const std::string& record_separator);

// A text whose first record may be a header: "#" + header fields, then the
// record separator, then the rows. A "#" text without record separator gives
// an empty header and no rows.
void ParseHeaderAndRecords(const std::string& text, VecProperty& rows, Property& header,
                           const std::string& field_separator, const std::string& record_separator);

// The same into the maker's types (header by QVProperty::ParseFields, rows by
// QVPropertyVector::Parse with line splitting).
void ParseHeaderAndRows(const std::string& text, QVPropertyVector& rows, QVProperty& header,
                        const std::string& field_separator, const std::string& record_separator);

// Index of the first record holding key whose value equals value (exact) or
// contains it; records without the key never match. -1 when none.
int32_t FindRecord(const VecProperty& records, const std::string& key, const std::string& value, bool exact);

// Index of the first record whose key1 and key2 values equal value1 and
// value2, a missing field reading as ""; -1 when none.
int32_t FindRecordByTwoFields(const VecProperty& records, const std::string& key1, const std::string& value1,
                              const std::string& key2, const std::string& value2);

// Appends copies of the source records (source may be destination itself).
void AppendRecords(VecProperty& destination, const VecProperty& source);

// The value under key, "" when absent; the record is not changed.
std::string GetMapValue(const Property& record, const std::string& key);

}  // namespace RecordText
