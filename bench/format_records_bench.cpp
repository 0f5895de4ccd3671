// The display formatter over 20,000 payee records, next to the same work with
// the host's code-table answers memoised, in the same run: the difference is
// what asking the host services library at every lookup costs.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <tuple>

#include "client/kv/kv.h"
#include "core/chinese_literal.h"
#include "hk/services/hk_display_conversions.h"
#include "hk/services/hk_record_format.h"
#include "host/sys_command.h"
#include "tests/host_services_support.h"

namespace {

constexpr int kPayees = 20000;

// Binds the host services and the language, then stores the three code tables the payee records
// look up. Each code that Payees puts into a record has an entry here, so every lookup finds its
// value.
void BindTables() {
  kst_test::BindHostServicesAndLanguage();
  auto& data = kst_client::kv::Data();
  data.SetIni("SYS:PROP:NEWHOSTPARAM", "[SYCCYNBR]\r\n21=" + GBK("港币") + "\r\n32=" + GBK("美元") + "\r\n");
  data.SetIni("SYS:PROP:SYSPARAM", "[BANKTYPE]\r\n0=" + GBK("香港本地银行") + "\r\n[PBCCYNBR]\r\n21=" +
                                       GBK("港币") + "\r\n32=" + GBK("美元") + "\r\n");
  data.SetIni("SYS:PROP:HOSTPARAM", "[NCCHGTYP]\r\nOUR=OUR\r\nBEN=BEN\r\n");
}

// Records alternate by index. An odd i gets currency 21 and a bank line ending in the name that
// table gives for 21; an even i gets 32. CHGTYP is BEN when i is a multiple of 3. For example, i =
// 3 gives 21 and BEN.
QVPropertyVector Payees() {
  QVPropertyVector payees;
  for (int i = 0; i < kPayees; ++i)
    payees.push_back(QVProperty{{"CRTSQN", "ZRK" + std::to_string(1000000 + i)},
                                {"CRTACC", std::to_string(812300000000LL + i)},
                                {"CRTNDR", "PAYEE " + std::to_string(i)},
                                {"BNKNDR", "HSBC, " + (i % 2 ? GBK("港币") : GBK("美元"))},
                                {"BNKTYP", "0"},
                                {"CCYNBR", i % 2 ? "21" : "32"},
                                {"CHGTYP", i % 3 ? "OUR" : "BEN"}});
  return payees;
}

void BM_FormatRecords(benchmark::State& state) {
  BindTables();
  const QVPropertyVector payees = Payees();
  for (auto _ : state) {
    // The copy is made inside the timed loop so that each pass formats unformatted records. Both
    // benchmarks pay for this copy, so it drops out of the difference.
    QVPropertyVector records = payees;
    HKCommon::FormatRecords(records);
    benchmark::DoNotOptimize(records);
  }
  // Counting 20,000 items per iteration makes the reported rate a rate per record.
  state.SetItemsProcessed(state.iterations() * kPayees);
}
BENCHMARK(BM_FormatRecords)->Unit(benchmark::kMillisecond);

// The lookups a payee record needs, each answered once by the host and then
// from memory; the steps without lookups run as the formatter runs them.
void BM_FormatRecordsMemoised(benchmark::State& state) {
  BindTables();
  const QVPropertyVector payees = Payees();
  // Both caches are keyed by table, section and code or text. Across all 20,000 records, values
  // holds at most five entries (two currencies, two charge types and one bank type), and keys
  // holds two.
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values, keys;
  auto value = [&](const char* table, const char* section, const std::string& code) -> const std::string& {
    // try_emplace inserts an empty string only the first time a key is seen, and added says when
    // the host must be asked. The returned reference stays valid because std::map never moves its
    // nodes.
    auto [it, added] = values.try_emplace({table, section, code});
    if (added) it->second = SysCommand::GetIniValue(table, section, code);
    return it->second;
  };
  auto key = [&](const char* table, const char* section, const std::string& text) -> const std::string& {
    auto [it, added] = keys.try_emplace({table, section, text});
    if (added) it->second = SysCommand::GetIniKey(table, section, text);
    return it->second;
  };
  for (auto _ : state) {
    QVPropertyVector records = payees;
    for (QVProperty& r : records) {
      DataHandler::FormatAmounts(r, "APPAMT; CRTAMT; INTAMT; AMTAMT; ONLBLV");
      HKCommon::FormatRates(r, "BUYRAT; SELRAT; CURRAT");
      r["C_CCYNBR"] = value("SYS:PROP:NEWHOSTPARAM", "SYCCYNBR", r["CCYNBR"]);
      r["C_CHGTYP"] = value("SYS:PROP:HOSTPARAM", "NCCHGTYP", r["CHGTYP"]);
      r["C_BNKTYP"] = value("SYS:PROP:SYSPARAM", "BANKTYPE", r["BNKTYP"]);
      const std::string& line = r["BNKNDR"];
      // find_last_of matches the last comma or space, not the two-character pair. In "HSBC, name",
      // p is 5, so "HSBC, " is kept and "name" is looked up. With neither character present, npos
      // + 1 wraps to 0 and the whole line is looked up.
      const size_t p = line.find_last_of(", ");
      r["C_BNKNDR"] = line.substr(0, p + 1) + key("SYS:PROP:SYSPARAM", "PBCCYNBR", line.substr(p + 1));
    }
    benchmark::DoNotOptimize(records);
  }
  state.SetItemsProcessed(state.iterations() * kPayees);
}
BENCHMARK(BM_FormatRecordsMemoised)->Unit(benchmark::kMillisecond);

}  // namespace
