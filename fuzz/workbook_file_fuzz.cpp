// Workbook files from outside (imported .xls / .xlsx), as the spreadsheet
// program's stand-in reads them. The first byte chooses: even, an .xlsx
// file read from its bytes (an enciphered one deciphered first, with the
// password "fuzz"); 1 in its last two bits, the answer that the .xls
// reader's own process sends back, which the program takes only when it
// holds; 3, an .xls file's workbook stream, its BIFF8 records, as that
// process reads them (and the workbook read, written again as an .xls,
// reads back). A workbook read keeps to the program's limits; one
// that is refused is left as it was, with a reason; a workbook read or an
// answer taken is written again the same way. The limits include the text
// of all the cells, however many name one shared string.
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/excel/cell_values.h"
#include "platform/excel/workbook_cipher.h"
#include "platform/excel/workbook_files.h"

namespace {

void CheckLimits(const kst::excel::Workbook& book) {
  FUZZ_CHECK(!book.sheets.empty());
  std::size_t cells = 0, text = 0;
  for (const kst::excel::Worksheet& sheet : book.sheets) {
    cells += sheet.cells.size();
    for (const auto& [at, cell] : sheet.cells) {
      FUZZ_CHECK(at.first >= 1 && at.first <= kst::excel::kMaxRows);
      FUZZ_CHECK(at.second >= 1 && at.second <= kst::excel::kMaxColumns);
      FUZZ_CHECK(cell.text.size() <= kst::excel::kMaxCellText);
      if (cell.kind == kst::excel::Cell::Kind::Text) text += cell.text.size();
    }
  }
  FUZZ_CHECK(cells <= kst::excel::kMaxCellsRead);
  FUZZ_CHECK(text <= kst::excel::kMaxTextRead);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst_fuzz::Input input(data, size);
  const std::uint8_t choice = input.Byte();
  const std::string bytes = input.Rest();
  kst::excel::Workbook book;
  book.full_name = "kept";
  std::string error;
  if ((choice & 3) == 3) {
    const bool ok = kst::excel::ReadXlsStream(bytes, book, error);
    FUZZ_CHECK(book.full_name == "kept");
    FUZZ_CHECK(ok ? error.empty() : (!error.empty() && book.sheets.empty()));
    if (!ok) return 0;
    CheckLimits(book);
    kst::excel::Workbook again;
    std::string refusal;
    FUZZ_CHECK(kst::excel::DecodeXlsAnswer(kst::excel::EncodeXlsAnswer(true, "", book), again, refusal));
    FUZZ_CHECK(refusal.empty() && again.sheets.size() == book.sheets.size());
    for (std::size_t s = 0; s < book.sheets.size(); ++s)
      FUZZ_CHECK(again.sheets[s].cells.size() == book.sheets[s].cells.size());
    // Written again as an .xls, it reads back: every valued cell, its text.
    std::string stream;
    FUZZ_CHECK(kst::excel::XlsStream(book, stream, error));
    kst::excel::Workbook back;
    FUZZ_CHECK(kst::excel::ReadXlsStream(stream, back, error));
    FUZZ_CHECK(back.sheets.size() == book.sheets.size());
    for (std::size_t s = 0; s < book.sheets.size(); ++s)
      for (const auto& [at, cell] : book.sheets[s].cells) {
        if (cell.kind == kst::excel::Cell::Kind::Empty) continue;
        const kst::excel::Cell* read = back.sheets[s].Find(at.first, at.second);
        FUZZ_CHECK(read && read->kind == cell.kind && read->text == cell.text);
      }
    return 0;
  }
  if (!(choice & 1)) {
    std::string workbook = bytes;
    if (kst::excel::IsEnciphered(bytes)) {
      std::optional<kst::excel::WorkbookKey> key;
      const bool deciphered = kst::excel::Decipher(bytes, "fuzz", workbook, key, error);
      FUZZ_CHECK(deciphered == key.has_value());
      if (!deciphered) return 0;
    }
    const bool ok = kst::excel::ReadXlsx(workbook, book, error);
    FUZZ_CHECK(book.full_name == "kept");
    FUZZ_CHECK(ok ? error.empty() : (!error.empty() && book.sheets.empty()));
    if (ok) CheckLimits(book);
    // Read with its rows packed, the workbook holds the same cells, found
    // where they were.
    kst::excel::Workbook packed;
    std::string packed_error;
    FUZZ_CHECK(kst::excel::ReadXlsx(workbook, packed, packed_error, true) == ok && packed_error == error);
    for (std::size_t s = 0; ok && s < book.sheets.size(); ++s) {
      std::size_t kept = 0;
      packed.sheets[s].ForEachCell([&](int, int, const kst::excel::Cell&) { ++kept; });
      FUZZ_CHECK(kept == book.sheets[s].cells.size());
      for (const auto& [at, cell] : book.sheets[s].cells) {
        const kst::excel::Cell* read = packed.sheets[s].Find(at.first, at.second);
        FUZZ_CHECK(read && read->kind == cell.kind && read->text == cell.text && read->formula == cell.formula &&
                   read->number_format == cell.number_format);
      }
    }
    return 0;
  }
  const bool taken = kst::excel::DecodeXlsAnswer(bytes, book, error);
  if (!taken || !error.empty()) {
    FUZZ_CHECK(book.sheets.empty());
    return 0;
  }
  CheckLimits(book);
  // An error value the answer gives is one the program has a code for.
  for (const kst::excel::Worksheet& sheet : book.sheets)
    for (const auto& [at, cell] : sheet.cells)
      if (cell.kind == kst::excel::Cell::Kind::Error)
        FUZZ_CHECK(kst::excel::ErrorText(kst::excel::ErrorCode(cell.text)) == cell.text);
  kst::excel::Workbook again;
  std::string refusal;
  FUZZ_CHECK(kst::excel::DecodeXlsAnswer(kst::excel::EncodeXlsAnswer(true, "", book), again, refusal));
  FUZZ_CHECK(refusal.empty() && again.sheets.size() == book.sheets.size());
  for (std::size_t s = 0; s < book.sheets.size(); ++s) FUZZ_CHECK(again.sheets[s].cells.size() == book.sheets[s].cells.size());
  return 0;
}
