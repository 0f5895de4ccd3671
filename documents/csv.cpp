#include "documents/csv.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/byte_text.h"
#include "core/qv_file.h"
#include "core/record_table.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/system_info.h"

namespace CSV {

namespace {

constexpr char kQuote = '"';
// The separators a title line may use, in the order a tie between them is
// decided.
constexpr char kSeparators[] = {',', '\t', ';'};

// What a line loses at both ends: TAB, CR, LF and blanks, but a TAB that
// separates cells, which keeps an empty first cell in its place. A NUL
// stays, for whoever stores the row to refuse.
std::string_view LineBlanks(char separator) { return separator == '\t' ? "\n\r " : "\t\n\r "; }

// A cell whose text would read back as something else: one holding a
// quote, a line break or the separator, and in the title line also the
// other separators a title line may use, which would tell another one.
bool NeedsQuotes(char c, bool title) {
  return c == kQuote || c == ',' || c == '\r' || c == '\n' || (title && (c == '\t' || c == ';'));
}

// Excel's way of keeping a text as it is typed, leading zeros and all:
// ="00123" is the text 00123 (a doubled quote inside it is one). The
// text, or nothing when the cell is not of that form.
std::optional<std::string> FormulaText(std::string_view cell) {
  if (cell.size() < 3 || !cell.starts_with("=\"") || cell.back() != kQuote) return std::nullopt;
  const std::string_view inside = cell.substr(2, cell.size() - 3);
  std::string text;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    if (inside[i] == kQuote) {
      if (i + 1 == inside.size() || inside[i + 1] != kQuote) return std::nullopt;
      ++i;
    }
    text += inside[i];
  }
  return text;
}

// Appends the cell as written: as it is, or quoted with its quotes doubled
// and each line break (CR LF, lone CR, lone LF) as CR LF. The bytes between
// the characters that matter are copied as runs.
void AppendQuoted(std::string& out, std::string_view cell, bool title) {
  const auto special = std::find_if(cell.begin(), cell.end(), [title](char c) { return NeedsQuotes(c, title); });
  if (special == cell.end()) {
    out.append(cell);
    return;
  }
  out += kQuote;
  std::size_t from = 0;
  for (std::size_t i = static_cast<std::size_t>(special - cell.begin()); i < cell.size(); ++i) {
    const char c = cell[i];
    if (c != kQuote && c != '\r' && c != '\n') continue;
    out.append(cell.substr(from, i - from));
    if (c == kQuote) {
      out += "\"\"";
    } else {
      out += "\r\n";
      if (c == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') ++i;
    }
    from = i + 1;
  }
  out.append(cell.substr(from));
  out += kQuote;
}

// A cell that is itself of the form ="..." is written as Excel's text of
// it, so that it reads back as it is, here and in Excel.
void AppendField(std::string& out, std::string_view cell, bool title = false) {
  if (!FormulaText(cell)) {
    AppendQuoted(out, cell, title);
    return;
  }
  std::string text = "=\"";
  for (const char c : cell) text += c == kQuote ? std::string_view("\"\"") : std::string_view(&c, 1);
  AppendQuoted(out, text + kQuote, title);
}

// A row's cells joined by the separator, without a line end.
template <class Cells>
void AppendRow(std::string& out, const Cells& cells, bool title) {
  for (std::size_t c = 0; c < cells.size(); ++c) {
    AppendField(out, cells[c], title);
    if (c + 1 < cells.size()) out += ',';
  }
}

// SplitLine into `cells`, whose strings are reused: a reader that splits
// every line of a file then does not make every cell anew. A cell that
// starts with a quote is quoted up to the lone quote that closes it ("" in
// it is one quote), the rest of the cell up to the separator is taken as
// it stands; a quote anywhere else is a character of the cell, as Excel
// reads it.
void SplitInto(QVStringVector& cells, std::string_view line, char separator) {
  std::size_t count = 0;
  std::size_t i = 0;
  for (;;) {
    if (count == cells.size()) cells.emplace_back();
    QVString& cell = cells[count++];
    cell.clear();
    if (i < line.size() && line[i] == kQuote) {
      for (++i; i < line.size();) {
        const std::size_t quote = std::min(line.find(kQuote, i), line.size());
        cell.append(line.substr(i, quote - i));
        i = quote + 1;
        if (quote == line.size() || i == line.size() || line[i] != kQuote) break;
        cell += kQuote;
        ++i;
      }
      i = std::min(i, line.size());
    }
    const std::size_t end = std::min(line.find(separator, i), line.size());
    cell.append(line.substr(i, end - i));
    if (cell.size() >= 3 && cell[0] == '=')
      if (std::optional<std::string> text = FormulaText(cell)) cell = std::move(*text);
    if (end == line.size()) break;
    i = end + 1;
  }
  cells.resize(count);
}

}  // namespace

QVString QuoteField(const QVString& cell) {
  std::string out;
  AppendField(out, cell);
  return QVString(std::move(out));
}

void ToText(const QVStringVector2D& table, QVString& text) {
  // Room for every cell, separator and line end, and a little for quotes:
  // the text is made in one string, not grown again and again.
  std::size_t room = 0;
  for (const QVStringVector& row : table) {
    room += row.size() + 2;
    for (const QVString& cell : row) room += cell.size();
  }
  std::string out;
  out.reserve(room + room / 16);
  for (std::size_t r = 0; r < table.size(); ++r) {
    AppendRow(out, table[r], r == 0);
    if (r + 1 < table.size()) out += "\r\n";
  }
  text = std::move(out);
}

namespace {
constexpr std::size_t kWriterPiece = 256 * 1024;
}  // namespace

Writer::Writer(Sink sink, bool utf8) : sink_(std::move(sink)), utf8_(utf8) { buffer_.reserve(kWriterPiece + 4096); }

bool Writer::Row(const std::vector<std::string_view>& cells) {
  if (!ok_) return false;
  if (!first_) buffer_ += "\r\n";
  if (utf8_) {
    row_.clear();
    AppendRow(row_, cells, first_);
    buffer_ += kst::win32::FromWide(CP_UTF8, kst::win32::ToWide(CP_ACP, row_));
  } else {
    AppendRow(buffer_, cells, first_);
  }
  first_ = false;
  return buffer_.size() < kWriterPiece || Pass();
}

bool Writer::Pass() {
  if (ok_ && !buffer_.empty()) ok_ = sink_(buffer_);
  buffer_.clear();
  return ok_;
}

bool Writer::Finish() { return Pass(); }

bool WriteFile(const QVString& path, const QVStringVector2D& table) {
  QVString text;
  ToText(table, text);
  return QVUtil::WriteFile(path, text);
}

bool ReadFile(QVPropertyVector& records, const QVString& path) {
  QVString text;
  if (!QVUtil::ReadFile(path, text, "rb") || text.empty()) return false;
  return Parse(records, text);
}

namespace {

// Whether the line holds nothing but separators and blanks: a row Excel
// writes for an empty row inside what it saves.
bool SeparatorsOnly(std::string_view line, char separator) {
  return std::all_of(line.begin(), line.end(), [separator](char c) { return c == separator || c == ' ' || c == '\t'; });
}

// The first byte from `i` on that is `stop`, a CR or a LF; n when none is.
// Cells run for tens of bytes between those: they are looked for sixteen
// bytes at a time where the processor compares so many at once.
std::size_t FindCellEnd(const char* text, std::size_t i, std::size_t n, char stop) {
#if defined(__SSE2__)
  const __m128i stops = _mm_set1_epi8(stop);
  const __m128i crs = _mm_set1_epi8('\r');
  const __m128i lfs = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, stops),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, crs), _mm_cmpeq_epi8(bytes, lfs)));
    if (const int mask = _mm_movemask_epi8(hits)) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  while (i < n && text[i] != stop && text[i] != '\r' && text[i] != '\n') ++i;
  return i;
}

// Calls take(line, first line) for each line of the text that is not empty
// once trimmed, nor separators alone. A quote the text leaves open ends its
// line at the first line break after it, and nothing after that is taken:
// the editor's line of the quote is returned.
template <class F>
std::optional<std::size_t> ForEachTrimmedLine(std::string_view all, UINT codePage, char separator, F&& take) {
  // A line is the bytes up to a CR or LF outside a quoted cell, taken as
  // they stand: a doubled quote stays a pair for the split into cells. A
  // cell is quoted where its first byte, as SplitInto finds it after the
  // line's trim, is a quote.
  const std::string_view blanks = LineBlanks(separator);
  std::size_t lineStart = 0;
  // The editor's line the current line starts on, and the one reached.
  std::size_t startLine = 1;
  std::size_t line = 1;
  auto endLine = [&](std::size_t lineEnd) {
    const std::string_view line = TrimLine(all.substr(lineStart, lineEnd - lineStart), codePage, separator);
    if (!line.empty() && !SeparatorsOnly(line, separator)) take(line, startLine);
  };
  enum class At { kLineStart, kCellStart, kInCell, kQuoted } at = At::kLineStart;
  const std::size_t n = all.size();
  std::size_t quoteAt = 0, quoteLine = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Inside a cell only a quote and a line break change anything: the
    // bytes between are passed over in a loop of their own. A separator
    // there counts only where a quote follows it at once (that quote opens
    // a quoted cell), and that is seen from the quote: the cells of a line
    // are not stopped at one by one.
    if (at == At::kInCell || at == At::kQuoted) {
      i = FindCellEnd(all.data(), i, n, kQuote);
      if (i == n) break;
    }
    const char c = all[i];
    const bool lineBreak = c == '\r' || c == '\n';
    if (lineBreak) {
      if (at != At::kQuoted) endLine(i);
      if (c == '\r' && i + 1 < n && all[i + 1] == '\n') ++i;
      ++line;
      if (at != At::kQuoted) {
        lineStart = i + 1;
        startLine = line;
        at = At::kLineStart;
      }
    } else if (at == At::kQuoted) {
      if (c != kQuote) continue;
      if (i + 1 < n && all[i + 1] == kQuote)
        ++i;
      else
        at = At::kInCell;
    } else if (at == At::kInCell) {
      // A quote: a character of the cell, or one that opens a quoted cell
      // right after a separator (a byte of this line: the cell has one).
      if (all[i - 1] == separator) {
        at = At::kQuoted;
        quoteAt = i;
        quoteLine = line;
      }
    } else if (c == separator) {
      at = At::kCellStart;
    } else if (at != At::kLineStart || !ByteText::InSet(c, blanks)) {
      at = c == kQuote ? At::kQuoted : At::kInCell;
      if (at == At::kQuoted) {
        quoteAt = i;
        quoteLine = line;
      }
    }
  }
  if (at != At::kQuoted) {
    endLine(n);
    return std::nullopt;
  }
  endLine(std::min(all.find_first_of("\r\n", quoteAt), n));
  return quoteLine;
}

// How many times the byte occurs in the text, sixteen bytes at a time where
// the processor compares so many at once: each byte that matches takes one
// from its lane of a byte counter, and the lanes are summed before any
// could overflow. (A plain count widens every comparison into a counter of
// its own and costs as much as the reading that follows.)
std::size_t CountOf(std::string_view text, char byte) {
  std::size_t count = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i bytes = _mm_set1_epi8(byte);
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= text.size()) {
    __m128i lanes = zero;
    for (int step = 0; step < 255 && i + 16 <= text.size(); ++step, i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(chunk, bytes));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < text.size(); ++i) count += text[i] == byte;
  return count;
}

}  // namespace

std::string_view TrimLine(std::string_view line, UINT codePage, char separator) {
  return ByteText::TrimAll(line, codePage, LineBlanks(separator));
}

char Separator(std::string_view text) {
  std::size_t counts[std::size(kSeparators)] = {};
  bool quoted = false, cellStart = true, content = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == kQuote && i + 1 < text.size() && text[i + 1] == kQuote)
        ++i;
      else if (c == kQuote)
        quoted = false;
      continue;
    }
    if (c == '\r' || c == '\n') {
      // The title line is the first that holds more than blanks and
      // separators.
      if (content) break;
      std::fill(std::begin(counts), std::end(counts), 0);
      cellStart = true;
      continue;
    }
    const char* separator = std::find(std::begin(kSeparators), std::end(kSeparators), c);
    if (separator != std::end(kSeparators)) {
      ++counts[separator - std::begin(kSeparators)];
      cellStart = true;
    } else if (c != ' ') {
      content = true;
      quoted = c == kQuote && cellStart;
      cellStart = false;
    }
  }
  const std::size_t* most = std::max_element(std::begin(counts), std::end(counts));
  return *most == 0 ? ',' : kSeparators[most - std::begin(counts)];
}

bool Parse(QVPropertyVector& records, const QVString& text) {
  // ParseRows and RowsToRecords line by line: each row is made into its
  // record as soon as it is split, in one vector of cells used again for
  // every line, without a table of all the rows between.
  const char separator = Separator(text);
  // Room for a record per line break, at most: a file's lines all end alike
  // (CR LF, LF or CR), and few cells hold a line break of their own. A
  // vector grown record by record would move every record made so far
  // again and again.
  const char lineEnd = text.find('\n') != std::string::npos ? '\n' : '\r';
  records.reserve(records.size() + CountOf(text, lineEnd));
  std::optional<RecordTable::Maker> maker;
  QVStringVector cells;
  ForEachTrimmedLine(text, GetACP(), separator, [&](std::string_view line, std::size_t) {
    SplitInto(cells, line, separator);
    if (maker)
      maker->Make(records.emplace_back(), cells);
    else
      maker.emplace(cells);
  });
  return true;
}

void ParseRows(QVStringVector2D& rows, std::string_view text, UINT codePage, std::vector<std::size_t>* lines,
               std::vector<std::string_view>* written, UnclosedQuote* unclosed) {
  const char separator = Separator(text);
  const std::size_t first = rows.size();
  const std::optional<std::size_t> quoteLine =
      ForEachTrimmedLine(text, codePage, separator, [&](std::string_view line, std::size_t startLine) {
        QVStringVector& cells = rows.emplace_back();
        // As many cells as the row before, as most rows of a file have.
        if (rows.size() > 1) cells.reserve(rows[rows.size() - 2].size());
        SplitInto(cells, line, separator);
        if (lines) lines->push_back(startLine);
        if (written) written->push_back(line);
      });
  if (unclosed) *unclosed = {};
  // The quoted cell runs to its line's end: the row's last.
  if (quoteLine && unclosed && rows.size() > first) *unclosed = {*quoteLine, rows.back().size()};
}

void SplitLine(QVStringVector& cells, const QVString& line, char separator) {
  cells.clear();
  SplitInto(cells, line, separator);
}

void RowsToRecords(QVPropertyVector& records, QVStringVector2D rows, std::size_t titleRow) {
  RecordTable(std::move(rows), titleRow).MoveInto(records);
}

std::int32_t RowToRecord(QVProperty& record, const QVStringVector& header, QVStringVector values) {
  const std::size_t n = std::min(header.size(), values.size());
  for (std::size_t i = 0; i < n; ++i) record[header[i]] = std::move(values[i]);
  return static_cast<std::int32_t>(n);
}

}  // namespace CSV
