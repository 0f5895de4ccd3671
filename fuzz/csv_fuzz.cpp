// CSV text from outside (imported .txt / .csv files). Any text parses, in
// each code page a file is read in, its separator one of the three a
// title line may tell; a table the writer writes reads back as records
// keyed by its first row, for the cells that keep their bytes through a
// line's trim, and so does the same table joined by tabs or semicolons
// where no cell holds what would need quotes. The lines as written decide
// an encoding or tell why none: a line that reads whole in it gives cells
// that read whole.
#include <algorithm>
#include <iterator>
#include <set>
#include <string>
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
    FUZZ_CHECK(rows.size() == rowLines.size() && rows.size() == written.size() && rows.size() <= breaks + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      FUZZ_CHECK(!rows[i].empty() && rowLines[i] <= breaks + 1);
      if (i > 0) FUZZ_CHECK(rowLines[i] > rowLines[i - 1]);
      if (codePage == GetACP()) FUZZ_CHECK(rows.size() == records.size() + 1);
      FUZZ_CHECK(written[i].data() >= text.data() &&
                 written[i].data() + written[i].size() <= text.data() + text.size());
      if (TextEncoding::Readable(codePage, written[i]))
        for (const QVString& cell : rows[i]) FUZZ_CHECK(TextEncoding::Readable(codePage, cell));
    }
    if (codePage != 936) continue;
    // An encoding the lines decide is one of the code pages; none is
    // decided only between two readings at least, from a line they read
    // differently (beyond ASCII).
    const TextEncoding::Verdict verdict = TextEncoding::Weigh(written, pages);
    if (verdict.codePage != 0) {
      FUZZ_CHECK(std::find(std::begin(pages), std::end(pages), verdict.codePage) != std::end(pages));
    } else {
      FUZZ_CHECK(verdict.candidates.size() >= 2 && verdict.firstDifference < written.size());
      const std::string_view line = written[verdict.firstDifference];
      FUZZ_CHECK(std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    }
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
