// What the workbook readers (.xlsx and .xls) share: the reasons the program
// gives for a file it refuses, the one way a reader gives up, and the count
// of the text its cells take.
#pragma once

#include <cstddef>
#include <new>
#include <string>

#include "platform/excel/workbook_files.h"

namespace kst::excel {

inline constexpr char kNotAWorkbook[] = "The file is not a workbook the program can read, or it is damaged.";
inline constexpr char kTooManyCells[] = "The file holds more cells than the program reads.";
inline constexpr char kCellTooLong[] = "A cell of the file holds more text than the program allows.";
inline constexpr char kTooMuchText[] =
    "The file's cells hold more than 16,777,216 characters of text, more than the program reads.";
inline constexpr char kOlderVersion[] =
    "The file is a workbook of a version before Excel 97, which the program does not read. Save it as an Excel "
    "97-2003 workbook or as an Excel workbook (.xlsx) and open it again.";
inline constexpr char kXlsPassword[] =
    "The workbook is protected with a password, which the program does not read in an Excel 97-2003 file. Save it "
    "without its password and open it again.";
inline constexpr char kPartTooLarge[] = "A part of the file is larger than the program reads.";
inline constexpr char kNoMemory[] = "There is not enough memory to read the file.";
inline constexpr char kNoReader[] = "The program could not start its reader.";
static_assert(kMaxTextRead == 16'777'216, "kTooMuchText names the bound");

// Thrown by a reader at the first thing that breaks the format or the
// program's limits.
struct ReadFailure {
  std::string reason;
};

// Runs a reader (which throws ReadFailure): true when it read, else false
// with the reason in `error`, running out of memory included.
template <class Reader>
bool ReadGuarded(Reader&& read, std::string& error) {
  try {
    read();
    return true;
  } catch (const ReadFailure& f) {
    error = f.reason;
  } catch (const std::bad_alloc&) {
    error = kNoMemory;
  }
  return false;
}

// Counts a cell's text against the workbook's (`total`): a string the file
// holds once is a copy in each cell that names it, and those copies, not
// the file's size, are what would fill the memory.
inline void CountText(std::size_t& total, std::size_t characters) {
  total += characters;
  if (total > kMaxTextRead) throw ReadFailure{kTooMuchText};
}

}  // namespace kst::excel
