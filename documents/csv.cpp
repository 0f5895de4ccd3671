#include "documents/csv.h"

#include <algorithm>

#include "core/qv_file.h"
#include "core/qv_string_buffer.h"
#include "core/string_util.h"
#include "core/t_string_buffer.h"

namespace CSV {

namespace {

constexpr char kQuote = '"';

// Ends one line of Parse: trimmed, and turned into the header or a record.
void EndLine(QVStringBuffer& line, QVStringVector& header, bool& headerSeen, QVPropertyVector& records) {
  const QVString text = StringUtil::TrimAll(line.ToString());
  line.Clear();
  if (text.empty()) return;
  if (!headerSeen) {
    SplitLine(header, text);
    headerSeen = true;
    return;
  }
  QVStringVector values;
  SplitLine(values, text);
  QVProperty record;
  RowToRecord(record, header, values);
  records.push_back(std::move(record));
}

}  // namespace

QVString QuoteField(const QVString& cell) {
  TStringBuffer out(5120, 3072);
  bool needsQuotes = false;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    if (c == kQuote) {
      out << kQuote << kQuote;
      needsQuotes = true;
    } else if (c == ',') {
      out << c;
      needsQuotes = true;
    } else if (c == '\r') {
      out << "\r\n";
      if (i + 1 < cell.size() && cell[i + 1] == '\n') ++i;
      needsQuotes = true;
    } else if (c == '\n') {
      out << "\r\n";
      needsQuotes = true;
    } else {
      out << c;
    }
  }
  if (!needsQuotes) return out.ToString();
  QVString quoted(1, kQuote);
  quoted += out.ToString();
  quoted += kQuote;
  return quoted;
}

void ToText(const QVStringVector2D& table, QVString& text) {
  QVStringBuffer out(1024, 10240);
  for (std::size_t r = 0; r < table.size(); ++r) {
    const QVStringVector& row = table[r];
    for (std::size_t c = 0; c < row.size(); ++c) {
      out << QuoteField(row[c]);
      if (c + 1 < row.size()) out << ',';
    }
    if (r + 1 < table.size()) out << "\r\n";
  }
  text = out.ToString();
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

bool Parse(QVPropertyVector& records, const QVString& text) {
  QVStringBuffer line(20480, 10240);
  QVStringVector header;
  bool headerSeen = false;
  bool outside = true;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if ((c != '\r' && c != '\n') || !outside) {
      line << c;
      if (c == kQuote) {
        if (outside) {
          outside = false;
        } else if (i + 1 < n && text[i + 1] == kQuote) {
          line << kQuote;  // the pair stays for SplitLine
          ++i;
        } else {
          outside = true;
        }
      }
      continue;
    }
    EndLine(line, header, headerSeen, records);
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
  }
  if (headerSeen) {
    EndLine(line, header, headerSeen, records);
  }
  return true;
}

void SplitLine(QVStringVector& cells, const QVString& line) {
  cells.clear();
  QVStringBuffer cell(20480, 10240);
  bool outside = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ',' && outside) {
      cells.push_back(cell.ToString());
      cell.Clear();
    } else if (c == kQuote) {
      if (outside) {
        outside = false;
      } else if (i + 1 < line.size() && line[i + 1] == kQuote) {
        cell << kQuote;
        ++i;
      } else {
        outside = true;
      }
    } else {
      cell << c;
    }
  }
  cells.push_back(cell.ToString());
}

std::int32_t RowToRecord(QVProperty& record, const QVStringVector& header, const QVStringVector& values) {
  const std::size_t n = std::min(header.size(), values.size());
  for (std::size_t i = 0; i < n; ++i) record[header[i]] = values[i];
  return static_cast<std::int32_t>(n);
}

}  // namespace CSV
