#include "hk/services/hk_bank_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "client/zovuz/bank_ledger.h"
#include "comm/query_fixture_test.h"
#include "core/chinese_literal.h"
#include "platform/desktop/desktop.h"
#include "platform/vcl/forms.h"

namespace {

namespace zovuz = kst_client::zovuz;

class BankLists : public kst_test::QueryRoad {
 protected:
  void SetUp() override {
    QueryRoad::SetUp();
    kst_client::kv::Data().SetIni("SYS:PROP:SYSPARAM", "[PBCCYNBR]\r\n21=HKD\r\n32=QVFR005\r\n");
    kst_client::txr::SetMessage(936, "QVFR005", "USD");
    combo_ = new TQVComboBoxEx(&form_);
  }

  static std::vector<std::string> Field(const QVPropertyVector& rows, const char* field) {
    std::vector<std::string> out;
    for (const QVProperty& row : rows) out.push_back(row.GetValue(field));
    return out;
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < combo_->Items()->Count(); ++i) out.push_back(combo_->Items()->Strings(i));
    return out;
  }
  // The request bytes of the last call of a transaction.
  static std::string LastRequest(const std::string& funnam) {
    std::string request;
    for (const auto& logged : zovuz::Requests())
      if (logged.funnam == funnam) request = logged.request;
    return request;
  }

  TForm form_{nullptr};
  TQVComboBoxEx* combo_ = nullptr;
};

// Only mainland branches: not the head office's entries, nor the bank's
// Hong Kong branch.
TEST_F(BankLists, BranchesWithoutTheBanksOwnEntries) {
  // Codes that merely look like the excluded ones stay.
  for (const char* code : {"0108", "108 ", "9710", "810"})
    zovuz::Bank().Execute("INSERT INTO BRANCH (MNUCOD, MNUFAT, MNUNAM) VALUES (?, 'SYBBKNB1', ?)",
                          {code, std::string("B") + code});
  QVProperty request{{"FRMCAL", "XX"}, {"CTNKEY", "K1"}};
  QVPropertyVector records{QVProperty{{"MNUCOD", "old"}}};
  QVStringVector names;
  names.push_back("kept");

  ASSERT_TRUE(HKCommon::QueryBranchList(request, records, names));
  EXPECT_EQ(request, (QVProperty{{"MNUCOD", "SYBBKNB1"}, {"FRMCAL", ""}, {"MNUFAT", ""}}));
  const std::vector<std::string> codes{"10", "20", "75", "1080", "0108", "108 ", "9710", "810"};
  EXPECT_EQ(Field(records, "MNUCOD"), codes);
  const std::vector<std::string> expected{"kept",   GBK("北京分行"), GBK("上海分行"), GBK("深圳分行"), GBK("广州分行"),
                                          "B0108", "B108 ",        "B9710",        "B810"};
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected);
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());

  // A second call appends its names again and replaces the records.
  ASSERT_TRUE(HKCommon::QueryBranchList(request, records, names));
  EXPECT_EQ(records.size(), codes.size());
  EXPECT_EQ(names.size(), 1 + 2 * codes.size());
}

TEST_F(BankLists, BranchFailuresAndAnEmptyMenu) {
  QVProperty request;
  QVPropertyVector records{QVProperty{{"MNUCOD", "old"}}};
  QVStringVector names;
  names.push_back("kept");
  zovuz::FailNext("NTDPTNBR", {zovuz::Fault::kRefusal, 0, "E001", "down"});
  EXPECT_FALSE(HKCommon::QueryBranchList(request, records, names));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(names.size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxes().size(), 1u);

  zovuz::Bank().Execute("DELETE FROM BRANCH");
  EXPECT_TRUE(HKCommon::QueryBranchList(request, records, names));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(names.size(), 1u);
}

TEST_F(BankLists, TheRtgsRequestKeepsOnlyTheCallersOtherFields) {
  QVProperty request{{"FRMCAL", "XX"}, {"CTNKEY", "NEXT0001"}, {"RTGSNM", "x"}, {"CCYNBR", "32"}};
  QVPropertyVector banks{QVProperty{{"RTGSNM", "old"}}};
  HKCommon::QueryRtgsBanks(request, banks, false);
  EXPECT_EQ(request, (QVProperty{{"FRMCAL", "IN"},
                                 {"RTGSBK", ""},
                                 {"RTGSNM", ""},
                                 {"DELBNK", ""},
                                 {"CTNKEY", ""},
                                 {"SPLC01", ""},
                                 {"SPLC02", ""},
                                 {"SPL100", ""},
                                 {"CCYNBR", "32"}}));
  const std::string sent = LastRequest("NTRTGLST");
  EXPECT_NE(sent.find("<FRMCAL>IN</FRMCAL>"), std::string::npos) << sent;
  EXPECT_NE(sent.find("<CCYNBR>32</CCYNBR>"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("NEXT0001"), std::string::npos) << sent;
  EXPECT_EQ(Field(banks, "RTGSBK"), (std::vector<std::string>{"004", "238"}));
  EXPECT_EQ(Field(banks, "RTGSNM"), (std::vector<std::string>{"THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED",
                                                              "HONGLAN BANK CO., LTD."}));
  EXPECT_EQ(banks[0].GetValue("C_RTGSNM"), "");  // not formatted

  // With the currency's name, localised when the table holds a code.
  QVProperty all;
  HKCommon::QueryRtgsBanks(all, banks, true);
  ASSERT_EQ(banks.size(), 6u);
  EXPECT_EQ(banks[0].GetValue("RTGSNM"), "STANDARD CHARTERED BANK (HONG KONG) LIMITED, HKD");
  EXPECT_EQ(banks[5].GetValue("RTGSNM"), "HONGLAN BANK CO., LTD., USD");

  zovuz::FailNext("NTRTGLST", {zovuz::Fault::kTruncated, 0, "", ""});
  HKCommon::QueryRtgsBanks(all, banks, true);
  EXPECT_TRUE(banks.empty());
  EXPECT_EQ(kst::desktop::MessageBoxes().size(), 1u);
}

TEST_F(BankLists, TheComboLeavesOutTheBankItself) {
  // Near misses of the bank's own name are other banks.
  for (const char* name : {"HONGLAN BANK CO., LTD", "Honglan Bank Co., Ltd."})
    zovuz::Bank().Execute("INSERT INTO RTGS (RTGSBK, RTGSNM, CCYNBR) VALUES ('999', ?, '21')", {name});
  QVPropertyVector banks;
  QVProperty request{{"CCYNBR", "21"}};
  HKCommon::FillRtgsBankCombo(*combo_, banks, request, false);
  EXPECT_EQ(Items(), (std::vector<std::string>{"", "BANK OF CHINA (HONG KONG) LIMITED", "HONGLAN BANK CO., LTD",
                                               "Honglan Bank Co., Ltd.", "STANDARD CHARTERED BANK (HONG KONG) LIMITED",
                                               "THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED"}));
  EXPECT_EQ(combo_->ItemIndex(), 0);
  EXPECT_EQ(banks.size(), 6u);  // the bank stays in the records

  // With the currency's name appended the bank's own rows no longer match.
  QVProperty usd{{"CCYNBR", "32"}};
  HKCommon::FillRtgsBankCombo(*combo_, banks, usd, true);
  EXPECT_EQ(Items(), (std::vector<std::string>{"", "HONGLAN BANK CO., LTD., USD",
                                               "THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED, USD"}));

  // After a failed query: the empty item alone, selected.
  zovuz::FailNext("NTRTGLST", {zovuz::Fault::kTransport, -2, "", "no line"});
  HKCommon::FillRtgsBankCombo(*combo_, banks, usd, true);
  EXPECT_EQ(Items(), (std::vector<std::string>{""}));
  EXPECT_EQ(combo_->ItemIndex(), 0);
  EXPECT_TRUE(banks.empty());
}

// A payee's bank chooses only the entry that is its whole text: a name that
// shares a beginning with an entry names another bank, and a bank the list
// lacks leaves no entry chosen, whatever was chosen before.
TEST_F(BankLists, ABankEntryIsChosenOnlyByItsWholeText) {
  combo_->Init(std::vector<std::string>{"BANK OF CHINA", "BANK OF CHINA (HONG KONG) LIMITED", "HSBC"});
  const struct {
    const char* bank;
    int chosen;
  } rows[] = {
      {"BANK OF CHINA (HONG KONG) LIMITED", 1},
      {"BANK OF CHINA", 0},  // though a longer entry begins with it
      {"BANK OF", -1},       // only the beginning of entries
      {"HSBC LIMITED", -1},  // an entry is only its beginning
      {"", -1},
  };
  for (const auto& row : rows) {
    combo_->SetItemIndex(2);
    HKCommon::SelectBankEntry(*combo_, row.bank);
    EXPECT_EQ(combo_->ItemIndex(), row.chosen) << '"' << row.bank << '"';
  }
}

TEST_F(BankLists, AFailingCurrencyLookupLeavesTheComboAsItWas) {
  QVPropertyVector banks;
  QVProperty request;
  HKCommon::FillRtgsBankCombo(*combo_, banks, request, false);
  const auto before = Items();
  kst_client::kv::FailOrdinal(308, std::string("table unreadable"));
  EXPECT_THROW(HKCommon::FillRtgsBankCombo(*combo_, banks, request, true), TException);
  kst_client::kv::ClearFailures();
  EXPECT_EQ(Items(), before);
  EXPECT_EQ(banks.size(), 6u);  // the reply's rows, none with its currency yet
  EXPECT_EQ(banks[0].GetValue("RTGSNM"), "STANDARD CHARTERED BANK (HONG KONG) LIMITED");
}

}  // namespace
