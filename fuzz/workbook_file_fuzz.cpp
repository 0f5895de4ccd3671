// Workbook files from outside (imported .xls / .xlsx), read by the
// spreadsheet program's stand-in: the first byte chooses the reader (even:
// .xlsx from the bytes, odd: .xls from a file), the rest is the file. A
// workbook read keeps to the program's limits; one that is refused is left
// as it was.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/excel/workbook_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst_fuzz::Input input(data, size);
  const bool xls = input.Byte() & 1;
  const std::string bytes = input.Rest();
  kst::excel::Workbook book;
  book.full_name = "kept";
  std::string error;
  bool ok = false;
  if (xls) {
    const std::string path = kst_fuzz::FreshScratchFolder() + "/in.xls";
    kst_fuzz::WriteFile(path, bytes);
    ok = kst::excel::ReadXls(path, book, error);
  } else {
    ok = kst::excel::ReadXlsx(bytes, book, error);
  }
  FUZZ_CHECK(book.full_name == "kept");
  if (!ok) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(book.sheets.empty());
    return 0;
  }
  FUZZ_CHECK(!book.sheets.empty());
  std::size_t cells = 0;
  for (const kst::excel::Worksheet& sheet : book.sheets) {
    cells += sheet.cells.size();
    for (const auto& [at, cell] : sheet.cells) {
      FUZZ_CHECK(at.first >= 1 && at.first <= kst::excel::kMaxRows);
      FUZZ_CHECK(at.second >= 1 && at.second <= kst::excel::kMaxColumns);
      FUZZ_CHECK(cell.text.size() <= kst::excel::kMaxCellText);
    }
  }
  FUZZ_CHECK(cells <= kst::excel::kMaxCellsRead);
  return 0;
}
