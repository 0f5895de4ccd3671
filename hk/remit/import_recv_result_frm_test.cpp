/*
 * Drives the import review dialog through scripted modal runs. Review registers a script for the
 * window, builds the dialog over refused rows and a one-payee book, shows it modally and keeps the
 * rows the dialog ends with. Each test selects, clicks and types through WindowDriver, then checks
 * the list text, the row reasons, the enabled controls and the balloons or boxes. It also checks
 * the modal result and the rows the caller gets back.
 */
#include "hk/remit/import_recv_result_frm.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "client/zovuz/bank_ledger.h"
#include "hk/remit/payee_book_fixture_test.h"

namespace {

using kst::desktop::WindowDriver;

class ImportReview : public kst_test::PayeeBook {
 protected:
  // The review as the editor opens it, driven by the script once its start
  // has run; the modal result, and the rows the caller takes back.
  int Review(const QVPropertyVector& rows, const std::function<void(WindowDriver&, TImportRecvResultFrm&)>& script) {
    kst::desktop::SetWindowScript("TImportRecvResultFrm", [&](WindowDriver& w) {
      w.AdvanceClock(50);
      script(w, FormAs<TImportRecvResultFrm>(w));
    });
    // The book holds only "ZRK0000001", so the first free automatic number is "ZRK0000002" unless
    // a row under review holds it.
    const RecordBook book(QVPropertyVector{{{"CRTSQN", "ZRK0000001"}}});
    auto dialog = MakeForm<TImportRecvResultFrm>(nullptr, rows, book);
    const int result = dialog->ShowModal();
    // The rows are read after ShowModal returns whatever the result, so a cancelled run also fills
    // taken.
    taken = dialog->reviewRows;
    return result;
  }

  // A refused row as the merge hands it over: a stored payee and its reason.
  static QVProperty Refused(const char* number, const char* account, const char* name, const std::string& reason) {
    // The bank is given as "C_BNKNDR" with "BNKTYP" "2". The list shows it in the bank column,
    // leaves the correspondent column empty and shows the type by its caption.
    return QVProperty{{"CRTSQN", number}, {"CRTACC", account}, {"CRTNDR", name}, {"C_BNKNDR", "BANK OF X, LONDON"},
                      {"BNKTYP", "2"},    {"ERRMSG", reason}};
  }

  QVPropertyVector taken;
};

TEST_F(ImportReview, RowsAreMendedUntilNoneCarriesAReason) {
  const std::string taken_number = Text("QVPY131");
  // Two rows share the number "N1", and both arrive with the "QVPY131" reason.
  EXPECT_EQ(Review({Refused("N1", "1", "ONE", taken_number), Refused("N1", "2", "TWO", taken_number)},
                   [&](WindowDriver& w, TImportRecvResultFrm& form) {
                     EXPECT_EQ(w.Read("lvRecvInfo"), "N1|1|ONE|BANK OF X, LONDON||" + GBK("其他银行") + "|" +
                                                         taken_number + "\nN1|2|TWO|BANK OF X, LONDON||" +
                                                         GBK("其他银行") + "|" + taken_number);
                     // Import is refused while rows carry reasons, and Modify without a selection
                     // shows "KST0012".
                     w.Click("ImportBtn");
                     EXPECT_FALSE(w.Ended()) << "rows with a reason";
                     w.Click("ModifyBtn");
                     EXPECT_EQ(kst::desktop::MessageBoxTexts().back(), Text("KST0012"));

                     // The second gets a number of its own: both presses
                     // propose the first free one.
                     w.SelectRows("lvRecvInfo", {1});
                     EXPECT_EQ(w.Read("redRecBankNameAddr"), "BANK OF X, LONDON");
                     w.Click("ModifyBtn");
                     w.Click("btAutoMake");
                     w.Click("btAutoMake");
                     // Book "ZRK0000001" and two rows "N1" give "ZRK0000002", however often the
                     // button is pressed before OK.
                     EXPECT_EQ(w.Read("CrtSqnEd"), "ZRK0000002");
                     w.Click("OkBtn");
                     EXPECT_EQ(form.state, 0);
                     EXPECT_EQ(form.reviewRows[1]["ERRMSG"], "");
                     EXPECT_EQ(form.reviewRows[0]["ERRMSG"], taken_number) << "kept until mended itself";
                     // Row 0 still carries its reason, so Import is still refused.
                     w.Click("ImportBtn");
                     EXPECT_FALSE(w.Ended());

                     // The first made to repeat the second: the later row
                     // is the repeat.
                     w.SelectRows("lvRecvInfo", {0});
                     w.Click("ModifyBtn");
                     // Giving row 0 row 1's account and name makes the two one payee. The reason
                     // goes to the later row and names the earlier row's number, "N1".
                     w.Type("edReceiveAccount", "2");
                     w.Type("redReceiverNameAddr", "TWO");
                     w.Click("OkBtn");
                     EXPECT_EQ(form.reviewRows[0]["ERRMSG"], "");
                     EXPECT_EQ(form.reviewRows[1]["ERRMSG"], Text("QVPY132  ;N1"));

                     // Deleting the repeat leaves only row 0, which is clean, so Import ends with
                     // mrOk.
                     w.SelectRows("lvRecvInfo", {1});
                     w.Click("DeleteBtn");
                     w.Click("ImportBtn");
                   }),
            mrOk);
  // The row comes back in the list's field shape. The bank is in "BNKNDR", "AGNNDR" is empty, the
  // type is given by its caption in "C_BNKTYP" and "ERRMSG" is empty.
  EXPECT_EQ(taken, (QVPropertyVector{{{"CRTSQN", "N1"},
                                      {"CRTACC", "2"},
                                      {"CRTNDR", "TWO"},
                                      {"BNKNDR", "BANK OF X, LONDON"},
                                      {"AGNNDR", ""},
                                      {"C_BNKTYP", GBK("其他银行")},
                                      {"ERRMSG", ""}}}));
}

// The automatic number skips the book's numbers and those of the rows under
// review as they are at the press: a row deleted meanwhile frees its number.
TEST_F(ImportReview, AutomaticNumbersFollowTheRowsUnderReview) {
  const std::string taken_number = Text("QVPY131");
  // Row 0 holds "ZRK0000002", so together with the book the first free number is "ZRK0000003".
  // After that row is deleted, "ZRK0000002" is free again.
  Review({Refused("ZRK0000002", "1", "ONE", taken_number), Refused("N1", "2", "TWO", taken_number)},
         [&](WindowDriver& w, TImportRecvResultFrm&) {
           w.SelectRows("lvRecvInfo", {1});
           w.Click("ModifyBtn");
           w.Click("btAutoMake");
           EXPECT_EQ(w.Read("CrtSqnEd"), "ZRK0000003");
           w.Click("CancelBtn");
           w.SelectRows("lvRecvInfo", {0});
           w.Click("DeleteBtn");
           // After the delete, the remaining "N1" row is at index 0.
           w.SelectRows("lvRecvInfo", {0});
           w.Click("ModifyBtn");
           w.Click("btAutoMake");
           EXPECT_EQ(w.Read("CrtSqnEd"), "ZRK0000002");
           w.Click("CancelBtn");
           w.Click("btnExit");
         });
}

TEST_F(ImportReview, EveryRowDeletedImportsAnEmptyList) {
  EXPECT_EQ(Review({Refused("N1", "1", "ONE", Text("QVPY131"))},
                   [](WindowDriver& w, TImportRecvResultFrm&) {
                     w.SelectRows("lvRecvInfo", {0});
                     w.Click("DeleteBtn");
                     w.Click("ImportBtn");
                   }),
            mrOk);
  // Deleting every row still lets Import end with mrOk, and the caller gets no rows.
  EXPECT_TRUE(taken.empty());
}

// The list and its buttons while browsing, the detail while a row is
// modified: a row chosen meanwhile would take the detail of another.
TEST_F(ImportReview, TheListIsClosedWhileARowIsModified) {
  Review({Refused("N1", "1", "ONE", Text("QVPY131"))}, [](WindowDriver& w, TImportRecvResultFrm& form) {
    // These two lists follow SetState: browsing holds the controls enabled in state 0, and editing
    // holds those enabled in any other state.
    const std::vector<TControl*> browsing{form.ModifyBtn, form.DeleteBtn, form.ImportBtn, form.btnExit,
                                          form.lvRecvInfo};
    const std::vector<TControl*> editing{form.OkBtn,      form.CancelBtn,           form.CrtSqnEd,
                                         form.btAutoMake, form.edReceiveAccount,    form.cbxNameType,
                                         form.panelName,  form.redReceiverNameAddr, form.redCopreBankNameAddr};
    auto expectState = [&](bool modifying) {
      for (TControl* control : browsing) EXPECT_EQ(control->Enabled(), !modifying) << control->Name();
      for (TControl* control : editing) EXPECT_EQ(control->Enabled(), modifying) << control->Name();
    };
    expectState(false);
    w.SelectRows("lvRecvInfo", {0});
    w.Click("ModifyBtn");
    EXPECT_EQ(form.state, 2);
    expectState(true);
    w.Click("CancelBtn");
    expectState(false);
    w.Click("btnExit");
  });
}

// The review tells of the wait for a bank list as the editor does.
TEST_F(ImportReview, TheStatusLineTellsOfTheWaitForABankList) {
  // review stays null until the script runs, so boxes shown before it are not recorded. The
  // answerer records the status line at the moment each message box shows and gives no answer.
  TImportRecvResultFrm* review = nullptr;
  std::vector<std::string> statuses;
  kst::desktop::SetInteractiveAnswerer([&](const kst::desktop::Shown& shown) -> std::optional<kst::desktop::Answer> {
    if (review != nullptr && std::holds_alternative<kst::desktop::MessageBoxShown>(shown))
      statuses.push_back(review->StatusBar->SimpleText());
    return std::nullopt;
  });
  Review({Refused("N1", "1", "ONE", Text("QVPY131"))}, [&](WindowDriver& w, TImportRecvResultFrm& form) {
    review = &form;
    w.SelectRows("lvRecvInfo", {0});
    w.Click("ModifyBtn");
    // The next "NTDPTNBR" query fails with a transport fault. Choosing the mainland branch type
    // then asks for the list, fails and shows a box while the status line reads "KST0124", and the
    // status line is blank again once the box has been dealt with.
    kst_client::zovuz::FailNext("NTDPTNBR", {kst_client::zovuz::Fault::kTransport, -2, "", "no line"});
    w.Choose("cbxNameType", GBK("本行内地分行"));
    EXPECT_EQ(form.StatusBar->SimpleText(), "");
    w.Click("CancelBtn");
    w.Click("btnExit");
  });
  // Removing the answerer keeps it from reaching later tests.
  kst::desktop::SetInteractiveAnswerer(nullptr);
  EXPECT_EQ(statuses, std::vector<std::string>{Text("KST0124")});
}

// What typing let through (its balloon shown) is checked again at OK.
TEST_F(ImportReview, OkRefusesAnAccountOfOtherCharacters) {
  const std::string reason = Text("QVPY131");
  Review({Refused("N1", "1", "ONE", reason)}, [&](WindowDriver& w, TImportRecvResultFrm& form) {
    w.SelectRows("lvRecvInfo", {0});
    w.Click("ModifyBtn");
    // "#" is not taken in an account. Typing already showed a balloon, and OK adds one more
    // "KST0105" balloon on the account, stays in state 2 and leaves the row as it was.
    w.Type("edReceiveAccount", "1#2");
    const size_t balloons = kst::desktop::Balloons().size();
    w.Click("OkBtn");
    ASSERT_EQ(kst::desktop::Balloons().size(), balloons + 1);
    EXPECT_EQ(kst::desktop::Balloons().back().control, "edReceiveAccount");
    EXPECT_EQ(kst::desktop::Balloons().back().text, Text("KST0105"));
    EXPECT_EQ(form.state, 2);
    EXPECT_EQ(form.reviewRows[0]["CRTACC"], "1");
    EXPECT_EQ(form.reviewRows[0]["ERRMSG"], reason);
    w.Click("CancelBtn");
    w.Click("btnExit");
  });
}

// OK takes a row back only as the book would keep it: a number holding
// the book's separator is refused as typed, a bank from the bank's list
// holding it at the pickers' panel, naming the bank.
TEST_F(ImportReview, OkRefusesARowTheBookWouldNotKeepAsItIs) {
  const std::string boc = "BANK OF CHINA (HONG KONG) LIMITED";
  // Renaming bank "012" in the bank's table makes the local bank list offer a name holding ";".
  kst_client::zovuz::Bank().Execute("UPDATE RTGS SET RTGSNM = ? WHERE RTGSBK = '012'", {boc + " ;CRTACC=1"});
  // The row's reason is "QVPY140" followed by "KST0088" after "  ;".
  const std::string reason = Text("QVPY140  ;" + Text("KST0088"));
  EXPECT_EQ(Review({Refused("N1 ;CRTNDR=", "1", "ONE", reason)},
                   [&](WindowDriver& w, TImportRecvResultFrm& form) {
                     w.SelectRows("lvRecvInfo", {0});
                     w.Click("ModifyBtn");
                     // OK on the row as imported is refused first on its number, which holds ";",
                     // with "QVPY142" at CrtSqnEd.
                     w.Click("OkBtn");
                     EXPECT_EQ(BalloonsAt().back(), "CrtSqnEd " + Text("QVPY142"));
                     w.Type("CrtSqnEd", "N1");
                     w.Choose("cbxNameType", GBK("香港本地银行"));
                     w.Choose("cbxRecBank", boc + " ;CRTACC=1, " + GBK("港币"));
                     w.Click("OkBtn");
                     // The bank whose name holds ";" is refused at panelName with "QVPY140" and
                     // "KST0090", and the row and its reason stay as they were.
                     EXPECT_EQ(BalloonsAt().back(), "panelName " + Text("QVPY140  ;" + Text("KST0090")));
                     EXPECT_EQ(form.state, 2);
                     EXPECT_EQ(form.reviewRows[0]["CRTSQN"], "N1 ;CRTNDR=") << "the row as it was";
                     EXPECT_EQ(form.reviewRows[0]["ERRMSG"], reason);
                     // A bank whose name holds no ";" passes, so OK returns to browsing and the
                     // row comes out clean.
                     w.Choose("cbxRecBank", "THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED, " + GBK("港币"));
                     w.Click("OkBtn");
                     EXPECT_EQ(form.state, 0);
                     w.Click("ImportBtn");
                   }),
            mrOk);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0]["CRTSQN"], "N1");
  EXPECT_EQ(taken[0]["ERRMSG"], "");
}

TEST_F(ImportReview, AnUnknownBankTypeIsMendedByChoosingOne) {
  // Without "BNKTYP" and with an unknown "C_BNKTYP", no picker is docked when the row is selected.
  // OK is then refused at cbxNameType with "KSTP001" until a type is chosen.
  QVProperty abroad = Refused("N7", "7", "SEVEN", Text("KSTP002"));
  abroad.erase("BNKTYP");
  abroad["C_BNKTYP"] = "ABROAD";
  EXPECT_EQ(Review({abroad},
                   [&](WindowDriver& w, TImportRecvResultFrm& form) {
                     w.SelectRows("lvRecvInfo", {0});
                     EXPECT_EQ(form.detail.currentPicker, nullptr);
                     w.Click("ModifyBtn");
                     w.Click("OkBtn");
                     EXPECT_EQ(kst::desktop::Balloons().back().control, "cbxNameType");
                     EXPECT_EQ(kst::desktop::Balloons().back().text, Text("KSTP001"));
                     EXPECT_EQ(form.state, 2);
                     // Choosing the other-bank type docks the free-text picker, where the bank is
                     // typed before OK.
                     w.Choose("cbxNameType", GBK("其他银行"));
                     w.Type("redRecBankNameAddr", "BANK OF Y");
                     w.Click("OkBtn");
                     w.Click("ImportBtn");
                   }),
            mrOk);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0]["C_BNKTYP"], GBK("其他银行"));
  EXPECT_EQ(taken[0]["BNKNDR"], "BANK OF Y");
  // Leaving drops the rows: the caller sees the cancel.
  EXPECT_EQ(Review({abroad}, [](WindowDriver& w, TImportRecvResultFrm&) { w.Click("btnExit"); }), mrCancel);
}

}  // namespace
