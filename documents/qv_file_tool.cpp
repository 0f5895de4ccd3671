#include "documents/qv_file_tool.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

#include "core/byte_text.h"
#include "core/chinese_literal.h"
#include "core/kept_characters.h"
#include "core/qv_file.h"
#include "core/record_table.h"
#include "core/t_exception.h"
#include "core/text_encoding.h"
#include "core/utility_charset.h"
#include "core/utility_date.h"
#include "documents/csv.h"
#include "documents/excelapp.h"
#include "documents/qv_translate.h"
#include "host/common_format_file.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/common_module_calls.h"
#include "host/finance.h"
#include "host/sys_info.h"
#include "host/vu_divod.h"
#include "platform/files/native_path.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/files.h"
#include "platform/win32/message_box.h"
#include "platform/win32/registry.h"
#include "platform/win32/system_info.h"

namespace QVFileTool {

namespace {

// The dialogs' file types, in the user's language (the language library's
// name of each text).
QVString SaveFilterXlsx() {
  return Common::GetMappedText(
      GBK("Excel文件(*.xlsx)|*.xlsx|文本文件(*.txt)|*.txt|加密Excel文件(*.xlsx)|*.exlsx|加密文本文件(*.etxt)|*.etxt"));
}
QVString SaveFilterXls() {
  return Common::GetMappedText(
      GBK("Excel文件(*.xls)|*.xls|文本文件(*.txt)|*.txt|加密Excel文件(*.xls)|*.exls|加密文本文件(*.etxt)|*.etxt"));
}
QVString OpenFilterWithOldFormats() {
  return Common::GetMappedText(
      GBK("所有支持的文件(*.xls;*.xlsx;*.txt;*.csv;*.etxt;*.ecsv)|*.xls;*.xlsx;*.txt;*.csv;*.etxt;*.ecsv|"
          "旧格式文件|*.pam;*.apy;*.acl;*.epam;*.eapy;*.eacl|其它格式文件(*.sap)|*.sap"));
}
QVString OpenFilter() {
  return Common::GetMappedText(
      GBK("所有支持的文件(*.xls;*.xlsx;*.txt;*.csv;*.etxt;*.ecsv)|*.xls;*.xlsx;*.txt;*.csv;*.etxt;*.ecsv|"
          "Excel文件(*.xls;*.xlsx)|*.xls;*.xlsx|文本文件(*.txt)|*.txt|加密Excel文件(*.xls;*.xlsx)|*.xls;*.xlsx;*.exls;*.exlsx|"
          "加密文本文件(*.etxt)|*.etxt"));
}

constexpr char kExcel12Key[] = "SOFTWARE\\Microsoft\\Office\\12.0\\Excel\\InstallRoot\\";

// A password from the Common module, wiped when it goes out of scope.
class Password {
 public:
  explicit Password(bool confirm) : text_(Common::InputPassword(confirm, "")) {}
  ~Password() { Common::ClearPassword(text_); }
  Password(const Password&) = delete;
  Password& operator=(const Password&) = delete;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

void RefuseParameters() { Common::ShowErrorBox(GBK("参数不对！"), ""); }

// The reason is the system's when the file itself could not be written; the
// cryptography library gives none.
void ReportUnwritten(const QVString& path, const std::string& reason) {
  Common::ShowErrorBox(Common::GetMessageText("KSTL001", {path, reason}, false), "");
}

// The name the user typed in a save dialog, when it names an enciphered
// file ("x.exls") of a type the dialog does not list and the dialog gave
// it the extension of the type it proposed ("x.exls.xlsx"): written
// enciphered under that name, never as a plain file.
QVString AsTyped(const QVString& chosen) {
  const QVString ext = QVUtil::GetFileExt(chosen);
  if (ext != "XLS" && ext != "XLSX" && ext != "TXT" && ext != "CSV") return chosen;
  const QVString typed = chosen.SubString(0, chosen.size() - ext.size() - 1);
  const QVString typedExt = QVUtil::GetFileExt(typed);
  const bool enciphered = typedExt == "EXLS" || typedExt == "EXLSX" || typedExt == "ETXT" || typedExt == "ECSV";
  return enciphered && typed.size() > Common::FileNameStart(typed) + typedExt.size() + 1 ? typed : chosen;
}

QVStringVector2D MappingTable(const QVProperty& parameters) {
  QVStringVector2D mappings(parameters.GetValue("_FieldMappings"), "|", ",", false);
  QVTranslate::TranslateTable(mappings);
  return mappings;
}

// The template beside an imported file: the path less its last four
// characters (".xls" or ".csv"; of ".xlsx" the dot stays), but never more
// than the name's extension, then "_template.xlsx", the format the
// program writes it in; a name without an extension is kept whole.
QVString TemplatePathBeside(const QVString& path) {
  constexpr char kTemplate[] = "_template.xlsx";
  // No second byte of a double-byte character is a ".".
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < Common::FileNameStart(path)) return path + kTemplate;
  return path.SubString(0, path.size() - std::min<std::size_t>(4, path.size() - dot)) + kTemplate;
}

bool IsFolder(const QVString& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// What the records lack, told with the template's path: no row at all, or
// the first row without a value in a column the file has (by its row in
// the file, `fileRows`: a record's index counts from 1 where none is
// known); "" when a checked column is in no row, which the general text
// tells.
QVString WhatIsMissing(const QVPropertyVector& records, const std::vector<std::size_t>& fileRows,
                       const QVStringVector& checks, const QVStringVector2D& mappings, const QVString& templatePath) {
  if (records.empty()) return Common::GetMessageText("QVPY143", {templatePath}, true);
  for (const QVString& field : checks) {
    const QVStringVector* titles = nullptr;
    for (const QVStringVector& row : mappings)
      if (!row.empty() && row[0] == field) titles = &row;
    const QVString title = titles != nullptr && titles->size() > 1 ? (*titles)[1] : field;
    bool inFile = false;
    for (const QVProperty& record : records) inFile = inFile || !record.GetValue(field).empty();
    if (!inFile) return Common::GetMessageText("QVPY172", {title, templatePath}, true);
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].GetValue(field).empty())
        return Common::GetMessageText(
            "QVPY144", {std::to_string(i < fileRows.size() ? fileRows[i] : i + 1), title, templatePath}, true);
  }
  return QVString();
}

// A sheet or a text as read, before it becomes records: its rows of cells
// in the system's code page, where each lies in the file (its row or line,
// from 1), and why a row or a cell is not as the file shows it.
struct FileTable {
  using Place = std::pair<std::size_t, std::size_t>;  // row, column
  // The column of a reason that is the row's line.
  static constexpr std::size_t kWholeRow = static_cast<std::size_t>(-1);
  QVStringVector2D rows;
  std::vector<std::size_t> fileRows;
  // A message code, with the line's number for a line.
  std::map<Place, QVString> reasons;
  // The cells whose text the code page cannot hold, as the file holds them.
  std::map<std::pair<std::size_t, std::size_t>, std::u16string> wide;
  // A text: its first line holds the titles, whatever they are; its
  // columns are counted, a sheet's lettered.
  bool titlesFirst = false;
  // Why no row of the file is taken: the text told the user.
  QVString refusal;
  // The clerk cancelled the import when asked how to read the file.
  bool cancelled = false;
  // A workbook's: the name of the sheet read (the one it shows).
  QVString sheet;
};

// The column as the user finds it in the file: a text's counted from 1, a
// sheet's lettered ("A" ... "Z", "AA" ...).
QVString ColumnName(const FileTable& table, std::size_t column) {
  if (table.titlesFirst) return std::to_string(column + 1);
  std::string letters;
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

// The field a title names: the mapping whose field or titles hold it.
const QVStringVector* MappingOf(const QVString& title, const QVStringVector2D& mappings) {
  for (const QVStringVector& mapping : mappings)
    if (!mapping.empty() && !title.empty() && mapping.Contains(title)) return &mapping;
  return nullptr;
}

// The title the export writes for a field's mapping.
const QVString& OwnTitle(const QVStringVector& mapping) { return mapping.size() > 1 ? mapping[1] : mapping[0]; }

QVString OwnTitles(const QVStringVector2D& mappings) {
  QVString titles;
  for (const QVStringVector& mapping : mappings)
    if (!mapping.empty()) titles += (titles.empty() ? "" : ", ") + OwnTitle(mapping);
  return titles;
}

const char* CodeOf(Excelapp::InexactCell::Why why) {
  switch (why) {
    case Excelapp::InexactCell::Why::kCodePage: return "QVPY146";
    case Excelapp::InexactCell::Why::kLongNumber: return "QVPY147";
    case Excelapp::InexactCell::Why::kNotAsShown: return "QVPY148";
    case Excelapp::InexactCell::Why::kHiddenRow: return "QVPY197";
  }
  return "QVPY148";
}

// A workbook protected by a password asks for it, as the spreadsheet
// program does when it opens one. Nothing when the user gives none (the
// import is cancelled) or a wrong one (told).
std::optional<FileTable> ReadWorkbook(const QVString& path) {
  FileTable table;
  std::vector<Excelapp::InexactCell> inexact;
  try {
    Excelapp::ImportSheet(path, table.rows, &inexact, "", &table.sheet);
  } catch (const TException& e) {
    if (e.GetMessage() == "QVFR010") {
      Common::ShowErrorBox("QVFR010", "");
      return std::nullopt;
    }
    if (e.GetMessage() != "QVPY176") throw;
    const Password password(false);
    if (password.text().empty()) return std::nullopt;
    try {
      Excelapp::ImportSheet(path, table.rows, &inexact, password.text(), &table.sheet);
    } catch (const TException& wrong) {
      if (wrong.GetMessage() != "QVPY190") throw;
      Common::ShowErrorBox(GBK("密码错!"), "");
      return std::nullopt;
    }
  }
  for (std::size_t row = 1; row <= table.rows.size(); ++row) table.fileRows.push_back(row);
  for (Excelapp::InexactCell& cell : inexact) {
    table.reasons[{cell.row, cell.column}] = CodeOf(cell.why);
    if (cell.why == Excelapp::InexactCell::Why::kCodePage) table.wide[{cell.row, cell.column}] = std::move(cell.text);
  }
  return table;
}

bool Ascii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The code pages a text file is read in: the system's, the other Chinese
// one (a file written under the other language setting), UTF-8.
std::vector<UINT> TextCodePages() {
  const UINT system = GetACP();
  std::vector<UINT> pages{system};
  if (system == 936) pages.push_back(950);
  if (system == 950) pages.push_back(936);
  pages.push_back(CP_UTF8);
  return pages;
}

// The code page the titles are written in: the one of `pages` in which
// most of the title row's cells beyond ASCII are titles of the import (in
// any of `languages`; without them, the run's own), when one is; else 0.
// ASCII titles read alike in every code page and tell none.
UINT TitlesCodePage(const QVStringVector& cells, const std::vector<UINT>& pages, const QVStringVector2D& mappings,
                    const QVFileTool::OtherLanguages* languages) {
  std::vector<std::size_t> titles(pages.size(), 0);
  for (const QVString& cell : cells) {
    const QVString trimmed = QVUtil::Trim(cell);
    if (Ascii(trimmed)) continue;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      if (!TextEncoding::Readable(pages[p], trimmed)) continue;
      const std::u16string wide = kst::win32::ToWide(pages[p], trimmed);
      if (languages != nullptr && languages->title) {
        if (!languages->title(wide).empty()) ++titles[p];
        continue;
      }
      // The mappings' titles are the run's own, in its code page.
      const QVString own = kst::win32::FromWide(CP_ACP, wide);
      if (kst::win32::ToWide(CP_ACP, own) == wide && MappingOf(own, mappings) != nullptr) ++titles[p];
    }
  }
  const auto most = std::max_element(titles.begin(), titles.end());
  if (*most == 0 || std::count(titles.begin(), titles.end(), *most) > 1) return 0;
  return pages[static_cast<std::size_t>(most - titles.begin())];
}

// A reading of a line as the user's code page shows it: a character it
// lacks in its traditional form under 950, where Big5 has that.
QVString Shown(const std::u16string& reading) {
  QVString shown = kst::win32::FromWide(CP_ACP, reading);
  if (GetACP() == 950 && kst::win32::ToWide(CP_ACP, shown) != reading)
    shown = Charset::GBToBig5(kst::win32::FromWide(936, reading));
  return shown;
}

// A line two code pages read differently as each reads it, from the cell
// where they part, a few characters.
std::pair<QVString, QVString> PartedReadings(UINT firstCodePage, UINT secondCodePage, std::string_view line) {
  constexpr std::size_t kShownCharacters = 24;
  const std::u16string first = kst::win32::ToWide(firstCodePage, line);
  const std::u16string second = kst::win32::ToWide(secondCodePage, line);
  const std::size_t parts = static_cast<std::size_t>(
      std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first - first.begin());
  // The separators are ASCII: where the readings still agree.
  const std::size_t separator = first.find_last_of(u",;\t", parts == 0 ? 0 : parts - 1);
  const std::size_t from = separator == std::u16string::npos || separator >= parts ? 0 : separator + 1;
  auto cut = [&](const std::u16string& reading) {
    const std::u16string part = reading.substr(from, kShownCharacters);
    return Shown(from + kShownCharacters < reading.size() ? part + u"\u2026" : part);
  };
  return {cut(first), cut(second)};
}

// A line the readings part on (`line`, the file's line `fileLine`) as the
// first two read it.
QVString TwoReadings(const TextEncoding::Verdict& verdict, std::string_view line, std::size_t fileLine) {
  const auto [first, second] = PartedReadings(verdict.candidates[0], verdict.candidates[1], line);
  return Common::GetMessageText("QVPY195",
                                {std::to_string(fileLine), TextEncoding::NameOf(verdict.candidates[0]), first,
                                 TextEncoding::NameOf(verdict.candidates[1]), second},
                                true);
}

// A line of a file decided for one Chinese code page (`codePage`) that on
// its own reads as well in the other one (`otherCodePage`) or better: a
// line appended from a file of the other language setting reads as other
// characters of the file's code page as often as not, outweighed by the
// file's other lines. Its reason for the review: the file's line
// (`fileLine`) as each reads it. "" for a line that tells its own code
// page, or reads alike in both.
QVString LineOfEitherCodePage(UINT codePage, UINT otherCodePage, std::string_view line, std::size_t fileLine) {
  if (Ascii(line) || !TextEncoding::Readable(otherCodePage, line)) return QVString();
  const TextEncoding::Price own = TextEncoding::PriceLine(codePage, line);
  const TextEncoding::Price other = TextEncoding::PriceLine(otherCodePage, line);
  if (other.cost > own.cost || other.han <= other.foreign) return QVString();
  if (kst::win32::ToWide(codePage, line) == kst::win32::ToWide(otherCodePage, line)) return QVString();
  auto [first, second] = PartedReadings(codePage, otherCodePage, line);
  // The reason's arguments part at " ;".
  for (QVString* reading : {&first, &second})
    for (std::size_t at = reading->find(" ;"); at != QVString::npos; at = reading->find(" ;", at))
      (*reading)[at + 1] = ',';
  return "KSTR008  ;" + std::to_string(fileLine) + " ;" + TextEncoding::NameOf(codePage) + " ;" + first + " ;" +
         TextEncoding::NameOf(otherCodePage) + " ;" + second;
}

// A text whose lines two encodings read alike well: the clerk chooses,
// shown the lines they part on (a few, from the first) as each reads
// them; Yes, the default, is the first (the user's code page where it is
// one of them), No the second. Nothing when the clerk cancels.
std::optional<UINT> ChosenEncoding(const TextEncoding::Verdict& verdict, const std::vector<std::string_view>& lines,
                                   const std::vector<std::size_t>& fileLines) {
  constexpr std::size_t kShownLines = 5;
  QVString shown;
  std::size_t count = 0;
  for (std::size_t i = verdict.firstDifference; i < lines.size() && count < kShownLines; ++i) {
    if (kst::win32::ToWide(verdict.candidates[0], lines[i]) == kst::win32::ToWide(verdict.candidates[1], lines[i]))
      continue;
    shown += "\r\n" + TwoReadings(verdict, lines[i], fileLines[i]);
    ++count;
  }
  const QVString question = Common::GetMessageText(
      "QVPY194", {TextEncoding::NameOf(verdict.candidates[0]), TextEncoding::NameOf(verdict.candidates[1]), shown}, true);
  switch (Common::ShowMessageBox(question, "QVFR003", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return verdict.candidates[0];
    case IDNO: return verdict.candidates[1];
    default: return std::nullopt;
  }
}

// Where the line of the text's first row ends: at its line break, which
// follows the row as written after blanks alone.
std::size_t FirstLineEnd(std::string_view text, std::string_view firstRow) {
  const std::size_t end = static_cast<std::size_t>(firstRow.data() - text.data()) + firstRow.size();
  const std::size_t lineBreak = text.find_first_of("\r\n", end);
  return lineBreak == std::string_view::npos ? text.size() : lineBreak;
}

// A text file's rows. Its encoding: the one its byte-order mark decides
// (UTF-8, UTF-16LE, UTF-16BE; the mark is no part of its first title),
// for every line; else the title line's is the code page its titles are
// written in (TitlesCodePage), which tells nothing of the rows, and the
// rows' is the one TextEncoding::Weigh decides over TextCodePages from the
// rows alone (from every line where the titles tell none); else none, and
// the file is refused, showing the first line the readings part on as each
// reads it. A line of a file the other lines decide for one Chinese code
// page that reads as well in the other one goes to the review with both
// readings (LineOfEitherCodePage). UTF-16 is read as UTF-8 of the same
// characters. A row whose
// line, as written, is not whole characters of its encoding is refused
// naming the line; a cell read in another code page than the system's is
// narrowed to it.
FileTable ReadText(std::string_view text, const QVStringVector2D& mappings,
                   const QVFileTool::OtherLanguages* languages) {
  FileTable table;
  table.titlesFirst = true;
  const UINT system = GetACP();
  UINT codePage = system;
  const std::optional<TextEncoding::Mark> mark = TextEncoding::MarkOf(text);
  std::string utf16AsUtf8;
  if (mark) {
    text.remove_prefix(mark->length);
    if (mark->codePage != CP_UTF8) {
      utf16AsUtf8 = TextEncoding::Utf8OfUtf16(text, mark->codePage == TextEncoding::kUtf16Be);
      text = utf16AsUtf8;
    }
    codePage = CP_UTF8;
  }
  UINT titlesCodePage = codePage;
  std::vector<std::string_view> written;
  CSV::UnclosedQuote unclosed;
  CSV::ParseRows(table.rows, text, codePage, &table.fileRows, &written, &unclosed);
  if (!mark && !table.rows.empty()) {
    const std::vector<UINT> pages = TextCodePages();
    titlesCodePage = TitlesCodePage(table.rows[0], pages, mappings, languages);
    const std::size_t firstRow = titlesCodePage != 0 ? 1 : 0;
    const std::vector<std::string_view> rows(written.begin() + static_cast<std::ptrdiff_t>(firstRow), written.end());
    TextEncoding::Verdict verdict = TextEncoding::Weigh(rows, pages);
    const bool asked = !verdict.candidates.empty();
    if (asked) {
      const std::vector<std::size_t> lines(table.fileRows.begin() + static_cast<std::ptrdiff_t>(firstRow),
                                           table.fileRows.end());
      const std::optional<UINT> chosen = ChosenEncoding(verdict, rows, lines);
      if (!chosen) {
        table.cancelled = true;
        return table;
      }
      verdict.codePage = *chosen;
    }
    // A line a UTF-8 program appended to a file of a Chinese code page: the
    // file's code page would make other characters of it in silence.
    if (verdict.codePage != CP_UTF8) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (Ascii(rows[i]) || !TextEncoding::Readable(CP_UTF8, rows[i])) continue;
        const TextEncoding::Verdict own = TextEncoding::Weigh({rows[i]}, pages);
        if (own.codePage != CP_UTF8 || !own.candidates.empty()) continue;
        table.refusal = Common::GetMessageText("QVPY196",
                                               {std::to_string(table.fileRows[firstRow + i]), TextEncoding::NameOf(CP_UTF8),
                                                TextEncoding::NameOf(verdict.codePage)},
                                               false);
        return table;
      }
    }
    // Each line the file's other lines alone decide, judged on its own
    // where the clerk was not asked.
    const UINT otherChinese = verdict.codePage == 936 ? 950 : verdict.codePage == 950 ? 936 : 0;
    for (std::size_t i = 0; !asked && otherChinese != 0 && i < rows.size(); ++i) {
      if (!TextEncoding::Readable(verdict.codePage, rows[i])) continue;
      QVString reason = LineOfEitherCodePage(verdict.codePage, otherChinese, rows[i], table.fileRows[firstRow + i]);
      if (!reason.empty())
        table.reasons.emplace(FileTable::Place{firstRow + i, FileTable::kWholeRow}, std::move(reason));
    }
    if (titlesCodePage == 0) titlesCodePage = verdict.codePage;
    if (verdict.codePage != codePage) {
      codePage = verdict.codePage;
      table.rows.clear();
      table.fileRows.clear();
      written.clear();
      CSV::ParseRows(table.rows, text, codePage, &table.fileRows, &written, &unclosed);
    }
    if (titlesCodePage != codePage && !table.rows.empty()) {
      // The title line again, read in its own code page.
      QVStringVector2D titles;
      std::vector<std::size_t> lines;
      std::vector<std::string_view> titlesWritten;
      CSV::ParseRows(titles, text.substr(0, FirstLineEnd(text, written[0])), titlesCodePage, &lines, &titlesWritten);
      if (!titles.empty()) {
        table.rows[0] = std::move(titles.back());
        written[0] = titlesWritten.back();
      }
    }
  }
  // The row of a quote never closed holds its own line alone; the rows it
  // swallowed are not offered.
  if (unclosed.line != 0)
    table.reasons[{table.rows.size() - 1, FileTable::kWholeRow}] =
        "QVPY193  ;" + std::to_string(unclosed.line) + " ;" + std::to_string(unclosed.column);
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const UINT rowCodePage = r == 0 ? titlesCodePage : codePage;
    // Quotes taken away could pair a lead byte with what followed them.
    if (!TextEncoding::Readable(rowCodePage, written[r]))
      table.reasons[{r, FileTable::kWholeRow}] = "QVPY150  ;" + std::to_string(table.fileRows[r]);
    for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
      QVString& cell = table.rows[r][c];
      if (Ascii(cell) || !TextEncoding::Readable(rowCodePage, cell)) continue;
      std::u16string wide = kst::win32::ToWide(rowCodePage, cell);
      // A private-use character (a Hong Kong character Big5 keeps in its
      // own area, a GBK user-defined code) would be stored as a
      // user-defined code, no character on any other machine: in the
      // user's own code page too.
      if (rowCodePage == system) {
        if (KeptCharacters::FirstUnkept(wide, CP_ACP)) {
          table.reasons[{r, c}] = "QVPY146";
          table.wide[{r, c}] = std::move(wide);
        }
        continue;
      }
      QVString narrowed = kst::win32::FromWide(CP_ACP, wide);
      if (KeptCharacters::FirstUnkept(wide, CP_ACP)) {
        table.reasons[{r, c}] = "QVPY146";
        table.wide[{r, c}] = std::move(wide);
      }
      cell = std::move(narrowed);
    }
  }
  return table;
}

// The text without the blanks at its ends: every character Unicode counts
// as white space, the full-width blank (U+3000) and the no-break space
// (U+00A0) among them, as Excel's users type them after a title.
std::u16string WithoutBlanks(std::u16string_view text) {
  auto blank = [](char16_t c) { return u_isUWhiteSpace(c) != 0; };
  const auto first = std::find_if_not(text.begin(), text.end(), blank);
  const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), blank).base();
  return std::u16string(first, last);
}

// The cell as the file holds it, without blanks around it.
std::u16string FileText(const FileTable& table, std::size_t r, std::size_t c) {
  const auto it = table.wide.find({r, c});
  return WithoutBlanks(it != table.wide.end() ? it->second : kst::win32::ToWide(CP_ACP, table.rows[r][c]));
}

// The cell becomes the run's own text, which the code page holds: what was
// found wrong with the file's is no more.
void TakeOwn(FileTable& table, std::size_t r, std::size_t c, const QVString& own) {
  table.rows[r][c] = own;
  table.wide.erase({r, c});
  table.reasons.erase({r, c});
}

// The row's cells as titles: each the run's own title of it where it
// stands for one, else without the blanks around it; one the code page
// cannot hold stays as the file holds it, for its reason.
void TakeOwnTitles(FileTable& table, std::size_t r, const QVFileTool::OtherLanguages* languages) {
  for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
    const std::u16string title = FileText(table, r, c);
    QVString own = languages != nullptr && languages->title ? languages->title(title) : QVString();
    if (own.empty()) {
      own = kst::win32::FromWide(CP_ACP, title);
      if (kst::win32::ToWide(CP_ACP, own) != title) continue;
    }
    if (own != table.rows[r][c] || table.wide.contains({r, c})) TakeOwn(table, r, c, own);
  }
}

// The row of the titles (after their own ones were taken), or none.
// A text's titles are its first line, unless a line of a heading stands
// above them (a title of the list, as a workbook may have too): then the
// first line naming titles of the import is theirs, as in a workbook; a
// text without such a line keeps its first line as titles.
std::optional<std::size_t> TitleRow(FileTable& table, const QVStringVector2D& mappings,
                                    const QVFileTool::OtherLanguages* languages) {
  if (table.titlesFirst && !table.rows.empty()) {
    TakeOwnTitles(table, 0, languages);
    if (mappings.empty() || QVStringVector2D::IsHeaderRow(table.rows[0], mappings)) return 0;
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
      FileTable line;
      line.rows.push_back(table.rows[r]);
      for (const auto& [place, wide] : table.wide)
        if (place.first == r) line.wide[{0, place.second}] = wide;
      TakeOwnTitles(line, 0, languages);
      if (!QVStringVector2D::IsHeaderRow(line.rows[0], mappings)) continue;
      table.rows[r] = std::move(line.rows[0]);
      for (std::size_t c = 0; c < table.rows[r].size(); ++c)
        if (!line.wide.contains({0, c})) {
          table.wide.erase({r, c});
          table.reasons.erase({r, c});
        }
      return r;
    }
    return 0;
  }
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    TakeOwnTitles(table, r, languages);
    if (QVStringVector2D::IsHeaderRow(table.rows[r], mappings)) return r;
  }
  return std::nullopt;
}

// A control character other than a line break (C0: the bytes below the
// blank, which no GBK or Big5 character holds) in a cell below the titles
// sends its row to the review, naming the column: the remittance would
// refuse the payee without saying why. A NUL is the store's to refuse.
void MarkControlCharacters(FileTable& table, std::size_t titleRow) {
  auto control = [](char c) { return c != '\0' && c != '\r' && c != '\n' && static_cast<unsigned char>(c) < 0x20; };
  for (std::size_t r = titleRow + 1; r < table.rows.size(); ++r)
    for (std::size_t c = 0; c < table.rows[r].size(); ++c)
      if (std::any_of(table.rows[r][c].begin(), table.rows[r][c].end(), control))
        table.reasons.emplace(FileTable::Place{r, c}, "QVPY171");
}

void TakeOwnValues(FileTable& table, std::size_t titleRow, const QVStringVector2D& mappings,
                   const QVFileTool::OtherLanguages* languages) {
  if (languages == nullptr || !languages->value || languages->fields.empty()) return;
  // Each column's field.
  const QVStringVector titles = table.rows[titleRow];
  std::vector<QVString> fields(titles.size());
  for (std::size_t c = 0; c < titles.size(); ++c)
    if (const QVStringVector* mapping = MappingOf(QVUtil::Trim(titles[c]), mappings)) fields[c] = (*mapping)[0];
  // The column of each field asked for, in the order asked.
  std::vector<std::pair<const QVString*, std::size_t>> asked;
  for (const QVString& field : languages->fields) {
    const auto column = std::find(fields.begin(), fields.end(), field);
    if (column != fields.end()) asked.emplace_back(&field, static_cast<std::size_t>(column - fields.begin()));
  }
  if (asked.empty()) return;
  // One record for every row, its values written over row by row: the
  // fields of the columns a row lacks are taken out first, so that it
  // holds what a record of the row alone would. Each field's place in it
  // is kept (`places`, one for a field two columns name), so that a row's
  // values are written where they go, not looked up by name again.
  QVProperty row;
  constexpr std::size_t kNoField = static_cast<std::size_t>(-1);
  std::vector<std::size_t> placeOf(fields.size(), kNoField);
  std::vector<std::pair<const QVString*, QVProperty::iterator>> places;
  for (std::size_t c = 0; c < fields.size(); ++c) {
    if (fields[c].empty()) continue;
    const auto same =
        std::find_if(places.begin(), places.end(), [&](const auto& place) { return *place.first == fields[c]; });
    placeOf[c] = static_cast<std::size_t>(same - places.begin());
    if (same == places.end()) places.emplace_back(&fields[c], row.end());
  }
  // A file repeats its values row after row (bank types, banks): a cell's
  // text is read in Unicode once, for the first few hundred texts of it.
  struct Bytes {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  constexpr std::size_t kReadTexts = 512;
  std::unordered_map<std::string, std::u16string, Bytes, std::equal_to<>> read;
  std::u16string unread;
  auto text = [&](std::size_t r, std::size_t c) -> std::u16string_view {
    const QVString& cell = table.rows[r][c];
    const bool own = !table.wide.contains({r, c});
    if (own)
      if (const auto known = read.find(std::string_view(cell)); known != read.end()) return known->second;
    unread = FileText(table, r, c);
    if (own && read.size() < kReadTexts) return read.emplace(cell, std::move(unread)).first->second;
    return unread;
  };
  for (std::size_t r = titleRow + 1; r < table.rows.size(); ++r) {
    QVStringVector& cells = table.rows[r];
    for (std::size_t c = cells.size(); c < fields.size(); ++c) {
      if (placeOf[c] == kNoField) continue;
      QVProperty::iterator& place = places[placeOf[c]].second;
      if (place == row.end()) continue;
      row.erase(place);
      place = row.end();
    }
    for (std::size_t c = 0; c < fields.size() && c < cells.size(); ++c) {
      if (placeOf[c] == kNoField) continue;
      QVProperty::iterator& place = places[placeOf[c]].second;
      if (place == row.end()) place = row.emplace(fields[c], QVString()).first;
      place->second.assign(ByteText::Trim(cells[c]));
    }
    for (const auto& [field, c] : asked) {
      if (c >= cells.size() || ByteText::Trim(cells[c]).empty()) continue;
      const QVString own = languages->value(*field, text(r, c), row);
      if (own.empty() || own == cells[c]) continue;
      TakeOwn(table, r, c, own);
      // The column's field is the one asked: its place is in the row.
      places[placeOf[c]].second->second = own;
    }
  }
}

// The reason of a cell, named by its column's title; a text the code page
// cannot keep names its first such character by its place and code, and
// a private-use one as such.
QVString CellReason(const FileTable& table, const FileTable::Place& place, const QVString& code,
                    const QVString& title) {
  const auto wide = table.wide.find(place);
  if (code != "QVPY146" || wide == table.wide.end()) return Common::GetMessageText(code, {title}, true);
  const std::optional<KeptCharacters::Unkept> unkept = KeptCharacters::FirstUnkept(wide->second, CP_ACP);
  if (!unkept) return Common::GetMessageText(code, {title, "?", "?"}, true);
  return Common::GetMessageText(unkept->privateUse ? "KSTR007" : "QVPY146",
                                {title, std::to_string(unkept->place), KeptCharacters::CodeName(unkept->code)}, true);
}

// Why each record is not as the file holds it, "" when it is: its line's
// bytes, or the first cell of its row (`rows`: the table's row of each
// record, ascending) that is not read as the file shows it, in a column the import
// takes (its title is one of the mappings', or there are none), named by
// that title.
QVStringVector RecordReasons(const FileTable& table, std::size_t titleRow, const std::vector<std::size_t>& rows,
                             const QVStringVector2D& mappings) {
  QVStringVector reasons(rows.size());
  const QVStringVector& titles = table.rows[titleRow];
  // In row order, and in column order within a row (the line last). The
  // records' rows ascend: each reason's record is found by halving.
  for (const auto& [place, code] : table.reasons) {
    const auto record = std::lower_bound(rows.begin(), rows.end(), place.first);
    if (record == rows.end() || *record != place.first) continue;
    QVString& told = reasons[static_cast<std::size_t>(record - rows.begin())];
    // The line's bytes: no cell of it reads as written.
    if (place.second == FileTable::kWholeRow) {
      told = Common::GetMessageText(code, true);
      continue;
    }
    if (!told.empty() || place.second >= titles.size()) continue;
    const QVString title = QVUtil::Trim(titles[place.second]);
    if (!mappings.empty() && MappingOf(title, mappings) == nullptr) continue;
    told = CellReason(table, place, code, title);
  }
  return reasons;
}

// The first title of each checked field none of whose names the titles
// hold (all of them without titles).
QVStringVector LackedTitles(const QVStringVector* titles, const QVStringVector& checks,
                            const QVStringVector2D& mappings) {
  QVStringVector trimmed;
  if (titles != nullptr)
    for (const QVString& title : *titles) trimmed.push_back(QVUtil::Trim(title));
  QVStringVector lacked;
  for (const QVString& field : checks) {
    if (QVUtil::Trim(field).empty()) continue;
    QVStringVector names{field};
    for (const QVStringVector& mapping : mappings)
      if (!mapping.empty() && mapping[0] == field) names = mapping;
    const bool held = std::any_of(names.begin(), names.end(), [&](const QVString& name) {
      return !QVUtil::Trim(name).empty() && trimmed.Contains(QVUtil::Trim(name));
    });
    if (!held) lacked.push_back(names.size() > 1 ? names[1] : names[0]);
  }
  return lacked;
}

// Why the file's columns cannot all be taken, "" when they can: a title
// that names no field of the mappings (named with its column and the
// titles the file may have), a second column of one field, or a value
// below the titles in a column without one. Without mappings every title
// is taken.
QVString ColumnRefusal(const FileTable& table, std::size_t titleRow, const QVStringVector2D& mappings) {
  if (mappings.empty()) return QVString();
  const QVStringVector& titles = table.rows[titleRow];
  std::map<const QVStringVector*, std::size_t> columnOf;
  for (std::size_t c = 0; c < titles.size(); ++c) {
    const QVString title = QVUtil::Trim(titles[c]);
    if (title.empty()) continue;
    const QVStringVector* mapping = MappingOf(title, mappings);
    if (mapping == nullptr)
      return Common::GetMessageText("QVPY160", {ColumnName(table, c), title, OwnTitles(mappings)}, false);
    const auto [first, added] = columnOf.emplace(mapping, c);
    if (!added)
      return Common::GetMessageText(
          "QVPY161", {ColumnName(table, first->second), ColumnName(table, c), OwnTitle(*mapping)}, false);
  }
  // The columns without a title, told once: the cells of the others are
  // not read (a large file's every cell would be brought in from memory).
  std::vector<bool> untitled(titles.size());
  for (std::size_t c = 0; c < titles.size(); ++c) untitled[c] = ByteText::Trim(titles[c]).empty();
  for (std::size_t r = titleRow + 1; r < table.rows.size(); ++r)
    for (std::size_t c = 0; c < table.rows[r].size(); ++c)
      if ((c >= titles.size() || untitled[c]) && !ByteText::Trim(table.rows[r][c]).empty())
        return Common::GetMessageText("QVPY162", {std::to_string(table.fileRows[r]), ColumnName(table, c)}, false);
  return QVString();
}

// The rows of the table from the row after its titles, as records are made
// of them; each one's row in the file and why it is not as the file holds
// it; why its columns cannot all be taken (ColumnRefusal).
void TableToRecords(FileTable& table, const QVStringVector2D& mappings, const QVFileTool::OtherLanguages* languages,
                    RecordRows& imported, std::vector<std::size_t>& fileRows, QVStringVector& reasons,
                    QVStringVector& titles, QVString& refusal) {
  const std::optional<std::size_t> titleRow = TitleRow(table, mappings, languages);
  if (!titleRow) return;
  TakeOwnValues(table, *titleRow, mappings, languages);
  MarkControlCharacters(table, *titleRow);
  titles = table.rows[*titleRow];
  refusal = ColumnRefusal(table, *titleRow, mappings);
  std::vector<std::size_t> rows;
  if (table.titlesFirst) {
    for (std::size_t r = *titleRow + 1; r < table.rows.size(); ++r) rows.push_back(r);
  } else {
    // A sheet's record holds only its cells with a value, which a table of
    // its columns would not tell from empty ones: made as records.
    QVPropertyVector records;
    table.rows.ToRecords(records, mappings, &rows);
    imported = RecordRows(std::move(records));
  }
  for (const std::size_t r : rows) fileRows.push_back(table.fileRows[r]);
  reasons = RecordReasons(table, *titleRow, rows, mappings);
  // As CSV::Parse pairs them, each row's cells moved into its record when
  // the record is made.
  if (table.titlesFirst) imported = RecordRows(RecordTable(std::move(table.rows), *titleRow), mappings);
}

// A text file of the table, in the form of every file saved for a
// spreadsheet (TextEncoding::SpreadsheetText).
QVString TextOf(const QVStringVector2D& table) {
  QVString text;
  CSV::ToText(table, text);
  // Every row ends its line, the last too, as spreadsheet programs write
  // a text and other programs expect one.
  if (!table.empty()) text += "\r\n";
  std::string titles;
  if (!table.empty())
    for (const QVString& title : table[0]) titles += title;
  return QVString(TextEncoding::SpreadsheetText(titles, std::move(text)));
}

// The columns an export writes: each mapping's first title, and the
// columns of the rows that fill it, in the order the mapping names them (its
// field, then its titles): the first of them that holds a value is its
// cell, as a record's first key with a value is (QVStringVector2D's
// LoadRecords).
class ExportColumns {
 public:
  ExportColumns(const ExportRows& rows, const QVStringVector2D& mappings) {
    for (const QVStringVector& mapping : mappings) {
      titles_.push_back(mapping.size() >= 2 ? mapping[1] : mapping.empty() ? QVString() : mapping[0]);
      std::vector<std::size_t>& from = sources_.emplace_back();
      // A field the rows name twice is held as its later column.
      for (const QVString& key : mapping)
        for (std::size_t f = rows.fields.size(); f-- > 0;)
          if (rows.fields[f] == key) {
            from.push_back(f);
            break;
          }
    }
  }
  const QVStringVector& Titles() const { return titles_; }
  // The cells of `row` under the titles.
  void Cells(const ExportRows& rows, std::size_t row, std::vector<std::string_view>& cells) const {
    cells.assign(sources_.size(), std::string_view());
    for (std::size_t c = 0; c < sources_.size(); ++c)
      for (const std::size_t f : sources_[c])
        if (const std::string_view cell = rows.cell(row, f); !cell.empty()) {
          cells[c] = cell;
          break;
        }
  }
  // The titles and every row as a table.
  QVStringVector2D Table(const ExportRows& rows) const {
    QVStringVector2D table;
    table.push_back(titles_);
    std::vector<std::string_view> cells;
    for (std::size_t r = 0; r < rows.count; ++r) {
      Cells(rows, r, cells);
      QVStringVector& row = table.emplace_back();
      for (const std::string_view cell : cells) row.emplace_back(cell);
    }
    return table;
  }

 private:
  QVStringVector titles_;
  std::vector<std::vector<std::size_t>> sources_;
};

// A text file of the rows, as TextOf writes their table, written as they are
// read: the file takes each piece of the text as it is made, and is put in
// place once whole. Where the titles are ASCII alone, a first read of the
// rows tells whether the file is UTF-8 (TextEncoding::SpreadsheetText).
bool WriteText(const QVString& path, const ExportRows& rows, const ExportColumns& columns) {
  std::string titles;
  for (const QVString& title : columns.Titles()) titles += title;
  std::vector<std::string_view> cells;
  bool beyondAscii = !TextEncoding::IsAscii(titles);
  for (std::size_t r = 0; r < rows.count && !beyondAscii; ++r) {
    columns.Cells(rows, r, cells);
    for (const std::string_view cell : cells) beyondAscii = beyondAscii || !TextEncoding::IsAscii(cell);
  }
  const bool utf8 = TextEncoding::SpreadsheetInUtf8(titles, beyondAscii);
  return kst::WriteFileAtomic(path, [&](int fd, const std::string&) {
    const auto sink = [fd](std::string_view bytes) { return kst::WriteAll(fd, bytes); };
    if (utf8 && !sink("\xEF\xBB\xBF")) return false;
    CSV::Writer writer(sink, utf8);
    cells.assign(columns.Titles().begin(), columns.Titles().end());
    if (!writer.Row(cells)) return false;
    for (std::size_t r = 0; r < rows.count; ++r) {
      columns.Cells(rows, r, cells);
      if (!writer.Row(cells)) return false;
    }
    // The last row ends its line, as TextOf's does.
    return writer.Finish() && sink("\r\n");
  });
}

}  // namespace

bool CheckParams(const QVProperty& parameters, const QVString& allowed) {
  const QVStringVector names(allowed, ",", false);
  for (const auto& [key, value] : parameters)
    if (!key.empty() && key[0] == '_' && !names.Contains(key)) return false;
  return true;
}

bool IsExcel12Installed() {
  QVProperty values;
  return Utility::ReadRegistryValues(HKEY_LOCAL_MACHINE, kExcel12Key, values) && !values.GetValueNoCase("Path").empty();
}

bool ImportOldFormat(const QVString& path, QVPropertyVector& records, QVProperty& parameters) {
  if (!g_Finance) return false;
  return g_Finance->LoadFromFile(path, records, true, "", parameters);
}

bool Export(const QVPropertyVector& records, QVProperty& parameters) {
  // The records' fields that the mappings name, each once.
  ExportRows rows;
  for (const QVStringVector& mapping : MappingTable(parameters))
    for (const QVString& key : mapping)
      if (!rows.fields.Contains(key)) rows.fields.push_back(key);
  rows.count = records.size();
  rows.cell = [&](std::size_t row, std::size_t column) -> std::string_view {
    const auto it = records[row].find(rows.fields[column]);
    return it == records[row].end() ? std::string_view() : std::string_view(it->second);
  };
  return Export(rows, parameters);
}

bool Export(const ExportRows& rows, QVProperty& parameters) {
  if (!CheckParams(parameters, "_File,_FieldMappings,_FileFilter")) {
    RefuseParameters();
    return false;
  }
  QVString path = parameters.GetValue("_File");
  if (path.empty()) {
    QVString filter = parameters.GetValue("_FileFilter");
    if (filter.empty()) filter = IsExcel12Installed() ? SaveFilterXlsx() : SaveFilterXls();
    path = QVUtil::SelectFile(nullptr, true, filter, "", false);
    if (path.empty()) return false;
    path = AsTyped(path);
    parameters["_File"] = path;
  }
  const QVString ext = QVUtil::GetFileExt(path);
  const ExportColumns columns(rows, MappingTable(parameters));
  if (ext == "TXT" || ext == "CSV") {
    if (WriteText(path, rows, columns)) return true;
    ReportUnwritten(path, QVUtil::LastFileError());
    return false;
  }
  const QVStringVector2D table = columns.Table(rows);

  if (ext == "XLS" || ext == "XLSX") {
    QVProperty workbookParameters = parameters;
    workbookParameters["_logo"] = TLocalFile().GetImgDir() + "logo.jpg";
    Excelapp::ExportTable(path, table, "", workbookParameters);
    return true;
  }
  if (ext == "EXLS" || ext == "EXLSX") {
    // "x.exls" -> "x.xls", "x.EXLSX" -> "x.xlsx"
    const QVString workbookPath = path.SubString(0, path.size() - ext.size()) + QVString(ext.substr(1)).ToLower();
    // The save dialog asked about the name typed, not the file written.
    if (QVUtil::FileExists(workbookPath) &&
        Common::AskYesNo(Common::GetMessageText("QVPY191", {workbookPath}, true), true) != IDYES)
      return false;
    const Password password(true);
    if (password.text().empty()) return false;
    Excelapp::ExportTable(workbookPath, table, password.text(), QVProperty());
    return true;
  }
  if (ext == "ETXT" || ext == "ECSV") {
    const Password password(true);
    if (password.text().empty()) return false;
    errno = 0;
    if (g_VUDivod && g_VUDivod->SaveEncryptStreamWithPwd(path, TextOf(table), password.text())) return true;
    // The library writes the file through the system, whose reason (a full
    // disk, a read-only folder) it leaves as the last error.
    ReportUnwritten(path, errno != 0 ? QVUtil::LastFileError() : std::string());
    return false;
  }
  return false;
}

namespace {

// The import, its rows handed on as `imported`; `cleared`, when given, is
// emptied once the file is about to be read, and takes an old format's
// records as its reader leaves them.
bool ImportRows(RecordRows& imported, QVProperty& parameters, bool oldFormats, QVStringVector* inexact,
                const OtherLanguages* languages, QVPropertyVector* cleared) {
  if (inexact) inexact->clear();
  if (!CheckParams(parameters, "_File,_FieldMappings,_FieldsToCheck")) {
    RefuseParameters();
    return false;
  }
  QVString path = parameters.GetValue("_File");
  if (path.empty()) {
    path = QVUtil::SelectFile(nullptr, false, oldFormats ? OpenFilterWithOldFormats() : OpenFilter(), "", false);
    if (path.empty()) return false;
    parameters["_File"] = path;
  }
  // The dialog lets a folder be chosen; no reader would say what went wrong.
  if (IsFolder(path)) {
    Common::ShowErrorBox(Common::GetMessageText("QVPY145", {path}, false), "");
    return false;
  }
  const QVString checks = parameters.GetValue("_FieldsToCheck");
  const QVStringVector2D mappings = MappingTable(parameters);

  imported.clear();
  if (cleared) cleared->clear();
  // Each record's row as the user finds it in the file: the sheet's row, or
  // the text's line.
  std::vector<std::size_t> fileRows;
  QVStringVector reasons;
  // The file's titles, when it is read by them: null for the old formats.
  std::optional<QVStringVector> titles;
  // Why no row of the file is taken: its encoding, or its columns.
  QVString refusal;
  // The file holds no cell that is not blank.
  bool nothing = false;
  bool cancelled = false;
  // A workbook's sheet read, named to the user with what the import says.
  QVString sheet;
  auto readTable = [&](FileTable table) {
    cancelled = table.cancelled;
    if (cancelled) return;
    sheet = table.sheet;
    if (!sheet.empty()) parameters["_Sheet"] = sheet;
    refusal = table.refusal;
    if (!refusal.empty()) return;
    nothing = std::all_of(table.rows.begin(), table.rows.end(), [](const QVStringVector& row) {
      return std::all_of(row.begin(), row.end(), [](const QVString& cell) { return ByteText::Trim(cell).empty(); });
    });
    titles.emplace();
    TableToRecords(table, mappings, languages, imported, fileRows, reasons, *titles, refusal);
  };
  const QVString ext = QVUtil::GetFileExt(path);
  // The enciphered workbook's own extension (a file its export named so)
  // is a workbook too.
  if (ext == "XLS" || ext == "XLSX" || ext == "EXLS" || ext == "EXLSX") {
    std::optional<FileTable> workbook = ReadWorkbook(path);
    if (!workbook) return false;
    readTable(std::move(*workbook));
  } else if (ext == "TXT" || ext == "CSV") {
    QVString text;
    if (!QVUtil::ReadFile(path, text, "rb")) {
      Common::ShowErrorBox("QVFR010", "");
      return false;
    }
    readTable(ReadText(text, mappings, languages));
  } else if (ext == "ETXT" || ext == "ECSV") {
    const Password password(false);
    if (password.text().empty()) return false;
    std::string text;
    if (!g_VUDivod || !g_VUDivod->LoadEncryptStreamWithPwd(path, text, password.text())) {
      Common::ShowErrorBox(GBK("密码错!"), "");
      return false;
    }
    readTable(ReadText(text, mappings, languages));
  } else {
    QVPropertyVector own;
    QVPropertyVector& records = cleared ? *cleared : own;
    if (!ImportOldFormat(path, records, parameters)) return false;
    records.ApplyFieldMappings(mappings);
    imported = RecordRows(std::move(records));
    records.clear();
  }

  if (cancelled) return false;
  const QVStringVector checkList(checks, ",", false);
  // Titles the file lacks are told first: no row could fill their fields.
  const QVStringVector lacked = titles && !checks.empty()
                                    ? LackedTitles(titles->empty() ? nullptr : &*titles, checkList, mappings)
                                    : QVStringVector();
  if (!refusal.empty() && lacked.empty()) {
    imported.clear();
    if (!sheet.empty()) refusal += Common::GetMessageText("QVPY198", {sheet}, true);
    Common::ShowErrorBox(refusal, "");
    return false;
  }

  // A row refused for a cell of its own is told so in the review, not as
  // lacking what that cell should have given.
  reasons.resize(imported.size());
  std::vector<std::size_t> checkedAt;
  for (std::size_t i = 0; i < imported.size(); ++i)
    if (reasons[i].empty()) checkedAt.push_back(i);
  const bool checkedHold = !checkedAt.empty() && std::all_of(checkedAt.begin(), checkedAt.end(), [&](std::size_t i) {
    return imported.HasValues(i, checkList);
  });
  if (refusal.empty() && (checks.empty() || (checkedAt.empty() && !imported.empty()) || checkedHold)) {
    if (inexact) {
      *inexact = std::move(reasons);
      inexact->resize(imported.size());
    }
    return true;
  }

  QVPropertyVector checked;
  std::vector<std::size_t> checkedRows;
  for (const std::size_t i : checkedAt) {
    checked.push_back(imported.Record(i));
    checkedRows.push_back(i < fileRows.size() ? fileRows[i] : i + 1);
  }
  QVStringVector templateTitles;
  for (const QVStringVector& row : mappings)
    if (!row.empty()) templateTitles.push_back(row.size() > 1 ? row[1] : row[0]);
  if (mappings.empty()) templateTitles = QVStringVector(checks, ",", false);
  const QVString templatePath = TemplatePathBeside(path);
  QVString lackedText;
  for (const QVString& title : lacked) lackedText += (lackedText.empty() ? "" : ", ") + title;
  // Every column may be there: then the text says which row lacks what.
  const QVString missing = nothing           ? Common::GetMessageText("QVPY143", {templatePath}, true)
                           : !lacked.empty() ? Common::GetMessageText("QVPY149", {lackedText, templatePath}, true)
                                             : WhatIsMissing(checked, checkedRows, checkList, mappings, templatePath);
  imported.clear();
  // A workbook's sheet is named: the rows or columns it lacks may be on
  // another sheet than the one it shows.
  Common::ShowInfoBox((missing.empty() ? GBK("正在读取的excel文件缺少字段或格式不对，请参照新生成的模板文件把列名添加到"
                                             "excel文件第一行，或者直接把数据添加到模板文件相应列，再进行导入操作")
                                       : missing) +
                          (sheet.empty() ? QVString() : Common::GetMessageText("QVPY198", {sheet}, true)),
                      "");
  // A workbook of that name would lose its first sheet: only with the user's yes.
  if (QVUtil::FileExists(templatePath) &&
      Common::AskYesNo(Common::GetMessageText("KST0424", {templatePath}, true), true) != IDYES)
    return false;
  Excelapp::ExportTable(templatePath, QVStringVector2D{templateTitles}, "", QVProperty());
  return false;
}

}  // namespace

bool Import(QVPropertyVector& records, QVProperty& parameters, bool oldFormats, QVStringVector* inexact,
            const OtherLanguages* languages) {
  RecordRows imported;
  if (!ImportRows(imported, parameters, oldFormats, inexact, languages, &records)) return false;
  imported.MoveInto(records);
  return true;
}

bool Import(RecordRows& rows, QVProperty& parameters, bool oldFormats, QVStringVector* inexact,
            const OtherLanguages* languages) {
  rows.clear();
  return ImportRows(rows, parameters, oldFormats, inexact, languages, nullptr);
}

}  // namespace QVFileTool
