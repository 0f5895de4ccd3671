// CSV: a table of texts as comma-separated text, and records read back from
// such text keyed by the column titles of its first line.
//
// Texts are 8-bit (GBK, Big5 or ASCII), handled byte by byte: a double-byte
// character never holds the bytes of the quote, the comma, CR or LF.
//
// Writing: cells joined by ",", rows by CR LF, nothing after the last row,
// no byte-order mark. A cell holding a quote, a comma, a CR or a LF is
// enclosed in quotes, its quotes doubled and each of its line breaks (CR LF,
// lone CR, lone LF) written CR LF; any other cell, blanks around it
// included, is written as it is. WriteFile replaces the file whole (a
// temporary file, then a rename) and says whether it was written.
//
// Reading: a CR or LF outside quotes ends a line (CR LF counts once); each
// line loses TAB, CR, LF and blanks at both ends and the text's code page's
// full-width blanks at its end (TrimLine: the core's ByteText::TrimAll,
// whole characters only: the bytes A1 A1 ending a Big5 line are "﹛" and
// stay); a NUL stays where it is; empty lines are skipped wherever they
// stand. The first remaining line gives the column titles, every later one
// a record (Parse is ParseRows, then RowsToRecords, as the file tool's
// import reads a text): title i -> cell i for as many cells as both have
// (a repeated title keeps the later cell). Quotes open and close quoted stretches; a
// doubled quote inside one is one quote; a lone quote in an unquoted cell
// opens a stretch that runs to the next quote, across lines. Cells are not
// trimmed. Text of one line gives no record. The readers append to the
// records they are given; ReadFile is false for a file that cannot be read
// or is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/qv_types.h"
#include "platform/win32/win_types.h"

namespace CSV {

void ToText(const QVStringVector2D& table, QVString& text);
bool WriteFile(const QVString& path, const QVStringVector2D& table);
QVString QuoteField(const QVString& cell);

bool ReadFile(QVPropertyVector& records, const QVString& path);
// Always true. The text is in the system's code page (GetACP).
bool Parse(QVPropertyVector& records, const QVString& text);
// Appends every line of the text in `codePage` (936, 950, CP_UTF8 ...),
// titles included, split into its cells. `lines`, when given, gets for
// each row the line of the text (from 1) it starts on, as an editor counts
// them: each line break (CR LF, lone CR, lone LF) ends a line, also inside
// quotes, and skipped lines count. `written`, when given, gets each row as
// the text writes it (trimmed, its quotes and line breaks inside quotes
// kept): a view into `text`.
void ParseRows(QVStringVector2D& rows, std::string_view text, UINT codePage, std::vector<std::size_t>* lines = nullptr,
               std::vector<std::string_view>* written = nullptr);
// A line without TAB, CR, LF and blanks at its ends, nor the code page's
// full-width blanks at its end.
std::string_view TrimLine(std::string_view line, UINT codePage);
// The cells of one line; an empty line is one empty cell, a line ending in
// "," ends with an empty cell.
void SplitLine(QVStringVector& cells, const QVString& line);
// Appends a record for each row after `titleRow`, paired with that row's
// cells by RowToRecord; nothing when there is no such row.
void RowsToRecords(QVPropertyVector& records, QVStringVector2D rows, std::size_t titleRow = 0);
// Sets record[header i] = values i for i below both counts; returns that count.
std::int32_t RowToRecord(QVProperty& record, const QVStringVector& header, QVStringVector values);

}  // namespace CSV
