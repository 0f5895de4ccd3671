// The duplicate check of an import of 20,000 payees with duplicates among
// them, next to the walk of the accepted rows for every row, in the same run;
// and the merge of a payee file into a book (5,000 payees and 20,000 rows,
// then twice and four times as many), next to the reading of the merge that
// walks the pool of payees for every row.
#include <benchmark/benchmark.h>

#include <set>
#include <string>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "hk/services/hk_payee_records.h"
#include "hk/services/hk_record_format.h"
#include "host/common_message_text.h"
#include "tests/host_services_support.h"

namespace {

constexpr int kRows = 20000;

void BindLanguage() {
  kst_test::BindHostServicesAndLanguage();
  kst_client::txr::SetMessage(936, "QVPY132", "Same payee as %1");
}

// Every tenth row repeats an earlier payee under a number of its own.
QVPropertyVector Import() {
  QVPropertyVector rows;
  for (int i = 0; i < kRows; ++i) {
    const int payee = i % 10 == 9 ? i / 2 : i;
    rows.push_back(QVProperty{{"CRTSQN", "IMP" + std::to_string(i)},
                              {"CRTACC", std::to_string(812300000000LL + payee)},
                              {"CRTNDR", std::string("PAYEE ").append(std::to_string(payee))},
                              {"BNKNDR", "HSBC, HKD"},
                              {"C_BNKTYP", "LOCAL"}});
  }
  return rows;
}

void BM_ImportDuplicates(benchmark::State& state) {
  BindLanguage();
  const QVPropertyVector import = Import();
  for (auto _ : state) {
    QVPropertyVector rows = import;
    HKCommon::CheckImportedPayeeDuplicates(rows);
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportDuplicates)->Unit(benchmark::kMillisecond);

void BM_ImportDuplicatesLinear(benchmark::State& state) {
  BindLanguage();
  const QVPropertyVector import = Import();
  for (auto _ : state) {
    QVPropertyVector rows = import, accepted;
    for (QVProperty& row : rows) {
      const std::int32_t at = accepted.FindByFields("CRTACC,CRTNDR,BNKNDR,C_BNKTYP", row);
      if (at >= 0)
        row["ERRMSG"] = Common::GetMessageText("QVPY132  ;" + accepted[at].GetValue("CRTSQN"), true);
      else
        accepted.push_back(row);
    }
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportDuplicatesLinear)->Unit(benchmark::kMillisecond)->Iterations(1);

// The merge: a book of numbered payees, and a file of rows of which every
// tenth takes a number of the book and every tenth repeats a payee of it.
void BindBankTypes() {
  BindLanguage();
  kst_client::txr::SetMessage(936, "QVPY131", "Number taken");
  kst_client::kv::Data().SetIni("SYS:PROP:SYSPARAM",
                                "[BANKTYPE]\r\n0=LOCAL\r\n1=MAINLAND\r\n2=OTHER\r\n[PBCCYNBR]\r\n21=HKD\r\n");
}

QVProperty StoredPayee(int i) {
  return QVProperty{{"CRTSQN", std::string("B").append(std::to_string(i))},
                    {"CRTACC", std::to_string(700000000LL + i)},
                    {"CRTNDR", std::string("PAYEE ").append(std::to_string(i))},
                    {"C_BNKNDR", "HSBC, 21"},
                    {"BNKTYP", "0"}};
}

QVPropertyVector PayeeFile(int rows, int book) {
  QVPropertyVector file;
  for (int i = 0; i < rows; ++i) {
    const bool taken = i % 10 == 3, repeat = i % 10 == 7;
    const int payee = repeat ? i % book : book + i;
    file.push_back(QVProperty{{"CRTSQN", std::string(taken ? "B" : "F").append(std::to_string(taken ? i % book : i))},
                              {"CRTACC", std::to_string(700000000LL + payee)},
                              {"CRTNDR", std::string("PAYEE ").append(std::to_string(payee))},
                              {"BNKNDR", "HSBC, HKD"},
                              {"C_BNKTYP", "LOCAL"}});
  }
  return file;
}

QVPropertyVector Book(int size) {
  QVPropertyVector book;
  for (int i = 0; i < size; ++i) book.push_back(StoredPayee(i));
  return book;
}

void BM_MergeImportedPayees(benchmark::State& state) {
  BindBankTypes();
  const QVPropertyVector book = Book(static_cast<int>(state.range(0)));
  const QVPropertyVector file = PayeeFile(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QVPropertyVector merged = book, rejected;
    HKCommon::MergeImportedPayees(merged, file, rejected);
    benchmark::DoNotOptimize(merged);
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_MergeImportedPayees)
    ->Args({5000, 20000})
    ->Args({10000, 40000})
    ->Args({20000, 80000})
    ->Unit(benchmark::kMillisecond);

// The merge read step by step: every row formatted and looked for among the
// numbers, then in the pool of payees from its start.
void BM_MergeImportedPayeesLinear(benchmark::State& state) {
  BindBankTypes();
  const QVPropertyVector book = Book(static_cast<int>(state.range(0)));
  const QVPropertyVector file = PayeeFile(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QVPropertyVector merged = book, rejected, pool = book;
    std::set<std::string> numbers;
    for (const QVProperty& payee : book) numbers.insert(payee.GetValue("CRTSQN"));
    for (const QVProperty& row : file) {
      QVProperty r = row;
      HKCommon::DropOuterBlanks(r);
      HKCommon::FormatRecord(r);
      QVProperty p;
      for (const char* field : {"CRTSQN", "CRTACC", "CRTNDR", "AGNNDR", "BNKTYP", "C_BNKNDR"})
        if (r.ContainsKey(field)) p[field] = r.GetValue(field);
      if (!numbers.insert(p.GetValue("CRTSQN")).second) {
        p["ERRMSG"] = Common::GetMessageText("QVPY131", true);
        rejected.push_back(p);
        continue;
      }
      const QVString unkept = HKCommon::FieldNotKeptAsIs(p);
      if (!unkept.empty()) {
        p["ERRMSG"] = Common::GetMessageText(HKCommon::NotKeptAsIs(unkept), true);
        rejected.push_back(p);
        continue;
      }
      const std::int32_t at = pool.FindByFields("CRTACC,CRTNDR,C_BNKNDR,BNKTYP", p);
      if (at >= 0) {
        p["ERRMSG"] = Common::GetMessageText("QVPY132  ;" + pool[at].GetValue("CRTSQN"), true);
        rejected.push_back(p);
        continue;
      }
      pool.push_back(p);
      merged.push_back(p);
    }
    benchmark::DoNotOptimize(merged);
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_MergeImportedPayeesLinear)->Args({5000, 20000})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
