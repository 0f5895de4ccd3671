/*
 * Takes apart the joined payer-account texts and opens help topics; the texts are split by one
 * shared helper, and the branch and currency pieces are turned into codes through ParameterTables.
 */
#include "host/account_texts.h"

#include <vector>

#include "core/record_text.h"
#include "core/t_exception.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "host/parameter_tables.h"
#include "platform/win32/html_help.h"
#include "platform/win32/tool_tips.h"

namespace Common {
namespace {

std::vector<std::string> Pieces(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  RecordText::SplitUnescape(text, separator, pieces);
  return pieces;
}

}  // namespace

// Example: "A, , B" with ", " splits into "A", "" and "B", and the non-empty pieces join back as
// "A, B".
std::string RemoveEmptyItems(const std::string& text, const std::string& separator) {
  std::string joined;
  for (const std::string& piece : Pieces(text, separator)) {
    if (piece.empty()) continue;
    if (!joined.empty()) joined += separator;
    joined += piece;
  }
  return joined;
}

std::string SplitBbkNbr(const std::string& text, const std::string& separator) {
  const auto pieces = Pieces(text, separator);
  return pieces.empty() ? std::string() : ParameterTables().GetBbkNbr(pieces[0]);
}

// Example: "Central, 123, HKD" gives "123"; a text without a second piece gives "".
std::string SplitAccNbr(const std::string& text, const std::string& separator) {
  const auto pieces = Pieces(text, separator);
  return pieces.size() < 2 ? std::string() : pieces[1];
}

std::string SplitCcyNbr(const std::string& text, const std::string& separator) {
  const auto pieces = Pieces(text, separator);
  return pieces.size() < 3 ? std::string() : ParameterTables().GetCcyNbr(pieces[2]);
}

void ShowHelpTopic(const std::string& topic) {
  // Without g_SysInfo the help file's name comes from a new TLocalFile. HtmlHelpA's result is not
  // checked.
  const std::string file = g_SysInfo ? g_SysInfo->LocalFile.GetHelpFile() : TLocalFile().GetHelpFile();
  const std::string path = file + "::/HTML/" + topic + ".htm";
  HtmlHelpA(GetDesktopWindow(), path.c_str(), HH_DISPLAY_TOPIC, 0);
}

}  // namespace Common
