/*
 * Runs the payer-account helpers against the demo bank. The tests cover entry texts for a group
 * company and for a single company, and the combo's fill, sort and selection. They also check the
 * records that a copy of the combo keeps, the currency of a typed text, and a transfer built from
 * the selected entry's record. The fixture reshapes four accounts of mode 00001 so that each shape
 * of entry appears, and gives the relation numbers their company names.
 */
#include "hk/services/hk_payer_accounts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/zovuz/bank_ledger.h"
#include "hk/services/hk_operation_submit.h"
#include "hk/services/hk_window_helpers.h"
#include "hk/services/instruction_fixture_test.h"
#include "platform/desktop/desktop.h"
#include "platform/vcl/forms.h"

namespace {

namespace zovuz = kst_client::zovuz;

class PayerAccounts : public kst_test::InstructionRoad {
 protected:
  void SetUp() override {
    InstructionRoad::SetUp();
    auto& kv = kst_client::kv::Data();
    // A group company's entry ends with the name stored here for the account's RELNBR.
    kv.SetRecordField("SYS:CORP:PROPCORPS", "0000012345", "GLOBAL TRADING");
    kv.SetRecordField("SYS:CORP:PROPCORPS", "0000012346", "GLOBAL HK");
    // The demo bank's accounts of mode 00001, each showing one shape of entry:
    // a full one, no branch and a name holding ", ", no name, a relation
    // number whose company has no name.
    zovuz::Bank().Execute("UPDATE ACCOUNT SET ACCNAM = 'ACME', RELNBR = '0000012345' WHERE ACCNBR = '812345678901'");
    zovuz::Bank().Execute(
        "UPDATE ACCOUNT SET BBKNBR = '', ACCNAM = 'ABC TRADING, LTD', RELNBR = '' WHERE ACCNBR = '812345678902'");
    zovuz::Bank().Execute("UPDATE ACCOUNT SET ACCNAM = '' WHERE ACCNBR = '812346000101'");
    zovuz::Bank().Execute(
        "UPDATE ACCOUNT SET ACCNAM = 'ACME HK', RELNBR = '0000099999', STATUS = 'A', BALANCE = '5000.00' "
        "WHERE ACCNBR = '812346000199'");
    // The company name is empty, so the entry of 812346000199 has no relation part even for a
    // group company.
    kv.SetRecordField("SYS:CORP:PROPCORPS", "0000099999", "");
    // The form owns the combo, so the combo is freed along with the fixture.
    combo_ = new TQVComboBoxEx(&form_);
  }

  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < combo_->Items()->Count(); ++i) items.push_back(combo_->Items()->Strings(i));
    return items;
  }

  TForm form_{nullptr};
  TQVComboBoxEx* combo_ = nullptr;
};

TEST_F(PayerAccounts, EntriesOfAGroupAndOfASingleCompany) {
  const struct {
    const char* corp_type;
    std::vector<std::string> entries;  // in the reply's order
  } cases[] = {
      {"G",
       {"HONG KONG, 812345678901, HKD, ACME, GLOBAL TRADING", "812345678902, USD, ABC TRADING, LTD",
        "HONG KONG, 812346000101, HKD, GLOBAL HK", "HONG KONG, 812346000199, HKD, ACME HK"}},
      {"C",
       {"HONG KONG, 812345678901, HKD, ACME", "812345678902, USD, ABC TRADING, LTD", "HONG KONG, 812346000101, HKD",
        "HONG KONG, 812346000199, HKD, ACME HK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.corp_type);
    kst_client::kv::Data().SetItem("SYS:CORP:CORPTYPE", c.corp_type);
    // The stale item checks that the list is cleared before the reply's entries go in.
    QVStringVector entries{"stale"};
    ASSERT_TRUE(HKCommon::QueryPayerAccounts(QVProperty{{"BUSCOD", "N20010"}, {"BUSMOD", "00001"}}, entries));
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.end()), c.entries);
  }
  // Before empty parts go, every part keeps its place.
  EXPECT_EQ(HKCommon::FormatAccountEntry("", "1", "HKD", "", "", ", "), ", 1, HKD, ");
  // Neither corporate type made a query show a box.
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
}

TEST_F(PayerAccounts, FilledSortedFirstSelectedAndEachEntryAnswersItsOwnRecord) {
  kst_client::kv::Data().SetItem("SYS:CORP:CORPTYPE", "C");
  HKCommon::FillPayerAccounts(*combo_, "N20010", "00001");
  // Ascending byte order puts the branchless entry first, because '8' sorts before 'H'.
  ASSERT_EQ(Items(),
            (std::vector<std::string>{"812345678902, USD, ABC TRADING, LTD", "HONG KONG, 812345678901, HKD, ACME",
                                      "HONG KONG, 812346000101, HKD", "HONG KONG, 812346000199, HKD, ACME HK"}));
  EXPECT_EQ(combo_->ItemIndex(), 0);
  // The first three sorted entries cover the empty branch, a name that holds ", " and an empty
  // name; each must answer the record it was built from.
  const struct {
    int index;
    const char* branch;
    const char* account;
    const char* name;
    const char* currency;
  } cases[] = {
      {0, "", "812345678902", "ABC TRADING, LTD", "USD"},
      {1, "81", "812345678901", "ACME", "HKD"},
      {2, "81", "812346000101", "", "HKD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    combo_->SetItemIndex(c.index);
    const QVProperty* record = HKCommon::SelectedPayerAccount(*combo_);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetValue("BBKNBR"), c.branch);
    EXPECT_EQ(record->GetValue("ACCNBR"), c.account);
    EXPECT_EQ(record->GetValue("ACCNAM"), c.name);
    // The currency comes from the stored entry, not the text: the third piece of "812345678902,
    // USD, ABC TRADING, LTD" is "ABC TRADING".
    EXPECT_EQ(HKCommon::GetAccountCurrency(*combo_), c.currency);
  }

  // No selection, or items changed after the fill: no record.
  combo_->SetItemIndex(-1);
  EXPECT_EQ(HKCommon::SelectedPayerAccount(*combo_), nullptr);
  combo_->SetItemIndex(1);
  // Item 1's text now differs from its stored entry, so the selection no longer answers a record.
  combo_->Items()->Put(1, "HONG KONG, 812345678909, HKD, ACME");
  EXPECT_EQ(HKCommon::SelectedPayerAccount(*combo_), nullptr);

  // A failed query leaves items, selection and records; an empty reply empties the combo.
  HKCommon::FillPayerAccounts(*combo_, "N20010", "00001");
  combo_->SetItemIndex(1);
  // The next NTQPYCTL call is refused: the query shows one box and the fill returns before
  // touching the combo.
  zovuz::FailNext("NTQPYCTL", {zovuz::Fault::kRefusal, 0, "E001", "down"});
  HKCommon::FillPayerAccounts(*combo_, "N20010", "00001");
  EXPECT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  EXPECT_EQ(Items().size(), 4u);
  EXPECT_EQ(combo_->ItemIndex(), 1);
  ASSERT_NE(HKCommon::SelectedPayerAccount(*combo_), nullptr);
  // Mode 99999 has no accounts, so the reply is empty and both the items and the records are
  // emptied.
  HKCommon::FillPayerAccounts(*combo_, "N20010", "99999");
  EXPECT_TRUE(Items().empty());
  EXPECT_EQ(HKCommon::SelectedPayerAccount(*combo_), nullptr);
}

TEST_F(PayerAccounts, ACopyOfTheEntriesAnswersWithTheSameRecords) {
  kst_client::kv::Data().SetItem("SYS:CORP:CORPTYPE", "C");
  HKCommon::FillPayerAccounts(*combo_, "N20010", "00001");
  TQVComboBoxEx copy(&form_);
  // CopyComboItems carries the records as well, so each copied entry answers the same record as
  // the source's entry.
  HKCommon::CopyComboItems(*combo_, copy);
  for (int i = 0; i < 4; ++i) {
    combo_->SetItemIndex(i);
    copy.SetItemIndex(i);
    ASSERT_NE(HKCommon::SelectedPayerAccount(copy), nullptr) << i;
    EXPECT_EQ(*HKCommon::SelectedPayerAccount(copy), *HKCommon::SelectedPayerAccount(*combo_)) << i;
  }
  // Texts without records take none along: the copy's earlier ones go.
  TQVComboBoxEx plain(&form_);
  for (int i = 0; i < 4; ++i) plain.Items()->Add(copy.Items()->Strings(i));
  // The combo named plain has the same texts but no records, so the copy's earlier records are
  // cleared.
  HKCommon::CopyComboItems(plain, copy);
  copy.SetItemIndex(0);
  EXPECT_EQ(HKCommon::SelectedPayerAccount(copy), nullptr);
}

TEST_F(PayerAccounts, TheCurrencyOfATextNotFilledIsItsThirdPiece) {
  const struct {
    const char* text;
    const char* currency;
  } cases[] = {{"", ""}, {"HONG KONG, 812345678901", ""}, {"HONG KONG, 812345678901, HKD, ACME", "HKD"}};
  // The combo was never filled, so it holds no records and every text falls back to the piece
  // count.
  combo_->Style = csDropDown;
  for (const auto& c : cases) {
    combo_->SetText(c.text);
    EXPECT_EQ(HKCommon::GetAccountCurrency(*combo_), c.currency) << c.text;
    EXPECT_EQ(HKCommon::SelectedPayerAccount(*combo_), nullptr);
  }
}

TEST_F(PayerAccounts, TheSelectedEntrysAccountGoesToTheBank) {
  kst_client::kv::Data().SetItem("SYS:CORP:CORPTYPE", "C");
  HKCommon::FillPayerAccounts(*combo_, "N20010", "00001");
  // The first sorted entry has no branch and a name that holds ", ", so its account could not be
  // read back from the text.
  ASSERT_EQ(combo_->GetAnsiString(), "812345678902, USD, ABC TRADING, LTD");
  QVProperty order{
      {"TRSCOD", "TRSF"},     {"ATHFLG", "N"},  {"BUSCOD", "N20010"},   {"M_ACCNBR", combo_->GetAnsiString()},
      {"C_APPAMT", "100.00"}, {"CCYNBR", "32"}, {"EPTDAT", "20270105"}, {"EPTTIM", "11"},
      {"YURREF", "P1"},       {"CRTACC", "60012345"}};
  const QVProperty* account = HKCommon::SelectedPayerAccount(*combo_);
  ASSERT_NE(account, nullptr);
  // The order is completed from the selected record, not from the entry text.
  ASSERT_TRUE(HKCommon::CompleteRequest(order, *account));
  QVIniPlus request;
  request.PutProperty("NTOPRMODX", QVProperty{{"BUSMOD", "00001"}}, 0);
  request.PutProperty("NTOPRKSTX", order, 0);
  EXPECT_TRUE(HKCommon::SubmitOperation(request));
  const std::string sent = zovuz::Requests().back().request;
  // The empty branch goes out empty and the name goes out whole with its comma, while M_ACCNBR
  // keeps the entry text as it is shown.
  EXPECT_NE(sent.find("<ACCBBK></ACCBBK>"), std::string::npos) << sent;
  EXPECT_NE(sent.find("<ACCNBR>812345678902</ACCNBR>"), std::string::npos);
  EXPECT_NE(sent.find("<ACCNAM>ABC TRADING, LTD</ACCNAM>"), std::string::npos);
  EXPECT_NE(sent.find("<M_ACCNBR>812345678902, USD, ABC TRADING, LTD</M_ACCNBR>"), std::string::npos);
}

}  // namespace
