#include "hk/deposit/hk_handle_frm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/outform/outform.h"
#include "core/chinese_literal.h"
#include "hk/deposit/approval_window_fixture_test.h"
#include "host/common_message_text.h"
#include "platform/win32/html_help.h"
#include "platform/win32/message_box.h"
#include "tests/file_contents.h"

namespace {

namespace zovuz = kst_client::zovuz;
using kst::desktop::WindowDriver;
using Approval = kst_test::ApprovalWindow;

// The demo bank's waiting requests, in list order: a transfer with an
// attachment (HKD), a fixed deposit (USD), a remittance from HKD to USD, and
// a transfer the approver entered itself.
const char* const kTransfer = "0000100001";
const char* const kDeposit = "0000100002";
const char* const kRemittance = "0000100003";
const char* const kOwnTransfer = "0000100004";

// The records of one section in a request as the bank received it.
std::vector<std::string> Rows(const std::string& sent, const std::string& section) {
  std::vector<std::string> rows;
  const std::string open = "<" + section + ">", close = "</" + section + ">";
  for (auto at = sent.find(open); at != std::string::npos; at = sent.find(open, at + 1))
    rows.push_back(sent.substr(at, sent.find(close, at) + close.size() - at));
  return rows;
}

// The list's request numbers, one per row.
std::string Numbers(const THKHandleFrm& form) {
  std::string numbers;
  for (int i = 0; i < form.lvList->Items()->Count(); ++i)
    numbers += (i ? " " : "") + form.lvList->Items()->Item(i)->Caption;
  return numbers;
}

TEST_F(Approval, EachModeStartsWithItsCaptionButtonsAndDefaultsAndAsksNothing) {
  const struct {
    int mode;
    const char* caption;
    bool opinion, ok, refuse;
    std::string refuseCaption;
    const char* help;
  } cases[] = {
      {0, "APPROVE REQUESTS", true, true, true, GBK("否决[&R]"), "Help_Page_7.1"},
      {1, "CANCEL REQUESTS", false, false, true, "CANCEL REQUESTS", "Heip_Page13"},
      {2, "QUERY", false, false, false, GBK("否决[&R]"), "Heip_Page14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
      auto& form = FormAs<THKHandleFrm>(w);
      w.AdvanceClock(50);
      EXPECT_EQ(form.Caption(), c.caption);
      EXPECT_EQ(form.pnPrcTxt->Visible(), c.opinion);
      EXPECT_EQ(form.btnOk->Visible(), c.ok);
      EXPECT_EQ(form.btnRefuse->Visible(), c.refuse);
      EXPECT_EQ(form.btnRefuse->Caption(), c.refuseCaption);
      // From the first day of the month before the server's date (a new
      // year's: December) to that date.
      EXPECT_EQ(w.Read("edBgnDat"), "20261101");
      EXPECT_EQ(w.Read("edEndDat"), "20261215");
      EXPECT_EQ(form.cbxDateType->Items()->Text(), "ENTERED\r\nEXPECTED\r\n");
      EXPECT_EQ(w.Read("cbxDateType"), "ENTERED");
      EXPECT_EQ(form.cbxOprType->Items()->Text(), "DEPOSIT\r\nTO MAINLAND\r\nLOCAL\r\nABROAD\r\nTRANSFER\r\nALL\r\n");
      EXPECT_EQ(w.Read("cbxOprType"), "ALL");
      EXPECT_EQ(w.Read("lvList"), "");
      EXPECT_FALSE(form.tsAttach->TabVisible);
      for (TControl* off : std::initializer_list<TControl*>{form.btnOk, form.btnRefuse, form.btnSaveList,
                                                            form.btnPrintList, form.btnPrintDetail, form.btnPrintFlow})
        EXPECT_FALSE(off->Enabled()) << off->Name();
      w.Click("btnHelp");
      w.Click("btnExit");
    });
    ShowModalForm<THKHandleFrm>(c.mode);
    EXPECT_EQ(kst::help::Calls().back().file,
              std::string("C:\\Help\\hk.chm::/HTML/Services/ZRKHK-HELP-HTML/") + c.help + ".htm");
  }
  EXPECT_TRUE(zovuz::Requests().empty());
}

TEST_F(Approval, TheQuickQuerySendsTheControlsWithEveryStateAndResultToTheModesTransaction) {
  const struct {
    int mode;
    const char* funnam;
    const char* section;
    std::string listed;  // the operator may cancel only his own
  } cases[] = {{0, "NTWAUKST", "NTWAUKSTX", "0000100001 0000100002 0000100003 0000100004"},
               {1, "NTWCLKST", "NTWAUKSTX", "0000100001 0000100002 0000100003"},
               {2, "NTKSTTRS", "NTKSTTRSX", "0000100001 0000100002 0000100003 0000100004"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.funnam);
    kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
      auto& form = FormAs<THKHandleFrm>(w);
      w.AdvanceClock(50);
      w.Click("btnQuery");
      ASSERT_EQ(Sent(c.funnam).size(), 1u);
      const std::string sent = Sent(c.funnam)[0];
      ASSERT_EQ(Rows(sent, c.section).size(), 1u) << sent;
      const std::pair<const char*, std::string> fields[] = {{"BGNDAT", "20261101"},
                                                            {"ENDDAT", "20261215"},
                                                            {"C_DATFLG", "ENTERED"},
                                                            {"DATFLG", "A"},
                                                            {"C_TRSCOD", "ALL"},
                                                            {"TRSCOD", ""},
                                                            {"AUTSTR", "AUTBNKFINNTE"},
                                                            {"RTNSTR", "CDFRS"},
                                                            {"MINAMT", "0"},
                                                            {"MAXAMT", "999999999999999"},
                                                            {"BUSCOD", "N20010"},
                                                            {"OPRLGN", std::string(30, '*')}};
      for (const auto& [field, value] : fields) {
        EXPECT_TRUE(HasField(sent, field)) << field;
        EXPECT_EQ(Field(sent, field), value) << field;
      }
      EXPECT_EQ(Numbers(form), c.listed);
      const std::size_t count = (c.listed.size() + 1) / 11;
      EXPECT_EQ(w.Read("lbTotal"), std::to_string(count));
      EXPECT_EQ(form.requestMap.size(), count);
      EXPECT_EQ(w.Read("StatusBar"), "");

      // One type, by the expected date; a first date equal to the last.
      w.Choose("cbxOprType", "TRANSFER");
      w.Choose("cbxDateType", "EXPECTED");
      w.Type("edBgnDat", "20261215");
      w.Type("edEndDat", "20261215");
      w.Click("btnQuery");
      EXPECT_EQ(Field(Sent(c.funnam).back(), "TRSCOD"), "TRSF");
      EXPECT_EQ(Field(Sent(c.funnam).back(), "DATFLG"), "B");
      EXPECT_EQ(Numbers(form), kTransfer);
      EXPECT_EQ(w.Read("lbTotal"), "1");

      // A first date after the last, or no date, sends nothing.
      w.Type("edBgnDat", "20261216");
      w.Click("btnQuery");
      w.Type("edBgnDat", "");
      w.Click("btnQuery");
      EXPECT_EQ(Sent(c.funnam).size(), 2u);
      ASSERT_EQ(kst::desktop::Balloons().size(), 2u);
      EXPECT_EQ(kst::desktop::Balloons()[0].control, "edBgnDat");
      w.Click("btnExit");
    });
    kst::desktop::ClearRecord();
    ShowModalForm<THKHandleFrm>(c.mode);
  }
}

TEST_F(Approval, OnlyASuccessfulReplyReplacesTheListAndTheRequestMap) {
  kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
    auto& form = FormAs<THKHandleFrm>(w);
    w.AdvanceClock(50);
    w.Click("btnQuery");
    w.SelectRows("lvList", {0});
    EXPECT_TRUE(form.btnSaveList->Enabled() && form.btnPrintList->Enabled() && form.btnPrintDetail->Enabled());

    // The bank not reached: the rows and the map stay, the pages and the
    // buttons that print them go; the list is still there to print or save.
    zovuz::FailNext("NTWAUKST", {zovuz::Fault::kTransport, -2, "", "no line"});
    w.Click("btnQuery");
    EXPECT_EQ(Numbers(form), "0000100001 0000100002 0000100003 0000100004");
    EXPECT_EQ(form.requestMap.size(), 4u);
    EXPECT_EQ(w.Read("lbTotal"), "4");
    for (TControl* off : std::initializer_list<TControl*>{form.btnPrintDetail, form.btnPrintFlow})
      EXPECT_FALSE(off->Enabled()) << off->Name();
    EXPECT_TRUE(form.btnSaveList->Enabled() && form.btnPrintList->Enabled());
    EXPECT_EQ(form.redDetail->Document()->Source(), " ");

    // A reply without rows empties both.
    w.Type("edBgnDat", "20200101");
    w.Type("edEndDat", "20200102");
    w.Click("btnQuery");
    EXPECT_EQ(w.Read("lvList"), "");
    EXPECT_TRUE(form.requestMap.empty());
    EXPECT_EQ(w.Read("lbTotal"), "0");
    EXPECT_FALSE(form.btnSaveList->Enabled() || form.btnPrintList->Enabled());

    w.Click("btnExit");
  });
  ShowModalForm<THKHandleFrm>(0);
  EXPECT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
}

TEST_F(Approval, ALaterRequestOfTheSameNumberWinsInTheRequestMap) {
  auto form = MakeForm<THKHandleFrm>(Application, 2);
  form->FillRequestMap({QVProperty{{"REQNBR", "1"}, {"TRSCOD", "DPST"}}, QVProperty{{"REQNBR", "2"}},
                        QVProperty{{"REQNBR", "1"}, {"TRSCOD", "TRSF"}}});
  ASSERT_EQ(form->requestMap.size(), 2u);
  EXPECT_EQ(form->requestMap["1"].GetValue("TRSCOD"), "TRSF");
}

TEST_F(Approval, SelectAllSelectsEveryRowAndEnablesTheFourButtons) {
  kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
    auto& form = FormAs<THKHandleFrm>(w);
    w.AdvanceClock(50);
    w.Click("btnQuery");
    w.Click("btnSelectAll");
    EXPECT_EQ(form.lvList->SelCount(), 4);
    EXPECT_EQ(w.Read("lbSelected"), "4");
    for (TControl* on :
         std::initializer_list<TControl*>{form.btnSaveList, form.btnPrintList, form.btnOk, form.btnRefuse})
      EXPECT_TRUE(on->Enabled()) << on->Name();
    w.Click("btnExit");
  });
  ShowModalForm<THKHandleFrm>(0);
}

// After 全选, picking one row leaves that row to decide: the actions on, its
// page shown, whichever row it is.
TEST_F(Approval, OneRowPickedAfterSelectAllCanBeDecided) {
  for (int row : {0, 2, 3}) {
    SCOPED_TRACE(row);
    kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
      auto& form = FormAs<THKHandleFrm>(w);
      w.AdvanceClock(50);
      w.Click("btnQuery");
      w.Click("btnSelectAll");
      const std::size_t details = Sent("NTWHKLST").size();
      w.SelectRows("lvList", {row});
      EXPECT_EQ(w.Read("lbSelected"), "1");
      EXPECT_TRUE(form.btnOk->Enabled());
      EXPECT_TRUE(form.btnRefuse->Enabled());
      EXPECT_TRUE(form.btnPrintDetail->Enabled());
      ASSERT_EQ(Sent("NTWHKLST").size(), details + 1);
      EXPECT_EQ(Field(Sent("NTWHKLST").back(), "REQNBR"), form.lvList->Items()->Item(row)->Caption);
      EXPECT_EQ(form.tsAttach->TabVisible, row == 0) << "the attachment tab of the row picked";
      w.Click("btnExit");
    });
    ShowModalForm<THKHandleFrm>(0);
  }
}

// A query that replaces the list leaves no row selected: nothing to approve,
// refuse or count, whichever query it was.
TEST_F(Approval, AfterEveryQueryTheActionsFollowTheSelection) {
  kst::desktop::SetWindowScript("THandleHighQuryFrm", [&](WindowDriver& d) {
    d.AdvanceClock(50);
    d.Click("OkBtn");
  });
  for (const char* query : {"btnQuery", "btnQueryAdv"}) {
    SCOPED_TRACE(query);
    kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
      auto& form = FormAs<THKHandleFrm>(w);
      w.AdvanceClock(50);
      w.Click("btnQuery");
      w.SelectRows("lvList", {1, 2});
      ASSERT_TRUE(form.btnOk->Enabled() && form.btnRefuse->Enabled());
      w.Click(query);
      EXPECT_GT(form.lvList->Items()->Count(), 0);
      EXPECT_EQ(form.lvList->SelCount(), 0);
      EXPECT_EQ(w.Read("lbSelected"), "0");
      EXPECT_FALSE(form.btnOk->Enabled());
      EXPECT_FALSE(form.btnRefuse->Enabled());
      w.Click("btnExit");
    });
    ShowModalForm<THKHandleFrm>(0);
  }
}

TEST_F(Approval, TheAdvancedQuerySendsTheDialogsRecordAndShowsItsDatesAndTypes) {
  struct Case {
    const char* name;
    int mode;
    bool confirm;
  } cases[] = {{"query mode, OK", 2, true}, {"approve mode, OK", 0, true}, {"cancelled", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* funnam = c.mode == 2 ? "NTKSTTRS" : "NTWAUKST";
    kst::desktop::SetWindowScript("THandleHighQuryFrm", [&](WindowDriver& d) {
      d.AdvanceClock(50);
      EXPECT_EQ(d.Read("edBgnDat"), "20261102");
      EXPECT_EQ(d.Read("cbxOprType"), "TRANSFER");
      d.Type("edEndDat", "20261216");
      d.Choose("cbxDateType", "EXPECTED");
      if (c.mode == 2) {
        d.Type("edOprLgn", "OPR002");
        d.Tick("FinChk", false);
        d.Type("edMinAmt", "8000");
        d.Type("edMaxAmt", "9000");
      }
      d.Click(c.confirm ? "OkBtn" : "CancelBtn");
    });
    kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
      auto& form = FormAs<THKHandleFrm>(w);
      const std::size_t before = Sent(funnam).size();
      w.AdvanceClock(50);
      w.Type("edBgnDat", "20261102");
      w.Choose("cbxOprType", "TRANSFER");
      w.Click("btnQueryAdv");
      if (!c.confirm) {
        EXPECT_EQ(Sent(funnam).size(), before);
        EXPECT_EQ(w.Read("edEndDat"), "20261215");
        EXPECT_EQ(w.Read("cbxDateType"), "ENTERED");
        w.Click("btnExit");
        return;
      }
      EXPECT_EQ(w.Read("edEndDat"), "20261216");
      EXPECT_EQ(w.Read("cbxDateType"), "EXPECTED");
      ASSERT_EQ(Sent(funnam).size(), before + 1);
      const std::string sent = Sent(funnam).back();
      EXPECT_EQ(Field(sent, "BGNDAT"), "20261102");
      EXPECT_EQ(Field(sent, "DATFLG"), "B");
      EXPECT_EQ(Field(sent, "TRSCOD"), "TRSF");
      EXPECT_EQ(Field(sent, "BUSCOD"), "N20010");
      if (c.mode == 2) {
        EXPECT_EQ(Field(sent, "OPRLGN"), "OPR002");
        EXPECT_EQ(Field(sent, "AUTSTR"), "AUTBNKNTE");
        EXPECT_EQ(Field(sent, "RTNSTR"), "SRFDC");
        EXPECT_EQ(Field(sent, "MINAMT"), "8000.00");
        EXPECT_EQ(Numbers(form), kOwnTransfer);
      } else {
        EXPECT_EQ(Field(sent, "OPRLGN"), std::string(30, '*'));
        EXPECT_FALSE(HasField(sent, "AUTSTR"));
        EXPECT_FALSE(HasField(sent, "RTNSTR"));
        EXPECT_EQ(Field(sent, "MAXAMT"), "999999999999999");
        EXPECT_EQ(Numbers(form), "0000100001 0000100004");
      }
      w.Click("btnExit");
    });
    ShowModalForm<THKHandleFrm>(c.mode);
  }
}

TEST_F(Approval, TheRowSelectedAloneShowsThePageOfTheActiveTab) {
  // The list knows the deposit's number; its detail no longer does.
  zovuz::Bank().Execute("UPDATE REQFIELD SET VALUE = 'FD0000000077' WHERE REQNBR = ? AND NAME = 'BUSNBR'", {kDeposit});
  kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
    auto& form = FormAs<THKHandleFrm>(w);
    auto four = [&] {
      return std::string(form.btnSaveList->Enabled() ? "S" : "-") + (form.btnPrintList->Enabled() ? "P" : "-") +
             (form.btnOk->Enabled() ? "O" : "-") + (form.btnRefuse->Enabled() ? "R" : "-");
    };
    w.AdvanceClock(50);
    w.Click("btnQuery");
    zovuz::Bank().Execute("DELETE FROM REQFIELD WHERE REQNBR = ? AND NAME = 'BUSNBR'", {kDeposit});

    // A request with attachments: its detail, and the attachment tab.
    w.SelectRows("lvList", {0});
    ASSERT_EQ(Sent("NTWHKLST").size(), 1u);
    EXPECT_EQ(Field(Sent("NTWHKLST")[0], "REQNBR"), kTransfer);
    EXPECT_EQ(Field(Sent("NTWHKLST")[0], "TRSCOD"), "TRSF");
    EXPECT_NE(form.redDetail->Document()->Source().find("8123500024680001"), std::string::npos);
    EXPECT_TRUE(form.tsAttach->TabVisible);
    EXPECT_EQ(form.attachFlag, "Y");
    EXPECT_EQ(four(), "SPOR");
    EXPECT_TRUE(form.btnPrintDetail->Enabled());
    EXPECT_FALSE(form.btnPrintFlow->Enabled());
    EXPECT_TRUE(Sent("NTQBSHST").empty());
    EXPECT_EQ(w.Read("lbSelected"), "1");

    // One without: the tab goes. In the query mode the detail carries the
    // business number of the listed request.
    w.SelectRows("lvList", {1});
    EXPECT_FALSE(form.tsAttach->TabVisible);
    EXPECT_EQ(Field(Sent("NTWHKLST").back(), "TRSCOD"), "DPST");
    EXPECT_NE(form.redDetail->Document()->Source().find("FD0000000077"), std::string::npos);

    // A second row: no page, no page to print.
    w.SelectRows("lvList", {1, 2});
    EXPECT_EQ(form.redDetail->Document()->Source(), " ");
    EXPECT_FALSE(form.btnPrintDetail->Enabled());
    EXPECT_EQ(four(), "SPOR");
    EXPECT_EQ(w.Read("lbSelected"), "2");

    // Back to one by deselecting: the row left is the one to decide, its
    // page shown.
    w.SelectRows("lvList", {2});
    EXPECT_EQ(Field(Sent("NTWHKLST").back(), "REQNBR"), kRemittance);
    EXPECT_TRUE(form.btnPrintDetail->Enabled());
    EXPECT_EQ(four(), "SPOR");
    EXPECT_EQ(w.Read("lbSelected"), "1");
    const std::size_t details = Sent("NTWHKLST").size();
    // A tab change shows the row's flow.
    w.Choose("pageControl", "#1");
    ASSERT_EQ(Sent("NTQBSHST").size(), 1u);
    EXPECT_EQ(Field(Sent("NTQBSHST")[0], "REQNBR"), kRemittance);
    EXPECT_NE(form.cwbStep->Document()->Source().find("OPR001"), std::string::npos);
    EXPECT_TRUE(form.btnPrintFlow->Enabled());
    EXPECT_EQ(four(), "SPOR");

    // With the flow tab active a selection asks only for the flow.
    w.SelectRows("lvList", {0});
    EXPECT_EQ(Sent("NTWHKLST").size(), details);
    EXPECT_EQ(Sent("NTQBSHST").size(), 2u);
    EXPECT_EQ(four(), "SPOR");
    w.Choose("pageControl", "#0");
    EXPECT_EQ(Sent("NTWHKLST").size(), details + 1);
    EXPECT_EQ(w.Read("StatusBar"), "");
    w.Click("btnExit");
  });
  ShowModalForm<THKHandleFrm>(2);
  EXPECT_TRUE(kst::desktop::MessageBoxTexts().empty()) << ::testing::PrintToString(kst::desktop::MessageBoxTexts());
}

TEST_F(Approval, OnlyTheQueryModeCopiesTheListedBusinessNumberIntoTheDetail) {
  for (const auto& [mode, copied] : {std::pair{0, false}, std::pair{2, true}}) {
    SCOPED_TRACE(mode);
    zovuz::ResetBank();
    // The list knows the deposit's number; its detail no longer does.
    zovuz::Bank().Execute("UPDATE REQFIELD SET VALUE = 'FD0000000077' WHERE REQNBR = ? AND NAME = 'BUSNBR'",
                          {kDeposit});
    kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
      auto& form = FormAs<THKHandleFrm>(w);
      w.AdvanceClock(50);
      w.Click("btnQuery");
      zovuz::Bank().Execute("DELETE FROM REQFIELD WHERE REQNBR = ? AND NAME = 'BUSNBR'", {kDeposit});
      w.SelectRows("lvList", {1});
      ASSERT_EQ(form.lvList->Selected()->Caption, kDeposit);
      EXPECT_EQ(Holds(form.redDetail->Document()->Source(), "FD0000000077"), copied);
      w.Click("btnExit");
    });
    ShowModalForm<THKHandleFrm>(mode);
  }
}

TEST_F(Approval, PrintsTheDetailWithTheLogoTheFlowAndTheListAndSavesTheList) {
  const std::filesystem::path saved = dir_ / "list.txt";
  kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
    auto& form = FormAs<THKHandleFrm>(w);
    w.AdvanceClock(50);
    w.Click("btnQuery");

    // The logo shows in the print only.
    w.SelectRows("lvList", {0});
    std::string display;
    ASSERT_TRUE(form.redDetail->Document()->GetDisplay("LOGOIMG", display));
    EXPECT_EQ(display, "none");
    w.Click("btnPrintDetail");
    ASSERT_EQ(form.redDetail->PrintJobs().size(), 1u);
    EXPECT_EQ(form.redDetail->PrintJobs()[0].command, 7);
    EXPECT_EQ(form.redDetail->PrintJobs()[0].displays.at("LOGOIMG"), "block");
    ASSERT_TRUE(form.redDetail->Document()->GetDisplay("LOGOIMG", display));
    EXPECT_EQ(display, "none");

    // A page the bank did not give is no page to print: a failed detail or
    // flow leaves its print button disabled; the next one given enables it.
    zovuz::FailNext("NTWHKLST", {zovuz::Fault::kTransport, -2, "", "no line"});
    w.SelectRows("lvList", {3});
    EXPECT_FALSE(form.btnPrintDetail->Enabled());
    zovuz::FailNext("NTQBSHST", {zovuz::Fault::kTransport, -2, "", "no line"});
    w.Choose("pageControl", "#1");
    EXPECT_FALSE(form.btnPrintFlow->Enabled());
    EXPECT_EQ(form.redDetail->PrintJobs().size(), 1u);
    EXPECT_TRUE(form.cwbStep->PrintJobs().empty());
    w.Choose("pageControl", "#0");
    EXPECT_TRUE(form.btnPrintDetail->Enabled());

    w.Choose("pageControl", "#1");
    EXPECT_TRUE(form.btnPrintFlow->Enabled());
    w.Click("btnPrintFlow");
    ASSERT_EQ(form.cwbStep->PrintJobs().size(), 1u);
    EXPECT_EQ(form.cwbStep->PrintJobs()[0].command, 7);

    // The list: the selected rows, under the print layout's keys.
    w.SelectRows("lvList", {1, 2});
    w.Click("btnPrintList");
    const auto& jobs = kst_client::outform::Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].template_name, "VIDOZE_HANDLE");
    EXPECT_NE(jobs[0].header_text.find("TITLE=REQUESTS"), std::string::npos) << jobs[0].header_text;
    ASSERT_EQ(jobs[0].rows.size(), 2u);
    std::string keys;
    for (const auto& [key, value] : jobs[0].rows[1]) keys += key + " ";
    EXPECT_EQ(keys,
              "ACCNAM ACCNBR ATHFLG CRTACC CRTNDR C_APPAMT C_CCYNBR C_CRTAMT C_CRTCCY C_REQSTS EPTDAT OPRDAT REQNBR "
              "TRSCOD YURREF ");
    for (const auto& [key, value] : jobs[0].rows[1]) {
      if (key == "TRSCOD") {
        EXPECT_EQ(value, "ABROAD");
      }
      if (key == "C_REQSTS") {
        EXPECT_EQ(value, "WAITING");
      }
      // What the bank books at its current rate, not the 2,558.00 entered,
      // and marked so on paper as on the screen.
      if (key == "C_CRTAMT") {
        EXPECT_EQ(value, "2,559.18" + GBK("（按现汇率）"));
      }
      // The debit amount its maker typed does not follow the rate.
      if (key == "C_APPAMT") {
        EXPECT_EQ(value.find(GBK("（按现汇率）")), std::string::npos) << value;
      }
    }
    EXPECT_EQ(w.Read("StatusBar"), Common::GetMessageText("KST0563", {"2", "4"}, true));

    kst::desktop::ChooseFile(saved.string());
    w.Click("btnSaveList");
    w.Click("btnExit");
  });
  ShowModalForm<THKHandleFrm>(0);
  EXPECT_EQ(kst::desktop::MessageBoxTexts().size(), 2u) << "the failed detail and flow queries";
  const std::string text = kst_test::ReadFile(saved);
  EXPECT_NE(text.find("0000100003\tN\t20261218\tABROAD\tWAITING\t812345678901"), std::string::npos) << text;
  EXPECT_NE(text.find("\t2,559.18" + GBK("（按现汇率）") + "\t"), std::string::npos) << text;
}

TEST_F(Approval, AnApprovalAsksOnceForEachPairItConvertsAndSendsEachRowWithItsOwnRate) {
  zovuz::SetOperator("OPR001");
  // The approver's own transfer goes to renminbi.
  zovuz::Bank().Execute("UPDATE REQFIELD SET VALUE = '10' WHERE REQNBR = ? AND NAME = 'CRTCCY'", {kOwnTransfer});
  // Each pair's question names each of its requests with what the bank
  // books at the rate: the remittance's typed HKD 20,000.00 and its US
  // dollars at 0.1279591; the transfer's typed 8,800.00 renminbi and the
  // Hong Kong dollars they take at 0.9191176.
  const std::string remittance = "0000100003 PAYS HKD 20,000.00, RECEIVES USD 2,559.18";
  const std::string hkdUsd = "FROM HKD, TO USD, RATE 0.1279591\r\n" + remittance + "\r\nAPPROVE?";
  const std::string hkdCny =
      "FROM HKD, TO CNY, RATE 0.9191176\r\n0000100004 PAYS HKD 9,574.40, RECEIVES CNY 8,800.00\r\nAPPROVE?";
  struct Case {
    const char* name;
    std::vector<int> rows;
    std::vector<int> answers;  // the questions' answers, in order
    bool failRate;             // the rate cannot be had
    std::vector<std::string> questions;
    std::size_t rateQueries;
    std::vector<std::pair<std::string, std::string>> sent;  // REQNBR, CURRAT; none: nothing sent
    // The receiving currency of the approver's own transfer.
    const char* ownTo = "10";
    const char* failing = "";  // "detail": the request's detail at the rate cannot be had
  } cases[] = {
      {"same currency, and none", {0, 1}, {IDYES}, false, {"APPROVE?"}, 0, {{kTransfer, ""}, {kDeposit, ""}}},
      {"no to the first pair", {0, 2, 3}, {IDNO}, false, {hkdUsd}, 1, {}},
      {"no to the second pair", {0, 2, 3}, {IDYES, IDNO}, false, {hkdUsd, hkdCny}, 2, {}},
      {"the rate cannot be had", {2}, {}, true, {}, 1, {}},
      {"the amounts at the rate cannot be had", {2}, {}, false, {}, 1, {}, "10", "detail"},
      {"two pairs",
       {0, 2, 3},
       {IDYES, IDYES},
       false,
       {hkdUsd, hkdCny},
       2,
       {{kTransfer, ""}, {kRemittance, "00001279591"}, {kOwnTransfer, "00009191176"}}},
      {"one pair in two rows",
       {2, 3},
       {IDYES},
       false,
       {"FROM HKD, TO USD, RATE 0.1279591\r\n" + remittance +
        "\r\n0000100004 PAYS HKD 68,771.97, RECEIVES USD 8,800.00\r\nAPPROVE?"},
       1,
       {{kRemittance, "00001279591"}, {kOwnTransfer, "00001279591"}},
       "32"},
      // Yen quoted as every pair is, one unit of the debit currency in the
      // receiving one: yen for a Hong Kong dollar.
      {"a pair with yen",
       {3},
       {IDYES},
       false,
       {"FROM HKD, TO JPY, RATE 18.3486239\r\n0000100004 PAYS HKD 479.60, RECEIVES JPY 8,800\r\nAPPROVE?"},
       1,
       {{kOwnTransfer, "00183486239"}},
       "65"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zovuz::ResetBank();
    zovuz::Bank().Execute("UPDATE REQFIELD SET VALUE = ? WHERE REQNBR = ? AND NAME = 'CRTCCY'",
                          {c.ownTo, kOwnTransfer});
    const std::size_t rates = Sent("NTCCYCUR").size(), decisions = Sent("NTGRTKST").size();
    kst::desktop::ClearRecord();
    kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
      auto& form = FormAs<THKHandleFrm>(w);
      w.AdvanceClock(50);
      w.Click("btnQuery");
      w.SelectRows("lvList", c.rows);
      w.Type("moPrcTxt", "checked");
      if (c.failRate) zovuz::FailNext("NTCCYCUR", {zovuz::Fault::kTransport, -2, "", "no line"});
      if (std::string(c.failing) == "detail")
        zovuz::FailNext("NTWHKLST", {zovuz::Fault::kTransport, -2, "", "no line"});
      for (int answer : c.answers) w.AnswerBox(answer);
      w.Click("btnOk");
      EXPECT_TRUE(form.approvalRate.empty()) << "the rates are forgotten";
      if (c.sent.empty()) {
        // Nothing moved: the list, the selection and the opinion stay.
        EXPECT_EQ(w.Read("moPrcTxt"), "checked");
        EXPECT_EQ(form.lvList->SelCount(), static_cast<int>(c.rows.size()));
        EXPECT_TRUE(form.btnOk->Enabled());
      }
      w.Click("btnExit");
    });
    ShowModalForm<THKHandleFrm>(0);
    std::vector<std::string> questions;
    for (const auto& box : kst::desktop::MessageBoxes())
      if ((box.flags & 0xF0) == MB_ICONQUESTION) questions.push_back(box.text);
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(Sent("NTCCYCUR").size() - rates, c.rateQueries);
    if (c.sent.empty()) {
      EXPECT_EQ(Sent("NTGRTKST").size(), decisions);
      continue;
    }
    ASSERT_EQ(Sent("NTGRTKST").size(), decisions + 1);
    const std::vector<std::string> rows = Rows(Sent("NTGRTKST").back(), "NTGRTKSTX");
    ASSERT_EQ(rows.size(), c.sent.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(Field(rows[i], "REQNBR"), c.sent[i].first);
      EXPECT_TRUE(HasField(rows[i], "CURRAT")) << rows[i];
      EXPECT_EQ(Field(rows[i], "CURRAT"), c.sent[i].second);
      EXPECT_EQ(Field(rows[i], "GRTFLG"), "Y");
      EXPECT_EQ(Field(rows[i], "GRTDSP"), "checked");
    }
    // The bank takes the rate it quoted: the remittance is approved.
    if (std::string(c.ownTo) == "65") {
      EXPECT_EQ(zovuz::Bank().Select("SELECT REQSTS || RTNFLG FROM REQUEST WHERE REQNBR = ?", {kOwnTransfer})[0][0].second,
                "FINS");
    }
  }
  // The amounts came from the bank, asked at the rate the question names.
  bool asked = false;
  for (const std::string& detail : Sent("NTWHKLST"))
    asked |= Field(detail, "REQNBR") == kRemittance && Field(detail, "CURRAT") == "00001279591";
  EXPECT_TRUE(asked);
}

TEST_F(Approval, AfterAnActionTheListIsAskedAgainWhateverTheBankAnswered) {
  zovuz::SetOperator("OPR002");
  kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
    auto& form = FormAs<THKHandleFrm>(w);
    w.AdvanceClock(50);
    w.Click("btnQuery");

    // The approver's own transfer is refused by the bank, the other moves:
    // one box, the list shows what still waits, the opinion stays.
    w.SelectRows("lvList", {0, 3});
    w.Type("moPrcTxt", "invoice seen");
    w.AnswerBox(IDYES);
    w.Click("btnOk");
    EXPECT_EQ(State(kTransfer), "FIN/S");
    EXPECT_EQ(State(kOwnTransfer), "AUT/");
    EXPECT_EQ(Numbers(form), "0000100002 0000100003 0000100004");
    EXPECT_EQ(w.Read("lbTotal"), "3");
    EXPECT_EQ(w.Read("lbSelected"), "0");
    EXPECT_EQ(w.Read("moPrcTxt"), "invoice seen");
    for (TControl* off :
         std::initializer_list<TControl*>{form.btnOk, form.btnRefuse, form.btnPrintDetail, form.btnPrintFlow})
      EXPECT_FALSE(off->Enabled()) << off->Name();
    EXPECT_TRUE(form.btnSaveList->Enabled() && form.btnPrintList->Enabled());

    // The cross-currency remittance, then a refusal in the same window: the
    // refusal carries no rate, the bank takes both.
    w.SelectRows("lvList", {1});
    w.AnswerBox(IDYES);
    w.Click("btnOk");
    EXPECT_EQ(State(kRemittance), "FIN/S");
    EXPECT_EQ(w.Read("moPrcTxt"), "");
    w.SelectRows("lvList", {0});
    w.Type("moPrcTxt", "term too long");
    w.AnswerBox(IDYES);
    w.Click("btnRefuse");
    EXPECT_EQ(State(kDeposit), "FIN/R");
    const std::string refusal = Sent("NTGRTKST").back();
    EXPECT_EQ(Field(refusal, "GRTFLG"), "N");
    EXPECT_EQ(Field(refusal, "GRTDSP"), "term too long");
    EXPECT_TRUE(HasField(refusal, "CURRAT"));
    EXPECT_EQ(Field(refusal, "CURRAT"), "");
    EXPECT_EQ(Numbers(form), kOwnTransfer);

    // A "no" sends nothing; without a selected row nothing is asked.
    w.SelectRows("lvList", {0});
    w.AnswerBox(IDNO);
    w.Click("btnRefuse");
    w.SelectRows("lvList", {});
    form.btnOkClick(nullptr);
    form.btnRefuseClick(nullptr);
    EXPECT_EQ(Sent("NTGRTKST").size(), 3u);
    w.Click("btnExit");
  });
  ShowModalForm<THKHandleFrm>(0);
  EXPECT_EQ(Sent("NTWAUKST").size(), 4u);
  const std::vector<std::string> boxes = kst::desktop::MessageBoxTexts();
  ASSERT_EQ(boxes.size(), 7u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(boxes[0], "APPROVE?");
  EXPECT_NE(boxes[1].find(std::string(kOwnTransfer) + " REFUSED: "), std::string::npos) << boxes[1];
  EXPECT_EQ(boxes[2],
            "FROM HKD, TO USD, RATE 0.1279591\r\n0000100003 PAYS HKD 20,000.00, RECEIVES USD 2,559.18\r\nAPPROVE?");
  EXPECT_EQ(boxes[3], "DONE: DONE(OK)");
  EXPECT_EQ(boxes[4], "REFUSE?");
  EXPECT_EQ(boxes[6], "REFUSE?");
}

TEST_F(Approval, TheMakerCancelsWithoutOpinionOrFlag) {
  zovuz::SetOperator("OPR001");
  kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
    auto& form = FormAs<THKHandleFrm>(w);
    w.AdvanceClock(50);
    w.Click("btnQuery");
    w.SelectRows("lvList", {1, 2});
    // The memo is hidden; what it holds is not sent.
    form.moPrcTxt->SetText("not for a cancellation");
    w.AnswerBox(IDYES);
    w.Click("btnRefuse");
    // What is left to cancel: the maker's own (0000100004 is another's).
    EXPECT_EQ(Numbers(form), "0000100001");
    w.Click("btnExit");
  });
  ShowModalForm<THKHandleFrm>(1);
  ASSERT_EQ(Sent("NTCCLKST").size(), 1u);
  const std::vector<std::string> rows = Rows(Sent("NTCCLKST")[0], "NTCCLKSTX");
  ASSERT_EQ(rows.size(), 2u);
  for (const std::string& row : rows) {
    EXPECT_FALSE(HasField(row, "GRTDSP")) << row;
    EXPECT_FALSE(HasField(row, "GRTFLG")) << row;
    EXPECT_TRUE(HasField(row, "CURRAT")) << row;
  }
  EXPECT_EQ(State(kDeposit), "FIN/C");
  EXPECT_EQ(State(kRemittance), "FIN/C");
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), (std::vector<std::string>{"CANCEL?", "CANCELLED"}));
}

// Print and save take the same rows: the selection where one is made, else
// the whole list; both are there as soon as the list has rows. The status
// line tells when they took the selected rows only.
TEST_F(Approval, PrintAndSaveOfTheListTakeTheSameRows) {
  const struct {
    const char* name;
    std::vector<int> selected;
    std::string numbers;  // the rows printed, and saved
  } cases[] = {
      {"nothing selected: the list", {}, "0000100001 0000100002 0000100003 0000100004"},
      {"one row selected", {2}, "0000100003"},
      {"two rows selected", {1, 3}, "0000100002 0000100004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kst::desktop::ClearRecord();
    const size_t previews = kst_client::outform::Jobs().size();
    const std::filesystem::path saved = dir_ / "list.txt";
    kst::desktop::SetWindowScript("THKHandleFrm", [&](WindowDriver& w) {
      auto& form = FormAs<THKHandleFrm>(w);
      w.AdvanceClock(50);
      w.Click("btnQuery");
      EXPECT_TRUE(form.btnSaveList->Enabled() && form.btnPrintList->Enabled());
      if (!c.selected.empty()) w.SelectRows("lvList", c.selected);
      auto told = [&](const char* code) -> std::string {
        if (c.selected.empty()) return "";
        return Common::GetMessageText(code, {std::to_string(c.selected.size()), "4"}, true);
      };
      w.Click("btnPrintList");
      EXPECT_EQ(w.Read("StatusBar"), told("KST0563"));
      kst::desktop::ChooseFile(saved.string());
      w.Click("btnSaveList");
      EXPECT_EQ(w.Read("StatusBar"), told("KST0564"));
      w.Click("btnExit");
    });
    ShowModalForm<THKHandleFrm>(0);
    const auto& jobs = kst_client::outform::Jobs();
    ASSERT_EQ(jobs.size(), previews + 1);
    std::string printed;
    for (const auto& row : jobs.back().rows)
      for (const auto& [key, value] : row)
        if (key == "REQNBR") printed += (printed.empty() ? "" : " ") + value;
    EXPECT_EQ(printed, c.numbers);
    // The request number opens each row (a payee's cell may hold a line
    // break of its own).
    std::string written;
    const std::string text = kst_test::ReadFile(saved);
    for (size_t line = text.find("\r\n"); line + 2 < text.size(); line = text.find("\r\n", line + 2))
      if (text.compare(line + 2, 5, "00001") == 0) written += (written.empty() ? "" : " ") + text.substr(line + 2, 10);
    EXPECT_EQ(written, c.numbers) << text;
  }
}

}  // namespace
