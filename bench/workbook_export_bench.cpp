// A payee book of 50,000 rows x 6 cells (names and addresses in GBK)
// exported as a workbook: Excelapp::ExportTable through the spreadsheet
// program's stand-in (automation, its workbook in memory, the .xlsx file
// written by libxlsxwriter), next to the peer a user would pick,
// libxlsxwriter called directly to write the same cells in the same places
// with the same text format, each GBK text converted to UTF-8 with ICU. Both
// write a file of their own in the temporary folder.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/payee_table.h"
#include "core/chinese_literal.h"
#include "documents/excelapp.h"
#include "platform/com/class_factories.h"
#include "platform/excel/excel_application.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 50000;

const QVStringVector2D& Table() {
  static const QVStringVector2D table =
      PayeeTable(kRows, {GBK("收款人名称及地址"), GBK("香港中环德辅道中"), GBK("银行代理行"),
                         "Harbour Trading Co., Ltd.", "Flat 3, Sea View", "Central, Hong Kong"});
  return table;
}

std::string TempPath(const std::string& name) {
  return (fs::temp_directory_path() / (name + std::to_string(::getpid()) + ".xlsx")).string();
}

void BM_WorkbookExport(benchmark::State& state) {
  const QVStringVector2D& table = Table();
  CoInitialize(nullptr);
  const std::string path = TempPath("kst_export_bench_");
  for (auto _ : state) {
    kst::excel::ClearCalls();
    Excelapp::ExportTable(path, table, "", QVProperty());
  }
  kst::excel::ClearCalls();
  CoUninitialize();
  fs::remove(path);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The same file written directly: the header on row 2 in the default
// format, the rows below it as text ("@"), as ExportTable places them.
void BM_LibxlsxwriterExport(benchmark::State& state) {
  const QVStringVector2D& table = Table();
  const std::string path = TempPath("kst_export_bench_peer_");
  UErrorCode status = U_ZERO_ERROR;
  UConverter* gbk = ucnv_open("windows-936-2000", &status);
  std::vector<UChar> wide;
  std::string utf8;
  for (auto _ : state) {
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* text = workbook_add_format(book);
    format_set_num_format(text, "@");
    for (std::size_t r = 0; r < table.size(); ++r) {
      for (std::size_t c = 0; c < table[r].size(); ++c) {
        const QVString& cell = table[r][c];
        wide.resize(cell.size() + 1);
        status = U_ZERO_ERROR;
        const int32_t units = ucnv_toUChars(gbk, wide.data(), static_cast<int32_t>(wide.size()), cell.data(),
                                            static_cast<int32_t>(cell.size()), &status);
        utf8.resize(static_cast<std::size_t>(units) * 3 + 1);
        int32_t bytes = 0;
        status = U_ZERO_ERROR;
        u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &bytes, wide.data(), units, &status);
        utf8.resize(static_cast<std::size_t>(bytes));
        worksheet_write_string(sheet, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c), utf8.c_str(),
                               r == 0 ? nullptr : text);
      }
    }
    if (workbook_close(book) != LXW_NO_ERROR) state.SkipWithError("libxlsxwriter failed");
  }
  ucnv_close(gbk);
  fs::remove(path);
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_WorkbookExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LibxlsxwriterExport)->Unit(benchmark::kMillisecond)->Iterations(3);
