// The payee book's export as an .xlsx workbook at 50,000, 100,000 and
// 200,000 payees (a book its own import would refuse is refused, and told
// so): Excelapp::ExportTable as the file tool calls it (the table handed
// to the spreadsheet program by automation, 100 rows at a time, the
// workbook saved through libxlsxwriter), timed in CPU seconds of this
// process. The peer: openpyxl's write-only save of the same rows (the same
// texts, the header row above them), run as a child process in the same run
// and timing only the appending and the save, in that process's CPU.
//
// Memory, taken in a process of its own (this program started again for
// it): "peak/text" is how far the peak of the resident memory rises over
// the export, as a multiple of the rows' size as text (their bytes, tab
// and line end included); "peak MB" the same rise in megabytes. The table
// itself is made before, as the book opened alone would be.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/own_process.h"
#include "bench/payee_table.h"
#include "core/chinese_literal.h"
#include "core/t_exception.h"
#include "documents/excelapp.h"
#include "platform/com/class_factories.h"
#include "platform/excel/excel_application.h"
#include "platform/win32/code_pages.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPeakOut[] = "KST_BENCH_XLSX_PEAK_OUT";

struct Scratch {
  bool own = std::getenv(kst_bench::kOwnProcessFolder) == nullptr;
  fs::path folder = own ? fs::temp_directory_path() / ("kst-bench-xlsx-" + std::to_string(::getpid()))
                        : fs::path(std::getenv(kst_bench::kOwnProcessFolder));
  Scratch() { fs::create_directories(folder); }
  ~Scratch() {
    std::error_code ec;
    if (own) fs::remove_all(folder, ec);
  }
};

const fs::path& Folder() {
  static Scratch scratch;
  return scratch.folder;
}

// The payees: a number, an account, a name with an address of two lines,
// a bank, its agent, the bank's type, in GBK as the book holds them.
QVStringVector2D Payees(int rows) {
  return PayeeTable(rows, {GBK("陈大文\r\n香港中环德辅道中"), GBK("九龙旺角弥敦道"), GBK("银行代理行"),
                           "Harbour Trading Co., Ltd.", "Flat 3, Sea View\r\nCentral, Hong Kong",
                           "BANK OF EAST ASIA LTD, HONG KONG"});
}

// The rows' size as text: each cell's bytes, a tab between cells, CR LF
// after each row.
double TextBytes(const QVStringVector2D& table) {
  double bytes = 0;
  for (const QVStringVector& row : table) {
    for (const QVString& cell : row) bytes += static_cast<double>(cell.size()) + 1;
    bytes += 1;
  }
  return bytes;
}

double CpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string Target(int rows) { return (Folder() / ("payees-" + std::to_string(rows) + ".xlsx")).string(); }

// The export; the reason it was refused ("" when written): a book the
// import would refuse is refused before it is written.
std::string Export(const std::string& path, const QVStringVector2D& table) {
  static const bool started = [] {
    CoInitialize(nullptr);
    return true;
  }();
  (void)started;
  kst::excel::ClearCalls();
  std::string refused;
  try {
    Excelapp::ExportTable(path, table, "", QVProperty());
  } catch (const TException& e) {
    refused = e.Message;
  }
  kst::excel::ClearCalls();
  return refused;
}

void BM_XlsxExport(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const QVStringVector2D table = Payees(rows);
  const std::string path = Target(rows);
  for (auto _ : state) {
    const double start = CpuSeconds();
    const std::string refused = Export(path, table);
    state.SetIterationTime(CpuSeconds() - start);
    if (!refused.empty()) {
      state.SkipWithError(("refused: " + refused).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["file MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
  state.counters["text MB"] = TextBytes(table) / 1e6;
  const double rise = kst_bench::InOwnProcess("^BM_XlsxExportPeak/" + std::to_string(rows) + "/", kPeakOut, Folder());
  state.counters["peak MB"] = rise / 1e6;
  state.counters["peak/text"] = rise / TextBytes(table);
}
BENCHMARK(BM_XlsxExport)->Arg(50000)->Arg(100000)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// In the process started for it: one export, and how far the peak rose
// over it, in bytes.
void BM_XlsxExportPeak(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const QVStringVector2D table = Payees(rows);
  const std::string path = Target(rows) + ".peak.xlsx";
  long rise = 0;
  for (auto _ : state) {
    const long before = kst_bench::ProcStatus("VmRSS");
    Export(path, table);
    rise = kst_bench::ProcStatus("VmHWM") - before;
  }
  kst_bench::WriteOwnProcessFigure(kPeakOut, static_cast<double>(rise));
}
const bool peak_registered = kst_bench::RunningInOwnProcess(kPeakOut) &&
                             benchmark::RegisterBenchmark("BM_XlsxExportPeak", BM_XlsxExportPeak)
                                 ->Arg(50000)
                                 ->Arg(100000)
                                 ->Arg(200000)
                                 ->Iterations(1);

constexpr char kPython[] = R"PY(
import sys, time
from openpyxl import Workbook
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1], encoding="utf-8", newline="\n")]
rows = [[cell.replace("\\n", "\n") for cell in row] for row in rows]
times = []
for _ in range(int(sys.argv[3])):
    start = time.process_time()
    book = Workbook(write_only=True)
    sheet = book.create_sheet()
    sheet.append([])
    for row in rows:
        sheet.append(row)
    book.save(sys.argv[2])
    times.append(time.process_time() - start)
print(len(rows) - 1, *times)
)PY";

// The same rows for Python, in UTF-8, a line each, cells between tabs, a
// line break inside a cell as "\n", as the export writes it (LF).
std::string RowsFile(int rows) {
  const fs::path path = Folder() / ("rows-" + std::to_string(rows) + ".tsv");
  if (fs::exists(path)) return path.string();
  std::string text;
  for (const QVStringVector& row : Payees(rows)) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      std::string cell = kst::win32::FromWide(CP_UTF8, kst::win32::ToWide(936, row[c]));
      for (std::size_t at; (at = cell.find("\r\n")) != std::string::npos;) cell.replace(at, 2, "\\n");
      text += (c ? "\t" : "") + cell;
    }
    text += "\n";
  }
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

void BM_OpenpyxlWriteOnly(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string input = RowsFile(rows);
  const fs::path script = Folder() / "openpyxl_write.py";
  std::ofstream(script) << kPython;
  const std::string command =
      "/usr/bin/python3 " + script.string() + " " + input + " " + (Folder() / "peer.xlsx").string() + " 3";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (!pipe || ::pclose(pipe) != 0) {
    state.SkipWithError("python3 with openpyxl could not be run");
    return;
  }
  std::istringstream words(output);
  long written = 0;
  std::vector<double> seconds;
  words >> written;
  for (double s; words >> s;) seconds.push_back(s);
  if (written != rows || seconds.empty()) {
    state.SkipWithError("openpyxl wrote another number of rows");
    return;
  }
  std::size_t pass = 0;
  for (auto _ : state) state.SetIterationTime(seconds[pass++ % seconds.size()]);
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_OpenpyxlWriteOnly)->Arg(50000)->Arg(100000)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
