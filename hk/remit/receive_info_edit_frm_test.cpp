#include "hk/remit/receive_info_edit_frm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "client/outform/outform.h"
#include "client/tally/tally.h"
#include "client/zovuz/bank_ledger.h"
#include "core/byte_text.h"
#include "core/text_encoding.h"
#include "documents/csv.h"
#include "documents/qv_file_tool.h"
#include "hk/remit/import_recv_result_frm.h"
#include "hk/remit/payee_book_fixture_test.h"
#include "hk/services/hk_payee_records.h"
#include "hk/services/hk_remit_checks.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/message_box.h"
#include "tests/file_contents.h"
#include "tests/payee_lists.h"
#include "tests/workbook_sample.h"
#include "tests/xls_sample.h"

namespace {

using kst::desktop::WindowDriver;
const std::string kHsbc = "THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED";

// The text with the character a "QVPY146" reason names (its place and its
// code) left out, as "#": what a test of a column knows of such a reason.
std::string CharacterLeftOut(std::string text) {
  const std::string form = Common::GetMessageText("QVPY146", {"\x01", "\x02", "\x03"}, true);
  std::vector<std::pair<std::string, char>> pieces;  // each literal piece and the mark after it
  std::string piece;
  for (const char c : form) {
    if (c >= 1 && c <= 3) {
      pieces.emplace_back(piece, c);
      piece.clear();
    } else {
      piece += c;
    }
  }
  const std::size_t from = text.find(pieces.empty() ? piece : pieces[0].first);
  if (pieces.empty() || from == std::string::npos) return text;
  std::size_t at = from + pieces[0].first.size();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string& next = i + 1 < pieces.size() ? pieces[i + 1].first : piece;
    const std::size_t end = text.find(next, at);
    if (end == std::string::npos) return text;
    if (pieces[i].second != 1) {
      text.replace(at, end - at, "#");
      at += 1 + next.size();
    } else {
      at = end + next.size();
    }
  }
  return text;
}
std::map<std::string, std::string> CharacterLeftOut(std::map<std::string, std::string> reasons) {
  for (auto& [number, reason] : reasons) reason = CharacterLeftOut(reason);
  return reasons;
}

class PayeeEditor : public kst_test::PayeeBook {
 protected:
  // The editor as command 6 opens it, driven by the script once its start
  // has run.
  static int RunEditor(const std::function<void(WindowDriver&, TReceiveInfoEditFrm&)>& script) {
    kst::desktop::SetWindowScript("TReceiveInfoEditFrm", [&](WindowDriver& w) {
      w.AdvanceClock(50);
      script(w, FormAs<TReceiveInfoEditFrm>(w));
    });
    return ShowModalForm<TReceiveInfoEditFrm>();
  }
};

// Delete with no payee selected deletes nothing: the book is as read, and
// closing has nothing to ask about.
TEST_F(PayeeEditor, DeleteWithNothingSelectedLeavesNothingToSave) {
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    w.Click("btnDelete");
    EXPECT_EQ(form.book.size(), 4u);
    EXPECT_FALSE(form.modified);
    w.Click("btnExit");
    EXPECT_TRUE(w.Ended());
  });
  EXPECT_TRUE(kst::desktop::MessageBoxTexts().empty()) << kst::desktop::MessageBoxTexts().front();
}

// The payee file's columns as the editor maps them.
std::string FileColumnsOfTheEditor() {
  return GBK(
      "CRTSQN|收款人编号,CRTACC|收款人帐号,CRTNDR|收款人名称及地址,BNKNDR|收款行名称及地址,AGNNDR|"
      "收款行代理行名称及地址,C_BNKTYP|收款行类型");
}

// The payee's detail typed as a user does (the bank is the picker's).
void TypeDetail(WindowDriver& w, const std::string& number, const std::string& account, const std::string& name,
                const std::string& agent = "") {
  w.Type("CrtSqnEd", number);
  w.Type("edReceiveAccount", account);
  w.Type("redReceiverNameAddr", name);
  w.Type("redCopreBankNameAddr", agent);
}

TEST_F(PayeeEditor, AddsPayeesOfEachBankTypeAmendsDeletesAndSavesTheBook) {
  EXPECT_EQ(RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
              EXPECT_EQ(form.lvRecvInfo->Items()->Count(), 4);
              EXPECT_EQ(form.lvRecvInfo->Cell(0, 3), kHsbc + ", " + GBK("港币")) << "the display form";
              EXPECT_EQ(Sent("NTRTGLST").size(), 1u);
              EXPECT_TRUE(Sent("NTDPTNBR").empty());
              EXPECT_EQ(form.StatusBar->SimpleText(), "");

              w.Click("btnAdd");
              EXPECT_FALSE(form.lvRecvInfo->Enabled());
              w.Click("btAutoMake");
              EXPECT_EQ(w.Read("CrtSqnEd"), "ZRK0000003") << "the first free number";
              TypeDetail(w, "ZRK0000003", "003-368-1", "WONG\r\nKOWLOON");
              w.Choose("cbxRecBank", kHsbc + ", " + GBK("美元"));
              w.Click("btnOK");
              EXPECT_EQ(w.Read("cbxRecBank"), "") << "the detail emptied for the next";

              w.Click("btnAdd");
              TypeDetail(w, "M1", "021987654320018", "SHEN JIANG LOGISTICS");
              w.Choose("cbxNameType", GBK("本行内地分行"));
              EXPECT_EQ(Sent("NTDPTNBR").size(), 1u);
              EXPECT_FALSE(form.detail.pickerFactory->GetForm(ntHKLocalBank)->Visible()) << "in its place";
              EXPECT_TRUE(form.detail.currentPicker->Visible());
              w.Choose("cbxBankBranch", GBK("上海分行"));
              w.Click("btnOK");

              w.Click("btnAdd");
              TypeDetail(w, "O1", "FR7630006000011234567890189", "PARIS PARTS", "BANK OF Y");
              w.Choose("cbxNameType", GBK("其他银行"));
              w.Type("redRecBankNameAddr", "BANK OF Z\r\nPARIS");
              w.Click("btnOK");

              // Only the agent bank of the London payee changes: no duplicate
              // of itself, and it moves to the end.
              w.SelectRows("lvRecvInfo", {3});
              EXPECT_EQ(w.Read("CrtSqnEd"), "ZRK0000007");
              EXPECT_EQ(w.Read("redRecBankNameAddr"), "BANK OF X, LONDON");
              w.Click("btnAmend");
              EXPECT_FALSE(form.CrtSqnEd->Enabled()) << "the number is locked";
              w.Type("redCopreBankNameAddr", "BANK OF W");
              w.Click("btnOK");

              w.SelectRows("lvRecvInfo", {0, 1});
              w.Click("btnDelete");
              EXPECT_TRUE(form.modified);
              w.Click("btnSave");
              EXPECT_FALSE(form.modified);
              w.Click("btnExit");
            }),
            mrCancel);
  const QVPropertyVector expected{
      {{"CRTSQN", "ZRK0000004"},
       {"CRTACC", "755912345610001"},
       {"CRTNDR", "SOUTH TRADING"},
       {"C_BNKNDR", GBK("深圳分行")},
       {"BNKTYP", "1"}},
      {{"CRTSQN", "ZRK0000003"},
       {"CRTACC", "003-368-1"},
       {"CRTNDR", "WONG\r\nKOWLOON"},
       {"AGNNDR", ""},
       {"C_BNKNDR", kHsbc + ", 32"},
       {"BNKTYP", "0"}},
      {{"CRTSQN", "M1"},
       {"CRTACC", "021987654320018"},
       {"CRTNDR", "SHEN JIANG LOGISTICS"},
       {"AGNNDR", ""},
       {"C_BNKNDR", GBK("上海分行")},
       {"BNKTYP", "1"}},
      {{"CRTSQN", "O1"},
       {"CRTACC", "FR7630006000011234567890189"},
       {"CRTNDR", "PARIS PARTS"},
       {"AGNNDR", "BANK OF Y"},
       {"C_BNKNDR", "BANK OF Z\r\nPARIS"},
       {"BNKTYP", "2"}},
      {{"CRTSQN", "ZRK0000007"},
       {"CRTACC", "GB29NWBK60161331926819"},
       {"CRTNDR", "ISLAND PARTS LTD"},
       {"AGNNDR", "BANK OF W"},
       {"C_BNKNDR", "BANK OF X, LONDON"},
       {"BNKTYP", "2"}},
  };
  EXPECT_EQ(HKCommon::ReadPayeeBook(), expected);
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{Text("QVPY124")}) << "no question after the save";
  EXPECT_EQ(Sent("NTDPTNBR").size(), 1u) << "each picker asks once";
}

// The payee's free texts take four full lines of 35 characters with the
// line breaks between them, as typed, as a remittance window takes them.
TEST_F(PayeeEditor, FourFullLinesAreTakenAsTyped) {
  const std::string line(35, 'A');
  const std::string four = line + "\r\n" + line + "\r\n" + line + "\r\n" + line;
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    w.Click("btnAdd");
    TypeDetail(w, "O1", "FR76", "");
    w.Choose("cbxNameType", GBK("其他银行"));
    for (const char* field : {"redReceiverNameAddr", "redCopreBankNameAddr", "redRecBankNameAddr"})
      EXPECT_EQ(w.Type(field, four), "") << field;
    w.Click("btnOK");
    ASSERT_EQ(form.book.size(), 5u);
    for (const char* field : {"CRTNDR", "AGNNDR", "C_BNKNDR"}) EXPECT_EQ(form.book.back().GetValue(field), four) << field;
    w.AnswerBox(IDNO);
    w.Click("btnExit");
  });
}

// A bank typed for a payee of another bank is stored as typed, even when
// its last word names a currency: only a Hong Kong local bank line ends in
// one.
TEST_F(PayeeEditor, ATypedBankLineIsStoredAsTyped) {
  const std::string line = "ACME TOWER\r\nFLOOR " + GBK("港币");
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    w.Click("btnAdd");
    TypeDetail(w, "O1", "FR7630006000011234567890189", "PARIS PARTS");
    w.Choose("cbxNameType", GBK("其他银行"));
    w.Type("redRecBankNameAddr", line);
    w.Click("btnOK");
    EXPECT_EQ(form.lvRecvInfo->Cell(4, 3), line);
    w.Click("btnSave");
    w.Click("btnExit");
  });
  const QVPropertyVector book = HKCommon::ReadPayeeBook();
  ASSERT_EQ(book.size(), 5u);
  EXPECT_EQ(book.back().GetValue("C_BNKNDR"), line);
}

TEST_F(PayeeEditor, ATakenNumberOrARepeatedPayeeIsRefusedAtTheNumber) {
  struct Case {
    const char* name;
    std::string number, account, payee;
    std::string balloon;  // "" accepted
  } cases[] = {
      {"the first payee's number", "ZRK0000001", "1", "NEW", "KST0033"},
      {"a taken number", "ZRK0000002", "1", "NEW", "KST0033"},
      {"a repeat under a new number", "N9", "004-512-838", "CHAN TAI MAN\r\nWAN CHAI", "QVPY132  ;ZRK0000001"},
      {"an empty number, once", "", "2", "NEW TWO", ""},
      {"an empty number again", "", "3", "NEW THREE", "KST0033"},
  };
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    bool added = false;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const size_t payees = form.book.size();
      w.Click("btnAdd");
      TypeDetail(w, c.number, c.account, c.payee);
      w.Choose("cbxRecBank", kHsbc + ", " + GBK("港币"));
      const size_t balloons = kst::desktop::Balloons().size();
      w.Click("btnOK");
      if (c.balloon.empty()) {
        EXPECT_EQ(form.book.size(), payees + 1);
        EXPECT_EQ(form.state, 0);
        EXPECT_TRUE(form.modified) << "the book differs from the store";
        added = true;
        continue;
      }
      EXPECT_EQ(form.modified, added) << "a refused payee changes nothing";
      EXPECT_EQ(form.book.size(), payees);
      EXPECT_EQ(form.state, 1) << "still adding";
      ASSERT_EQ(kst::desktop::Balloons().size(), balloons + 1);
      EXPECT_EQ(kst::desktop::Balloons().back().control, "CrtSqnEd");
      EXPECT_EQ(kst::desktop::Balloons().back().text, Text(c.balloon));
      w.Click("btnCancel");
    }
    // An amendment that makes one payee repeat another is refused too.
    w.SelectRows("lvRecvInfo", {1});
    w.Click("btnAmend");
    w.Type("edReceiveAccount", "004-512-838");
    w.Type("redReceiverNameAddr", "CHAN TAI MAN\r\nWAN CHAI");
    w.Choose("cbxRecBank", kHsbc + ", " + GBK("港币"));
    w.Click("btnOK");
    EXPECT_EQ(kst::desktop::Balloons().back().text, Text("QVPY132  ;ZRK0000001"));
    EXPECT_EQ(form.state, 2);
    w.Click("btnCancel");
    EXPECT_EQ(w.Read("edReceiveAccount"), "012-875-1") << "the selected payee shown again";
    w.AnswerBox(IDNO);
  });
  EXPECT_EQ(HKCommon::ReadPayeeBook().size(), 4u) << "not saved";
}

// Two payees are one when account, name and address, bank line and bank
// type agree; the agent bank is no part of it.
TEST_F(PayeeEditor, APayeeIsTheSameByAccountNameBankAndBankType) {
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    const QVProperty first = form.book[0];
    struct Case {
      const char* name;
      const char* field;
      std::string value;
      bool refused;
    } cases[] = {
        {"another agent bank", "AGNNDR", "BANK OF Y", true}, {"another account", "CRTACC", "004-512-839", false},
        {"another name", "CRTNDR", "CHAN TAI MAN", false},   {"another bank line", "C_BNKNDR", kHsbc + ", 32", false},
        {"another bank type", "BNKTYP", "2", false},
    };
    int serial = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      QVProperty payee = first;
      payee["CRTSQN"] = "S" + std::to_string(++serial);
      payee[c.field] = c.value;
      const size_t balloons = kst::desktop::Balloons().size();
      EXPECT_EQ(form.AddPayee(payee), !c.refused);
      ASSERT_EQ(kst::desktop::Balloons().size(), balloons + (c.refused ? 1 : 0));
      if (c.refused) {
        EXPECT_EQ(kst::desktop::Balloons().back().text, Text("QVPY132  ;ZRK0000001"));
      }
    }
    EXPECT_EQ(form.book.size(), 8u);
    w.AnswerBox(IDNO);
  });
}

// The account's characters and the two texts' rules are checked again at
// OK: what typing let through (its balloon shown) is not taken.
TEST_F(PayeeEditor, OkRefusesWhatTheTypingRulesRefuse) {
  struct Case {
    const char* control;
    std::string text;
    const char* code;
  } cases[] = {
      {"edReceiveAccount", "004#512", "KST0105"},
      {"redReceiverNameAddr", std::string(36, 'N'), "KST0100"},
      {"redCopreBankNameAddr", "BANK OF Y & Z", "KST0064"},
      // The book's separator, which would make the rest other fields.
      {"CrtSqnEd", "2 ;CRTNDR=", "QVPY142"},
  };
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.control);
      w.Click("btnAdd");
      TypeDetail(w, "N1", "004-512", "NEW PAYEE", "BANK OF Y");
      w.Choose("cbxRecBank", kHsbc + ", " + GBK("港币"));
      w.Type(c.control, c.text);
      ASSERT_FALSE(BalloonTexts().empty());
      EXPECT_EQ(BalloonTexts().back(), Text(c.code)) << "told while typing";
      const size_t balloons = kst::desktop::Balloons().size();
      w.Click("btnOK");
      ASSERT_EQ(kst::desktop::Balloons().size(), balloons + 1);
      EXPECT_EQ(kst::desktop::Balloons().back().control, c.control);
      EXPECT_EQ(kst::desktop::Balloons().back().text, Text(c.code));
      EXPECT_EQ(form.state, 1);
      EXPECT_EQ(form.book.size(), 4u);
      EXPECT_FALSE(form.modified);
      w.Click("btnCancel");
    }
  });
}

// A bank whose name in the bank's own list holds the book's separator is
// refused at OK, naming the bank. Blanks at a field's ends, which the store
// drops, are dropped: the list shows the payee as it is stored. A stored
// payee whose number holds a semicolon (an import takes it) is amended:
// its number cannot be typed.
TEST_F(PayeeEditor, OkRefusesAPayeeTheBookWouldNotKeepAsItIs) {
  const std::string boc = "BANK OF CHINA (HONG KONG) LIMITED";
  kst_client::zovuz::Bank().Execute("UPDATE RTGS SET RTGSNM = ? WHERE RTGSBK = '012'", {boc + " ;CRTACC=1"});
  SetBook({kHsbcHkd, kBocUsd, kShenzhen, kLondon, "CRTSQN=Q;5 ;CRTACC=5 ;CRTNDR=FIVE ;C_BNKNDR=BANK FIVE ;BNKTYP=2"});
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    w.Click("btnAdd");
    TypeDetail(w, "N2", "004-512", "NEW PAYEE");
    w.Choose("cbxRecBank", boc + " ;CRTACC=1, " + GBK("港币"));
    const size_t balloons = kst::desktop::Balloons().size();
    w.Click("btnOK");
    ASSERT_EQ(kst::desktop::Balloons().size(), balloons + 1);
    EXPECT_EQ(kst::desktop::Balloons().back().control, "panelName");
    EXPECT_EQ(kst::desktop::Balloons().back().text, Text("QVPY140  ;" + Text("KST0090")));
    EXPECT_EQ(form.state, 1);
    EXPECT_EQ(form.book.size(), 5u);
    w.Click("btnCancel");

    w.Click("btnAdd");
    TypeDetail(w, " N3 ", " 004-513 ", " NEW\r\nPAYEE ");
    w.Choose("cbxRecBank", kHsbc + ", " + GBK("港币"));
    w.Click("btnOK");
    ASSERT_EQ(form.book.size(), 6u);
    EXPECT_EQ(form.lvRecvInfo->Cell(5, 0) + "|" + form.lvRecvInfo->Cell(5, 1) + "|" + form.lvRecvInfo->Cell(5, 2),
              "N3|004-513|NEW\r\nPAYEE");

    w.SelectRows("lvRecvInfo", {4});
    w.Click("btnAmend");
    w.Type("redCopreBankNameAddr", "AGENT FIVE");
    w.Click("btnOK");
    EXPECT_EQ(form.state, 0) << "amended";
    w.Click("btnSave");
    w.Click("btnExit");
  });
  const QVPropertyVector book = HKCommon::ReadPayeeBook();
  ASSERT_EQ(book.size(), 6u);
  EXPECT_EQ(book[4], (QVProperty{{"CRTSQN", "N3"},
                                 {"CRTACC", "004-513"},
                                 {"CRTNDR", "NEW\r\nPAYEE"},
                                 {"AGNNDR", ""},
                                 {"C_BNKNDR", kHsbc + ", 21"},
                                 {"BNKTYP", "0"}}));
  EXPECT_EQ(book[5].GetValue("CRTSQN"), "Q;5");
  EXPECT_EQ(book[5].GetValue("AGNNDR"), "AGENT FIVE");
}

// A workbook's row holding the book's separator is refused to the review
// as a text file's is, naming the field; the clean row is added; the
// review's OK refuses the row until its number is mended.
TEST_F(PayeeEditor, AWorkbooksRowTheBookWouldNotKeepGoesToTheReview) {
  const std::string file = (dir_ / "payees.xlsx").string();
  const std::string other = GBK("其他银行");
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:IMGDIR", dir_.string() + "/");
  QVProperty parameters{{"_File", file}, {"_FieldMappings", FileColumnsOfTheEditor()}};
  ASSERT_TRUE(QVFileTool::Export(
      QVPropertyVector{
          {{"CRTSQN", "N000000013"},
           {"CRTACC", "GB13"},
           {"CRTNDR", "ACME LTD ;CRTACC=999999999"},
           {"BNKNDR", "BANK OF X ;CRTSQN=ZRK0000001"},
           {"C_BNKTYP", other}},
          {{"CRTSQN", "N2 ;CRTACC=1"},
           {"CRTACC", "GB14"},
           {"CRTNDR", "NUMBERED"},
           {"BNKNDR", "B"},
           {"C_BNKTYP", other}},
          {{"CRTSQN", "N000000014"}, {"CRTACC", "GB15"}, {"CRTNDR", "CLEAN"}, {"BNKNDR", "B"}, {"C_BNKTYP", other}}},
      parameters));
  std::vector<std::string> reasons;
  kst::desktop::SetWindowScript("TImportRecvResultFrm", [&](WindowDriver& w) {
    w.AdvanceClock(50);
    auto& review = FormAs<TImportRecvResultFrm>(w);
    for (const QVProperty& row : review.reviewRows)
      reasons.push_back(row.GetValue("CRTSQN") + ": " + row.GetValue("ERRMSG"));
    w.SelectRows("lvRecvInfo", {1});
    w.Click("ModifyBtn");
    w.Click("OkBtn");
    EXPECT_EQ(kst::desktop::Balloons().back().control, "CrtSqnEd");
    EXPECT_EQ(kst::desktop::Balloons().back().text, Text("QVPY142"));
    EXPECT_EQ(review.state, 2) << "the row still holds it";
    w.Type("CrtSqnEd", "N2");
    w.Click("OkBtn");
    w.SelectRows("lvRecvInfo", {0});
    w.Click("DeleteBtn");
    w.Click("ImportBtn");
    EXPECT_TRUE(w.Ended());
  });
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    kst::desktop::ChooseFile(file);
    w.Click("btnLoad");
    EXPECT_EQ(form.book.size(), 6u);
    EXPECT_EQ(form.book[4].GetValue("CRTSQN"), "N000000014");
    EXPECT_EQ(form.book[5].GetValue("CRTSQN"), "N2");
    EXPECT_EQ(form.book[0].GetValue("CRTACC"), "004-512-838") << "ZRK0000001 as it was";
    w.AnswerBox(IDNO);
  });
  EXPECT_EQ(reasons, (std::vector<std::string>{"N000000013: " + Text("QVPY140  ;" + Text("KST0089")),
                                               "N2 ;CRTACC=1: " + Text("QVPY140  ;" + Text("KST0088"))}));
}

// A workbook's cell that does not read as it is (an account typed as a
// number of nineteen digits, a name with a character the code page has no
// form for) sends its row to the review with the file tool's reason.
TEST_F(PayeeEditor, AWorkbooksCellThatDoesNotReadAsItIsSendsItsRowToTheReview) {
  const std::string file = (dir_ / "cells.xlsx").string();
  std::string error;
  ASSERT_TRUE(
      kst_test::WriteWorkbook(file,
                              {{u"收款人编号", u"收款人帐号", u"收款人名称及地址", u"收款行名称及地址", u"收款行类型"},
                               {u"N1", 6222020200112233445.0, u"LONG ACCOUNT", u"B", u"其他银行"},
                               {u"N2", 81234567.0, u"NUMBER ACCOUNT", u"B", u"其他银行"},
                               {u"N3", u"GB03", u"EMOJI \U0001F600 NAME", u"B", u"其他银行"}},
                              error))
      << error;
  std::vector<std::string> reasons;
  kst::desktop::SetWindowScript("TImportRecvResultFrm", [&](WindowDriver& w) {
    w.AdvanceClock(50);
    for (const QVProperty& row : FormAs<TImportRecvResultFrm>(w).reviewRows)
      reasons.push_back(row.GetValue("CRTSQN") + "|" + row.GetValue("CRTACC") + "|" + row.GetValue("CRTNDR") + ": " +
                        row.GetValue("ERRMSG"));
    w.Click("btnExit");
  });
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    kst::desktop::ChooseFile(file);
    w.Click("btnLoad");
    ASSERT_EQ(form.book.size(), 5u);
    EXPECT_EQ(form.book[4].GetValue("CRTSQN"), "N2");
    EXPECT_EQ(form.book[4].GetValue("CRTACC"), "81234567") << "a whole number as its digits";
    w.AnswerBox(IDNO);
  });
  EXPECT_EQ(reasons,
            (std::vector<std::string>{"N1|6.22202020011223E+18|LONG ACCOUNT: " + Text("QVPY147  ;" + GBK("收款人帐号")),
                                      "N3|GB03|EMOJI ? NAME: " +
                                          Common::GetMessageText("QVPY146", {GBK("收款人名称及地址"), "7", "U+1F600"}, true)}));
}

// A local bank list whose query failed holds its blank entry alone; showing
// a payee asks the bank again, so the payee's bank is known and not told as
// missing from the list.
TEST_F(PayeeEditor, TheLocalPickerAsksAgainForItsBanksAfterAFailedQuery) {
  kst_client::zovuz::FailNext("NTRTGLST", {kst_client::zovuz::Fault::kTransport, -2, "", "no line"});
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) {
    ASSERT_EQ(Sent("NTRTGLST").size(), 1u);
    const std::vector<std::string> before = BalloonTexts();
    w.SelectRows("lvRecvInfo", {0});
    EXPECT_EQ(Sent("NTRTGLST").size(), 2u);
    EXPECT_EQ(BalloonTexts(), before) << "the payee's bank is a member";
    // The bank has no member in US dollars of that name: told, from the
    // list now known, without asking again.
    w.SelectRows("lvRecvInfo", {1});
    EXPECT_EQ(Sent("NTRTGLST").size(), 2u);
    EXPECT_EQ(BalloonTexts().back(), Text("KST0061"));
  });
}

// While a picker's bank list is asked for, the status line says so, and
// says nothing once it is done, whatever the bank answered.
TEST_F(PayeeEditor, TheStatusLineTellsOfTheWaitForABankList) {
  TReceiveInfoEditFrm* editor = nullptr;
  std::vector<std::string> statuses;
  kst::desktop::SetInteractiveAnswerer([&](const kst::desktop::Shown& shown) -> std::optional<kst::desktop::Answer> {
    if (editor != nullptr && std::holds_alternative<kst::desktop::MessageBoxShown>(shown))
      statuses.push_back(editor->StatusBar->SimpleText());
    return std::nullopt;
  });
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    editor = &form;
    w.Click("btnAdd");
    kst_client::zovuz::FailNext("NTDPTNBR", {kst_client::zovuz::Fault::kTransport, -2, "", "no line"});
    w.Choose("cbxNameType", GBK("本行内地分行"));
    EXPECT_EQ(form.StatusBar->SimpleText(), "");
    w.Click("btnCancel");
  });
  kst::desktop::SetInteractiveAnswerer(nullptr);
  EXPECT_EQ(statuses, std::vector<std::string>{Text("KST0124")});
}

TEST_F(PayeeEditor, ClosingWithChangesAsksAndAFailedSaveKeepsTheEditorOpen) {
  // The file named, the library's reason, and that the book was not saved.
  const std::string saveFailed =
      Text("QVLI001  ;" + (dir_ / "localinfo.dat").string() + " ;disk full ;" + Text("QVLI020"));
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    w.Click("btnAmend");
    EXPECT_EQ(kst::desktop::MessageBoxTexts().back(), Text("KST0012"));
    EXPECT_EQ(form.state, 0);
    w.SelectRows("lvRecvInfo", {0});
    w.Click("btnDelete");
    EXPECT_EQ(w.Read("CrtSqnEd"), "") << "no question, the detail emptied";

    w.AnswerBox(IDCANCEL);
    w.Close();
    EXPECT_FALSE(w.Ended());

    kst_client::tally::FailEntry(8, "disk full");
    w.AnswerBox(IDYES);
    w.Close();
    EXPECT_FALSE(w.Ended()) << "the edits did not reach the disk";
    EXPECT_TRUE(form.modified);
    EXPECT_EQ(kst::desktop::MessageBoxTexts().back(), saveFailed);
    EXPECT_EQ(form.lvRecvInfo->Items()->Count(), 3);
    w.AnswerBox(IDNO);
    w.Close();
    EXPECT_TRUE(w.Ended());
  });
  EXPECT_EQ(kst::desktop::MessageBoxTexts(),
            (std::vector<std::string>{Text("KST0012"), Text("QVPY133"), Text("QVPY133"), saveFailed, Text("QVPY133")}));
  EXPECT_EQ(HKCommon::ReadPayeeBook().size(), 4u);
}

TEST_F(PayeeEditor, YesSavesAndClosesNoDropsTheChanges) {
  for (int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer);
    SetBook({kHsbcHkd, kBocUsd});
    RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) {
      w.SelectRows("lvRecvInfo", {1});
      w.Click("btnDelete");
      w.AnswerBox(answer);
      w.Close();
      EXPECT_TRUE(w.Ended());
    });
    EXPECT_EQ(HKCommon::ReadPayeeBook().size(), answer == IDYES ? 1u : 2u);
  }
}

TEST_F(PayeeEditor, ABankTypeWithoutPickerIsRefusedAndNothingElseFails) {
  auto& kv = kst_client::kv::Data();
  kv.SetIni("SYS:PROP:SYSPARAM", BankTypes() + "3=" + GBK("境外银行") + "\r\n[PBCCYNBR]\r\n21=" + GBK("港币") + "\r\n");
  SetBook({kHsbcHkd, kBocUsd, "CRTSQN=Q5 ;CRTACC=5 ;CRTNDR=FIVE ;C_BNKNDR=BANK FIVE ;BNKTYP=5", kLondon});
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    w.Click("btnAdd");
    TypeDetail(w, "X1", "1", "NOBODY");
    w.Choose("cbxNameType", GBK("境外银行"));
    EXPECT_EQ(form.detail.currentPicker, nullptr);
    EXPECT_EQ(form.StatusBar->SimpleText(), "") << "no picker is awaited";
    w.Click("btnOK");
    EXPECT_EQ(kst::desktop::Balloons().back().control, "cbxNameType");
    EXPECT_EQ(kst::desktop::Balloons().back().text, Text("KSTP001"));
    EXPECT_EQ(form.state, 1);
    w.Click("btnCancel");
    // A stored payee of a type the table lacks: shown, refused, cancelled,
    // deleted.
    w.SelectRows("lvRecvInfo", {2});
    EXPECT_EQ(w.Read("CrtSqnEd"), "Q5");
    EXPECT_EQ(form.detail.currentPicker, nullptr);
    w.Click("btnAmend");
    w.Click("btnOK");
    EXPECT_EQ(kst::desktop::Balloons().back().text, Text("KSTP001"));
    w.Click("btnCancel");
    w.Click("btnDelete");
    EXPECT_EQ(form.book.size(), 3u);
    w.AnswerBox(IDNO);
  });
}

// A payee added and the book exported to a file is still no payee of the
// book: closing asks, and yes saves it.
TEST_F(PayeeEditor, AnExportLeavesTheBooksEditsToTheCloseQuestion) {
  const std::string file = (dir_ / "payees.txt").string();
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) {
    w.Click("btnAdd");
    w.Click("btAutoMake");
    TypeDetail(w, "ZRK0000003", "003-368-1", "WONG");
    w.Choose("cbxRecBank", kHsbc + ", " + GBK("美元"));
    w.Click("btnOK");
    kst::desktop::ChooseFile(file, 2);
    w.Click("btnSaveAs");
    w.AnswerBox(IDYES);
    w.Click("btnExit");
    EXPECT_TRUE(w.Ended());
  });
  EXPECT_EQ(kst::desktop::MessageBoxTexts(),
            (std::vector<std::string>{Text("QVPY123"), Text("QVPY133"), Text("QVPY124")}));
  const QVPropertyVector book = HKCommon::ReadPayeeBook();
  EXPECT_GE(book.Find("CRTSQN", "ZRK0000003"), 0) << "saved at the close";
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(PayeeEditor, AnExportedBookComesBackAndAFailedImportChangesNothing) {
  const std::string file = (dir_ / "payees.txt").string();
  QVPropertyVector before;
  int reviews = 0;
  kst::desktop::SetWindowScript("TImportRecvResultFrm", [&](WindowDriver& w) {
    ++reviews;
    w.AdvanceClock(50);
    EXPECT_EQ(FormAs<TImportRecvResultFrm>(w).reviewRows.size(), 3u) << "every number is taken";
    w.Click("btnExit");
  });
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    before = form.book;
    w.SelectRows("lvRecvInfo", {3});
    w.Click("btnDelete");
    kst::desktop::ChooseFile(file, 2);  // the text files' filter
    w.Click("btnSaveAs");
    EXPECT_TRUE(form.modified) << "the file is no save of the book";
    EXPECT_EQ(kst::desktop::MessageBoxTexts().back(), Text("QVPY123"));

    // Open: the book is the file's, its display columns turned back into
    // the stored fields.
    kst::desktop::ChooseFile(file);
    w.Click("btnOpen");
    EXPECT_EQ(kst::desktop::Balloons().back().text, Text("KST0095"));
    EXPECT_EQ(form.book, QVPropertyVector(before.begin(), before.begin() + 3));
    EXPECT_TRUE(form.modified);

    // Add: every payee is there already; the review is left, nothing added.
    kst::desktop::ChooseFile(file);
    w.Click("btnLoad");
    EXPECT_EQ(form.book.size(), 3u);
    EXPECT_TRUE(form.rejectedRows.empty());

    // A cancelled dialog: told, and the book as it was.
    kst::desktop::CancelDialog();
    w.Click("btnOpen");
    EXPECT_EQ(kst::desktop::MessageBoxTexts().back(), Text("QVPY122"));
    EXPECT_EQ(form.book.size(), 3u);
    EXPECT_EQ(form.lvRecvInfo->Items()->Count(), 3);
    w.AnswerBox(IDNO);
  });
  EXPECT_EQ(reviews, 1);
}

// A large file comes into the book whole: every field of each of 50,000
// payees, in the file's order, as the file holds it (a checksum of the
// saved book against the file's cells): names of three lines, quoted banks,
// agent banks on some rows only.
TEST_F(PayeeEditor, AnOpenOf50000PayeesKeepsEveryFieldOfEveryRow) {
  constexpr int kPayees = 50000;
  // FNV-1a of each field, its end marked: a field's bytes cannot pass for
  // its neighbour's.
  auto add = [](std::uint64_t& sum, std::string_view field) {
    for (const char c : field) sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    sum = (sum ^ 0x1F) * 1099511628211ULL;
  };
  std::uint64_t fileSum = 14695981039346656037ULL;
  std::string text =
      GBK("收款人编号,收款人帐号,收款人名称及地址,收款行名称及地址,收款行代理行名称及地址,收款行类型") + "\r\n";
  for (int i = 0; i < kPayees; ++i) {
    const std::string number = "P" + std::to_string(1000000 + i);
    const std::string account = std::to_string(600000000000LL + 7919LL * i);
    const std::string name = GBK("陈大文") + std::to_string(i) + "\r\n" + std::to_string(1 + i % 300) +
                             GBK("德辅道中") + "\r\n" + GBK("香港中环");
    const std::string bank = i % 3 == 0 ? "BANK OF EAST ASIA, (BEA) " + std::to_string(i % 89)
                                        : "DAH SING BANK " + std::to_string(i % 97);
    const std::string agent = i % 5 == 0 ? "AGENT BANK " + std::to_string(i) : "";
    text += number + "," + account + "," + CSV::QuoteField(name) + "," + CSV::QuoteField(bank) + "," + agent + "," +
            GBK("其他银行") + "\r\n";
    for (const std::string& field : {number, account, name, bank, agent, std::string(HKCommon::kOtherBankType)})
      add(fileSum, field);
  }
  const std::string file = (dir_ / "payees-50000.txt").string();
  std::ofstream(file, std::ios::binary) << text;
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    kst::desktop::ChooseFile(file);
    w.Click("btnOpen");
    EXPECT_TRUE(form.rejectedRows.empty());
    w.Click("btnSave");
    EXPECT_FALSE(form.modified) << "saved";
    w.Click("btnExit");
  });
  const QVPropertyVector book = HKCommon::ReadPayeeBook();
  ASSERT_EQ(book.size(), static_cast<std::size_t>(kPayees));
  std::uint64_t bookSum = 14695981039346656037ULL;
  for (const QVProperty& payee : book)
    for (const char* field : {"CRTSQN", "CRTACC", "CRTNDR", "C_BNKNDR", "AGNNDR", "BNKTYP"})
      add(bookSum, payee.GetValue(field));
  EXPECT_EQ(bookSum, fileSum);
}

// Files of which no row can be taken: the rows reach the review, refused,
// and the user leaves it. Open changes nothing and says the file was not
// imported; Add leaves the book as it was, with nothing to save: the close
// asks nothing.
TEST_F(PayeeEditor, AnOpenThatTakesNoRowOfTheFileChangesNothing) {
  const std::string titles =
      GBK("收款人编号,收款人帐号,收款人名称及地址,收款行名称及地址,收款行代理行名称及地址,收款行类型") + "\r\n";
  const std::string other = GBK("其他银行");
  const struct {
    const char* name;
    std::string text;
  } files[] = {
      {"an unclosed quote",
       titles + "N1,GB01,\"BROKEN NAME,BANK A,," + other + "\r\nN2,GB02,GOOD NAME,BANK B,," + other + "\r\n"},
      {"a column short", titles + "N1,GB01,NAME ONE,BANK A," + other + "\r\nN2,GB02,NAME TWO,BANK B," + other + "\r\n"},
      {"a bank type of another code page", titles + "N1,GB01,NAME ONE,BANK A,,Other banks\r\n"},
  };
  int reviews = 0;
  kst::desktop::SetWindowScript("TImportRecvResultFrm", [&](WindowDriver& w) {
    ++reviews;
    w.AdvanceClock(50);
    w.Click("btnExit");
  });
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = (dir_ / "payees.txt").string();
    std::ofstream(path, std::ios::binary) << file.text;
    reviews = 0;
    kst::desktop::ClearRecord();
    RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
      const QVPropertyVector before = form.book;
      kst::desktop::ChooseFile(path);
      w.Click("btnOpen");
      EXPECT_EQ(reviews, 1) << "the rows were read and refused";
      EXPECT_EQ(form.book, before);
      EXPECT_EQ(form.lvRecvInfo->Items()->Count(), 4);
      EXPECT_FALSE(form.modified);
      EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{Text("QVPY122")});
      EXPECT_EQ(kst::desktop::MessageBoxes().back().flags, 16u);

      kst::desktop::ChooseFile(path);
      w.Click("btnLoad");
      EXPECT_EQ(reviews, 2);
      EXPECT_EQ(form.book, before);
      EXPECT_FALSE(form.modified);
      w.Click("btnExit");
      EXPECT_TRUE(w.Ended());
    });
    EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{Text("QVPY122")}) << "the close asked";
  }
}

// A second window (another shell on the machine folder) saves the book
// while this one has it open: this save writes nothing and says so once; the
// list stays, and the store holds the other window's book for the editor
// opened again. A store written in another layout of the same records
// counts as unchanged.
TEST_F(PayeeEditor, ASaveOverABookAnotherWindowSavedIsRefused) {
  SaveStoreElsewhere("[HKRECVINFO]\n" + kHsbcHkd + "\n" + kBocUsd + "\n" + kShenzhen + "\n" + kLondon + "\n");
  const std::string backup = (dir_ / "info-bak.einf").string();
  std::string theirs;
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    w.SelectRows("lvRecvInfo", {3});
    w.Click("btnDelete");
    w.Click("btnSave");
    EXPECT_EQ(kst::desktop::MessageBoxTexts().back(), Text("QVPY124"));
    EXPECT_EQ(HKCommon::ReadPayeeBook().size(), 3u);

    // The other window adds a payee to the book it read after this save.
    const std::string other = kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value() +
                              "CRTSQN=ZRK0000009 ;CRTACC=9 ;CRTNDR=NINE ;C_BNKNDR=BANK NINE ;BNKTYP=2\r\n";
    theirs = SaveStoreElsewhere(other);
    const std::string backedUp = kst_test::ReadFile(backup);
    w.SelectRows("lvRecvInfo", {0});
    w.Click("btnDelete");
    kst::desktop::ClearRecord();
    w.Click("btnSave");
    EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{Text("QVPY135")});
    EXPECT_EQ(kst::desktop::MessageBoxes().back().flags, 16u);
    EXPECT_EQ(StoreFileBytes(), theirs) << "nothing written";
    EXPECT_EQ(kst_test::ReadFile(backup), backedUp);
    EXPECT_TRUE(form.modified);
    EXPECT_EQ(form.book.size(), 2u) << "the list kept";
    EXPECT_EQ(form.lvRecvInfo->Items()->Count(), 2);
    EXPECT_EQ(HKCommon::ReadPayeeBook().size(), 4u) << "the store holds the book on disk";

    // Asked again on closing: refused again, the window stays; no leaves.
    kst::desktop::ClearRecord();
    w.AnswerBox(IDYES);
    w.Close();
    EXPECT_FALSE(w.Ended());
    EXPECT_EQ(kst::desktop::MessageBoxTexts(), (std::vector<std::string>{Text("QVPY133"), Text("QVPY135")}));
    w.AnswerBox(IDNO);
    w.Close();
  });
  EXPECT_EQ(StoreFileBytes(), theirs);
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    EXPECT_GE(form.book.Find("CRTSQN", "ZRK0000009"), 0) << "the editor opened again shows the other window's book";
    // Its own saves follow one another.
    for (int save = 0; save < 2; ++save) {
      kst::desktop::ClearRecord();
      w.SelectRows("lvRecvInfo", {0});
      w.Click("btnDelete");
      w.Click("btnSave");
      EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{Text("QVPY124")}) << save;
    }
  });
  EXPECT_NE(StoreFileBytes(), theirs);
}

// A save of a list this window did not change, after another window saved
// the book, is refused as any other, but told as what it is: nothing of
// this window was lost. A change made after that is refused as a change.
TEST_F(PayeeEditor, ASaveWithoutChangesAfterAnotherWindowsSaveIsToldItLostNothing) {
  SaveStoreElsewhere(kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value());
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) {
    const std::string theirs = SaveStoreElsewhere(kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value() +
                                                  "CRTSQN=ZRK0000009 ;CRTACC=9 ;CRTNDR=NINE ;C_BNKNDR=BANK NINE ;"
                                                  "BNKTYP=2\r\n");
    kst::desktop::ClearRecord();
    w.Click("btnSave");
    w.SelectRows("lvRecvInfo", {0});
    w.Click("btnDelete");
    w.Click("btnSave");
    EXPECT_EQ(kst::desktop::MessageBoxTexts(), (std::vector<std::string>{Text("QVLI030"), Text("QVPY135")}));
    EXPECT_EQ(StoreFileBytes(), theirs) << "nothing written";
    w.AnswerBox(IDNO);
    w.Close();
  });
}

// The payee another window adds to the book it read.
const std::string kTheirPayee = "CRTSQN=ZRK0000009 ;CRTACC=9 ;CRTNDR=NINE ;C_BNKNDR=BANK NINE ;BNKTYP=2\r\n";

// After its own save the editor compares with what it saved, not with what
// it first read: a list saved and then left as it is loses nothing when
// another window saves, and is told so at every save.
TEST_F(PayeeEditor, AListLeftAsItWasSavedLosesNothingWhenAnotherWindowSaves) {
  SaveStoreElsewhere(kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value());
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) {
    w.SelectRows("lvRecvInfo", {0});
    w.Click("btnDelete");
    w.Click("btnSave");
    EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{Text("QVPY124")});
    SaveStoreElsewhere(kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value() + kTheirPayee);
    kst::desktop::ClearRecord();
    w.Click("btnSave");
    w.Click("btnSave");
    EXPECT_EQ(kst::desktop::MessageBoxTexts(), (std::vector<std::string>{Text("QVLI030"), Text("QVLI030")}));
    w.Close();
  });
}

// A change undone after the editor's own save is still a change: another
// window's save then refuses it as one.
TEST_F(PayeeEditor, AChangeUndoneAfterASaveIsStillAChange) {
  SaveStoreElsewhere(kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value());
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) {
    w.Click("btnAdd");
    TypeDetail(w, "O1", "FR7630006000011234567890189", "PARIS PARTS");
    w.Choose("cbxNameType", GBK("其他银行"));
    w.Type("redRecBankNameAddr", "BANK OF Z");
    w.Click("btnOK");
    w.Click("btnSave");
    EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{Text("QVPY124")});
    w.SelectRows("lvRecvInfo", {4});
    w.Click("btnDelete");
    const std::string theirs =
        SaveStoreElsewhere(kst_client::kv::Data().Text("SYS:LOCALFILE:LOCALINFODATA").value() + kTheirPayee);
    kst::desktop::ClearRecord();
    w.Click("btnSave");
    EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{Text("QVPY135")}) << "the deletion is lost";
    EXPECT_EQ(StoreFileBytes(), theirs);
    w.AnswerBox(IDNO);
    w.Close();
  });
}

// The review's own checks see only the rows under review: a row it lets
// through that the book still refuses brings it back, until the user leaves.
TEST_F(PayeeEditor, TheReviewComesBackWhileTheMergeStillRefusesRows) {
  const std::string file = (dir_ / "payees.txt").string();
  std::vector<size_t> reviewed;
  kst::desktop::SetWindowScript("TImportRecvResultFrm", [&](WindowDriver& w) {
    w.AdvanceClock(50);
    auto& review = FormAs<TImportRecvResultFrm>(w);
    reviewed.push_back(review.reviewRows.size());
    if (reviewed.size() > 1) {
      EXPECT_EQ(review.reviewRows[0]["CRTSQN"], "ZRK0000001");
      EXPECT_EQ(review.reviewRows[0]["ERRMSG"], Text("QVPY131"));
      w.Click("btnExit");
      return;
    }
    w.SelectRows("lvRecvInfo", {1, 2});
    w.Click("DeleteBtn");
    w.SelectRows("lvRecvInfo", {0});
    w.Click("ModifyBtn");
    w.Click("OkBtn");
    w.Click("ImportBtn");
    EXPECT_TRUE(w.Ended());
  });
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    w.SelectRows("lvRecvInfo", {3});
    w.Click("btnDelete");
    kst::desktop::ChooseFile(file, 2);
    w.Click("btnSaveAs");
    kst::desktop::ChooseFile(file);
    w.Click("btnLoad");
    EXPECT_EQ(form.book.size(), 3u);
    EXPECT_TRUE(form.rejectedRows.empty());
    w.AnswerBox(IDNO);
  });
  EXPECT_EQ(reviewed, (std::vector<size_t>{3, 1}));
}

TEST_F(PayeeEditor, PrintShowsTheListedRowsAndAnEmptyBookPrintsNothing) {
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) { w.Click("btnPrintCurrent"); });
  const auto& jobs = kst_client::outform::Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].template_name, "VIDOZE_RECVINFO");
  ASSERT_EQ(jobs[0].rows.size(), 4u);
  // The print library takes a line break as a blank.
  EXPECT_EQ(jobs[0].rows[3], (kst_client::outform::Pairs{{"AGNNDR", "BANK OF Y NEW YORK"},
                                                         {"BNKNDR", "BANK OF X, LONDON"},
                                                         {"CRTACC", "GB29NWBK60161331926819"},
                                                         {"CRTNDR", "ISLAND PARTS LTD"},
                                                         {"CRTSQN", "ZRK0000007"},
                                                         {"C_BNKTYP", GBK("其他银行")}}));
  SetBook({});
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) { w.Click("btnPrintCurrent"); });
  EXPECT_EQ(kst_client::outform::Jobs().size(), 1u);
}

// The book after an import from `file`: the rows the review was shown, each
// as "number: reason", the review left; the book saved, then read again
// from the store, as the next start reads it.
struct ImportResult {
  std::map<std::string, std::string> refused;
  std::map<std::string, QVProperty> reviewed;  // the review's rows, as it shows them
  std::map<std::string, QVProperty> stored;
};

// --- cells and lines as the file shows them ----------------------------------

// The styles of the workbook below: xf 1 "00000000" (the workbook's own),
// 2 built-in 14 (a date), 3 built-in 9 (a percentage), 4 "yyyy-mm-dd",
// 5 built-in 4 "#,##0.00", 6 built-in 2 "0.00", 7 built-in 11 (an
// exponent), 8 built-in 49 (text), 9 "#,##0;-#,##0", 10 built-in 39, 11
// built-in 37, 12 "#,##0.00_);[Red]\(#,##0.00\)", 13 built-in 1 "0", 14
// built-in 3 "#,##0".
const char kShownStyles[] =
    "<styleSheet><numFmts count='4'><numFmt numFmtId='164' formatCode='00000000'/>"
    "<numFmt numFmtId='165' formatCode='yyyy-mm-dd'/><numFmt numFmtId='166' formatCode='#,##0;-#,##0'/>"
    "<numFmt numFmtId='167' formatCode='#,##0.00_);[Red]\\(#,##0.00\\)'/></numFmts>"
    "<cellXfs count='15'><xf numFmtId='0'/><xf numFmtId='164'/><xf numFmtId='14'/><xf numFmtId='9'/>"
    "<xf numFmtId='165'/><xf numFmtId='4'/><xf numFmtId='2'/><xf numFmtId='11'/><xf numFmtId='49'/>"
    "<xf numFmtId='166'/><xf numFmtId='39'/><xf numFmtId='37'/><xf numFmtId='167'/><xf numFmtId='1'/>"
    "<xf numFmtId='3'/></cellXfs></styleSheet>";

class PayeeFiles : public PayeeEditor {
 protected:
  // Opens the file in the editor (Add), leaves the review, saves the book
  // and reads it back from the store.
  ImportResult Import(const std::string& file) {
    ImportResult result;
    kst::desktop::SetWindowScript("TImportRecvResultFrm", [&](WindowDriver& w) {
      w.AdvanceClock(50);
      for (const QVProperty& row : FormAs<TImportRecvResultFrm>(w).reviewRows) {
        result.refused[row.GetValue("CRTSQN")] = row.GetValue("ERRMSG");
        result.reviewed[row.GetValue("CRTSQN")] = row;
      }
      w.Click("btnExit");
    });
    RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) {
      kst::desktop::ChooseFile(file);
      w.Click("btnLoad");
      w.Click("btnSave");
      w.Click("btnExit");
    });
    for (const QVProperty& payee : HKCommon::ReadPayeeBook()) result.stored[payee.GetValue("CRTSQN")] = payee;
    return result;
  }
  // Imports the file, whose rows are named prefix + 2, 3 ..., one for each
  // case, in every language setting: each row is refused with its case's
  // code naming the account column, or reaches the book with the account
  // the case gives (in the run's code page) and `key` as `value`.
  struct Shown {
    const char* name;
    std::function<std::string()> stored;
    const char* code;
  };
  void ExpectAccountsAsShown(const std::string& file, const std::string& prefix, const std::vector<Shown>& cases,
                             const char* key, const std::string& value) {
    for (const int charset : {936, 950, 437}) {
      SCOPED_TRACE(charset);
      UseLanguage(charset);
      SetBook({});
      const std::string account = Title(1);
      const ImportResult result = Import(file);
      for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string number = prefix + std::to_string(i + 2);
        if (cases[i].code && (std::string(cases[i].code) == HKCommon::kRemitCharsRefused ||
                              std::string(cases[i].code) == HKCommon::kExponentForm)) {
          // Read as shown, but no remittance sends it: the review names the
          // rule and shows the account as read.
          EXPECT_EQ(result.refused.count(number) ? result.refused.at(number) : "(stored)",
                    HKCommon::Unsendable("CRTACC", cases[i].code));
          EXPECT_EQ(result.reviewed.count(number) ? result.reviewed.at(number).GetValue("CRTACC") : "(stored)",
                    cases[i].stored());
          EXPECT_EQ(result.stored.count(number), 0u);
        } else if (cases[i].code) {
          EXPECT_EQ(CharacterLeftOut(result.refused.count(number) ? result.refused.at(number) : "(stored)"),
                    CharacterLeftOut(Text(std::string(cases[i].code) + "  ;" + account)));
          EXPECT_EQ(result.stored.count(number), 0u);
        } else {
          EXPECT_EQ(result.refused.count(number) ? result.refused.at(number) : "", "");
          EXPECT_EQ(result.stored.count(number) ? result.stored.at(number).GetValue("CRTACC") : "(refused)",
                    cases[i].stored());
          EXPECT_EQ(result.stored.count(number) ? result.stored.at(number).GetValue(key) : "(refused)", value);
        }
      }
    }
  }
  // The title of the list's column in the run's language.
  static std::string Title(int column) { return Titles()[static_cast<std::size_t>(column)]; }
  // The titles of the list's six columns in the run's language.
  static std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    RunEditor([&](WindowDriver&, TReceiveInfoEditFrm& form) {
      for (int column = 0; column < 6; ++column)
        titles.emplace_back(ByteText::Trim(form.lvRecvInfo->Columns()->Items(column)->Caption()));
    });
    return titles;
  }
  // Text of the run's code page in UTF-8.
  static std::string ToUtf8(const std::string& text) {
    return kst::win32::FromWide(CP_UTF8, kst::win32::ToWide(CP_ACP, text));
  }
};

// The cells of a workbook as a spreadsheet program writes them, each with
// what the book holds of it, or the code of its row's refusal.
const struct {
  const char* name;
  std::string cell;  // the account's <c> less its reference: attributes, then content
  std::u16string stored;
  const char* code;  // the review's reason instead
} kShownCells[] = {
    {"a whole number", "><v>81234567</v>", u"81234567", nullptr},
    {"a small fraction", "><v>1E-7</v>", u"0.0000001", nullptr},
    {"a fraction", "><v>1234.5</v>", u"1234.5", nullptr},
    {"a negative fraction", "><v>-1234.5</v>", u"-1234.5", nullptr},
    {"fifteen digits with a fraction", "><v>1234567890123.45</v>", u"1234567890123.45", nullptr},
    {"sixteen digits with a fraction", "><v>12345678901234.56</v>", u"", "QVPY147"},
    {"a fraction after 10^15", "><v>1000000000000000.5</v>", u"", "QVPY147"},
    {"a fraction after 2^52", "><v>4503599627370495.5</v>", u"", "QVPY147"},
    {"sixteen digits", "><v>1234567890123456</v>", u"", "QVPY147"},
    {"a negative number of sixteen digits", "><v>-1234567890123456</v>", u"", "QVPY147"},
    {"leading zeros", " s='1'><v>123456</v>", u"00123456", nullptr},
    {"thousands and two decimals", " s='5'><v>1234567.891</v>", u"1,234,567.89", nullptr},
    {"two decimals", " s='6'><v>1234.5</v>", u"1234.50", nullptr},
    {"a negative section", " s='9'><v>-1234567</v>", u"-1,234,567", nullptr},
    {"a number in a text format", " s='8'><v>123456</v>", u"123456", nullptr},
    {"an accounting format", " s='10'><v>1234.5</v>", u"1,234.50", nullptr},
    {"an accounting format padded to its bracket", " s='11'><v>1234567</v>", u"1,234,567", nullptr},
    {"an accounting format of the workbook's", " s='12'><v>0.5</v>", u"0.50", nullptr},
    {"a negative number in an accounting format", " s='10'><v>-1234.5</v>", u"", "QVPY148"},
    {"a half rounded up", " s='13'><v>2.5</v>", u"3", nullptr},
    {"a negative number rounded to zero", " s='13'><v>-0.001</v>", u"0", nullptr},
    {"thousands of a whole part of three digits", " s='5'><v>123.45</v>", u"123.45", nullptr},
    {"thousands of a whole part of six digits", " s='14'><v>123456</v>", u"123,456", nullptr},
    // Read as shown, but in the exponent form a spreadsheet gives a long
    // number: no account, and the review says so.
    {"the general format below 1E-9", "><v>1E-20</v>", u"1E-20", HKCommon::kExponentForm},
    {"the general format below 1E-9 with a fraction", "><v>-1.5E-10</v>", u"-1.5E-10", nullptr},
    {"the general format at 1E-9", "><v>1E-9</v>", u"0.000000001", nullptr},
    {"0.1 + 0.2 as the workbook shows it", "><v>0.30000000000000004</v>", u"0.3", nullptr},
    {"0.7 - 0.4 as the workbook shows it", "><v>0.29999999999999993</v>", u"0.3", nullptr},
    {"0.1 + 0.2 in two decimals", " s='6'><v>0.30000000000000004</v>", u"0.30", nullptr},
    {"a number written in hexadecimal", "><v>0x1F</v>", u"", "QVPY148"},
    {"a built-in date", " s='2'><v>45292</v>", u"", "QVPY148"},
    {"a date of the workbook's format", " s='4'><v>45292</v>", u"", "QVPY148"},
    {"a date written as a date", " t='d'><v>2024-01-01</v>", u"", "QVPY148"},
    {"a date with its zone", " t='d'><v>2024-01-01T10:00:00+08:00</v>", u"", "QVPY148"},
    {"a date the calendar lacks", " t='d'><v>2024-02-31</v>", u"", "QVPY148"},
    {"a percentage", " s='3'><v>0.5</v>", u"", "QVPY148"},
    {"an exponent", " s='7'><v>1.5</v>", u"", "QVPY148"},
    {"true", " t='b'><v>1</v>", u"", "QVPY148"},
    {"#N/A", " t='e'><v>#N/A</v>", u"", "QVPY148"},
    {"#DIV/0!", " t='e'><v>#DIV/0!</v>", u"", "QVPY148"},
    {"a formula without a value", "><f>C1*2</f>", u"", "QVPY148"},
    {"a formula with its value", "><f>1+1</f><v>2</v>", u"2", nullptr},
    {"an inline text with a phonetic reading",
     " t='inlineStr'><is><t>BASE</t><rPh sb='0' eb='4'><t>PHON</t></rPh></is>", u"BASE", nullptr},
    {"a shared text with a phonetic reading", " t='s'><v>0</v>", u"BASE", nullptr},
    {"traditional Chinese", " t='inlineStr'><is><t>陳大文</t></is>", u"陳大文", HKCommon::kRemitCharsRefused},
    {"an emoji", " t='inlineStr'><is><t>GB\U0001F600</t></is>", u"", "QVPY146"},
};

// The workbook of those cells: a 936 export's titles, then one row per
// cell ("W2" ...) with the cell as the account, of another bank.
void WriteShownWorkbook(const std::string& file) {
  auto text = [](const std::string& column, const std::string& value) {
    return "<c r='" + column + "' t='inlineStr'><is><t>" + value + "</t></is></c>";
  };
  std::string sheet = "<row r='1'>" + text("A1", "收款人编号") + text("B1", "收款人帐号") +
                      text("C1", "收款人名称及地址") + text("D1", "收款行名称及地址") + text("E1", "收款行类型") +
                      "</row>";
  for (std::size_t i = 0; i < std::size(kShownCells); ++i) {
    const std::string row = std::to_string(i + 2);
    sheet += "<row r='" + row + "'>" + text("A" + row, "W" + row) + "<c r='B" + row + "'" + kShownCells[i].cell +
             "</c>" + text("C" + row, "NAME " + row) + text("D" + row, "BANK") + text("E" + row, "其他银行") + "</row>";
  }
  kst_test::WriteWorkbookXml(file, sheet, "<si><t>BASE</t><rPh sb='0' eb='4'><t>PHON</t></rPh></si>", kShownStyles);
}

// A workbook's cells as a spreadsheet program writes them, under a 936
// export's titles: each account reaches the book as the workbook shows it
// (read back from the store), or its row is refused naming the column, in
// every language setting.
TEST_F(PayeeFiles, AWorkbooksCellsReachTheBookAsShownOrTheirRowsAreRefused) {
  const std::string file = (dir_ / "shown.xlsx").string();
  WriteShownWorkbook(file);
  std::vector<Shown> cases;
  for (const auto& cell : kShownCells)
    cases.push_back({cell.name, [&cell] { return kst::win32::FromWide(CP_ACP, cell.stored); }, cell.code});
  ExpectAccountsAsShown(file, "W", cases, "BNKTYP", "2");
}

// The cells of an .xls workbook under a 936 export's titles, each with the
// number format the workbook gives it: a number reaches the book as the
// workbook shows it, in every language setting, or its row is refused
// naming the column: a number below zero in an accounting format, a
// percentage, an exponent, a date (also one the calendar lacks, the
// program's serial 60, "1900-02-29", and a serial after 9999-12-31), a
// true/false value, a formula the file gives no value. Every row's agent
// bank is an empty shared string, which is a cell of no text.
TEST_F(PayeeFiles, AnXlsWorkbooksCellsReachTheBookAsShownOrTheirRowsAreRefused) {
  const struct {
    const char* name;
    kst_test::XlsCell::Value value;
    std::uint16_t format;  // built-in: 14 a date, 22 a date and time, 21 a time, 4 "#,##0.00", 9 "0%"
    std::u16string own;    // or the workbook's own
    const char* stored;
    const char* code;
  } cases[] = {
      {"a whole number", 81234567.0, 0, u"", "81234567", nullptr},
      {"a fraction", 1234.5, 0, u"", "1234.5", nullptr},
      {"leading zeros", 81234567.0, 0, u"00000000000", "00081234567", nullptr},
      {"thousands", 1234.5, 0, u"#,##0.00", "1,234.50", nullptr},
      {"built-in thousands", 1234567.891, 4, u"", "1,234,567.89", nullptr},
      {"an accounting format", 1234.5, 0, u"#,##0.00_);(#,##0.00)", "1,234.50", nullptr},
      {"a negative number in an accounting format", -1234.5, 0, u"#,##0.00_);(#,##0.00)", "", "QVPY148"},
      {"a percentage", 0.125, 0, u"0%", "", "QVPY148"},
      {"a built-in percentage", 0.125, 9, u"", "", "QVPY148"},
      {"no decimals", 81234567.6, 0, u"0", "81234568", nullptr},
      {"an exponent", 0.1, 0, u"0.00E+00", "", "QVPY148"},
      {"true", kst_test::XlsBoolean{true}, 0, u"", "", "QVPY148"},
      {"a formula's number", kst_test::XlsFormula{81234567.0}, 0, u"00000000000", "00081234567", nullptr},
      {"a formula's text", kst_test::XlsFormula{std::u16string(u"A-1")}, 0, u"", "A-1", nullptr},
      {"a formula without its value", kst_test::XlsFormula{}, 0, u"", "", "QVPY148"},
      {"a date", 45292.0, 14, u"", "", "QVPY148"},
      {"a date and time", 45292.5, 22, u"", "", "QVPY148"},
      {"a time", 0.5, 21, u"", "", "QVPY148"},
      {"a date of the workbook's format", 45292.0, 0, u"yyyy-mm-dd", "", "QVPY148"},
      {"the program's 1900-02-29", 60.0, 14, u"", "", "QVPY148"},
      {"a day after 9999-12-31", 3000000.0, 14, u"", "", "QVPY148"},
  };
  std::vector<kst_test::XlsCell> cells;
  const std::u16string titles[] = {
      u"收款人编号", u"收款人帐号", u"收款人名称及地址", u"收款行名称及地址", u"收款行代理行名称及地址", u"收款行类型"};
  for (int c = 0; c < 6; ++c) cells.push_back({0, c, titles[c]});
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    cells.push_back({i + 1, 0, u"X" + kst::win32::ToWide(CP_UTF8, std::to_string(i + 2))});
    cells.push_back({i + 1, 1, cases[i].value, cases[i].format, cases[i].own});
    cells.push_back({i + 1, 2, u"NAME " + kst::win32::ToWide(CP_UTF8, std::to_string(i + 2))});
    cells.push_back({i + 1, 3, std::u16string(u"BANK")});
    cells.push_back({i + 1, 4, std::u16string()});
    cells.push_back({i + 1, 5, std::u16string(u"其他银行")});
  }
  const std::string file = (dir_ / "shown.xls").string();
  std::ofstream(file, std::ios::binary) << kst_test::XlsWorkbook({{u"Sheet1", cells}});
  std::vector<Shown> shown;
  for (const auto& c : cases) shown.push_back({c.name, [&c] { return std::string(c.stored); }, c.code});
  ExpectAccountsAsShown(file, "X", shown, "AGNNDR", "");
}

// A cell of a payee file reaches the book as Excel shows it, or its row
// goes to the review naming the cell's column, in a text file and a
// workbook alike: Excel's ="..." is the text inside; a quote inside a cell
// that does not start with one is a character of it; a number in a format
// that pads its digits ("0_ ", "#,##0.00_ ") or in the Accounting format's
// four sections shows its digits, but the Accounting format's "-" for zero
// and its currency are more than digits; a formula whose result the file
// does not hold (its writer stored 0 and marked the workbook to be worked
// out on opening) is no 0; a control character (\x01, \x1F, a tab inside
// quotes, a workbook's _x0001_) would be refused by the remittance
// without a word, and refuses its row here, naming the column. A quote
// inside a cell is read as written, and its row goes to the review: no
// remittance sends a quote.
TEST_F(PayeeFiles, ACellReachesTheBookAsExcelShowsItOrItsRowGoesToTheReview) {
  const std::string account = GBK("收款人帐号"), name = GBK("收款人名称及地址");
  UseLanguage(936);
  const struct {
    const char* name;
    bool workbook;
    std::string accountCell;  // a text's cell as written, or a workbook's <c> less its reference
    std::string nameCell;
    std::string storedAccount, storedName;  // as the book (or, for a refused row, the review) holds them
    std::string refused;                    // the review's reason, as its code, or as told
  } cases[] = {
      {"Excel's text of a number", false, "=\"00123456789\"", "A", "00123456789", "A", ""},
      {"Excel's text, quoted", false, "\"=\"\"00123\"\"\"", "A", "00123", "A", ""},
      {"a quote inside a name", false, "GB01", "ACME \"BEST\" LTD", "GB01", "ACME \"BEST\" LTD",
       HKCommon::Unsendable("CRTNDR", HKCommon::kRemitCharsetRefused)},
      {"\\x01 in a name", false, "GB01", "GLOBAL\x01PARTS", "", "", "QVPY171  ;" + name},
      {"\\x1F in a name", false, "GB01", "PARTS\x1FGMBH", "", "", "QVPY171  ;" + name},
      {"a tab inside a quoted name", false, "GB01", "\"GLOBAL\tPARTS\"", "", "", "QVPY171  ;" + name},
      {"\\x01 in an account", false, "GB\x01\x30\x31", "A", "", "", "QVPY171  ;" + account},
      {"0_ ", true, " s='1'><v>123456</v>", "A", "123456", "A", ""},
      {"#,##0.00_ ", true, " s='2'><v>1234567.891</v>", "A", "1,234,567.89", "A", ""},
      {"the Accounting format", true, " s='3'><v>1234567</v>", "A", "1,234,567", "A", ""},
      {"the Accounting format below zero", true, " s='3'><v>-1234567</v>", "A", "-1,234,567", "A", ""},
      {"the Accounting format's zero", true, " s='3'><v>0</v>", "A", "", "", "QVPY148  ;" + account},
      {"the built-in Accounting format", true, " s='4'><v>1234.5</v>", "A", "1,234.50", "A", ""},
      {"the Accounting format of a currency", true, " s='5'><v>1234.5</v>", "A", "", "", "QVPY148  ;" + account},
      {"a formula without its result", true, "><f>1+1</f><v>0</v>", "A", "", "", "QVPY148  ;" + account},
      {"_x0001_ in a name", true, " t='inlineStr'><is><t>GB01</t></is>", "GLOBAL_x0001_PARTS", "", "",
       "QVPY171  ;" + name},
      {"_x001F_ in a name", true, " t='inlineStr'><is><t>GB01</t></is>", "PARTS_x001F_GMBH", "", "",
       "QVPY171  ;" + name},
  };
  // The text's lines and the workbook's rows: number, account, name, bank, bank type.
  std::string text = GBK("收款人编号,收款人帐号,收款人名称及地址,收款行名称及地址,收款行类型") + "\r\n";
  auto inlineText = [](const std::string& column, const std::string& value) {
    return "<c r='" + column + "' t='inlineStr'><is><t>" + value + "</t></is></c>";
  };
  std::string sheet = "<row r='1'>" + inlineText("A1", "收款人编号") + inlineText("B1", "收款人帐号") +
                      inlineText("C1", "收款人名称及地址") + inlineText("D1", "收款行名称及地址") +
                      inlineText("E1", "收款行类型") + "</row>";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string row = std::to_string(i + 2);
    if (!cases[i].workbook) {
      text += "T" + row + "," + cases[i].accountCell + "," + cases[i].nameCell + ",BANK," + GBK("其他银行") + "\r\n";
      continue;
    }
    sheet += "<row r='" + row + "'>" + inlineText("A" + row, "W" + row) + "<c r='B" + row + "'" +
             cases[i].accountCell + "</c>" + inlineText("C" + row, cases[i].nameCell) + inlineText("D" + row, "BANK") +
             inlineText("E" + row, "其他银行") + "</row>";
  }
  const std::string textFile = (dir_ / "cells.txt").string(), workbook = (dir_ / "cells.xlsx").string();
  std::ofstream(textFile, std::ios::binary) << text;
  kst_test::WriteWorkbookXml(
      workbook, sheet, "",
      "<styleSheet><numFmts count='3'><numFmt numFmtId='164' formatCode='0_ '/>"
      "<numFmt numFmtId='165' formatCode='#,##0.00_ '/>"
      "<numFmt numFmtId='166' formatCode='_ * #,##0_ ;_ * -#,##0_ ;_ * &quot;-&quot;_ ;_ @_ '/></numFmts>"
      "<cellXfs count='6'><xf numFmtId='0'/><xf numFmtId='164'/><xf numFmtId='165'/><xf numFmtId='166'/>"
      "<xf numFmtId='43'/><xf numFmtId='44'/></cellXfs></styleSheet>",
      "<calcPr calcId='124519' fullCalcOnLoad='1'/>");
  SetBook({});
  ImportResult result = Import(textFile);
  const ImportResult fromWorkbook = Import(workbook);
  result.refused.insert(fromWorkbook.refused.begin(), fromWorkbook.refused.end());
  result.stored.insert(fromWorkbook.stored.begin(), fromWorkbook.stored.end());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string number = (c.workbook ? "W" : "T") + std::to_string(i + 2);
    const bool code = c.refused.compare(0, 4, "QVPY") == 0;
    EXPECT_EQ(result.refused.count(number) ? result.refused.at(number) : "", code ? Text(c.refused) : c.refused);
    if (!c.refused.empty()) {
      EXPECT_EQ(result.stored.count(number), 0u);
      if (!c.storedName.empty()) {
        EXPECT_EQ(result.reviewed.count(number) ? result.reviewed.at(number).GetValue("CRTNDR") : "", c.storedName)
            << "read as written";
      }
      continue;
    }
    ASSERT_EQ(result.stored.count(number), 1u);
    EXPECT_EQ(result.stored.at(number).GetValue("CRTACC"), c.storedAccount);
    EXPECT_EQ(result.stored.at(number).GetValue("CRTNDR"), c.storedName);
  }
}

// The editor and the import hold a payee to one rule: a text typed into
// the editor is taken as typed exactly when the same text in a file's row
// is imported as written, and both refuse it for the same rule: the
// editor's balloon at the field, the review naming the field's column.
TEST_F(PayeeFiles, TheEditorAndTheImportTakeTheSameTexts) {
  UseLanguage(936);
  const std::string line35(35, 'N');
  const std::string chinese28 = GBK("一二三四五六七八九十一二三四\r\n一二三四五六七八九十一二三四");
  const struct {
    const char* name;
    const char* field;  // CRTACC, CRTNDR or AGNNDR
    std::string text;
    const char* code;  // the rule refusing it; nullptr: taken as typed
  } cases[] = {
      {"every basic character", "CRTNDR", "WONG (HK) CO., LTD +852-1", nullptr},
      {"a Chinese name and address", "CRTNDR", GBK("陈大文\r\n香港中环德辅道中88号"), nullptr},
      {"full-width brackets", "CRTNDR", GBK("（香港）有限公司"), nullptr},
      {"four lines of 35 bytes", "AGNNDR", line35 + "\r\n" + line35 + "\r\n" + line35 + "\r\n" + line35, nullptr},
      {"28 Chinese characters", "CRTNDR", chinese28, nullptr},
      {"a quote", "CRTNDR", "ACME \"BEST\" LTD", "KST0064"},
      {"an equals sign", "CRTNDR", "A=B TRADING", "KST0064"},
      {"a semicolon", "CRTNDR", "CHAN; TAI MAN", "KST0064"},
      {"an apostrophe", "CRTNDR", "O'BRIEN", "KST0064"},
      {"a slash", "AGNNDR", "5/F BANK OF Y", "KST0064"},
      {"an ampersand", "AGNNDR", "BANK OF Y & Z", "KST0064"},
      {"the euro sign", "CRTNDR", "EUR\x80", "KST0064"},
      {"a DEL", "CRTNDR", "NAME\x7F", "KST0064"},
      {"29 Chinese characters", "CRTNDR", chinese28 + GBK("五"), "KST0109"},
      {"a line of 36 bytes", "CRTNDR", line35 + "N", "KST0100"},
      {"an account's basic characters", "CRTACC", "GB-12 (3)+4,5.6", nullptr},
      {"a hash in an account", "CRTACC", "004#512", "KST0105"},
      {"Chinese in an account", "CRTACC", GBK("帐号") + "1", "KST0105"},
  };
  auto control = [](const std::string& field) {
    return field == "CRTACC" ? "edReceiveAccount" : field == "CRTNDR" ? "redReceiverNameAddr" : "redCopreBankNameAddr";
  };
  // Typed: each payee otherwise of the basic characters, to a Hong Kong bank.
  std::vector<std::string> typed(std::size(cases));
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const std::string number = "E" + std::to_string(i);
      w.Click("btnAdd");
      TypeDetail(w, number, "004-512", "NEW PAYEE " + std::to_string(i));
      w.Choose("cbxRecBank", kHsbc + ", " + GBK("港币"));
      w.Type(control(cases[i].field), cases[i].text);
      const std::size_t balloons = kst::desktop::Balloons().size();
      w.Click("btnOK");
      if (kst::desktop::Balloons().size() > balloons) {
        const auto balloon = kst::desktop::Balloons().back();
        typed[i] = (balloon.control == control(cases[i].field) ? "" : balloon.control + ": ") + balloon.text;
        w.Click("btnCancel");
        continue;
      }
      const std::int32_t at = form.book.Find("CRTSQN", number);
      typed[i] = at < 0 ? "(neither taken nor refused)"
                 : form.book[at].GetValue(cases[i].field) == cases[i].text ? "(taken)"
                                                                           : "(changed)";
    }
    w.Click("btnExit");
  });
  // Imported: the same payees, of another bank, in a file.
  std::string text = GBK("收款人编号,收款人帐号,收款人名称及地址,收款行名称及地址,收款行代理行名称及地址,收款行类型") +
                     "\r\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    QVProperty row{{"CRTACC", "004-512"}, {"CRTNDR", "NEW PAYEE " + std::to_string(i)}, {"AGNNDR", ""}};
    row[cases[i].field] = cases[i].text;
    text += "I" + std::to_string(i) + "," + CSV::QuoteField(row["CRTACC"]) + "," + CSV::QuoteField(row["CRTNDR"]) +
            ",BANK," + CSV::QuoteField(row["AGNNDR"]) + "," + GBK("其他银行") + "\r\n";
  }
  const std::string file = (dir_ / "rule.txt").string();
  std::ofstream(file, std::ios::binary) << text;
  SetBook({});
  const ImportResult result = Import(file);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string number = "I" + std::to_string(i);
    const std::string imported =
        result.refused.count(number) ? result.refused.at(number)
        : result.stored.count(number) ? (result.stored.at(number).GetValue(c.field) == c.text ? "(taken)" : "(changed)")
                                      : "(neither taken nor refused)";
    EXPECT_EQ(typed[i], c.code ? Text(c.code) : "(taken)") << "typed";
    EXPECT_EQ(imported, c.code ? HKCommon::Unsendable(c.field, c.code) : "(taken)") << "imported";
    RecordProperty(c.name, imported);
  }
}

// Every row of a file is held to the rule a window sends a payee by, in
// each of its fields and for each bank type: a Hong Kong local bank line
// is judged as the window judges it once its currency is cut off, and the
// currency by those the window offers; a name and a bank may not be
// empty (but a payee within the bank has no bank); the editor's lengths
// hold. Through Open and through Add alike, each unsendable row reaches the
// review naming the field and the rule, and only the clean rows the book.
TEST_F(PayeeFiles, EveryRowOfEveryBankTypeIsHeldToTheWindowsRule) {
  UseLanguage(936);
  kst_client::kv::Data().SetIni("SYS:PROP:HOSTPARAM",
                                "[NCCRTCCY]\r\n21=" + GBK("港币") + "\r\n32=" + GBK("美元") + "\r\n");
  const std::string local = GBK("香港本地银行"), mainland = GBK("本行内地分行"), other = GBK("其他银行");
  const std::string hkd = ", " + GBK("港币");
  const std::string offered = std::string(HKCommon::kCurrencyNotOffered) + "  ;" + GBK("港币") + ", " + GBK("美元");
  const std::string tooLongNumber = std::string(HKCommon::kFieldTooLong) + "  ;10";
  const std::string tooLongAccount = std::string(HKCommon::kFieldTooLong) + "  ;140";
  const struct {
    const char* number;
    std::string account, name, bank, agent, type;
    const char* field;  // nullptr: a clean row, taken
    std::string rule;
  } cases[] = {
      {"L1", "004-1", "CLEAN LOCAL", kHsbc + hkd, "", local, nullptr, ""},
      {"L2", "004-2", "YEN", kHsbc + ", " + GBK("日元"), "", local, "C_BNKNDR", offered},
      {"L3", "004-3", "BITCOIN", kHsbc + ", " + GBK("比特币"), "", local, "C_BNKNDR", offered},
      {"L4", "004-4", "NO CURRENCY", "HSBC", "", local, "C_BNKNDR", offered},
      {"L5", "004-5", "QUOTE", "\"A=B\" BANK" + hkd, "", local, "C_BNKNDR", HKCommon::kRemitCharsetRefused},
      {"L6", "004-6", "A LONG BANK NAME", std::string(60, 'B') + hkd, "", local, nullptr, ""},
      {"L7", "004-7", "FIVE LINES", "B\r\nB\r\nB\r\nB\r\nB" + hkd, "", local, "C_BNKNDR", HKCommon::kRemitLinesCut},
      {"L8", "004-8", "DEL", "HSBC\x7F" + hkd, "", local, "C_BNKNDR", HKCommon::kRemitCharsetRefused},
      {"L9", "004-9", "NO BANK", ", " + GBK("港币"), "", local, "C_BNKNDR", HKCommon::kBankLineEmpty},
      {"M1", "755-1", "CLEAN MAINLAND", GBK("深圳分行"), "", mainland, nullptr, ""},
      {"M2", "755-2", "", GBK("深圳分行"), "", mainland, "CRTNDR", HKCommon::kFieldEmpty},
      {"M4", "755-4", "NO BRANCH", "", "", mainland, "C_BNKNDR", HKCommon::kBankLineEmpty},
      {"O1", "GB29-1", "CLEAN OTHER", "BANK OF X", "", other, nullptr, ""},
      {"O2", "60012345", "WITHIN THE BANK", "", "", other, nullptr, ""},
      {"O3", "6001234567", "NO BANK", "", "", other, "C_BNKNDR", HKCommon::kBankLineEmpty},
      {"O4", "60012345", "AGENT, NO BANK", "", "AGENT", other, "C_BNKNDR", HKCommon::kBankLineEmpty},
      {"O5", "GB29-5", "", "BANK OF X", "", other, "CRTNDR", HKCommon::kFieldEmpty},
      {"O6X45678901", "GB29-6", "ELEVEN BYTES", "BANK OF X", "", other, "CRTSQN", tooLongNumber},
      {"O7", std::string(141, '7'), "141 BYTES", "BANK OF X", "", other, "CRTACC", tooLongAccount},
      {"O8", "2.00001509200123E+017", "EXPONENT", "BANK OF X", "", other, "CRTACC", HKCommon::kExponentForm},
  };
  std::string text = GBK("收款人编号,收款人帐号,收款人名称及地址,收款行名称及地址,收款行代理行名称及地址,收款行类型") +
                     "\r\n";
  for (const auto& c : cases)
    text += std::string(c.number) + "," + CSV::QuoteField(c.account) + "," + CSV::QuoteField(c.name) + "," +
            CSV::QuoteField(c.bank) + "," + CSV::QuoteField(c.agent) + "," + c.type + "\r\n";
  const std::string file = (dir_ / "rule-of-every-type.txt").string();
  std::ofstream(file, std::ios::binary) << text;
  for (const char* button : {"btnOpen", "btnLoad"}) {
    SCOPED_TRACE(button);
    std::map<std::string, std::string> reviewed;
    kst::desktop::SetWindowScript("TImportRecvResultFrm", [&](WindowDriver& w) {
      w.AdvanceClock(50);
      for (const QVProperty& row : FormAs<TImportRecvResultFrm>(w).reviewRows)
        reviewed[row.GetValue("CRTSQN")] = row.GetValue("ERRMSG");
      w.Click("btnExit");
    });
    std::vector<std::string> book;
    RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
      kst::desktop::ChooseFile(file);
      w.Click(button);
      for (std::size_t i = 0; i < form.book.size(); ++i) book.push_back(form.book[i].GetValue("CRTSQN"));
      w.AnswerBox(IDNO);
      w.Click("btnExit");
    });
    std::map<std::string, std::string> expected;
    std::vector<std::string> clean;
    if (std::string(button) == "btnLoad") clean = {"ZRK0000001", "ZRK0000002", "ZRK0000004", "ZRK0000007"};
    for (const auto& c : cases) {
      if (c.field == nullptr) clean.push_back(c.number);
      else expected[c.number] = HKCommon::Unsendable(c.field, c.rule);
    }
    EXPECT_EQ(reviewed, expected);
    EXPECT_EQ(book, clean);
    for (const auto& [number, reason] : reviewed) RecordProperty(number, reason);
  }
}

// A private-use code of the clerk's own code page (Big5-HKSCS's 㗎 9DEE,
// 嘢 9DCF and 𨋢 9DF2 under 950, a GBK user-defined code AAA1 under 936)
// sends its row to the review naming it by its place and code, and so
// does a character the code page cannot hold (𠮷 in a UTF-8 file, 936).
TEST_F(PayeeFiles, APrivateUseCodeOrACharacterWithoutACodeIsReviewedNamingIt) {
  auto file = [&](const std::string& name, const std::string& titles, const std::vector<std::string>& names,
                  const std::string& type) {
    std::string text = titles + "\r\n";
    for (std::size_t i = 0; i < names.size(); ++i)
      text += "C" + std::to_string(i + 1) + ",0045" + std::to_string(i) + "," + names[i] + ",BANK OF X,," + type + "\r\n";
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  const std::string gbkTitles =
      GBK("收款人编号,收款人帐号,收款人名称及地址,收款行名称及地址,收款行代理行名称及地址,收款行类型");
  const std::string big5Titles =
      BIG5("收款人編號,收款人帳號,收款人名稱及地址,收款行名稱及地址,收款行代理行名稱及地址,收款行類型");
  // Private-use codes of the clerk's own code page, and a character the
  // code page has none for.
  const struct {
    const char* name;
    int charset;
    std::string titles, payee, type;
    bool utf8;
    const char* code;
    const char* character;
  } codes[] = {
      {"HKSCS 㗎 under 950", 950, big5Titles, BIG5("陳") + "\x9D\xEE" + BIG5("記"), BIG5("其他銀行"), false, "KSTR007", "U+ECD0"},
      {"HKSCS 嘢 under 950", 950, big5Titles, "\x9D\xCF", BIG5("其他銀行"), false, "KSTR007", "U+ECB1"},
      {"HKSCS 𨋢 under 950", 950, big5Titles, BIG5("升降") + "\x9D\xF2", BIG5("其他銀行"), false, "KSTR007", "U+ECD4"},
      {"a GBK user-defined code under 936", 936, gbkTitles, GBK("陈") + "\xAA\xA1", GBK("其他银行"), false, "KSTR007",
       "U+E000"},
      {"𠮷 in UTF-8 under 936", 936, "\xEF\xBB\xBF" + ToUtf8(gbkTitles), "\xE9\x99\x88\xF0\xA0\xAE\xB7",
       ToUtf8(GBK("其他银行")), true, "QVPY146", "U+20BB7"},
  };
  for (const auto& c : codes) {
    SCOPED_TRACE(c.name);
    UseLanguage(c.charset);
    SetBook({});
    const std::string path = file("codes.txt", c.titles, {"CLEAN", c.payee}, c.type);
    const ImportResult result = Import(path);
    const std::string place = std::string(c.character) == "U+ECB1" ? "1" : std::string(c.character) == "U+ECD4" ? "3" : "2";
    EXPECT_EQ(result.refused, (std::map<std::string, std::string>{
                                  {"C2", Common::GetMessageText(c.code, {Title(2), place, c.character}, true)}}));
    EXPECT_EQ(result.stored.count("C1"), 1u);
    if (!result.refused.empty()) RecordProperty(c.name, result.refused.begin()->second);
  }
}

// A workbook showing its second sheet: the clerk is told that sheet was
// read, in the review's heading and, once the book takes the rows, on the
// editor's status line; a text file's import names no sheet.
TEST_F(PayeeFiles, AWorkbooksImportNamesTheSheetItShowsToTheClerk) {
  UseLanguage(936);
  auto text = [](const std::string& at, const std::string& v) {
    return "<c r='" + at + "' t='inlineStr'><is><t>" + v + "</t></is></c>";
  };
  std::string list = "<row r='1'>";
  const char* titles[] = {"收款人编号", "收款人帐号", "收款人名称及地址", "收款行名称及地址", "收款行类型"};
  for (int c = 0; c < 5; ++c) list += text(std::string(1, char('A' + c)) + "1", titles[c]);
  list += "</row>";
  const char* rows[][5] = {{"S1", "GB01", "SHOWN ONE", "BANK", "其他银行"},
                           {"S2", "GB02", "SHOWN \"TWO\"", "BANK", "其他银行"}};
  for (int r = 0; r < 2; ++r) {
    const std::string at = std::to_string(r + 2);
    list += "<row r='" + at + "'>";
    for (int c = 0; c < 5; ++c) list += text(std::string(1, char('A' + c)) + at, rows[r][c]);
    list += "</row>";
  }
  const std::string file = (dir_ / "shown.xlsx").string();
  std::ofstream(file, std::ios::binary) << kst_test::ZipParts(
      {{"xl/workbook.xml",
        "<workbook xmlns:r='r'><bookViews><workbookView activeTab='1'/></bookViews><sheets><sheet name='Notes' "
        "r:id='rId1'/><sheet name='Payees 2026' r:id='rId2'/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id='rId1' Target='worksheets/sheet1.xml'/><Relationship Id='rId2' "
        "Target='worksheets/sheet2.xml'/></Relationships>"},
       {"xl/worksheets/sheet1.xml",
        "<worksheet><sheetData><row r='1'>" + text("A1", "NOT THE LIST") + "</row></sheetData></worksheet>"},
       {"xl/worksheets/sheet2.xml", "<worksheet><sheetData>" + list + "</sheetData></worksheet>"}});
  const std::string textFile = (dir_ / "plain.txt").string();
  std::ofstream(textFile, std::ios::binary)
      << GBK("收款人编号,收款人帐号,收款人名称及地址,收款行名称及地址,收款行类型\r\nT1,GB03,PLAIN,BANK,其他银行\r\n");
  SetBook({});
  std::vector<std::string> headings;
  kst::desktop::SetWindowScript("TImportRecvResultFrm", [&](WindowDriver& w) {
    w.AdvanceClock(50);
    headings.push_back(FormAs<TImportRecvResultFrm>(w).BaseLb->Caption());
    w.Click("btnExit");
  });
  std::vector<std::string> statuses;
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
    kst::desktop::ChooseFile(file);
    w.Click("btnLoad");
    statuses.push_back(form.StatusBar->SimpleText());
    EXPECT_EQ(form.book.size(), 1u) << "the shown sheet's clean row";
    kst::desktop::ChooseFile(textFile);
    w.Click("btnLoad");
    statuses.push_back(form.StatusBar->SimpleText());
    EXPECT_EQ(form.book.size(), 2u);
    w.Click("btnSave");
    w.Click("btnExit");
  });
  EXPECT_EQ(headings, std::vector<std::string>{GBK("以下是导入收方信息出错情况") + Text("QVPY198  ;Payees 2026")}) << "its refused row";
  EXPECT_EQ(statuses, (std::vector<std::string>{Text("QVPY199  ;Payees 2026"), ""}));
}

// Excel's own text forms, and blanks a user types after a title, are
// read as Excel writes them, every name as written: tab-separated text
// (the "文本文件(制表符分隔)" Excel saves, in GBK or Big5; an empty cell
// keeps its place), a semicolon-separated file, titles ending in a
// full-width blank (U+3000) or a no-break space (U+00A0), in a text and in
// a workbook alike, and rows of separators alone (",,,,,", as Excel writes
// an empty row) between the rows. A name holding a semicolon in a
// tab-separated file is read as written, whole, and goes to the review:
// no remittance sends a semicolon.
TEST_F(PayeeFiles, ExcelsTextFormsAreReadAsExcelWritesThem) {
  using Row = std::vector<std::u16string>;
  const Row simplified = {
      u"收款人编号", u"收款人帐号", u"收款人名称及地址", u"收款行名称及地址", u"收款行代理行名称及地址", u"收款行类型"};
  const Row traditional = {
      u"收款人編號", u"收款人帳號", u"收款人名稱及地址", u"收款行名稱及地址", u"收款行代理行名稱及地址", u"收款行類型"};
  const struct {
    const char* name;
    int charset;
    const char* file;
    UINT written;              // the text's encoding (CP_UTF8: with its byte-order mark)
    std::u16string separator;  // a text's
    std::u16string titleEnd;   // after each title
    std::u16string between;    // a line between the rows
    std::u16string names[2];
  } cases[] = {
      {"tab-separated GBK", 936, "tabs.txt", 936, u"\t", u"", u"", {u"CHAN, TAI MAN", u"肖小梅"}},
      {"tab-separated Big5", 950, "tabs.txt", 950, u"\t", u"", u"", {u"CHAN; TAI MAN", u"鄭國華"}},
      {"semicolon-separated", 936, "semi.csv", 936, u";", u"", u";;;;;", {u"CHAN, TAI MAN", u"谢小梅"}},
      {"a full-width blank after the titles", 936, "wide.txt", 936, u",", u"\u3000", u"", {u"陈大文", u"李小明"}},
      {"a no-break space after the titles", 936, "nbsp.txt", CP_UTF8, u",", u"\u00A0", u"", {u"陈大文", u"李小明"}},
      {"rows of commas", 936, "commas.csv", 936, u",", u"", u",,,,,", {u"陈大文", u"李小明"}},
      {"rows of tabs", 950, "tabrows.txt", 950, u"\t", u"", u"\t\t\t\t\t", {u"陳大文", u"李小明"}},
      {"a workbook: a full-width blank after the titles", 936, "wide.xlsx", 0, u"", u"\u3000", u"", {u"陈大文", u"李小明"}},
      {"a workbook: a no-break space after the titles", 950, "nbsp.xlsx", 0, u"", u"\u00A0", u"", {u"陳大文", u"李小明"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseLanguage(c.charset);
    SetBook({});
    std::vector<Row> rows{c.charset == 950 ? traditional : simplified};
    for (std::u16string& title : rows[0]) title += c.titleEnd;
    for (int i = 0; i < 2; ++i)
      rows.push_back({u"F" + std::u16string(1, char16_t(u'1' + i)), u"GB0" + std::u16string(1, char16_t(u'1' + i)),
                      c.names[i], u"BANK", u"", c.charset == 950 ? u"其他銀行" : u"其他银行"});
    const std::string file = (dir_ / c.file).string();
    if (c.written == 0) {
      std::string error;
      std::vector<std::vector<kst_test::WorkbookCell>> cells;
      for (const Row& row : rows) cells.emplace_back(row.begin(), row.end());
      ASSERT_TRUE(kst_test::WriteWorkbook(file, cells, error)) << error;
    } else {
      std::u16string text;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t k = 0; k < rows[r].size(); ++k) text += (k ? c.separator : u"") + rows[r][k];
        text += u"\r\n";
        if (r > 0 && !c.between.empty()) text += c.between + u"\r\n";
      }
      std::ofstream(file, std::ios::binary)
          << (c.written == CP_UTF8 ? "\xEF\xBB\xBF" : "") + kst::win32::FromWide(c.written, text);
    }
    const ImportResult result = Import(file);
    for (int i = 0; i < 2; ++i) {
      const std::string number = "F" + std::to_string(i + 1);
      if (c.names[i].find(u';') != std::u16string::npos) {
        EXPECT_EQ(result.refused.count(number) ? result.refused.at(number) : "(stored)",
                  HKCommon::Unsendable("CRTNDR", HKCommon::kRemitCharsetRefused));
        EXPECT_EQ(result.reviewed.count(number) ? result.reviewed.at(number).GetValue("CRTNDR") : "",
                  kst::win32::FromWide(CP_ACP, c.names[i]))
            << "read as written";
        continue;
      }
      EXPECT_EQ(result.refused.count(number), 0u) << (result.refused.count(number) ? result.refused.at(number) : "");
      ASSERT_EQ(result.stored.count(number), 1u) << number;
      EXPECT_EQ(result.stored.at(number).GetValue("CRTNDR"), kst::win32::FromWide(CP_ACP, c.names[i]));
      EXPECT_EQ(result.stored.at(number).GetValue("CRTACC"), "GB0" + std::to_string(i + 1));
      EXPECT_EQ(result.stored.at(number).GetValue("AGNNDR"), "") << "an empty cell in its place";
    }
  }
}

// A row whose two cells do not read as they are (a payee number with a
// character the code page has no form for, an account of sixteen digits)
// is refused naming the first.
TEST_F(PayeeFiles, ARowWithTwoCellsThatDoNotReadAsTheyAreIsRefusedForTheFirst) {
  const std::string file = (dir_ / "two.xlsx").string();
  std::string error;
  ASSERT_TRUE(
      kst_test::WriteWorkbook(file,
                              {{u"收款人编号", u"收款人帐号", u"收款人名称及地址", u"收款行名称及地址", u"收款行类型"},
                               {u"N\U0001F600", 1234567890123456.0, u"NAME", u"B", u"其他银行"}},
                              error))
      << error;
  const ImportResult result = Import(file);
  EXPECT_EQ(result.refused, (std::map<std::string, std::string>{
                                {"N?", Common::GetMessageText("QVPY146", {GBK("收款人编号"), "2", "U+1F600"}, true)}}));
}

// Lines of a text file under the run's titles, in the file's encoding:
// bytes the code page cannot read refuse their row naming its line, also
// where taking the quotes away would leave a character ("81" before a
// quote, which GBK would pair with the letter after it; a lone 80, which
// Big5 does not define); a file with the UTF-8 byte-order mark, or whose
// titles are UTF-8, is read as UTF-8 (also where its bytes read as GBK
// too: "陈大" in UTF-8 is "闄堝ぇ" in GBK); a NUL refuses its row wherever
// it stands, the line's end included; the line loses only what is a blank
// in the run's code page ("﹛", A1 A1 under 950, is a character).
TEST_F(PayeeFiles, ATextFilesLinesReachTheBookAsWrittenOrAreRefused) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string utf8Other = "\xE5\x85\xB6\xE4\xBB\x96\xE9\x93\xB6\xE8\xA1\x8C";  // 其他银行
  // The file's bytes: in the run's code page, or UTF-8 with its mark or without.
  enum Written { kCodePage, kUtf8, kUtf8Marked };
  const struct {
    const char* name;
    int charset;
    Written written;
    std::string payee;    // the name, the line's last cell
    std::string stored;   // as the book (or, for a row no remittance sends, the review) holds it, or
    std::string refused;  // the review's reason, as its code ("%name": the name's characters; "%unkept": a NUL;
                          // "%unsendable": a character no remittance sends)
  } cases[] = {
      {"81 20 under 936", 936, kCodePage, "A\x81 B", "", "QVPY150  ;2"},
      {"a lone FF under 936", 936, kCodePage, "A\xFF", "", "QVPY150  ;2"},
      {"a trailing 81 under 936", 936, kCodePage, "AB\x81", "", "QVPY150  ;2"},
      {"81 before a quote under 936", 936, kCodePage, "NAME\x81\"X\"", "", "QVPY150  ;2"},
      {"81 before a quote under 950", 950, kCodePage, "NAME\x81\"X\"", "", "QVPY150  ;2"},
      {"a lone 80 under 950", 950, kCodePage, "NAME\x80", "", "QVPY150  ;2"},
      {"80 (the euro) under 936", 936, kCodePage, "EUR\x80", GBK("EUR€"), "%unsendable"},
      {"UTF-8 without its mark", 936, kUtf8, "\xE9\x99\x88\xE5\xA4\xA7\xE6\x96\x87", GBK("陈大文"), ""},
      {"UTF-8 without its mark that GBK reads too", 936, kUtf8, "\xE9\x99\x88\xE5\xA4\xA7", GBK("陈大"), ""},
      {"UTF-8 without its mark under 950", 950, kUtf8, "\xE9\x99\xB3\xE5\xA4\xA7", BIG5("陳大"), ""},
      {"UTF-8 without its mark the code page cannot hold", 936, kUtf8, "EMOJI \xF0\x9F\x98\x80", "", "%name"},
      {"UTF-8 with its mark", 936, kUtf8Marked, "\xE9\x99\x88\xE5\xA4\xA7\xE6\x96\x87\xE3\x80\x80", GBK("陈大文"), ""},
      {"UTF-8 the code page cannot hold", 936, kUtf8Marked, "EMOJI \xF0\x9F\x98\x80", "", "%name"},
      {"a NUL ending the line", 936, kCodePage, std::string("NAME\0", 5), "", "%unkept"},
      {"a NUL inside", 936, kCodePage, std::string("NA\0ME", 5), "", "%unkept"},
      {"a full-width blank under 936", 936, kCodePage, GBK("陈大文　"), GBK("陈大文"), ""},
      {"\"﹛\" under 950", 950, kCodePage, BIG5("陳大文﹛"), BIG5("陳大文﹛"), ""},
      {"a full-width blank under 950", 950, kCodePage, BIG5("陳大文　"), BIG5("陳大文"), ""},
  };
  std::map<int, std::vector<std::string>> titles;
  for (const int charset : {936, 950}) {
    UseLanguage(charset);
    titles[charset] = Titles();
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseLanguage(c.charset);
    SetBook({});
    const std::vector<std::string>& own = titles[c.charset];
    // The run's titles, of number, account, bank, bank type and name.
    std::string line;
    for (const int column : {0, 1, 3, 5, 2}) {
      const std::string title = c.written == kCodePage ? own[column] : ToUtf8(own[column]);
      line += (line.empty() ? "" : ",") + title;
    }
    const std::string other = c.written == kUtf8         ? "Other bank"
                              : c.written == kUtf8Marked ? utf8Other
                              : c.charset == 950         ? BIG5("其他銀行")
                                                         : GBK("其他银行");
    const std::string file = (dir_ / "lines.txt").string();
    std::ofstream(file, std::ios::binary)
        << (c.written == kUtf8Marked ? mark : "") + line + "\r\n" + "T1,GB1,BANK," + other + "," + c.payee + "\r\n";
    const ImportResult result = Import(file);
    if (!c.refused.empty()) {
      const std::string reason = c.refused == "%name"         ? Text("QVPY146  ;" + own[2])
                                 : c.refused == "%unkept"     ? Text("QVPY140  ;" + Text("KST0089"))
                                 : c.refused == "%unsendable" ? HKCommon::Unsendable("CRTNDR", HKCommon::kRemitCharsetRefused)
                                                              : Text(c.refused);
      EXPECT_EQ(CharacterLeftOut(result.refused), CharacterLeftOut(std::map<std::string, std::string>{{"T1", reason}}));
      EXPECT_EQ(result.stored.count("T1"), 0u);
      if (!c.stored.empty()) {
        EXPECT_EQ(result.reviewed.count("T1") ? result.reviewed.at("T1").GetValue("CRTNDR") : "", c.stored)
            << "read as written";
      }
    } else {
      EXPECT_TRUE(result.refused.empty());
      EXPECT_EQ(result.stored.count("T1") ? result.stored.at("T1").GetValue("CRTNDR") : "(refused)", c.stored);
    }
  }
}

// A text whose titles are ASCII (an English export of an earlier version,
// a file of another program) is read in the encoding its rows tell: the
// user's code page unless another reading is clearly better, never as the
// UTF-8 letters GBK bytes make ("谢小梅" is "лС÷" in UTF-8) nor as rarer
// characters in Big5; a name the code page cannot hold goes to the review.
// A file that reads as two equally plausible Chinese texts is shown to the
// clerk, both readings of the lines where they part, who may cancel.
TEST_F(PayeeFiles, ATextWithEnglishTitlesIsReadInTheEncodingItsRowsTellOrIsRefused) {
  const std::string titles = "Payee No.,Account,Name and address,Receiving bank,Correspondent bank,Bank type\r\n";
  const std::u16string second = u"E02,A02,上海申江有限公司,深圳分行,,Other bank\r\n";
  const struct {
    const char* name;
    UINT written;         // the file's code page
    std::u16string rows;  // below the titles
  } files[] = {
      {"xie", 936,
       u"E01,A01,谢小梅,BANK,,Other bank\r\nE02,A02,肖小梅,BANK,,Other bank\r\nE03,A03,叶志强,BANK,,Other bank\r\n"},
      {"shenzhen", 936, u"E01,A01,深圳华南贸易有限公司,BANK,,Other bank\r\n"},
      {"book", 936, u"E01,A01,\"陈大文\r\n香港湾仔告士打道128号\r\n祥丰大厦15楼\",BANK,,Other bank\r\n" + second},
      {"big5 book", 950, u"E01,A01,\"陳大文\r\n香港灣仔告士打道128號\r\n祥豐大廈15樓\",BANK,,Other bank\r\n" + second},
      // "誓鱬" in UTF-8 is "瑾撻爆" in GBK, and no Big5.
      {"tie", CP_UTF8, u"E01,A01,誓鱬,BANK,,Other bank\r\n"},
  };
  for (const auto& f : files)
    std::ofstream(dir_ / (std::string(f.name) + ".txt"), std::ios::binary)
        << titles + kst::win32::FromWide(f.written, f.rows);
  const struct {
    const char* file;
    int charset;
    std::string refused;                           // the code and arguments of the refusal, or
    std::map<std::string, std::u16string> stored;  // each payee's name as the book holds it,
    std::vector<std::string> review;               // and the payees refused for their names
  } cases[] = {
      {"xie", 936, "", {{"E01", u"谢小梅"}, {"E02", u"肖小梅"}, {"E03", u"叶志强"}}, {}},
      {"xie", 437, "", {{"E01", u"谢小梅"}, {"E02", u"肖小梅"}, {"E03", u"叶志强"}}, {}},
      {"xie", 950, "", {{"E02", u"肖小梅"}}, {"E01", "E03"}},
      {"shenzhen", 936, "", {{"E01", u"深圳华南贸易有限公司"}}, {}},
      {"shenzhen", 437, "", {{"E01", u"深圳华南贸易有限公司"}}, {}},
      {"shenzhen", 950, "", {}, {"E01"}},
      {"book", 936, "", {{"E01", u"陈大文\r\n香港湾仔告士打道128号\r\n祥丰大厦15楼"}, {"E02", u"上海申江有限公司"}}, {}},
      {"book", 437, "", {{"E01", u"陈大文\r\n香港湾仔告士打道128号\r\n祥丰大厦15楼"}, {"E02", u"上海申江有限公司"}}, {}},
      {"book", 950, "", {{"E02", u"上海申江有限公司"}}, {"E01"}},
      {"big5 book", 936, "", {{"E01", u"陳大文\r\n香港灣仔告士打道128號\r\n祥豐大廈15樓"}, {"E02", u"上海申江有限公司"}}, {}},
      {"big5 book", 950, "", {{"E01", u"陳大文\r\n香港灣仔告士打道128號\r\n祥豐大廈15樓"}, {"E02", u"上海申江有限公司"}}, {}},
      {"tie", 936, "", {{"E01", u"瑾撻爆"}}, {}},
      // The readings from the cell where they part; "鱬", which Big5 lacks,
      // as "??".
      // The clerk is asked which reading (the question's text is the file
      // tool's test's), cancels, and nothing is imported.
      {"tie", 950, "QVPY122", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " under " + std::to_string(c.charset));
    UseLanguage(c.charset);
    SetBook({});
    kst::desktop::ClearRecord();
    if (!c.refused.empty()) kst::desktop::AnswerBox(IDCANCEL);
    const ImportResult result = Import((dir_ / (std::string(c.file) + ".txt")).string());
    if (!c.refused.empty()) {
      const std::vector<std::string> boxes = kst::desktop::MessageBoxTexts();
      EXPECT_NE(std::find(boxes.begin(), boxes.end(), Text(c.refused)), boxes.end()) << testing::PrintToString(boxes);
      EXPECT_TRUE(result.refused.empty());
      EXPECT_TRUE(result.stored.empty());
      continue;
    }
    std::map<std::string, std::string> stored, expected, review, expectedReview;
    for (const auto& [number, payee] : result.stored) stored[number] = payee.GetValue("CRTNDR");
    for (const auto& [number, name] : c.stored) expected[number] = kst::win32::FromWide(CP_ACP, name);
    review = result.refused;
    for (const std::string& number : c.review) expectedReview[number] = Text("QVPY146  ;" + Title(2));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(CharacterLeftOut(review), CharacterLeftOut(expectedReview));
  }
}

// Payee files as clerks make them (tests/payee_lists.h, fixed seeds), each
// added under every language setting whose user may have it: every payee
// reaches the book with its name and address, account and bank as
// written; one whose text the code page cannot hold is refused in the
// review for the first such column; none is changed.
TEST_F(PayeeFiles, PayeeFilesAsClerksMakeThemReachTheBookAsWritten) {
  using kst_test::Script;
  struct File {
    std::string name;
    std::string bytes;
    std::vector<kst_test::PayeeLine> lines;
    std::vector<int> charsets;
  };
  std::vector<File> files;
  kst_test::PayeeLists lists(72);
  const std::vector<std::u16string>& english = kst_test::kEnglishPayeeTitles;
  for (const std::size_t payees : {1, 2, 5, 10, 25, 50}) {
    auto gbk = lists.List(Script::kSimplified, payees);
    files.push_back({"GBK, " + std::to_string(payees), kst_test::PayeeFileText(english, 936, gbk, 936), gbk, {936, 437}});
    auto big5 = lists.List(Script::kTraditional, payees);
    files.push_back(
        {"Big5, " + std::to_string(payees), kst_test::PayeeFileText(english, 950, big5, 950), big5, {950, 936, 437}});
  }
  auto simplified = lists.List(Script::kSimplified, 10), traditional = lists.List(Script::kTraditional, 10);
  files.push_back({"UTF-8 without its mark, simplified", kst_test::PayeeFileText(english, CP_UTF8, simplified, CP_UTF8),
                   simplified, {936, 437}});
  files.push_back({"UTF-8 without its mark, traditional",
                   kst_test::PayeeFileText(english, CP_UTF8, traditional, CP_UTF8), traditional, {950, 936, 437}});
  // The previous version's text export under 950: simplified titles in GBK
  // over the rows in Big5.
  auto exported = lists.List(Script::kTraditional, 6);
  for (const auto& [line, name] : std::vector<std::pair<std::size_t, std::u16string>>{
           {0, u"鄭國華"}, {1, u"周杰"}, {2, u"胡靜"}, {3, u"李小明"}})
    exported[line].nameAndAddress = name;
  files.push_back({"the previous version's export under 950",
                   kst_test::PayeeFileText(kst_test::kSimplifiedPayeeTitles, 936, exported, 950), exported,
                   {950, 936, 437}});
  // Its English export: GBK without a mark, English bank types.
  auto book = lists.List(Script::kSimplified, 2);
  book.push_back({u"P0003", u"004512838", u"CHAN TAI MAN", u"HSBC", u"", u""});
  for (kst_test::PayeeLine& line : book) line.bankType = u"Other bank";
  files.push_back({"the previous version's English export", kst_test::PayeeFileText(english, 936, book, 936), book,
                   {936, 437, 950}});
  // Excel's "Unicode text" and its byte order's other form.
  files.push_back({"UTF-16LE", kst_test::Utf16WithMark(kst_test::PayeeFileText(english, CP_UTF8, traditional, CP_UTF8),
                                                       false),
                   traditional, {936, 950, 437}});
  files.push_back({"UTF-16BE", kst_test::Utf16WithMark(kst_test::PayeeFileText(english, CP_UTF8, simplified, CP_UTF8),
                                                       true),
                   simplified, {936, 950, 437}});
  auto tabbed = lists.List(Script::kSimplified, 10, u"T");
  files.push_back({"GBK, tab-separated", kst_test::PayeeFileText(english, 936, tabbed, 936, u'\t'), tabbed, {936, 437}});
  files.push_back({"UTF-16LE, tab-separated",
                   kst_test::Utf16WithMark(kst_test::PayeeFileText(english, CP_UTF8, traditional, CP_UTF8, u'\t'), false),
                   traditional, {936, 950, 437}});
  auto semicolons = lists.List(Script::kTraditional, 10, u"S");
  files.push_back({"Big5, semicolon-separated", kst_test::PayeeFileText(english, 950, semicolons, 950, u';'), semicolons,
                   {950, 936, 437}});
  {
    std::vector<std::u16string> spaced = english;
    for (std::u16string& title : spaced) title += u"\u3000";
    auto withEmpty = lists.List(Script::kSimplified, 5, u"E");
    std::string text = kst_test::PayeeFileText(spaced, 936, withEmpty, 936);
    text.insert(text.find("\r\n") + 2, ",,,,,\r\n");
    text += ",,,,,\r\n";
    files.push_back({"titles ending in U+3000, rows of separators", text, withEmpty, {936, 437}});
  }

  for (const File& file : files) {
    const std::string path = (dir_ / "clerk.txt").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file.bytes;
    for (const int charset : file.charsets) {
      SCOPED_TRACE(file.name + " under " + std::to_string(charset));
      UseLanguage(charset);
      SetBook({});
      kst::desktop::ClearRecord();
      const ImportResult result = Import(path);
      std::map<std::string, std::string> stored, expected, review, expectedReview;
      for (const auto& [number, payee] : result.stored)
        stored[number] = payee.GetValue("CRTACC") + "|" + payee.GetValue("CRTNDR") + "|" + payee.GetValue("C_BNKNDR");
      for (const kst_test::PayeeLine& line : file.lines) {
        const std::string number = kst::win32::FromWide(CP_ACP, line.number);
        std::string row;
        const std::u16string* cells[] = {&line.account, &line.nameAndAddress, &line.bank};
        const int columns[] = {1, 2, 3};
        for (int i = 0; i < 3; ++i) {
          const std::string own = kst::win32::FromWide(CP_ACP, *cells[i]);
          if (kst::win32::ToWide(CP_ACP, own) != *cells[i]) {
            expectedReview[number] = Text("QVPY146  ;" + Title(columns[i]));
            break;
          }
          row += (i == 0 ? "" : "|") + own;
        }
        // A name and address no remittance sends goes to the review, naming
        // the field and the rule.
        if (QVString rule; !expectedReview.count(number) &&
                           !HKCommon::UnsendableField({{"CRTACC", "1"},
                                                       {"CRTNDR", kst::win32::FromWide(CP_ACP, line.nameAndAddress)},
                                                       {"C_BNKNDR", "B"},
                                                       {"BNKTYP", HKCommon::kOtherBankType}},
                                                      rule)
                                .empty())
          expectedReview[number] = HKCommon::Unsendable("CRTNDR", rule);
        if (!expectedReview.count(number)) expected[number] = row;
      }
      EXPECT_EQ(stored, expected);
      EXPECT_EQ(CharacterLeftOut(result.refused), CharacterLeftOut(expectedReview));
    }
  }
}

// Every title of a payee file is one the book knows, in one of the three
// languages, or the file is refused naming the title, its column and the
// titles it may have (a title in another case, a name or bank type title
// of the file's own, a column of its own, the review's reason); so is a
// field's second column, and a value in a column without a title, by its
// row and column. Nothing of the file reaches the book.
TEST_F(PayeeFiles, AColumnTheBookDoesNotKnowRefusesTheFile) {
  using Rows = std::vector<std::vector<std::u16string>>;
  const std::vector<std::u16string> english = {
      u"Payee No.", u"Account", u"Name and address", u"Receiving bank", u"Correspondent bank", u"Bank type"};
  const std::vector<std::u16string> simplified = {
      u"收款人编号", u"收款人帐号", u"收款人名称及地址", u"收款行名称及地址", u"收款行代理行名称及地址", u"收款行类型"};
  const std::vector<std::u16string> traditional = {
      u"收款人編號", u"收款人帳號", u"收款人名稱及地址", u"收款行名稱及地址", u"收款行代理行名稱及地址", u"收款行類型"};
  auto with = [](std::vector<std::u16string> titles, std::size_t column, const std::u16string& title) {
    if (column < titles.size()) {
      titles[column] = title;
    } else {
      titles.push_back(title);
    }
    return titles;
  };
  const std::vector<std::u16string> row = {u"H1", u"ACCH1", u"NAME", u"BANK", u"", u"其他银行"};
  const std::vector<std::u16string> englishRow = {u"E11", u"A11", u"CHAN TAI MAN", u"HSBC", u"", u"Other bank"};
  const struct {
    const char* name;
    int charset;
    const char* file;
    Rows rows;
    std::string told;  // the code and its arguments; "%titles" the run's titles
  } cases[] = {
      {"English titles in another case",
       437,
       "case.txt",
       {{u"Payee No.", u"Account", u"Name and Address", u"Receiving Bank", u"Correspondent bank", u"Bank type"},
        englishRow},
       "QVPY160  ;3 ;Name and Address ;%titles"},
      {"a name title of the file's own",
       936,
       "name.txt",
       {with(simplified, 2, u"收款人名称和地址"), row},
       "QVPY160  ;3 ;" + GBK("收款人名称和地址") + " ;%titles"},
      {"a name title of the workbook's own",
       936,
       "name.xlsx",
       {with(simplified, 2, u"收款人名称和地址"), row},
       "QVPY160  ;C ;" + GBK("收款人名称和地址") + " ;%titles"},
      {"a bank type title of the file's own",
       936,
       "type.txt",
       {with(simplified, 5, u"收款行类别"), row},
       "QVPY160  ;6 ;" + GBK("收款行类别") + " ;%titles"},
      {"a column of the workbook's own",
       950,
       "note.xlsx",
       {with(traditional, 6, u"備註"), {u"H1", u"ACC", u"N", u"B", u"", u"其他銀行", u"X"}},
       "QVPY160  ;G ;" + BIG5("備註") + " ;%titles"},
      {"the review's reason",
       437,
       "reason.txt",
       {with(english, 6, u"ERRMSG"), englishRow},
       "QVPY160  ;7 ;ERRMSG ;%titles"},
      {"an account's second column",
       950,
       "twice.txt",
       {with(traditional, 6, u"收款人帳號"), row},
       "QVPY161  ;2 ;7 ;" + BIG5("收款人帳號")},
      {"a seventh cell on a line", 936, "seventh.txt", {simplified, with(row, 6, u"MORE")}, "QVPY162  ;2 ;7"},
      {"a value under an empty title",
       437,
       "empty.xlsx",
       {with(english, 6, u""), with(englishRow, 6, u"MORE")},
       "QVPY162  ;2 ;G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseLanguage(c.charset);
    SetBook({kHsbcHkd, kBocUsd, kShenzhen, kLondon});
    const std::string file = (dir_ / c.file).string();
    if (std::string_view(c.file).ends_with(".txt")) {
      QVStringVector2D table;
      for (const auto& cells : c.rows) {
        table.emplace_back();
        for (const std::u16string& cell : cells) table.back().push_back(kst::win32::FromWide(CP_ACP, cell));
      }
      QVString text;
      CSV::ToText(table, text);
      std::ofstream(file, std::ios::binary) << text;
    } else {
      std::vector<std::vector<kst_test::WorkbookCell>> cells;
      for (const auto& cellsOfRow : c.rows) cells.emplace_back(cellsOfRow.begin(), cellsOfRow.end());
      std::string error;
      ASSERT_TRUE(kst_test::WriteWorkbook(file, cells, error)) << error;
    }
    std::string titles;
    for (const std::string& title : Titles()) titles += (titles.empty() ? "" : ", ") + title;
    std::string told = c.told;
    if (const std::size_t at = told.find("%titles"); at != std::string::npos) told.replace(at, 7, titles);
    kst::desktop::ClearRecord();
    RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
      const QVPropertyVector before = form.book;
      kst::desktop::ChooseFile(file);
      w.Click("btnOpen");
      EXPECT_EQ(form.book, before);
      EXPECT_FALSE(form.modified);
      w.Click("btnExit");
    });
    // A workbook's refusal names the sheet it read.
    const std::string sheet = std::string_view(c.file).ends_with(".txt") ? "" : Text("QVPY198  ;Sheet1");
    EXPECT_EQ(kst::desktop::MessageBoxTexts(), (std::vector<std::string>{Text(told) + sheet, Text("QVPY122")}));
  }
}

// --- files of every language --------------------------------------------------

// The book exported as a text file and as a workbook under each language
// setting comes back whole under each other: the titles and bank types of
// simplified, traditional and English exports are the run's own, and so is
// the currency ending a local payee's bank line.
TEST_F(PayeeFiles, ExportsOfEveryLanguageAreImportedUnderEveryOther) {
  const std::vector<std::string> lines = {
      kHsbcHkd, kBocUsd,
      "CRTSQN=ZRK0000004 ;CRTACC=755912345610001 ;CRTNDR=SOUTH TRADING ;C_BNKNDR=SHENZHEN BRANCH ;BNKTYP=1", kLondon};
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:IMGDIR", dir_.string() + "/");
  SetBook(lines);
  QVPropertyVector expected;
  for (const QVProperty& payee : HKCommon::ReadPayeeBook()) expected.push_back(HKCommon::StoredPayee(payee));
  int reviews = 0;
  kst::desktop::SetWindowScript("TImportRecvResultFrm", [&](WindowDriver& w) {
    ++reviews;
    w.AdvanceClock(50);
    w.Click("btnExit");
  });
  // The save dialog's first filter names ".xls" here (the program's version
  // 12 is not installed); the workbook is .xlsx inside.
  for (const std::string ext : {"txt", "xls"})
    for (const int from : {936, 950, 437})
      for (const int to : {936, 950, 437}) {
        SCOPED_TRACE(ext + " from " + std::to_string(from) + " to " + std::to_string(to));
        const std::string file = (dir_ / ("book-" + std::to_string(from) + "." + ext)).string();
        UseLanguage(from);
        SetBook(lines);
        RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) {
          kst::desktop::ChooseFile(file, ext == "txt" ? 2 : 1);
          w.Click("btnSaveAs");
          w.Click("btnExit");
        });
        ASSERT_EQ(kst::desktop::MessageBoxTexts().back(), Text("QVPY123")) << "exported";
        UseLanguage(to);
        SetBook({});
        reviews = 0;
        kst::desktop::ClearRecord();
        QVPropertyVector book;
        RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
          kst::desktop::ChooseFile(file);
          w.Click("btnOpen");
          for (const QVProperty& payee : form.book) book.push_back(HKCommon::StoredPayee(payee));
          w.AnswerBox(IDNO);
        });
        EXPECT_EQ(book, expected);
        EXPECT_EQ(reviews, 0);
        EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{Text("QVPY133")})
            << "only the close's question";
      }
}

// The demo's own book, as the shell reads it in the desktop's code page.
std::vector<std::string> DemoBookLines() {
  std::ifstream in(std::string(KST_SOURCE_DIR) + "/profiles/demo/kv/texts/SYS.LOCALFILE.LOCALINFODATA.txt",
                   std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '[') continue;
    lines.push_back(kst::win32::FromWide(936, kst::win32::ToWide(CP_UTF8, line)));
  }
  return lines;
}

// The English export of the demo's book, whose names and addresses are
// Chinese, is UTF-8 with its byte-order mark: its titles tell no code page.
// It reads back as the same book under every language setting; under 950
// a payee whose text Big5 cannot write (a simplified character) is refused
// naming the column, never read as other characters.
TEST_F(PayeeFiles, TheEnglishExportOfTheDemoBookReadsBackAsTheSameBook) {
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:IMGDIR", dir_.string() + "/");
  const std::vector<std::string> lines = DemoBookLines();
  ASSERT_GE(lines.size(), 7u);
  SetBook(lines);
  std::map<std::string, QVProperty> expected;
  for (const QVProperty& payee : HKCommon::ReadPayeeBook()) expected[payee.GetValue("CRTSQN")] = payee;

  const std::string file = (dir_ / "english.txt").string();
  UseLanguage(437);
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) {
    kst::desktop::ChooseFile(file, 2);
    w.Click("btnSaveAs");
    w.Click("btnExit");
  });
  const std::string written = kst_test::ReadFile(file);
  EXPECT_TRUE(
      written.starts_with("\xEF\xBB\xBF"
                          "Payee No.,Account,Name and address,"));
  EXPECT_NE(written.find("\xE9\x99\x88\xE5\xA4\xA7\xE6\x96\x87"), std::string::npos) << "陈大文 in UTF-8";

  for (const int charset : {936, 437, 950}) {
    SCOPED_TRACE(charset);
    UseLanguage(charset);
    SetBook({});
    const ImportResult result = Import(file);
    std::map<std::string, QVProperty> same;
    std::map<std::string, std::string> refused;
    for (const auto& [number, payee] : expected) {
      // The payee's texts in the run's code page, where it holds them.
      QVProperty own;
      bool held = true;
      for (const auto& [field, value] : payee) {
        const std::u16string wide = kst::win32::ToWide(936, value);
        own[field] = kst::win32::FromWide(CP_ACP, wide);
        held = held && kst::win32::ToWide(CP_ACP, own[field]) == wide;
      }
      if (held) {
        same[number] = own;
      } else {
        refused[number] = Text("QVPY146  ;" + Title(2));
      }
    }
    if (charset != 950) {
      EXPECT_TRUE(refused.empty()) << "every payee";
    }
    EXPECT_GE(same.size(), 2u);
    EXPECT_EQ(result.stored, same);
    EXPECT_EQ(CharacterLeftOut(result.refused), CharacterLeftOut(refused));
  }
}

// The text export writes the list as it reads it, not a table made first:
// its bytes are the list's table as text (its titles the list's column
// titles, its cells the list's), in GBK under a Chinese language and in
// UTF-8 with its mark under English, whose titles tell no code page; a
// book of ASCII alone stays ASCII under English.
TEST_F(PayeeFiles, TheTextExportIsTheListAsText) {
  const std::vector<std::string> lines = DemoBookLines();
  ASSERT_GE(lines.size(), 7u);
  for (const bool ascii : {false, true})
    for (const int charset : {936, 437}) {
      SCOPED_TRACE(std::to_string(charset) + (ascii ? " ascii" : ""));
      UseLanguage(charset);
      if (ascii) {
        SetBook({kLondon});
      } else {
        SetBook(lines);
      }
      const std::string file = (dir_ / "list.txt").string();
      std::string expected;
      RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
        QVStringVector2D table(1);
        for (int c = 0; c < 6; ++c)
          table[0].push_back(QVString(ByteText::Trim(form.lvRecvInfo->Columns()->Items(c)->Caption())));
        for (int r = 0; r < form.lvRecvInfo->Items()->Count(); ++r) {
          QVStringVector& row = table.emplace_back();
          for (int c = 0; c < 6; ++c) row.push_back(form.lvRecvInfo->Cell(r, c));
        }
        QVString text;
        CSV::ToText(table, text);
        // The last row ends its line too.
        text += "\r\n";
        std::string titles;
        for (const QVString& title : table[0]) titles += title;
        expected = TextEncoding::SpreadsheetText(titles, text);
        kst::desktop::ChooseFile(file, 2);
        w.Click("btnSaveAs");
        w.Click("btnExit");
      });
      EXPECT_EQ(kst_test::ReadFile(file), expected);
      EXPECT_EQ(expected.starts_with("\xEF\xBB\xBF"), charset == 437 && !ascii);
    }
}

// A workbook whose name the code page does not write as this machine does
// ("帐" in UTF-8 is no GBK text) is read under its name, and so is one the
// book was exported to.
TEST_F(PayeeFiles, AWorkbookIsWrittenAndReadUnderItsNameWhateverItsCharacters) {
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:IMGDIR", dir_.string() + "/");
  std::map<std::string, QVProperty> expected;
  for (const QVProperty& payee : HKCommon::ReadPayeeBook()) expected[payee.GetValue("CRTSQN")] = payee;
  for (const char* name : {"帐.xlsx", "账.xlsx", "a_账.xlsx"}) {
    SCOPED_TRACE(name);
    const std::string file = (dir_ / name).string();
    std::string error;
    ASSERT_TRUE(kst_test::WriteWorkbook(
        file,
        {{u"收款人编号", u"收款人帐号", u"收款人名称及地址", u"收款行名称及地址", u"收款行类型"},
         {u"X1", u"ACC1", u"NAME ONE", u"BANK", u"其他银行"}},
        error))
        << error;
    SetBook({});
    const ImportResult result = Import(file);
    EXPECT_TRUE(result.refused.empty());
    EXPECT_EQ(result.stored.count("X1") ? result.stored.at("X1").GetValue("CRTNDR") : "(not read)", "NAME ONE");
  }
  // The save dialog's first file type is ".xls" here; the workbook is .xlsx inside.
  const std::string exported = (dir_ / "账.xls").string();
  SetBook({kHsbcHkd, kBocUsd, kShenzhen, kLondon});
  RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) {
    kst::desktop::ChooseFile(exported, 1);
    w.Click("btnSaveAs");
    w.Click("btnExit");
  });
  EXPECT_TRUE(std::filesystem::is_regular_file(exported));
  SetBook({});
  EXPECT_EQ(Import(exported).stored, expected);
}

// The open dialog's file types are in the user's language.
TEST_F(PayeeFiles, TheOpenDialogsFileTypesAreInTheUsersLanguage) {
  const struct {
    int charset;
    std::string first;  // the first file type
  } cases[] = {
      {936, GBK("所有支持的文件(*.xls;*.xlsx;*.txt;*.csv;*.etxt;*.ecsv)")},
      {950, BIG5("所有支持的文件(*.xls;*.xlsx;*.txt;*.csv;*.etxt;*.ecsv)")},
      {437, "All supported files (*.xls;*.xlsx;*.txt;*.csv;*.etxt;*.ecsv)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    UseLanguage(c.charset);
    kst::desktop::ClearRecord();
    RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm&) {
      kst::desktop::CancelDialog();
      w.Click("btnOpen");
      w.Click("btnExit");
    });
    ASSERT_EQ(kst::desktop::FileDialogs().size(), 1u);
    const std::string filter = kst::desktop::FileDialogs()[0].filter;
    EXPECT_EQ(filter.substr(0, filter.find('\0')), c.first);
  }
}

// A file whose titles are none the import knows, in any language, is told
// so naming the titles it lacks (not as a file without rows); so is a
// workbook without a title row. A file of titles alone has no rows.
TEST_F(PayeeFiles, AFileWhoseTitlesAreNotKnownIsToldTheTitlesItLacks) {
  const std::string lacks = GBK("收款人编号") + ", " + GBK("收款人帐号");
  const struct {
    const char* name;
    std::string file;
    std::string text;  // the workbook's rows, tab between cells
    std::string told;  // the code and its first argument
  } cases[] = {
      {"unknown titles", "a.txt", "PAYEE\tACCOUNT\nN1\tGB1\n", "QVPY149  ;" + lacks},
      {"an account's title lacking", "b.txt", GBK("收款人编号") + "\tACCOUNT\nN1\tGB1\n",
       "QVPY149  ;" + GBK("收款人帐号")},
      {"a workbook without a title row", "c.xlsx", "N1\tGB1\n", "QVPY149  ;" + lacks},
      {"titles alone", "d.xlsx", GBK("收款人编号") + "\t" + GBK("收款人帐号") + "\n", "QVPY143 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir_ / c.file).string();
    QVStringVector2D rows(c.text, "\t", "\n", true);
    if (c.file.ends_with(".txt")) {
      QVString text;
      CSV::ToText(rows, text);
      std::ofstream(file, std::ios::binary) << text;
    } else {
      std::vector<std::vector<kst_test::WorkbookCell>> cells;
      for (const QVStringVector& row : rows) {
        cells.emplace_back();
        for (const QVString& cell : row) cells.back().push_back(kst::win32::ToWide(936, cell));
      }
      std::string error;
      ASSERT_TRUE(kst_test::WriteWorkbook(file, cells, error)) << error;
    }
    kst::desktop::ClearRecord();
    RunEditor([&](WindowDriver& w, TReceiveInfoEditFrm& form) {
      kst::desktop::ChooseFile(file);
      w.Click("btnOpen");
      EXPECT_EQ(form.book.size(), 4u) << "the book as it was";
      w.Click("btnExit");
    });
    // The path less its last four characters: "a.txt" gives "a", "c.xlsx" "c.".
    const std::string templatePath = file.substr(0, file.size() - 4) + "_template.xlsx";
    ASSERT_GE(kst::desktop::MessageBoxTexts().size(), 1u);
    // A workbook's names the sheet read.
    EXPECT_EQ(kst::desktop::MessageBoxTexts()[0],
              Text(c.told + " ;" + templatePath) + (c.file.ends_with(".xlsx") ? Text("QVPY198  ;Sheet1") : ""));
  }
}

}  // namespace
