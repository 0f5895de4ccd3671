// Test support: a workbook of texts and numbers, written as an .xlsx file
// by the spreadsheet stand-in's own writer, so that a reader of workbooks
// can be given what a user's file holds: any Unicode text, any number. And
// an .xlsx archive of XML parts as they are given, for what that writer
// never writes (formats by number, error values, formulas without a value,
// phonetic readings). A test that uses it links libzip.
#pragma once

#include <zip.h>

#include <cstdio>
#include <fstream>
#include <map>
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

// The archive of the parts (name -> bytes), as its bytes.
inline std::string ZipParts(const std::map<std::string, std::string>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(out);
  zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  for (const auto& [name, text] : parts) {
    zip_source_t* s = zip_source_buffer(z, text.data(), text.size(), 0);
    zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
  }
  zip_close(z);
  zip_source_open(out);
  zip_source_seek(out, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(out);
  zip_source_seek(out, 0, SEEK_SET);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(out);
  zip_source_free(out);
  zip_error_fini(&error);
  return bytes;
}

// A one-sheet workbook file of the sheet's <sheetData> content, its shared
// strings' <si> items, its styles part (empty: none) and what its workbook
// part holds after the sheets (a <calcPr>).
inline void WriteWorkbookXml(const std::string& path, const std::string& sheetData, const std::string& sharedItems = "",
                             const std::string& styles = "", const std::string& workbookRest = "") {
  std::map<std::string, std::string> parts{
      {"xl/workbook.xml",
       "<workbook xmlns:r='r'><sheets><sheet name='S' r:id='rId1'/></sheets>" + workbookRest + "</workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id='rId1' Target='worksheets/sheet1.xml'/></Relationships>"},
      {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"}};
  if (!sharedItems.empty()) parts["xl/sharedStrings.xml"] = "<sst>" + sharedItems + "</sst>";
  if (!styles.empty()) parts["xl/styles.xml"] = styles;
  std::ofstream(path, std::ios::binary) << ZipParts(parts);
}

}  // namespace kst_test
