// The payee book's Open and Save of a GBK payee file, end to end, as a user
// runs them (command 6: the window open, btnOpen with the file chosen, then
// btnSave: the file read, its rows checked and merged, the list filled, the
// book written into the store and the store enciphered to disk), for files
// of 5,000 and 50,000 payees: a number, an account, a name with an address
// of two lines, an English bank, the bank type. Only the two clicks are
// timed, not the window's opening.
//
// The peer: Python reading the same file, decoding it from GBK and making a
// dict of every row (csv.DictReader), run as a child process in the same run
// and timing only that work. "peak/file" is how far the peak of the resident
// memory rises over the Open and Save, as a multiple of the file's size,
// taken in a process of its own (this program started again for it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/own_process.h"
#include "client/tally/tally.h"
#include "client/zovuz/zovuz.h"
#include "core/chinese_literal.h"
#include "hk/remit/receive_info_edit_frm.h"
#include "host/finance.h"
#include "host/library_binding.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "platform/com/class_factories.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/desktop/window_driver.h"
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

// The payee file of `payees` rows in GBK, with the titles every export of
// the book wrote: name and address on three lines (a quoted cell), a bank
// in English (each line within the 35 bytes a line may hold, so that every
// row is taken), the other banks' type.
std::string PayeeFile(int payees) {
  const fs::path path = Folder() / ("payees-" + std::to_string(payees) + ".txt");
  if (fs::exists(path)) return path.string();
  const std::string surnames[] = {GBK("陈"), GBK("李"), GBK("张"), GBK("黄"), GBK("王"), GBK("林"), GBK("吴"), GBK("刘")};
  const std::string given[] = {GBK("大文"), GBK("小明"), GBK("志强"), GBK("美玲"), GBK("国华"), GBK("丽珍"), GBK("家豪"), GBK("淑仪")};
  const std::string roads[] = {GBK("德辅道中"), GBK("皇后大道中"), GBK("轩尼诗道"), GBK("告士打道"), GBK("弥敦道"), GBK("英皇道")};
  const std::string districts[] = {GBK("香港中环"), GBK("九龙旺角"), GBK("香港湾仔"), GBK("新界沙田")};
  const char* banks[] = {"BANK OF EAST ASIA LTD, HONG KONG", "DAH SING BANK LIMITED, HONG KONG",
                         "HANG SENG BANK LIMITED, HONG KONG", "CHONG HING BANK LIMITED, HONG KONG"};
  std::string text = GBK("收款人编号,收款人帐号,收款人名称及地址,收款行名称及地址,收款行代理行名称及地址,收款行类型") + "\r\n";
  const std::string other = GBK("其他银行");
  for (int i = 0; i < payees; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "P%07d", i + 1);
    const std::string name = surnames[i % 8] + given[(i / 8) % 8];
    const std::string address = std::to_string(1 + i % 300) + roads[i % 6] + GBK("号") + "\r\n" +
                                districts[(i / 6) % 4] + std::to_string(1 + i % 40) + GBK("楼");
    text += std::string(number) + "," + std::to_string(600000000000LL + 7919LL * i) + ",\"" + name + "\r\n" + address +
            "\"," + "\"" + banks[i % 4] + "\",," + other + "\r\n";
  }
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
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
    const auto start = std::chrono::steady_clock::now();
    kst::desktop::ChooseFile(file);
    w.Click("btnOpen");
    w.Click("btnSave");
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakRise = Status("VmHWM") - before;
    result.payees = form.modified ? 0 : form.book.size();
    w.Click("btnExit");
  });
  ShowModalForm<TReceiveInfoEditFrm>();
  kst::desktop::SetWindowScript("TReceiveInfoEditFrm", nullptr);
  return result;
}

void BM_PayeeBookOpenSave(benchmark::State& state) {
  const int payees = static_cast<int>(state.range(0));
  const std::string file = PayeeFile(payees);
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
  const double rise = kst_bench::InOwnProcess("^BM_PayeeBookPeak/" + std::to_string(payees) + "/", kPeakOut, Folder());
  state.counters["peak/file"] = rise / static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_PayeeBookOpenSave)->Arg(5000)->Arg(50000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// In the process started for it: one Open and Save, and how far the peak
// rose over them, in bytes.
void BM_PayeeBookPeak(benchmark::State& state) {
  const std::string file = PayeeFile(static_cast<int>(state.range(0)));
  long rise = 0;
  for (auto _ : state) rise = OpenThenSave(file).peakRise;
  kst_bench::WriteOwnProcessFigure(kPeakOut, static_cast<double>(rise));
}
const bool peak_registered = kst_bench::RunningInOwnProcess(kPeakOut) &&
                             benchmark::RegisterBenchmark("BM_PayeeBookPeak", BM_PayeeBookPeak)
                                 ->Arg(5000)
                                 ->Arg(50000)
                                 ->Iterations(1);

constexpr char kPython[] = R"PY(
import csv, io, sys, time
with open(sys.argv[1], "rb") as f:
    data = f.read()
times = []
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    rows = list(csv.DictReader(io.StringIO(data.decode("gbk"), newline="")))
    times.append(time.perf_counter() - start)
print(len(rows), *times)
)PY";

void BM_PythonPayeeDictReader(benchmark::State& state) {
  const std::string file = PayeeFile(static_cast<int>(state.range(0)));
  const fs::path script = Folder() / "dict_reader.py";
  std::ofstream(script) << kPython;
  const std::string command = "python3 " + script.string() + " " + file + " 3";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (!pipe || ::pclose(pipe) != 0) {
    state.SkipWithError("python3 could not be run");
    return;
  }
  std::istringstream words(output);
  long rows = 0;
  std::vector<double> seconds;
  words >> rows;
  for (double s; words >> s;) seconds.push_back(s);
  if (rows != state.range(0) || seconds.empty()) {
    state.SkipWithError("Python read another number of rows");
    return;
  }
  std::size_t pass = 0;
  for (auto _ : state) state.SetIterationTime(seconds[pass++ % seconds.size()]);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PythonPayeeDictReader)
    ->Arg(5000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
