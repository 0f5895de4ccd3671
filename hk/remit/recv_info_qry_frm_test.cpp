#include "hk/remit/recv_info_qry_frm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hk/remit/payee_book_fixture_test.h"
#include "hk/remit/receive_info_edit_frm.h"

namespace {

using kst::desktop::WindowDriver;
class PayeeSearch : public kst_test::PayeeBook {
 protected:
  // The search as the remittance window opens it (owned by a window of the
  // test's), driven by the script once its start has run; the chosen payee.
  static QVProperty Search(const QVString& bankType, const QVString& currency,
                           const std::function<void(WindowDriver&, TRecvInfoQryFrm&)>& script) {
    kst::desktop::SetWindowScript("TRecvInfoQryFrm", [&](WindowDriver& w) {
      w.AdvanceClock(50);
      script(w, FormAs<TRecvInfoQryFrm>(w));
    });
    auto owner = MakeForm<TTemplateFrm>(nullptr, TCustomForm::TDesign());
    auto dialog = MakeForm<TRecvInfoQryFrm>(owner.get(), bankType, currency);
    dialog->ShowModal();
    return dialog->chosen;
  }
};

TEST_F(PayeeSearch, OffersThePayeesOfTheModesBankTypeAndCurrency) {
  struct Case {
    QVString type, currency;
    std::string rows;
  } cases[] = {
      {"1", "32", "ZRK0000004|755912345610001|SOUTH TRADING|" + GBK("深圳分行") + "||" + GBK("本行内地分行")},
      // Hong Kong local payees of the currency only, their bank line cut
      // to the bank's name.
      {"0", "32", "ZRK0000002|012-875-1|LEE SIU MING|BANK OF CHINA (HONG KONG) LIMITED||" + GBK("香港本地银行")},
      {"2", "",
       "ZRK0000007|GB29NWBK60161331926819|ISLAND PARTS LTD|BANK OF X, LONDON|BANK OF Y\n  NEW YORK|" + GBK("其他银行")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Search(c.type, c.currency, [&](WindowDriver& w, TRecvInfoQryFrm&) {
      EXPECT_EQ(w.Read("RecvLv"), c.rows);
      EXPECT_EQ(w.Read("Num"), Text("QVPY267") + "1");
      w.Click("CancelBtn");
    });
  }
}

// Whatever the keyword, only the payees the window can take are listed, as
// they were first (the bank's name alone): a payee of another currency is
// not, so OK never meets one it cannot take.
TEST_F(PayeeSearch, AKeywordListsOnlyOfferedPayeesAndOkTakesTheOneChosen) {
  const QVProperty chosen = Search("0", "21", [&](WindowDriver& w, TRecvInfoQryFrm& form) {
    const std::string first = w.Read("RecvLv");
    w.Click("OkBtn");
    EXPECT_EQ(kst::desktop::MessageBoxTexts().back(), Text("QVPY134"));
    // Blanks alone are no keyword: every offered payee, as first listed.
    w.Type("KeyEd", "   ");
    w.Click("QueryBtn");
    EXPECT_EQ(w.Read("RecvLv"), first);
    // Blanks and control characters around a pasted keyword are no part of
    // it; a double-byte character at its end is ("\xA1\xA1" under 950).
    for (const auto& [pasted, count] :
         {std::pair<std::string, int>{"\x02 CHAN TAI\x1F\r\n", 1}, {"CHAN TAI MAN\xA1\xA1", 0}}) {
      form.KeyEd->SetText(pasted);
      w.Click("QueryBtn");
      EXPECT_EQ(form.RecvLv->Items()->Count(), count) << pasted;
    }
    // The US dollar payee holds the keyword, but is no payee in Hong Kong
    // dollars: not listed, nothing for OK to take.
    w.Type("KeyEd", "LEE SIU");
    w.Click("QueryBtn");
    EXPECT_EQ(w.Read("Num"), Text("QVPY267") + "0");
    w.Click("OkBtn");
    EXPECT_FALSE(w.Ended());
    EXPECT_EQ(kst::desktop::MessageBoxTexts().back(), Text("QVPY134"));
    // A bank type's text finds that type's payees through their display field.
    w.Type("KeyEd", GBK("香港本地银行"));
    w.Click("QueryBtn");
    EXPECT_EQ(w.Read("RecvLv"), first);
    w.SelectRows("RecvLv", {0});
    w.DoubleClick("RecvLv");
    EXPECT_TRUE(w.Ended());
  });
  EXPECT_EQ(chosen.GetValue("CRTSQN"), "ZRK0000001");
  EXPECT_EQ(chosen.GetValue("BNKNDR"), kHsbcHkd.substr(kHsbcHkd.find("THE HONG"), 53));
  EXPECT_TRUE(Search("0", "21", [](WindowDriver& w, TRecvInfoQryFrm&) {
                w.SelectRows("RecvLv", {0});
                w.Click("CancelBtn");
              }).empty());
}

// A keyword finds the payees holding its characters in the code page, never
// its bytes standing across two characters: GBK's "中" across "分行", "看"
// across "士打", "子" across "易有"; Big5's "J" as the trail byte of "仔".
TEST_F(PayeeSearch, AKeywordFindsItsCharactersNotItsBytes) {
  const struct {
    int charset;
    QVString bankType, currency;
    std::string keyword;
    std::string found;  // the payee numbers listed
  } rows[] = {
      {936, "1", "", GBK("中"), "ZRK0000006"},
      {936, "1", "", GBK("子"), ""},
      {936, "1", "", GBK("华南"), "ZRK0000004"},
      {936, "1", "", GBK("分行"), "ZRK0000004 ZRK0000005 ZRK0000006"},
      {936, "2", "", GBK("看"), ""},
      {936, "2", "", GBK("湾仔"), "ZRK0000001"},
      {950, "2", "", "J", ""},
      {950, "2", "", BIG5("灣仔"), "ZRK0000001"},
      {950, "2", "", "CHAN", "ZRK0000001"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.charset) + " " + row.keyword);
    UseLanguage(row.charset);
    const bool big5 = row.charset == 950;
    SetBook({"CRTSQN=ZRK0000001 ;CRTACC=012-875-0-123456 ;CRTNDR=CHAN TAI MAN<+Rx7Ytsc/>" +
                 (big5 ? BIG5("香港灣仔告士打道128號") : GBK("香港湾仔告士打道128号")) +
                 " ;C_BNKNDR=BANK OF CHINA (HONG KONG) LIMITED ;BNKTYP=2",
             "CRTSQN=ZRK0000004 ;CRTACC=755912345610001 ;CRTNDR=" +
                 (big5 ? BIG5("深圳華南貿易有限公司") : GBK("深圳华南贸易有限公司")) +
                 " ;C_BNKNDR=" + (big5 ? BIG5("深圳分行") : GBK("深圳分行")) + " ;BNKTYP=1",
             "CRTSQN=ZRK0000005 ;CRTACC=021987654320018 ;CRTNDR=SHANGHAI LOGISTICS ;C_BNKNDR=" +
                 (big5 ? BIG5("上海分行") : GBK("上海分行")) + " ;BNKTYP=1",
             "CRTSQN=ZRK0000006 ;CRTACC=760012345610001 ;CRTNDR=" +
                 (big5 ? BIG5("中山精密製造有限公司") : GBK("中山精密制造有限公司")) +
                 " ;C_BNKNDR=" + (big5 ? BIG5("深圳分行") : GBK("深圳分行")) + " ;BNKTYP=1"});
    std::string found;
    Search(row.bankType, row.currency, [&](WindowDriver& w, TRecvInfoQryFrm& form) {
      w.Type("KeyEd", row.keyword);
      w.Click("QueryBtn");
      for (int i = 0; i < form.RecvLv->Items()->Count(); ++i)
        found += (found.empty() ? "" : " ") + form.RecvLv->Cell(i, 0);
      w.Click("CancelBtn");
    });
    EXPECT_EQ(found, row.found);
  }
}

TEST_F(PayeeSearch, APayeeAddedInTheEditorIsOfferedOnReturn) {
  kst::desktop::SetWindowScript("TReceiveInfoEditFrm", [&](WindowDriver& w) {
    auto& editor = FormAs<TReceiveInfoEditFrm>(w);
    w.AdvanceClock(50);
    w.Click("btnAdd");
    w.Click("btAutoMake");
    w.Type("edReceiveAccount", "GB33BUKB20201555555555");
    w.Type("redReceiverNameAddr", "NEW PAYEE");
    w.Choose("cbxNameType", GBK("其他银行"));
    dynamic_cast<TOtherBankNameFrm*>(editor.detail.currentPicker)->redRecBankNameAddr->SetText("BANK OF Q");
    w.Click("btnOK");
    w.Click("btnSave");
    w.Click("btnExit");
  });
  const QVProperty chosen = Search("2", "", [&](WindowDriver& w, TRecvInfoQryFrm& form) {
    w.Click("EditBtn");
    EXPECT_EQ(form.offered.size(), 2u);
    EXPECT_EQ(form.RecvLv->Items()->Count(), 2) << "the empty keyword lists every offered payee";
    w.SelectRows("RecvLv", {1});
    w.Click("OkBtn");
  });
  EXPECT_EQ(chosen.GetValue("CRTSQN"), "ZRK0000003");
  EXPECT_EQ(chosen.GetValue("BNKNDR"), "BANK OF Q");
}

}  // namespace
