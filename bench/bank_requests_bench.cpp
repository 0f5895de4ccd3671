// The simulated bank's lists of requests and its decisions on ledgers of
// 1,000, 10,000 and 50,000 waiting transfers with as many finished ones,
// each with nine fields of its instruction and its history, next to a plain
// SELECT of the same rows over the same indexed tables (and, for a decision,
// the plain statements that write the same rows). The time per listed row
// ("row") stays level from the small ledger to the large one, and so does a
// decision's time: neither grows with the ledger.
//
// Each ledger is made once per size, in a folder of its own under the
// system's temporary folder, removed at the end of the run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz.h"

namespace {

namespace fs = std::filesystem;
using kst_client::zovuz::BankPackage;
using kst_client::zovuz::Ledger;

// The folder every ledger of the run lies in; removed when the run ends.
struct Scratch {
  fs::path folder = fs::temp_directory_path() / ("kst-bench-bank-" + std::to_string(::getpid()));
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(folder, ec);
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
    Insert request(
        db,
        "INSERT INTO REQUEST (REQNBR, TRSCOD, BUSMOD, ACCNBR, CCYNBR, AMOUNT, YURREF, REQSTS, OPRNBR, "
        "EPTDAT, RTNFLG) VALUES (?, 'TRSF', '00001', '812345678901', '21', ?, ?, ?, 'OPR001', '20270105', ?)");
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
  if (!ledger) ledger = std::make_unique<Ledger>(MakeLedger(waiting), kst_client::zovuz::ProfileFolder());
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
BENCHMARK(BM_PlainWaitingSelect)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PlainWaitingSelectOfTen(benchmark::State& state) {
  PlainSelect(state, "AND r.AMOUNT >= ? AND r.AMOUNT <= ?", 10);
}
BENCHMARK(BM_PlainWaitingSelectOfTen)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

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
