#include <gtest/gtest.h>

#include "client/txr/txr.h"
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
  const BankPackage order = Order("00001", {{"TRSCOD", "RMTO"},
                                           {"EPTTIM", "110000"},
                                           {"CRTNDR", payee},
                                           {"PYMDEL", "Invoice 7 ;line 2"},
                                           {"ATHFLG", "N"},
                                           {"REQNBR", "9999999999"},
                                           {"CCYNBR", "65"},
                                           {"REQSTS", "FIN"}});
  const BankPackage submitted = AnswerRequest(Bank(), "OPR001", order);
  ASSERT_EQ(Answer(submitted), "SUC0000");

  const BankPackage reply =
      AnswerRequest(Bank(), "OPR002",
                    {{"INFO", {{"FUNNAM", "NTWHKLST"}, {"DATTYP", "2"}}}, {"NTWHKLSTX", {{"REQNBR", "0000100005"}}}});
  const BankRecord* common = nullptr;
  const BankRecord* detail = nullptr;
  for (const BankRecord& r : reply) {
    if (r.section == "NTWHKLSTZ") common = &r;
    if (r.section == "NTRMTLSTZ") detail = &r;
  }
  ASSERT_TRUE(common && detail) << Fields(reply);
  EXPECT_EQ(common->Get("REQSTS"), "AUT");
  EXPECT_EQ(common->Get("AMOUNT"), "1000.00");  // as the lists answer it, not in cents
  // The bank holds no attachment for it.
  EXPECT_EQ(common->Get("ATHFLG"), "N");
  // The bank's own number, amount and currency come first and win.
  ASSERT_GE(detail->fields.size(), 3u);
  EXPECT_EQ(detail->fields[0], (std::pair<std::string, std::string>{"REQNBR", "0000100005"}));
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

// Each request of a decision is judged on its own, in this order: the
// operator's right to the transaction (the cancel right for a cancellation),
// the request's existence, its state, the maker, the flag.
TEST_F(BankRequests, EachRequestOfADecisionIsJudgedOnItsOwn) {
  OnTheDemosDay();
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001"))), "SUC0000");  // 0000100005
  Bank().Execute("INSERT INTO OPRRIGHT (OPRNBR, FUNNAM) VALUES ('OPR009', 'NTGRTKST')");
  const std::string first = "0000100001", second = "0000100002", third = "0000100005";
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
                                     {{"REQNBR", "0000100003"}, {"REQSTS", "AUT"}, {"RTNFLG", ""}},
                                     {{"REQNBR", "0000100004"}, {"REQSTS", "AUT"}, {"RTNFLG", ""}},
                                     {{"REQNBR", third}, {"REQSTS", "FIN"}, {"RTNFLG", "C"}}}));
  EXPECT_EQ(Bank().Select("SELECT ACTION FROM HISTORY WHERE REQNBR = ? ORDER BY CAST(SEQNBR AS INTEGER)", {first})
                .back()[0]
                .second,
            "APPROVE");
}

}  // namespace

namespace {

using namespace kst_client::zovuz;
using namespace kst_client::zovuz::test;

BankPackage Ask(const std::string& oprnbr, const std::string& funnam, const std::string& section, BankFields fields) {
  return AnswerRequest(Bank(), oprnbr, {{"INFO", {{"FUNNAM", funnam}, {"DATTYP", "2"}}}, {section, std::move(fields)}});
}

// The result code of the first result row of a decision or cancellation.
std::string Verdict(const BankPackage& reply) {
  for (const BankRecord& r : reply)
    if (r.section == "NTOPRRTNZ" || r.section == "NTCCLRTNZ") return r.Get("ERRCOD");
  return Fields(reply);
}

std::string Numbers(const BankPackage& reply) {
  std::string numbers;
  for (const BankRecord& r : reply)
    if (r.section == "NTWAUKSTZ") numbers += (numbers.empty() ? "" : " ") + r.Get("REQNBR").substr(6);
  return numbers;
}

TEST_F(BankRequests, ListsNarrowByStatesResultsDatesAmountsAndMaker) {
  OnTheDemosDay();
  // 0002 approved, 0003 cancelled by its maker; 0001 and 0004 wait.
  ASSERT_EQ(Verdict(Ask("OPR002", "NTGRTKST", "NTGRTKSTX", {{"REQNBR", "0000100002"}, {"GRTFLG", "Y"}})), "SUC0000");
  ASSERT_EQ(Verdict(Ask("OPR001", "NTCCLKST", "NTCCLKSTX", {{"REQNBR", "0000100003"}})), "SUC0000");
  const struct {
    const char* name;
    BankFields condition;
    const char* numbers;
  } cases[] = {
      {"no condition", {}, "0001 0002 0003 0004"},
      {"anyone, every state and result", {{"OPRLGN", std::string(30, '*')}, {"AUTSTR", "AUTBNKFINNTE"}, {"RTNSTR", "CDFRS"}},
       "0001 0002 0003 0004"},
      {"waiting", {{"AUTSTR", "AUT"}}, "0001 0004"},
      {"finished and succeeded", {{"AUTSTR", "FIN"}, {"RTNSTR", "S"}}, "0002"},
      {"cancelled", {{"AUTSTR", "NTEFIN"}, {"RTNSTR", "C"}}, "0003"},
      {"a result asked for leaves the waiting ones in", {{"RTNSTR", "R"}}, "0001 0004"},
      {"states read three letters at a time", {{"AUTSTR", "TBNKFI"}}, ""},
      {"one maker", {{"OPRLGN", "OPR002"}}, "0004"},
      {"entered on these days", {{"DATFLG", "A"}, {"BGNDAT", "20261212"}, {"ENDDAT", "20261213"}}, "0003 0004"},
      {"expected on this day", {{"DATFLG", "B"}, {"BGNDAT", "20261216"}, {"ENDDAT", "20261216"}}, "0002 0004"},
      {"amounts", {{"MINAMT", "8800"}, {"MAXAMT", "15000.00"}}, "0001 0004"},
      {"an amount bound below only", {{"MINAMT", "15000"}}, "0001 0003"},
      {"amounts with thousands parted", {{"MINAMT", "8,800"}, {"MAXAMT", "15,000.00"}}, "0001 0004"},
      {"entered from a day on", {{"BGNDAT", "20261213"}}, "0004"},
      {"a state run with letters over", {{"AUTSTR", "AUTFI"}}, "0001 0004"},
      {"a transaction type", {{"TRSCOD", "TRSF"}}, "0001 0004"},
      {"conditions together",
       {{"AUTSTR", "FINAUT"}, {"RTNSTR", "S"}, {"MINAMT", "1000"}, {"MAXAMT", "10000"}},
       "0002 0004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Numbers(Ask("OPR002", "NTKSTTRS", "NTKSTTRSX", c.condition)), c.numbers);
  }
  EXPECT_EQ(Numbers(Ask("OPR002", "NTWAUKST", "NTWAUKSTX", {{"AUTSTR", "AUTBNKFINNTE"}})), "0001 0004");

  // An amount bound that is no amount of zero or more is refused with its
  // reason, never taken for no bound.
  kst_client::txr::SetCharset(437);
  const struct {
    const char* field;
    const char* value;
    const char* reason;
  } bounds[] = {
      {"MINAMT", "-5", "The lowest amount asked for cannot be below zero: \"-5\""},
      {"MAXAMT", "-5", "The highest amount asked for cannot be below zero: \"-5\""},
      {"MAXAMT", "abc", "The highest amount asked for is not an amount: \"abc\""},
      {"MAXAMT", "1e3", "The highest amount asked for is not an amount: \"1e3\""},
      {"MAXAMT", "12345678901234567890123",
       "The highest amount asked for is not an amount: \"12345678901234567890123\""},
  };
  for (const auto& b : bounds) {
    SCOPED_TRACE(std::string(b.field) + " " + b.value);
    for (const char* funnam : {"NTKSTTRS", "NTWAUKST"}) {
      const BankPackage reply = Ask("OPR002", funnam, std::string(funnam) + "X", {{b.field, b.value}});
      ASSERT_EQ(reply.size(), 1u) << Fields(reply);
      EXPECT_EQ(reply[0].Get("RETCOD"), "E11");
      EXPECT_EQ(reply[0].Get("ERRMSG"), b.reason);
    }
  }
  kst_client::txr::SetCharset(936);

  // A row holds what the lists show, from the request, its account, its
  // instruction, its attachments and its history.
  const BankPackage rows = Ask("OPR002", "NTWAUKST", "NTWAUKSTX", {});
  ASSERT_EQ(rows.size(), 3u) << Fields(rows);
  const std::pair<const char*, const char*> first[] = {
      {"ATHFLG", "Y"},         {"ACCNAM", "环球贸易有限公司"}, {"CRTACC", "8123500024680001"}, {"CRTCCY", "21"},
      {"CRTAMT", "15000.00"},  {"APPAMT", "15000.00"},         {"OPRDAT", "20261210"},     {"EPTDAT", "20261215"},
      {"YURREF", "20261210093000"}, {"BUSNBR", ""}};
  for (const auto& [name, value] : first) EXPECT_EQ(rows[1].Get(name), value) << name;
  EXPECT_EQ(rows[2].Get("ATHFLG"), "N");
  EXPECT_EQ(rows[2].Get("ACCNAM"), "环球贸易(香港)有限公司");
}

TEST_F(BankRequests, ARateSentWithADecisionMustBeTheBanksCurrentOne) {
  OnTheDemosDay();
  const struct {
    const char* name;
    const char* number;
    const char* currat;
    const char* errcod;
  } cases[] = {
      {"a stale rate of the pair", "0000100003", "00001278000", "HKB0018"},
      {"a rate not in fixed point", "0000100003", "0.1279591", "HKB0018"},
      {"the rate of another pair", "0000100001", "00001279591", "HKB0018"},
      {"one currency, the rate one", "0000100001", "00010000000", "SUC0000"},
      {"the current rate", "0000100003", "00001279591", "SUC0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Verdict(Ask("OPR002", "NTGRTKST", "NTGRTKSTX",
                          {{"REQNBR", c.number}, {"GRTFLG", "Y"}, {"GRTDSP", ""}, {"CURRAT", c.currat}})),
              c.errcod);
  }
  const auto states = Bank().Select("SELECT REQSTS || '/' || RTNFLG FROM REQUEST WHERE REQNBR = '0000100003'");
  EXPECT_EQ(states[0][0].second, "FIN/S");
  // The rate of the decision stays with the request; none where none was sent.
  const auto detail = [](const char* number) {
    for (const BankRecord& r : Ask("OPR002", "NTWHKLST", "NTWHKLSTX", {{"REQNBR", number}}))
      if (r.section == "NTRMTLSTZ" || r.section == "NTTRFLSTZ") return r.Get("CURRAT");
    return std::string("no detail");
  };
  EXPECT_EQ(detail("0000100003"), "0.1279591");
  EXPECT_EQ(detail("0000100001"), "1.0000000");
  EXPECT_EQ(Verdict(Ask("OPR001", "NTGRTKST", "NTGRTKSTX", {{"REQNBR", "0000100004"}, {"GRTFLG", "Y"}})), "SUC0000");
  EXPECT_EQ(detail("0000100004"), "");
}

// A quote of the bank that is no number matches no rate the client sends,
// not even the same text: the approval is refused naming the quote (E12),
// and nothing is decided.
TEST_F(BankRequests, ARateIsRefusedWhenTheBanksQuoteIsNoNumber) {
  OnTheDemosDay();
  const struct {
    const char* quote;
    const char* currat;
  } cases[] = {{"n/a", "n/a"}, {"n/a", "00001279000"}, {"-", "-"}, {"1.2.3", "00001279000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.quote) + " / " + c.currat);
    Bank().Execute("UPDATE CROSSRATE SET CURRAT = ? WHERE APPCCY = '21' AND CRTCCY = '32'", {c.quote});
    const BankPackage reply = Ask("OPR002", "NTGRTKST", "NTGRTKSTX",
                                  {{"REQNBR", "0000100003"}, {"GRTFLG", "Y"}, {"GRTDSP", ""}, {"CURRAT", c.currat}});
    ASSERT_EQ(reply.size(), 1u) << Fields(reply);
    EXPECT_EQ(reply[0].Get("RETCOD"), "E12");
    EXPECT_NE(reply[0].Get("ERRMSG").find("CURRAT"), std::string::npos);
    EXPECT_NE(reply[0].Get("ERRMSG").find("\"" + std::string(c.quote) + "\""), std::string::npos);
  }
  EXPECT_EQ(Bank().Select("SELECT REQSTS FROM REQUEST WHERE REQNBR = '0000100003'")[0][0].second, "AUT");
}

// A request still waiting after its expected day can no longer be carried
// out as it was asked: the bank expires it ("FIN", result "D", the query's
// "过期"), gives back what it held and refuses its approval, saying so. On
// its day it still waits.
TEST_F(BankRequests, ARequestWaitingPastItsExpectedDayExpires) {
  // The ledger made on the demo's day: 0000100001 is expected on it,
  // 2026-12-15, 0000100002 and 0000100004 on the 16th, 0000100003 on the
  // 18th.
  OnTheDemosDay();
  Bank();
  ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 16, 9, 0, 0));
  EXPECT_EQ(Numbers(Ask("OPR002", "NTWAUKST", "NTWAUKSTX", {})), "0002 0003 0004");
  EXPECT_EQ(Numbers(Ask("OPR002", "NTKSTTRS", "NTKSTTRSX", {{"AUTSTR", "FIN"}, {"RTNSTR", "D"}})), "0001");

  // Fifty-two days after the demo's waiting deposit was expected: every
  // request has expired, the deposit's hold is given back, nothing placed.
  ASSERT_TRUE(kst::clock::SetLocal(2027, 2, 6, 10, 0, 0));
  EXPECT_EQ(Numbers(Ask("OPR002", "NTWAUKST", "NTWAUKSTX", {})), "");
  EXPECT_EQ(Numbers(Ask("OPR002", "NTKSTTRS", "NTKSTTRSX", {{"RTNSTR", "D"}})), "0001 0002 0003 0004");
  for (const int charset : {936, 437}) {
    kst_client::txr::SetCharset(charset);
    BankRecord result;
    for (const BankRecord& r : Ask("OPR002", "NTGRTKST", "NTGRTKSTX", {{"REQNBR", "0000100002"}, {"GRTFLG", "Y"}}))
      if (r.section == "NTOPRRTNZ") result = r;
    EXPECT_EQ(result.Get("ERRCOD") + " " + result.Get("REQSTS") + "/" + result.Get("RTNFLG"), "HKB0013 FIN/D");
    EXPECT_EQ(result.Get("ERRTXT"), charset == 437 ? "The request has expired: it was not decided by its expected "
                                                     "day, and the bank ended it"
                                                   : "请求已过期：期望日已过仍未审批，银行已终止该请求");
  }
  kst_client::txr::SetCharset(936);
  EXPECT_EQ(Bank().Select("SELECT COUNT(*) FROM DEPOSIT")[0][0].second, "5");
  EXPECT_EQ(Bank().Select("SELECT COUNT(*) FROM HOLD")[0][0].second, "0");
  EXPECT_EQ(Bank().Select("SELECT COALESCE(FROZEN, '') FROM ACCOUNT WHERE ACCNBR = '812345678902'")[0][0].second, "");
  EXPECT_EQ(Bank().Select("SELECT ACTION FROM HISTORY WHERE REQNBR = '0000100002' ORDER BY rowid DESC")[0][0].second,
            "EXPIRE");
}

// A step is stamped with the moment it happens: after one run with its
// clock a year ahead (which ended the demo's requests on its day), a
// transfer entered on the right clock counts as entered that day, is listed
// among that day's entries, and waits.
TEST_F(BankRequests, AStepIsStampedWhenItHappensWhateverARunAheadStamped) {
  OnTheDemosDay();
  Bank();
  ASSERT_TRUE(kst::clock::SetLocal(2027, 12, 15, 10, 45, 0));
  EXPECT_EQ(Numbers(Ask("OPR002", "NTWAUKST", "NTWAUKSTX", {})), "");
  ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 15, 11, 0, 0));
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001", {{"YURREF", "LATER"}}))), "SUC0000");
  EXPECT_EQ(Numbers(Ask("OPR002", "NTWAUKST", "NTWAUKSTX", {{"BGNDAT", "20261215"}, {"ENDDAT", "20261215"}})),
            "0005");
  EXPECT_EQ(Bank().Select("SELECT STAMP FROM HISTORY WHERE REQNBR = '0000100005'")[0][0].second, "20261215110000");
}

// Only the maker may cancel a request, so the list to cancel from holds the
// operator's own waiting requests, whatever maker the conditions name; the
// list to approve from holds everyone's.
TEST_F(BankRequests, TheListToCancelFromHoldsTheOperatorsOwnWaitingRequests) {
  OnTheDemosDay();
  const struct {
    const char* oprnbr;
    BankFields condition;
    const char* cancel;
  } cases[] = {
      {"OPR001", {}, "0001 0002 0003"},
      {"OPR002", {}, "0004"},
      {"OPR001", {{"OPRLGN", std::string(30, '*')}}, "0001 0002 0003"},
      {"OPR001", {{"OPRLGN", "OPR002"}}, ""},
      {"OPR002", {{"TRSCOD", "TRSF"}}, "0004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oprnbr);
    EXPECT_EQ(Numbers(Ask(c.oprnbr, "NTWCLKST", "NTWAUKSTX", c.condition)), c.cancel);
    EXPECT_EQ(Numbers(Ask(c.oprnbr, "NTWAUKST", "NTWAUKSTX", {})), "0001 0002 0003 0004");
  }
}

// Shells on one machine folder each read a clock of their own: each step is
// stamped with the moment its shell read (never moved forward to the
// ledger's latest stamp), but never before the step before it in its
// request's history -- a lagging clock's approval takes its submission's
// stamp -- and the flow keeps the steps in the order they were taken.
TEST_F(BankRequests, EachStepIsStampedWithItsMomentAndTheFlowKeepsTheirOrder) {
  struct At {
    int day, hour, minute, second;
  };
  const struct {
    const char* name;
    const char* reference;
    At submitted;
    At decided;
    const char* times;  // the flow's OPRDAT OPRTIM, step by step
  } rows[] = {
      {"a clock ten seconds behind", "REF-A", {5, 10, 17, 13}, {5, 10, 17, 3}, "20270105 101713, 20270105 101713"},
      {"across midnight", "REF-B", {6, 0, 0, 5}, {5, 23, 59, 50}, "20270106 000005, 20270106 000005"},
      {"a clock on time", "REF-C", {5, 10, 0, 0}, {5, 11, 2, 0}, "20270105 100000, 20270105 110200"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const At& s = row.submitted;
    ASSERT_TRUE(kst::clock::SetLocal(2027, 1, s.day, s.hour, s.minute, s.second));
    std::string number;
    for (const BankRecord& r :
         AnswerRequest(Bank(), "OPR001", Order("00001", {{"YURREF", row.reference}, {"EPTDAT", "20270106"}})))
      if (r.section == "NTKSTRTNZ") number = r.Get("REQNBR");
    ASSERT_FALSE(number.empty());
    const At& d = row.decided;
    ASSERT_TRUE(kst::clock::SetLocal(2027, 1, d.day, d.hour, d.minute, d.second));
    ASSERT_EQ(Decide("OPR002", "NTGRTKST", {{number, "Y"}}), (std::vector<std::string>{"0", "SUC0000"}));
    std::string actions, times;
    for (const BankRecord& r : Ask("OPR002", "NTQBSHST", "NTQBSHSTX", {{"REQNBR", number}}))
      if (r.section == "NTQBSHSTZ") {
        actions += (actions.empty() ? "" : ", ") + r.Get("OPRALS");
        times += (times.empty() ? "" : ", ") + r.Get("OPRDAT") + " " + r.Get("OPRTIM");
      }
    EXPECT_EQ(actions, "提交, 批准");
    EXPECT_EQ(times, row.times);
  }
}

// The steps of a request's flow are named in the client's language; the
// ledger keeps the bank's own action codes.
TEST_F(BankRequests, TheFlowNamesEachStepInTheClientsLanguage) {
  OnTheDemosDay();
  ASSERT_EQ(Verdict(Ask("OPR002", "NTGRTKST", "NTGRTKSTX", {{"REQNBR", "0000100001"}, {"GRTFLG", "Y"}})), "SUC0000");
  ASSERT_EQ(Verdict(Ask("OPR001", "NTCCLKST", "NTCCLKSTX", {{"REQNBR", "0000100002"}})), "SUC0000");
  const auto steps = [](const char* number) {
    std::string names;
    for (const BankRecord& r : Ask("OPR001", "NTQBSHST", "NTQBSHSTX", {{"REQNBR", number}}))
      if (r.section == "NTQBSHSTZ") names += (names.empty() ? "" : " | ") + r.Get("OPRALS");
    return names;
  };
  const struct {
    int charset;
    const char* first;
    const char* second;
  } cases[] = {
      {936, "提交 | 退回 | 提交 | 批准", "提交 | 撤销"},
      {437, "Submitted | Returned | Submitted | Approved", "Submitted | Cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    kst_client::txr::SetCharset(c.charset);
    EXPECT_EQ(steps("0000100001"), c.first);
    EXPECT_EQ(steps("0000100002"), c.second);
  }
  EXPECT_EQ(Bank().Select("SELECT ACTION FROM HISTORY WHERE REQNBR = '0000100002' ORDER BY rowid DESC")[0][0].second,
            "CANCEL");
  // The bank's own last step of a request it let expire, its note naming
  // the day (written as the bank wrote it, like a failed booking's reason).
  ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 19, 9, 0, 0));
  for (const auto& [charset, expired] : {std::pair{936, "提交 | 过期"}, std::pair{437, "Submitted | Expired"}}) {
    kst_client::txr::SetCharset(charset);
    EXPECT_EQ(steps("0000100003"), expired);
  }
  EXPECT_EQ(Bank().Select("SELECT NOTE FROM HISTORY WHERE REQNBR = '0000100003' ORDER BY rowid DESC")[0][0].second,
            "期望日20261218已过，未审批");
  kst_client::txr::SetCharset(936);
}

}  // namespace
