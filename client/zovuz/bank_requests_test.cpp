#include <gtest/gtest.h>

#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz_test_support.h"
#include "platform/desktop/clock.h"

namespace {

using namespace kst_client::zovuz;
using namespace kst_client::zovuz::test;

using BankRequests = BankTest;

TEST_F(BankRequests, AnInstructionsOwnTextsComeBackInItsDetail) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const std::string payee = "<script>alert(1)</script>\r\nA & B \"x\"";
  BankPackage order = Order("00001", {{"TRSCOD", "RMTO"}, {"EPTTIM", "110000"}});
  BankFields& fields = order.back().fields;
  fields.insert(fields.end(), {{"CRTNDR", payee},
                               {"PYMDEL", "Invoice 7 ;line 2"},
                               {"ATHFLG", "N"},
                               {"REQNBR", "9999999999"},
                               {"CCYNBR", "65"},
                               {"REQSTS", "FIN"}});
  const BankPackage submitted = AnswerRequest(Bank(), "OPR001", order);
  ASSERT_EQ(Answer(submitted), "SUC0000");

  const BankPackage reply =
      AnswerRequest(Bank(), "OPR002",
                    {{"INFO", {{"FUNNAM", "NTWHKLST"}, {"DATTYP", "2"}}}, {"NTWHKLSTX", {{"REQNBR", "0000100003"}}}});
  const BankRecord* common = nullptr;
  const BankRecord* detail = nullptr;
  for (const BankRecord& r : reply) {
    if (r.section == "NTWHKLSTZ") common = &r;
    if (r.section == "NTRMTLSTZ") detail = &r;
  }
  ASSERT_TRUE(common && detail) << Fields(reply);
  EXPECT_EQ(common->Get("REQSTS"), "AUT");
  EXPECT_EQ(common->Get("AMOUNT"), "1000.00");  // as the lists answer it, not in cents
  EXPECT_EQ(common->Get("ATHFLG"), "Y");
  // The bank's own number, amount and currency come first and win.
  ASSERT_GE(detail->fields.size(), 3u);
  EXPECT_EQ(detail->fields[0], (std::pair<std::string, std::string>{"REQNBR", "0000100003"}));
  EXPECT_EQ(detail->fields[1], (std::pair<std::string, std::string>{"APPAMT", "1000.00"}));
  EXPECT_EQ(detail->fields[2], (std::pair<std::string, std::string>{"CCYNBR", "21"}));
  const std::pair<const char*, std::string> kept[] = {
      {"CRTNDR", payee}, {"PYMDEL", "Invoice 7 ;line 2"},  {"BUSCOD", "N20010"}, {"EPTTIM", "110000"},
      {"ACCBBK", "81"},  {"M_ACCNBR", "any display text"}, {"ATHFLG", ""},       {"REQSTS", ""}};
  for (const auto& [name, value] : kept) EXPECT_EQ(detail->Get(name), value) << name;
  int numbers = 0;
  for (const auto& [name, value] : detail->fields) numbers += name == "REQNBR";
  EXPECT_EQ(numbers, 1);
}

// One decision (NTGRTKST, with a flag per request) or cancellation
// (NTCCLKST) by an operator: RETCOD, then each result row's ERRCOD.
std::vector<std::string> Decide(const std::string& oprnbr, const std::string& funnam,
                                const std::vector<std::pair<std::string, std::string>>& requests) {
  BankPackage request{{"INFO", {{"FUNNAM", funnam}, {"DATTYP", "2"}}}};
  for (const auto& [number, flag] : requests)
    request.push_back({funnam + "X", {{"REQNBR", number}, {"GRTFLG", flag}, {"GRTDSP", ""}}});
  std::vector<std::string> answer;
  for (const BankRecord& r : AnswerRequest(Bank(), oprnbr, request))
    answer.push_back(r.section == "INFO" ? r.Get("RETCOD") : r.Get("ERRCOD"));
  return answer;
}

// Each request of a decision is judged on its own, in this order: the
// operator's right to the transaction (the cancel right for a cancellation),
// the request's existence, its state, the maker, the flag.
TEST_F(BankRequests, EachRequestOfADecisionIsJudgedOnItsOwn) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001"))), "SUC0000");  // 0000100003
  Bank().Execute("INSERT INTO OPRRIGHT (OPRNBR, FUNNAM) VALUES ('OPR009', 'NTGRTKST')");
  const std::string first = "0000100001", second = "0000100002", third = "0000100003";
  const struct {
    const char* name;
    std::string oprnbr, funnam;
    std::vector<std::pair<std::string, std::string>> requests;
    std::vector<std::string> answer;
  } rows[] = {
      {"no right: refused request by request", "OPR008", "NTGRTKST", {{first, "Y"}, {second, "Y"}},
       {"0", "HKB0011", "HKB0011"}},
      {"the approval right does not cancel", "OPR009", "NTCCLKST", {{first, ""}}, {"0", "HKB0011"}},
      {"no such request", "OPR002", "NTGRTKST", {{"0000999999", "Y"}}, {"0", "HKB0012"}},
      {"the maker approves his own", "OPR001", "NTGRTKST", {{first, "Y"}}, {"0", "HKB0014"}},
      {"another cancels the maker's", "OPR002", "NTCCLKST", {{first, ""}}, {"0", "HKB0015"}},
      {"a flag neither Y nor N", "OPR002", "NTGRTKST", {{first, "y"}}, {"0", "HKB0016"}},
      {"approved and refused", "OPR002", "NTGRTKST", {{first, "Y"}, {second, "N"}}, {"0", "SUC0000", "SUC0000"}},
      {"decided already", "OPR002", "NTGRTKST", {{first, "N"}}, {"0", "HKB0013"}},
      {"cancelled by its maker", "OPR001", "NTCCLKST", {{third, ""}}, {"0", "SUC0000"}},
      {"cancelled already", "OPR001", "NTCCLKST", {{third, ""}, {second, ""}}, {"0", "HKB0013", "HKB0013"}},
  };
  for (const auto& row : rows) EXPECT_EQ(Decide(row.oprnbr, row.funnam, row.requests), row.answer) << row.name;
  EXPECT_EQ(Bank().Select("SELECT REQNBR, REQSTS, RTNFLG FROM REQUEST ORDER BY REQNBR"),
            (std::vector<BankFields>{{{"REQNBR", first}, {"REQSTS", "FIN"}, {"RTNFLG", "S"}},
                                     {{"REQNBR", second}, {"REQSTS", "FIN"}, {"RTNFLG", "R"}},
                                     {{"REQNBR", third}, {"REQSTS", "CAN"}, {"RTNFLG", ""}}}));
  EXPECT_EQ(Bank().Select("SELECT ACTION FROM HISTORY WHERE REQNBR = ? ORDER BY CAST(SEQNBR AS INTEGER)", {first})
                .back()[0]
                .second,
            "APPROVE");
}

}  // namespace
