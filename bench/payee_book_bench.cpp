// The payee book's Open and Save of a GBK or UTF-8 payee file, end to end, as a user
// runs them (command 6: the window open, btnOpen with the file chosen, then
// btnSave: the file read, its rows checked and merged, the list filled, the
// book written into the store and the store enciphered to disk), for files
// of 5,000 and 50,000 payees (PayeeFile). Only the two clicks are timed,
// in CPU time, not the window's opening.
//
// The peer: Python reading the same file, decoding it and making a
// dict of every row (csv.DictReader), run as a child process in the same run
// and timing only that work (its CPU time). "peak/file" is how far the peak of the resident
// memory rises over the Open and Save, as a multiple of the file's size,
// taken in a process of its own (this program started again for it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/own_process.h"
#include "client/tally/tally.h"
#include "client/zovuz/zovuz.h"
#include "core/chinese_literal.h"
#include "documents/excelapp.h"
#include "hk/remit/receive_info_edit_frm.h"
#include "host/finance.h"
#include "host/library_binding.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "platform/com/class_factories.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/desktop/window_driver.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/registry.h"
#include "tests/host_services_support.h"
#include "ui/application_exceptions.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPeakOut[] = "KST_BENCH_PAYEE_PEAK_OUT";

// The run's folder, removed at its end by the run that made it.
struct Scratch {
  bool own = std::getenv(kst_bench::kOwnProcessFolder) == nullptr;
  fs::path folder = own ? fs::temp_directory_path() / ("kst-bench-payees-" + std::to_string(::getpid()))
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

// The payees' rows as a table, the titles first (in GBK), as PayeeFile
// writes them.
QVStringVector2D PayeeRows(int payees);

// The payee file of `payees` rows in GBK (or in UTF-8 with its mark), with
// the titles every export of the book wrote: an account of 12 digits, or
// of 19 every third row; name and address on three lines (a quoted cell), a
// bank in English (each line within the 35 bytes a line may hold, so that
// every row is taken), an agent bank in Chinese every other row, the other
// banks' type.
std::string PayeeFile(int payees, bool utf8 = false) {
  const fs::path path =
      Folder() / ("payees-" + std::to_string(payees) + (utf8 ? "-utf8" : "") + ".txt");
  if (fs::exists(path)) return path.string();
  // The name and address and the bank are quoted (below the titles).
  constexpr bool kQuoted[] = {false, false, true, true, false, false};
  std::string text;
  const QVStringVector2D rows = PayeeRows(payees);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const bool quoted = r > 0 && kQuoted[c];
      text += std::string(c ? "," : "") + (quoted ? "\"" : "") + rows[r][c] + (quoted ? "\"" : "");
    }
    text += "\r\n";
  }
  if (utf8) text = "\xEF\xBB\xBF" + kst::win32::FromWide(CP_UTF8, kst::win32::ToWide(936, text));
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

QVStringVector2D PayeeRows(int payees) {
  const std::string surnames[] = {GBK("陈"), GBK("李"), GBK("张"), GBK("黄"), GBK("王"), GBK("林"), GBK("吴"), GBK("刘")};
  const std::string given[] = {GBK("大文"), GBK("小明"), GBK("志强"), GBK("美玲"), GBK("国华"), GBK("丽珍"), GBK("家豪"), GBK("淑仪")};
  const std::string roads[] = {GBK("德辅道中"), GBK("皇后大道中"), GBK("轩尼诗道"), GBK("告士打道"), GBK("弥敦道"), GBK("英皇道")};
  const std::string districts[] = {GBK("香港中环"), GBK("九龙旺角"), GBK("香港湾仔"), GBK("新界沙田")};
  const char* banks[] = {"BANK OF EAST ASIA LTD, HONG KONG", "DAH SING BANK LIMITED, HONG KONG",
                         "HANG SENG BANK LIMITED, HONG KONG", "CHONG HING BANK LIMITED, HONG KONG"};
  QVStringVector2D rows{QVStringVector(GBK("收款人编号,收款人帐号,收款人名称及地址,收款行名称及地址,收款行代理行名称及地址,收款行类型"), ",", false)};
  const std::string other = GBK("其他银行");
  const std::string agents[] = {GBK("中国银行(香港)有限公司"), GBK("交通银行香港分行")};
  for (int i = 0; i < payees; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "P%07d", i + 1);
    const std::string name = surnames[i % 8] + given[(i / 8) % 8];
    const std::string address = std::to_string(1 + i % 300) + roads[i % 6] + GBK("号") + "\r\n" +
                                districts[(i / 6) % 4] + std::to_string(1 + i % 40) + GBK("楼");
    const long long account = i % 3 == 2 ? 6217000000000000000LL + 7919LL * i : 600000000000LL + 7919LL * i;
    rows.push_back({number, std::to_string(account), name + "\r\n" + address, banks[i % 4],
                    i % 2 ? agents[(i / 2) % 2] : std::string(), other});
  }
  return rows;
}

// The module bound as start-up binds it, on the demo profile, with the
// finance library keeping the store in the run's folder.
void BindModule() {
  static const bool bound = [] {
    kst_test::BindHostServicesAndLanguage(936, true);
    kst_test::SetWindowItems((Folder() / "kestrum.log").string());
    kst_client::kv::KeepCalls(false);
    kst_client::txr::KeepCalls(false);
    kst::desktop::CurrentSettings().ansi_code_page = 936;
    kst_client::RegisterZovuz();
    if (InitDll::LoadSdk("ZOVUZ.dll") != 0) throw std::runtime_error("the SDK did not bind");
    CoInitialize(nullptr);
    kst_client::tally::Register();
    kst::registry::CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Quovan\\Business");
    kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "LocalInfoPassword", "Rl3ps9%Wextunoa");
    kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "BackupKeySuffix", "kstinfo8");
    auto& kv = kst_client::kv::Data();
    kv.SetItem("SYS:BASE:APPNAM", "Quovan");
    kv.SetItem("SYS:USER:ICNO", "110101198001010011");
    kv.SetItem("SYS:LOCALFILE:SYSDATADIR", Folder().string() + "\\");
    kv.SetItem("SYS:LOCALFILE:LOCALINFO", (Folder() / "localinfo.dat").string());
    g_SysInfo = new SysInfo;
    g_SysProperty = new TSysProperty("Kestrum");
    g_Finance = new TFinance(LoadLibraryA("Tally.Dll"), nullptr, "Quovan");
    Common::InstallApplicationExceptionHandler();
    return true;
  }();
  (void)bound;
}

long Status(const std::string& figure) { return kst_bench::ProcStatus(figure); }

// This process's CPU time: the machine is shared, and CPU is steadier than
// the clock.
double CpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct OpenAndSave {
  double seconds = 0;
  std::size_t payees = 0;
  long peakRise = 0;
};

// The window opened on an empty book; Open of the file, then Save; closed.
OpenAndSave OpenThenSave(const std::string& file) {
  BindModule();
  kst_client::kv::Data().SetText("SYS:LOCALFILE:LOCALINFODATA", "[HKRECVINFO]\r\n");
  std::error_code ec;
  fs::remove(Folder() / "localinfo.dat", ec);
  g_SysInfo->LocalInfo.SetSavedData("[HKRECVINFO]\r\n", false);
  OpenAndSave result;
  kst::desktop::SetWindowScript("TReceiveInfoEditFrm", [&](kst::desktop::WindowDriver& w) {
    w.AdvanceClock(50);
    auto& form = dynamic_cast<TReceiveInfoEditFrm&>(w.Form());
    const long before = Status("VmRSS");
    const double start = CpuSeconds();
    kst::desktop::ChooseFile(file);
    w.Click("btnOpen");
    w.Click("btnSave");
    result.seconds = CpuSeconds() - start;
    result.peakRise = Status("VmHWM") - before;
    result.payees = form.modified ? 0 : form.book.size();
    w.Click("btnExit");
  });
  ShowModalForm<TReceiveInfoEditFrm>();
  kst::desktop::SetWindowScript("TReceiveInfoEditFrm", nullptr);
  return result;
}

// Arguments: the payees, and 1 for the file in UTF-8.
void BM_PayeeBookOpenSave(benchmark::State& state) {
  const int payees = static_cast<int>(state.range(0));
  const std::string file = PayeeFile(payees, state.range(1) != 0);
  for (auto _ : state) {
    const OpenAndSave run = OpenThenSave(file);
    if (run.payees != static_cast<std::size_t>(payees)) {
      state.SkipWithError("the book did not take and save every payee");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
  state.SetItemsProcessed(state.iterations() * payees);
  state.counters["file MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  const double rise = kst_bench::InOwnProcess(
      "^BM_PayeeBookPeak/" + std::to_string(payees) + "/" + std::to_string(state.range(1)) + "/", kPeakOut, Folder());
  state.counters["peak/file"] = rise / static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_PayeeBookOpenSave)
    ->Args({5000, 0})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// In the process started for it: one Open and Save, and how far the peak
// rose over them, in bytes.
void BM_PayeeBookPeak(benchmark::State& state) {
  const std::string file = PayeeFile(static_cast<int>(state.range(0)), state.range(1) != 0);
  long rise = 0;
  for (auto _ : state) rise = OpenThenSave(file).peakRise;
  kst_bench::WriteOwnProcessFigure(kPeakOut, static_cast<double>(rise));
}
const bool peak_registered = kst_bench::RunningInOwnProcess(kPeakOut) &&
                             benchmark::RegisterBenchmark("BM_PayeeBookPeak", BM_PayeeBookPeak)
                                 ->Args({5000, 0})
                                 ->Args({50000, 0})
                                 ->Args({50000, 1})
                                 ->Iterations(1);

// The CPU times a Python script of the run's folder prints after the rows
// it handled (run with `arguments`); none, the benchmark told why, when it
// could not be run or handled another number of rows.
std::vector<double> PythonSeconds(const char* script, const std::string& name, const std::string& arguments,
                                  long expectedRows, benchmark::State& state) {
  const fs::path path = Folder() / name;
  std::ofstream(path) << script;
  // The system's Python, which has the Debian packages (openpyxl) scripts/setup installs.
  const std::string command = "/usr/bin/python3 " + path.string() + " " + arguments;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (!pipe || ::pclose(pipe) != 0) {
    state.SkipWithError("python3 could not be run");
    return {};
  }
  std::istringstream words(output);
  long rows = 0;
  std::vector<double> seconds;
  words >> rows;
  for (double s; words >> s;) seconds.push_back(s);
  if (rows != expectedRows || seconds.empty()) {
    state.SkipWithError("Python handled another number of rows");
    return {};
  }
  return seconds;
}

constexpr char kPython[] = R"PY(
import csv, io, sys, time
with open(sys.argv[1], "rb") as f:
    data = f.read()
encoding = "utf-8-sig" if data.startswith(b"\xef\xbb\xbf") else "gbk"
times = []
for _ in range(int(sys.argv[2])):
    start = time.process_time()
    rows = list(csv.DictReader(io.StringIO(data.decode(encoding), newline="")))
    times.append(time.process_time() - start)
print(len(rows), *times)
)PY";

void BM_PythonPayeeDictReader(benchmark::State& state) {
  const std::string file = PayeeFile(static_cast<int>(state.range(0)), state.range(1) != 0);
  const std::vector<double> seconds = PythonSeconds(kPython, "dict_reader.py", file + " 3", state.range(0), state);
  if (seconds.empty()) return;
  std::size_t pass = 0;
  for (auto _ : state) state.SetIterationTime(seconds[pass++ % seconds.size()]);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PythonPayeeDictReader)
    ->Args({5000, 0})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// --- The book the other way: the editor opened on a large book, and its
// export as text (btnSaveAs with a ".txt" file chosen). The book of N
// payees is the one Open and Save made of the payee file of N rows, kept
// as the store's text in the run's folder, so that a process started for
// a peak reads the same book. Times are CPU times of this process over the
// work alone (the machine is shared: CPU is steadier than the clock).
namespace {

constexpr char kLocalInfoData[] = "SYS:LOCALFILE:LOCALINFODATA";

// The store's text holding a book of `payees` payees; 0 is the demo's own.
const std::string& StoreText(int payees) {
  static std::map<int, std::string> texts;
  BindModule();
  static const std::string demo = [] {
    std::ifstream in("profiles/demo/kv/texts/SYS.LOCALFILE.LOCALINFODATA.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  if (payees == 0) return demo;
  if (const auto known = texts.find(payees); known != texts.end()) return known->second;
  const fs::path kept = Folder() / ("store-" + std::to_string(payees) + ".txt");
  std::string text;
  if (fs::exists(kept)) {
    std::ifstream in(kept, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    if (OpenThenSave(PayeeFile(payees)).payees != static_cast<std::size_t>(payees)) return texts[payees];
    text = kst_client::kv::Data().Text(kLocalInfoData).value_or("");
    std::ofstream(kept, std::ios::binary) << text;
  }
  return texts[payees] = std::move(text);
}

void UseStore(const std::string& text) {
  kst_client::kv::Data().SetText(kLocalInfoData, text);
  std::error_code ec;
  fs::remove(Folder() / "localinfo.dat", ec);
  g_SysInfo->LocalInfo.SetSavedData(text, false);
}

struct Figures {
  double seconds = 0;
  long rise = 0;  // bytes
  std::size_t payees = 0;
};

// The editor opened on the store's book: the CPU time from the window's
// making to its list filled, and how far the resident memory rose then.
Figures OpenEditor(const std::string& store) {
  UseStore(store);
  Figures figures;
  const long before = Status("VmRSS");
  const double start = CpuSeconds();
  kst::desktop::SetWindowScript("TReceiveInfoEditFrm", [&](kst::desktop::WindowDriver& w) {
    w.AdvanceClock(50);
    figures.seconds = CpuSeconds() - start;
    figures.rise = Status("VmHWM") - before;
    figures.payees = dynamic_cast<TReceiveInfoEditFrm&>(w.Form()).lvRecvInfo->Items()->Count();
    w.Click("btnExit");
  });
  ShowModalForm<TReceiveInfoEditFrm>();
  kst::desktop::SetWindowScript("TReceiveInfoEditFrm", nullptr);
  return figures;
}

// The editor opened on the store's book, then its export as text into
// `file`: the export's CPU time and how far the peak rose over it.
Figures ExportText(const std::string& store, const std::string& file) {
  UseStore(store);
  Figures figures;
  kst::desktop::SetWindowScript("TReceiveInfoEditFrm", [&](kst::desktop::WindowDriver& w) {
    w.AdvanceClock(50);
    std::error_code ec;
    fs::remove(file, ec);
    const long before = Status("VmRSS");
    const double start = CpuSeconds();
    kst::desktop::ChooseFile(file);
    w.Click("btnSaveAs");
    figures.seconds = CpuSeconds() - start;
    figures.rise = Status("VmHWM") - before;
    figures.payees = dynamic_cast<TReceiveInfoEditFrm&>(w.Form()).lvRecvInfo->Items()->Count();
    w.Click("btnExit");
  });
  ShowModalForm<TReceiveInfoEditFrm>();
  kst::desktop::SetWindowScript("TReceiveInfoEditFrm", nullptr);
  return figures;
}

std::string ExportFile(int payees) { return (Folder() / ("export-" + std::to_string(payees) + ".txt")).string(); }

constexpr char kEditorPeakOut[] = "KST_BENCH_EDITOR_PEAK_OUT";
constexpr char kExportPeakOut[] = "KST_BENCH_EXPORT_PEAK_OUT";

// Argument: the book's payees, 0 for the demo's book.
void BM_PayeeEditorOpen(benchmark::State& state) {
  const int payees = static_cast<int>(state.range(0));
  const std::string& store = StoreText(payees);
  for (auto _ : state) {
    const Figures run = OpenEditor(store);
    if (payees > 0 && run.payees != static_cast<std::size_t>(payees)) {
      state.SkipWithError("the editor did not list every payee");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
  state.counters["store MB"] = static_cast<double>(store.size()) / 1e6;
  state.counters["rise MB"] =
      kst_bench::InOwnProcess("^BM_PayeeEditorPeak/" + std::to_string(payees) + "/", kEditorPeakOut, Folder()) / 1e6;
}
BENCHMARK(BM_PayeeEditorOpen)->Arg(0)->Arg(50000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PayeeEditorPeak(benchmark::State& state) {
  const std::string store = StoreText(static_cast<int>(state.range(0)));
  long rise = 0;
  for (auto _ : state) rise = OpenEditor(store).rise;
  kst_bench::WriteOwnProcessFigure(kEditorPeakOut, static_cast<double>(rise));
}
const bool editor_peak_registered = kst_bench::RunningInOwnProcess(kEditorPeakOut) &&
                                    benchmark::RegisterBenchmark("BM_PayeeEditorPeak", BM_PayeeEditorPeak)
                                        ->Arg(0)
                                        ->Arg(50000)
                                        ->Iterations(1);

void BM_PayeeExportText(benchmark::State& state) {
  const int payees = static_cast<int>(state.range(0));
  const std::string& store = StoreText(payees);
  const std::string file = ExportFile(payees);
  for (auto _ : state) {
    const Figures run = ExportText(store, file);
    if (run.payees != static_cast<std::size_t>(payees) || !fs::exists(file)) {
      state.SkipWithError("the export did not write every payee");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
  state.SetItemsProcessed(state.iterations() * payees);
  state.counters["file MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  const double rise =
      kst_bench::InOwnProcess("^BM_PayeeExportPeak/" + std::to_string(payees) + "/", kExportPeakOut, Folder());
  state.counters["peak/file"] = rise / static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_PayeeExportText)->Arg(50000)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PayeeExportPeak(benchmark::State& state) {
  const int payees = static_cast<int>(state.range(0));
  const std::string store = StoreText(payees);
  long rise = 0;
  for (auto _ : state) rise = ExportText(store, ExportFile(payees) + ".peak.txt").rise;
  kst_bench::WriteOwnProcessFigure(kExportPeakOut, static_cast<double>(rise));
}
const bool export_peak_registered = kst_bench::RunningInOwnProcess(kExportPeakOut) &&
                                    benchmark::RegisterBenchmark("BM_PayeeExportPeak", BM_PayeeExportPeak)
                                        ->Arg(50000)
                                        ->Arg(200000)
                                        ->Iterations(1);

// The peer: Python writing the rows the export wrote (read back first,
// untimed) with csv.writer into a file of the same encoding (GBK, or UTF-8
// with its mark where the export wrote one), its CPU time.
constexpr char kPythonWriter[] = R"PY(
import csv, io, sys, time
with open(sys.argv[1], "rb") as f:
    data = f.read()
encoding = "utf-8-sig" if data.startswith(b"\xef\xbb\xbf") else "gbk"
rows = list(csv.reader(io.StringIO(data.decode(encoding), newline="")))
times = []
for _ in range(int(sys.argv[3])):
    start = time.process_time()
    with open(sys.argv[2], "w", encoding=encoding, newline="") as out:
        csv.writer(out).writerows(rows)
    times.append(time.process_time() - start)
print(len(rows) - 1, *times)
)PY";

void BM_PythonPayeeCsvWriter(benchmark::State& state) {
  const int payees = static_cast<int>(state.range(0));
  const std::string file = ExportFile(payees);
  if (!fs::exists(file)) ExportText(StoreText(payees), file);
  const std::vector<double> seconds =
      PythonSeconds(kPythonWriter, "csv_writer.py", file + " " + file + ".py.txt 3", payees, state);
  if (seconds.empty()) return;
  std::size_t pass = 0;
  for (auto _ : state) state.SetIterationTime(seconds[pass++ % seconds.size()]);
  state.SetItemsProcessed(state.iterations() * payees);
}
BENCHMARK(BM_PythonPayeeCsvWriter)
    ->Arg(50000)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// --- The import of an .xlsx workbook: the editor opened on an empty book,
// then btnOpen with a workbook of the payee file's rows of N payees, as the
// file tool's export writes one (Excelapp::ExportTable). Only the click is
// timed, in CPU time; "peak/file" is how far the peak of the resident memory
// rises over it (above the editor alone), as a multiple of the workbook's
// size, taken in a process of its own.
namespace {

constexpr char kXlsxPeakOut[] = "KST_BENCH_XLSX_IMPORT_PEAK_OUT";

std::string XlsxFile(int payees) {
  const std::string file = (Folder() / ("book-" + std::to_string(payees) + ".xlsx")).string();
  if (!fs::exists(file)) {
    BindModule();
    Excelapp::ExportTable(file, PayeeRows(payees), "", QVProperty());
  }
  return file;
}

Figures OpenXlsx(const std::string& file) {
  BindModule();
  UseStore("[HKRECVINFO]\r\n");
  Figures figures;
  kst::desktop::SetWindowScript("TReceiveInfoEditFrm", [&](kst::desktop::WindowDriver& w) {
    w.AdvanceClock(50);
    const long before = Status("VmRSS");
    const double start = CpuSeconds();
    kst::desktop::ChooseFile(file);
    w.Click("btnOpen");
    figures.seconds = CpuSeconds() - start;
    figures.rise = Status("VmHWM") - before;
    figures.payees = dynamic_cast<TReceiveInfoEditFrm&>(w.Form()).lvRecvInfo->Items()->Count();
    w.Click("btnExit");
  });
  ShowModalForm<TReceiveInfoEditFrm>();
  kst::desktop::SetWindowScript("TReceiveInfoEditFrm", nullptr);
  return figures;
}

void BM_PayeeBookOpenXlsx(benchmark::State& state) {
  const int payees = static_cast<int>(state.range(0));
  const std::string file = XlsxFile(payees);
  for (auto _ : state) {
    const Figures run = OpenXlsx(file);
    if (run.payees != static_cast<std::size_t>(payees)) {
      state.SkipWithError("the editor did not take every payee of the workbook");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
  state.SetItemsProcessed(state.iterations() * payees);
  state.counters["file MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  const double rise =
      kst_bench::InOwnProcess("^BM_PayeeXlsxImportPeak/" + std::to_string(payees) + "/", kXlsxPeakOut, Folder());
  state.counters["peak MB"] = rise / 1e6;
  state.counters["peak/file"] = rise / static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_PayeeBookOpenXlsx)->Arg(5000)->Arg(50000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PayeeXlsxImportPeak(benchmark::State& state) {
  const std::string file = XlsxFile(static_cast<int>(state.range(0)));
  long rise = 0;
  for (auto _ : state) rise = OpenXlsx(file).rise;
  kst_bench::WriteOwnProcessFigure(kXlsxPeakOut, static_cast<double>(rise));
}
const bool xlsx_peak_registered = kst_bench::RunningInOwnProcess(kXlsxPeakOut) &&
                                  benchmark::RegisterBenchmark("BM_PayeeXlsxImportPeak", BM_PayeeXlsxImportPeak)
                                      ->Arg(5000)
                                      ->Arg(50000)
                                      ->Iterations(1);

// The peer: openpyxl's read-only load of the same workbook, every row's
// values read, its CPU time.
constexpr char kPythonXlsxReader[] = R"PY(
import sys, time
from openpyxl import load_workbook
times = []
for _ in range(int(sys.argv[2])):
    start = time.process_time()
    book = load_workbook(sys.argv[1], read_only=True)
    rows = [row for row in book.active.iter_rows(values_only=True)]
    book.close()
    times.append(time.process_time() - start)
# The rows below the titles; an empty row above them is none.
print(sum(1 for row in rows if any(value is not None for value in row)) - 1, *times)
)PY";

void BM_OpenpyxlReadOnly(benchmark::State& state) {
  const int payees = static_cast<int>(state.range(0));
  const std::vector<double> seconds =
      PythonSeconds(kPythonXlsxReader, "openpyxl_read.py", XlsxFile(payees) + " 3", payees, state);
  if (seconds.empty()) return;
  std::size_t pass = 0;
  for (auto _ : state) state.SetIterationTime(seconds[pass++ % seconds.size()]);
  state.SetItemsProcessed(state.iterations() * payees);
}
BENCHMARK(BM_OpenpyxlReadOnly)->Arg(5000)->Arg(50000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
