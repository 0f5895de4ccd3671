/*
 * Tests the bank-name pickers that BankNameFormFactory hands out for each bank type, on the
 * payee-book fixture. Sent returns the requests made under a transaction name, and kst::desktop
 * records the balloons and message boxes shown. Each test gets a picker by type and checks the
 * combo items and the queries behind them. It then drives SetData, GetData and Clear, and compares
 * the text shown, the record written and the count of balloons or boxes before and after. The last
 * test docks pickers in turn through DockBankNamePicker and checks which ones stay visible.
 */
#include "hk/remit/bank_name_frm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hk/remit/payee_book_fixture_test.h"

namespace {

using Pickers = kst_test::PayeeBook;

// Copies the combo's entries in their order so a whole list can be compared in one assertion; an
// empty combo gives an empty vector.
std::vector<std::string> Items(const TQVComboBoxEx& combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo.Items()->Count(); ++i) items.push_back(combo.Items()->Strings(i));
  return items;
}

TEST_F(Pickers, TheLocalListNamesEachBankWithItsCurrencyAndKnowsOnlyItsOwnEntries) {
  BankNameFormFactory factory;
  auto* picker = dynamic_cast<THKLocalBankNameFrm*>(factory.GetForm(ntHKLocalBank));
  ASSERT_NE(picker, nullptr);
  // One "NTRTGLST" request exists by the time GetForm returns, so the list is filled as the picker
  // is made. The request carries no "CCYNBR" field, so no currency narrows it.
  ASSERT_EQ(Sent("NTRTGLST").size(), 1u);
  EXPECT_EQ(Sent("NTRTGLST")[0].find("CCYNBR"), std::string::npos) << "every currency";
  // The bank's own name is left out only where it stands alone (a receiver
  // panel's list): here it carries its currency like every member.
  const std::string hsbc = "THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED, ";
  // The blank entry comes first, then one "NAME, currency" entry per bank and currency. A bank
  // listed with two currencies appears twice.
  EXPECT_EQ(Items(*picker->cbxRecBank),
            (std::vector<std::string>{
                "", "BANK OF CHINA (HONG KONG) LIMITED, " + GBK("港币"), "HONGLAN BANK CO., LTD., " + GBK("港币"),
                "HONGLAN BANK CO., LTD., " + GBK("美元"), "STANDARD CHARTERED BANK (HONG KONG) LIMITED, " + GBK("港币"),
                hsbc + GBK("港币"), hsbc + GBK("美元")}));
  // Index 0 is the blank entry, so nothing is chosen before the first SetData.
  EXPECT_EQ(picker->cbxRecBank->ItemIndex(), 0);

  // bank is written into "BNKNDR" by SetData, and balloon says whether exactly one more balloon
  // must appear.
  struct Case {
    std::string bank;
    std::string shown;  // afterwards
    bool balloon;
  } cases[] = {
      {hsbc + GBK("美元"), hsbc + GBK("美元"), false},
      {"", "", false},
      {hsbc + GBK("美元"), hsbc + GBK("美元"), false},
      // As another picker would write it: no currency, not an entry.
      {"THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED", hsbc + GBK("美元"), true},
  };
  // The cases share one picker, so each starts from the previous selection. The last case passes a
  // name with no currency, keeps the currency entry chosen before it and raises "KST0061". The
  // empty case clears to the blank entry without a balloon.
  for (const Case& c : cases) {
    // Counting before and after separates a new balloon from those that earlier steps showed.
    const size_t before = kst::desktop::Balloons().size();
    picker->SetData(QVProperty{{"BNKNDR", c.bank}});
    EXPECT_EQ(picker->cbxRecBank->Text(), c.shown) << c.bank;
    ASSERT_EQ(kst::desktop::Balloons().size(), before + (c.balloon ? 1 : 0)) << c.bank;
    if (c.balloon) {
      EXPECT_EQ(kst::desktop::Balloons().back().text, Text("KST0061"));
    }
  }
  // GetData adds "BNKNDR" as the chosen entry to a record that already holds another key, and that
  // key stays as it was.
  QVProperty record{{"CRTSQN", "ZRK0000009"}};
  EXPECT_TRUE(picker->GetData(record));
  EXPECT_EQ(record, (QVProperty{{"CRTSQN", "ZRK0000009"}, {"BNKNDR", hsbc + GBK("美元")}}));
  picker->Clear();
  EXPECT_EQ(picker->cbxRecBank->Text(), "");
  // The single request after SetData, GetData and Clear shows that they all use the list filled
  // when the picker was made.
  EXPECT_EQ(Sent("NTRTGLST").size(), 1u) << "the list is asked once";
}

TEST_F(Pickers, TheBranchListLeavesOutTheClearingEntriesAndTellsAnUnknownBranchInABox) {
  BankNameFormFactory factory;
  TBankNameFormInterfaceFrm* form = factory.GetForm(ntMainlandBranch);
  // A second GetForm for the same type returns the same picker, and only one "NTDPTNBR" request
  // was made, so the factory keeps each picker it creates.
  EXPECT_EQ(factory.GetForm(ntMainlandBranch), form);
  ASSERT_EQ(Sent("NTDPTNBR").size(), 1u) << "one query for both requests";
  auto* picker = dynamic_cast<TMainlandBankNameFrm*>(form);
  ASSERT_NE(picker, nullptr);
  const std::vector<std::string> items = Items(*picker->cbxBankBranch);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0], "");
  // None of the three clearing entries may appear in the branch list.
  for (const std::string& clearing : {GBK("总行营业部"), GBK("总行清算中心"), GBK("总行国际业务部")})
    EXPECT_EQ(std::count(items.begin(), items.end(), clearing), 0) << "a clearing entry";

  // A listed branch is selected by its exact name.
  picker->SetData(QVProperty{{"BNKNDR", GBK("深圳分行")}});
  EXPECT_EQ(picker->cbxBankBranch->Text(), GBK("深圳分行"));
  // An empty bank clears the choice and shows no box.
  picker->SetData(QVProperty{{"BNKNDR", ""}});
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
  // This name contains a listed branch's name but is not itself an entry. The selection stays as
  // it was, and one box shows "KST0061". Where the local list used a balloon, this picker tells
  // through a message box.
  picker->SetData(QVProperty{{"BNKNDR", GBK("泓澜银行深圳分行")}});
  EXPECT_EQ(picker->cbxBankBranch->Text(), GBK("深圳分行")) << "kept";
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{Text("KST0061")});

  picker->Clear();
  QVProperty record;
  // After Clear, GetData still succeeds and writes "BNKNDR" as "".
  EXPECT_TRUE(picker->GetData(record)) << "an empty choice is no failure";
  EXPECT_EQ(record, (QVProperty{{"BNKNDR", ""}}));
}

TEST_F(Pickers, AFreeTextBankFollowsTheRemittanceTextRules) {
  BankNameFormFactory factory;
  auto* picker = dynamic_cast<TOtherBankNameFrm*>(factory.GetForm(ntOtherBank));
  ASSERT_NE(picker, nullptr);
  // Types outside the known ones give nullptr and create nothing, so only the one picker made for
  // ntOtherBank is counted.
  EXPECT_EQ(factory.GetForm(3), nullptr);
  EXPECT_EQ(factory.GetForm(-1), nullptr);
  EXPECT_EQ(factory.size(), 1u);
  // text goes in through SetData, ok is the expected GetData result, and bank is "BNKNDR"
  // afterwards. For example, five lines come back as four with "KST0099", and 36 characters fail
  // with "KST0100" and leave "untouched".
  struct Case {
    std::string text;
    bool ok;
    std::string bank;     // "BNKNDR" afterwards
    std::string balloon;  // the last one shown, or ""
  } cases[] = {
      {"BANK OF X\r\nLONDON", true, "BANK OF X\r\nLONDON", ""},
      {"A\r\nB\r\nC\r\nD\r\nE", true, "A\r\nB\r\nC\r\nD", "KST0099"},
      {std::string(36, 'W'), false, "untouched", "KST0100"},
      {"", true, "", ""},
  };
  // The text as it stands when OK is pressed, whatever typing did.
  const TNotifyEvent typing = picker->redRecBankNameAddr->OnChange;
  // With the change handler detached, SetData puts text in without trimming, so the cases show
  // what GetData alone does with it.
  picker->redRecBankNameAddr->OnChange = TNotifyEvent();
  for (const Case& c : cases) {
    picker->SetData(QVProperty{{"BNKNDR", c.text}});
    const size_t before = kst::desktop::Balloons().size();
    // Starting from "untouched" shows that a failing GetData leaves the record's "BNKNDR" as it
    // was.
    QVProperty record{{"BNKNDR", "untouched"}};
    EXPECT_EQ(picker->GetData(record), c.ok) << c.text;
    EXPECT_EQ(record["BNKNDR"], c.bank) << c.text;
    const auto balloons = kst::desktop::Balloons();
    ASSERT_EQ(balloons.size(), before + (c.balloon.empty() ? 0 : 1)) << c.text;
    if (!c.balloon.empty()) {
      EXPECT_EQ(balloons.back().text, Text(c.balloon));
    }
  }
  // While typing, a fifth line goes at once.
  picker->redRecBankNameAddr->OnChange = typing;
  // With the handler back, setting five lines trims them at once to four and shows "KST0099".
  picker->redRecBankNameAddr->SetText("A\r\nB\r\nC\r\nD\r\nE");
  EXPECT_EQ(picker->redRecBankNameAddr->Text(), "A\r\nB\r\nC\r\nD");
  EXPECT_EQ(kst::desktop::Balloons().back().text, Text("KST0099"));
}

// A window docks the picker of each bank type chosen in its panel: the one
// shown before goes out of sight, and a type without picker leaves none.
TEST_F(Pickers, ThePickerOfAnotherBankTypeTakesThePlaceOfThePreviousOne) {
  // The factory goes before the panel, which would free the pickers as its
  // children.
  TForm host{nullptr};
  // The panel is owned by the host and parented to it, so the pickers docked in it show up as its
  // children.
  auto* panel = new TQVPanel(&host);
  panel->SetParent(&host);
  BankNameFormFactory factory;
  TBankNameFormInterfaceFrm* shown = nullptr;
  // type is the bank type docked in this step.
  const struct {
    int type;
    std::vector<int> visible;  // the types whose picker is in sight afterwards
  } steps[] = {{ntOtherBank, {ntOtherBank}},
               {ntHKLocalBank, {ntHKLocalBank}},
               {ntHKLocalBank, {ntHKLocalBank}},
               {ntMainlandBranch, {ntMainlandBranch}},
               {3, {}},
               {ntOtherBank, {ntOtherBank}}};
  // shown carries over between steps, because DockBankNamePicker takes the previous picker and
  // returns the new one or nullptr. Type 3 returns nullptr and hides the previous picker. Docking
  // ntHKLocalBank twice must keep it visible.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.type);
    shown = DockBankNamePicker(&factory, shown, step.type, panel);
    EXPECT_EQ(shown, factory.GetForm(step.type));
    if (shown != nullptr) {
      EXPECT_EQ(shown->Parent(), panel);
    }
    std::vector<int> visible;
    // Iterating the factory yields a (type, picker) pair for each picker made so far, so visible
    // follows the factory's own order.
    for (const auto& [type, picker] : factory)
      if (picker->Visible()) visible.push_back(type);
    EXPECT_EQ(visible, step.visible);
  }
}

}  // namespace
