#include "hk/remit/remit_frm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "client/tally/tally.h"
#include "client/zovuz/bank_ledger.h"
#include "core/chinese_literal.h"
#include "hk/remit/foreign_receive_info_frm.h"
#include "hk/remit/from_hk_receive_info_frm.h"
#include "hk/remit/inside_receive_info_frm.h"
#include "hk/remit/local_receive_info_frm.h"
#include "hk/remit/recv_info_qry_frm.h"
#include "hk/services/business_window_fixture_test.h"
#include "hk/services/hk_payee_records.h"
#include "hk/services/hk_remit_checks.h"
#include "host/common_message_text.h"
#include "host/finance.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/html_help.h"
#include "platform/win32/registry.h"
#include "tests/file_contents.h"
#include "ui/value_parsing.h"

namespace {

namespace zovuz = kst_client::zovuz;
using kst::desktop::WindowDriver;

// The remittance window on the business-window kit, with what it reads
// besides: both currency lists, the bank types and currency names of payee
// bank lines, the bank's pages, two business modes of the user (the bank
// knows accounts of the first only), a payee book of each bank type, and
// the finance library that stores the book.
class Remit : public kst_test::BusinessWindow {
 protected:
  void SetUp() override {
    BusinessWindow::SetUp();
    auto& kv = kst_client::kv::Data();
    kv.SetIni("SYS:PROP:HOSTPARAM",
              "[NCCRTCCY]\r\n10=CNY\r\n21=HKD\r\n32=USD\r\n[NCHKACCY]\r\n21=HKD\r\n10=CNY\r\n32=USD\r\n65=JPY\r\n");
    kv.SetIni("SYS:PROP:NEWHOSTPARAM",
              "[SYCCYNBR]\r\n10=CNY\r\n21=HKD\r\n32=USD\r\n65=JPY\r\n[NCBBKNBR]\r\n81=HONG KONG\r\n");
    kv.SetIni("SYS:PROP:SYSPARAM",
              "[BANKNO]\r\n81=HONG KONG\r\n[BANKTYPE]\r\n0=HK LOCAL\r\n1=MAINLAND\r\n2=OTHER\r\n"
              "[PBCCYNBR]\r\n21=HKD\r\n32=USD\r\n[VIDOZEURL]\r\nREMIT=https://bank.example/remit\r\n"
              "AMOUNT=https://bank.example/limits\r\nTIME=https://bank.example/cut-off\r\n"
              "PERSONAL=https://bank.example/privacy\r\n");
    kv.SetRecordLines("SYS:USER:VPAUTY", {"BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=HK OPERATE ;OPRSTP=BUSOPR",
                                          "BUSCOD=N20010 ;BUSMOD=00002 ;MODALS=HK SECOND ;OPRSTP=BUSOPR"});
    kv.SetText("SYS:LOCALFILE:LOCALINFODATA",
               "[HKRECVINFO]\r\n"
               "CRTSQN=ZRK0000001 ;CRTACC=012-875-0-123456 ;CRTNDR=CHAN TAI MAN<+Rx7Ytsc/>WAN CHAI ;"
               "C_BNKNDR=BANK OF CHINA (HONG KONG) LIMITED, 21 ;BNKTYP=0\r\n"
               "CRTSQN=ZRK0000003 ;CRTACC=004-512-345678-838 ;CRTNDR=EASTERN ELECTRONIC ;"
               "C_BNKNDR=THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED, 32 ;BNKTYP=0\r\n"
               "CRTSQN=ZRK0000004 ;CRTACC=755912345610001 ;CRTNDR=SHENZHEN TRADING ;C_BNKNDR=" +
                   GBK("深圳分行") +
                   " ;BNKTYP=1\r\n"
                   "CRTSQN=ZRK0000007 ;CRTACC=DE89370400440532013000 ;CRTNDR=GLOBAL PARTS ;"
                   "C_BNKNDR=DEUTSCHE BANK AG ;AGNNDR=DEUTSCHE BANK TRUST ;BNKTYP=2\r\n"
                   "CRTSQN=ZRK0000009 ;CRTACC=8123500024680001 ;CRTNDR=ORIENT SUPPLIES ;C_BNKNDR= ;BNKTYP=2\r\n"
                   // An overseas bank line whose last word reads as a currency code.
                   "CRTSQN=ZRK0000010 ;CRTACC=FR7630006000011234567890189 ;CRTNDR=ATELIER ROUGE ;"
                   "C_BNKNDR=EXAMPLE BANK, ETAGE 32 ;BNKTYP=2\r\n"
                   // A bank text that only begins the name of a listed bank.
                   "CRTSQN=ZRK0000011 ;CRTACC=012-9 ;CRTNDR=WONG ;C_BNKNDR=BANK OF CHINA, 21 ;BNKTYP=0\r\n");
    BindFinance(dir_ / "data");
  }

  // Opens the window of the type as command 2 to 5 does, running the script
  // once it is up (50 ms: the window's start, 50 more: its panel's); false
  // when it was not shown.
  bool Open(int type, const std::function<void(WindowDriver&, TRemitFrm&)>& script) {
    bool shown = false;
    kst::desktop::SetWindowScript("TRemitFrm", [&](WindowDriver& w) {
      shown = true;
      w.AdvanceClock(50);
      w.AdvanceClock(50);
      script(w, FormAs<TRemitFrm>(w));
      if (!w.Ended()) w.Click("btExit");
    });
    auto form = MakeForm<TRemitFrm>(Application);
    opened = form.get();
    if (form->SetRemitType(static_cast<RemitType>(type))) form->ShowModal();
    opened = nullptr;
    return shown;
  }
  // The window Open made, while it lives.
  TRemitFrm* opened = nullptr;

  // A field of the last instruction's record as sent ("<absent>" when it
  // was not).
  static std::string Sent(const std::string& field) {
    const std::vector<std::string> sent = BusinessWindow::Sent("NTKSTOPR");
    if (sent.empty()) return "<nothing sent>";
    const std::string& xml = sent.back();
    const size_t record = xml.find("<NTOPRKSTX>");
    const size_t open = xml.find("<" + field + ">", record);
    if (record == std::string::npos || open == std::string::npos) return "<absent>";
    const size_t start = open + field.size() + 2;
    return xml.substr(start, xml.find("</" + field + ">", start) - start);
  }
  // The server's clock set to read hh:mm:ss of the local clock's day now.
  static void ServerClockAt(int hour, int minute, int second) {
    const std::time_t now = kst::clock::Time();
    std::tm at = *std::localtime(&now);
    at.tm_hour = hour;
    at.tm_min = minute;
    at.tm_sec = second;
    at.tm_isdst = -1;
    kst_client::kv::Data().SetItem("SYS:BASE:SERVERTIMEDIFFERENT", std::to_string((std::mktime(&at) - now) * 1000LL));
  }
  // The numbers of the payees the window's search offers.
  static std::vector<std::string> SearchOffers(WindowDriver& w) {
    std::vector<std::string> numbers;
    kst::desktop::SetWindowScript("TRecvInfoQryFrm", [&](WindowDriver& search) {
      search.AdvanceClock(50);
      for (const QVProperty& payee : FormAs<TRecvInfoQryFrm>(search).offered)
        numbers.push_back(payee.GetValue("CRTSQN"));
      search.Click("CancelBtn");
    });
    w.DoubleClick("CrtSqnEd");
    return numbers;
  }
  // The numbers of the payees the receiver account's drop-down offers for
  // a text typed there.
  static std::vector<std::string> DropDownOffers(WindowDriver& w, TRemitFrm& form, const std::string& typed) {
    w.Type("edRecAccount", typed);
    std::vector<std::string> numbers;
    for (int i = 0; i < form.edRecAccount->RowCount(); ++i) numbers.push_back(form.edRecAccount->Row(i)[1]);
    return numbers;
  }
  // The demo profile's payee book, in the desktop's code page.
  static std::string DemoPayeeBook() {
    return kst::win32::FromWide(
        936, kst::win32::ToWide(CP_UTF8, kst_test::ReadFile(std::string(KST_SOURCE_DIR) +
                                                            "/profiles/demo/kv/texts/SYS.LOCALFILE.LOCALINFODATA.txt")));
  }
  // What a user fills for an instruction of each mode.
  static void FillPayee(WindowDriver& w, int type, const std::string& account) {
    w.Type("edRecAccount", account);
    w.Click("btAutoMake");
    w.Type("edRemAmount", "1000");
    if (type == rtOverseas) w.Type("panelRemit.redRecBankNameAddr", "DEUTSCHE BANK AG");
    if (type == rtToMainland) w.Choose("panelRemit.cbxBankBranch", GBK("深圳分行"));
    if (type == rtHongKongLocal) w.Choose("panelRemit.cbxRecBank", "BANK OF CHINA (HONG KONG) LIMITED");
    w.Type("panelRemit.redReceiverNameAddr", "NEW PAYEE LTD");
  }
};

TEST_F(Remit, EachModeHasItsTextsListsPanelAndHelpAndAnotherTypeShowsNothing) {
  struct Row {
    const char* caption;
    const char* remiter;
    const char* remite;
    const char* appertain;
    bool fee;
    int currencies;  // the receiving list with its blank item
    const char* bankType;
    const char* panel;
    int panelHeight;
    const char* help;
  } rows[] = {
      {"KST0026", "KST0027", "KST0028", "KST0030", false, 4, "2", "TInsideReceiveInfoFrm", 109, "Heip_Page8"},
      {"KST0019", "KST0020", "KST0021", "KST0023", true, 5, "2", "TForeignReceiveInfoFrm", 201, "Heip_Page 9.1"},
      {"KST0025", "KST0020", "KST0021", "KST0023", true, 4, "1", "TFromHKReceiveInfoFrm", 154, "Heip_Page10"},
      {"KST0024", "KST0020", "KST0021", "KST0023", true, 4, "0", "TLocalReceiveInfoFrm", 157, "Heip_Page11"},
  };
  std::vector<int> chrome;  // the window's height less its panel's
  for (int type = 0; type < 4; ++type) {
    const Row& row = rows[type];
    SCOPED_TRACE(type);
    EXPECT_TRUE(Open(type, [&](WindowDriver& w, TRemitFrm& form) {
      EXPECT_EQ(form.Caption().rfind(Text(row.caption), 0), 0u) << form.Caption();
      EXPECT_EQ(w.Read("lbRemiter"), Text(row.remiter));
      EXPECT_EQ(w.Read("lbRemite"), Text(row.remite));
      EXPECT_EQ(w.Read("lbReceiver"), Text("KST0022"));
      EXPECT_EQ(w.Read("lbRemitAppertain"), Text(row.appertain));
      EXPECT_EQ(form.gbRemitFee->Visible(), row.fee);
      EXPECT_EQ(form.cbxRecCurrency->Items()->Count(), row.currencies);
      EXPECT_EQ(form.cbxRecCurrency->Text(), "");
      EXPECT_EQ(form.payeeBankType, row.bankType);
      ASSERT_NE(form.receiverPanel, nullptr);
      EXPECT_EQ(form.receiverPanel->ClassName(), row.panel);
      EXPECT_EQ(form.receiverPanel->Parent(), form.panelRemit);
      EXPECT_TRUE(form.receiverPanel->Visible());
      EXPECT_EQ(form.panelRemit->Height(), row.panelHeight);
      EXPECT_EQ(form.Height(), form.fullHeight - 32);
      chrome.push_back(form.fullHeight - row.panelHeight);
      w.Click("btHelp");
    }));
    ASSERT_EQ(kst::help::Calls().size(), static_cast<size_t>(type + 1));
    EXPECT_EQ(kst::help::Calls().back().file,
              std::string("C:\\Help\\hk.chm::/HTML/Services/ZRKHK-HELP-HTML/") + row.help + ".htm");
  }
  EXPECT_EQ(chrome, std::vector<int>(4, chrome[0]));
  kst::desktop::ClearRecord();
  for (int type : {4, -1}) EXPECT_FALSE(Open(type, [](WindowDriver&, TRemitFrm&) {})) << type;
  EXPECT_TRUE(kst::desktop::Windows().empty());
}

TEST_F(Remit, StartUpFillsModesAccountsCurrencyDateAndReference) {
  Open(rtHongKongLocal, [&](WindowDriver& w, TRemitFrm& form) {
    EXPECT_EQ(w.Read("cbxOperationMod"), "HK OPERATE");
    EXPECT_EQ(form.busMod, "00001");
    EXPECT_EQ(form.cbxRemAccountNo->Items()->Count(), 3);
    EXPECT_EQ(w.Read("cbxRemAccountNo"), "HONG KONG, 812345678901, HKD, " + GBK("环球贸易有限公司"));
    EXPECT_EQ(w.Read("cbxRemCurrency"), "HKD");
    EXPECT_EQ(form.remCurrencyCode, "21");
    EXPECT_EQ(form.recCurrencyCode, "21");
    EXPECT_EQ(w.Read("edExpectDay"), "20270105");
    EXPECT_EQ(w.Read("edExpectTime"), "10");
    EXPECT_EQ(w.Read("edReferenceID"), "20270105104500");
    EXPECT_EQ(form.StatusBar->SimpleText(), "");
    EXPECT_TRUE(form.edRemCapitalization->Visible());
    // The panel heard of the currency twice: from the layout and at the end.
    ASSERT_EQ(BusinessWindow::Sent("NTRTGLST").size(), 2u);
    EXPECT_NE(BusinessWindow::Sent("NTRTGLST")[1].find("<CCYNBR>21</CCYNBR>"), std::string::npos);
  });
  ASSERT_EQ(BusinessWindow::Sent("NTQPYCTL").size(), 1u);
  EXPECT_NE(BusinessWindow::Sent("NTQPYCTL")[0].find("<BUSMOD>00001</BUSMOD>"), std::string::npos);

  kst_client::txr::SetCharset(437);
  Open(rtInBank, [&](WindowDriver&, TRemitFrm& form) {
    for (TControl* words :
         std::vector<TControl*>{form.lbInword, form.edRemCapitalization, form.lbRecvInword, form.edRecCapitalization})
      EXPECT_FALSE(words->Visible()) << words->Name();
  });
}

// While the window waits for the bank its status line says for what: each
// query below fails, and its box shows over the status line of that moment.
// At start-up the payer accounts come before the receiving currency's banks.
TEST_F(Remit, TheStatusLineTellsWhatTheBankIsAskedFor) {
  struct Row {
    int type;
    std::vector<const char*> failing;
    bool submit;
    std::vector<const char*> statuses;
  } rows[] = {
      {rtHongKongLocal, {"NTQPYCTL", "NTRTGLST", "NTRTGLST"}, false, {"KST0031", "KST0086", "KST0086"}},
      {rtToMainland, {"NTDPTNBR"}, false, {"KST0058"}},
      {rtInBank, {"NTKSTOPR"}, true, {"KST0032"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    kst::desktop::ClearRecord();
    for (const char* funnam : row.failing) zovuz::FailNext(funnam, {zovuz::Fault::kTransport, -2, "", "no line"});
    std::vector<std::string> statuses;
    kst::desktop::SetInteractiveAnswerer([&](const kst::desktop::Shown& shown) -> std::optional<kst::desktop::Answer> {
      if (opened != nullptr && std::holds_alternative<kst::desktop::MessageBoxShown>(shown))
        statuses.push_back(opened->StatusBar->SimpleText());
      return std::nullopt;
    });
    Open(row.type, [&](WindowDriver& w, TRemitFrm& form) {
      if (row.submit) {
        FillPayee(w, row.type, "81235000");
        w.Click("btOperation");
      }
      EXPECT_EQ(form.StatusBar->SimpleText(), "");
    });
    kst::desktop::SetInteractiveAnswerer(nullptr);
    std::vector<std::string> expected;
    for (const char* code : row.statuses) expected.push_back(Text(code));
    EXPECT_EQ(statuses, expected);
  }
}

TEST_F(Remit, AnotherReceivingCurrencyGrowsTheWindowAndTheOverseasHintFollowsIt) {
  Open(rtOverseas, [&](WindowDriver& w, TRemitFrm& form) {
    const int shortHeight = form.Height();
    kst::desktop::ClearRecord();
    w.Type("edExpectTime", "15");
    w.Choose("cbxRecCurrency", "JPY");
    EXPECT_TRUE(form.panelRecAmt->Visible());
    EXPECT_FALSE(form.panelExpectDate->Visible());
    EXPECT_EQ(form.Height(), shortHeight + 32);
    EXPECT_EQ(w.Read("edExpectTime"), "10");
    EXPECT_EQ(form.recCurrencyCode, "65");
    EXPECT_EQ(BalloonsAt(), std::vector<std::string>{Tip("cbxRecCurrency", "KST0080")});
    w.Choose("cbxRecCurrency", "USD");
    EXPECT_FALSE(form.currencyHint->Shown());
    w.Choose("cbxRecCurrency", "CNY");
    EXPECT_TRUE(form.currencyHint->Shown());
    w.Type("edRecAmount", "100");
    w.Choose("cbxRecCurrency", "HKD");  // the debit currency: one amount row again
    EXPECT_TRUE(form.currencyHint->Shown());
    EXPECT_FALSE(form.panelRecAmt->Visible());
    EXPECT_TRUE(form.panelExpectDate->Visible());
    EXPECT_EQ(form.Height(), shortHeight);
    EXPECT_EQ(w.Read("edRecAmount"), "");
    EXPECT_EQ(w.Read("edRecCapitalization"), "");
    EXPECT_FALSE(form.edRemAmount->ReadOnly);
    EXPECT_TRUE(form.edRecAmount->ReadOnly);
    w.Choose("cbxRecCurrency", "");
    EXPECT_FALSE(form.currencyHint->Shown());
  });
  Open(rtInBank, [&](WindowDriver& w, TRemitFrm& form) {
    kst::desktop::ClearRecord();
    w.Choose("cbxRecCurrency", "CNY");
    EXPECT_TRUE(form.panelRecAmt->Visible());
    EXPECT_TRUE(BalloonsAt().empty());
  });
}

TEST_F(Remit, OneAmountIsTypedAtATimeWithItsCapitalWords) {
  Open(rtOverseas, [&](WindowDriver& w, TRemitFrm& form) {
    w.Choose("cbxRecCurrency", "JPY");
    EXPECT_FALSE(form.edRemAmount->ReadOnly);
    EXPECT_FALSE(form.edRecAmount->ReadOnly);
    w.Type("edRemAmount", "1234.5");
    EXPECT_TRUE(form.edRecAmount->ReadOnly);
    EXPECT_EQ(form.edRecAmount->Color, clBtnFace);
    EXPECT_EQ(form.edRemAmount->Color, clWindow);
    // Hong Kong dollars write their cents as one two-digit number.
    EXPECT_EQ(w.Read("edRemCapitalization"), " (HKD) " + GBK("壹仟贰佰叁拾肆元伍拾分"));
    EXPECT_NE(w.Read("edRemCapitalization"), "");
    // Not a number: no words, and nothing told while it is typed.
    kst::desktop::ClearRecord();
    w.Type("edRemAmount", "12a");
    EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
    EXPECT_EQ(w.Read("edRemCapitalization"), "");
    w.Type("edRemAmount", "");
    EXPECT_FALSE(form.edRecAmount->ReadOnly);
    // Yen are whole: a fraction is refused at the field and rounded.
    kst::desktop::ClearRecord();
    w.Type("edRecAmount", "100.50");
    EXPECT_EQ(w.Read("edRecAmount"), "101.00");
    EXPECT_EQ(BalloonsAt(), std::vector<std::string>{Tip("edRecAmount", "QVET044")});
    EXPECT_TRUE(form.edRemAmount->ReadOnly);
    EXPECT_EQ(form.edRemAmount->Color, clBtnFace);
  });
}

// A receiving currency or payer account chosen after the amount was typed
// judges the amount anew in the currency then shown: the field, its words,
// the rate box and the instruction sent all follow it.
TEST_F(Remit, AnAmountIsJudgedAnewInTheCurrencyChosenAfterIt) {
  zovuz::Bank().Execute("UPDATE ACCOUNT SET CCYNBR = '65' WHERE ACCNBR = '812346000101'");
  const struct {
    const char* name;
    const char* received;  // the receiving currency before the amount
    const char* typedInto;
    const char* typed;
    const char* changed;  // the list chosen in after the amount
    const char* choice;
    const char* field;       // the amount field then
    bool corrected;          // told so at the field
    const char* pair;        // the currencies the rate box asks the bank for
    const char* amountSent;  // the instruction's amount field, its currency's
    const char* currencySent;
    const char* code;  // the currency of the field's words
  } rows[] = {
      {"dollars, then yen, with cents", "USD", "edRecAmount", "99.50", "cbxRecCurrency", "JPY", "100.00", true,
       "21/65", "CRTAMT", "CRTCCY", "65"},
      {"yen, then dollars", "JPY", "edRecAmount", "100", "cbxRecCurrency", "USD", "100", false, "21/32", "CRTAMT",
       "CRTCCY", "32"},
      {"the Hong Kong dollar account, then the yen account", "USD", "edRemAmount", "99.50", "cbxRemAccountNo", "#2",
       "100.00", true, "65/32", "APPAMT", "CCYNBR", "65"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string words =
        row.typedInto == std::string("edRemAmount") ? "edRemCapitalization" : "edRecCapitalization";
    std::string shownWords;
    Open(rtOverseas, [&](WindowDriver& w, TRemitFrm&) {
      w.Choose("cbxRecCurrency", row.received);
      FillPayee(w, rtOverseas, "ACC1");
      w.Type("edRemAmount", "");
      w.Type(row.typedInto, row.typed);
      kst::desktop::ClearRecord();
      w.Choose(row.changed, row.choice);
      EXPECT_EQ(w.Read(row.typedInto), row.field);
      shownWords = w.Read(words);
      EXPECT_EQ(shownWords, Common::GetCapitalAmount("100.00", row.code));
      const std::vector<std::string> told = BalloonsAt(row.typedInto);
      EXPECT_EQ(told, row.corrected ? std::vector<std::string>{Text("QVET044")} : std::vector<std::string>{});
      w.Click("btExchangeRate");
      const std::vector<std::string> asked = BusinessWindow::Sent("NTCCYCUR");
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(Field(asked.back(), "APPCCY") + "/" + Field(asked.back(), "CRTCCY"), row.pair);
      w.Click("btOperation");
    });
    ASSERT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), static_cast<size_t>(&row - rows + 1));
    EXPECT_EQ(Sent(row.amountSent), "100.00");
    EXPECT_EQ(Sent(row.currencySent), row.code);
    EXPECT_EQ(Sent("APPAMTCAP"), shownWords);
  }
}

// Both capital-words edits are bound to "APPAMTCAP": the instruction carries
// the words of the amount typed, in its currency, whether the other edit
// holds nothing or the words of nothing, and whether the words are shown.
TEST_F(Remit, TheInstructionCarriesTheWordsOfTheAmountTyped) {
  const struct {
    const char* name;
    int type;
    int charset;
    const char* received;  // the receiving currency chosen, "" none
    const char* typed;     // the amount edit typed into
    const char* code;      // the currency of the words
  } rows[] = {
      {"same currency within the bank", rtInBank, 936, "", "edRemAmount", "21"},
      {"the debit amount, received in dollars", rtOverseas, 936, "USD", "edRemAmount", "21"},
      {"the receiving amount", rtOverseas, 936, "USD", "edRecAmount", "32"},
      {"hidden words, same currency", rtInBank, 437, "", "edRemAmount", "21"},
      {"hidden words, the receiving amount", rtOverseas, 437, "USD", "edRecAmount", "32"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    kst_client::txr::SetCharset(row.charset);
    Open(row.type, [&](WindowDriver& w, TRemitFrm&) {
      if (*row.received) w.Choose("cbxRecCurrency", row.received);
      FillPayee(w, row.type, row.type == rtInBank ? "81235000" : "ACC1");
      w.Type("edRemAmount", "");
      w.Type(row.typed, "100");
      if (!*row.received) w.Type("edExpectTime", "14");
      w.Click("btOperation");
    });
    const std::string words = Sent("APPAMTCAP");
    EXPECT_EQ(words, Common::GetCapitalAmount("100.00", row.code));
    EXPECT_TRUE(Holds(words, GBK("壹佰"))) << words;
  }
}

TEST_F(Remit, TheFeeBearerChosenIsSent) {
  const struct {
    const char* button;
    const char* bearer;
  } rows[] = {{"rdRemiter", "OUR"}, {"rdReceiver", "BEN"}, {"rdShare", "SHA"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button);
    Open(rtOverseas, [&](WindowDriver& w, TRemitFrm&) {
      w.Choose("cbxRemAccountNo", "#1");  // dollars: not received in Hong Kong dollars
      FillPayee(w, rtOverseas, "ACC1");
      w.Tick(row.button);
      w.Click("btOperation");
    });
    EXPECT_EQ(Sent("CHGTYP"), row.bearer);
  }
}

// Clear empties what a new instruction needs anew, as an accepted one
// does, and sends and stores nothing.
TEST_F(Remit, ClearEmptiesTheInstructionAndSendsNothing) {
  Open(rtOverseas, [&](WindowDriver& w, TRemitFrm& form) {
    w.Tick("rdReceiver");
    w.Choose("cbxRecCurrency", "USD");
    FillPayee(w, rtOverseas, "ACC1");
    w.Type("redRemMessage", "INVOICE 118");
    const std::string number = w.Read("CrtSqnEd");
    const std::string reference = w.Read("edReferenceID");
    ASSERT_TRUE(form.panelRecAmt->Visible());
    ASSERT_TRUE(form.edRecAmount->ReadOnly);
    w.AdvanceClock(1000);
    w.Click("btClear");
    EXPECT_NE(w.Read("edReferenceID"), reference);
    for (const char* emptied :
         {"edRemAmount", "edRemCapitalization", "edRecAmount", "edRecCapitalization", "redRemMessage", "CrtSqnEd",
          "edRecAccount", "cbxRecCurrency", "panelRemit.redReceiverNameAddr", "panelRemit.redRecBankNameAddr"})
      EXPECT_EQ(w.Read(emptied), "") << emptied;
    EXPECT_FALSE(form.panelRecAmt->Visible());
    EXPECT_TRUE(form.panelExpectDate->Visible());
    EXPECT_EQ(w.Read("edExpectTime"), "10");
    EXPECT_FALSE(form.edRemAmount->ReadOnly);
    EXPECT_FALSE(form.edRecAmount->ReadOnly);
    EXPECT_EQ(w.Read("cbxRemCurrency"), "HKD");
    EXPECT_TRUE(form.rdReceiver->Checked());
    EXPECT_LT(HKCommon::ReadPayeeBook().Find("CRTSQN", number), 0);
  });
  EXPECT_TRUE(BusinessWindow::Sent("NTKSTOPR").empty());
}

TEST_F(Remit, APayeeNumberBringsInAPayeeTheModeMayPay) {
  Open(rtHongKongLocal, [&](WindowDriver& w, TRemitFrm& form) {
    auto& panel = *static_cast<TLocalReceiveInfoFrm*>(form.receiverPanel);
    kst::desktop::ClearRecord();
    w.Type("CrtSqnEd", "");
    form.CrtSqnEd->SetText(" \x01ZRK0000001\x1F ");  // pasted: longer than can be typed
    EXPECT_EQ(w.Read("CrtSqnEd"), "ZRK0000001");
    EXPECT_EQ(form.CrtSqnEd->SelStart, 10);
    EXPECT_EQ(w.Read("edRecAccount"), "012-875-0-123456");
    EXPECT_EQ(panel.cbxRecBank->Text(), "BANK OF CHINA (HONG KONG) LIMITED");
    EXPECT_EQ(panel.redReceiverNameAddr->GetStrByLines(), "CHAN TAI MAN\r\nWAN CHAI");
    EXPECT_EQ(BalloonsAt(), std::vector<std::string>{Tip("CrtSqnEd", "KST0093")});
    // A payee in US dollars is not one to pay in Hong Kong dollars; an
    // unknown number stays for a new payee; nothing else changes.
    for (const char* number : {"ZRK0000003", "ZRK0000099", ""}) {
      w.Type("CrtSqnEd", number);
      EXPECT_EQ(w.Read("CrtSqnEd"), number);
      EXPECT_EQ(w.Read("edRecAccount"), "012-875-0-123456");
      EXPECT_EQ(panel.cbxRecBank->Text(), "BANK OF CHINA (HONG KONG) LIMITED");
    }
  });
  Open(rtInBank, [&](WindowDriver& w, TRemitFrm& form) {
    w.Type("CrtSqnEd", "ZRK0000001");  // a Hong Kong local payee: not here
    EXPECT_EQ(w.Read("edRecAccount"), "");
    w.Type("CrtSqnEd", "ZRK0000009");
    EXPECT_EQ(w.Read("edRecAccount"), "8123500024680001");
    EXPECT_EQ(w.Read("panelRemit.redReceiverNameAddr"), "ORIENT SUPPLIES");
    w.Click("btAutoMake");
    EXPECT_EQ(w.Read("CrtSqnEd"), "ZRK0000002");
    // The separator of the book's record text is told as it is typed, as
    // the other fields' refused characters are.
    kst::desktop::ClearRecord();
    w.Type("CrtSqnEd", "2 ;CRTNDR=");
    ASSERT_FALSE(BalloonsAt().empty());
    EXPECT_EQ(BalloonsAt().back(), Tip("CrtSqnEd", "QVPY142"));
  });
}

// The transfer within the bank offers, in its search, its drop-down and to a
// number typed, only payees of accounts within the bank (8 or 16
// characters, no bank): on the demo's book, which holds none, and on one
// holding an overseas payee of 16 digits. That payee's account, or one of
// letters, typed by hand, the bank refuses naming it: nothing is booked as
// a transfer to it.
TEST_F(Remit, TheTransferWithinTheBankOffersOnlyPayeesWithinTheBank) {
  const std::string overseas =
      "CRTSQN=ZRK0000006 ;CRTACC=1234567890123456 ;CRTNDR=TOKYO PARTS KK ;C_BNKNDR=BANK OF X<+Rx7Ytsc/>TOKYO "
      ";BNKTYP=2\r\n";
  const struct {
    const char* name;
    std::string book;
    std::vector<std::string> offered;
    std::vector<std::string> others;  // of other banks
  } books[] = {
      {"the demo's book", DemoPayeeBook(), {}, {"ZRK0000007", "ZRK0000008"}},
      {"a book with an overseas payee of 16 digits",
       "[HKRECVINFO]\r\n" + overseas +
           "CRTSQN=ZRK0000009 ;CRTACC=8123500024680001 ;CRTNDR=ORIENT SUPPLIES ;BNKTYP=2\r\n",
       {"ZRK0000009"},
       {"ZRK0000006"}},
  };
  for (const auto& b : books) {
    SCOPED_TRACE(b.name);
    kst_client::kv::Data().SetText("SYS:LOCALFILE:LOCALINFODATA", b.book);
    Open(rtInBank, [&](WindowDriver& w, TRemitFrm& form) {
      EXPECT_EQ(SearchOffers(w), b.offered);
      EXPECT_EQ(DropDownOffers(w, form, "8"), b.offered);
      for (const char* typed : {"1234", "DE89", "0200"})
        EXPECT_EQ(DropDownOffers(w, form, typed), std::vector<std::string>{}) << typed;
      for (const std::string& number : b.others) {
        w.Type("edRecAccount", "");
        w.Type("CrtSqnEd", number);
        EXPECT_EQ(w.Read("edRecAccount"), "") << number;
      }
      for (const std::string account : {"1234567890123456", "ABCD-123"}) {
        w.Type("CrtSqnEd", "");
        FillPayee(w, rtInBank, account);
        kst::desktop::ClearRecord();
        w.Click("btOperation");
        ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
        EXPECT_TRUE(Holds(kst::desktop::MessageBoxTexts()[0], GBK("收款账号不是本行的有效账户：") + account))
            << kst::desktop::MessageBoxTexts()[0];
        EXPECT_EQ(w.Read("edRecAccount"), account);
      }
    });
  }
  EXPECT_TRUE(zovuz::Bank()
                  .Select("SELECT 1 FROM REQFIELD f JOIN REQUEST r ON r.REQNBR = f.REQNBR WHERE r.TRSCOD = 'TRSF' "
                          "AND f.NAME = 'CRTACC' AND f.VALUE IN ('1234567890123456', 'ABCD-123')")
                  .empty());
}

// Each of commands 2 to 5 offers exactly the payees of the book it sends as
// they stand: of its bank type (a local one in the receiving currency), an
// account of the remittance characters (within the bank, 8 or 16 of them),
// texts a remittance takes (its characters, four lines of 35), and a bank
// it names (another bank's), or picks from the bank's list (a mainland
// branch, a local bank of the currency). A number typed brings in only
// those; each is sent as it is offered, and, taken unchanged, is not
// stored again nor looked at (a bank line stored with a lone comma, which
// the window writes ", ", included).
TEST_F(Remit, EachModeOffersExactlyThePayeesItSends) {
  const std::string line35(35, 'A');
  const std::string book = "[HKRECVINFO]\r\n"
      "CRTSQN=I8 ;CRTACC=81235000 ;CRTNDR=IN BANK EIGHT ;BNKTYP=2\r\n"
      "CRTSQN=I16 ;CRTACC=8123500024680001 ;CRTNDR=IN BANK SIXTEEN ;BNKTYP=2\r\n"
      "CRTSQN=I12 ;CRTACC=812350002468 ;CRTNDR=TWELVE DIGITS ;BNKTYP=2\r\n"
      "CRTSQN=ISC ;CRTACC=8123#000 ;CRTNDR=A SIGN ;BNKTYP=2\r\n"
      "CRTSQN=ISL ;CRTACC=60012345 ;CRTNDR=WONG<+Rx7Ytsc/>12/F ;BNKTYP=2\r\n"
      "CRTSQN=O16 ;CRTACC=1234567890123456 ;CRTNDR=TOKYO PARTS KK ;C_BNKNDR=BANK OF X<+Rx7Ytsc/>TOKYO ;BNKTYP=2\r\n"
      "CRTSQN=O4F ;CRTACC=GB04 ;CRTNDR=" + line35 + "<+Rx7Ytsc/>" + line35 + "<+Rx7Ytsc/>" + line35 + "<+Rx7Ytsc/>" +
      line35 + " ;C_BNKNDR=BANK ;BNKTYP=2\r\n"
      "CRTSQN=OAG ;CRTACC=GB01 ;CRTNDR=GLOBAL ;C_BNKNDR=DEUTSCHE BANK AG ;AGNNDR=AGENT/NY ;BNKTYP=2\r\n"
      "CRTSQN=O5L ;CRTACC=GB02 ;CRTNDR=1<+Rx7Ytsc/>2<+Rx7Ytsc/>3<+Rx7Ytsc/>4<+Rx7Ytsc/>5 ;C_BNKNDR=BANK ;BNKTYP=2\r\n"
      "CRTSQN=OLL ;CRTACC=GB03 ;CRTNDR=NAME ;C_BNKNDR=" + line35 + "A ;BNKTYP=2\r\n"
      "CRTSQN=OAC ;CRTACC=GB#5 ;CRTNDR=NAME ;C_BNKNDR=BANK ;BNKTYP=2\r\n"
      "CRTSQN=M1 ;CRTACC=755912345610001 ;CRTNDR=SHENZHEN TRADING ;C_BNKNDR=" + GBK("深圳分行") + " ;BNKTYP=1\r\n"
      "CRTSQN=MX ;CRTACC=755900001 ;CRTNDR=MARS ;C_BNKNDR=" + GBK("火星分行") + " ;BNKTYP=1\r\n"
      "CRTSQN=MSL ;CRTACC=755900002 ;CRTNDR=ROOM 1/2 ;C_BNKNDR=" + GBK("深圳分行") + " ;BNKTYP=1\r\n"
      "CRTSQN=L1 ;CRTACC=012-875-0-123456 ;CRTNDR=CHAN TAI MAN ;C_BNKNDR=BANK OF CHINA (HONG KONG) LIMITED, 21 "
      ";BNKTYP=0\r\n"
      "CRTSQN=LCM ;CRTACC=012-875-0-7 ;CRTNDR=LEE ;C_BNKNDR=BANK OF CHINA (HONG KONG) LIMITED,21 ;BNKTYP=0\r\n"
      "CRTSQN=LST ;CRTACC=012-9 ;CRTNDR=WONG ;C_BNKNDR=BANK OF CHINA, 21 ;BNKTYP=0\r\n"
      "CRTSQN=LUS ;CRTACC=004-512 ;CRTNDR=EASTERN<+Rx7Ytsc/>12/F, 388 KWUN TONG ROAD ;"
      "C_BNKNDR=THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED, 32 ;BNKTYP=0\r\n"
      "CRTSQN=LU2 ;CRTACC=004-513 ;CRTNDR=EASTERN<+Rx7Ytsc/>12 F, 388 KWUN TONG ROAD ;"
      "C_BNKNDR=THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED, 32 ;BNKTYP=0\r\n";
  const std::vector<std::string> numbers = {"I8", "I16", "I12", "ISC", "ISL", "O16", "O4F", "OAG", "O5L", "OLL",
                                            "OAC", "M1", "MX", "MSL", "L1", "LCM", "LST", "LUS", "LU2"};
  kst_client::kv::Data().SetText("SYS:LOCALFILE:LOCALINFODATA", book);
  const QVPropertyVector stored = HKCommon::ReadPayeeBook();
  const struct {
    const char* name;
    int type;
    const char* currency;  // the receiving currency chosen, "" none
    std::vector<std::string> offered;
  } modes[] = {
      {"command 2", rtInBank, "", {"I8", "I16"}},
      {"command 3", rtOverseas, "", {"O16", "O4F"}},
      {"command 4", rtToMainland, "", {"M1"}},
      {"command 5", rtHongKongLocal, "", {"L1", "LCM"}},
      {"command 5 in US dollars", rtHongKongLocal, "USD", {"LU2"}},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.name);
    Open(mode.type, [&](WindowDriver& w, TRemitFrm&) {
      // Overseas from the US dollar account: never received in Hong Kong
      // dollars.
      if (mode.type == rtOverseas) w.Choose("cbxRemAccountNo", "#1");
      if (*mode.currency) w.Choose("cbxRecCurrency", mode.currency);
      EXPECT_EQ(SearchOffers(w), mode.offered);
      for (const std::string& number : numbers) {
        w.Type("edRecAccount", "");
        w.Type("CrtSqnEd", number);
        const bool offered = std::find(mode.offered.begin(), mode.offered.end(), number) != mode.offered.end();
        EXPECT_EQ(w.Read("edRecAccount").empty(), !offered) << number;
      }
      for (const std::string& number : mode.offered) {
        SCOPED_TRACE(number);
        if (*mode.currency) w.Choose("cbxRecCurrency", mode.currency);
        w.Type("CrtSqnEd", "");
        w.Type("CrtSqnEd", number);
        w.Type("edRemAmount", "1000");
        kst::desktop::ClearRecord();
        w.Click("btOperation");
        EXPECT_TRUE(BalloonsAt().empty()) << BalloonsAt().front();
        ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u) << "the bank's answer only";
        EXPECT_EQ(zovuz::Bank()
                      .Select("SELECT 1 FROM REQFIELD WHERE NAME = 'CRTSQN' AND VALUE = ? AND REQNBR > '0000100004'",
                              {number})
                      .size(),
                  1u);
      }
    });
  }
  EXPECT_EQ(HKCommon::ReadPayeeBook(), stored);
  EXPECT_EQ(StoreFileBytes(), "") << "nothing saved";
}

// The demo's own transfers within the bank pay accounts the window takes
// as accounts within the bank, and the bank holds: each is placed again
// from the window and booked.
TEST_F(Remit, TheDemosOwnTransfersWithinTheBankArePlacedFromTheWindow) {
  const auto payees = zovuz::Bank().Select(
      "SELECT f.VALUE FROM REQFIELD f JOIN REQUEST r ON r.REQNBR = f.REQNBR WHERE r.TRSCOD = 'TRSF' AND "
      "f.NAME = 'CRTACC' ORDER BY r.REQNBR");
  ASSERT_EQ(payees.size(), 2u);
  Open(rtInBank, [&](WindowDriver& w, TRemitFrm&) {
    for (const auto& payee : payees) {
      const std::string account = payee[0].second;
      SCOPED_TRACE(account);
      FillPayee(w, rtInBank, account);
      kst::desktop::ClearRecord();
      w.Click("btOperation");
      EXPECT_TRUE(BalloonsAt().empty()) << BalloonsAt().front();
      ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
      EXPECT_EQ(Sent("CRTACC"), account);
      EXPECT_EQ(zovuz::Bank().Select("SELECT 1 FROM REQFIELD WHERE NAME = 'CRTACC' AND VALUE = ?", {account}).size(),
                2u)
          << "the demo's and the one placed";
    }
  });
}

// The payee search opens on a double click of the payee number with the
// mode's bank type; what the user typed survives a cancelled search.
TEST_F(Remit, ThePayeeSearchFillsTheWindowOnlyWithAConfirmedPayee) {
  Open(rtOverseas, [&](WindowDriver& w, TRemitFrm&) {
    std::string offered;
    kst::desktop::SetWindowScript("TRecvInfoQryFrm", [&](WindowDriver& search) {
      search.AdvanceClock(50);
      offered = search.Read("RecvLv");
      search.SelectRows("RecvLv", {0});
      search.Click("CancelBtn");
    });
    w.Type("edRecAccount", "GB0001");
    w.Type("panelRemit.redReceiverNameAddr", "TYPED BY HAND");
    w.DoubleClick("CrtSqnEd");
    EXPECT_NE(offered.find("ZRK0000007"), std::string::npos) << offered;
    EXPECT_EQ(offered.find("ZRK0000001"), std::string::npos) << "a Hong Kong local payee is not offered overseas";
    EXPECT_EQ(w.Read("edRecAccount"), "GB0001");
    EXPECT_EQ(w.Read("panelRemit.redReceiverNameAddr"), "TYPED BY HAND");

    kst::desktop::SetWindowScript("TRecvInfoQryFrm", [&](WindowDriver& search) {
      search.AdvanceClock(50);
      search.SelectRows("RecvLv", {0});
      search.Click("OkBtn");
    });
    w.DoubleClick("CrtSqnEd");
    EXPECT_EQ(w.Read("CrtSqnEd"), "ZRK0000007");
    EXPECT_EQ(w.Read("edRecAccount"), "DE89370400440532013000");
    EXPECT_EQ(w.Read("panelRemit.redRecBankNameAddr"), "DEUTSCHE BANK AG");
    EXPECT_EQ(w.Read("panelRemit.redReceiverNameAddr"), "GLOBAL PARTS");
  });
}

TEST_F(Remit, ThePayeeDropDownOffersTheModesPayeesAndAChosenRowFillsTheWindow) {
  Open(rtOverseas, [&](WindowDriver& w, TRemitFrm& form) {
    kst::desktop::ClearRecord();
    w.Type("edRecAccount", "DE89");
    ASSERT_EQ(form.edRecAccount->RowCount(), 1);
    EXPECT_TRUE(BalloonsAt().empty());  // the in-bank hint is mode 0's only
    w.Choose("edRecAccount", "DE89370400440532013000");
    EXPECT_EQ(w.Read("edRecAccount"), "DE89370400440532013000");
    EXPECT_EQ(w.Read("CrtSqnEd"), "ZRK0000007");
    EXPECT_EQ(w.Read("panelRemit.redRecBankNameAddr"), "DEUTSCHE BANK AG");
    EXPECT_EQ(w.Read("panelRemit.redCopreBankNameAddr"), "DEUTSCHE BANK TRUST");
    EXPECT_EQ(w.Read("panelRemit.redReceiverNameAddr"), "GLOBAL PARTS");
    w.Type("edRecAccount", "ACC#1");
    EXPECT_EQ(BalloonsAt().back(), Tip("edRecAccount", "KST0105"));
  });
  Open(rtInBank, [&](WindowDriver& w, TRemitFrm&) {
    kst::desktop::ClearRecord();
    w.Type("edRecAccount", "8123");
    EXPECT_EQ(BalloonsAt().front(), Tip("edRecAccount", "KST0125"));
  });
}

// A payee chosen after another replaces all of the other's fields, by its
// number, from the drop-down and from the search alike; its bank line goes
// out as stored, and the payee, taken as the book holds it, is not stored
// again nor looked at.
TEST_F(Remit, AnotherPayeeLeavesNothingOfThePrevious) {
  struct Way {
    const char* name;
    std::function<void(WindowDriver&, const char* number, const char* account, int row)> choose;
  } ways[] = {
      {"typed number", [](WindowDriver& w, const char* number, const char*, int) { w.Type("CrtSqnEd", number); }},
      {"drop-down",
       [](WindowDriver& w, const char*, const char* account, int) {
         w.Type("edRecAccount", std::string(account, 4));
         w.Choose("edRecAccount", account);
       }},
      {"search",
       [](WindowDriver& w, const char*, const char*, int row) {
         kst::desktop::SetWindowScript("TRecvInfoQryFrm", [row](WindowDriver& search) {
           search.AdvanceClock(50);
           search.SelectRows("RecvLv", {row});
           search.Click("OkBtn");
         });
         w.DoubleClick("CrtSqnEd");
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    kst::desktop::ClearRecord();
    Open(rtOverseas, [&](WindowDriver& w, TRemitFrm&) {
      w.Choose("cbxRemAccountNo", "#1");
      way.choose(w, "ZRK0000007", "DE89370400440532013000", 0);
      ASSERT_EQ(w.Read("panelRemit.redCopreBankNameAddr"), "DEUTSCHE BANK TRUST");
      way.choose(w, "ZRK0000010", "FR7630006000011234567890189", 1);
      EXPECT_EQ(w.Read("CrtSqnEd"), "ZRK0000010");
      EXPECT_EQ(w.Read("panelRemit.redCopreBankNameAddr"), "");
      EXPECT_EQ(w.Read("panelRemit.redRecBankNameAddr"), "EXAMPLE BANK, ETAGE 32");
      EXPECT_EQ(w.Read("panelRemit.redReceiverNameAddr"), "ATELIER ROUGE");
      w.Type("edRemAmount", "1000");
      w.AdvanceClock(1000);
      kst::desktop::ClearRecord();
      w.Click("btOperation");
      EXPECT_EQ(Sent("CRTACC"), "FR7630006000011234567890189");
      EXPECT_EQ(Sent("AGNNDR"), "");
      EXPECT_EQ(Sent("BNKNDR"), "EXAMPLE BANK, ETAGE 32");
      EXPECT_EQ(Sent("CRTNDR"), "ATELIER ROUGE");
      EXPECT_EQ(kst::desktop::MessageBoxTexts().size(), 1u) << "accepted, and the payee is the stored one";
    });
  }
}

// Each receiver panel's required fields are checked before anything goes
// out.
TEST_F(Remit, AnEmptyRequiredReceiverFieldSendsNothing) {
  struct Row {
    const char* name;
    int type;
    std::function<void(WindowDriver&)> spoil;
    const char* control;
  } rows[] = {
      {"no receiver", rtInBank, [](WindowDriver& w) { w.Type("panelRemit.redReceiverNameAddr", ""); },
       "redReceiverNameAddr"},
      {"no overseas bank", rtOverseas, [](WindowDriver& w) { w.Type("panelRemit.redRecBankNameAddr", ""); },
       "redRecBankNameAddr"},
      {"no branch", rtToMainland, [](WindowDriver& w) { w.Choose("panelRemit.cbxBankBranch", "#0"); }, "cbxBankBranch"},
      {"no local bank", rtHongKongLocal, [](WindowDriver& w) { w.Choose("panelRemit.cbxRecBank", "#0"); },
       "cbxRecBank"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Open(row.type, [&](WindowDriver& w, TRemitFrm&) {
      if (row.type == rtOverseas) w.Choose("cbxRemAccountNo", "#1");
      FillPayee(w, row.type, row.type == rtInBank ? "81235000" : "ACC1");
      row.spoil(w);
      const std::string number = w.Read("CrtSqnEd");
      kst::desktop::ClearRecord();
      w.Click("btOperation");
      ASSERT_FALSE(BalloonsAt().empty());
      EXPECT_EQ(BalloonsAt().back().rfind(std::string(row.control) + " ", 0), 0u) << BalloonsAt().back();
      EXPECT_TRUE(kst::desktop::MessageBoxTexts().empty());
      EXPECT_EQ(w.Read("edRemAmount"), "1000");
      EXPECT_LT(HKCommon::ReadPayeeBook().Find("CRTSQN", number), 0);
    });
    EXPECT_TRUE(BusinessWindow::Sent("NTKSTOPR").empty());
  }
}

TEST_F(Remit, EnterNeverMovesTheFocusHere) {
  kst_client::kv::Data().SetItem("SYS:BASE:SIMULATETAB", "1");
  Open(rtInBank, [&](WindowDriver& w, TRemitFrm& form) {
    w.Type("edRemAmount", "10");
    w.Key('\r');
    EXPECT_TRUE(form.edRemAmount->Focused());
    EXPECT_TRUE(BusinessWindow::Sent("NTKSTOPR").empty());
  });
}

// One instruction of each mode, accepted: what goes out, the payee kept
// and the window cleared for the next, its debit currency and fee choice
// kept.
TEST_F(Remit, EachModeSendsItsInstructionSavesThePayeeAndResets) {
  struct Row {
    int type;
    const char* account;
    std::vector<std::pair<std::string, std::string>> sent;
    std::string savedBank;
  } rows[] = {
      {rtInBank,
       "81235000",
       {{"TRSCOD", "TRSF"},
        {"CHGTYP", "<absent>"},
        {"BNKTYP", "2"},
        {"BNKNDR", "<absent>"},
        {"C_CRTCCY", "HKD"},
        {"ACCNBR", "812345678901"},
        {"CCYNBR", "21"}},
       ""},
      // An overseas payee is not paid in Hong Kong dollars: from the US dollar
      // account, the receiving currency left blank.
      {rtOverseas,
       "DE0001",
       {{"TRSCOD", "RMTO"},
        {"CHGTYP", "OUR"},
        {"BNKNDR", "DEUTSCHE BANK AG"},
        {"AGNNDR", ""},
        {"BNKTYP", "2"},
        {"C_CRTCCY", "USD"},
        {"ACCNBR", "812345678902"},
        {"CCYNBR", "32"}},
       "DEUTSCHE BANK AG"},
      {rtToMainland,
       "755900001",
       {{"TRSCOD", "RMTI"},
        {"CHGTYP", "SHA"},
        {"BNKNDR", GBK("深圳分行")},
        {"BRNBBK", "75"},
        {"BNKTYP", "1"},
        {"ACCNBR", "812345678901"}},
       GBK("深圳分行")},
      {rtHongKongLocal,
       "012-1",
       {{"TRSCOD", "RMTL"},
        {"BNKNDR", "BANK OF CHINA (HONG KONG) LIMITED"},
        {"RTGSNO", "012"},
        {"BNKTYP", "0"},
        {"ACCNBR", "812345678901"}},
       "BANK OF CHINA (HONG KONG) LIMITED, 21"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    kst::desktop::ClearRecord();
    Open(row.type, [&](WindowDriver& w, TRemitFrm& form) {
      if (row.type == rtOverseas) {
        w.Choose("cbxRemAccountNo", "#1");
        w.Tick("rdRemiter");
      }
      FillPayee(w, row.type, row.account);
      w.Type("edExpectTime", "14");
      w.Type("redRemMessage", "INVOICE 118");
      const std::string number = w.Read("CrtSqnEd");
      const std::string reference = w.Read("edReferenceID");
      w.AdvanceClock(1000);
      w.Click("btOperation");
      for (const auto& [field, value] : row.sent) EXPECT_EQ(Sent(field), value) << field;
      EXPECT_EQ(Sent("EPTTIM"), "140000");
      EXPECT_EQ(Sent("EPTDAT"), "20270105");
      EXPECT_EQ(Sent("CRTNDR"), "NEW PAYEE LTD");
      EXPECT_EQ(Sent("PYMDEL"), "INVOICE 118");
      EXPECT_EQ(Sent("APPAMT"), "1000.00");
      EXPECT_EQ(Sent("APPAMTCAP"), Common::GetCapitalAmount("1000.00", Sent("CCYNBR")));
      EXPECT_EQ(Sent("ACCBBK"), "81");
      EXPECT_EQ(Sent("ACCNAM"), GBK("环球贸易有限公司"));
      EXPECT_EQ(Sent("YURREF"), reference);
      EXPECT_EQ(Sent("CRTSQN"), number);
      ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
      EXPECT_EQ(kst::desktop::MessageBoxes()[0].flags, 64u);
      // A payee within the bank is stored without a bank line.
      const QVPropertyVector book = HKCommon::ReadPayeeBook();
      const std::int32_t saved = book.Find("CRTSQN", number);
      ASSERT_GE(saved, 0);
      EXPECT_EQ(book[saved].GetValue("CRTACC"), row.account);
      EXPECT_EQ(book[saved].GetValue("CRTNDR"), "NEW PAYEE LTD");
      EXPECT_EQ(book[saved].GetValue("C_BNKNDR"), row.savedBank);
      EXPECT_EQ(book[saved].GetValue("BNKTYP"), form.payeeBankType);
      // Cleared for the next one.
      EXPECT_NE(w.Read("edReferenceID"), reference);
      for (const char* emptied : {"edRemAmount", "edRemCapitalization", "redRemMessage", "CrtSqnEd", "edRecAccount",
                                  "panelRemit.redReceiverNameAddr"})
        EXPECT_EQ(w.Read(emptied), "") << emptied;
      EXPECT_EQ(w.Read("edExpectTime"), "10");
      EXPECT_EQ(w.Read("cbxRemCurrency"), row.type == rtOverseas ? "USD" : "HKD");
      EXPECT_EQ(form.rdRemiter->Checked(), row.type == rtOverseas);
      EXPECT_FALSE(form.edRemAmount->ReadOnly);
      EXPECT_FALSE(form.edRecAmount->ReadOnly);
      EXPECT_EQ(form.StatusBar->SimpleText(), "");
    });
  }
}

// Without saving the payee the number may stay empty, and the book is left
// as it was.
TEST_F(Remit, AnInstructionWithoutSavingThePayeeNeedsNoNumberAndStoresNothing) {
  const QVPropertyVector book = HKCommon::ReadPayeeBook();
  Open(rtOverseas, [&](WindowDriver& w, TRemitFrm&) {
    w.Choose("cbxRemAccountNo", "#1");
    FillPayee(w, rtOverseas, "DE0002");
    w.Type("CrtSqnEd", "");
    w.Tick("cbSaveNewRecv", false);
    kst::desktop::ClearRecord();
    w.Click("btOperation");
    EXPECT_EQ(Sent("CRTSQN"), "");
    EXPECT_EQ(Sent("CRTACC"), "DE0002");
    EXPECT_EQ(kst::desktop::MessageBoxTexts().size(), 1u) << "the accepted box alone";
    EXPECT_TRUE(BalloonsAt().empty());
  });
  EXPECT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), 1u);
  EXPECT_EQ(HKCommon::ReadPayeeBook(), book);
}

TEST_F(Remit, ACrossCurrencyInstructionTakesTheHostsHourAndTheResetUndoesItsLayout) {
  Open(rtHongKongLocal, [&](WindowDriver& w, TRemitFrm& form) {
    auto& panel = *static_cast<TLocalReceiveInfoFrm*>(form.receiverPanel);
    w.Choose("panelRemit.cbxRecBank", "BANK OF CHINA (HONG KONG) LIMITED");
    // The banks of the new currency replace the list, and the bank chosen
    // before goes with it.
    w.Choose("cbxRecCurrency", "USD");
    EXPECT_EQ(form.recCurrencyCode, "32");
    EXPECT_EQ(panel.cbxRecBank->Items()->Count(), 2);
    EXPECT_EQ(w.Read("panelRemit.cbxRecBank"), "");
    w.Type("edRecAccount", "004-1");
    w.Type("CrtSqnEd", "ZRK0000050");
    w.Type("edRecAmount", "100");
    const std::string words = w.Read("edRecCapitalization");
    w.Choose("panelRemit.cbxRecBank", "THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED");
    w.Type("panelRemit.redReceiverNameAddr", "EASTERN ELECTRONIC LTD");
    w.Click("btOperation");
    // The receiving amount was typed: its words are sent.
    EXPECT_NE(words, "");
    EXPECT_EQ(Sent("APPAMTCAP"), words);
    EXPECT_EQ(Sent("C_CRTCCY"), "USD");
    EXPECT_EQ(Sent("CRTCCY"), "32");
    EXPECT_EQ(Sent("CRTAMT"), "100.00");
    EXPECT_EQ(Sent("EPTTIM"), "100000");
    EXPECT_EQ(Sent("RTGSNO"), "004");
    const QVPropertyVector book = HKCommon::ReadPayeeBook();
    EXPECT_EQ(book[book.Find("CRTSQN", "ZRK0000050")].GetValue("C_BNKNDR"),
              "THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED, 32");
    // The reset chose the blank receiving currency: the Hong Kong dollar
    // banks are offered again.
    EXPECT_FALSE(form.panelRecAmt->Visible());
    EXPECT_EQ(form.Height(), form.fullHeight - 32);
    EXPECT_EQ(form.recCurrencyCode, "21");
    EXPECT_NE(BusinessWindow::Sent("NTRTGLST").back().find("<CCYNBR>21</CCYNBR>"), std::string::npos);
    EXPECT_FALSE(form.edRemAmount->ReadOnly);
    EXPECT_FALSE(form.edRecAmount->ReadOnly);
  });
}

// A cross-currency instruction (its date row hidden) goes for the hour it is
// sent in, not the hour the window opened with: opened seconds before the
// hour and sent after it, it is judged at the new hour: at 16:00 still
// within the bank's hours and accepted, at 17:00 outside them, told by the
// window's own box and not sent.
TEST_F(Remit, AHiddenDateRowTakesTheHourTheInstructionIsSentIn) {
  struct Row {
    int openedAt;      // the server's hour; opened at hh:59:50
    std::string sent;  // EPTDAT and EPTTIM, "" when nothing is sent
    std::string box;
  } rows[] = {
      {15, "20270105 160000", Text("QVMF143")},
      {16, "", Text("KST0104")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.openedAt);
    kst::desktop::ClearRecord();
    const size_t sentBefore = BusinessWindow::Sent("NTKSTOPR").size();
    ServerClockAt(row.openedAt, 59, 50);
    Open(rtInBank, [&](WindowDriver& w, TRemitFrm& form) {
      FillPayee(w, rtInBank, "81235000");
      w.Choose("cbxRecCurrency", "USD");
      ASSERT_FALSE(form.panelExpectDate->Visible());
      EXPECT_EQ(w.Read("edExpectTime"), std::to_string(row.openedAt));
      w.AdvanceClock(15000);
      w.Click("btOperation");
    });
    const bool sent = BusinessWindow::Sent("NTKSTOPR").size() > sentBefore;
    EXPECT_EQ(sent ? Sent("EPTDAT") + " " + Sent("EPTTIM") : "", row.sent);
    const std::vector<std::string> boxes = kst::desktop::MessageBoxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(row.box, 0), 0u) << boxes[0];
  }
}

// A cross-currency instruction sent at 16:59:30 whose reply was lost, sent
// again unchanged after 17:00, goes to the bank for the hour it was first
// sent in, whatever the mode, and is told held there: one request. Changed,
// it is a new instruction, which the window's hours refuse.
TEST_F(Remit, ACrossCurrencyResendAfterTheHoursReachesTheBank) {
  const char* const accounts[] = {"81235000", "DE0001", "755912345610009", "012-1"};
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    kst::desktop::ClearRecord();
    zovuz::ResetBank();
    const size_t sentBefore = BusinessWindow::Sent("NTKSTOPR").size();
    ServerClockAt(16, 59, 30);
    std::string reference;
    Open(type, [&](WindowDriver& w, TRemitFrm& form) {
      FillPayee(w, type, accounts[type]);
      w.Choose("cbxRecCurrency", "USD");
      // A bank of the Hong Kong banks that take US dollars.
      if (type == rtHongKongLocal)
        w.Choose("panelRemit.cbxRecBank", "THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED");
      ASSERT_FALSE(form.panelExpectDate->Visible());
      reference = w.Read("edReferenceID");
      zovuz::FailNext("NTKSTOPR", {zovuz::Fault::kTruncated, 0, "", ""});
      w.Click("btOperation");
      w.AdvanceClock(35000);
      w.Click("btOperation");
      EXPECT_EQ(Sent("EPTTIM"), "160000");
      EXPECT_EQ(w.Read("edReferenceID"), reference);
      w.Type("edRemAmount", "1001");
      w.Click("btOperation");
    });
    EXPECT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), sentBefore + 2);
    const std::vector<std::string> boxes = kst::desktop::MessageBoxTexts();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], Text("KST0430"));
    EXPECT_EQ(boxes[1], Held(reference, "0000100005", "2027-01-05 16:59:30"));
    EXPECT_EQ(boxes[2], Text("KST0104"));
    EXPECT_EQ(zovuz::Bank().Select("SELECT 1 FROM REQUEST WHERE YURREF = ?", {reference}).size(), 1u);
    EXPECT_EQ(zovuz::Bank().Select("SELECT 1 FROM REQUEST").size(), 5u);
  }
}

// An empty required field is named in the user's language, the payee
// account (the one list edit) too.
TEST_F(Remit, AnEmptyPayeeAccountIsNamedInTheUsersLanguage) {
  const std::pair<int, std::string> rows[] = {{936, GBK("收款人帐号不能为空")},
                                              {950, BIG5("收款人帳號不能為空")},
                                              {437, "Payee account cannot be empty"}};
  for (const auto& [codePage, text] : rows) {
    SCOPED_TRACE(codePage);
    kst_client::txr::SetCharset(codePage);
    kst::desktop::ClearRecord();
    Open(rtOverseas, [](WindowDriver& w, TRemitFrm&) {
      w.Type("edRemAmount", "1000");
      w.Click("btOperation");
    });
    EXPECT_EQ(BalloonsAt(), std::vector<std::string>{"edRecAccount " + text});
  }
  EXPECT_TRUE(BusinessWindow::Sent("NTKSTOPR").empty());
}

// A typed amount has one judge: what it takes goes out exactly as its words
// read; what it refuses has no words, is told nothing while typed nor when
// it is read again (another account chosen), and is told once with its
// reason, at the field and naming it, when the instruction is submitted;
// nothing is sent.
TEST_F(Remit, ATypedAmountIsSentExactlyOrRefusedOnceWithItsReason) {
  ServerClockAt(10, 45, 0);
  const struct {
    const char* typed;
    const char* sent;  // APPAMT; "" refused
    const char* code;  // the reason's message
  } rows[] = {
      {"1,234.5", "1234.50", ""},  {".5", "0.50", ""},       {"5.", "5.00", ""},
      {"1 00", "100.00", ""},      {"0,500", "", "KST0465"}, {"00,100", "", "KST0465"},
      {"+100", "", "KST0461"},     {"1,", "", "KST0465"},    {"100,", "", "KST0465"},
      {"1,,000", "", "KST0465"},   {"1.005", "", "KST0464"}, {"1.2.3", "", "KST0463"},
      {"1-2", "", "KST0462"},      {"-1", "", "KST0481"},    {"0", "", "KST0481"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    const size_t sent = BusinessWindow::Sent("NTKSTOPR").size();
    std::vector<std::string> told;
    std::string words;
    Open(rtInBank, [&](WindowDriver& w, TRemitFrm&) {
      FillPayee(w, rtInBank, "81235000");
      kst::desktop::ClearRecord();
      w.Type("edRemAmount", row.typed);
      words = w.Read("edRemCapitalization");
      w.Choose("cbxRemAccountNo", "#0");
      w.Click("btOperation");
      told = BalloonsAt("edRemAmount");
      if (!*row.sent) {
        EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
      }
    });
    if (*row.sent) {
      ASSERT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), sent + 1);
      EXPECT_EQ(Sent("APPAMT"), row.sent);
      EXPECT_EQ(words, Common::GetCapitalAmount(row.sent, "21"));
      EXPECT_EQ(Sent("APPAMTCAP"), words);
      EXPECT_TRUE(told.empty());
    } else {
      EXPECT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), sent);
      EXPECT_EQ(words, "");
      EXPECT_EQ(told, std::vector<std::string>{GBK("金额：") + Text(std::string(row.code) + "  ;" + row.typed)});
    }
  }
}

// An amount goes out only with its capital words: one of more whole digits
// than they say is refused at the field, naming the largest amount allowed,
// and nothing is sent; that amount itself, typed plain or grouped by
// thousands, is taken whole by the field and sent with its words.
TEST_F(Remit, AnAmountBeyondWhatItsWordsSayIsRefusedAndTheLargestIsSentWithThem) {
  ServerClockAt(10, 45, 0);
  const struct {
    const char* typed;
    const char* sent;  // APPAMT; "" refused
  } rows[] = {
      {"12345678901234", ""},
      {"123456789012345", ""},
      {"99999999999999.", ""},
      {"9999999999999.99", "9999999999999.99"},
      {"9,999,999,999,999.99", "9999999999999.99"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    const size_t sent = BusinessWindow::Sent("NTKSTOPR").size();
    std::vector<std::string> told;
    std::string words;
    Open(rtInBank, [&](WindowDriver& w, TRemitFrm&) {
      FillPayee(w, rtInBank, "81235000");
      kst::desktop::ClearRecord();
      w.Type("edRemAmount", row.typed);
      EXPECT_EQ(w.Read("edRemAmount"), row.typed);
      words = w.Read("edRemCapitalization");
      w.Click("btOperation");
      told = BalloonsAt("edRemAmount");
    });
    if (*row.sent) {
      EXPECT_TRUE(told.empty());
      ASSERT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), sent + 1);
      EXPECT_EQ(Sent("APPAMT"), row.sent);
      EXPECT_EQ(words, Common::GetCapitalAmount(row.sent, "21"));
      EXPECT_TRUE(Holds(words, GBK("玖仟玖佰玖拾玖亿"))) << words;
      EXPECT_EQ(Sent("APPAMTCAP"), words);
    } else {
      EXPECT_EQ(words, "");
      EXPECT_EQ(told, std::vector<std::string>{GBK("金额：") + row.typed +
                                               GBK("不是有效的金额：金额不能超过9,999,999,999,999.99。")});
      EXPECT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), sent);
    }
  }
}

// In yen, whose amounts are whole, an amount with decimals is rounded as the
// bank rounds it, a half up, as it is typed and said so; one that rounds to
// nothing stays as typed and is refused, quoting it, as typed and when
// submitted. A text that is no amount is not made into one, but refused
// with its reason when the instruction is submitted, as in any other
// currency.
TEST_F(Remit, AYenTextThatIsNoAmountIsRefusedWithItsReasonNotCorrected) {
  ServerClockAt(10, 45, 0);
  const struct {
    const char* typed;
    const char* shown;    // the field as typed
    const char* refused;  // the reason's message; "" sent
  } rows[] = {
      {"1.2.3", "1.2.3", "KST0463"},
      {"100.5e3", "100.5e3", "KST0461"},
      {"5.x", "5.x", "KST0461"},
      {"100.5", "101.00", ""},
      {"999.99", "1000.00", ""},
      {"0.5", "1.00", ""},
      {"0.4", "0.4", "KST0475"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    const size_t sent = BusinessWindow::Sent("NTKSTOPR").size();
    std::vector<std::string> typedTold, submitTold;
    Open(rtOverseas, [&](WindowDriver& w, TRemitFrm&) {
      w.Choose("cbxRecCurrency", "JPY");
      FillPayee(w, rtOverseas, "ACC1");
      w.Type("edRemAmount", "");
      kst::desktop::ClearRecord();
      w.Type("edRecAmount", row.typed);
      EXPECT_EQ(w.Read("edRecAmount"), row.shown);
      typedTold = BalloonsAt("edRecAmount");
      kst::desktop::ClearRecord();
      w.Click("btOperation");
      submitTold = BalloonsAt("edRecAmount");
    });
    if (row.refused == std::string("KST0475")) {
      const std::vector<std::string> told{Text(std::string(row.refused) + "  ;" + row.typed + " ;0.00")};
      EXPECT_EQ(told[0], GBK("0.4不是有效的金额：该币种没有小数，取整后为0.00，不能受理。"));
      EXPECT_EQ(typedTold, told);
      EXPECT_EQ(submitTold, told);
      EXPECT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), sent);
    } else if (*row.refused) {
      EXPECT_TRUE(typedTold.empty());
      EXPECT_EQ(submitTold,
                std::vector<std::string>{GBK("金额：") + Text(std::string(row.refused) + "  ;" + row.typed)});
      EXPECT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), sent);
    } else {
      EXPECT_EQ(typedTold, std::vector<std::string>{Text("QVET044")});
      EXPECT_TRUE(submitTold.empty());
      ASSERT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), sent + 1);
      EXPECT_EQ(Sent("CRTAMT"), row.shown);
      EXPECT_EQ(Sent("APPAMTCAP"), Common::GetCapitalAmount(row.shown, "65"));
    }
  }
}

// An instruction without an amount stops at the window, whose amount field
// says it cannot be empty, in the user's language; the receiving amount
// typed instead is an amount.
TEST_F(Remit, AnEmptyAmountIsRefusedAtTheWindowNamingTheField) {
  ServerClockAt(10, 45, 0);
  const struct {
    int charset;
    const char* received;  // the receiving currency, "" none
    std::string balloon;
  } rows[] = {
      {936, "", "edRemAmount " + GBK("金额不能为空")},
      {936, "USD", "edRemAmount " + GBK("金额不能为空")},
      {437, "", "edRemAmount Amount cannot be empty"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.charset) + " " + row.received);
    kst_client::txr::SetCharset(row.charset);
    Open(rtOverseas, [&](WindowDriver& w, TRemitFrm&) {
      if (*row.received) w.Choose("cbxRecCurrency", row.received);
      FillPayee(w, rtOverseas, "ACC1");
      w.Type("edRemAmount", "");
      kst::desktop::ClearRecord();
      w.Click("btOperation");
      EXPECT_EQ(BalloonsAt(), std::vector<std::string>{row.balloon});
      EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
    });
    EXPECT_TRUE(BusinessWindow::Sent("NTKSTOPR").empty());
  }
  Open(rtOverseas, [&](WindowDriver& w, TRemitFrm&) {
    w.Choose("cbxRecCurrency", "USD");
    FillPayee(w, rtOverseas, "ACC1");
    w.Type("edRemAmount", "");
    w.Type("edRecAmount", "100");
    w.Click("btOperation");
  });
  ASSERT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), 1u);
  EXPECT_EQ(Sent("CRTAMT"), "100.00");
}

// The expected hour is an hour, one or two digits: the hour judged is the
// hour sent. Anything else is refused at the field, which the refusal
// names, quoting what was typed, in the user's language; nothing is sent.
TEST_F(Remit, TheExpectedHourIsJudgedAndSentAlike) {
  ServerClockAt(10, 45, 0);
  const auto noHour = [](const std::string& typed) {
    return "edExpectTime " + GBK("期望时间“") + typed + GBK("”无效：请填写09至16之间的整点，一位或两位数字。");
  };
  const struct {
    int charset;
    const char* typed;
    const char* sent;  // EPTTIM; "" refused
    std::string balloon;
  } rows[] = {
      {936, "9", "090000", ""},
      {936, "09", "090000", ""},
      {936, "16", "160000", ""},
      {936, "0930", "", noHour("0930")},
      {936, "1000", "", noHour("1000")},
      {936, "9x", "", noHour("9x")},
      {936, "10:00", "", noHour("10:00")},
      {936, "17", "", "edExpectTime " + GBK("期望时间必须在09时至16时之间。")},
      {936, "25", "", noHour("25")},
      {437, "0930", "", "edExpectTime The expected hour \"0930\" is not valid: type the hour, from 09 to 16, in one or two digits."},
      {437, "17", "", "edExpectTime The expected time must lie between 09:00 and 16:00."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.charset) + " " + row.typed);
    kst_client::txr::SetCharset(row.charset);
    const size_t sent = BusinessWindow::Sent("NTKSTOPR").size();
    Open(rtInBank, [&](WindowDriver& w, TRemitFrm&) {
      FillPayee(w, rtInBank, "81235000");
      w.Type("edExpectDay", "20270106");
      w.Type("edExpectTime", row.typed);
      kst::desktop::ClearRecord();
      w.Click("btOperation");
      if (!row.balloon.empty()) {
        EXPECT_EQ(BalloonsAt(), std::vector<std::string>{row.balloon});
      }
    });
    if (*row.sent) {
      ASSERT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), sent + 1);
      EXPECT_EQ(Sent("EPTTIM"), row.sent);
      EXPECT_EQ(Sent("C_EPTTIM"), "20270106-" + std::string(row.sent).substr(0, 2) + ":00:00");
    } else {
      EXPECT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), sent);
    }
  }
}

// The checks in their order; the first that fails has told the user, and
// nothing is sent, every field kept.
// An hour typed as one digit is that hour, judged and sent alike.
TEST_F(Remit, AOneDigitHourIsThatHourWhenJudgedAndWhenSent) {
  ServerClockAt(8, 30, 0);
  Open(rtInBank, [&](WindowDriver& w, TRemitFrm&) {
    FillPayee(w, rtInBank, "81235000");
    w.Type("edExpectTime", "9");
    w.Click("btOperation");
    EXPECT_EQ(Sent("EPTTIM"), "090000");
    EXPECT_EQ(Sent("C_EPTTIM").substr(8), "-09:00:00");
  });
}

TEST_F(Remit, ARefusedCheckSendsNothingAndKeepsTheFields) {
  struct Row {
    const char* name;
    int type;
    std::function<void(WindowDriver&)> spoil;
    std::string balloon;
    std::string box = "";
  } rows[] = {
      {"in-bank account of 10", rtInBank, [](WindowDriver& w) { w.Type("edRecAccount", "8123500024"); },
       Tip("edRecAccount", "KST0074")},
      {"payee number missing", rtOverseas, [](WindowDriver& w) { w.Type("CrtSqnEd", ""); }, "CrtSqnEd"},
      {"hour outside", rtOverseas, [](WindowDriver& w) { w.Type("edExpectTime", "17"); },
       Tip("edExpectTime", "KST0054")},
      // One digit is that hour, never the first digit of another one.
      {"one-digit hour outside", rtInBank, [](WindowDriver& w) { w.Type("edExpectTime", "1"); },
       Tip("edExpectTime", "KST0054")},
      {"hour passed", rtToMainland, [](WindowDriver& w) { w.Type("edExpectTime", "09"); },
       Tip("edExpectTime", "KST0102")},
      {"hour outside, date row hidden", rtToMainland,
       [](WindowDriver& w) {
         w.Choose("cbxRecCurrency", "USD");
         ServerClockAt(17, 0, 5);
       },
       "", Text("KST0104")},
      {"account characters", rtOverseas, [](WindowDriver& w) { w.Type("edRecAccount", "DE#1"); },
       Tip("edRecAccount", "KST0105")},
      {"message characters", rtHongKongLocal, [](WindowDriver& w) { w.Type("redRemMessage", "50%"); },
       Tip("redRemMessage", "KST0064")},
      {"overseas in HKD", rtOverseas, [](WindowDriver& w) { w.Choose("cbxRecCurrency", "HKD"); },
       Tip("cbxRecCurrency", "KST0103")},
      {"receiver characters", rtInBank, [](WindowDriver& w) { w.Type("panelRemit.redReceiverNameAddr", "A&B"); },
       Tip("redReceiverNameAddr", "KST0064")},
      // The number is stored with the payee: it never holds the book's separator.
      {"payee number holding the separator", rtHongKongLocal, [](WindowDriver& w) { w.Type("CrtSqnEd", "2 ;CRTNDR="); },
       Tip("CrtSqnEd", "QVPY142")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ServerClockAt(10, 45, 0);
    Open(row.type, [&](WindowDriver& w, TRemitFrm& form) {
      FillPayee(w, row.type, row.type == rtInBank ? "81235000" : "ACC1");
      row.spoil(w);
      const std::string account = w.Read("edRecAccount");
      kst::desktop::ClearRecord();
      w.Click("btOperation");
      if (!row.balloon.empty()) {
        ASSERT_FALSE(BalloonsAt().empty());
        EXPECT_EQ(BalloonsAt().back().rfind(row.balloon, 0), 0u) << BalloonsAt().back();
      }
      EXPECT_EQ(kst::desktop::MessageBoxTexts(),
                row.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.box});
      EXPECT_EQ(w.Read("edRecAccount"), account);
      EXPECT_EQ(w.Read("edRemAmount"), "1000");
      EXPECT_EQ(w.Read("panelRemit.redReceiverNameAddr"),
                row.name == std::string("receiver characters") ? "A&B" : "NEW PAYEE LTD");
    });
    EXPECT_TRUE(BusinessWindow::Sent("NTKSTOPR").empty());
  }
}

// With several faults at once the first check in the order tells its
// fault and nothing is sent; each fault mended brings up the next.
TEST_F(Remit, TheChecksRunInTheirOrder) {
  struct Step {
    std::function<void(WindowDriver&)> mend;
    std::string balloon;  // "" once the instruction goes out
  };
  const auto type = [](const char* control, const char* text) {
    return [=](WindowDriver& w) { w.Type(control, text); };
  };
  struct Row {
    int type;
    std::function<void(WindowDriver&)> spoil;
    std::vector<Step> steps;
  } rows[] = {
      {rtInBank,
       [](WindowDriver& w) {
         w.Type("edRecAccount", "8123#0000");
         w.Type("CrtSqnEd", "");
         w.Type("edExpectTime", "17");
         w.Type("redRemMessage", "50%");
         w.Type("panelRemit.redReceiverNameAddr", "A&B");
       },
       {{[](WindowDriver&) {}, Tip("edRecAccount", "KST0074")},
        {type("edRecAccount", "8123#000"), "CrtSqnEd "},
        {type("CrtSqnEd", "ZRK0000050"), Tip("edExpectTime", "KST0054")},
        {type("edExpectTime", "14"), Tip("edRecAccount", "KST0105")},
        {type("edRecAccount", "81235000"), Tip("redRemMessage", "KST0064")},
        {type("redRemMessage", "INVOICE 118"), Tip("redReceiverNameAddr", "KST0064")},
        {type("panelRemit.redReceiverNameAddr", "NEW PAYEE LTD"), ""}}},
      {rtOverseas,
       [](WindowDriver& w) {
         w.Type("redRemMessage", "50%");
         w.Choose("cbxRecCurrency", "HKD");
         w.Type("panelRemit.redRecBankNameAddr", "BANK #1");
       },
       {{[](WindowDriver&) {}, Tip("redRemMessage", "KST0064")},
        {type("redRemMessage", "INVOICE 118"), Tip("cbxRecCurrency", "KST0103")},
        {[](WindowDriver& w) { w.Choose("cbxRecCurrency", "USD"); }, Tip("redRecBankNameAddr", "KST0064")},
        {type("panelRemit.redRecBankNameAddr", "DEUTSCHE BANK AG"), ""}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    const size_t sentBefore = BusinessWindow::Sent("NTKSTOPR").size();
    Open(row.type, [&](WindowDriver& w, TRemitFrm&) {
      FillPayee(w, row.type, "ACC1");
      row.spoil(w);
      for (size_t i = 0; i < row.steps.size(); ++i) {
        const Step& step = row.steps[i];
        SCOPED_TRACE(i);
        step.mend(w);
        kst::desktop::ClearRecord();
        w.Click("btOperation");
        const bool last = step.balloon.empty();
        EXPECT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), sentBefore + (last ? 1 : 0));
        if (last) break;
        // Focusing the account first shows its hint in mode 0: the check's
        // balloon is the last.
        ASSERT_FALSE(BalloonsAt().empty());
        EXPECT_EQ(BalloonsAt().back().rfind(step.balloon, 0), 0u) << BalloonsAt().back();
      }
    });
  }
}

// The message and the receiver panels' free texts take four full lines of
// 35 characters with the line breaks between them, as typed: each goes out
// whole.
TEST_F(Remit, FourFullLinesAreTakenAsTyped) {
  const std::string line(35, 'A');
  const std::string four = line + "\r\n" + line + "\r\n" + line + "\r\n" + line;
  Open(rtOverseas, [&](WindowDriver& w, TRemitFrm&) {
    w.Choose("cbxRemAccountNo", "#1");
    FillPayee(w, rtOverseas, "GB01");
    for (const char* field : {"redRemMessage", "panelRemit.redReceiverNameAddr", "panelRemit.redRecBankNameAddr",
                              "panelRemit.redCopreBankNameAddr"})
      EXPECT_EQ(w.Type(field, four), "") << field;
    kst::desktop::ClearRecord();
    w.Click("btOperation");
    EXPECT_TRUE(BalloonsAt().empty());
  });
  for (const char* field : {"PYMDEL", "CRTNDR", "BNKNDR", "AGNNDR"})
    EXPECT_EQ(Sent(field), "<![CDATA[" + four + "]]>") << field;
}

// A fifth line of the message or of the receiver is cut with the notice,
// and the instruction goes out with the first four.
TEST_F(Remit, AFifthLineIsCutAndTheInstructionGoesOut) {
  Open(rtInBank, [&](WindowDriver& w, TRemitFrm& form) {
    FillPayee(w, rtInBank, "81235000");
    kst::desktop::ClearRecord();
    w.Type("panelRemit.redReceiverNameAddr", "NEW PAYEE LTD\r\nWAN CHAI\r\nHONG KONG\r\nFLOOR 3\r\nROOM 5");
    EXPECT_EQ(BalloonsAt(), std::vector<std::string>{Tip("redReceiverNameAddr", "KST0099")});
    // Five lines the change handler did not see: the check of the submit
    // cuts them.
    form.redRemMessage->OnChange = TNotifyEvent();
    form.redRemMessage->SetText("A\r\nB\r\nC\r\nD\r\nE");
    kst::desktop::ClearRecord();
    w.Click("btOperation");
    EXPECT_EQ(BalloonsAt(), std::vector<std::string>{Tip("redRemMessage", "KST0099")});
    EXPECT_EQ(Sent("PYMDEL"), "<![CDATA[A\r\nB\r\nC\r\nD]]>");
    EXPECT_EQ(Sent("CRTNDR"), "<![CDATA[NEW PAYEE LTD\r\nWAN CHAI\r\nHONG KONG\r\nFLOOR 3]]>");
  });
}

TEST_F(Remit, AnInstructionTheBankRefusesOrDoesNotGetKeepsEveryFieldAndNoPayee) {
  for (bool transport : {false, true}) {
    SCOPED_TRACE(transport);
    kst::desktop::ClearRecord();
    Open(rtInBank, [&](WindowDriver& w, TRemitFrm& form) {
      FillPayee(w, rtInBank, "81235000");
      if (transport) {
        zovuz::FailNext("NTKSTOPR", {zovuz::Fault::kTransport, -2, "", "no line"});
      } else {
        w.Type("edRemAmount", "9999999");  // over the balance
      }
      const std::string reference = w.Read("edReferenceID");
      w.Click("btOperation");
      ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
      EXPECT_EQ(kst::desktop::MessageBoxes()[0].flags, transport ? 16u : 64u);
      EXPECT_EQ(w.Read("edReferenceID"), reference);
      EXPECT_EQ(w.Read("CrtSqnEd"), "ZRK0000002");
      EXPECT_EQ(w.Read("panelRemit.redReceiverNameAddr"), "NEW PAYEE LTD");
      EXPECT_EQ(form.StatusBar->SimpleText(), "");
      EXPECT_LT(HKCommon::ReadPayeeBook().Find("CRTSQN", "ZRK0000002"), 0);
    });
  }
}

// Within one second the clock gives one reference, but the window never
// gives an instruction one taken before: it resets with the next second,
// and an instruction the bank refuses because another holds its reference
// (one typed: the bank's older request's, or this window's own) goes again
// under a new one, everything else as typed.
TEST_F(Remit, EveryInstructionGoesUnderAReferenceOfItsOwn) {
  for (const char* account : {"81235001", "81235002"})
    zovuz::Bank().Execute("INSERT INTO OTHERACCOUNT (ACCNBR, ACCNAM, STATUS) VALUES (?, 'PAYEE', 'A')", {account});
  std::vector<std::string> sent;
  Open(rtInBank, [&](WindowDriver& w, TRemitFrm&) {
    FillPayee(w, rtInBank, "81235000");
    ASSERT_EQ(w.Read("edReferenceID"), "20270105104500");
    w.Click("btOperation");
    sent.push_back(Sent("YURREF"));
    EXPECT_EQ(w.Read("edReferenceID"), "20270105104501");

    for (const std::string typed : {"20261210093000", "20270105104500"}) {
      SCOPED_TRACE(typed);
      const std::string account = "8123500" + std::to_string(sent.size());
      FillPayee(w, rtInBank, account);
      w.Type("edReferenceID", typed);
      const std::string number = w.Read("CrtSqnEd");
      const size_t boxes = kst::desktop::MessageBoxTexts().size();
      w.Click("btOperation");
      ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), boxes + 1);
      EXPECT_TRUE(Holds(kst::desktop::MessageBoxTexts().back(), GBK("已被另一笔指令（请求")))
          << kst::desktop::MessageBoxTexts().back();
      EXPECT_EQ(w.Read("edRecAccount"), account);
      EXPECT_EQ(w.Read("edRemAmount"), "1000");
      EXPECT_EQ(w.Read("CrtSqnEd"), number);
      EXPECT_EQ(w.Read("panelRemit.redReceiverNameAddr"), "NEW PAYEE LTD");
      const std::string renewed = w.Read("edReferenceID");
      for (const std::string& before : sent) EXPECT_NE(renewed, before);
      w.Click("btOperation");
      EXPECT_EQ(Sent("YURREF"), renewed);
      EXPECT_EQ(Sent("CRTACC"), account);
      sent.push_back(renewed);
    }
  });
  // The references the window showed after each instruction were typed over.
  EXPECT_EQ(sent, (std::vector<std::string>{"20270105104500", "20270105104502", "20270105104504"}));
  EXPECT_EQ(zovuz::Bank().Select("SELECT 1 FROM REQUEST WHERE YURREF LIKE '2027%'").size(), 3u);
}

// A transfer whose reply was lost at 10:59:57, sent again unchanged once its
// hour (10) has passed, goes to the bank, which checks the reference first
// and tells the request that holds it, as held; so is the same transfer
// from a new window of the shell under its reference. One request.
TEST_F(Remit, ATransferSentAgainAfterItsReplyWasLostIsToldTheRequestThatHoldsIt) {
  std::string reference;
  const auto transfer = [&](WindowDriver& w) {
    FillPayee(w, rtInBank, "81235000");
    w.Type("edRemAmount", "2345.60");
    w.Type("edExpectTime", "10");
  };
  ServerClockAt(10, 59, 57);
  Open(rtInBank, [&](WindowDriver& w, TRemitFrm&) {
    transfer(w);
    reference = w.Read("edReferenceID");
    zovuz::FailNext("NTKSTOPR", {zovuz::Fault::kTruncated, 0, "", ""});
    w.Click("btOperation");
    w.AdvanceClock(5000);
    w.Click("btOperation");
    for (const std::string& balloon : BalloonsAt()) EXPECT_EQ(balloon.rfind("edExpectTime", 0), std::string::npos);
    EXPECT_EQ(w.Read("edReferenceID"), reference);
  });
  ServerClockAt(10, 59, 58);
  Open(rtInBank, [&](WindowDriver& w, TRemitFrm&) {
    transfer(w);
    w.Type("edReferenceID", reference);
    w.Click("btOperation");
    EXPECT_EQ(w.Read("edReferenceID"), reference);
  });
  const std::string held = Held(reference, "0000100005", "2027-01-05 10:59:57");
  const std::vector<std::string> boxes = kst::desktop::MessageBoxTexts();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], Text("KST0430")) << "the one box of the lost reply";
  EXPECT_EQ(boxes[1], held);
  EXPECT_EQ(boxes[2], held);
  EXPECT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), 3u);
  EXPECT_EQ(zovuz::Bank().Select("SELECT AMOUNT FROM REQUEST WHERE YURREF LIKE '2027%'"),
            (std::vector<kst_client::zovuz::BankFields>{{{"AMOUNT", "234560"}}}));
}

TEST_F(Remit, APayeeThatCannotBeSavedIsToldWhileTheInstructionStaysAccepted) {
  std::string theirs;
  struct Row {
    const char* name;
    std::function<void(WindowDriver&)> payee;
    std::function<void()> before;
    std::string box;
    unsigned flags;
  } rows[] = {
      // A Hong Kong local payee's number: not offered here, so it stays typed.
      {"the number of another payee", [](WindowDriver& w) { w.Type("CrtSqnEd", "ZRK0000001"); }, [] {}, Text("KST0098"),
       64u},
      {"the same payee under another number",
       [](WindowDriver& w) { w.Type("panelRemit.redReceiverNameAddr", "SHENZHEN TRADING"); }, [] {},
       Common::GetMessageText("QVPY132  ;ZRK0000004", true), 64u},
      // Another shell on the machine folder saved the book since this one
      // read it: nothing is written over it.
      {"the book saved by another window", [](WindowDriver&) {},
       [&] {
         theirs = SaveStoreElsewhere(kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value() +
                                     "CRTSQN=ZRK0000099 ;CRTACC=99 ;CRTNDR=THEIRS ;C_BNKNDR=BANK 99 ;BNKTYP=2\r\n");
       },
       Text("QVPY136"), 16u},
      {"the book not stored", [](WindowDriver&) {},
       [] { kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "LocalInfoPassword", ""); }, "",
       16u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kst::desktop::ClearRecord();
    row.before();
    Open(rtToMainland, [&](WindowDriver& w, TRemitFrm&) {
      FillPayee(w, rtToMainland, "755912345610001");
      row.payee(w);
      w.AdvanceClock(1000);
      w.Click("btOperation");
      // The payee is told first: it is saved, or not, before the result
      // box, so that nothing is written after the box is answered.
      const auto boxes = kst::desktop::MessageBoxes();
      ASSERT_EQ(boxes.size(), 2u);
      EXPECT_EQ(boxes[1].flags, 64u);  // accepted
      EXPECT_EQ(boxes[0].flags, row.flags);
      if (!row.box.empty()) {
        EXPECT_EQ(boxes[0].text, row.box);
      }
      EXPECT_EQ(w.Read("edRecAccount"), "");  // reset all the same
    });
    if (!theirs.empty()) {
      EXPECT_EQ(StoreFileBytes(), theirs) << "nothing written over the other window's book";
      theirs.clear();
    }
  }
}

// A bank of the bank's own lists whose name holds the book's separator
// goes out in the instruction as it is, but is no bank line to store: the
// payee is not added, the user is told, and the book stays as it was.
// The new payee's number and account typed with blanks at their ends: sent
// with "save payee" ticked, the payee is stored without them, as the book
// would give it back, not refused.
TEST_F(Remit, ANewPayeeTypedWithBlanksAtItsEndsIsStoredWithoutThem) {
  Open(rtToMainland, [&](WindowDriver& w, TRemitFrm& form) {
    FillPayee(w, rtToMainland, "755900001 ");
    w.Type("CrtSqnEd", " N1 ");
    ASSERT_TRUE(form.cbSaveNewRecv->Checked());
    kst::desktop::ClearRecord();
    w.AdvanceClock(1000);
    w.Click("btOperation");
    ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u) << kst::desktop::MessageBoxTexts().back();
    EXPECT_EQ(kst::desktop::MessageBoxes()[0].flags, 64u) << "accepted";
  });
  const QVPropertyVector book = HKCommon::ReadPayeeBook();
  const std::int32_t saved = book.Find("CRTSQN", "N1");
  ASSERT_GE(saved, 0);
  EXPECT_EQ(book[saved].GetValue("CRTACC"), "755900001");
  EXPECT_EQ(book[saved].GetValue("CRTNDR"), "NEW PAYEE LTD");
}

TEST_F(Remit, ABankOfTheBanksListsHoldingTheBooksSeparatorIsSentButNoPayeeIsStored) {
  struct Row {
    int type;
    const char* update;
    const char* stored;  // the bank's text in its ledger
    std::string chosen;
    const char* list;
  } rows[] = {
      {rtToMainland, "UPDATE BRANCH SET MNUNAM = ? WHERE MNUCOD = '75'", "深圳分行 ;CRTACC=1",
       GBK("深圳分行") + " ;CRTACC=1", "panelRemit.cbxBankBranch"},
      {rtHongKongLocal, "UPDATE RTGS SET RTGSNM = ? WHERE RTGSBK = '012'",
       "BANK OF CHINA (HONG KONG) LIMITED ;CRTACC=1", "BANK OF CHINA (HONG KONG) LIMITED ;CRTACC=1",
       "panelRemit.cbxRecBank"},
  };
  const QVPropertyVector book = HKCommon::ReadPayeeBook();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    zovuz::Bank().Execute(row.update, {row.stored});
    kst::desktop::ClearRecord();
    Open(row.type, [&](WindowDriver& w, TRemitFrm&) {
      w.Type("edRecAccount", "755900001");
      w.Click("btAutoMake");
      w.Type("edRemAmount", "1000");
      w.Choose(row.list, row.chosen);
      w.Type("panelRemit.redReceiverNameAddr", "NEW PAYEE LTD");
      w.AdvanceClock(1000);
      w.Click("btOperation");
      EXPECT_EQ(Sent("BNKNDR"), row.chosen) << "the bank's copy is intact";
      const auto boxes = kst::desktop::MessageBoxes();
      ASSERT_EQ(boxes.size(), 2u);
      EXPECT_EQ(boxes[1].flags, 64u) << "accepted, told after the payee";
      EXPECT_EQ(boxes[0].text, Text("QVPY141  ;" + Text("KST0090")));
      EXPECT_EQ(w.Read("edRecAccount"), "") << "reset all the same";
    });
    EXPECT_EQ(HKCommon::ReadPayeeBook(), book);
  }
  EXPECT_EQ(BusinessWindow::Sent("NTKSTOPR").size(), 2u);
}

// Only a payee the book lacks is stored after an accepted instruction, and
// each save is checked against the book as this process last read or wrote
// it: a payee of the book stores nothing, so another window's save
// meanwhile is nothing to refuse; a save that fails takes its payee out of
// the book again, and the next instruction's payee is stored, not taken for
// another window's change.
TEST_F(Remit, OnlyANewPayeeIsStoredAndAFailedSaveLeavesNoPayeeBehind) {
  const std::string book = kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value();
  const std::string read = SaveStoreElsewhere(book);
  const std::filesystem::path lock = dir_ / "data" / "localinfo.dat.lock";
  auto submit = [](WindowDriver& w) {
    kst::desktop::ClearRecord();
    w.AdvanceClock(1000);
    w.Click("btOperation");
    return kst::desktop::MessageBoxes();
  };
  auto booked = [](const std::string& account) { return HKCommon::ReadPayeeBook().Find("CRTACC", account) >= 0; };
  std::filesystem::create_directories(lock);
  Open(rtToMainland, [&](WindowDriver& w, TRemitFrm&) {
    FillPayee(w, rtToMainland, "755900000000001");
    auto boxes = submit(w);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].flags, 16u);
    EXPECT_EQ(boxes[0].text, Text("QVLI002  ;" + lock.string() + " ;" + Text("QVLI010") + " ;" + Text("QVLI021")))
        << "the payee not added, the lock and why";
    EXPECT_FALSE(booked("755900000000001")) << "the book lists a payee that was not stored";
    EXPECT_EQ(StoreFileBytes(), read);

    std::filesystem::remove(lock);
    FillPayee(w, rtToMainland, "755900000000002");
    boxes = submit(w);
    ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "" : boxes.back().text);
    EXPECT_TRUE(booked("755900000000002"));
    EXPECT_NE(StoreFileBytes(), read) << "stored";
  });
  Open(rtToMainland, [&](WindowDriver& w, TRemitFrm&) {
    w.Type("CrtSqnEd", "ZRK0000004");
    w.Type("edRemAmount", "1000");
    const std::string theirs = SaveStoreElsewhere(kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value() +
                                                  "CRTSQN=ZRK0000099 ;CRTACC=99 ;CRTNDR=THEIRS ;C_BNKNDR=BANK 99 ;"
                                                  "BNKTYP=2\r\n");
    const auto boxes = submit(w);
    ASSERT_EQ(boxes.size(), 1u) << "a payee of the book: nothing stored, nothing told; "
                               << (boxes.empty() ? "" : boxes.back().text);
    EXPECT_EQ(boxes[0].flags, 64u);
    EXPECT_EQ(StoreFileBytes(), theirs);
  });
}

TEST_F(Remit, TheButtonsOfModeAccountRateAndTheBanksPages) {
  Open(rtOverseas, [&](WindowDriver& w, TRemitFrm& form) {
    // Every pair is quoted alike, one unit of the debit currency in the
    // receiving one: yen for a dollar, not dollars for 100 yen.
    for (const auto& [currency, rate] : {std::pair{"JPY", "18.3486239"}, {"USD", "0.1279591"}}) {
      w.Choose("cbxRecCurrency", currency);
      kst::desktop::ClearRecord();
      w.Click("btExchangeRate");
      ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
      EXPECT_EQ(kst::desktop::MessageBoxes()[0].text,
                Text("KST0081") + "HKD, " + Text("KST0082") + currency + ", " + Text("KST0083") + rate);
      EXPECT_EQ(kst::desktop::MessageBoxes()[0].caption, Text("KST0083"));
    }
    // A refused query: its own box, no rate.
    zovuz::FailNext("NTCCYCUR", {zovuz::Fault::kRefusal, 0, "-1", "NO RATE"});
    kst::desktop::ClearRecord();
    w.Click("btExchangeRate");
    ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
    EXPECT_EQ(kst::desktop::MessageBoxes()[0].flags, 16u);

    kst::desktop::SetWindowScript("TAccountDetailFrm", [](WindowDriver& detail) { detail.AdvanceClock(50); });
    w.Choose("cbxRemAccountNo", "#1");
    w.Click("btnAccountQry");
    ASSERT_EQ(BusinessWindow::Sent("NTHKAINF").size(), 1u);
    EXPECT_NE(BusinessWindow::Sent("NTHKAINF")[0].find("<ACCNBR>812345678902</ACCNBR>"), std::string::npos);
    EXPECT_NE(BusinessWindow::Sent("NTHKAINF")[0].find("<BBKNBR>81</BBKNBR>"), std::string::npos);
    EXPECT_EQ(w.Read("cbxRemCurrency"), "USD");

    for (const char* button : {"btnViewServiceArticle", "MoneyLimitBtn", "QueryWorkTimeBtn", "btnShowPersonalItems"})
      w.Click(button);
    std::vector<std::string> pages;
    for (const auto& call : kst::desktop::ShellCalls()) pages.push_back(call.file);
    EXPECT_EQ(pages, (std::vector<std::string>{"https://bank.example/remit", "https://bank.example/limits",
                                               "https://bank.example/cut-off", "https://bank.example/privacy"}));

    // Another business mode without accounts, and no selection at all.
    w.Choose("cbxOperationMod", "HK SECOND");
    EXPECT_EQ(form.busMod, "00002");
    EXPECT_EQ(form.cbxRemAccountNo->Items()->Count(), 0);
    EXPECT_FALSE(form.btnAccountQry->Enabled());
    form.cbxOperationMod->SetItemIndex(-1);
    form.cbxOperationModChange(form.cbxOperationMod);
    EXPECT_FALSE(form.btnModalQry->Enabled());
    EXPECT_FALSE(form.btnLineQry->Enabled());
    EXPECT_EQ(form.busMod, "00002");
    // A mode chosen again: its buttons and its accounts come back.
    w.Choose("cbxOperationMod", "HK OPERATE");
    EXPECT_TRUE(form.btnModalQry->Enabled());
    EXPECT_TRUE(form.btnLineQry->Enabled());
    EXPECT_EQ(form.cbxRemAccountNo->Items()->Count(), 3);
    EXPECT_TRUE(form.btnAccountQry->Enabled());
    EXPECT_EQ(w.Read("cbxRemCurrency"), "HKD");
  });
}

}  // namespace
