// Test support: a workbook of texts and numbers, written as an .xlsx file
// by the spreadsheet stand-in's own writer, so that a reader of workbooks
// can be given what a user's file holds: any Unicode text, any number.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/excel/workbook_files.h"

namespace kst_test {

using WorkbookCell = std::variant<std::u16string, double>;

// The rows on the first sheet from its first row and column; an empty text
// leaves its cell empty. False, with the writer's reason, when not written.
inline bool WriteWorkbook(const std::string& path, const std::vector<std::vector<WorkbookCell>>& rows,
                          std::string& error) {
  kst::excel::Workbook book;
  book.sheets.emplace_back();
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const WorkbookCell& value = rows[r][c];
      if (const auto* text = std::get_if<std::u16string>(&value); text && text->empty()) continue;
      kst::excel::Cell& cell = book.sheets[0].At(static_cast<int>(r + 1), static_cast<int>(c + 1));
      if (const auto* text = std::get_if<std::u16string>(&value)) {
        cell.kind = kst::excel::Cell::Kind::Text;
        cell.text = *text;
      } else {
        cell.kind = kst::excel::Cell::Kind::Number;
        cell.number = std::get<double>(value);
      }
    }
  return kst::excel::WriteWorkbookFile(path, book, error);
}

}  // namespace kst_test
