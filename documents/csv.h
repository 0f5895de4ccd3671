// CSV: a table of texts as comma-separated text, and records read back from
// such text keyed by the column titles of its first line, as Excel writes
// and reads them.
//
// Texts are 8-bit (GBK, Big5 or ASCII), handled byte by byte: a double-byte
// character never holds the bytes of the quote, a separator, CR or LF.
//
// Writing: cells joined by ",", rows by CR LF, nothing after the last row,
// no byte-order mark. A cell holding a quote, a comma, a CR or a LF (in the
// first row also a TAB or ";", which would make the title line tell
// another separator) is enclosed in quotes, its quotes doubled and each of
// its line breaks (CR LF, lone CR, lone LF) written CR LF; a cell that is
// itself of Excel's form ="..." is written as that form of its text, so
// that it reads back as it is; any other cell, blanks around it included,
// is written as it is. WriteFile replaces the file whole (a temporary
// file, then a rename) and says whether it was written.
//
// Reading: the title line (the first that holds more than blanks and
// separators) tells the separator: the one of ",", TAB and ";" it holds
// most of outside quotes (a tie goes in that order; none is ","), so that
// Excel's tab-separated text and a semicolon-separated file read as
// their titles are written. A CR or LF outside a quoted cell ends a line
// (CR LF counts once); each line loses TAB (but a separating TAB), CR, LF
// and blanks at both ends and the text's code page's full-width blanks
// at its end (TrimLine: the core's ByteText::TrimAll, whole characters
// only: the bytes A1 A1 ending a Big5 line are "﹛" and stay); a NUL stays
// where it is; empty lines, and lines of separators and blanks alone (how
// Excel writes an empty row inside what it saves), are skipped wherever
// they stand. The first remaining line gives the column titles, every
// later one a record (Parse is ParseRows, then RowsToRecords, as the file
// tool's import reads a text): title i -> cell i for as many cells as
// both have (a repeated title keeps the later cell). A cell whose first
// byte is a quote is quoted up to the lone quote that closes it, across
// lines, a doubled quote inside being one quote, and takes what follows
// the closing quote up to the separator as it stands; a quote anywhere
// else is a character of the cell (ACME "BEST" LTD), as Excel reads it.
// A cell of Excel's form ="..." (quoted or not) is the text inside
// ("="00123"" is 00123). Cells are not trimmed. Text of one line gives no
// record. The readers append to the records they are given; ReadFile is
// false for a file that cannot be read or is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/qv_types.h"
#include "platform/win32/win_types.h"

namespace CSV {

void ToText(const QVStringVector2D& table, QVString& text);

// The same text written row by row, for a writer that reads its rows one
// at a time and holds no table: each row as ToText writes it (the first as
// its title row), the bytes handed to `sink` in pieces of some hundred
// kilobytes and at Finish. With `utf8` each row goes from the system's code
// page (GetACP) to UTF-8 on its way (no mark: the caller writes one). A
// sink answering false stops the writing: every later call is false.
class Writer {
 public:
  using Sink = std::function<bool(std::string_view bytes)>;
  explicit Writer(Sink sink, bool utf8 = false);
  bool Row(const std::vector<std::string_view>& cells);
  // The bytes still held handed on; false when a piece was refused.
  bool Finish();

 private:
  bool Pass();
  Sink sink_;
  bool utf8_;
  bool first_ = true;
  bool ok_ = true;
  std::string buffer_;
  std::string row_;
};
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
// A quote that opens a cell and is never closed would take every later
// line into that cell: the cell ends at the end of the quote's own line,
// that row is the last appended, and `unclosed`, when given, names the
// quote's line (from 1, as `lines` counts) and the cell's column (from 1);
// both are 0 when every quote is closed.
struct UnclosedQuote {
  std::size_t line = 0;
  std::size_t column = 0;
};
void ParseRows(QVStringVector2D& rows, std::string_view text, UINT codePage, std::vector<std::size_t>* lines = nullptr,
               std::vector<std::string_view>* written = nullptr, UnclosedQuote* unclosed = nullptr);
// The separator the text's title line tells: ',', '\t' or ';'.
char Separator(std::string_view text);
// A line without TAB (but the separator), CR, LF and blanks at its ends,
// nor the code page's full-width blanks at its end.
std::string_view TrimLine(std::string_view line, UINT codePage, char separator = ',');
// The cells of one line; an empty line is one empty cell, a line ending in
// the separator ends with an empty cell.
void SplitLine(QVStringVector& cells, const QVString& line, char separator = ',');
// Appends a record for each row after `titleRow`, paired with that row's
// cells by RowToRecord; nothing when there is no such row.
void RowsToRecords(QVPropertyVector& records, QVStringVector2D rows, std::size_t titleRow = 0);
// Sets record[header i] = values i for i below both counts; returns that count.
std::int32_t RowToRecord(QVProperty& record, const QVStringVector& header, QVStringVector values);

}  // namespace CSV
