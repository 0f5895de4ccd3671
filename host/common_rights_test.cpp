/*
 * Tests the rights filter against host data set up per case. LogIn writes a User's rights records,
 * status, administration type, certificate login, company type and relation numbers as kv items
 * and sets the language library's code page. Each case then reads back GetMenuConfig,
 * FilterByRights, IsCommandInMenu, FillBusModCombo or GetBusModName. Expected menus are given as
 * template line numbers and rebuilt by TemplateLines from MenuTemplate itself.
 */
#include "host/common_rights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "core/record_text.h"
#include "core/t_exception.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/win32/libraries.h"
#include "tests/host_services_support.h"

namespace {

using kst_client::kv::Data;

// The facts the rights set is made of; the default is a plain user of a
// company that is no group, status 1, simplified Chinese.
struct User {
  // Empty by default, so the default user holds no business key and sees no line of the module's
  // template.
  std::vector<std::string> rights;  // record lines of "SYS:USER:VPAUTY"
  const char* status = "1";
  const char* admType = "S";
  const char* certLogin = "0";
  const char* corpType = "C";
  // relNbr differs from grpRelNbr, so the default is never a group head, even when corpType is set
  // to 'G'.
  const char* relNbr = "0001";
  const char* grpRelNbr = "0009";
  int charset = 936;
};

// The two records differ only in OPRSTP: kOperate gives the key "N20010O", kAuthorise gives
// "N20010A".
const char* const kOperate = "BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=Operate ;OPRSTP=BUSOPR";
const char* const kAuthorise = "BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=Operate ;OPRSTP=BUSAUT";

class CommonRights : public ::testing::Test {
 protected:
  // LogIn sets every item, so each case in a loop replaces all state left by the one before it.
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage();
    LogIn(User{});
  }

  static void LogIn(const User& user) {
    Data().SetRecordLines("SYS:USER:VPAUTY", user.rights);
    Data().SetItem("SYS:USER:STATUS", user.status);
    Data().SetItem("SYS:USER:ADMTYPE", user.admType);
    Data().SetItem("SYS:USER:CERTLOGIN", user.certLogin);
    Data().SetItem("SYS:CORP:CORPTYPE", user.corpType);
    Data().SetItem("SYS:CORP:RELNBR", user.relNbr);
    Data().SetItem("SYS:CORP:GRPRELNBR", user.grpRelNbr);
    kst_client::txr::SetCharset(user.charset);
  }

  static std::string Filter(const std::string& menuTemplate) {
    // out starts non-empty, so a case that keeps nothing shows that FilterByRights replaces out
    // rather than appending to it.
    QVString out = "previous";
    Common::FilterByRights(out, menuTemplate);
    return out;
  }

  // The template's lines by number (1-based), each with its CR LF.
  static std::string TemplateLines(const std::set<int>& numbers) {
    std::vector<std::string> lines;
    RecordText::SplitLines(Common::MenuTemplate(), lines);
    std::string text;
    // Each line is cut at its first "|" and given CR LF, which is exactly what the filter yields
    // for a granted line without conditions. numbers is a set, so lines come out in template
    // order, and at() throws on a number past the template.
    for (int n : numbers) text += lines.at(static_cast<size_t>(n - 1)).substr(0, lines[n - 1].find('|')) + "\r\n";
    return text;
  }

  static std::set<int> Range(int first, int last, std::set<int> except = {}) {
    std::set<int> numbers;
    for (int n = first; n <= last; ++n) {
      if (except.count(n) == 0) numbers.insert(n);
    }
    return numbers;
  }
};

TEST_F(CommonRights, MenuTemplateIsTwentySixLinesOfGbkText) {
  const std::string& text = Common::MenuTemplate();
  std::vector<std::string> lines;
  RecordText::SplitLines(text, lines);
  // 26 lines plus the empty piece after the final CR LF.
  ASSERT_EQ(lines.size(), 27u);  // the piece after the last CR LF is empty
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[3], GBK("MENU=香港帐户业务[&K] ;STATUS=ENABLED|N20010AO"));
  EXPECT_EQ(lines[25], "KEY=N20010Auth ;COMMAND=11|N20010A");
  // The filter cuts lines at the bytes "|" and "^": no GBK character of the
  // menu texts may hold either as its second byte.
  for (size_t i = 0; i < 26; ++i) EXPECT_EQ(lines[i].find('^'), std::string::npos) << i + 1;
  // find and rfind agree only when a line holds at most one "|".
  for (size_t i = 0; i < 26; ++i) EXPECT_EQ(lines[i].find('|'), lines[i].rfind('|')) << i + 1;
}

TEST_F(CommonRights, MenuOfEachRightsProfile) {
  struct Case {
    const char* name;
    std::vector<std::string> rights;
    std::set<int> lines;
  } cases[] = {
      {"operate only", {kOperate}, Range(1, 26, {13, 26})},
      // Without the instruction windows, the separator under them would open
      // the menu: it goes with them.
      {"authorise only", {kAuthorise}, Range(1, 26, {5, 6, 7, 8, 9, 10, 11, 12})},
      {"operate and authorise", {kOperate, kAuthorise}, Range(1, 26)},
      {"no rights record", {}, {}},
      {"rights of another business only", {"BUSCOD=N20020 ;OPRSTP=BUSOPR", "BUSCOD=N20020 ;OPRSTP=BUSAUT"}, {}},
      {"a step that is neither", {"BUSCOD=N20010 ;OPRSTP=BUSQRY", "BUSCOD=N20010"}, {}},
  };
  for (const auto& c : cases) {
    User user;
    user.rights = c.rights;
    LogIn(user);
    EXPECT_EQ(Common::GetMenuConfig(), TemplateLines(c.lines)) << c.name;
  }
  User traditional;  // the menu stays GBK whatever the character set
  traditional.rights = {kOperate, kAuthorise};
  traditional.charset = 950;
  LogIn(traditional);
  EXPECT_EQ(Common::GetMenuConfig(), TemplateLines(Range(1, 26)));
}

// One template line per key of the rights set: "O|N00000O" for the status
// keys, "m|N00000A^M" for the one-letter keys, which only conditions reach.
TEST_F(CommonRights, RightsSetFollowsStatusCompanyAndCharacterSet) {
  // Each line's text is the key it tests: uppercase for the ten seven-character keys, lowercase
  // for the one-letter keys, which are reached as conditions after "N00000A".
  const std::string keysTemplate =
      "O|N00000O\r\nF|N00000F\r\nL|N00000L\r\nP|N00000P\r\nS|N00000S\r\nC|N00000C\r\n"
      "G|N00000G\r\nB|N00000B\r\nE|N00000E\r\nA|N00000A\r\n"
      "m|N00000A^M\r\nn|N00000A^N\r\np|N00000A^P\r\nc|N00000A^C\r\ng|N00000A^G\r\nb|N00000A^B\r\ne|N00000A^E\r\n";
  struct Case {
    const char* name;
    const char* status;
    const char* admType;
    const char* certLogin;
    const char* corpType;
    const char* grpRelNbr;  // the company's relation number is "0001"
    int charset;
    // Expected letters in template order. "plain user" gives L for status 1, S for an
    // administration type other than 'P', G for 936, A, n for no group head, g for 936.
    const char* keys;
  } cases[] = {
      {"plain user", "1", "S", "0", "C", "0009", 936, "LSGAng"},
      {"administrator P with certificate", "1", "P", "1", "C", "0009", 936, "LPCGAnpcg"},
      {"head of a group", "1", "S", "0", "G", "0001", 950, "LSBAmb"},
      {"member of a group", "1", "S", "0", "G", "0009", 437, "LSEAne"},
      {"group numbers alike but no group", "1", "S", "0", "C", "0001", 936, "LSGAng"},
      {"status 0", "0", "P", "1", "C", "0009", 936, "OGAng"},
      {"status 2", "2", "P", "1", "C", "0009", 936, "FGAng"},
      {"other status, other character set", "3", "P", "1", "C", "0009", 1252, "An"},
  };
  for (const auto& c : cases) {
    User user;
    user.rights = {kOperate};
    user.status = c.status;
    user.admType = c.admType;
    user.certLogin = c.certLogin;
    user.corpType = c.corpType;
    user.grpRelNbr = c.grpRelNbr;
    user.charset = c.charset;
    LogIn(user);
    std::string kept = Filter(keysTemplate);
    std::string letters;
    // Every kept line is one letter followed by CR LF, so the letters sit at every third byte.
    for (size_t i = 0; i < kept.size(); i += 3) letters += kept[i];  // "X\r\n" per line
    EXPECT_EQ(letters, c.keys) << c.name;
  }
}

TEST_F(CommonRights, LineGrammarOfRightsPiecesAndConditions) {
  User user;
  user.rights = {kOperate};
  LogIn(user);  // status 1, character set 936: keys N20010O, N00000A, G, N ...
  // In these cases, "X^G" loses its condition and then has no rights piece, so it is dropped. In
  // "X^G|N00000A" the whole "G|N00000A" after the caret is read as conditions and "|" is no key. A
  // six-byte piece has no letter to try.
  struct Case {
    const char* name;
    std::string line;
    std::string kept;  // "" when dropped
  } cases[] = {
      {"always granted", "X|N00000A", "X\r\n"},
      {"condition met", "X|N00000AO^G", "X\r\n"},
      {"condition not met", "X|N00000AO^B", ""},
      {"every condition must be met", "X|N00000A^GB", ""},
      {"empty condition", "X|N00000A^", "X\r\n"},
      {"conditions without a rights piece", "X^G", ""},
      {"a rights piece after the caret is read as conditions", "X^G|N00000A", ""},
      {"only the last caret starts conditions", "X^Y|N00000A^G", "X^Y\r\n"},
      {"no rights piece", "X", ""},
      {"any letter of the piece", "X|N20010AO", "X\r\n"},
      {"letter not held", "X|N20010A", ""},
      {"six characters never grant", "X|N20010", ""},
      {"a later piece grants", "X|N20010|N20010A|N20010O", "X\r\n"},
      {"empty text", "|N00000A", "\r\n"},
      {"escapes in the text are undone", "A<+Rx7Ytsc/>B|N00000A", "A\r\nB\r\n"},
  };
  // Each line is filtered as a template of its own.
  for (const auto& c : cases) EXPECT_EQ(Filter(c.line), c.kept) << c.name;

  // Lines keep template order; the piece after the last CR LF is a line too.
  EXPECT_EQ(Filter("1|N00000A\r\n2|N20010A\r\n3|N20010O\r\n\r\n4|N00000A"), "1\r\n3\r\n4\r\n");
}

// A separator the rights leave at an edge of its menu, or beside another,
// goes; one between two entries of its menu stays, at every depth.
TEST_F(CommonRights, ASeparatorIsKeptOnlyBetweenTwoEntriesOfItsMenu) {
  const struct {
    const char* name;
    std::string lines;  // "/" for a menu line's depth, "-" for a separator
    // "A,-,B" keeps a top-level separator lying between two depth-0 entries; "//-" is judged only
    // within the depth-2 submenu under "/B".
    std::string kept;
  } cases[] = {
      {"first under its heading", "A,/-,/B", "A,/B"},
      {"last in its menu", "A,/B,/-,C", "A,/B,C"},
      {"last of all", "A,/B,/-", "A,/B"},
      {"two together", "A,/B,/-,/-,/C", "A,/B,/-,/C"},
      {"between two entries, a submenu before it", "A,/B,//C,/-,/D", "A,/B,//C,/-,/D"},
      {"a submenu's, first in it", "A,/B,//-,//C", "A,/B,//C"},
      {"at the top, between two menus", "A,-,B", "A,-,B"},
      {"before the next section", "A,/B,/-,[CUSTOM-CALLFUNC]", "A,/B,[CUSTOM-CALLFUNC]"},
      {"alone", "-", ""},
  };
  // A "[" line is taken as a section header as it is; every other line becomes "MENU=" + line + "
  // ;STATUS=ENABLED", then gets the given ending.
  auto menu = [](const std::string& lines, const char* end) {
    std::string text;
    for (size_t start = 0; start < lines.size();) {
      const size_t comma = std::min(lines.find(',', start), lines.size());
      const std::string line = lines.substr(start, comma - start);
      text += (line[0] == '[' ? line : "MENU=" + line + " ;STATUS=ENABLED") + end;
      start = comma + 1;
    }
    return text;
  };
  // Every input line is granted by "N00000A", so dropped separators are the only difference
  // between input and output.
  for (const auto& c : cases) EXPECT_EQ(Filter(menu(c.lines, "|N00000A\r\n")), menu(c.kept, "\r\n")) << c.name;
}

TEST_F(CommonRights, AFailingHostReadReachesTheCaller) {
  // Without the status item the user's status read fails, and the TException passes through
  // GetMenuConfig to the caller.
  Data().RemoveItem("SYS:USER:STATUS");
  EXPECT_THROW(Common::GetMenuConfig(), TException);
}

TEST_F(CommonRights, CommandsReachableByNumberAreThoseTheMenuShows) {
  struct Case {
    const char* name;
    std::vector<std::string> rights;
    std::set<int> allowed;
  } cases[] = {
      {"operate only", {kOperate}, {1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17}},
      {"authorise only", {kAuthorise}, {7, 8, 11, 12, 13, 14, 15, 16, 17}},
      {"no rights", {}, {}},
  };
  for (const auto& c : cases) {
    User user;
    user.rights = c.rights;
    LogIn(user);
    std::set<int> allowed;
    // The range also checks that 0, -1, 9, 10 and 18 to 20, which appear in no line, are never
    // reported.
    for (int command = -1; command <= 20; ++command) {
      if (Common::IsCommandInMenu(command)) allowed.insert(command);
    }
    EXPECT_EQ(allowed, c.allowed) << c.name;
  }
}

TEST_F(CommonRights, BusinessModeComboListsTheModesTheUserOperates) {
  User user;
  // The BUSAUT record and the other business's record are left out; 00004 is kept even though it
  // has no MODALS.
  user.rights = {
      "BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=First ;OPRSTP=BUSOPR",
      "BUSCOD=N20010 ;BUSMOD=00002 ;MODALS=Authorised ;OPRSTP=BUSAUT",
      "BUSCOD=N20020 ;BUSMOD=00003 ;MODALS=Other business ;OPRSTP=BUSOPR",
      "BUSCOD=N20010 ;BUSMOD=00004 ;OPRSTP=BUSOPR",
      "BUSCOD=N20010 ;BUSMOD=00005 ;MODALS=Last ;OPRSTP=BUSOPR",
  };
  LogIn(user);
  TQVComboBoxEx combo(nullptr);
  QVPropertyVector records;
  // A record already in the list stays first and becomes the first combo item.
  records.push_back(QVProperty{{"MODALS", "Mine"}});

  Common::FillBusModCombo(combo, records, "N20010");
  // The preset record plus 00001, 00004 and 00005.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].GetValue("BUSMOD"), "00001");
  EXPECT_EQ(records[3].GetValue("BUSMOD"), "00005");
  ASSERT_EQ(combo.Items()->Count(), 4);
  // The third item comes from 00004, which has no MODALS, so it is empty.
  EXPECT_EQ(combo.Items()->Strings(2), "");
  EXPECT_EQ(combo.ItemIndex(), 0);
  // IndexFirst makes the preset record current.
  EXPECT_EQ(combo.Text(), "Mine");

  // records is not cleared, so three more are appended and the combo is refilled with all seven.
  Common::FillBusModCombo(combo, records, "N20010");  // appends again
  EXPECT_EQ(records.size(), 7u);
  EXPECT_EQ(combo.Items()->Count(), 7);

  QVPropertyVector none;
  // An empty list empties the combo, and no item is current.
  Common::FillBusModCombo(combo, none, "N29999");
  EXPECT_EQ(combo.Items()->Count(), 0);
  EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST_F(CommonRights, BusinessModeNameOfTheFirstMatchingRecord) {
  User user;
  // The first record has no OPRSTP and still names its mode, because OPRSTP is not read. For
  // N20010/00001 the BUSAUT record comes before "Second" and wins.
  user.rights = {
      "BUSCOD=N20020 ;BUSMOD=00001 ;MODALS=Other business",
      "BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=" + GBK("香港业务经办") + " ;OPRSTP=BUSAUT",
      "BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=Second ;OPRSTP=BUSOPR",
      "BUSCOD=N20010 ;BUSMOD=00002",
  };
  LogIn(user);
  struct Case {
    const char* busCod;
    const char* busMod;
    std::string name;
  } cases[] = {
      {"N20010", "00001", GBK("香港业务经办")},
      {"N20020", "00001", "Other business"},
      {"N20010", "00002", ""},  // held without a name
      {"N20010", "00003", ""},
      {"N20030", "00001", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Common::GetBusModName(c.busCod, c.busMod), c.name) << c.busCod << c.busMod;
}

}  // namespace
