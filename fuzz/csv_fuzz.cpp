// CSV text from outside (imported .txt / .csv files). Any text parses, in
// each code page a file is read in, its separator one of the three a
// title line may tell; a table the writer writes reads back as records
// keyed by its first row, for the cells that keep their bytes through a
// line's trim, and so does the same table joined by tabs or semicolons
// where no cell holds what would need quotes. The lines as written decide
// an encoding under either user's code page or tell why none: a line that
// reads whole in it gives cells that read whole, and each line's price in
// each reading is that of the characters the converter reads in it. UTF-16 after its mark
// reads as UTF-8 of its characters, line for line, a unit that is none as
// FF alone.
#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_encoding.h"
#include "documents/csv.h"
#include "fuzz/fuzz_support.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/system_info.h"

namespace {

// Rows cut at 0x1E, cells at 0x1F; each cell loses what a line's trim would
// take from its ends.
QVStringVector2D TableOf(const std::string& text) {
  QVStringVector2D table;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\x1E', start);
    if (end == std::string::npos) end = text.size();
    QVStringVector row;
    std::size_t cell = start;
    while (true) {
      std::size_t cut = text.find('\x1F', cell);
      if (cut == std::string::npos || cut > end) cut = end;
      std::string value = text.substr(cell, cut - cell);
      for (std::string trimmed; (trimmed = CSV::TrimLine(value, GetACP())) != value;) value = trimmed;
      row.push_back(value);
      if (cut == end) break;
      cell = cut + 1;
    }
    table.push_back(row);
    start = end + 1;
  }
  return table;
}

// Line breaks inside a cell come back as CR LF.
QVString LinesAsRead(const QVString& text) {
  QVString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The lines the reader must find, read byte by byte as the format says: a
// CR or LF outside quotes ends a line (CR LF once); a quote opens a quoted
// cell at the line's start (after its blanks) or right after a separator,
// anywhere else it is a character; a quote left open ends its line at the
// first line break after it. Each line trimmed; empty ones and ones of
// separators and blanks alone left out.
std::vector<std::string_view> LinesByteByByte(std::string_view all, UINT codePage, char separator) {
  std::vector<std::string_view> lines;
  const std::string_view blanks = separator == '\t' ? "\n\r " : "\t\n\r ";
  std::size_t lineStart = 0;
  const auto end = [&](std::size_t lineEnd) {
    const std::string_view line = CSV::TrimLine(all.substr(lineStart, lineEnd - lineStart), codePage, separator);
    if (std::any_of(line.begin(), line.end(), [&](char c) { return c != separator && c != ' ' && c != '\t'; }))
      lines.push_back(line);
  };
  enum { kLineStart, kCellStart, kInCell } at = kLineStart;
  bool quoted = false;
  std::size_t quoteAt = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (quoted) {
      if (c == '"' && i + 1 < all.size() && all[i + 1] == '"')
        ++i;
      else if (c == '"')
        quoted = false;
    } else if (c == '\r' || c == '\n') {
      end(i);
      if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
      lineStart = i + 1;
      at = kLineStart;
    } else if (c == separator) {
      at = kCellStart;
    } else if (at != kLineStart || blanks.find(c) == std::string_view::npos) {
      if (c == '"' && at != kInCell) {
        quoted = true;
        quoteAt = i;
      }
      at = kInCell;
    }
  }
  end(quoted ? std::min(all.find_first_of("\r\n", quoteAt), all.size()) : all.size());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char separator = CSV::Separator(text);
  FUZZ_CHECK(separator == ',' || separator == '\t' || separator == ';');
  QVPropertyVector records;
  FUZZ_CHECK(CSV::Parse(records, text));
  std::size_t breaks = 0;
  for (char c : text) breaks += c == '\r' || c == '\n';
  FUZZ_CHECK(records.size() <= breaks);

  // Read as rows in every code page: one row more than the records (the
  // titles), each on a later line than the row before it, no row empty,
  // each written within the text; a line that reads whole in the code
  // page gives cells that read whole.
  const UINT pages[] = {936u, 950u, static_cast<UINT>(CP_UTF8)};
  for (const UINT codePage : pages) {
    QVStringVector2D rows;
    std::vector<std::size_t> rowLines;
    std::vector<std::string_view> written;
    CSV::ParseRows(rows, text, codePage, &rowLines, &written);
    FUZZ_CHECK(written == LinesByteByByte(text, codePage, separator));
    FUZZ_CHECK(rows.size() == rowLines.size() && rows.size() == written.size() && rows.size() <= breaks + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      FUZZ_CHECK(!rows[i].empty() && rowLines[i] <= breaks + 1);
      if (i > 0) FUZZ_CHECK(rowLines[i] > rowLines[i - 1]);
      if (codePage == GetACP()) FUZZ_CHECK(rows.size() == records.size() + 1);
      FUZZ_CHECK(written[i].data() >= text.data() &&
                 written[i].data() + written[i].size() <= text.data() + text.size());
      if (TextEncoding::Readable(codePage, written[i]))
        for (const QVString& cell : rows[i]) FUZZ_CHECK(TextEncoding::Readable(codePage, cell));
      // The weigh's walk of a line's bytes prices it as the characters the
      // converter reads in it.
      FUZZ_CHECK(TextEncoding::PriceLine(codePage, written[i]) ==
                 TextEncoding::PriceCharacters(kst::win32::ToWide(codePage, written[i]), written[i]));
    }
    // Parse makes each record as the line is read: the very records of
    // the rows made into records afterwards.
    if (codePage == GetACP()) {
      QVPropertyVector fromRows;
      CSV::RowsToRecords(fromRows, rows);
      FUZZ_CHECK(fromRows == records);
    }
    if (codePage == CP_UTF8) continue;
    // An encoding the lines decide is one of the code pages, the user's
    // (first) where they hold nothing beyond ASCII; none is decided only
    // between two readings at least, from a line the first two read
    // differently.
    const UINT order[] = {codePage, codePage == 936 ? 950u : 936u, static_cast<UINT>(CP_UTF8)};
    const TextEncoding::Verdict verdict = TextEncoding::Weigh(written, order);
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (verdict.codePage != 0) {
      FUZZ_CHECK(std::find(std::begin(order), std::end(order), verdict.codePage) != std::end(order));
      FUZZ_CHECK(!ascii || verdict.codePage == codePage);
    } else {
      FUZZ_CHECK(verdict.candidates.size() >= 2 && verdict.firstDifference < written.size());
      const std::string_view line = written[verdict.firstDifference];
      FUZZ_CHECK(kst::win32::ToWide(verdict.candidates[0], line) != kst::win32::ToWide(verdict.candidates[1], line));
    }
  }

  // The text as UTF-16 after a mark, in either byte order.
  for (const bool bigEndian : {false, true}) {
    const std::optional<TextEncoding::Mark> mark =
        TextEncoding::MarkOf(std::string(bigEndian ? "\xFE\xFF" : "\xFF\xFE") + text);
    FUZZ_CHECK(mark && mark->length == 2 && mark->codePage == (bigEndian ? TextEncoding::kUtf16Be : TextEncoding::kUtf16Le));
    const std::string utf8 = TextEncoding::Utf8OfUtf16(text, bigEndian);
    // Whole UTF-8 between the marks of units that are none; a line break
    // for each unit of one.
    std::size_t from = 0, utf8Breaks = 0, unitBreaks = 0;
    for (std::size_t at = 0; at <= utf8.size(); ++at) {
      if (at < utf8.size() && utf8[at] != '\xFF') continue;
      FUZZ_CHECK(TextEncoding::Readable(CP_UTF8, std::string_view(utf8).substr(from, at - from)));
      from = at + 1;
    }
    for (const char c : utf8) utf8Breaks += c == '\r' || c == '\n';
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
      const char low = bigEndian ? text[i + 1] : text[i], high = bigEndian ? text[i] : text[i + 1];
      unitBreaks += high == 0 && (low == '\r' || low == '\n');
    }
    FUZZ_CHECK(utf8Breaks == unitBreaks);
  }
  // Whole UTF-8 comes back from its UTF-16 as it was.
  if (text.find('\0') == std::string::npos && TextEncoding::Readable(CP_UTF8, text)) {
    std::string units;
    for (const char16_t unit : kst::win32::ToWide(CP_UTF8, text)) {
      units += static_cast<char>(unit & 0xFF);
      units += static_cast<char>(unit >> 8);
    }
    FUZZ_CHECK(TextEncoding::Utf8OfUtf16(units, false) == text);
  }

  const QVStringVector2D table = TableOf(text);
  std::set<QVString> titles;
  for (const QVString& title : table[0]) titles.insert(LinesAsRead(title));
  bool checkable = titles.size() == table[0].size();
  // A row of empty cells is written as separators alone, which a reader
  // skips.
  for (const QVStringVector& row : table)
    checkable = checkable && std::any_of(row.begin(), row.end(), [](const QVString& cell) { return !cell.empty(); });
  if (!checkable) return 0;

  QVString written;
  CSV::ToText(table, written);
  QVPropertyVector read;
  CSV::Parse(read, written);
  FUZZ_CHECK(read.size() == table.size() - 1);
  for (std::size_t r = 1; r < table.size() && r - 1 < read.size(); ++r) {
    QVStringVector header, values;
    for (const QVString& cell : table[0]) header.push_back(LinesAsRead(cell));
    for (const QVString& cell : table[r]) values.push_back(LinesAsRead(cell));
    QVProperty expected;
    CSV::RowToRecord(expected, header, values);
    FUZZ_CHECK(read[r - 1] == expected);
  }

  // Excel's tab-separated text and a semicolon-separated file of the same
  // table, where no cell needs quotes and the titles tell the separator.
  bool plain = table[0].size() >= 2;
  for (const QVStringVector& row : table)
    for (const QVString& cell : row)
      plain = plain && cell.find_first_of(std::string_view("\t;,\"\r\n", 6)) == std::string::npos &&
              !cell.starts_with("=");
  if (!plain) return 0;
  for (const char other : {'\t', ';'}) {
    std::string joined;
    for (const QVStringVector& row : table) {
      for (std::size_t c = 0; c < row.size(); ++c) joined += (c ? std::string(1, other) : "") + row[c];
      joined += "\r\n";
    }
    QVPropertyVector again;
    CSV::Parse(again, joined);
    FUZZ_CHECK(again == read);
  }
  return 0;
}
