// The module's shared constant texts: its business code in the user's rights
// records and the menu's rights pieces, and the two file-dialog filters of
// the import and export windows (GBK). Made on first use, kept for the life
// of the library.
#pragma once

#include <string>
#include <string_view>

namespace Kestrum {

inline constexpr std::string_view kBusCode = "N20010";

// All supported files, text files (*.txt;*.csv), spreadsheet files (*.xls).
const std::string& ImportFileFilter();
// Spreadsheet files (*.xls), text files (*.txt).
const std::string& ExcelTextFileFilter();

}  // namespace Kestrum
