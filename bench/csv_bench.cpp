// CSV text of an exported payee book: writing a table of 5000 rows x 6
// cells (names and addresses in GBK, some with line breaks, commas and
// quotes) and reading it back into records, in MB/s, next to a plain
// std::string writer and reader of the same text in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/chinese_literal.h"
#include "documents/csv.h"

namespace {

QVStringVector2D MakeTable() {
  const std::vector<std::string> words = {GBK("收款人名称及地址"), GBK("香港中环德辅道中"), GBK("银行代理行"),
                                          "Harbour Trading Co., Ltd.", "Flat 3, \"Sea View\"", "Central\r\nHong Kong"};
  QVStringVector2D table;
  table.push_back({GBK("收款人编号"), GBK("收款人帐号"), GBK("收款人名称及地址"), GBK("收款行名称及地址"),
                   GBK("收款行代理行名称及地址"), GBK("收款行类型")});
  for (int r = 0; r < 5000; ++r) {
    QVStringVector row;
    row.push_back("ZRK" + std::to_string(1000000 + r));
    row.push_back(std::to_string(100000000 + r * 37));
    for (int c = 0; c < 3; ++c) row.push_back(words[(r + c) % words.size()] + words[(r * 3 + c) % words.size()]);
    row.push_back(words[r % 3]);
    table.push_back(std::move(row));
  }
  return table;
}

const QVStringVector2D& Table() {
  static const QVStringVector2D table = MakeTable();
  return table;
}

const QVString& Text() {
  static const QVString text = [] {
    QVString t;
    CSV::ToText(Table(), t);
    return t;
  }();
  return text;
}

void BM_Csv_ToText(benchmark::State& state) {
  for (auto _ : state) {
    QVString text;
    CSV::ToText(Table(), text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Text().size()));
}

void BM_Csv_Parse(benchmark::State& state) {
  for (auto _ : state) {
    QVPropertyVector records;
    CSV::Parse(records, Text());
    benchmark::DoNotOptimize(records.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Text().size()));
}

// The peers: a plain std::string writer with the same quoting, and a plain
// reader that cuts quoted cells and lines into a vector of rows, doing what
// any reader of this text must do (quotes, doubled quotes, line ends).
void PeerWrite(const QVStringVector2D& table, std::string& out) {
  out.clear();
  for (std::size_t r = 0; r < table.size(); ++r) {
    for (std::size_t c = 0; c < table[r].size(); ++c) {
      const std::string& cell = table[r][c];
      if (cell.find_first_of("\",\r\n") == std::string::npos) {
        out += cell;
      } else {
        out += '"';
        for (char ch : cell) {
          if (ch == '"') out += '"';
          out += ch;
        }
        out += '"';
      }
      if (c + 1 < table[r].size()) out += ',';
    }
    if (r + 1 < table.size()) out += "\r\n";
  }
}

void PeerRead(std::string_view text, std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
    } else {
      cell += c;
    }
  }
  row.push_back(std::move(cell));
  rows.push_back(std::move(row));
}

void BM_Csv_PeerWrite(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    PeerWrite(Table(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Text().size()));
}

void BM_Csv_PeerRead(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::vector<std::string>> rows;
    PeerRead(Text(), rows);
    benchmark::DoNotOptimize(rows.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Text().size()));
}

}  // namespace

BENCHMARK(BM_Csv_ToText);
BENCHMARK(BM_Csv_PeerWrite);
BENCHMARK(BM_Csv_Parse);
BENCHMARK(BM_Csv_PeerRead);
