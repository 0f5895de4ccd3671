#include "hk/services/hk_pending_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "client/zovuz/bank_ledger.h"
#include "comm/query_fixture_test.h"
#include "platform/desktop/desktop.h"
#include "platform/vcl/forms.h"

namespace {

namespace zovuz = kst_client::zovuz;

class PendingRequests : public kst_test::QueryRoad {
 protected:
  void SetUp() override {
    QueryRoad::SetUp();
    for (const char* code : {"KST0050", "KST0051", "KST0052", "KST0053", "KST0078", "KST0122", "KST0423"})
      kst_client::txr::SetMessage(936, code, std::string("<") + code + ">");
    auto& kv = kst_client::kv::Data();
    kv.SetIni("SYS:PROP:NEWHOSTPARAM", "[SYCCYNBR]\r\n21=HKD\r\n32=USD\r\n");
    kv.SetIni("SYS:PROP:SYSPARAM", "[BANKNO]\r\n81=HONG KONG\r\n");
    kv.SetIni("SYS:PROP:HOSTPARAM",
              "[NCREQSTA]\r\nAUT=WAITING\r\nFIN=DONE\r\nCAN=CANCELLED\r\n[NCKSTCOD]\r\nTRSF=TRANSFER\r\n"
              "DPST=DEPOSIT\r\n[NCRTNFLG]\r\nS=Done\r\nR=Reject\r\n");
    list_ = new TQVListView(&form_);
  }
  static std::string LastFunction() {
    const auto& log = zovuz::Requests();
    return log.empty() ? "" : log.back().funnam;
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& box : kst::desktop::MessageBoxes()) out.push_back(box.text);
    return out;
  }
  static std::string State(const std::string& number) {
    const auto rows = zovuz::Bank().Select("SELECT REQSTS || '/' || COALESCE(RTNFLG, '') FROM REQUEST WHERE REQNBR = ?",
                                           {number});
    return rows.empty() ? "" : rows[0][0].second;
  }
  static std::vector<std::string> History(const std::string& number) {
    std::vector<std::string> out;
    for (const auto& row : zovuz::Bank().Select(
             "SELECT OPRNBR || ':' || ACTION || ':' || NOTE FROM HISTORY WHERE REQNBR = ? ORDER BY CAST(SEQNBR AS INTEGER)",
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
  const std::vector<std::pair<int, std::string>> modes{{0, "NTWAUKST"}, {1, "NTWCLKST"}, {2, "NTKSTTRS"}, {5, "NTWAUKST"}};
  for (const auto& [mode, function] : modes) {
    QVPropertyVector records{QVProperty{{"REQNBR", "old"}}};
    ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{{"OPRLGN", std::string(30, '*')}}, mode, *list_, records)) << mode;
    EXPECT_EQ(LastFunction(), function);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].GetValue("REQNBR"), "0000100001");
    EXPECT_EQ(list_->Items()->Count(), 4);
  }
  // A failed query keeps the list view's rows and empties the records.
  zovuz::FailNext("NTWAUKST", zovuz::Failure{});
  QVPropertyVector records{QVProperty{{"REQNBR", "old"}}};
  EXPECT_FALSE(HKCommon::QueryRequests(QVProperty{}, 0, *list_, records));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(list_->Items()->Count(), 4);
}

TEST_F(PendingRequests, ResultJoinsStatusAndResultFlag) {
  zovuz::SetOperator("OPR002");
  ASSERT_TRUE(HKCommon::ApproveRequests({Decision("0000100001", "N")}));
  QVPropertyVector records;
  ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{}, 2, *list_, records));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].GetValue("C_RESULT"), "DONE(Rejected)");
  EXPECT_EQ(records[0].GetValue("C_RTNFLG"), "Rejected");
  EXPECT_EQ(records[1].GetValue("C_RESULT"), "WAITING");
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
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].rfind("<KST0050>", 0), 0u);

  // Decided once: the state no longer allows a decision.
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000100002", "N")}));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("0000100002 <KST0051>"), std::string::npos);
  EXPECT_EQ(History("0000100002").size(), 2u);
}

TEST_F(PendingRequests, OneBoxNamesEveryRefusedRequest) {
  // The maker may not approve their own request; the other one is refused
  // by the approver's decision and still counts as a success of the call.
  zovuz::SetOperator("OPR001");
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000100001", "Y")}));
  EXPECT_EQ(State("0000100001"), "AUT/");
  ASSERT_EQ(Boxes().size(), 1u);

  zovuz::SetOperator("OPR002");
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000100001", "N"), Decision("0000199999", "Y")}));
  EXPECT_EQ(State("0000100001"), "FIN/R");
  EXPECT_EQ(History("0000100001").back(), "OPR002:REFUSE:ok");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].find("0000100001"), std::string::npos);
  EXPECT_NE(Boxes()[0].find("0000199999 <KST0051>"), std::string::npos);

  // An operator without the right is refused per request.
  zovuz::SetOperator("OPR009");
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::ApproveRequests({Decision("0000100002", "Y")}));
  EXPECT_EQ(State("0000100002"), "AUT/");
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
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("0000100009 <KST0053>:"), std::string::npos);

  kst::desktop::ClearRecord();
  EXPECT_TRUE(HKCommon::CancelRequests({QVProperty{{"REQNBR", "0000100002"}}}, replies));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"<KST0052>"});

  // No request sent, no result row: nothing is read from a row that is not there.
  kst::desktop::ClearRecord();
  EXPECT_FALSE(HKCommon::CancelRequests({}, replies));
  EXPECT_TRUE(replies.empty());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"<KST0423>"});
}

}  // namespace
