#include "hk/deposit/fixed_deposite_frm.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "client/zovuz/bank_ledger.h"
#include "core/chinese_literal.h"
#include "core/utility_amount.h"
#include "hk/deposit/int_rate_qry_frm.h"
#include "hk/services/business_window_fixture_test.h"
#include "platform/desktop/desktop.h"

namespace {

namespace zovuz = kst_client::zovuz;
using kst::desktop::WindowDriver;

// The business window kit with what this window reads: the operator's mode
// of "N20010" under the bank's own name for it, branch names, deposit terms
// and request states, and a few texts in plain English.
class DepositWindow : public kst_test::BusinessWindow {
 protected:
  void SetUp() override {
    BusinessWindow::SetUp();
    auto& kv = kst_client::kv::Data();
    kv.SetRecordLines("SYS:USER:VPAUTY", {"BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=" + GBK("香港业务经办") + " ;OPRSTP=BUSOPR",
                                          "BUSCOD=N20010 ;BUSMOD=00002 ;MODALS=DOLLARS ONLY ;OPRSTP=BUSOPR"});
    kv.SetIni("SYS:PROP:NEWHOSTPARAM",
              "[SYCCYNBR]\r\n10=CNY\r\n21=HKD\r\n32=USD\r\n65=JPY\r\n[NCBBKNBR]\r\n81=HONG KONG\r\n");
    kv.SetIni("SYS:PROP:HOSTPARAM",
              "[NCDPSTXT]\r\nD07=7 DAYS\r\nM01=1 MONTH\r\nM03=3 MONTHS\r\nM06=6 MONTHS\r\nY01=1 YEAR\r\n"
              "[NCREQSTA]\r\nAUT=AWAITING APPROVAL\r\n[NCKSTCOD]\r\nDPST=DEPOSIT\r\n");
    for (const auto& [code, text] : {std::pair{"KST0054", "OUT OF HOURS"},
                                     {"KST0102", "PASSED"},
                                     {"QVMF103", "NO TIME %1"},
                                     {"QVMF142", "FAILED: "},
                                     {"QVMF143", "SUBMITTED"}})
      kst_client::txr::SetMessage(936, code, text);
  }

  // Opens command 1's window; the script runs once InitData has.
  void Open(const std::function<void(WindowDriver&, TFixedDepositeFrm&)>& script) {
    kst::desktop::SetWindowScript("TFixedDepositeFrm", [&](WindowDriver& w) {
      w.AdvanceClock(50);
      script(w, FormAs<TFixedDepositeFrm>(w));
    });
    ShowModalForm<TFixedDepositeFrm>();
  }

  // Queries the first account's deposits (three: FD1 "LDE" RSTFLG A, FD3
  // "LDE" B, FD4 "LDF" C).
  static void QueryFirstAccount(WindowDriver& w) {
    w.Choose("cbxRemAccountNo", "#0");
    w.Click("btnQuery");
  }
};

TEST_F(DepositWindow, StartsInBrowseModeAndEachModeSetsItsControls) {
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    EXPECT_EQ(w.Read("cbxOperationMod"), GBK("香港业务经办"));
    EXPECT_EQ(f.busMod, "00001");
    EXPECT_EQ(f.cbxRemAccountNo->Items()->Count(), 3);
    EXPECT_EQ(f.cbxAccounID->Items()->Count(), 3);
    EXPECT_EQ(f.cbxAccounID->ItemIndex(), -1);
    EXPECT_EQ(w.Read("cbxCurrencyType"), "");
    EXPECT_EQ(f.cbxDepositeTerm->Items()->Count(), 5);
    EXPECT_EQ(f.cbxDepositeTerm->ItemIndex(), -1);
    EXPECT_TRUE(Sent("NTDPTINF").empty());
    EXPECT_TRUE(f.lbInword->Visible() && f.edCapitalization->Visible());

    const struct {
      int mode;
      int height;
      bool query, add, submit, detail, list, payer, principal, reference, expect, rate;
    } rows[] = {
        {0, f.designHeight, true, true, false, true, true, false, false, false, false, false},
        {1, f.designHeight - 85, true, false, true, false, false, true, true, true, true, true},
        {2, f.designHeight - 85, false, false, true, false, false, false, false, true, false, false},
    };
    for (const auto& r : rows) {
      SCOPED_TRACE(r.mode);
      f.SetMode(r.mode);
      EXPECT_EQ(f.Height(), r.height);
      EXPECT_EQ(f.cbxOperationMod->Enabled() && f.cbxRemAccountNo->Enabled() && f.btnAccountQry->Enabled(), r.query);
      EXPECT_EQ(f.btnAdd->Enabled(), r.add);
      EXPECT_EQ(f.btOperation->Enabled() && f.btnCancel->Enabled() && f.rdbRateChange->Enabled(), r.submit);
      EXPECT_EQ(f.PanelDetail->Visible(), r.detail);
      EXPECT_EQ(f.lvFixedDeposit->Enabled(), r.list);
      EXPECT_EQ(f.cbxAccounID->Enabled(), r.payer);
      EXPECT_EQ(f.cbxAccounID->Style, r.payer ? csDropDownList : csDropDown);
      EXPECT_EQ(!f.edPrincipal->ReadOnly && f.cbxDepositeTerm->Enabled(), r.principal);
      // A hidden field never stops a submission.
      EXPECT_EQ(f.panelReferenceID->Visible(), r.reference);
      EXPECT_EQ(f.edReferenceID->CanBeEmpty, !r.reference);
      EXPECT_EQ(f.panelExpectDay->Visible(), r.expect);
      EXPECT_EQ(f.edExpectDay->CanBeEmpty || f.edExpectTime->CanBeEmpty, !r.expect);
      EXPECT_EQ(f.lbCurINTRate->Visible(), r.rate);
    }
    w.Click("btnCancel");
  });
}

TEST_F(DepositWindow, ARowShowsItsDepositAndAFailedQueryLeavesNoDepositOfAnother) {
  zovuz::Bank().Execute("UPDATE DEPOSIT SET RSTFLG = 'X' WHERE DPTNBR = 'FD0000000004'");
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    QueryFirstAccount(w);
    ASSERT_EQ(Sent("NTDPTINF").size(), 1u);
    const std::string sent = Sent("NTDPTINF")[0];
    for (const std::string& element :
         {std::string("<TRSCOD>DPST</TRSCOD>"), "<BUSMOD>" + GBK("香港业务经办") + "</BUSMOD>",
          std::string("<ACCBBK>81</ACCBBK>"), std::string("<ACCNBR>812345678901</ACCNBR>")})
      EXPECT_TRUE(Holds(sent, element)) << element;
    EXPECT_EQ(w.Read("lvFixedDeposit"),
              "812345678901|FD0000000001|HKD|200,000.00|2.25%|1,134.25|20261105|20270205|" + GBK("LDE 存续中") +
                  "\n812345678901|FD0000000003|HKD|500,000.00|2.8%|14,000.00|20260302|20270302|" + GBK("LDE 存续中") +
                  "\n812345678901|FD0000000004|HKD|80,000.00|0.25%|3.84|20261230|20270106|" + GBK("LDF 临近到期"));
    EXPECT_EQ(w.Read("lbTotal"), "3");

    w.SelectRows("lvFixedDeposit", {1});
    EXPECT_EQ(w.Read("edSerialNum"), "FD0000000003");
    EXPECT_EQ(w.Read("cbxAccounID"), f.cbxRemAccountNo->Items()->Strings(0));
    EXPECT_EQ(w.Read("cbxCurrencyType"), "HKD");
    EXPECT_EQ(w.Read("edPrincipal"), "500,000.00");
    EXPECT_EQ(w.Read("cbxDepositeTerm"), "1 YEAR");
    EXPECT_EQ(w.Read("edRateAccount"), "812345678901");
    EXPECT_EQ(w.Read("rdbRateChange"), "1");
    EXPECT_TRUE(f.btnModify->Enabled());
    // RSTFLG "X" leaves the choice as it was; "LDF" allows no change.
    w.SelectRows("lvFixedDeposit", {2});
    EXPECT_EQ(w.Read("edSerialNum"), "FD0000000004");
    EXPECT_EQ(w.Read("rdbRateChange"), "1");
    EXPECT_FALSE(f.btnModify->Enabled());
    w.SelectRows("lvFixedDeposit", {});
    EXPECT_EQ(w.Read("edSerialNum"), "");
    EXPECT_EQ(w.Read("edPrincipal"), "");

    // Another account's query fails (the line, or the bank itself): none of
    // the first account's deposits passes for one of it, and no row is left
    // for Modify.
    const std::vector<std::pair<const char*, zovuz::Fault>> failures = {{"transport", zovuz::Fault::kTransport},
                                                                        {"host", zovuz::Fault::kRefusal}};
    for (const auto& [name, fault] : failures) {
      SCOPED_TRACE(name);
      QueryFirstAccount(w);
      w.SelectRows("lvFixedDeposit", {1});
      ASSERT_TRUE(f.btnModify->Enabled());
      const size_t boxes = kst::desktop::MessageBoxTexts().size();
      w.Choose("cbxRemAccountNo", "#1");
      zovuz::FailNext("NTDPTINF", {fault, -2, "E99", "busy"});
      w.Click("btnQuery");
      EXPECT_EQ(kst::desktop::MessageBoxTexts().size(), boxes + 1);
      EXPECT_EQ(w.Read("lvFixedDeposit"), "");
      EXPECT_EQ(w.Read("lbTotal"), "0");
      EXPECT_TRUE(f.depositList.empty());
      EXPECT_FALSE(f.btnModify->Enabled());
      EXPECT_EQ(w.Read("edSerialNum"), "");
    }
    // The bank now holds a fourth deposit of the first account: asked again,
    // every row finds its own.
    zovuz::Bank().Execute("UPDATE DEPOSIT SET ACCNBR = '812345678901' WHERE DPTNBR = 'FD0000000005'");
    QueryFirstAccount(w);
    EXPECT_EQ(w.Read("lbTotal"), "4");
    ASSERT_EQ(f.depositList.size(), 4u);
    for (int row = 0; row < 4; ++row) {
      w.SelectRows("lvFixedDeposit", {row});
      EXPECT_EQ(w.Read("edSerialNum"), f.lvFixedDeposit->Cell(row, 1)) << row;
    }
    w.Click("QVBitBtn1");
  });
}

TEST_F(DepositWindow, ANewDepositShowsItsRateAndWordsAndIsSentFromTheAccountsRecord) {
  // Seven days in Hong Kong dollars go no higher than 100,000.00 here.
  zovuz::Bank().Execute("DELETE FROM INTRATE WHERE CCYNBR = '21' AND DPSTXT = 'D07' AND AMTAMT LIKE '9999%'");
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    w.Click("btnAdd");
    EXPECT_EQ(f.mode, 1);
    EXPECT_EQ(w.Read("edExpectDay"), "20270105");
    EXPECT_EQ(w.Read("edExpectTime"), "10");
    EXPECT_EQ(w.Read("edReferenceID").size(), 14u);
    EXPECT_EQ(w.Read("cbxCurrencyType"), "HKD");
    EXPECT_EQ(w.Read("edAddAccount"), "812345678901");
    EXPECT_EQ(w.Read("edRateAccount"), "812345678901");

    w.Choose("cbxDepositeTerm", "7 DAYS");
    EXPECT_EQ(Sent("NTINTRAT").size(), 1u);  // the currency's terms, with no principal yet
    // The tier's bound is in the tier, a cent more in the next; above a
    // term's last tier, or for a term the bank does not offer, no rate.
    const struct {
      const char* principal;
      const char* term;
      const char* rate;
    } tiers[] = {{"100000.00", "1 MONTH", "1.2%"},
                 {"100,000.01", "1 MONTH", "1.35%"},
                 {"100000.00", "7 DAYS", "0.25%"},
                 {"100000.01", "7 DAYS", ""},
                 {"5000", "6 MONTHS", ""}};
    for (const auto& t : tiers) {
      SCOPED_TRACE(std::string(t.principal) + " " + t.term);
      w.Choose("cbxDepositeTerm", t.term);
      w.Type("edPrincipal", t.principal);
      EXPECT_EQ(w.Read("lbCurINTRate"), t.rate);
    }
    ASSERT_EQ(Sent("NTINTRAT").size(), 1u);
    EXPECT_TRUE(Holds(Sent("NTINTRAT")[0], "<CCYNBR>21</CCYNBR>"));

    // The second account is in dollars: its own query, once.
    w.Choose("cbxAccounID", "#1");
    w.Choose("cbxDepositeTerm", "1 MONTH");
    w.Type("edPrincipal", "1000");
    EXPECT_EQ(w.Read("lbCurINTRate"), "3.9%");
    EXPECT_EQ(Sent("NTINTRAT").size(), 2u);
    w.Choose("cbxAccounID", "#0");
    w.Type("edPrincipal", "150000");
    EXPECT_EQ(w.Read("lbCurINTRate"), "1.35%");
    EXPECT_TRUE(Holds(w.Read("edCapitalization"), Utility::AmountInWords("150000.00", "21")));
    EXPECT_EQ(Sent("NTINTRAT").size(), 2u);

    w.Type("edExpectTime", "11");
    w.Tick("rdbRateChange");
    w.Click("btOperation");
    EXPECT_EQ(f.mode, 0);
    EXPECT_EQ(w.Read("edPrincipal"), "");
    EXPECT_EQ(w.Read("StatusBar"), "");
    w.Click("QVBitBtn1");
  });
  ASSERT_EQ(Sent("NTKSTOPR").size(), 1u);
  const std::string sent = Sent("NTKSTOPR")[0];
  for (const char* element :
       {"<NTOPRMODX><BUSMOD>00001</BUSMOD></NTOPRMODX>", "<TRSCOD>DPST</TRSCOD>", "<ATHFLG>N</ATHFLG>",
        "<ACCBBK>81</ACCBBK>", "<ACCNBR>812345678901</ACCNBR>", "<CCYNBR>21</CCYNBR>", "<DPSTXT>M01</DPSTXT>",
        "<APPAMT>150000.00</APPAMT>", "<EPTDAT>20270105</EPTDAT>", "<EPTTIM>110000</EPTTIM>", "<RSTFLG>B</RSTFLG>",
        "<DPTACC></DPTACC>", "<INTACC>812345678901</INTACC>", "<BUSNBR></BUSNBR>"})
    EXPECT_TRUE(Holds(sent, element)) << element << "\n" << sent;
  EXPECT_EQ(kst::desktop::MessageBoxTexts().back().rfind("SUBMITTED", 0), 0u) << kst::desktop::MessageBoxTexts().back();
  EXPECT_EQ(zovuz::Bank().Select("SELECT FROZEN FROM ACCOUNT WHERE ACCNBR = '812345678901'")[0][0].second, "16200000");
}

TEST_F(DepositWindow, TiersOutOfOrderGiveTheRateTheRateTableShows) {
  zovuz::Bank().Execute("DELETE FROM INTRATE WHERE CCYNBR = '21' AND DPSTXT = 'M01'");
  zovuz::Bank().Execute("INSERT INTO INTRATE VALUES ('21', 'M01', '9999999999999.99', '1.35'), "
                        "('21', 'M01', '500000.00', '1.3'), ('21', 'M01', '100000.00', '1.2')");
  std::string table;
  std::vector<std::string> captions;
  kst::desktop::SetWindowScript("TINTRateQryFrm", [&](WindowDriver& w) {
    w.AdvanceClock(50);
    table = w.Read("lvRateInfo");
    const TListColumns* columns = FormAs<TINTRateQryFrm>(w).lvRateInfo->Columns();
    for (int i = 1; i < columns->Count(); ++i) captions.push_back(columns->Items(i)->Caption());
  });
  Open([&](WindowDriver& w, TFixedDepositeFrm&) {
    QueryFirstAccount(w);
    w.SelectRows("lvFixedDeposit", {0});  // in Hong Kong dollars
    w.Click("btnInterestRateQry");
    w.Click("btnAdd");
    w.Choose("cbxDepositeTerm", "1 MONTH");
    for (const auto& [principal, rate] : {std::pair{"1000", "1.2%"},
                                          {"100000", "1.2%"},
                                          {"100000.01", "1.3%"},
                                          {"500000", "1.3%"},
                                          {"500000.01", "1.35%"}}) {
      w.Type("edPrincipal", principal);
      EXPECT_EQ(w.Read("lbCurINTRate"), rate) << principal;
    }
    w.Click("btnCancel");
  });
  EXPECT_TRUE(Holds(table, "1 MONTH|1.2%|1.3%|1.35%")) << table;
  // Each bound is captioned in the column whose rate it earns: 100,000.00
  // ends the first column and 500,000.00 the second; the next starts a cent
  // above.
  EXPECT_EQ(captions, (std::vector<std::string>{"0 TO 100,000.00     ", "100,000.01 TO 500,000.00  ",
                                                "500,000.01 AND ABOVE     "}));
}

// A principal that is no amount above zero, or not yet one ("150,00" on its
// way to 150,000), or one beyond what the words say, has no words and no
// rate: neither the last one shown nor the lowest tier's, whatever term or
// account is chosen; nor has an emptied one. Nothing is told while it is
// typed or read again; submitted, it is told once, at the field, with its
// reason, and nothing is sent.
TEST_F(DepositWindow, APrincipalThatIsNoAmountHasNoWordsNorRateAndIsToldOnceWhenSubmitted) {
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    w.Click("btnAdd");
    w.Choose("cbxDepositeTerm", "1 MONTH");
    w.Type("edPrincipal", "150000");
    EXPECT_EQ(w.Read("lbCurINTRate"), "1.35%");
    for (const auto& [typed, code] :
         {std::pair{"150,00", "KST0465"}, {"12x", "KST0461"}, {",100", "KST0465"}, {"1,0000", "KST0465"},
          {"0", "KST0481"}, {"-5", "KST0481"}, {"12345678901234", "KST0490"}}) {
      SCOPED_TRACE(typed);
      kst::desktop::ClearRecord();
      w.Type("edPrincipal", typed);
      EXPECT_EQ(w.Read("lbCurINTRate"), "");
      EXPECT_EQ(w.Read("edCapitalization"), "");
      w.Choose("cbxDepositeTerm", "3 MONTHS");
      w.Choose("cbxAccounID", "#0");
      EXPECT_EQ(w.Read("lbCurINTRate"), "");
      w.Type("edExpectTime", "11");
      w.Click("btOperation");
      EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
      EXPECT_EQ(BalloonsAt(),
                std::vector<std::string>{"edPrincipal " + GBK("本金：") + Text(std::string(code) + "  ;" + typed)});
      EXPECT_EQ(f.mode, 1);
      w.Choose("cbxDepositeTerm", "1 MONTH");
    }
    w.Type("edPrincipal", "150000");
    w.Type("edPrincipal", "");
    EXPECT_EQ(w.Read("lbCurINTRate"), "");
    w.Click("btnCancel");
  });
  EXPECT_TRUE(Sent("NTKSTOPR").empty());
}

// A principal in yen is rounded to a whole yen as the bank rounds, a half
// up; one that comes to nothing stays as typed and is refused quoting it,
// as typed and when submitted: nothing is sent.
TEST_F(DepositWindow, AYenPrincipalIsRoundedAsTheBankRoundsOrRefusedAsTyped) {
  zovuz::Bank().Execute(
      "INSERT INTO ACCOUNT (ACCNBR, BBKNBR, CCYNBR, ACCNAM, RELNBR, BALANCE, STATUS) "
      "VALUES ('812345678965', '81', '65', 'YEN', '0000012345', 100000000, 'A')");
  zovuz::Bank().Execute("INSERT INTO BUSACCOUNT VALUES ('N20010', '00001', '812345678965')");
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    w.Click("btnAdd");
    int yen = -1;
    for (int i = 0; i < f.cbxAccounID->Items()->Count(); ++i)
      if (f.cbxAccounID->Items()->Strings(i).find("812345678965") != std::string::npos) yen = i;
    ASSERT_GE(yen, 0);
    w.Choose("cbxAccounID", "#" + std::to_string(yen));
    w.Choose("cbxDepositeTerm", "1 MONTH");
    for (const auto& [typed, shown] : {std::pair{"999.99", "1000.00"}, {"0.5", "1.00"}}) {
      kst::desktop::ClearRecord();
      w.Type("edPrincipal", typed);
      EXPECT_EQ(w.Read("edPrincipal"), shown);
      EXPECT_EQ(BalloonsAt(), std::vector<std::string>{"edPrincipal " + Text("QVET044")});
    }
    const std::vector<std::string> refused{"edPrincipal " + Text("KST0475  ;0.4 ;0.00")};
    kst::desktop::ClearRecord();
    w.Type("edPrincipal", "0.4");
    EXPECT_EQ(w.Read("edPrincipal"), "0.4");
    EXPECT_EQ(BalloonsAt(), refused);
    w.Type("edExpectTime", "11");
    kst::desktop::ClearRecord();
    w.Click("btOperation");
    EXPECT_EQ(BalloonsAt(), refused);
    EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
    EXPECT_EQ(w.Read("edPrincipal"), "0.4");
    w.Click("btnCancel");
  });
  EXPECT_TRUE(Sent("NTKSTOPR").empty());
}

// The submission's box, the bank's answer, shows over the status line of the
// send; once it is closed the line is empty, taken or refused.
TEST_F(DepositWindow, TheStatusLineTellsOfTheSendWhileItLasts) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "taken");
    std::vector<std::string> statuses;
    TFixedDepositeFrm* window = nullptr;
    kst::desktop::SetInteractiveAnswerer([&](const kst::desktop::Shown& shown) -> std::optional<kst::desktop::Answer> {
      if (window != nullptr && std::holds_alternative<kst::desktop::MessageBoxShown>(shown))
        statuses.push_back(window->StatusBar->SimpleText());
      return std::nullopt;
    });
    Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
      w.Click("btnAdd");
      w.Choose("cbxDepositeTerm", "1 MONTH");
      w.Type("edPrincipal", "1000");
      w.Type("edExpectTime", "11");
      if (refused) zovuz::FailNext("NTKSTOPR", {zovuz::Fault::kRefusal, 0, "E001", "NO"});
      window = &f;
      w.Click("btOperation");
      window = nullptr;
      EXPECT_EQ(w.Read("StatusBar"), "");
      w.Click("QVBitBtn1");
    });
    kst::desktop::SetInteractiveAnswerer(nullptr);
    EXPECT_EQ(statuses, std::vector<std::string>{Text("KST0013")});
  }
}

TEST_F(DepositWindow, AnotherModeWhileAddingOffersItsOwnAccountsFromTheFirst) {
  zovuz::Bank().Execute("INSERT INTO BUSACCOUNT VALUES ('N20010', '00002', '812345678902')");
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    w.Click("btnAdd");
    w.Choose("cbxAccounID", "#2");
    w.Choose("cbxOperationMod", "DOLLARS ONLY");
    EXPECT_EQ(f.busMod, "00002");
    EXPECT_EQ(f.cbxRemAccountNo->Items()->Count(), 1);
    EXPECT_EQ(f.cbxAccounID->Items()->Count(), 1);
    EXPECT_EQ(f.cbxAccounID->ItemIndex(), 0);
    EXPECT_TRUE(Holds(w.Read("cbxAccounID"), "812345678902")) << w.Read("cbxAccounID");
    EXPECT_EQ(w.Read("cbxCurrencyType"), "USD");
    w.Click("btnCancel");
  });
}

TEST_F(DepositWindow, TheExpectedHourIsCheckedBeforeAnythingIsSent) {
  // At 10:45 on 2027-01-05.
  const struct {
    const char* day;
    const char* hour;
    std::string balloon;  // at the hour; "" none: sent as EPTTIM
    const char* sent;
  } cases[] = {
      {"20270105", "17", "OUT OF HOURS", ""}, {"20270105", "8", "OUT OF HOURS", ""},  {"20270105", "09", "PASSED", ""},
      {"20270104", "15", "PASSED", ""},       {"20270105", "10", "", "100000"},        {"20270105", "16", "", "160000"},
      {"20270106", "09", "", "090000"},       {"20270106", "9", "", "090000"},
      // The field holds an hour: 10:30 would be judged and sent as another time.
      {"20270105", "1030", GBK("期望时间“1030”无效：请填写09至16之间的整点，一位或两位数字。"), ""},
  };
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.day) + " " + c.hour);
      w.AdvanceClock(1000);  // a reference of its own
      const size_t balloons = kst::desktop::Balloons().size();
      const size_t sent = Sent("NTKSTOPR").size();
      w.Click("btnAdd");
      w.Choose("cbxDepositeTerm", "1 MONTH");
      w.Type("edPrincipal", "1000");
      w.Type("edExpectDay", c.day);
      w.Type("edExpectTime", c.hour);
      w.Click("btOperation");
      if (!c.balloon.empty()) {
        ASSERT_EQ(kst::desktop::Balloons().size(), balloons + 1);
        EXPECT_EQ(kst::desktop::Balloons().back().text, c.balloon);
        EXPECT_EQ(kst::desktop::Balloons().back().control, "edExpectTime");
        EXPECT_EQ(Sent("NTKSTOPR").size(), sent);
        EXPECT_EQ(f.mode, 1);
      } else {
        ASSERT_EQ(Sent("NTKSTOPR").size(), sent + 1);
        EXPECT_TRUE(Holds(Sent("NTKSTOPR").back(), std::string("<EPTTIM>") + c.sent + "</EPTTIM>"));
      }
      if (f.mode == 1) w.Click("btnCancel");
    }
    w.Click("QVBitBtn1");
  });
  // The bank takes every hour the window let go: it is sent in the six
  // digits the window judged.
  for (const std::string& box : kst::desktop::MessageBoxTexts()) EXPECT_EQ(box.find("FAILED"), std::string::npos) << box;
  EXPECT_EQ(kst::desktop::MessageBoxTexts().size(), 4u);
}

// The terms the bank quotes a rate for in the account's currency are taken
// as chosen; another is told at once, at the term, naming the currency and
// the term, before any deposit is sent.
TEST_F(DepositWindow, ATermTheBankHasNoRateForIsToldAsItIsChosen) {
  kst_client::txr::SetMessage(936, "KST0822", "NO RATE FOR %2 IN %1");
  const struct {
    const char* term;
    const char* balloon;  // "" none
  } terms[] = {{"7 DAYS", ""},
               {"1 MONTH", ""},
               {"3 MONTHS", ""},
               {"6 MONTHS", "cbxDepositeTerm NO RATE FOR 6 MONTHS IN HKD"},
               {"1 YEAR", ""}};
  Open([&](WindowDriver& w, TFixedDepositeFrm&) {
    w.Click("btnAdd");
    EXPECT_EQ(w.Read("cbxCurrencyType"), "HKD");
    for (const auto& t : terms) {
      SCOPED_TRACE(t.term);
      kst::desktop::ClearRecord();
      w.Choose("cbxDepositeTerm", t.term);
      EXPECT_EQ(BalloonsAt(), *t.balloon ? std::vector<std::string>{t.balloon} : std::vector<std::string>{});
    }
    // One query for the currency, none sent.
    EXPECT_EQ(Sent("NTINTRAT").size(), 1u);
    EXPECT_TRUE(Sent("NTKSTOPR").empty());
    w.Click("btnCancel");
  });
  EXPECT_TRUE(kst::desktop::MessageBoxTexts().empty());
}

TEST_F(DepositWindow, AFailedRateQueryIsNotKeptNorAskedAgainPerKeystroke) {
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    w.Click("btnAdd");
    zovuz::FailNext("NTINTRAT", {zovuz::Fault::kTransport, -2, "", "no line"});
    w.Choose("cbxDepositeTerm", "7 DAYS");
    w.Type("edPrincipal", "1");
    EXPECT_EQ(Sent("NTINTRAT").size(), 1u);
    EXPECT_EQ(w.Read("lbCurINTRate"), "");
    for (const char* typed : {"10", "100", "1000"}) w.Type("edPrincipal", typed);
    EXPECT_EQ(Sent("NTINTRAT").size(), 1u);
    EXPECT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
    EXPECT_TRUE(f.rateCache.empty());
    // The user's change of term asks again; from then on the rates are kept.
    w.Choose("cbxDepositeTerm", "1 MONTH");
    EXPECT_EQ(Sent("NTINTRAT").size(), 2u);
    EXPECT_EQ(w.Read("lbCurINTRate"), "1.2%");
    w.Type("edPrincipal", "200000");
    EXPECT_EQ(w.Read("lbCurINTRate"), "1.35%");
    EXPECT_EQ(Sent("NTINTRAT").size(), 2u);
    w.Click("btnCancel");
  });
}

TEST_F(DepositWindow, AMaturityChangeSendsTheDepositsOwnRecordAtTheHostsTime) {
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    QueryFirstAccount(w);
    w.SelectRows("lvFixedDeposit", {0});
    w.Click("btnModify");
    EXPECT_EQ(f.mode, 2);
    EXPECT_EQ(w.Read("edRateAccount"), "812345678901");
    EXPECT_FALSE(f.cbxAccounID->Enabled());
    w.Tick("rdbRateChange");
    kst::clock::Advance(2 * 3600 * 1000);  // 12:45
    w.Click("btOperation");
    // Back in browse: the changed deposit's row no longer marked, and
    // nothing for Modify.
    EXPECT_EQ(f.mode, 0);
    EXPECT_EQ(w.Read("edSerialNum"), "");
    EXPECT_EQ(f.lvFixedDeposit->Selected(), nullptr);
    EXPECT_FALSE(f.btnModify->Enabled());
    // The row chosen again, Modify works on it.
    w.SelectRows("lvFixedDeposit", {0});
    EXPECT_TRUE(f.btnModify->Enabled());
    w.Click("btnModify");
    EXPECT_EQ(f.mode, 2);
    w.Click("btnCancel");
    w.Click("QVBitBtn1");
  });
  ASSERT_EQ(Sent("NTKSTOPR").size(), 1u);
  const std::string sent = Sent("NTKSTOPR")[0];
  for (const char* element :
       {"<BUSNBR>FD0000000001</BUSNBR>", "<ACCNBR>812345678901</ACCNBR>", "<ACCBBK>81</ACCBBK>", "<CCYNBR>21</CCYNBR>",
        "<DPSTXT>M03</DPSTXT>", "<APPAMT>200000.00</APPAMT>", "<EPTDAT>20270105</EPTDAT>", "<EPTTIM>124500</EPTTIM>",
        "<RSTFLG>B</RSTFLG>", "<DPTACC></DPTACC>", "<INTACC>812345678901</INTACC>"})
    EXPECT_TRUE(Holds(sent, element)) << element << "\n" << sent;
  EXPECT_EQ(kst::desktop::MessageBoxTexts().back().rfind("SUBMITTED", 0), 0u) << kst::desktop::MessageBoxTexts().back();
}

// Within one second the clock gives one reference, but every instruction
// the window sends goes under one of its own: three deposits (two of them
// alike) and two changes of one deposit's maturity instruction, all placed
// in the same second, are five requests, each booked at once.
TEST_F(DepositWindow, EveryInstructionPlacedWithinOneSecondIsARequestOfItsOwn) {
  std::vector<std::string> references;
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    for (const char* principal : {"1000", "2000", "2000"}) {
      w.Click("btnAdd");
      w.Choose("cbxDepositeTerm", "1 MONTH");
      w.Type("edPrincipal", principal);
      w.Type("edExpectTime", "11");
      references.push_back(w.Read("edReferenceID"));
      w.Click("btOperation");
      EXPECT_EQ(f.mode, 0);
    }
    QueryFirstAccount(w);
    for (const char* instruction : {"rdbRateChange", "rdbNoChange"}) {
      w.SelectRows("lvFixedDeposit", {0});
      w.Click("btnModify");
      w.Tick(instruction);
      references.push_back(w.Read("edReferenceID"));
      w.Click("btOperation");
      EXPECT_EQ(f.mode, 0);
    }
    w.Click("QVBitBtn1");
  });
  EXPECT_EQ(references, (std::vector<std::string>{"20270105104500", "20270105104501", "20270105104502",
                                                  "20270105104503", "20270105104504"}));
  const auto requests = zovuz::Bank().Select(
      "SELECT r.REQNBR, r.AMOUNT, r.YURREF, f.VALUE FROM REQUEST r JOIN REQFIELD f ON f.REQNBR = r.REQNBR "
      "AND f.NAME = 'RSTFLG' WHERE r.YURREF LIKE '2027%' ORDER BY r.REQNBR");
  std::vector<std::string> booked;
  for (const auto& r : requests)
    booked.push_back(r[0].second + " " + r[1].second + " " + r[2].second + " " + r[3].second);
  EXPECT_EQ(booked, (std::vector<std::string>{
                        "0000100005 100000 20270105104500 C", "0000100006 200000 20270105104501 C",
                        "0000100007 200000 20270105104502 C", "0000100008 20000000 20270105104503 B",
                        "0000100009 20000000 20270105104504 C"}));
  const std::vector<std::string> boxes = kst::desktop::MessageBoxTexts();
  ASSERT_EQ(boxes.size(), 5u);
  for (const std::string& box : boxes) EXPECT_EQ(box.rfind("SUBMITTED", 0), 0u) << box;
}

// The windows of one shell are one login with the bank. A second window in
// the same second gives its deposit a reference of its own: two windows,
// two deposits. A deposit whose reply was lost, sent again, and sent again
// from a new window under its reference, is told by the bank the request
// that holds it, as held, and is not booked twice; sent again unchanged
// after its hour has passed it still goes to the bank, whose reference
// check comes first, while a changed one is refused at the field.
TEST_F(DepositWindow, ALostReplyIsToldTheRequestThatHoldsItFromEveryWindowOfTheShell) {
  const auto add = [](WindowDriver& w, const char* principal, const char* hour) {
    w.Click("btnAdd");
    w.Choose("cbxDepositeTerm", "1 MONTH");
    w.Type("edPrincipal", principal);
    w.Type("edExpectTime", hour);
    w.Tick("rdbRateChange");
  };
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    add(w, "1000", "11");
    w.Click("btOperation");
    ASSERT_EQ(f.mode, 0);
    w.Click("QVBitBtn1");
  });
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    add(w, "1000", "11");
    EXPECT_EQ(w.Read("edReferenceID"), "20270105104501");
    w.Click("btOperation");
    EXPECT_EQ(f.mode, 0);

    add(w, "3000", "11");
    EXPECT_EQ(w.Read("edReferenceID"), "20270105104502");
    zovuz::FailNext("NTKSTOPR", {zovuz::Fault::kTruncated, 0, "", ""});
    w.Click("btOperation");
    EXPECT_EQ(f.mode, 1);
    w.Click("btOperation");
    EXPECT_EQ(f.mode, 1);
    EXPECT_EQ(w.Read("edReferenceID"), "20270105104502");
    w.Click("QVBitBtn1");
  });
  Open([&](WindowDriver& w, TFixedDepositeFrm&) {
    add(w, "3000", "11");
    w.Type("edReferenceID", "20270105104502");
    w.Click("btOperation");
    EXPECT_EQ(w.Read("edReferenceID"), "20270105104502");
    w.Click("QVBitBtn1");
  });
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 59, 57));
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    add(w, "4000", "10");
    zovuz::FailNext("NTKSTOPR", {zovuz::Fault::kTruncated, 0, "", ""});
    w.Click("btOperation");
    w.AdvanceClock(5000);
    w.Click("btOperation");
    EXPECT_TRUE(BalloonsAt().empty());
    w.Type("edPrincipal", "4001");
    w.Click("btOperation");
    EXPECT_EQ(BalloonsAt(), std::vector<std::string>{Tip("edExpectTime", "KST0102")});
    EXPECT_EQ(f.mode, 1);
    w.Click("QVBitBtn1");
  });
  const auto requests = zovuz::Bank().Select("SELECT REQNBR, AMOUNT, YURREF FROM REQUEST WHERE TRSCOD = 'DPST' AND "
                                             "YURREF LIKE '2027%' ORDER BY REQNBR");
  std::vector<std::string> booked;
  for (const auto& r : requests) booked.push_back(r[0].second + " " + r[1].second + " " + r[2].second);
  EXPECT_EQ(booked, (std::vector<std::string>{"0000100005 100000 20270105104500", "0000100006 100000 20270105104501",
                                              "0000100007 300000 20270105104502", "0000100008 400000 20270105105957"}));
  EXPECT_EQ(Sent("NTKSTOPR").size(), 7u);
  const std::vector<std::string> boxes = kst::desktop::MessageBoxTexts();
  // A lost reply is told in one box, what it means for the deposit.
  ASSERT_EQ(boxes.size(), 7u);
  EXPECT_EQ(boxes[2], Text("KST0430"));
  EXPECT_EQ(boxes[3], Held("20270105104502", "0000100007", "2027-01-05 10:45:00"));
  EXPECT_EQ(boxes[4], Held("20270105104502", "0000100007", "2027-01-05 10:45:00"));
  EXPECT_EQ(boxes[5], Text("KST0430"));
  EXPECT_EQ(boxes[6], Held("20270105105957", "0000100008", "2027-01-05 10:59:57"));
}

// A row ticks its deposit's instruction, whatever was ticked before.
TEST_F(DepositWindow, ARowTicksItsDepositsInstruction) {
  Open([&](WindowDriver& w, TFixedDepositeFrm&) {
    QueryFirstAccount(w);
    const struct {
      int row;
      const char* ticked;
    } rows[] = {{2, "rdbNoChange"}, {0, "rdbAllChange"}, {1, "rdbRateChange"}, {2, "rdbNoChange"}, {0, "rdbAllChange"}};
    for (const auto& r : rows) {
      w.SelectRows("lvFixedDeposit", {r.row});
      for (const char* button : {"rdbAllChange", "rdbRateChange", "rdbNoChange"})
        EXPECT_EQ(w.Read(button), button == std::string(r.ticked) ? "1" : "0") << r.row << " " << button;
    }
    w.Click("QVBitBtn1");
  });
}

// Each instruction sends the account it uses and empties the other.
TEST_F(DepositWindow, EachInstructionSendsOnlyTheAccountItUses) {
  const struct {
    const char* button;
    const char* flag;
    const char* dptacc;
    const char* intacc;
  } rows[] = {{"rdbAllChange", "A", "812345678901", ""},
              {"rdbRateChange", "B", "", "812345678901"},
              {"rdbNoChange", "C", "", ""}};
  Open([&](WindowDriver& w, TFixedDepositeFrm&) {
    for (const auto& r : rows) {
      SCOPED_TRACE(r.flag);
      w.AdvanceClock(1000);
      w.Click("btnAdd");
      w.Choose("cbxDepositeTerm", "1 MONTH");
      w.Type("edPrincipal", "1000");
      w.Type("edExpectTime", "11");
      w.Tick(r.button);
      w.Click("btOperation");
      ASSERT_FALSE(Sent("NTKSTOPR").empty());
      const std::string sent = Sent("NTKSTOPR").back();
      for (const std::string& element :
           {"<RSTFLG>" + std::string(r.flag) + "</RSTFLG>", "<DPTACC>" + std::string(r.dptacc) + "</DPTACC>",
            "<INTACC>" + std::string(r.intacc) + "</INTACC>"})
        EXPECT_TRUE(Holds(sent, element)) << element << "\n" << sent;
    }
    w.Click("QVBitBtn1");
  });
  EXPECT_EQ(Sent("NTKSTOPR").size(), 3u);
}

// Modify is left enabled by Add, but changes nothing unless a deposit that
// allows a change is shown; Cancel disables it.
TEST_F(DepositWindow, ModifyActsOnlyForADepositShownThatAllowsAChange) {
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    QueryFirstAccount(w);
    w.SelectRows("lvFixedDeposit", {0});
    EXPECT_TRUE(f.btnModify->Enabled());
    w.Click("btnAdd");
    EXPECT_TRUE(f.btnModify->Enabled());
    const std::string reference = w.Read("edReferenceID");
    w.AdvanceClock(1000);
    w.Click("btnModify");
    EXPECT_EQ(f.mode, 1);
    EXPECT_EQ(w.Read("edReferenceID"), reference);
    EXPECT_TRUE(f.cbxAccounID->Enabled());
    w.Click("btnCancel");
    EXPECT_FALSE(f.btnModify->Enabled());
    // A deposit too close to maturity, Modify pressed all the same.
    w.SelectRows("lvFixedDeposit", {2});
    f.btnModifyClick(f.btnModify);
    EXPECT_EQ(f.mode, 0);
    w.Click("QVBitBtn1");
  });
  EXPECT_TRUE(Sent("NTKSTOPR").empty());
  EXPECT_TRUE(kst::desktop::MessageBoxTexts().empty());
}

// A deposit that pays its interest elsewhere (B) has no principal account:
// changed to A, its own account takes the money.
TEST_F(DepositWindow, ADepositChangedToAllAtMaturityGoesToItsOwnAccount) {
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    QueryFirstAccount(w);
    w.SelectRows("lvFixedDeposit", {1});
    EXPECT_EQ(w.Read("edAddAccount"), "");
    w.Click("btnModify");
    EXPECT_EQ(w.Read("edAddAccount"), "812345678901");
    EXPECT_EQ(w.Read("edRateAccount"), "812345678901");
    w.Tick("rdbAllChange");
    w.Click("btOperation");
    EXPECT_EQ(f.mode, 0);
    w.Click("QVBitBtn1");
  });
  ASSERT_EQ(Sent("NTKSTOPR").size(), 1u);
  const std::string sent = Sent("NTKSTOPR")[0];
  for (const char* element :
       {"<BUSNBR>FD0000000003</BUSNBR>", "<RSTFLG>A</RSTFLG>", "<DPTACC>812345678901</DPTACC>", "<INTACC></INTACC>"})
    EXPECT_TRUE(Holds(sent, element)) << element << "\n" << sent;
  EXPECT_EQ(kst::desktop::MessageBoxTexts().back().rfind("SUBMITTED", 0), 0u) << kst::desktop::MessageBoxTexts().back();
}

// A submission the bank refuses, or one it never gets, leaves the window
// in its mode with everything the user chose.
TEST_F(DepositWindow, ARefusedOrFailedSubmissionKeepsTheModeAndEveryField) {
  const struct {
    const char* name;
    bool modify;
    bool transport;
  } rows[] = {{"a new deposit refused", false, false},
              {"a new deposit not received", false, true},
              {"a change not received", true, true}};
  const char* const fields[] = {"cbxAccounID",   "cbxCurrencyType", "edPrincipal",  "cbxDepositeTerm",
                                "edReferenceID", "edExpectDay",     "edExpectTime", "edSerialNum",
                                "edAddAccount",  "edRateAccount",   "rdbAllChange", "rdbRateChange"};
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    QueryFirstAccount(w);
    for (const auto& r : rows) {
      SCOPED_TRACE(r.name);
      w.AdvanceClock(1000);
      if (r.modify) {
        w.SelectRows("lvFixedDeposit", {1});
        w.Click("btnModify");
      } else {
        w.Click("btnAdd");
        w.Choose("cbxDepositeTerm", "1 MONTH");
        w.Type("edPrincipal", r.transport ? "1000" : "99999999");  // over the balance: refused
        w.Type("edExpectTime", "11");
      }
      w.Tick("rdbRateChange");
      std::vector<std::string> before;
      for (const char* field : fields) before.push_back(w.Read(field));
      const int mode = f.mode;
      const size_t boxes = kst::desktop::MessageBoxTexts().size();
      if (r.transport) zovuz::FailNext("NTKSTOPR", {zovuz::Fault::kTransport, -2, "", "no line"});
      w.Click("btOperation");
      EXPECT_EQ(kst::desktop::MessageBoxTexts().size(), boxes + 1);
      EXPECT_EQ(f.mode, mode);
      for (size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(w.Read(fields[i]), before[i]) << fields[i];
      w.Click("btnCancel");
    }
    w.Click("QVBitBtn1");
  });
  EXPECT_EQ(Sent("NTKSTOPR").size(), 3u);
}

// The account button asks for the account chosen, so it is enabled only
// while one is.
TEST_F(DepositWindow, TheAccountButtonFollowsTheAccountChosen) {
  Open([&](WindowDriver& w, TFixedDepositeFrm& f) {
    w.Choose("cbxRemAccountNo", "#1");
    EXPECT_TRUE(f.btnAccountQry->Enabled());
    f.cbxRemAccountNo->SetItemIndex(-1);
    f.cbxRemAccountNoChange(f.cbxRemAccountNo);
    EXPECT_FALSE(f.btnAccountQry->Enabled());
    w.Choose("cbxRemAccountNo", "#0");
    EXPECT_TRUE(f.btnAccountQry->Enabled());
    w.Click("QVBitBtn1");
  });
}

TEST_F(DepositWindow, TheRateWindowOpensOnTheDepositsCurrencyAndTheAccountButtonOnTheAccount) {
  std::string rates, account;
  kst::desktop::SetWindowScript("TINTRateQryFrm", [&](WindowDriver& w) {
    w.AdvanceClock(50);
    rates = std::string(FormAs<TINTRateQryFrm>(w).plTop->Visible() ? "panel " : "") + w.Read("lvRateInfo");
  });
  kst::desktop::SetWindowScript("TAccountDetailFrm", [&](WindowDriver& w) { w.AdvanceClock(50); });
  Open([&](WindowDriver& w, TFixedDepositeFrm&) {
    w.Click("btnInterestRateQry");  // no deposit shown: a query by hand
    EXPECT_EQ(rates, "panel ");
    QueryFirstAccount(w);
    w.SelectRows("lvFixedDeposit", {0});
    w.Click("btnInterestRateQry");
    EXPECT_EQ(rates.rfind("7 DAYS|0.25%|0.3%", 0), 0u) << rates;
    w.Choose("cbxRemAccountNo", "#1");
    w.Click("btnAccountQry");
    // Cancel empties the currency before the principal: nothing to raise.
    w.Click("btnAdd");
    w.Type("edPrincipal", "1000");
    w.Click("btnCancel");
    EXPECT_EQ(w.Read("cbxCurrencyType"), "");
    w.Click("QVBitBtn1");
  });
  ASSERT_EQ(Sent("NTHKAINF").size(), 1u);
  EXPECT_TRUE(Holds(Sent("NTHKAINF")[0], "<ACCNBR>812345678902</ACCNBR>")) << Sent("NTHKAINF")[0];
  EXPECT_TRUE(Holds(Sent("NTHKAINF")[0], "<BBKNBR>81</BBKNBR>"));
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{});
}

}  // namespace
