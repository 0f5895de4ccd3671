#include "hk/services/hk_pending_requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/txr/txr.h"
#include "client/zovuz/bank_ledger.h"
#include "core/chinese_literal.h"
#include "comm/query_fixture_test.h"
#include "host/library_binding.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/vcl/forms.h"

namespace {

namespace zovuz = kst_client::zovuz;

// The SDK's exchange with the bank's reply changed before the module reads
// it, in the library's own buffer (never longer), so it goes back as it came.
std::function<void(std::string&)> g_change;
EasyCom::SdkXmlCommFn g_exchange = nullptr;
std::int32_t ChangedExchange(const char* xml, char** reply, std::int32_t* length, char* error) {
  const std::int32_t result = g_exchange(xml, reply, length, error);
  if (result != 0 || *reply == nullptr) return result;
  std::string text(*reply, static_cast<std::size_t>(*length));
  g_change(text);
  if (text.size() > static_cast<std::size_t>(*length)) return result;
  std::memcpy(*reply, text.c_str(), text.size() + 1);
  *length = static_cast<std::int32_t>(text.size());
  return result;
}

// The reply of a bank that lost the last row of the section.
std::function<void(std::string&)> LosingLastRowOf(const std::string& section) {
  return [section](std::string& text) {
    const std::size_t open = text.rfind("<" + section + ">");
    const std::string close = "</" + section + ">";
    if (open != std::string::npos && text.find(close, open) != std::string::npos)
      text.erase(open, text.find(close, open) + close.size() - open);
  };
}

class PendingRequests : public kst_test::QueryRoad {
 protected:
  void SetUp() override {
    QueryRoad::SetUp();
    // The demo's day: its four requests still wait (a request waiting past
    // its expected day expires).
    ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 15, 10, 45, 0));
    for (const char* code : {"KST0050", "KST0051", "KST0052", "KST0053", "KST0078", "KST0122", "KST0423", "KST0426",
                             "KST0466", "KST0561", "KST0562"})
      kst_client::txr::SetMessage(936, code, std::string("<") + code + ">");
    auto& kv = kst_client::kv::Data();
    kv.SetIni("SYS:PROP:NEWHOSTPARAM", "[SYCCYNBR]\r\n21=HKD\r\n32=USD\r\n");
    kv.SetIni("SYS:PROP:SYSPARAM", "[BANKNO]\r\n81=HONG KONG\r\n");
    kv.SetIni("SYS:PROP:HOSTPARAM",
              "[NCREQSTA]\r\nAUT=WAITING\r\nFIN=DONE\r\nCAN=CANCELLED\r\n[NCKSTCOD]\r\nTRSF=TRANSFER\r\n"
              "DPST=DEPOSIT\r\n[NCRTNFLG]\r\nS=Done\r\nR=Reject\r\nF=Failed\r\n");
    list_ = new TQVListView(&form_);
  }
  static std::string LastFunction() {
    const auto& log = zovuz::Requests();
    return log.empty() ? "" : log.back().funnam;
  }
  static std::string State(const std::string& number) {
    const auto rows =
        zovuz::Bank().Select("SELECT REQSTS || '/' || COALESCE(RTNFLG, '') FROM REQUEST WHERE REQNBR = ?", {number});
    return rows.empty() ? "" : rows[0][0].second;
  }
  static std::vector<std::string> History(const std::string& number) {
    std::vector<std::string> out;
    for (const auto& row : zovuz::Bank().Select("SELECT OPRNBR || ':' || ACTION || ':' || NOTE FROM HISTORY WHERE "
                                                "REQNBR = ? ORDER BY CAST(SEQNBR AS INTEGER)",
                                                {number}))
      out.push_back(row[0].second);
    return out;
  }
  static QVProperty Decision(const char* number, const char* flag) {
    return QVProperty{{"REQNBR", number}, {"GRTDSP", "ok"}, {"GRTFLG", flag}, {"CURRAT", ""}};
  }

  TForm form_{nullptr};
  TQVListView* list_ = nullptr;
};

TEST_F(PendingRequests, ListModesChooseTheTransaction) {
  // The operator (OPR001) may cancel only his own: 0000100004 is OPR002's.
  const struct {
    int mode;
    std::string function;
    std::size_t rows;
  } modes[] = {{0, "NTWAUKST", 4}, {1, "NTWCLKST", 3}, {2, "NTKSTTRS", 4}, {5, "NTWAUKST", 4}};
  for (const auto& [mode, function, rows] : modes) {
    QVPropertyVector records{QVProperty{{"REQNBR", "old"}}};
    ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{{"OPRLGN", std::string(30, '*')}}, mode, *list_, records)) << mode;
    EXPECT_EQ(LastFunction(), function);
    ASSERT_EQ(records.size(), rows);
    EXPECT_EQ(records[0].GetValue("REQNBR"), "0000100001");
    EXPECT_EQ(list_->Items()->Count(), static_cast<int>(rows));
  }
  // A failed query keeps the list view's rows and empties the records.
  zovuz::FailNext("NTWAUKST", zovuz::Failure{});
  QVPropertyVector records{QVProperty{{"REQNBR", "old"}}};
  EXPECT_FALSE(HKCommon::QueryRequests(QVProperty{}, 0, *list_, records));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(list_->Items()->Count(), 4);
  // Also when the refused reply carries rows all the same.
  g_exchange = std::exchange(EasyCom::EntryPoints().SDKXmlComm, ChangedExchange);
  g_change = [](std::string& text) { text.replace(text.find("<RETCOD>0<"), 10, "<RETCOD>9<"); };
  EXPECT_FALSE(HKCommon::QueryRequests(QVProperty{}, 0, *list_, records));
  EXPECT_TRUE(records.empty());
  EasyCom::EntryPoints().SDKXmlComm = g_exchange;
}

// The rows of a reply are shown only once the reply is known good: a reply
// refused with rows, or one cut short after some rows were read, leaves
// every cell of the list as it was.
TEST_F(PendingRequests, OnlyAGoodReplyReplacesTheListsCells) {
  QVPropertyVector records;
  ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{}, 0, *list_, records));
  const std::string shown = list_->SaveText();
  g_exchange = std::exchange(EasyCom::EntryPoints().SDKXmlComm, ChangedExchange);
  g_change = [](std::string& text) {
    text.replace(text.find("<RETCOD>0<"), 10, "<RETCOD>9<");
    text.replace(text.find("0000100001"), 10, "0000100009");
  };
  EXPECT_FALSE(HKCommon::QueryRequests(QVProperty{}, 0, *list_, records));
  EasyCom::EntryPoints().SDKXmlComm = g_exchange;
  EXPECT_EQ(list_->SaveText(), shown);
  zovuz::FailNext("NTWAUKST", {zovuz::Fault::kTruncated, 0, "", ""});
  EXPECT_FALSE(HKCommon::QueryRequests(QVProperty{}, 0, *list_, records));
  EXPECT_EQ(list_->SaveText(), shown);
  EXPECT_TRUE(records.empty());
}

// A caller that keeps some fields of each request gets the same list, and
// records of those fields (those the request has) as the whole records
// hold them, in the same order.
TEST_F(PendingRequests, KeptFieldsGiveTheSameListAndTheirOwnValues) {
  zovuz::Bank().Execute("INSERT INTO REQFIELD (REQNBR, NAME, VALUE) VALUES ('0000100002', 'BUSNBR', 'FD0000000001')");
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    QVPropertyVector whole, kept;
    ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{}, mode, *list_, whole));
    const std::string shown = list_->SaveText();
    list_->Items()->Clear();
    const QVStringVector fields = {"REQNBR", "TRSCOD", "BUSNBR", "C_RESULT", "NOSUCH"};
    ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{}, mode, *list_, kept, fields));
    EXPECT_EQ(list_->SaveText(), shown);
    ASSERT_EQ(kept.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      QVProperty expected = whole[i];
      expected.KeepFields("REQNBR,TRSCOD,BUSNBR,C_RESULT,NOSUCH");
      EXPECT_EQ(kept[i], expected) << i;
    }
    EXPECT_EQ(kept[1].GetValue("BUSNBR"), "FD0000000001");
  }
}

// The list shows what the bank will book, on the screen and in what is
// saved and printed from it: the demo's remittance, entered as USD 2,558.00
// and booked at the bank's rate as USD 2,559.18, says it was reckoned anew;
// a transfer in one currency is as entered; a change of a deposit's
// maturity instruction is named as such and debits nothing.
TEST_F(PendingRequests, TheListShowsWhatTheBankWillBook) {
  zovuz::Bank().Execute(
      "INSERT INTO REQUEST (REQNBR, TRSCOD, BUSMOD, ACCNBR, CCYNBR, AMOUNT, YURREF, REQSTS, OPRNBR, EPTDAT, RTNFLG) "
      "VALUES ('0000100009', 'DPST', '00001', '812345678901', '21', 20000000, 'MC-1', 'AUT', 'OPR001', '20261218', "
      "'')");
  zovuz::Bank().Execute("INSERT INTO REQFIELD (REQNBR, NAME, VALUE) VALUES ('0000100009', 'BUSNBR', 'FD0000000001')");
  QVPropertyVector records;
  ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{}, 0, *list_, records));
  QVPropertyVector shown;
  list_->Get(shown,
             "REQNBR; ATHFLG; EPTDAT; C_TRSCOD; C_RESULT; ACCNBR; ACCNAM; C_CCYNBR; C_APPAMT; C_CRTAMT; CRTACC; CRTNDR; "
             "C_CRTCCY; OPRDAT; YURREF",
             false);
  std::vector<std::string> rows;
  for (QVProperty& row : shown)
    rows.push_back(row["REQNBR"] + " " + row["C_TRSCOD"] + " " + row["C_APPAMT"] + " " + row["C_CRTAMT"]);
  EXPECT_EQ(rows, (std::vector<std::string>{"0000100001 TRANSFER 15,000.00 15,000.00",
                                            "0000100002 DEPOSIT 5,000.00 ",
                                            // Only the side the rate moves: its debit amount was typed.
                                            "0000100003  20,000.00 2,559.18<KST0562>",
                                            "0000100004 TRANSFER 8,800.00 8,800.00",
                                            "0000100009 <KST0561> 0.00 "}));
}

// A receiving amount the bank cannot read hides no request: the list
// holds every waiting one, the damaged one without its receiving amount,
// and one box names the value in the bank's words.
TEST_F(PendingRequests, ARequestTheBankCannotReadIsNamedAndTheOthersAreListed) {
  zovuz::Bank().Execute(
      "UPDATE REQFIELD SET VALUE = CASE NAME WHEN 'CRTAMT' THEN '1,000.00' ELSE '' END WHERE REQNBR = '0000100003' "
      "AND NAME IN ('CRTAMT', 'APPAMT')");
  kst::desktop::ClearRecord();
  QVPropertyVector records;
  ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{}, 0, *list_, records));
  QVPropertyVector shown;
  list_->Get(
      shown,
      "REQNBR; ATHFLG; EPTDAT; C_TRSCOD; C_RESULT; ACCNBR; ACCNAM; C_CCYNBR; C_APPAMT; C_CRTAMT; CRTACC; CRTNDR; "
      "C_CRTCCY; OPRDAT; YURREF",
      false);
  std::vector<std::string> rows;
  for (QVProperty& row : shown) rows.push_back(row["REQNBR"] + " " + row["C_APPAMT"] + " " + row["C_CRTAMT"]);
  EXPECT_EQ(rows, (std::vector<std::string>{"0000100001 15,000.00 15,000.00", "0000100002 5,000.00 ",
                                            "0000100003 20,000.00 ", "0000100004 8,800.00 8,800.00"}));
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
  const std::string box = kst::desktop::MessageBoxTexts()[0];
  EXPECT_EQ(box.rfind("0000100003 ", 0), 0u) << box;
  EXPECT_NE(box.find("CRTAMT"), std::string::npos) << box;
  EXPECT_NE(box.find("\"1,000.00\""), std::string::npos) << box;
}

TEST_F(PendingRequests, ResultJoinsStatusAndResultFlag) {
  zovuz::SetOperator("OPR002");
  ASSERT_TRUE(HKCommon::ApproveRequests({Decision("0000100001", "N")}));
  // A refusal is told in the language's own word, not the code table's.
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{"<KST0050>DONE(<KST0122>)"});
  QVPropertyVector records;
  ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{}, 2, *list_, records));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].GetValue("C_RESULT"), "DONE(Rejected)");
  EXPECT_EQ(records[0].GetValue("C_RTNFLG"), "Rejected");
  EXPECT_EQ(records[1].GetValue("C_RESULT"), "WAITING");
  // In English a blank stands before the result's bracket.
  kst_client::txr::SetCharset(437);
  ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{}, 2, *list_, records));
  EXPECT_EQ(records[0].GetValue("C_RESULT").substr(records[0].GetValue("C_REQSTS").size()), " (Rejected)");
  kst_client::txr::SetCharset(936);
  // Only the waiting ones are still offered for approval.
  ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{}, 0, *list_, records));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(list_->Items()->Count(), 3);
}

TEST_F(PendingRequests, ApproverDecidesAndTheHistoryRecordsIt) {
  zovuz::SetOperator("OPR002");
  QVProperty detail;
  ASSERT_TRUE(HKCommon::QueryRequestDetail(QVProperty{{"REQNBR", "0000100002"}, {"TRSCOD", "TRSF"}}, detail));
  // The reply's type chooses the section, not the request's.
  EXPECT_EQ(detail.GetValue("INTERFACE"), "NTDPTLSTZ");
  EXPECT_EQ(detail.GetValue("REQNBR"), "0000100002");
  EXPECT_EQ(detail.GetValue("C_ACCBBK"), "HONG KONG");

  kst::desktop::ClearRecord();
  EXPECT_TRUE(HKCommon::ApproveRequests({Decision("0000100002", "Y")}));
  EXPECT_EQ(State("0000100002"), "FIN/S");
  EXPECT_EQ(History("0000100002").back(), "OPR002:APPROVE:ok");
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxTexts()[0].rfind("<KST0050>", 0), 0u);

  // Decided once: the state no longer allows a decision; the box names the
  // request once and says the state it is in.
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000100002", "N")}));
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
  const std::string box = kst::desktop::MessageBoxTexts()[0];
  EXPECT_EQ(box.rfind("0000100002 <KST0051>", 0), 0u) << box;
  EXPECT_EQ(box.find("0000100002", 1), std::string::npos) << box;
  EXPECT_TRUE(box.ends_with("<KST0426>DONE(Done)")) << box;
  EXPECT_EQ(History("0000100002").size(), 2u);
}

TEST_F(PendingRequests, OneBoxNamesEveryRefusedRequest) {
  // The maker may not approve their own request; the other one is refused
  // by the approver's decision and still counts as a success of the call.
  zovuz::SetOperator("OPR001");
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000100001", "Y")}));
  EXPECT_EQ(State("0000100001"), "AUT/");
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);

  zovuz::SetOperator("OPR002");
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000100001", "N"), Decision("0000199999", "Y")}));
  EXPECT_EQ(State("0000100001"), "FIN/R");
  EXPECT_EQ(History("0000100001").back(), "OPR002:REFUSE:ok");
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxTexts()[0].find("0000100001"), std::string::npos);
  EXPECT_NE(kst::desktop::MessageBoxTexts()[0].find("0000199999 <KST0051>"), std::string::npos);

  // Each failed request on a line of its own.
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000199998", "Y"), Decision("0000199999", "Y")}));
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
  const std::string box = kst::desktop::MessageBoxTexts()[0];
  const std::size_t line_end = box.find("\r\n");
  ASSERT_NE(line_end, std::string::npos) << box;
  EXPECT_EQ(box.rfind("0000199998 <KST0051>", 0), 0u) << box;
  EXPECT_EQ(box.compare(line_end + 2, 20, "0000199999 <KST0051>"), 0) << box;
  EXPECT_EQ(box.find("\r\n", line_end + 2), std::string::npos) << box;
  // A request the bank does not know is in no state: none is said.
  EXPECT_EQ(box.find("<KST0426>"), std::string::npos) << box;

  // An operator without the right is refused per request.
  zovuz::SetOperator("OPR009");
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000100002", "Y")}));
  EXPECT_EQ(State("0000100002"), "AUT/");
}

// An approval the bank takes but cannot book (the waiting deposit's account
// has spent what it held) is no success: the box names the request with the
// bank's reason and the state it ends in, with any refusal of the same call.
TEST_F(PendingRequests, AnApprovalTheBankCannotBookIsToldWithTheBanksReason) {
  zovuz::SetOperator("OPR002");
  zovuz::Bank().Execute("UPDATE ACCOUNT SET BALANCE = 100000, FROZEN = NULL WHERE ACCNBR = '812345678902'");
  zovuz::Bank().Execute("DELETE FROM HOLD");
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000100002", "Y"), Decision("0000199999", "Y")}));
  EXPECT_EQ(State("0000100002"), "FIN/F");
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].flags, 16u);
  const std::string box = kst::desktop::MessageBoxTexts()[0];
  const std::size_t line_end = box.find("\r\n");
  ASSERT_NE(line_end, std::string::npos) << box;
  EXPECT_EQ(box.rfind("0000199999 <KST0051>", 0), 0u) << box;
  EXPECT_EQ(box.substr(line_end + 2), "0000100002 <KST0466>" + GBK("账户可用余额不足，存款未能入账：美元 5,000.00") +
                                          "<KST0426>DONE(Failed)");
}

// Two approvals of one call that the bank takes but cannot book: each is
// told on a line of its own.
TEST_F(PendingRequests, TwoApprovalsTheBankCannotBookAreToldOnALineEach) {
  zovuz::SetOperator("OPR002");
  // A second deposit waiting on the same account, as the first was sent.
  zovuz::Bank().Execute(
      "INSERT INTO REQUEST SELECT '0000100009', TRSCOD, BUSMOD, ACCNBR, CCYNBR, AMOUNT, '20261211101600', REQSTS, "
      "OPRNBR, EPTDAT, RTNFLG FROM REQUEST WHERE REQNBR = '0000100002'");
  zovuz::Bank().Execute("INSERT INTO REQFIELD SELECT '0000100009', NAME, VALUE FROM REQFIELD WHERE REQNBR = '0000100002'");
  zovuz::Bank().Execute("UPDATE ACCOUNT SET BALANCE = 100000, FROZEN = NULL WHERE ACCNBR = '812345678902'");
  zovuz::Bank().Execute("DELETE FROM HOLD");
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000100002", "Y"), Decision("0000100009", "Y")}));
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
  const std::string line = "<KST0466>" + GBK("账户可用余额不足，存款未能入账：美元 5,000.00") + "<KST0426>DONE(Failed)";
  EXPECT_EQ(kst::desktop::MessageBoxTexts()[0], "0000100002 " + line + "\r\n0000100009 " + line);
}

// A request the bank's reply does not answer failed: the box names it.
TEST_F(PendingRequests, ARequestWithoutAResultRowFailed) {
  g_exchange = std::exchange(EasyCom::EntryPoints().SDKXmlComm, ChangedExchange);
  zovuz::SetOperator("OPR002");
  g_change = LosingLastRowOf("NTOPRRTNZ");
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000100001", "Y"), Decision("0000100002", "Y")}));
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxTexts()[0], "0000100002 <KST0051>");

  kst::desktop::ClearRecord();
  zovuz::ResetBank();
  zovuz::SetOperator("OPR001");
  g_change = LosingLastRowOf("NTCCLRTNZ");
  QVPropertyVector replies;
  EXPECT_FALSE(
      HKCommon::CancelRequests({QVProperty{{"REQNBR", "0000100001"}}, QVProperty{{"REQNBR", "0000100002"}}}, replies));
  EXPECT_EQ(replies.size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{"0000100002 <KST0053>:"});
  EasyCom::EntryPoints().SDKXmlComm = g_exchange;
}

// In English a blank parts the lead-in's colon from the bank's reason.
TEST_F(PendingRequests, AFailedCancellationReadsInEnglish) {
  kst_client::txr::SetCharset(437);
  zovuz::SetOperator("OPR001");
  QVPropertyVector replies;
  EXPECT_FALSE(HKCommon::CancelRequests({QVProperty{{"REQNBR", "0000100009"}}}, replies));
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{"0000100009 The cancellation failed: No such request"});
}

TEST_F(PendingRequests, CancelJudgesEveryRow) {
  zovuz::SetOperator("OPR001");
  QVPropertyVector replies;
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::CancelRequests(
      {QVProperty{{"REQNBR", "0000100001"}, {"CURRAT", ""}}, QVProperty{{"REQNBR", "0000100009"}, {"CURRAT", ""}}},
      replies));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].GetValue("ERRCOD"), "SUC0000");
  EXPECT_EQ(State("0000100001"), "FIN/C");
  EXPECT_EQ(History("0000100001").back(), "OPR001:CANCEL:");
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
  EXPECT_NE(kst::desktop::MessageBoxTexts()[0].find("0000100009 <KST0053>:"), std::string::npos);

  kst::desktop::ClearRecord();
  EXPECT_TRUE(HKCommon::CancelRequests({QVProperty{{"REQNBR", "0000100002"}}}, replies));
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{"<KST0052>"});

  // No request sent, no result row: nothing is read from a row that is not there.
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::CancelRequests({}, replies));
  EXPECT_TRUE(replies.empty());
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{"<KST0423>"});
}

// A decision or a cancellation whose reply was lost may have been done all
// the same: its one box sends the user to the transaction query before
// deciding again. A lost list is only a list, told as a reply not read.
TEST_F(PendingRequests, ALostReplyOfADecisionOrACancellationLeavesTheResultUnknown) {
  kst_client::txr::SetMessage(936, "KST0430", "<KST0430>");
  const struct {
    const char* name;
    const char* funnam;
    std::function<bool()> send;
    bool unknown;
  } cases[] = {
      {"approve", "NTGRTKST",
       [] {
         zovuz::SetOperator("OPR002");
         return HKCommon::ApproveRequests({Decision("0000100001", "Y")});
       },
       true},
      {"refuse", "NTGRTKST",
       [] {
         zovuz::SetOperator("OPR002");
         return HKCommon::ApproveRequests({Decision("0000100001", "N")});
       },
       true},
      {"cancel", "NTCCLKST",
       [] {
         zovuz::SetOperator("OPR001");
         QVPropertyVector replies;
         return HKCommon::CancelRequests({QVProperty{{"REQNBR", "0000100002"}}}, replies);
       },
       true},
      {"list", "NTWAUKST",
       [this] {
         QVPropertyVector records;
         return HKCommon::QueryRequests(QVProperty(), 0, *list_, records);
       },
       false},
  };
  for (const auto& c : cases) {
    for (const zovuz::Fault fault : {zovuz::Fault::kEmpty, zovuz::Fault::kMalformed, zovuz::Fault::kTruncated}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(fault)));
      zovuz::ResetBank();
      kst::desktop::ClearRecord();
      zovuz::FailNext(c.funnam, {fault, 0, "", ""});
      EXPECT_FALSE(c.send());
      EXPECT_EQ(LastFunction(), c.funnam);
      const auto boxes = kst::desktop::MessageBoxTexts();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes.back() == "<KST0430>", c.unknown) << boxes.back();
    }
  }
}

}  // namespace
