// Stand-in for the spreadsheet program: its workbook files.
//
// Reading takes the file's content, not its name, for the format: a zip
// archive is read as an Office Open XML workbook (.xlsx, with libzip and
// expat), a compound document as an Excel 97-2003 workbook (.xls: BIFF8
// records in its "Workbook" stream, the document read with libgsf; an
// earlier version is refused). Reading keeps the values of every worksheet
// (error values as such; a cell of a date as its number in a date format),
// the number format of each cell (its own, or the built-in one its number
// names) and which cells hold a formula; of an .xlsx also the horizontal
// alignment and boldness. A phonetic reading (<rPh>, or an .xls string's
// phonetic data) is not part of a cell's text.
// Pictures, formulas' expressions (their last values are kept, a formula
// without one leaves its cell empty), merged cells and the like are not
// kept. A file that is neither, or that breaks its format or
// the program's limits (rows, columns, text length, 4 million cells, 64 MiB
// in one part of the archive, 16 Mi characters of text in all its cells,
// a shared string counted at each cell that names it), is refused with a
// reason, and `book` is then left as it was: reading takes memory in
// proportion to the file up to that bound, however many cells name one
// long string. A fault in reading a damaged .xls only refuses it.
// A formula whose value the file says is to be worked out again when it
// is opened (an .xlsx whose calcPr has fullCalcOnLoad, as programs that
// write formulas without working them out mark it) has no value: the file
// holds a stand-in, such as 0, not what the program shows.
//
// Writing makes the workbook's format (Workbook::format): an .xlsx workbook
// through libxlsxwriter, or an Excel 97-2003 workbook (BIFF8 records in the
// "Workbook" stream of a compound document written with libgsf, the texts
// as shared strings in UTF-16, each cell's number format, alignment and
// boldness as its extended format; pictures are not written into it). A
// workbook beyond that format's 65,536 rows or 256 columns is refused
// (kTooLargeForXls) and nothing written. The file is replaced atomically.
// Texts keep every character both ways: what XML cannot hold travels as
// the .xlsx format's escapes (xlsx_escapes.h). An error value is written
// as its text in an .xlsx (as an error value in an .xls), a formula as its
// last value.
//
// A workbook the reader above would refuse for its size (more cells or
// text than it reads, a part of the .xlsx file larger than it reads) is
// not written: refused with the reader's own reason.
//
// A workbook with a key (a password was set on it) is written as an
// enciphered file (workbook_cipher.h) of the file its format makes; reading
// one takes its password and gives the workbook the file's key and format. Without the password, or with a wrong
// one, the file is refused.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/excel/workbook_model.h"

namespace kst::excel {

inline constexpr std::size_t kMaxCellsRead = 4'000'000;
inline constexpr std::size_t kMaxPartBytes = 64u << 20;
inline constexpr std::size_t kMaxTextRead = 16u << 20;

// Where `packed`, an .xlsx file's rows are packed as they are read
// (Worksheet): a workbook opened for its values holds less than a cell of
// the map each.
bool ReadWorkbookFile(const std::string& path, Workbook& book, std::string& error, std::string_view password = {},
                      bool packed = false);
bool ReadXlsx(std::string_view bytes, Workbook& book, std::string& error, bool packed = false);
bool ReadXls(const std::string& path, Workbook& book, std::string& error);
// The same of a compound document held in memory.
bool ReadXlsBytes(std::string_view file, Workbook& book, std::string& error);

// An .xls file's "Workbook" stream, its BIFF8 records, read into `book`;
// false with the reason (and `book` as it was) for a stream that breaks its
// format or the program's limits.
bool ReadXlsStream(std::string_view stream, Workbook& book, std::string& error);
// The compound document and its records come from outside, so ReadXls
// reads them in a process of its own, which sends the workbook back in
// this form: whether it was read, the reason when not, then the sheets and
// their cells. Decode is false for bytes that do not hold such an answer
// (and leaves `book` as it was); for an answer of refusal it is true with
// `refusal` set.
std::string EncodeXlsAnswer(bool ok, const std::string& error, const Workbook& book);
bool DecodeXlsAnswer(std::string_view bytes, Workbook& book, std::string& refusal);

bool WriteWorkbookFile(const std::string& path, const Workbook& book, std::string& error);

// For tests: called with the temporary's name just before libxlsxwriter
// writes an .xlsx into it (a test swaps the name for a link there); null
// takes it away.
void SetBeforeLibraryOpensForTests(std::function<void(const std::string& temporary)> hook);

inline constexpr char kTooLargeForXls[] =
    "The workbook has more rows or columns than an Excel 97-2003 workbook holds (65,536 rows, 256 columns). Save it "
    "as an Excel workbook (.xlsx).";
// The workbook's BIFF8 stream, and the whole .xls file (its compound
// document); false with the reason, kTooLargeForXls among them.
bool XlsStream(const Workbook& book, std::string& stream, std::string& error);
bool WriteXls(const Workbook& book, std::string& file, std::string& error);

}  // namespace kst::excel
