// The encoding decision of a payee text file without a byte-order mark, over
// a list of 50,000 payees in GBK (people and companies with their addresses
// and banks, tests/payee_lists.h): the file read into records under 936
// with English titles, which tell no code page, beside the same file with
// Chinese titles, whose title line tells its own; then the decision alone
// over the rows (TextEncoding::Weigh) beside their parse into cells
// (CSV::ParseRows), which every read makes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_encoding.h"
#include "documents/csv.h"
#include "documents/qv_file_tool.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/win32/code_pages.h"
#include "tests/host_services_support.h"
#include "tests/payee_lists.h"

namespace {

constexpr std::size_t kPayees = 50000;

const std::vector<kst_test::PayeeLine>& Lines() {
  static const std::vector<kst_test::PayeeLine> lines =
      kst_test::PayeeLists(72).List(kst_test::Script::kSimplified, kPayees);
  return lines;
}

std::string FileOf(const std::vector<std::u16string>& titles, const char* name) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kst_bench_" + std::to_string(::getpid()) + "_" + name + ".txt");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << kst_test::PayeeFileText(titles, 936, Lines(), 936);
  return path.string();
}

void Import(benchmark::State& state, const std::string& file) {
  kst_test::BindHostServicesAndLanguage();
  kst::desktop::CurrentSettings().ansi_code_page = 936;
  // Each field by its English and its simplified title.
  std::string mappings;
  const char* fields[] = {"CRTSQN", "CRTACC", "CRTNDR", "BNKNDR", "AGNNDR", "C_BNKTYP"};
  for (std::size_t i = 0; i < std::size(fields); ++i)
    mappings += std::string(i ? "," : "") + fields[i] + "|" +
                kst::win32::FromWide(936, kst_test::kEnglishPayeeTitles[i]) + "|" +
                kst::win32::FromWide(936, kst_test::kSimplifiedPayeeTitles[i]);
  auto read = [&] {
    QVPropertyVector records;
    QVProperty parameters{{"_File", file}, {"_FieldMappings", mappings}};
    if (!QVFileTool::Import(records, parameters, false) || records.size() != kPayees ||
        records.back().GetValue("CRTNDR") != kst::win32::FromWide(936, Lines().back().nameAndAddress))
      state.SkipWithError("the file was not read as written");
    benchmark::DoNotOptimize(records.data());
  };
  // Once before: the file in the page cache, the lists of characters made.
  read();
  for (auto _ : state) read();
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPayees));
  std::filesystem::remove(file);
}

void BM_TextFileEnglishTitles(benchmark::State& state) {
  Import(state, FileOf(kst_test::kEnglishPayeeTitles, "english"));
}
BENCHMARK(BM_TextFileEnglishTitles)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TextFileChineseTitles(benchmark::State& state) {
  Import(state, FileOf(kst_test::kSimplifiedPayeeTitles, "chinese"));
}
BENCHMARK(BM_TextFileChineseTitles)->Unit(benchmark::kMillisecond)->Iterations(5);

// The rows as the reader hands them to the decision.
const std::string& Text() {
  static const std::string text = kst_test::PayeeFileText(kst_test::kEnglishPayeeTitles, 936, Lines(), 936);
  return text;
}

void BM_WeighRows(benchmark::State& state) {
  kst::desktop::CurrentSettings().ansi_code_page = 936;
  QVStringVector2D rows;
  std::vector<std::string_view> written;
  CSV::ParseRows(rows, Text(), 936, nullptr, &written);
  const UINT pages[] = {936, 950, CP_UTF8};
  for (auto _ : state) {
    const TextEncoding::Verdict verdict = TextEncoding::Weigh(written, pages);
    if (verdict.codePage != 936) state.SkipWithError("not GBK");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPayees));
}
BENCHMARK(BM_WeighRows)->Unit(benchmark::kMillisecond);

void BM_ParseRows(benchmark::State& state) {
  for (auto _ : state) {
    QVStringVector2D rows;
    std::vector<std::string_view> written;
    CSV::ParseRows(rows, Text(), 936, nullptr, &written);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPayees));
}
BENCHMARK(BM_ParseRows)->Unit(benchmark::kMillisecond);

}  // namespace
