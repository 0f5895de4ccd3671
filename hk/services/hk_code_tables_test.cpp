// The demo's code tables as the windows show them, in each character set:
// every text a list or a formatted record shows is in the user's language,
// and the look-ups the windows make from a shown text find its code again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/kv/kv_text.h"
#include "client/support/code_page_text.h"
#include "client/support/profile_pairs.h"
#include "client/txr/txr.h"
#include "hk/services/hk_record_format.h"
#include "hk/services/hk_window_helpers.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "platform/vcl/forms.h"
#include "tests/file_contents.h"
#include "tests/host_services_support.h"

namespace {

using Section = std::vector<std::pair<std::string, std::string>>;  // code -> name, in UTF-8

// A section of a demo table as the profile writes it.
Section ProfileSection(const std::string& file, const std::string& name) {
  // Reads the demo table from the profile folder's kv/tables and returns the pairs of the first
  // section whose name matches exactly.
  const std::string text = kst_test::ReadFile(kst_client::txr::ProfileFolder() + "/kv/tables/" + file);
  for (const auto& section : kst_client::kv::ParseIni(text))
    if (section.name == name) return section.pairs;
  // A missing section fails the test but still returns an empty list, which is why the first test
  // asserts that its table is not empty.
  ADD_FAILURE() << file << " has no section " << name;
  return {};
}

// The parameter is the code page, 936, 950 or 437, and each run binds that character set.
class CodeTables : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage(GetParam(), true);
    // g_SysInfo and g_SysProperty are globals that the code under test reads. They are created per
    // run and deleted and nulled in TearDown, so no run sees the objects of the one before.
    g_SysInfo = new SysInfo;
    g_SysProperty = new TSysProperty("Kestrum");
    // The catalogue pairs each Chinese name with its English name, and Shown uses it for code page
    // 437.
    for (const auto& name : kst_client::support::ReadMappingCatalogue(kst_client::txr::ProfileFolder()).names)
      english_[name.chinese] = name.english;
  }
  void TearDown() override {
    delete g_SysProperty;
    g_SysProperty = nullptr;
    delete g_SysInfo;
    g_SysInfo = nullptr;
  }

  // A name as the user must see it: simplified GBK, traditional Big5, or
  // its English name (never GBK bytes).
  std::string Shown(const std::string& utf8) {
    switch (GetParam()) {
      case 950:
        return kst_client::support::SimplifiedUtf8ToCodePage(950, utf8);
      case 437: {
        const auto name = english_.find(utf8);
        if (name == english_.end()) {
          // A missing English name fails the test and hands back the UTF-8 text, so the run
          // continues.
          ADD_FAILURE() << utf8 << " has no English name";
          return utf8;
        }
        return kst_client::support::Utf8ToCodePage(437, name->second);
      }
      // Any other parameter, which here means only 936, gets the GBK form.
      default:
        return kst_client::support::Utf8ToCodePage(936, utf8);
    }
  }

  void ExpectInLanguage(const std::string& shown, const std::string& what) {
    // Only the English run is checked. There every byte must be positive, so where char is signed
    // a byte above 0x7F, and also NUL, fails.
    if (GetParam() != 437) return;
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](char c) { return c > 0; })) << what << ": " << shown;
  }

  std::map<std::string, std::string> english_;
  // The parent form on which each list's combo box is created.
  TForm form_{nullptr};
};

TEST_P(CodeTables, EachListShowsItsNamesAndEachNameFindsItsCode) {
  using Fill = std::function<void(TQVComboBoxEx&)>;
  using CodeOf = std::function<std::string(const std::string&)>;
  // A window also turns a shown currency name back into its code by looking the name up as a value
  // in SYCCYNBR of NEWHOSTPARAM.
  const CodeOf currency = [](const std::string& shown) {
    return SysCommand::GetIniKey("SYS:PROP:NEWHOSTPARAM", "SYCCYNBR", shown);
  };
  const struct {
    const char* name;
    Section table;
    Fill fill;
    // Every look-up must turn a shown name back into the table's code. The first list is checked
    // by two look-ups, the others by one each.
    std::vector<CodeOf> look_ups;
  } lists[] = {
      {"currencies",
       ProfileSection("SYS.PROP.HOSTPARAM.ini", "NCCRTCCY"),
       [](TQVComboBoxEx& c) { HKCommon::FillCrtCcyList(c, false); },
       {[](const std::string& shown) { return std::string(HKCommon::GetCrtCcyCode(shown)); }, currency}},
      {"Hong Kong account currencies",
       ProfileSection("SYS.PROP.HOSTPARAM.ini", "NCHKACCY"),
       [](TQVComboBoxEx& c) { HKCommon::FillHkAccCcyList(c, false); },
       {currency}},
      {"deposit terms",
       ProfileSection("SYS.PROP.HOSTPARAM.ini", "NCDPSTXT"),
       [](TQVComboBoxEx& c) { HKCommon::FillDepositTermList(c); },
       {[](const std::string& shown) { return SysCommand::GetIniKey("SYS:PROP:HOSTPARAM", "NCDPSTXT", shown); }}},
      {"bank types",
       ProfileSection("SYS.PROP.SYSPARAM.ini", "BANKTYPE"),
       [](TQVComboBoxEx& c) { HKCommon::FillBankTypeList(c); },
       {[](const std::string& shown) {
         // Bank types have no direct look-up, so FormatRecord is given the shown name in C_BNKTYP
         // and must fill BNKTYP with the code.
         QVProperty record{{"C_BNKTYP", shown}};
         HKCommon::FormatRecord(record);
         return std::string(record["BNKTYP"]);
       }}},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.name);
    // std::map sorts by the code string, so the items are expected in ascending code order, for
    // example "10" before "21". A duplicate code keeps its first name.
    std::map<std::string, std::string> by_code(list.table.begin(), list.table.end());  // the lists' order
    ASSERT_FALSE(by_code.empty());
    TQVComboBoxEx combo(&form_);
    list.fill(combo);
    // A count mismatch ends the whole test, because reading items by position would then pair the
    // wrong names and codes.
    ASSERT_EQ(combo.Items()->Count(), static_cast<int>(by_code.size()));
    int i = 0;
    for (const auto& [code, name] : by_code) {
      const std::string shown = combo.Items()->Strings(i++);
      EXPECT_EQ(shown, Shown(name)) << code;
      ExpectInLanguage(shown, code);
      for (const CodeOf& look_up : list.look_ups) EXPECT_EQ(look_up(shown), code) << name;
    }
  }
}

// FormatRecord's display fields, both ways: a code gets its name as shown,
// and the name shown (typed into an import, read back from a list) gets its
// code.
TEST_P(CodeTables, FormattedRecordsShowNamesAndFindTheirCodes) {
  // Each data field is paired with the table that names its codes. FormatRecord writes the name
  // into the display field "C_" plus the field name.
  const struct {
    const char* field;
    const char* file;
    const char* section;
  } fields[] = {
      {"CCYNBR", "SYS.PROP.NEWHOSTPARAM.ini", "SYCCYNBR"}, {"ACCBBK", "SYS.PROP.SYSPARAM.ini", "BANKNO"},
      {"REQSTS", "SYS.PROP.HOSTPARAM.ini", "NCREQSTA"},    {"TRSCOD", "SYS.PROP.HOSTPARAM.ini", "NCKSTCOD"},
      {"DPSTXT", "SYS.PROP.HOSTPARAM.ini", "NCDPSTXT"},    {"RTNFLG", "SYS.PROP.HOSTPARAM.ini", "NCRTNFLG"},
      {"CHGTYP", "SYS.PROP.HOSTPARAM.ini", "NCCHGTYP"},    {"BUSCOD", "SYS.PROP.HOSTPARAM.ini", "NCBUSCOD"},
      {"BNKTYP", "SYS.PROP.SYSPARAM.ini", "BANKTYPE"},     {"MRKTYP", "SYS.PROP.HOSTPARAM.ini", "NCMRKTYP"},
  };
  for (const auto& f : fields) {
    const std::string display = std::string("C_") + f.field;
    for (const auto& [code, name] : ProfileSection(f.file, f.section)) {
      // This is a round trip: the code must produce Shown(name) in the display field. A fresh
      // record holding only that shown text must then produce the code again.
      QVProperty coded{{f.field, code}};
      HKCommon::FormatRecord(coded);
      EXPECT_EQ(std::string(coded[display]), Shown(name)) << f.field << " " << code;
      ExpectInLanguage(coded[display], f.field);
      QVProperty named{{display, coded[display]}};
      HKCommon::FormatRecord(named);
      EXPECT_EQ(std::string(named[f.field]), code) << f.field << " " << name;
    }
  }
  // A bank line ends in the currency: its name shown, its code sent.
  const std::string bank = "HANG SENG BANK, ";
  for (const auto& [code, name] : ProfileSection("SYS.PROP.SYSPARAM.ini", "PBCCYNBR")) {
    // The bank line runs the other way from the fields above: C_BNKNDR holds the text ending in
    // the code, and BNKNDR receives the line ending in the shown name.
    QVProperty coded{{"C_BNKNDR", bank + code}};
    HKCommon::FormatRecord(coded);
    EXPECT_EQ(std::string(coded["BNKNDR"]), bank + Shown(name)) << code;
    QVProperty named{{"BNKNDR", bank + Shown(name)}};
    HKCommon::FormatRecord(named);
    EXPECT_EQ(std::string(named["C_BNKNDR"]), bank + code) << name;
  }
}

// The branches of an account entry and the channels of an approval step.
TEST_P(CodeTables, BranchesAndChannelsShowTheirNames) {
  TSysProperty& tables = *g_SysProperty;
  for (const auto& [code, name] : ProfileSection("SYS.PROP.NEWHOSTPARAM.ini", "NCBBKNBR")) {
    // GetC_BbkNbr gives a branch's shown name and GetBbkNbr turns it back into the code.
    const std::string shown = tables.GetC_BbkNbr(code);
    EXPECT_EQ(shown, Shown(name)) << code;
    ExpectInLanguage(shown, code);
    EXPECT_EQ(tables.GetBbkNbr(shown), code) << name;
  }
  // Operating channels are checked one way only, from code to shown name.
  for (const auto& [code, name] : ProfileSection("SYS.PROP.HOSTPARAM.ini", "NCOPRCHN")) {
    EXPECT_EQ(tables.GetC_OprChn(code), Shown(name)) << code;
    ExpectInLanguage(tables.GetC_OprChn(code), code);
  }
}

// Each instantiation is named by its code page, so a failing run shows 936, 950 or 437.
INSTANTIATE_TEST_SUITE_P(CharacterSets, CodeTables, ::testing::Values(936, 950, 437),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
