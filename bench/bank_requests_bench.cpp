// The simulated bank's lists of requests and its decisions on ledgers of
// 1,000, 10,000 and 50,000 waiting transfers with as many finished ones,
// each with nine fields of its instruction and its history, next to a plain
// SELECT of the same rows over the same indexed tables (and, for a decision,
// the plain statements that write the same rows). The time per listed row
// ("row") stays level from the small ledger to the large one, and so does a
// decision's time: neither grows with the ledger.
//
// The query of every request narrowed to days on which none was entered
// (BM_BankEmptyDateList), on ledgers of 1,000 and 100,000 requests, next to
// a plain SELECT of the first steps of those days by their stamps: an empty
// list costs the same however many requests the bank holds.
//
// The whole road of the approver's list (BM_ListRoad) runs on the same
// ledgers: the module asks the bank, the bank answers from its ledger and
// writes its reply, the module reads it, formats the records and fills the
// window's list and request map, next to the same plain SELECT ("row" of
// both). Its "peak/row" is how far the peak of the process's resident memory
// rises while it lists once, per listed row, taken in a process of its own
// (this program started again for that one list), so that nothing an earlier
// list left in the allocators' free lists hides a part of it.
//
// Each ledger is made once per size, in a folder of its own under the
// system's temporary folder, removed at the end of the run.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/own_process.h"
#include "client/zovuz/bank_days.h"
#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_transactions.h"
#include "client/zovuz/zovuz.h"
#include "hk/deposit/hk_handle_frm.h"
#include "hk/deposit/request_conditions.h"
#include "host/library_binding.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "platform/com/class_factories.h"
#include "tests/host_services_support.h"

namespace {

namespace fs = std::filesystem;
using kst_client::zovuz::BankPackage;
using kst_client::zovuz::Ledger;

// Set in the process that takes the peak of one list: the file its figure
// goes to.
constexpr char kPeakOut[] = "KST_BENCH_LIST_PEAK_OUT";

// The folder every ledger of the run lies in, shared with the processes
// started for a peak; removed when the run ends (by the run that made it).
struct Scratch {
  bool own = std::getenv(kst_bench::kOwnProcessFolder) == nullptr;
  fs::path folder = own ? fs::temp_directory_path() / ("kst-bench-bank-" + std::to_string(::getpid()))
                        : fs::path(std::getenv(kst_bench::kOwnProcessFolder));
  ~Scratch() {
    std::error_code ec;
    if (own) fs::remove_all(folder, ec);
  }
};

Scratch& Folder() {
  static Scratch scratch;
  return scratch;
}

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

struct Insert {
  sqlite3_stmt* stmt = nullptr;
  Insert(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  }
  ~Insert() { sqlite3_finalize(stmt); }
  void Row(std::initializer_list<std::string> values) {
    int at = 0;
    for (const std::string& v : values)
      sqlite3_bind_text(stmt, ++at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error("insert failed");
    sqlite3_reset(stmt);
  }
};

// Request k of the generated ones: even ones wait, odd ones are finished.
std::string Number(long k) {
  char text[32];
  std::snprintf(text, sizeof text, "%010ld", 200000 + k);
  return text;
}

// Its amount in cents: every request's own, so an amount range picks them.
long Cents(long k) { return 100000 + k; }

std::string Amount(long cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld.%02ld", cents / 100, cents % 100);
  return text;
}

// The demo bank with `waiting` waiting and as many finished transfers.
std::string MakeLedger(long waiting) {
  const fs::path machine = Folder().folder / std::to_string(waiting);
  const std::string file = kst_client::zovuz::BankFileIn(machine.string());
  { Ledger made(file, kst_client::zovuz::ProfileFolder()); }
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + file);
  Exec(db, "BEGIN IMMEDIATE");
  {
    // Expected a month from the day the ledger is made, as the demo's own
    // take their days from it: they wait whatever day the benchmark runs.
    const std::string expected =
        kst_client::zovuz::ResolveRelativeDay("+30", kst_client::zovuz::bank::ServerStamp().substr(0, 8));
    Insert request(
        db,
        (std::string("INSERT INTO REQUEST (REQNBR, TRSCOD, BUSMOD, ACCNBR, CCYNBR, AMOUNT, YURREF, REQSTS, OPRNBR, ") +
         "EPTDAT, RTNFLG) VALUES (?, 'TRSF', '00001', '812345678901', '21', ?, ?, ?, 'OPR001', '" + expected + "', ?)")
            .c_str());
    Insert field(db, "INSERT INTO REQFIELD (REQNBR, NAME, VALUE) VALUES (?, ?, ?)");
    Insert step(
        db,
        "INSERT INTO HISTORY (REQNBR, SEQNBR, OPRNBR, ACTION, STAMP, NOTE, CHANNEL) VALUES (?, ?, ?, ?, ?, '', '1')");
    for (long k = 0; k < 2 * waiting; ++k) {
      const std::string number = Number(k);
      const bool finished = k % 2 == 1;
      request.Row({number, std::to_string(Cents(k)), "BENCH" + number, finished ? "FIN" : "AUT", finished ? "S" : ""});
      const std::pair<const char*, std::string> fields[] = {{"BUSCOD", "N20010"},
                                                            {"ACCBBK", "81"},
                                                            {"ACCNAM", "GLOBAL TRADING LTD"},
                                                            {"EPTTIM", "100000"},
                                                            {"CRTACC", std::to_string(600000000000 + k)},
                                                            {"CRTNDR", "PAYEE " + number + "\nHONG KONG"},
                                                            {"CRTCCY", "21"},
                                                            {"CRTAMT", Amount(Cents(k))},
                                                            {"PYMDEL", "INVOICE " + number}};
      for (const auto& [name, value] : fields) field.Row({number, name, value});
      step.Row({number, "1", "OPR001", "SUBMIT", "20261210093012"});
      if (finished) step.Row({number, "2", "OPR002", "APPROVE", "20261211100000"});
    }
  }
  Exec(db, "COMMIT");
  sqlite3_close(db);
  return file;
}

// One open ledger per size, made on first use.
Ledger& Bank(long waiting) {
  static std::map<long, std::unique_ptr<Ledger>> ledgers;
  std::unique_ptr<Ledger>& ledger = ledgers[waiting];
  if (ledger) return *ledger;
  const std::string file =
      kst_client::zovuz::BankFileIn((Folder().folder / std::to_string(waiting)).string());
  ledger = std::make_unique<Ledger>(fs::exists(file) ? file : MakeLedger(waiting), kst_client::zovuz::ProfileFolder());
  return *ledger;
}

// The waiting requests (NTWAUKST) as the approver lists them, narrowed by
// `condition` when one is given.
BankPackage WaitingList(const kst_client::zovuz::BankFields& condition) {
  return {{"INFO", {{"FUNNAM", "NTWAUKST"}, {"DATTYP", "2"}}}, {"NTWAUKSTX", condition}};
}

// The amounts of ten waiting requests (and ten finished ones between them).
kst_client::zovuz::BankFields TenWaiting(long waiting) {
  return {{"MINAMT", Amount(Cents(waiting))}, {"MAXAMT", Amount(Cents(waiting + 19))}};
}

void SetRowTime(benchmark::State& state, long rows) {
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["row"] = benchmark::Counter(
      static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ListBench(benchmark::State& state, const kst_client::zovuz::BankFields& condition, long expected) {
  Ledger& ledger = Bank(state.range(0));
  long rows = 0;
  for (auto _ : state) {
    const BankPackage reply = kst_client::zovuz::AnswerRequest(ledger, "OPR002", WaitingList(condition));
    rows = static_cast<long>(reply.size()) - 1;  // after INFO
    benchmark::DoNotOptimize(reply);
  }
  if (rows != expected) state.SkipWithError("the list did not hold the waiting requests");
  SetRowTime(state, rows);
}

// Every request waiting: the generated ones and the demo bank's own.
long AllWaiting(long waiting) {
  return std::stol(Bank(waiting).Select("SELECT COUNT(*) FROM REQUEST WHERE REQSTS = 'AUT'")[0][0].second);
}

void BM_BankWaitingList(benchmark::State& state) { ListBench(state, {}, AllWaiting(state.range(0))); }
BENCHMARK(BM_BankWaitingList)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_BankWaitingListOfTen(benchmark::State& state) { ListBench(state, TenWaiting(state.range(0)), 10); }
BENCHMARK(BM_BankWaitingListOfTen)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The peer: the same rows, columns and lookups, read by one plain SELECT.
void PlainSelect(benchmark::State& state, const char* narrowed, long expected) {
  Ledger& ledger = Bank(state.range(0));  // made, and its indexes
  (void)ledger;
  sqlite3* db = nullptr;
  sqlite3_open(kst_client::zovuz::BankFileIn((Folder().folder / std::to_string(state.range(0))).string()).c_str(), &db);
  const std::string sql =
      std::string(
          "SELECT r.REQNBR, r.TRSCOD, r.REQSTS, r.RTNFLG, r.BUSMOD, r.ACCNBR, r.CCYNBR, r.AMOUNT, r.YURREF, "
          "r.OPRNBR, r.EPTDAT, EXISTS (SELECT 1 FROM ATTACHMENT t WHERE t.REQNBR = r.REQNBR), "
          "(SELECT ACCNAM FROM ACCOUNT a WHERE a.ACCNBR = r.ACCNBR), "
          "(SELECT VALUE FROM REQFIELD WHERE REQNBR = r.REQNBR AND NAME = 'CRTACC'), "
          "(SELECT VALUE FROM REQFIELD WHERE REQNBR = r.REQNBR AND NAME = 'CRTNDR'), "
          "(SELECT VALUE FROM REQFIELD WHERE REQNBR = r.REQNBR AND NAME = 'CRTCCY'), "
          "(SELECT VALUE FROM REQFIELD WHERE REQNBR = r.REQNBR AND NAME = 'CRTAMT'), "
          "(SELECT VALUE FROM REQFIELD WHERE REQNBR = r.REQNBR AND NAME = 'BUSNBR'), "
          "(SELECT MIN(STAMP) FROM HISTORY WHERE REQNBR = r.REQNBR) "
          "FROM REQUEST r WHERE r.REQSTS = 'AUT' ") +
      narrowed + " ORDER BY r.REQNBR";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
  if (narrowed[0]) {
    sqlite3_bind_int64(stmt, 1, Cents(state.range(0)));
    sqlite3_bind_int64(stmt, 2, Cents(state.range(0) + 19));
  }
  long rows = 0;
  for (auto _ : state) {
    rows = 0;
    std::size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ++rows;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        bytes += text ? static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)) : 0;
      }
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (rows != expected) state.SkipWithError("the select did not find the waiting requests");
  SetRowTime(state, rows);
}

void BM_PlainWaitingSelect(benchmark::State& state) { PlainSelect(state, "", AllWaiting(state.range(0))); }
BENCHMARK(BM_PlainWaitingSelect)->Arg(1000)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PlainWaitingSelectOfTen(benchmark::State& state) {
  PlainSelect(state, "AND r.AMOUNT >= ? AND r.AMOUNT <= ?", 10);
}
BENCHMARK(BM_PlainWaitingSelectOfTen)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The query of every request (NTKSTTRS) for days no request was entered on:
// the generated ones were entered on 10 December 2026, the demo's in
// December 2026. Argument: the waiting requests (as many are finished).
void BM_BankEmptyDateList(benchmark::State& state) {
  Ledger& ledger = Bank(state.range(0));
  const BankPackage query = {{"INFO", {{"FUNNAM", "NTKSTTRS"}, {"DATTYP", "2"}}},
                             {"NTKSTTRSX", {{"DATFLG", "A"}, {"BGNDAT", "20250101"}, {"ENDDAT", "20250131"}}}};
  long rows = -1;
  for (auto _ : state) {
    const BankPackage reply = kst_client::zovuz::AnswerRequest(ledger, "OPR002", query);
    rows = static_cast<long>(reply.size()) - 1;  // after INFO
    benchmark::DoNotOptimize(reply);
  }
  if (rows != 0) state.SkipWithError("the list of days without requests was not empty");
  state.counters["requests"] = static_cast<double>(2 * state.range(0) + 4);
}
BENCHMARK(BM_BankEmptyDateList)->Arg(500)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The peer: the requests whose first step falls within the days, by one
// plain SELECT over the steps' stamps.
void BM_PlainEmptyDateSelect(benchmark::State& state) {
  Bank(state.range(0));  // made, and its indexes
  sqlite3* db = nullptr;
  sqlite3_open(kst_client::zovuz::BankFileIn((Folder().folder / std::to_string(state.range(0))).string()).c_str(), &db);
  const char* sql =
      "SELECT r.REQNBR, r.AMOUNT FROM HISTORY h JOIN REQUEST r ON r.REQNBR = h.REQNBR "
      "WHERE h.STAMP >= '20250101' AND h.STAMP < '20250131~' AND h.SEQNBR = '1' ORDER BY r.REQNBR";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
  long rows = 0;
  for (auto _ : state) {
    rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) ++rows;
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (rows != 0) state.SkipWithError("the select found requests");
  state.counters["requests"] = static_cast<double>(2 * state.range(0) + 4);
}
BENCHMARK(BM_PlainEmptyDateSelect)->Arg(500)->Arg(50000)->Unit(benchmark::kMicrosecond);

// --- the whole road of a list --------------------------------------------

// The module bound to the host services, language and SDK stand-ins on the
// demo profile (its code tables and texts), as start-up binds them, and the
// approval window made; the bank's ledger is the size's.
THKHandleFrm& ApprovalWindow(long waiting) {
  static FormHolder<THKHandleFrm> window = [] {
    kst_test::BindHostServicesAndLanguage(936, true);
    kst_test::SetWindowItems((Folder().folder / "kestrum.log").string());
    // As in the shell: no call of the host services or language library
    // is kept.
    kst_client::kv::KeepCalls(false);
    kst_client::txr::KeepCalls(false);
    kst_client::RegisterZovuz();
    if (InitDll::LoadSdk("ZOVUZ.dll") != 0) throw std::runtime_error("the SDK did not bind");
    CoInitialize(nullptr);
    g_SysInfo = new SysInfo;
    g_SysProperty = new TSysProperty("Kestrum");
    return MakeForm<THKHandleFrm>(Application, 0);
  }();
  Bank(waiting);  // made, and its indexes
  kst_client::zovuz::SetBankFile(kst_client::zovuz::BankFileIn((Folder().folder / std::to_string(waiting)).string()));
  kst_client::zovuz::SetOperator("OPR002");
  kst_client::zovuz::Bank();  // opened, as the shell opens it at start-up
  return *window;
}

// The quick query's conditions: every state, result and amount, the days
// every request was entered on.
QVProperty EveryRequest() {
  return {{"BGNDAT", "20200101"},
          {"ENDDAT", "20301231"},
          {"DATFLG", "A"},
          {"TRSCOD", ""},
          {"AUTSTR", "AUTBNKFINNTE"},
          {"RTNSTR", "CDFRS"},
          {"MINAMT", RequestConditions::kMinAmount},
          {"MAXAMT", RequestConditions::kMaxAmount}};
}

// The rows the window lists once its query came back.
long ListOnce(THKHandleFrm& window) {
  window.RunQuery(EveryRequest());
  return window.lvList->Items()->Count();
}

// A short list in the window: the waiting requests of ten amounts.
void ListTen(THKHandleFrm& window, long waiting) {
  QVProperty condition = EveryRequest();
  condition["MINAMT"] = Amount(Cents(waiting));
  condition["MAXAMT"] = Amount(Cents(waiting + 19));
  window.RunQuery(condition);
}

// The bytes the heap has handed out and not had back (its own arenas and
// the blocks it mapped apart).
double HeapInUse() {
  const struct mallinfo2 heap = ::mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// In the process started for it: lists once and writes how far the peak of
// the resident memory rose, in bytes per listed row (nothing when no row
// was listed).
void BM_ListRoadPeak(benchmark::State& state) {
  THKHandleFrm& window = ApprovalWindow(state.range(0));
  const long before = kst_bench::ProcStatus("VmRSS");
  long rows = 0;
  for (auto _ : state) rows = ListOnce(window);
  const long rise = kst_bench::ProcStatus("VmHWM") - before;
  if (rows > 0) kst_bench::WriteOwnProcessFigure(kPeakOut, static_cast<double>(rise) / static_cast<double>(rows));
}

const bool peak_registered = kst_bench::RunningInOwnProcess(kPeakOut) &&
                             benchmark::RegisterBenchmark("BM_ListRoadPeak", BM_ListRoadPeak)
                                 ->Arg(1000)
                                 ->Arg(10000)
                                 ->Arg(20000)
                                 ->Arg(50000)
                                 ->Iterations(1);

// The peak's rise per listed row of one list of the size, in a process of
// its own, taken once per size; 0 when it could not be taken.
double PeakPerRow(long waiting) {
  static std::map<long, double> taken;
  if (const auto known = taken.find(waiting); known != taken.end()) return known->second;
  return taken[waiting] =
             kst_bench::InOwnProcess("^BM_ListRoadPeak/" + std::to_string(waiting) + "/", kPeakOut, Folder().folder);
}

// Each list replaces the one before, as the window's next query does; the
// first, which also finds the allocators' memory still to be taken from the
// system, is not timed. The median of three runs stands for the size.
// "held/row": what the heap still holds of the long lists once a short list
// replaced the last of them, per row of a long list, against the same short
// list shown before the first of them, in the size's first run (the memory
// of a replaced list goes back, or is kept as a high-water mark for the rest
// of the run).
void BM_ListRoad(benchmark::State& state) {
  THKHandleFrm& window = ApprovalWindow(state.range(0));
  static std::map<long, double> firstRun;
  if (!firstRun.count(state.range(0))) {
    ListTen(window, state.range(0));
    firstRun[state.range(0)] = HeapInUse();
  }
  const double before = firstRun[state.range(0)];
  long rows = ListOnce(window);
  for (auto _ : state) rows = ListOnce(window);
  ListTen(window, state.range(0));
  const double held = HeapInUse() - before;
  if (rows != AllWaiting(state.range(0))) state.SkipWithError("the window did not list the waiting requests");
  SetRowTime(state, rows);
  state.counters["peak/row"] = PeakPerRow(state.range(0));
  state.counters["held/row"] = held / static_cast<double>(rows);
}
BENCHMARK(BM_ListRoad)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Puts a decided request back to waiting, outside the timing, so every
// decision finds the ledger as the first did.
void Undecide(Ledger& ledger, const std::string& number) {
  ledger.Execute("UPDATE REQUEST SET REQSTS = 'AUT', RTNFLG = '' WHERE REQNBR = ?", {number});
  ledger.Execute("DELETE FROM HISTORY WHERE REQNBR = ? AND CAST(SEQNBR AS INTEGER) > 1", {number});
}

// One approval of one waiting request (NTGRTKST), in its own transaction.
void BM_BankDecision(benchmark::State& state) {
  Ledger& ledger = Bank(state.range(0));
  long k = 0;
  for (auto _ : state) {
    const std::string number = Number(2 * (k++ % state.range(0)));
    const BankPackage reply =
        kst_client::zovuz::AnswerRequest(ledger, "OPR002",
                                         {{"INFO", {{"FUNNAM", "NTGRTKST"}, {"DATTYP", "2"}}},
                                          {"NTGRTKSTX", {{"REQNBR", number}, {"GRTFLG", "Y"}, {"GRTDSP", "ok"}}}});
    state.PauseTiming();
    if (reply.size() != 2 || reply[1].Get("ERRCOD") != "SUC0000") state.SkipWithError("the decision failed");
    Undecide(ledger, number);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BankDecision)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The peer: the plain statements that write what a decision writes (the
// request's state, the next step of its history) by key, in one
// transaction.
void BM_PlainDecision(benchmark::State& state) {
  Ledger& ledger = Bank(state.range(0));
  long k = 0;
  for (auto _ : state) {
    const std::string number = Number(2 * (k++ % state.range(0)));
    ledger.InTransaction([&] {
      ledger.Select("SELECT REQSTS, OPRNBR FROM REQUEST WHERE REQNBR = ?", {number});
      ledger.Execute("UPDATE REQUEST SET REQSTS = 'FIN', RTNFLG = 'S' WHERE REQNBR = ?", {number});
      ledger.Execute(
          "INSERT INTO HISTORY (REQNBR, SEQNBR, OPRNBR, ACTION, STAMP, NOTE, CHANNEL) "
          "VALUES (?, '2', 'OPR002', 'APPROVE', '20270105104500', 'ok', '1')",
          {number});
    });
    state.PauseTiming();
    Undecide(ledger, number);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainDecision)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
