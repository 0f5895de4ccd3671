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
       "ZRK0000007|GB29NWBK60161331926819|ISLAND PARTS LTD|BANK OF X, LONDON|BANK OF Y\r\nNEW YORK|" + GBK("其他银行")},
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

TEST_F(PayeeSearch, AKeywordSearchesTheWholeBookButOnlyAnOfferedPayeeIsTaken) {
  const QVProperty chosen = Search("0", "21", [&](WindowDriver& w, TRecvInfoQryFrm& form) {
    w.Click("OkBtn");
    EXPECT_EQ(kst::desktop::MessageBoxTexts().back(), Text("QVPY134"));
    // Blanks alone are no keyword: the whole book, every type.
    w.Type("KeyEd", "   ");
    w.Click("QueryBtn");
    EXPECT_EQ(form.RecvLv->Items()->Count(), 4);
    // Blanks and control characters around a pasted keyword are no part of
    // it; a double-byte character at its end is ("\xA1\xA1" under 950).
    for (const auto& [pasted, count] :
         {std::pair<std::string, int>{"\x02 LEE SIU\x1F\r\n", 1}, {"LEE SIU MING\xA1\xA1", 0}}) {
      form.KeyEd->SetText(pasted);
      w.Click("QueryBtn");
      EXPECT_EQ(form.RecvLv->Items()->Count(), count) << pasted;
    }
    // A bank type's text finds that type's payees through their display field.
    w.Type("KeyEd", GBK("香港本地银行"));
    w.Click("QueryBtn");
    EXPECT_EQ(w.Read("Num"), Text("QVPY267") + "2");
    // The US dollar payee is not offered for Hong Kong dollars.
    w.SelectRows("RecvLv", {1});
    w.Click("OkBtn");
    EXPECT_FALSE(w.Ended());
    EXPECT_TRUE(form.chosen.empty());
    w.SelectRows("RecvLv", {0, 1});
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
    EXPECT_EQ(form.RecvLv->Items()->Count(), 5) << "the empty keyword lists the whole book";
    w.SelectRows("RecvLv", {4});
    w.Click("OkBtn");
  });
  EXPECT_EQ(chosen.GetValue("CRTSQN"), "ZRK0000003");
  EXPECT_EQ(chosen.GetValue("BNKNDR"), "BANK OF Q");
}

}  // namespace
