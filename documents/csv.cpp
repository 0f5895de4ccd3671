#include "documents/csv.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "core/byte_text.h"
#include "core/qv_file.h"
#include "platform/win32/system_info.h"

namespace CSV {

namespace {

constexpr char kQuote = '"';
// What a line loses at both ends; a NUL stays, for whoever stores the row
// to refuse.
constexpr std::string_view kLineBlanks = "\t\n\r ";

bool NeedsQuotes(char c) { return c == kQuote || c == ',' || c == '\r' || c == '\n'; }

// Appends the cell as written: as it is, or quoted with its quotes doubled
// and each line break (CR LF, lone CR, lone LF) as CR LF. The bytes between
// the characters that matter are copied as runs.
void AppendField(std::string& out, std::string_view cell) {
  const auto special = std::find_if(cell.begin(), cell.end(), NeedsQuotes);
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

// SplitLine into `cells`, whose strings are reused: a reader that splits
// every line of a file then does not make every cell anew.
void SplitInto(QVStringVector& cells, std::string_view line) {
  std::size_t count = 0;
  auto next = [&]() -> QVString& {
    if (count == cells.size()) cells.emplace_back();
    QVString& cell = cells[count++];
    cell.clear();
    return cell;
  };
  QVString* cell = &next();
  bool outside = true;
  std::size_t i = 0;
  while (i < line.size()) {
    // A run of plain bytes: up to a comma or quote outside quotes, up to a
    // quote inside them.
    std::size_t end = i;
    while (end < line.size() && line[end] != kQuote && (!outside || line[end] != ',')) ++end;
    cell->append(line.substr(i, end - i));
    if (end == line.size()) break;
    if (line[end] == ',') {
      cell = &next();
      i = end + 1;
    } else if (outside) {
      outside = false;
      i = end + 1;
    } else if (end + 1 < line.size() && line[end + 1] == kQuote) {
      *cell += kQuote;
      i = end + 2;
    } else {
      outside = true;
      i = end + 1;
    }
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
    const QVStringVector& row = table[r];
    for (std::size_t c = 0; c < row.size(); ++c) {
      AppendField(out, row[c]);
      if (c + 1 < row.size()) out += ',';
    }
    if (r + 1 < table.size()) out += "\r\n";
  }
  text = std::move(out);
}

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

// Calls take(line, first line) for each line of the text that is not empty
// once trimmed.
template <class F>
void ForEachTrimmedLine(std::string_view all, UINT codePage, F&& take) {
  // A line is the bytes up to a CR or LF outside quotes, taken as they
  // stand: a doubled quote stays a pair for the split into cells.
  std::size_t lineStart = 0;
  // The editor's line the current line starts on, and the one reached.
  std::size_t startLine = 1;
  std::size_t line = 1;
  auto endLine = [&](std::size_t lineEnd) {
    const std::string_view line = TrimLine(all.substr(lineStart, lineEnd - lineStart), codePage);
    if (!line.empty()) take(line, startLine);
  };
  bool outside = true;
  const std::size_t n = all.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = all[i];
    if (c == kQuote) {
      if (outside) {
        outside = false;
      } else if (i + 1 < n && all[i + 1] == kQuote) {
        ++i;
      } else {
        outside = true;
      }
    } else if (c == '\r' || c == '\n') {
      if (outside) endLine(i);
      if (c == '\r' && i + 1 < n && all[i + 1] == '\n') ++i;
      ++line;
      if (outside) {
        lineStart = i + 1;
        startLine = line;
      }
    }
  }
  endLine(n);
}

}  // namespace

std::string_view TrimLine(std::string_view line, UINT codePage) { return ByteText::TrimAll(line, codePage, kLineBlanks); }

bool Parse(QVPropertyVector& records, const QVString& text) {
  QVStringVector2D rows;
  ParseRows(rows, text, GetACP());
  RowsToRecords(records, std::move(rows));
  return true;
}

void ParseRows(QVStringVector2D& rows, std::string_view text, UINT codePage, std::vector<std::size_t>* lines,
               std::vector<std::string_view>* written) {
  ForEachTrimmedLine(text, codePage, [&](std::string_view line, std::size_t startLine) {
    rows.emplace_back();
    SplitInto(rows.back(), line);
    if (lines) lines->push_back(startLine);
    if (written) written->push_back(line);
  });
}

void SplitLine(QVStringVector& cells, const QVString& line) {
  cells.clear();
  SplitInto(cells, line);
}

void RowsToRecords(QVPropertyVector& records, QVStringVector2D rows, std::size_t titleRow) {
  if (titleRow >= rows.size()) return;
  const QVStringVector& titles = rows[titleRow];
  records.reserve(records.size() + rows.size() - titleRow - 1);
  for (std::size_t r = titleRow + 1; r < rows.size(); ++r) {
    QVProperty record;
    RowToRecord(record, titles, std::move(rows[r]));
    records.push_back(std::move(record));
  }
}

std::int32_t RowToRecord(QVProperty& record, const QVStringVector& header, QVStringVector values) {
  const std::size_t n = std::min(header.size(), values.size());
  for (std::size_t i = 0; i < n; ++i) record[header[i]] = std::move(values[i]);
  return static_cast<std::int32_t>(n);
}

}  // namespace CSV
