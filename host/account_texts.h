// Common: taking apart the joined payer-account texts the account combos
// show ("branch name, account number, currency name"), and help topics.
//
// The texts are cut at every occurrence of the separator (", " in the
// windows) with RecordText::SplitUnescape: pieces are kept when empty and
// never trimmed; a comma without its blank does not separate.
//   RemoveEmptyItems  the non-empty pieces joined again
//   SplitBbkNbr       the branch number of the first piece's branch name
//   SplitAccNbr       the second piece as it is
//   SplitCcyNbr       the currency code of the third piece's currency name
// A missing piece gives "". The table lookups throw as TSysProperty does.
//
// ShowHelpTopic opens the client's help file ("SYS:LOCALFILE:HELPFILE") at
// "::/HTML/" + topic + ".htm" in the HTML Help viewer, owned by the desktop
// window; nothing is reported.
#pragma once

#include <string>

namespace Common {

std::string RemoveEmptyItems(const std::string& text, const std::string& separator);
std::string SplitBbkNbr(const std::string& text, const std::string& separator);
std::string SplitAccNbr(const std::string& text, const std::string& separator);
std::string SplitCcyNbr(const std::string& text, const std::string& separator);

void ShowHelpTopic(const std::string& topic);

// The windows' help topics, spelt as the help file has them.
inline constexpr const char* kHelpFolder = "Services/ZRKHK-HELP-HTML/";

}  // namespace Common
