// QVFileTool: records exported to a file and imported from one, in the
// format the file's extension names (QVUtil::GetFileExt):
//   XLS, XLSX    a workbook through the spreadsheet program (Excelapp)
//   TXT, CSV     CSV text (CSV)
//   EXLS, EXLSX  export: a password-protected workbook under the same name
//                ending ".xls" / ".xlsx" (no "exls" file is written);
//                import: as any other extension
//   ETXT, ECSV   CSV text enciphered with a password (TVUDivod)
//   other        export fails; import reads the client's old finance
//                formats (TFinance::LoadFromFile)
//
// The parameter record: keys beginning "_" belong to the tool and must be
// allowed ("_File", "_FieldMappings" for both; "_FileFilter" for an export,
// "_FieldsToCheck" for an import), else "参数不对！" is shown and the call
// fails; other keys go to the workbook export (TITLE, "#ColumnType" ...) or
// to the old-format reader. An empty "_File" asks the user (the chosen path
// is written back under "_File"; a cancelled dialog fails quietly), the
// dialog's file types in the user's language (Common::GetMappedText).
// "_FieldMappings" is "field|title[|title...],...": the export writes the
// first title of each row as the column title; the import fills a field
// from the first of its titles (or its own name) that a row holds. Titles
// are localised first (QVTranslate). An import with "_FieldsToCheck" fails
// unless there is at least one record and each holds every listed field:
// then the records are emptied, the user is told, and a template workbook
// of the titles is written beside the file ("<path less 4 bytes>_template.xlsx",
// cut no further than the name's last "."; a name without an extension gets
// "_template.xlsx" appended: the program writes an .xlsx workbook, and the
// name says so). A file of that name is replaced only when the
// user says yes to "KST0424". What the user is told names what is missing:
// no row at all ("QVPY143"; so is a file that holds nothing, not even
// titles, a text of blank lines or rows of separators alone, an empty
// workbook), a checked column no row fills ("QVPY172", its title), or the
// first row without a value in a checked column that other rows fill
// ("QVPY144", naming the row as the user finds it in the file, the sheet's
// row or the text's line, blank ones counted, and the column's title),
// each with the template's path; for a workbook, the sheet read ends the
// text ("QVPY198"). A folder for the file is refused before anything is
// read ("QVPY145").
//
// A checked field none of whose titles the file's title row holds (or a
// workbook without a title row) is told as such instead ("QVPY149", naming
// the first title of each such field, with the template's path). A row
// refused for a cell or line of its own (`inexact` below) is not checked:
// the review tells why.
//
// With mappings, every column of the file is one the mappings take, or no
// row is: a title that is none of theirs ("QVPY160", with its column and
// the titles the file may have), a second column of one field ("QVPY161",
// both columns), a value below the titles in a column without a title
// ("QVPY162", its row and column) refuses the import, told in an error
// box (a checked field the titles lack is told first, as above). A text's
// columns are counted from 1, a sheet's lettered.
//
// A text file's encoding: the one its byte-order mark decides (UTF-8,
// UTF-16LE, UTF-16BE; the mark is no part of its first title); else its
// title line's is the code page its titles are written in (the system's,
// the other Chinese one, UTF-8), and its rows' the one the readings of the
// rows decide (TextEncoding::Weigh; of every line where the titles tell
// none); where two readings are alike plausible (or one contests the
// user's code page), the clerk chooses ("QVPY194", Yes for the first,
// the user's code page where it is one, the default; No for the second;
// Cancel imports nothing and fails quietly), shown the lines they part
// on, a few, as each reads them ("QVPY195"). A quote never closed keeps
// its row to its own line and the rows after it are not read ("QVPY193",
// the quote's line and column, for the row's record). A text's titles are
// its first line, or the first line naming titles of the import below
// a heading line. An enciphered workbook (".exls", ".exlsx", or a
// workbook that needs a password) asks for its password as the
// spreadsheet program does; none given fails quietly, a wrong one is
// told. A workbook's cells are read as
// it shows them (Excelapp::CellText). Titles and values of the file written
// under another language setting are recognised through `languages` before
// they are narrowed to the code page: a title of the file that stands for
// one of the run's becomes it, and so does a value of one of
// `languages.fields`.
//
// A title, of a text or a sheet, is taken without the blanks at its ends:
// every character Unicode counts as white space, the full-width blank
// (U+3000) and the no-break space (U+00A0) among them. A text's separator
// (comma, tab or semicolon, told by its title line), its quotes, Excel's
// ="..." and its rows of separators alone are read as CSV reads them
// (csv.h). A workbook the spreadsheet program does not open is told in
// the user's language (Excelapp::ImportSheet).
//
// Export returns true when the file was written: a text file or enciphered
// file that could not be written is reported ("KSTL001", with the system's
// reason for a text file) and fails. A text file is written in the
// system's code page, but titles of ASCII alone over text beyond ASCII (an
// English export of Chinese names), which tell no code page, make it
// UTF-8 with its byte-order mark. Import
// returns false when it failed (reported, or cancelled); a text file that
// cannot be read is reported ("QVFR010"), an empty one gives no records.
// `inexact`, when given, gets one text per record imported: "" for a
// record that holds its row as the file does; else why not. A line of a
// text file that, as written (before its quotes are taken away), holds
// bytes its encoding cannot read ("QVPY150", naming the line); else the
// first cell of the row, in a column the import takes,
// that is not as the file shows it, named by its column's title in the
// file: text this code page cannot keep ("QVPY146"), a number of more than
// 15 significant digits ("QVPY147", with the advice to format the column
// as text), a value the workbook shows otherwise than as text or digits (a
// date, a percentage, a true/false or error value, a formula without a
// value: "QVPY148", with the same advice), a control character other than
// a line break (the bytes 01 to 1F but CR and LF: "QVPY171"; a NUL is the
// store's to refuse). The record holds the cell as it was read.
// A workbook export is given the client's logo (image folder + "logo.jpg")
// as "_logo"; the caller's record does not keep it. Passwords are wiped
// after use. Failures of the spreadsheet program pass to the caller.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "core/qv_types.h"
#include "core/record_table.h"

namespace QVFileTool {

// What a file written under another language setting (936, 950, 437) holds
// for the run's own texts. Each answers the run's own text for a file's
// text (as the file holds it, in Unicode), or "" when it stands for none.
struct OtherLanguages {
  // A column's title: the run's own title of it.
  std::function<QVString(std::u16string_view title)> title;
  // The fields whose values the file may hold in another language, taken
  // in this order, and the run's own value for one of them; `row` holds
  // the row's fields as taken so far (field -> text in the code page).
  QVStringVector fields;
  std::function<QVString(const QVString& field, std::u16string_view value, const QVProperty& row)> value;
};

// The rows an export writes, read in place one at a time: `fields` names
// the columns of each row; cell(row, column) is that row's text of the
// column, a view valid while the rows stay as they are.
struct ExportRows {
  QVStringVector fields;
  std::size_t count = 0;
  std::function<std::string_view(std::size_t row, std::size_t column)> cell;
};

bool Export(const QVPropertyVector& records, QVProperty& parameters);
// The same export of rows read where they are held: a text file is written
// as the rows are read, never held whole; the other formats are made of
// the rows' table.
bool Export(const ExportRows& rows, QVProperty& parameters);
bool Import(QVPropertyVector& records, QVProperty& parameters, bool oldFormats, QVStringVector* inexact = nullptr,
            const OtherLanguages* languages = nullptr);
// The same import, its records not made: a text file's rows are handed on
// as its table, each row's record made when the caller takes it (a
// workbook's and an old format's as records). `rows` holds what `records`
// would, row for row; on failure it is empty.
bool Import(RecordRows& rows, QVProperty& parameters, bool oldFormats, QVStringVector* inexact = nullptr,
            const OtherLanguages* languages = nullptr);

// False when a key beginning "_" is not exactly one of the comma-separated
// allowed names.
bool CheckParams(const QVProperty& parameters, const QVString& allowed);
// The spreadsheet program of version 12 is installed: the registry names
// its installation folder.
bool IsExcel12Installed();
bool ImportOldFormat(const QVString& path, QVPropertyVector& records, QVProperty& parameters);

}  // namespace QVFileTool
