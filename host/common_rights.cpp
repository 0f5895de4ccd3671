/*
 * Builds the logged-in user's rights set from host reads, then filters the built-in GBK menu
 * template line by line against that set. FilterByRights splits the template into lines and keeps
 * the text of each line that AllowedText grants. It then passes the kept texts to
 * DropStraySeparators, so separators are judged only among lines the user will actually see.
 * GetMenuConfig and IsCommandInMenu run this filter on every call and reread the rights each time;
 * FillBusModCombo and GetBusModName read the rights records directly.
 */
#include "host/common_rights.h"

#include <set>
#include <vector>

#include "core/chinese_literal.h"
#include "core/record_text.h"
#include "core/t_string_buffer.h"
#include "host/sys_info.h"
#include "host/txr.h"
#include "platform/qvctl/qv_combo_box_ex.h"

namespace {

using RightsSet = std::set<std::string>;

// SysInfo's parts hold no state of their own, so reading through fresh ones
// is reading through g_SysInfo, without depending on start-up having made it.
RightsSet ReadRights() {
  const TUserInfo user;
  const TCorpInfo corp;
  RightsSet keys;

  VecProperty records;
  user.GetVpAuty(records);
  // BUSCOD is not checked, so rights of every business enter the set; a record whose OPRSTP is
  // neither step adds nothing. Example: BUSCOD=N20010 with BUSOPR gives "N20010O".
  for (const Property& record : records) {
    const std::string busCod = RecordText::GetMapValue(record, "BUSCOD");
    const std::string step = RecordText::GetMapValue(record, "OPRSTP");
    if (step == "BUSAUT") keys.insert(busCod + "A");
    if (step == "BUSOPR") keys.insert(busCod + "O");
  }

  // Held by every user, so a line whose piece is "N00000A" shows to all users unless conditions
  // after "^" narrow it.
  keys.insert("N00000A");

  // Both tests must hold: equal relation numbers under any company type other than 'G' still give
  // "N".
  const bool groupHead = corp.GetCorpType() == 'G' && corp.GetGrpRelNbr() == corp.GetRelNbr();
  keys.insert(groupHead ? "M" : "N");

  // A status other than 0, 1 or 2 adds no status key.
  const int status = user.GetStatus();
  if (status == 0) {
    keys.insert("N00000O");
  } else if (status == 2) {
    keys.insert("N00000F");
  } else if (status == 1) {
    keys.insert("N00000L");
    if (user.GetAdmType() == 'P') {
      // Both keys are added: the seven-character one for rights pieces and the one-letter one for
      // conditions.
      keys.insert({"N00000P", "P"});
    } else {
      keys.insert("N00000S");
    }
    if (user.GetCertLogin()) keys.insert({"N00000C", "C"});
  }

  // A code page other than these three adds no language key.
  const int charset = TXR::GetCurrentCharset();
  if (charset == TXR::kCodePageGBK) {
    keys.insert({"N00000G", "G"});
  } else if (charset == TXR::kCodePageBig5) {
    keys.insert({"N00000B", "B"});
  } else if (charset == TXR::kCodePageEnglish) {
    keys.insert({"N00000E", "E"});
  }
  return keys;
}

// The line's text when the rights allow it; false when they do not.
bool AllowedText(std::string line, const RightsSet& keys, std::string& text) {
  // Only the last caret starts the conditions; earlier carets stay in the text. Each byte after it
  // must be a key on its own, so "^GB" needs both "G" and "B", and an empty condition list passes.
  const size_t caret = line.rfind('^');
  if (caret != std::string::npos) {
    for (size_t i = caret + 1; i < line.size(); ++i) {
      if (keys.count(std::string(1, line[i])) == 0) return false;
    }
    // The conditions are cut off before the pieces are split, so a rights piece written after the
    // caret is only ever read as condition bytes.
    line.resize(caret);
  }
  std::vector<std::string> pieces;
  RecordText::SplitUnescape(line, "|", pieces);
  // pieces[0] is the text. A later piece of fewer than 7 bytes grants nothing; "N20010AO" tries
  // "N20010A", then "N20010O".
  for (size_t p = 1; p < pieces.size(); ++p) {
    const std::string& piece = pieces[p];
    if (piece.size() < 7) continue;
    const std::string code = piece.substr(0, 6);
    for (size_t i = 6; i < piece.size(); ++i) {
      if (keys.count(code + piece[i]) != 0) {
        text = pieces[0];
        return true;
      }
    }
  }
  return false;
}

// A menu line's depth (its leading "/"s) and whether it is a separator
// ("-"); -1 for a line that is no menu line.
int MenuDepth(const std::string& line, bool& separator) {
  // Section headers and KEY lines give -1, which ends a separator's scan for entries of its menu.
  if (line.rfind("MENU=", 0) != 0) return -1;
  size_t at = 5;
  while (at < line.size() && line[at] == '/') ++at;
  // "MENU=/- ;STATUS=ENABLED" has depth 1 and is a separator; "MENU=/-x" is an entry, because the
  // "-" must end the line or be followed by a blank.
  separator = line.compare(at, 1, "-") == 0 && (at + 1 == line.size() || line[at + 1] == ' ');
  return static_cast<int>(at - 5);
}

// A separator parts two entries of its menu. One the rights leave first or
// last in its menu, or beside another separator, would show as a bare line
// at the menu's edge (the approver's menu, without the instruction windows,
// would open with one): it goes with the entries it parted.
void DropStraySeparators(std::vector<std::string>& lines) {
  // kept is updated during the walk, so a separator already dropped is skipped by later scans. Of
  // "/B,/-,/-,/C", the first separator sees the second and goes; the second then sees "/B" and
  // "/C" and stays.
  std::vector<bool> kept(lines.size(), true);
  for (size_t i = 0; i < lines.size(); ++i) {
    bool separator = false;
    const int depth = MenuDepth(lines[i], separator);
    if (depth < 0 || !separator) continue;
    // The nearest kept line of its menu or above it, before and after.
    auto entry_of_its_menu = [&](size_t from, int step) {
      // Stepping back from index 0 wraps the unsigned index past lines.size(), which ends the
      // backward scan.
      for (size_t j = from; j < lines.size(); j += static_cast<size_t>(step)) {
        if (!kept[j]) continue;
        bool other_separator = false;
        const int other = MenuDepth(lines[j], other_separator);
        // A non-menu line or a shallower one closes the menu, so nothing of its own menu lies on
        // that side; deeper lines belong to a submenu and are passed over.
        if (other < 0 || other < depth) return false;
        if (other == depth) return !other_separator;
      }
      return false;
    };
    // A separator on the very first line has nothing before it; the i > 0 test also keeps i - 1
    // from wrapping.
    kept[i] = i > 0 && entry_of_its_menu(i - 1, -1) && entry_of_its_menu(i + 1, 1);
  }
  std::vector<std::string> left;
  for (size_t i = 0; i < lines.size(); ++i)
    if (kept[i]) left.push_back(std::move(lines[i]));
  lines = std::move(left);
}

}  // namespace

namespace Common {

const std::string& MenuTemplate() {
  static const std::string text = [] {
    const std::string lines[] = {
        "[INFO]|N20010AO",
        "MODULE_NAME=Kestrum|N20010AO",
        "[ONLINE-MENU]|N20010AO",
        GBK("MENU=香港帐户业务[&K] ;STATUS=ENABLED|N20010AO"),
        GBK("MENU=/定期存款[&A] ;COMMAND=1 ;STATUS=ENABLED|N20010O"),
        GBK("MENU=/行内转账[&B] ;COMMAND=2 ;STATUS=ENABLED|N20010O"),
        GBK("MENU=/汇款[&C] ;STATUS=ENABLED|N20010O"),
        GBK("MENU=//海外汇款[&D] ;COMMAND=3 ;STATUS=ENABLED|N20010O"),
        GBK("MENU=//香港汇往内地泓澜银行[&E] ;COMMAND=4 ;STATUS=ENABLED|N20010O"),
        GBK("MENU=//香港本地汇款[&F] ;COMMAND=5 ;STATUS=ENABLED|N20010O"),
        GBK("MENU=/收方信息编辑[&G] ;COMMAND=6 ;STATUS=ENABLED|N20010O"),
        "MENU=/- ;COMMAND=NONE ;STATUS=ENABLED|N20010OA",
        GBK("MENU=/审批[&H] ;COMMAND=11 ;STATUS=ENABLED|N20010A"),
        GBK("MENU=/撤销[&I] ;COMMAND=12 ;STATUS=ENABLED|N20010AO"),
        GBK("MENU=/网上交易综合查询[&J] ;COMMAND=13 ;STATUS=ENABLED|N20010AO"),
        "MENU=/- ;STATUS=ENABLED|N20010AO",
        GBK("MENU=/利率查询[&K] ;COMMAND=7 ;STATUS=ENABLED|N20010OA"),
        GBK("MENU=/汇率查询[&M] ;COMMAND=8 ;STATUS=ENABLED|N20010OA"),
        "MENU=/- ;STATUS=ENABLED|N20010AO",
        GBK("MENU=/定期存款服务条款[&L] ;COMMAND=14 ;STATUS=ENABLED|N20010OA"),
        GBK("MENU=/汇款服务条款[&N] ;COMMAND=15 ;STATUS=ENABLED|N20010OA"),
        GBK("MENU=/网上银行服务协议[&O] ;COMMAND=16 ;STATUS=ENABLED|N20010OA"),
        GBK("MENU=/业务收费查询[&P] ;COMMAND=17 ;STATUS=ENABLED|N20010OA"),
        "[CUSTOM-CALLFUNC]|N20010OA",
        "KEY=N20010Query ;COMMAND=13|N20010OA",
        "KEY=N20010Auth ;COMMAND=11|N20010A",
    };
    std::string all;
    // The last line gets its CR LF too, so splitting the result leaves an empty piece at the end.
    for (const std::string& line : lines) all += line + "\r\n";
    return all;
  }();
  return text;
}

void FilterByRights(QVString& out, const QVString& menuTemplate) {
  const RightsSet keys = ReadRights();
  std::vector<std::string> lines;
  RecordText::SplitUnescape(menuTemplate, "\r\n", lines);
  std::vector<std::string> texts;
  for (const std::string& line : lines) {
    std::string text;
    if (AllowedText(line, keys, text)) texts.push_back(std::move(text));
  }
  DropStraySeparators(texts);
  TStringBuffer result(5120, 3072);
  for (const std::string& text : texts) result << text << "\r\n";
  // out is replaced, not appended to; it becomes "" when no line is kept.
  out = result.ToString();
}

QVString GetMenuConfig() {
  QVString out;
  FilterByRights(out, MenuTemplate());
  return out;
}

// The filtered menu includes the CUSTOM-CALLFUNC KEY lines, so a command reachable only by name
// counts. The compare is exact text: 1 does not match "11", and "COMMAND=NONE" matches no number.
bool IsCommandInMenu(int command) {
  const std::string wanted = std::to_string(command);
  std::vector<std::string> lines;
  RecordText::SplitLines(GetMenuConfig(), lines);
  for (const std::string& line : lines) {
    Property items;
    RecordText::ParseRecord(line, items, " ;");
    if (RecordText::GetMapValue(items, "COMMAND") == wanted) return true;
  }
  return false;
}

void FillBusModCombo(TQVComboBoxEx& combo, QVPropertyVector& records, const QVString& busCod) {
  QVPropertyVector rights;
  TUserInfo().GetVpAuty(rights);
  for (const QVProperty& record : rights) {
    // Only operating rights of this business are added; authorising records are left out.
    if (record.GetValue("BUSCOD") == busCod && record.GetValue("OPRSTP") == "BUSOPR") records.push_back(record);
  }
  // The combo is filled from the whole list, including records the caller had put in before this
  // call.
  combo.Init(records, "MODALS");
  combo.IndexFirst();
}

QVString GetBusModName(const QVString& busCod, const QVString& busMod) {
  VecProperty rights;
  TUserInfo().GetVpAuty(rights);
  // OPRSTP is ignored, and the first match in the host's order wins; a negative index means no
  // record matched.
  const int32_t index = RecordText::FindRecordByTwoFields(rights, "BUSCOD", busCod, "BUSMOD", busMod);
  return index < 0 ? QVString() : QVString(RecordText::GetMapValue(rights[static_cast<size_t>(index)], "MODALS"));
}

}  // namespace Common
