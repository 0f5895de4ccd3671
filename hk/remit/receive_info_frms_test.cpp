// The receiver panels on their own (undocked), their factory, and the rich
// edit's lines as records take them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "hk/remit/foreign_receive_info_frm.h"
#include "hk/remit/from_hk_receive_info_frm.h"
#include "hk/remit/inside_receive_info_frm.h"
#include "hk/remit/local_receive_info_frm.h"
#include "hk/remit/remit_form_factory.h"
#include "hk/services/business_window_fixture_test.h"
#include "host/common_message_text.h"
#include "platform/desktop/desktop.h"

namespace {

using Panels = kst_test::BusinessWindow;

// Five CRLF-separated lines, one more than the overseas receiver field keeps when the text is
// typed.
const std::string kFiveLines = "A\r\nB\r\nC\r\nD\r\nE";

// GetStrByLines joins the lines with CRLF: an empty edit gives an empty string, and an empty
// middle line keeps its place as two CRLFs in a row. SetText splits on a bare LF as well as CRLF
// and adds no empty line for a trailing break.
TEST(RichEditLines, JoinedByCrLfWithNoneAfterTheLast) {
  TQVRichEdit edit(nullptr);
  EXPECT_EQ(edit.GetStrByLines(), "");
  edit.Lines()->Add("A");
  edit.Lines()->Add("");
  edit.Lines()->Add("B");
  EXPECT_EQ(edit.GetStrByLines(), "A\r\n\r\nB");
  edit.SetText("ONE\nTWO\r\n");
  EXPECT_EQ(edit.GetStrByLines(), "ONE\r\nTWO");
}

// GetForm builds each panel on first request and returns the same pointer afterwards. Each panel
// comes unowned, unparented, hidden and at its design height.
TEST_F(Panels, TheFactoryMakesEachPanelOnceAndNoneOutsideTheFourTypes) {
  RemitFormFactory factory;
  const char* classes[] = {"TInsideReceiveInfoFrm", "TForeignReceiveInfoFrm", "TFromHKReceiveInfoFrm",
                           "TLocalReceiveInfoFrm"};
  // Heights are indexed by the RemitType value, in the same order as the class names.
  const int heights[] = {109, 201, 154, 157};
  for (int type = 0; type < 4; ++type) {
    TRemitFormInterfaceFrm* panel = factory.GetForm(static_cast<RemitType>(type));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ClassName(), classes[type]);
    EXPECT_EQ(panel, factory.GetForm(static_cast<RemitType>(type)));
    EXPECT_EQ(panel->Owner(), nullptr);
    EXPECT_EQ(panel->Parent(), nullptr);
    EXPECT_FALSE(panel->Visible());
    EXPECT_EQ(panel->DesignHeight(), heights[type]);
  }
  // 4 lies past the last type and -1 before the first. Each is asked twice, and the size check
  // below shows that a miss adds no entry to the factory.
  for (int type : {4, -1}) {
    EXPECT_EQ(factory.GetForm(static_cast<RemitType>(type)), nullptr);
    EXPECT_EQ(factory.GetForm(static_cast<RemitType>(type)), nullptr);
  }
  EXPECT_EQ(factory.size(), 4u);
}

// GetData adds to the record it is given rather than replacing it: the inside panel leaves BNKNDR
// "KEPT" alone. BNKTYP differs per panel: "2" for inside and overseas, "1" for mainland, "0" for
// local.
TEST_F(Panels, EachPanelWritesItsReceiverFieldsAndBankType) {
  RemitFormFactory factory;
  auto& inside = *static_cast<TInsideReceiveInfoFrm*>(factory.GetForm(rtInBank));
  inside.redReceiverNameAddr->SetText("CHAN TAI MAN\r\nWAN CHAI");
  QVProperty record{{"BNKNDR", "KEPT"}};
  ASSERT_TRUE(inside.GetData(record));
  EXPECT_EQ(record, (QVProperty{{"BNKNDR", "KEPT"}, {"CRTNDR", "CHAN TAI MAN\r\nWAN CHAI"}, {"BNKTYP", "2"}}));

  auto& foreign = *static_cast<TForeignReceiveInfoFrm*>(factory.GetForm(rtOverseas));
  foreign.redRecBankNameAddr->SetText("DEUTSCHE BANK AG\r\nDUESSELDORF");
  foreign.redReceiverNameAddr->SetText("GLOBAL PARTS");
  record.clear();
  ASSERT_TRUE(foreign.GetData(record));
  EXPECT_EQ(
      record,
      (QVProperty{
          {"BNKNDR", "DEUTSCHE BANK AG\r\nDUESSELDORF"}, {"AGNNDR", ""}, {"CRTNDR", "GLOBAL PARTS"}, {"BNKTYP", "2"}}));

  auto& mainland = *static_cast<TFromHKReceiveInfoFrm*>(factory.GetForm(rtToMainland));
  // Start loads the branch list. Until a branch is picked, BNKNDR is empty and no BRNBBK key is
  // written.
  mainland.Start();
  record.clear();
  ASSERT_TRUE(mainland.GetData(record));
  EXPECT_EQ(record, (QVProperty{{"CRTNDR", ""}, {"BNKNDR", ""}, {"BNKTYP", "1"}}));
  // Picking a branch by its text writes the branch's code from the fixture's list next to its
  // name.
  mainland.cbxBankBranch->IndexStr(GBK("深圳分行"));
  ASSERT_TRUE(mainland.GetData(record));
  EXPECT_EQ(record["BNKNDR"], GBK("深圳分行"));
  EXPECT_EQ(record["BRNBBK"], "75");

  auto& local = *static_cast<TLocalReceiveInfoFrm*>(factory.GetForm(rtHongKongLocal));
  // CurrencyChanged loads the local bank list for currency 21. With no bank chosen, GetData writes
  // no RTGSNO.
  local.CurrencyChanged(QVProperty{{"CCYNBR", "21"}});
  record.clear();
  ASSERT_TRUE(local.GetData(record));
  EXPECT_EQ(record, (QVProperty{{"CRTNDR", ""}, {"BNKNDR", ""}, {"BNKTYP", "0"}}));
  // Choosing a bank adds its RTGS number, and nothing on this path raises a balloon.
  local.cbxRecBank->IndexStr("BANK OF CHINA (HONG KONG) LIMITED");
  ASSERT_TRUE(local.GetData(record));
  EXPECT_EQ(record["RTGSNO"], "012");
  EXPECT_TRUE(BalloonsAt().empty());
}

// Both fields hold bad text, but only the bank field's balloon appears and the record stays empty.
// The check therefore stops at the first bad field before anything is written.
TEST_F(Panels, TheOverseasPanelStopsAtTheFirstBadTextAndAFifthLineIsCutNotRefused) {
  RemitFormFactory factory;
  auto& foreign = *static_cast<TForeignReceiveInfoFrm*>(factory.GetForm(rtOverseas));
  foreign.redRecBankNameAddr->SetText("BANK #1");
  foreign.redReceiverNameAddr->SetText("PAYEE #2");
  kst::desktop::ClearRecord();
  QVProperty record;
  EXPECT_FALSE(foreign.GetData(record));
  EXPECT_TRUE(record.empty());
  EXPECT_EQ(BalloonsAt(), std::vector<std::string>{Tip("redRecBankNameAddr", "KST0064")});

  // Typed: the check runs at once and cuts the fifth line.
  foreign.redRecBankNameAddr->SetText("BANK");
  kst::desktop::ClearRecord();
  // UserType goes through the typing path, so the check runs at once: the fifth line is dropped
  // and the receiver field gets its balloon.
  foreign.redReceiverNameAddr->UserType(kFiveLines);
  EXPECT_EQ(foreign.redReceiverNameAddr->GetStrByLines(), "A\r\nB\r\nC\r\nD");
  EXPECT_EQ(BalloonsAt(), std::vector<std::string>{Tip("redReceiverNameAddr", "KST0099")});
  // Set by code and collected: the notice again, and the four lines go out.
  foreign.redReceiverNameAddr->Lines()->Add("E");
  // GetData still returns true, so an extra line is cut, not refused.
  ASSERT_TRUE(foreign.GetData(record));
  EXPECT_EQ(record["CRTNDR"], "A\r\nB\r\nC\r\nD");
}

// The mainland panel reports an unlisted bank with a message box, and the local panel with a
// balloon. In both cases the receiver text is still filled in.
TEST_F(Panels, APayeeWhoseBankIsNotListedIsToldAndShownAllTheSame) {
  RemitFormFactory factory;
  auto& mainland = *static_cast<TFromHKReceiveInfoFrm*>(factory.GetForm(rtToMainland));
  // Before its list came: the panel asks for the branches for the look-up
  // and leaves its combo as it is.
  mainland.SetData(QVProperty{{"CRTNDR", "SHENZHEN TRADING"}, {"BNKNDR", GBK("深圳分行")}});
  // SetData before Start sends the branch request once, for the look-up, and leaves the combo
  // empty.
  EXPECT_EQ(Sent("NTDPTNBR").size(), 1u);
  EXPECT_EQ(mainland.cbxBankBranch->Items()->Count(), 0);
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
  // An empty bank name is not reported.
  mainland.SetData(QVProperty{{"CRTNDR", "X"}, {"BNKNDR", ""}});
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
  mainland.SetData(QVProperty{{"CRTNDR", "NOWHERE TRADING"}, {"BNKNDR", "NO SUCH BRANCH"}});
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].text, Common::GetMessageText("KST0061", true));
  EXPECT_EQ(mainland.redReceiverNameAddr->Text(), "NOWHERE TRADING");
  // The count stays 1: the unlisted name triggers no second branch request.
  EXPECT_EQ(Sent("NTDPTNBR").size(), 1u);

  auto& local = *static_cast<TLocalReceiveInfoFrm*>(factory.GetForm(rtHongKongLocal));
  local.SetData(QVProperty{{"CRTNDR", "CHAN"}, {"BNKNDR", "BANK OF CHINA (HONG KONG) LIMITED"}});
  // Without a currency the local list is empty, so the bank is reported as unlisted.
  EXPECT_EQ(BalloonsAt(), std::vector<std::string>{Tip("cbxRecBank", "KST0061")});
  EXPECT_EQ(local.redReceiverNameAddr->Text(), "CHAN");
  local.CurrencyChanged(QVProperty{{"CCYNBR", "21"}});
  local.SetData(QVProperty{{"CRTNDR", "CHAN"}, {"BNKNDR", "BANK OF CHINA (HONG KONG) LIMITED"}});
  // Once currency 21 has loaded the list, the same bank is found and no second balloon is added.
  EXPECT_EQ(BalloonsAt().size(), 1u);
  EXPECT_EQ(local.cbxRecBank->Text(), "BANK OF CHINA (HONG KONG) LIMITED");
}

// A payee's bank selects the entry of that very name; a text that only
// begins a listed name selects none (its RTGS number or branch code would
// go out), is told, and replaces a bank chosen before.
TEST_F(Panels, APayeesBankSelectsOnlyTheEntryOfItsWholeName) {
  RemitFormFactory factory;
  auto& local = *static_cast<TLocalReceiveInfoFrm*>(factory.GetForm(rtHongKongLocal));
  local.CurrencyChanged(QVProperty{{"CCYNBR", "21"}});
  auto& mainland = *static_cast<TFromHKReceiveInfoFrm*>(factory.GetForm(rtToMainland));
  mainland.Start();
  // Each row pairs a panel with its combo, a whole listed name, a prefix of that name, and the
  // code key that must be absent when nothing is selected.
  const struct {
    const char* name;
    TRemitFormInterfaceFrm* panel;
    TQVComboBoxEx* combo;
    std::string whole;
    std::string start;
    const char* code;
  } rows[] = {
      {"local", &local, local.cbxRecBank, "BANK OF CHINA (HONG KONG) LIMITED", "BANK OF CHINA", "RTGSNO"},
      {"mainland", &mainland, mainland.cbxBankBranch, GBK("深圳分行"), GBK("深圳"), "BRNBBK"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.panel->SetData(QVProperty{{"CRTNDR", "A"}, {"BNKNDR", row.whole}});
    EXPECT_EQ(row.combo->Text(), row.whole);
    kst::desktop::ClearRecord();
    // A prefix must not select by partial match. It clears the earlier selection, is reported once
    // by either balloon or message box, and GetData still succeeds with an empty BNKNDR and no
    // code key.
    row.panel->SetData(QVProperty{{"CRTNDR", "B"}, {"BNKNDR", row.start}});
    EXPECT_EQ(row.combo->ItemIndex(), -1);
    EXPECT_EQ(row.combo->Text(), "");
    EXPECT_EQ(BalloonsAt().size() + kst::desktop::MessageBoxes().size(), 1u) << "told once";
    QVProperty record;
    ASSERT_TRUE(row.panel->GetData(record));
    EXPECT_EQ(record["BNKNDR"], "");
    EXPECT_EQ(record.count(row.code), 0u);
  }
}

// The mainland list starts with an empty entry, selected at index 0, and holds five entries. Clear
// empties the selection and texts but keeps the loaded items.
TEST_F(Panels, TheBankListsLeaveOutTheBanksOwnEntriesAndClearLeavesThemBlank) {
  RemitFormFactory factory;
  auto& mainland = *static_cast<TFromHKReceiveInfoFrm*>(factory.GetForm(rtToMainland));
  mainland.Start();
  std::vector<std::string> branches;
  for (int i = 0; i < mainland.cbxBankBranch->Items()->Count(); ++i)
    branches.push_back(mainland.cbxBankBranch->Items()->Strings(i));
  EXPECT_EQ(branches.front(), "");
  EXPECT_EQ(mainland.cbxBankBranch->ItemIndex(), 0);
  // Nor the Hong Kong branch: a remittance to the mainland branches only.
  for (const std::string& own : {GBK("总行营业部"), GBK("总行清算中心"), GBK("总行国际业务部"), GBK("香港分行")})
    EXPECT_EQ(std::count(branches.begin(), branches.end(), own), 0);
  EXPECT_EQ(branches.size(), 5u);

  auto& local = *static_cast<TLocalReceiveInfoFrm*>(factory.GetForm(rtHongKongLocal));
  // Currency 32 yields two entries, the first presumably the empty one as on the mainland list.
  local.CurrencyChanged(QVProperty{{"CCYNBR", "32"}});
  ASSERT_EQ(local.cbxRecBank->Items()->Count(), 2);
  EXPECT_EQ(local.cbxRecBank->Items()->Strings(1), "THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED");
  // The first NTRTGLST request carries the currency as a CCYNBR element.
  EXPECT_NE(Sent("NTRTGLST")[0].find("<CCYNBR>32</CCYNBR>"), std::string::npos);

  mainland.cbxBankBranch->SetItemIndex(2);
  mainland.redReceiverNameAddr->SetText("SOMEONE");
  local.cbxRecBank->SetItemIndex(1);
  // Clear is called through the base interface, so each panel's own override runs.
  for (TRemitFormInterfaceFrm* panel :
       {static_cast<TRemitFormInterfaceFrm*>(&mainland), static_cast<TRemitFormInterfaceFrm*>(&local)})
    panel->Clear();
  EXPECT_EQ(mainland.cbxBankBranch->Text(), "");
  EXPECT_EQ(mainland.cbxBankBranch->Items()->Count(), 5);
  EXPECT_EQ(mainland.redReceiverNameAddr->Text(), "");
  EXPECT_EQ(local.cbxRecBank->Text(), "");
}

}  // namespace
