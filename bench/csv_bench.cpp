// CSV text of an exported payee book: writing a table of 5000 rows x 6
// cells (names and addresses in GBK, some with line breaks, commas and
// quotes) and reading it back into records, in MB/s, next to a plain
// std::string writer and reader of the same text in the same run. The
// reading is CSV::Parse: each line split and made into its record by the
// pieces the file tool's road for a text uses (the line scanner, the cell
// splitter and the record table's maker).
//
// Then the peer a user would pick: Python's csv module writing and reading
// 200,000 such rows, run as a child process in the same run. Python times
// only the work (the writer into a string encoded to GBK; the GBK text
// decoded and read by csv.DictReader, records keyed by the titles as
// CSV::Parse makes them), not its start or the making of its rows; the
// benchmark checks that Python wrote the very bytes CSV::ToText writes and
// read as many records.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/payee_table.h"
#include "core/chinese_literal.h"
#include "documents/csv.h"

namespace {

// Quotes, separators and line breaks among the words: every way a cell is
// quoted. The Python peer makes the same table from the same words.
QVStringVector2D MakeTable(int rows = 5000) {
  return PayeeTable(rows, {GBK("收款人名称及地址"), GBK("香港中环德辅道中"), GBK("银行代理行"),
                           "Harbour Trading Co., Ltd.", "Flat 3, \"Sea View\"", "Central\r\nHong Kong"});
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

// --- 200,000 rows, against Python's csv module ---

constexpr int kLargeRows = 200000;
// Python's timed passes per run of it (one per benchmark iteration).
constexpr int kPythonPasses = 3;

const QVStringVector2D& LargeTable() {
  static const QVStringVector2D table = MakeTable(kLargeRows);
  return table;
}

const QVString& LargeText() {
  static const QVString text = [] {
    QVString t;
    CSV::ToText(LargeTable(), t);
    return t;
  }();
  return text;
}

// The same table as MakeTable, made by Python from the same words.
constexpr std::string_view kPythonScript = R"PY(
import csv, hashlib, io, sys, time
words = ["收款人名称及地址", "香港中环德辅道中", "银行代理行",
         "Harbour Trading Co., Ltd.", "Flat 3, \"Sea View\"", "Central\r\nHong Kong"]
header = ["收款人编号", "收款人帐号", "收款人名称及地址", "收款行名称及地址", "收款行代理行名称及地址", "收款行类型"]
mode, passes = sys.argv[1], int(sys.argv[2])
times = []
if mode == "write":
    rows = [header]
    for r in range(int(sys.argv[3])):
        row = ["ZRK" + str(1000000 + r), str(100000000 + r * 37)]
        for c in range(3):
            row.append(words[(r + c) % len(words)] + words[(r * 3 + c) % len(words)])
        row.append(words[r % 3])
        rows.append(row)
    for _ in range(passes):
        start = time.perf_counter()
        out = io.StringIO(newline="")
        csv.writer(out, lineterminator="\r\n").writerows(rows)
        data = out.getvalue()[:-2].encode("gbk")
        times.append(time.perf_counter() - start)
    print(hashlib.sha256(data).hexdigest(), *times)
else:
    with open(sys.argv[3], "rb") as f:
        data = f.read()
    for _ in range(passes):
        start = time.perf_counter()
        records = list(csv.DictReader(io.StringIO(data.decode("gbk"), newline="")))
        times.append(time.perf_counter() - start)
    print(len(records), *times)
)PY";

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// A file of the benchmark's own in the temporary folder, removed after use.
struct TempFile {
  explicit TempFile(const std::string& name, std::string_view content)
      : path((std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))).string()) {
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  ~TempFile() { std::filesystem::remove(path); }
  std::string path;
};

// Runs the script; its first word and its pass times, or nothing when
// python3 could not be run.
bool RunPython(const std::string& arguments, std::string& first, std::vector<double>& seconds) {
  const TempFile script("kst_csv_bench_", kPythonScript);
  const std::string command = "python3 " + script.path + " " + arguments;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (::pclose(pipe) != 0) return false;
  std::istringstream words(output);
  words >> first;
  seconds.clear();
  for (double s; words >> s;) seconds.push_back(s);
  return !first.empty() && !seconds.empty();
}

void BM_Csv_ToText200k(benchmark::State& state) {
  const QVStringVector2D& table = LargeTable();
  LargeText();
  for (auto _ : state) {
    QVString text;
    CSV::ToText(table, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(LargeText().size()));
}

void BM_Csv_Parse200k(benchmark::State& state) {
  const QVString& text = LargeText();
  for (auto _ : state) {
    QVPropertyVector records;
    CSV::Parse(records, text);
    benchmark::DoNotOptimize(records.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(LargeText().size()));
}

void BM_PythonCsv_Write200k(benchmark::State& state) {
  std::string digest;
  std::vector<double> seconds;
  if (!RunPython("write " + std::to_string(kPythonPasses) + " " + std::to_string(kLargeRows), digest, seconds)) {
    state.SkipWithError("python3 could not be run");
    return;
  }
  if (digest != Sha256Hex(LargeText())) {
    state.SkipWithError("Python wrote other bytes than CSV::ToText");
    return;
  }
  std::size_t pass = 0;
  for (auto _ : state) state.SetIterationTime(seconds[pass++ % seconds.size()]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(LargeText().size()));
}

void BM_PythonCsv_Read200k(benchmark::State& state) {
  const TempFile text("kst_csv_bench_text_", LargeText());
  std::string count;
  std::vector<double> seconds;
  if (!RunPython("read " + std::to_string(kPythonPasses) + " " + text.path, count, seconds)) {
    state.SkipWithError("python3 could not be run");
    return;
  }
  QVPropertyVector records;
  CSV::Parse(records, LargeText());
  if (count != std::to_string(records.size())) {
    state.SkipWithError("Python read another number of records than CSV::Parse");
    return;
  }
  std::size_t pass = 0;
  for (auto _ : state) state.SetIterationTime(seconds[pass++ % seconds.size()]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(LargeText().size()));
}

}  // namespace

// As many passes as Python's, each side's first touching fresh memory.
BENCHMARK(BM_Csv_ToText200k)->Iterations(kPythonPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonCsv_Write200k)->UseManualTime()->Iterations(kPythonPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Csv_Parse200k)->Iterations(kPythonPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonCsv_Read200k)->UseManualTime()->Iterations(kPythonPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Csv_ToText);
BENCHMARK(BM_Csv_PeerWrite);
BENCHMARK(BM_Csv_Parse);
BENCHMARK(BM_Csv_PeerRead);
