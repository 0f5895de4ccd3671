// Expanding an approval-history page: 1,000 and 10,000 steps through the
// page language (IE::BuildMultiRowPage), next to a plain string append of the
// same labels and values. The time per row should stay flat from 1,000 to
// 10,000 rows (about x10 time for x10 rows), and the ratio to the append is
// the cost of the language and the escaping.
#include <benchmark/benchmark.h>

#include <string>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "documents/ie_page_template.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "platform/win32/libraries.h"

namespace {

const char kTemplate[] =
    "<font style=\"font:12px Tahoma\"><%VP%><b>{QVMF132}</b>$LGNNAM$<br><b>{QVMF133}</b>$USRNAM$<br><b>{QVMF134}"
    "</b>$C_USRREL$<br><b>{QVMF135}</b>$C_OPRDAT$<br><b>{QVMF136}</b>$C_OPRCHN$<br><b>{QVMF137}</b>$OPRALS$<br><b>"
    "{QVMF701}</b>$GRTDSP$<br><b>{QVMF138}</b>$OPRNAR$<br><hr><%VP:END%></font>";
const char* const kFields[] = {"LGNNAM", "USRNAM", "C_USRREL", "C_OPRDAT", "C_OPRCHN", "OPRALS", "GRTDSP", "OPRNAR"};

void BindOnce() {
  static const bool bound = [] {
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
    kst_client::txr::Register();
    EasyCom::LoadTxr("txr.dll");
    kst_client::txr::SetCharset(936);
    return true;
  }();
  (void)bound;
}

QVPropertyVector Rows(int count) {
  QVPropertyVector rows;
  for (int i = 0; i < count; ++i) {
    QVProperty row;
    for (const char* field : kFields) row[field] = std::string(field) + " " + std::to_string(i) + " & <note>";
    rows.push_back(row);
  }
  return rows;
}

void PageTemplate_ApprovalHistory(benchmark::State& state) {
  BindOnce();
  const QVPropertyVector rows = Rows(static_cast<int>(state.range(0)));
  const QVProperty header{{"_format", kTemplate}};
  for (auto _ : state) benchmark::DoNotOptimize(IE::BuildMultiRowPage(header, rows));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(PageTemplate_ApprovalHistory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The peer: the same labels and values appended, nothing looked up or escaped.
void PageTemplate_PlainAppend(benchmark::State& state) {
  const QVPropertyVector rows = Rows(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string page = "<font style=\"font:12px Tahoma\">";
    for (const QVProperty& row : rows) {
      for (const char* field : kFields) page += "<b>label</b>" + row.GetValue(field) + "<br>";
      page += "<hr>";
    }
    page += "</font>";
    benchmark::DoNotOptimize(page);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(PageTemplate_PlainAppend)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
