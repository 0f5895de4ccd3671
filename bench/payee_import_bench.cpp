// The duplicate check of an import of 20,000 payees with duplicates among
// them, next to the walk of the accepted rows for every row, in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "hk/services/hk_payee_records.h"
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
                              {"CRTNDR", "PAYEE " + std::to_string(payee)},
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

}  // namespace
