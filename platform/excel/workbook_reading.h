// What the workbook readers (.xlsx and .xls) share: the reasons the program
// gives for a file it refuses, and the one way a reader gives up.
#pragma once

#include <new>
#include <string>

namespace kst::excel {

inline constexpr char kNotAWorkbook[] = "The file is not a workbook the program can read, or it is damaged.";
inline constexpr char kTooManyCells[] = "The file holds more cells than the program reads.";
inline constexpr char kCellTooLong[] = "A cell of the file holds more text than the program allows.";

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
    error = "There is not enough memory to read the file.";
  }
  return false;
}

}  // namespace kst::excel
