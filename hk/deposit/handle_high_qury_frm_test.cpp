/*
 * Drives the advanced-query dialog through scripted windows; each script is set before the dialog
 * is made and runs once it shows. The dialog is made with MakeForm on the approval window's
 * conditions in a given mode. Each test checks what the dialog shows and the condition record it
 * returns after OK. Other checks cover the single balloon tip of a refused press, the states panel
 * and dialog height in each mode, and what each date button asks the picker for and writes back.
 */
#include "hk/deposit/handle_high_qury_frm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "hk/deposit/approval_window_fixture_test.h"

namespace {

using kst::desktop::WindowDriver;
using HighQuery = kst_test::ApprovalWindow;

// The approval window's conditions as it hands them over.
const QVProperty kInput{{"BGNDAT", "20261101"},   {"ENDDAT", "20261231"}, {"C_DATFLG", "EXPECTED"},
                        {"C_TRSCOD", "TRANSFER"}, {"DATFLG", "B"},        {"TRSCOD", "TRSF"}};

// Every case types the same login and a pair of amounts in mode 0. An accepted case closes with
// mrOk and returns the handed-in conditions plus OPRLGN and both amounts as normalised. A refused
// case keeps its texts and is cancelled after exactly one tip.
TEST_F(HighQuery, OpensWithTheCallersConditionsAndReturnsTheAmountsAndCodes) {
  struct Case {
    const char* name;
    const char* low;
    const char* high;
    bool accepted;
    const char* balloon;  // control:text, when refused
    const char* min;
    const char* max;
  } cases[] = {
      {"both empty: no limit", "", "", true, "", "0", "999999999999999"},
      // The dialog's note: an empty bound sets no limit.
      {"only the lowest", "100", "", true, "", "100.00", "999999999999999"},
      {"only the highest", "", "100", true, "", "0", "100.00"},
      {"only the lowest, above every amount", "9,999,999,999,999.99", "", true, "", "9999999999999.99",
       "999999999999999"},
      {"lowest above highest", "1,000.01", "1000", false, "edMaxAmt:LOW ABOVE HIGH", "", ""},
      // No highest typed: the lowest alone is at fault, and named there.
      {"only the lowest, above the largest amount", "99999999999999999999", "", false, "edMinAmt:LOW ABOVE HIGH",
       "", ""},
      // A bound below zero is named as typed, before the two are compared.
      {"lowest below zero", "-5", "", false, "edMinAmt:LOW BELOW ZERO: -5", "", ""},
      {"highest below zero", "100", "-5", false, "edMaxAmt:HIGH BELOW ZERO: -5", "", ""},
      {"both below zero", "-5", "-1", false, "edMinAmt:LOW BELOW ZERO: -5", "", ""},
      {"equal amounts", "1,000", "1000.00", true, "", "1000.00", "1000.00"},
      {"highest amount 999999999999999", "1", "999999999999999", true, "", "1.00", "999999999999999.00"},
      // Written as the amount fields take it, grouped: twenty characters.
      {"the largest amount grouped", "9,999,999,999,999.99", "9,999,999,999,999.99", true, "", "9999999999999.99",
       "9999999999999.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the balloons read below belong to this case only.
    kst::desktop::ClearRecord();
    QVProperty returned;
    kst::desktop::SetWindowScript("THandleHighQuryFrm", [&](WindowDriver& w) {
      // Advancing the clock lets the delayed start-up run, so the edits already hold the caller's
      // conditions when they are read.
      w.AdvanceClock(50);
      // Its own defaults give way to the approval window's.
      EXPECT_EQ(w.Read("edBgnDat"), "20261101");
      EXPECT_EQ(w.Read("edEndDat"), "20261231");
      EXPECT_EQ(w.Read("cbxDateType"), "EXPECTED");
      EXPECT_EQ(w.Read("cbxOprType"), "TRANSFER");
      EXPECT_EQ(w.Read("edOprLgn"), "");
      w.Type("edOprLgn", "OPR002");
      w.Type("edMinAmt", c.low);
      w.Type("edMaxAmt", c.high);
      w.Click("OkBtn");
      EXPECT_EQ(w.Ended(), c.accepted);
      // A refused press leaves the dialog open. The script then checks that the typed texts
      // survived and presses Cancel, hence the mrCancel expected below.
      if (w.Ended()) return;
      // Still open, with what was typed.
      EXPECT_EQ(w.Read("edMinAmt"), c.low);
      EXPECT_EQ(w.Read("edMaxAmt"), c.high);
      w.Click("CancelBtn");
    });
    auto dialog = MakeForm<THandleHighQuryFrm>(Application, 0, kInput);
    EXPECT_EQ(dialog->ShowModal(), c.accepted ? mrOk : mrCancel);
    if (!c.accepted) {
      EXPECT_EQ(BalloonTexts(), std::vector<std::string>{c.balloon});
      continue;
    }
    // The date type and transaction type shown are the ones handed in, so the codes rebuilt from
    // them equal the handed-in DATFLG B and TRSCOD TRSF. Mode 0 adds no AUTSTR or RTNSTR.
    const QVProperty expected{{"BGNDAT", "20261101"},   {"ENDDAT", "20261231"}, {"C_DATFLG", "EXPECTED"},
                              {"C_TRSCOD", "TRANSFER"}, {"DATFLG", "B"},        {"TRSCOD", "TRSF"},
                              {"OPRLGN", "OPR002"},     {"MINAMT", c.min},      {"MAXAMT", c.max}};
    EXPECT_EQ(dialog->condition, expected);
  }
  // The dialog asks the bank nothing in any case.
  EXPECT_TRUE(Sent("NTKSTTRS").empty());
}

// A value a field refuses is told with the field's name, in the user's
// language; an amount with the reason the amount reader gives ("0,100" is
// no 100).
TEST_F(HighQuery, ARefusedValueNamesItsFieldInTheUsersLanguage) {
  // Each row is a value its field refuses, tried under three code pages. The balloon holds the
  // field and its name in that language, then either the language's plain invalid text or, for
  // amounts, a colon and the message of the reason code with the typed value.
  const struct {
    const char* field;
    const char* value;
    std::string named936, named950, named437;
    const char* reason;  // the amount's, "" none
  } fields[] = {
      {"edBgnDat", "2026", GBK("起始日"), BIG5("起始日"), "First date", ""},
      {"edEndDat", "20261232", GBK("结束日"), BIG5("結束日"), "Last date", ""},
      {"edMinAmt", "0.001", GBK("最小金额"), BIG5("最小金額"), "Lowest amount", "KST0464"},
      {"edMaxAmt", "1e5", GBK("最大金额"), BIG5("最大金額"), "Highest amount", "KST0461"},
      {"edMinAmt", "0,100", GBK("最小金额"), BIG5("最小金額"), "Lowest amount", "KST0465"},
  };
  for (int code_page : {936, 950, 437}) {
    // Switching the code page switches the language in which the field names and messages are
    // written.
    kst_client::txr::SetCharset(code_page);
    const std::string invalid = code_page == 936   ? GBK("格式不正确")
                                : code_page == 950 ? BIG5("格式不正確")
                                                   : " is not valid";
    const std::string colon = code_page == 936 ? GBK("：") : code_page == 950 ? BIG5("：") : ": ";
    for (const auto& f : fields) {
      SCOPED_TRACE(std::string(f.field) + " in " + std::to_string(code_page));
      kst::desktop::ClearRecord();
      kst::desktop::SetWindowScript("THandleHighQuryFrm", [&](WindowDriver& w) {
        w.AdvanceClock(50);
        w.Type(f.field, f.value);
        w.Click("OkBtn");
        w.Click("CancelBtn");
      });
      // Mode 2 here, so the states panel is shown while the field is refused.
      MakeForm<THandleHighQuryFrm>(Application, 2, kInput)->ShowModal();
      const std::string& name = code_page == 936 ? f.named936 : code_page == 950 ? f.named950 : f.named437;
      const std::string told =
          *f.reason ? colon + Common::GetMessageText(std::string(f.reason) + "  ;" + f.value, false) : invalid;
      EXPECT_EQ(BalloonTexts(), std::vector<std::string>{f.field + (":" + name) + told});
    }
  }
}

// Modes 0 and 1 drop the panel and its 160 pixels before the dialog shows; mode 2 keeps it. Since
// every box starts ticked, the cleared list says which are left out: clearing five leaves
// AUTBNKFIN and D.
TEST_F(HighQuery, StatesAndResultsOnlyInTheQueryMode) {
  struct Case {
    const char* name;
    int mode;
    std::vector<const char*> cleared;
    bool panel;
    const char* states;  // nullptr: not in the record
    const char* results;
  } cases[] = {
      {"approve", 0, {}, false, nullptr, nullptr},
      {"cancel", 1, {}, false, nullptr, nullptr},
      {"query, all", 2, {}, true, "AUTBNKNTEFIN", "SRFDC"},
      {"query, none",
       2,
       {"AutChk", "BnkChk", "NteChk", "FinChk", "CChk", "GChk", "FChk", "SChk", "RChk"},
       true,
       "",
       ""},
      {"query, only expired", 2, {"NteChk", "CChk", "FChk", "SChk", "RChk"}, true, "AUTBNKFIN", "D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kst::desktop::SetWindowScript("THandleHighQuryFrm", [&](WindowDriver& w) {
      w.AdvanceClock(50);
      for (const char* box : c.cleared) w.Tick(box, false);
      // The all-types entry and the first date type.
      w.Choose("cbxOprType", "ALL");
      w.Choose("cbxDateType", "ENTERED");
      w.Click("OkBtn");
    });
    auto dialog = MakeForm<THandleHighQuryFrm>(Application, c.mode, kInput);
    EXPECT_EQ(dialog->pnStates->Visible(), c.panel);
    // Checked before ShowModal, because the constructor has already resized the dialog.
    EXPECT_EQ(dialog->ClientHeight(), c.panel ? 423 : 423 - 160);
    ASSERT_EQ(dialog->ShowModal(), mrOk);
    const QVProperty& got = dialog->condition;
    EXPECT_EQ(got.GetValue("TRSCOD"), "");
    EXPECT_EQ(got.GetValue("DATFLG"), "A");
    // Outside mode 2 the keys are absent, not empty. In mode 2 with no box ticked, they are
    // present and empty.
    EXPECT_EQ(got.ContainsKey("AUTSTR"), c.states != nullptr);
    EXPECT_EQ(got.ContainsKey("RTNSTR"), c.results != nullptr);
    if (c.states) {
      EXPECT_EQ(got.GetValue("AUTSTR"), c.states);
    }
    if (c.results) {
      EXPECT_EQ(got.GetValue("RTNSTR"), c.results);
    }
  }
}

// Each button is named after the edit it stands beside and fills.
TEST_F(HighQuery, EachDateButtonFillsTheEditBesideIt) {
  kst::desktop::SetWindowScript("THandleHighQuryFrm", [&](WindowDriver& w) {
    auto& form = FormAs<THandleHighQuryFrm>(w);
    // At design the edits end at 226 and 512, where the buttons start.
    EXPECT_EQ(form.btnBgnDat->Left(), form.edBgnDat->Left() + form.edBgnDat->Width());
    EXPECT_EQ(form.btnEndDat->Left(), form.edEndDat->Left() + form.edEndDat->Width());
    w.AdvanceClock(50);
    // The value the picker will return. Only its date part, 20261115, reaches the edit, and the
    // other edit keeps its date.
    pickedDate = "2026111510";
    w.Click("btnBgnDat");
    EXPECT_EQ(w.Read("edBgnDat"), "20261115");
    EXPECT_EQ(w.Read("edEndDat"), "20261231");
    pickedDate = "2026122000";
    w.Click("btnEndDat");
    EXPECT_EQ(w.Read("edBgnDat"), "20261115");
    EXPECT_EQ(w.Read("edEndDat"), "20261220");
    // A first date after the last stays in the dialog, told at the edit.
    w.Type("edBgnDat", "20261221");
    w.Click("OkBtn");
    EXPECT_FALSE(w.Ended());
    w.Click("CancelBtn");
  });
  auto dialog = MakeForm<THandleHighQuryFrm>(Application, 2, kInput);
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  // Each pick asks with the edit's value before the pick, as a date-time with zero time: 20261101
  // becomes 20261101000000.
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0], "4|[data]\r\nDateTime=20261101000000 ;Date=false");
  EXPECT_EQ(picked[1], "4|[data]\r\nDateTime=20261231000000 ;Date=false");
  ASSERT_EQ(kst::desktop::Balloons().size(), 1u);
  EXPECT_EQ(kst::desktop::Balloons()[0].control, "edBgnDat");
}

}  // namespace
