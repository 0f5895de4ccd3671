#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz_test_support.h"
#include "platform/desktop/clock.h"

namespace {

using namespace kst_client::zovuz;
using namespace kst_client::zovuz::test;

using BankInstructions = BankTest;

TEST_F(BankInstructions, AnInstructionBecomesARequestWaitingForApprovalOrIsRefused) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const struct {
    const char* name;
    std::string busmod;
    BankFields fields;
    std::string errcod;
  } cases[] = {
      {"no right for the mode", "00002", {}, "HKB0001"},
      {"an account of another company", "00001", {{"ACCNBR", "999999999999"}}, "HKB0002"},
      {"the account under another branch", "00001", {{"ACCBBK", "82"}}, "HKB0002"},
      {"a closed account", "00001", {{"ACCNBR", "812346000199"}}, "HKB0002"},
      {"before nine", "00001", {{"EPTTIM", "085900"}}, "HKB0003"},
      {"after four", "00001", {{"EPTTIM", "160001"}}, "HKB0003"},
      {"no such day", "00001", {{"EPTDAT", "20270230"}}, "HKB0003"},
      {"no such minute", "00001", {{"EPTTIM", "109960"}}, "HKB0003"},
      {"no such second", "00001", {{"EPTTIM", "100060"}}, "HKB0003"},
      {"an hour that has passed", "00001", {{"EPTTIM", "090000"}}, "HKB0004"},
      {"yesterday", "00001", {{"EPTDAT", "20270104"}}, "HKB0004"},
      {"over the balance", "00001", {{"APPAMT", "1250000.01"}}, "HKB0005"},
      // 12,000.00 of it is frozen.
      {"the balance, frozen part and all", "00001", {{"APPAMT", "1250000.00"}}, "HKB0005"},
      {"nothing to pay", "00001", {{"APPAMT", "0.00"}}, "HKB0005"},
      {"no reference", "00001", {{"YURREF", ""}}, "HKB0006"},
      {"a reference another instruction holds", "00001", {{"YURREF", "20261210093000"}}, "HKB0019"},
      {"the current hour, display fields and all", "00001", {}, "SUC0000"},
      {"the same reference again", "00001", {}, "HKB0006"},
      {"exactly four", "00001", {{"EPTTIM", "160000"}, {"YURREF", "REF-1600"}}, "SUC0000"},
      {"all the account has free", "00001", {{"APPAMT", "1238000.00"}, {"YURREF", "REF-ALL"}}, "SUC0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order(c.busmod, c.fields))), c.errcod);
  }
  const auto stored =
      Bank().Select("SELECT REQNBR, ACCNBR, AMOUNT, REQSTS, OPRNBR FROM REQUEST WHERE YURREF = 'REF-1'");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][0].second, "0000100005");
  EXPECT_EQ(stored[0][2].second, "100000");
  EXPECT_EQ(stored[0][3].second, "AUT");
  EXPECT_EQ(stored[0][4].second, "OPR001");
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST").size(), 7u);
}

// What the account has free is its balance less what is held on it: on
// 812345678902, 86,000.50 less the 5,000.00 the waiting deposit holds. A
// transfer may not spend the held part, as a deposit may not.
TEST_F(BankInstructions, ATransferIsJudgedAgainstWhatTheAccountHasFree) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  kst_client::txr::SetCharset(936);
  const auto transfer = [](const char* amount, const char* reference) {
    return Order("00001", {{"ACCNBR", "812345678902"}, {"APPAMT", amount}, {"YURREF", reference}});
  };
  const BankPackage refused = AnswerRequest(Bank(), "OPR001", transfer("82000.00", "T-1"));
  EXPECT_EQ(Answer(refused), "HKB0005");
  for (const BankRecord& r : refused) {
    if (r.section == "NTKSTRTNZ") {
      EXPECT_EQ(r.Get("ERRTXT"), "金额超过账户可用余额：82000.00");
    }
  }
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", transfer("81000.51", "T-2"))), "HKB0005");
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", transfer("81000.50", "T-3"))), "SUC0000");
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST WHERE YURREF LIKE 'T-%'").size(), 1u);
}

// A receiving amount (CRTAMT without APPAMT) in a currency other than the
// account's is what the payee gets: the bank takes from the account that
// amount converted at its own rate for the pair (one unit of the account's
// currency in the receiving one), to the nearest cent, judges it against
// what the account has free, keeps it as the request's amount, lists it as
// the payer's amount and narrows the lists by it.
TEST_F(BankInstructions, AReceivingAmountIsBookedConvertedAtTheBanksRate) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const struct {
    const char* name;
    const char* account;
    const char* currency;  // CRTCCY
    const char* amount;    // CRTAMT
    const char* errcod;
    const char* debit;  // AMOUNT kept, in cents
  } rows[] = {
      // 100,000 yen at 18.3486239 yen for a dollar: HKD 5,450.00.
      {"yen from Hong Kong dollars", "812345678901", "65", "100000.00", "SUC0000", "545000"},
      {"US dollars from Hong Kong dollars", "812345678901", "32", "2558.00", "SUC0000", "2000000"},
      {"Hong Kong dollars from US dollars", "812345678902", "21", "7815.00", "SUC0000", "100000"},
      {"the account's own currency", "812345678901", "21", "100.00", "SUC0000", "10000"},
      // 1,635,000.00 dollars, more than the 1,238,000.00 free.
      {"yen above what is free", "812345678901", "65", "30000000.00", "HKB0005", ""},
      // 81,000.51 and 81,000.50 dollars: 81,000.50 is free.
      {"dollars a cent above what is free", "812345678902", "21", "633019.00", "HKB0005", ""},
      {"dollars all that is free", "812345678902", "21", "633018.90", "SUC0000", "8100050"},
      {"a pair the bank does not quote", "812345678902", "65", "1000.00", "HKB0005", ""},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string reference = "R-" + std::to_string(++n);
    const BankPackage order = Order("00001", {{"TRSCOD", "RMTO"},
                                             {"ACCNBR", row.account},
                                             {"APPAMT", ""},
                                             {"C_APPAMT", ""},
                                             {"CRTCCY", row.currency},
                                             {"CRTAMT", row.amount},
                                             {"YURREF", reference}});
    EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", order)), row.errcod);
    const auto kept = Bank().Select("SELECT AMOUNT FROM REQUEST WHERE YURREF = ?", {reference});
    EXPECT_EQ(kept.empty() ? "" : kept[0][0].second, row.debit);
  }
  // Sent again after its reply was lost, it is the same instruction.
  const BankPackage again = Order("00001", {{"TRSCOD", "RMTO"}, {"APPAMT", ""}, {"C_APPAMT", ""}, {"CRTCCY", "65"},
                                            {"CRTAMT", "100000.00"}, {"YURREF", "R-1"}});
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", again)), "HKB0006");

  // The list: the yen remittance by its Hong Kong dollars, found by them.
  const auto listed = [](const char* low, const char* high) {
    std::vector<std::string> rows;
    for (const BankRecord& r : AnswerRequest(Bank(), "OPR002",
                                             {{"INFO", {{"FUNNAM", "NTWAUKST"}, {"DATTYP", "2"}}},
                                              {"NTWAUKSTX", {{"MINAMT", low}, {"MAXAMT", high}}}}))
      if (r.section == "NTWAUKSTZ" && r.Get("YURREF") == "R-1")
        rows.push_back(r.Get("CCYNBR") + " " + r.Get("APPAMT") + " " + r.Get("CRTCCY") + " " + r.Get("CRTAMT"));
    return rows;
  };
  EXPECT_EQ(listed("5450.00", "5450.00"), std::vector<std::string>{"21 5450.00 65 100000.00"});
  EXPECT_TRUE(listed("100000.00", "").empty());
}

// The reply's result record (NTKSTRTNZ) of an instruction sent through the
// exchange in a code page.
BankRecord ResultOf(const BankPackage& order, int charset) {
  kst_client::txr::SetCharset(charset);
  const ReadResult reply = ReadPackage(Exchange(WritePackage(order, charset)).reply);
  EXPECT_TRUE(reply.ok) << reply.error;
  for (const BankRecord& r : reply.package)
    if (r.section == "NTKSTRTNZ") return r;
  ADD_FAILURE() << Fields(reply.package);
  return {};
}

// An instruction sent again by the session that sent it is refused naming
// the request that holds its reference and that request's state, in the
// client's language and code page, and in the record's fields. Sent again
// once its hour has passed it is told the same: whatever changed since, it
// learns that it is booked.
TEST_F(BankInstructions, AnInstructionSentAgainIsToldTheRequestThatHoldsItsReferenceAndItsState) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  for (const char* reference : {"REF-1", "REF-2", "REF-3", "REF-4"})
    ASSERT_EQ(ResultOf(Order("00001", {{"YURREF", reference}}), 936).Get("ERRCOD"), "SUC0000");
  ASSERT_EQ(Decide("OPR002", "NTGRTKST", {{"0000100006", "Y"}, {"0000100007", "N"}}),
            (std::vector<std::string>{"0", "SUC0000", "SUC0000"}));
  ASSERT_EQ(Decide("OPR001", "NTCCLKST", {{"0000100008", ""}}), (std::vector<std::string>{"0", "SUC0000"}));
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 11, 5, 0));
  const struct {
    int charset;
    std::string reference;
    std::string text;
    std::string held;  // REQNBR REQSTS RTNFLG
  } rows[] = {
      {936, "REF-1", "业务参考号REF-1已被请求0000100005使用，等待审批：未再次入账", "0000100005 AUT "},
      {950, "REF-1", "業務參考號REF-1已被請求0000100005使用，等待審批：未再次入賬", "0000100005 AUT "},
      {437, "REF-1",
       "The business reference REF-1 is already used by request 0000100005, waiting for approval: it was not booked "
       "again",
       "0000100005 AUT "},
      {437, "REF-2",
       "The business reference REF-2 is already used by request 0000100006, finished, succeeded: it was not booked "
       "again",
       "0000100006 FIN S"},
      {437, "REF-4",
       "The business reference REF-4 is already used by request 0000100008, finished, cancelled: it was not booked "
       "again",
       "0000100008 FIN C"},
      {936, "REF-3", "业务参考号REF-3已被请求0000100007使用，完成(否决)：未再次入账", "0000100007 FIN R"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reference + " " + std::to_string(row.charset));
    const BankRecord result = ResultOf(Order("00001", {{"YURREF", row.reference}}), row.charset);
    EXPECT_EQ(result.Get("ERRCOD"), "HKB0006");
    EXPECT_EQ(result.Get("ERRTXT"), row.text);
    EXPECT_EQ(result.Get("REQNBR") + " " + result.Get("REQSTS") + " " + result.Get("RTNFLG"), row.held);
  }
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST").size(), 8u);
}

// The login a request came by is the session's (a shell's), never a field
// of the request: the same instruction under the same reference is told
// held to the session that sent it, and to another session (a second shell
// of the operator, which logs in afresh) that nothing was booked, naming
// the request that holds the reference; so is the same instruction of a
// request the bank data holds, which came by no login of this bank.
TEST_F(BankInstructions, OnlyTheLoginThatSentAnInstructionIsToldItIsHeld) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  SetOperator("OPR001");
  ASSERT_EQ(ResultOf(Order("00001", {{"YURREF", "REF-1"}}), 936).Get("ERRCOD"), "SUC0000");
  EXPECT_EQ(ResultOf(Order("00001", {{"YURREF", "REF-1"}}), 936).Get("ERRCOD"), "HKB0006");
  SetOperator("OPR001");
  for (const auto& [charset, text] :
       {std::pair{936, std::string("业务参考号REF-1已被另一登录提交的请求0000100005使用：本笔指令未入账，"
                                   "请用新的业务参考号重新提交")},
        {950, "業務參考號REF-1已被另一登錄提交的請求0000100005使用：本筆指令未入賬，請用新的業務參考號重新提交"},
        {437, "The business reference REF-1 is held by request 0000100005, sent at another login: this one was not "
              "booked; send it again with a new reference"}}) {
    SCOPED_TRACE(charset);
    const BankRecord result = ResultOf(Order("00001", {{"YURREF", "REF-1"}}), charset);
    EXPECT_EQ(result.Get("ERRCOD"), "HKB0020");
    EXPECT_EQ(result.Get("ERRTXT"), text);
    EXPECT_EQ(result.Get("REQNBR"), "");
  }
  // The first session's login is not written into what the bank keeps of
  // the instruction, nor into what it lists.
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQFIELD WHERE VALUE IN (SELECT LOGIN FROM REQLOGIN)").size(), 0u);
  const std::vector<std::string> logins = [] {
    std::vector<std::string> all;
    for (const BankFields& row : Bank().Select("SELECT LOGIN FROM REQLOGIN")) all.push_back(row[0].second);
    return all;
  }();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].size(), 32u);
  const std::string listed = Fields(AnswerRequest(
      Bank(), "OPR001", {{"INFO", {{"FUNNAM", "NTKSTTRS"}, {"DATTYP", "2"}}}, {"NTKSTTRSX", {{"TRSCOD", "TRSF"}}}}));
  EXPECT_EQ(listed.find(logins[0]), std::string::npos) << listed;

  // A request kept without a login (the bank data's, or one booked before
  // the bank kept them) came by none.
  Bank().Execute("DELETE FROM REQLOGIN");
  EXPECT_EQ(ResultOf(Order("00001", {{"YURREF", "REF-1"}}), 936).Get("ERRCOD"), "HKB0020");
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST").size(), 5u);
}

// A different instruction whose reference another request holds (two users
// in the same second, a typed reference used before) is not that request:
// whatever the user chose differently, it is refused saying that nothing was
// booked, and nothing is. Only the same instruction again, by the login that
// sent it, is told that it is there: amounts compared as amounts, and a
// maturity change by its deposit and its new instruction, whenever it is
// sent; by another login it is told that this one was not booked.
TEST_F(BankInstructions, ADifferentInstructionUnderAHeldReferenceIsToldNothingWasBooked) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  Bank().Execute("INSERT INTO OPRMODE VALUES ('OPR002', 'N20010', '00001')");
  Bank().Execute("INSERT INTO OPRMODE VALUES ('OPR001', 'N20010', '00002')");
  Bank().Execute("INSERT INTO BUSACCOUNT VALUES ('N20010', '00002', '812345678901')");
  const BankFields transfer = {{"YURREF", "20991231235958"}, {"CRTACC", "60012345"},
                               {"CRTNDR", "CHAN TAI MAN"},   {"BNKNDR", "HONGLAN BANK"},
                               {"CRTCCY", "21"},             {"C_CRTCCY", "HKD"}};
  const BankFields deposit = {{"YURREF", "REF-DEPOSIT"}, {"TRSCOD", "DPST"}, {"CCYNBR", "21"},
                              {"DPSTXT", "M01"},         {"RSTFLG", "C"},    {"DPTACC", ""},
                              {"INTACC", ""}};
  const BankFields change = {{"YURREF", "REF-CHANGE"}, {"TRSCOD", "DPST"},  {"BUSNBR", "FD0000000001"},
                             {"CCYNBR", "21"},         {"DPSTXT", "M03"},   {"APPAMT", "200000.00"},
                             {"RSTFLG", "B"},          {"DPTACC", ""},      {"INTACC", "812345678901"}};
  // Yen from the Hong Kong dollar account: its hour is the one it is sent in.
  const BankFields across = {{"YURREF", "REF-ACROSS"}, {"TRSCOD", "RMTO"},     {"APPAMT", ""},
                             {"C_APPAMT", ""},         {"CRTCCY", "65"},       {"C_CRTCCY", "JPY"},
                             {"CRTAMT", "100000.00"},  {"CRTACC", "JP0001"}, {"CRTNDR", "TOKYO PARTS KK"}};
  for (const BankFields* held : {&transfer, &deposit, &change, &across})
    ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001", *held))), "SUC0000");
  const struct {
    const char* name;
    const BankFields* held;
    std::string oprnbr;
    std::string busmod;
    BankFields fields;
    std::string errcod;
    std::string login = "";
  } rows[] = {
      {"another amount", &transfer, "OPR001", "00001", {{"APPAMT", "2000.00"}}, "HKB0019"},
      {"another payer account", &transfer, "OPR001", "00001", {{"ACCNBR", "812345678902"}}, "HKB0019"},
      {"another receiver account", &transfer, "OPR001", "00001", {{"CRTACC", "60054321"}}, "HKB0019"},
      {"another receiver name", &transfer, "OPR001", "00001", {{"CRTNDR", "WONG TAI SIN"}}, "HKB0019"},
      {"another bank", &transfer, "OPR001", "00001", {{"BNKNDR", "BANK OF CHINA"}}, "HKB0019"},
      {"another currency", &transfer, "OPR001", "00001", {{"CRTCCY", "32"}, {"C_CRTCCY", "USD"}}, "HKB0019"},
      {"another expected day", &transfer, "OPR001", "00001", {{"EPTDAT", "20270106"}}, "HKB0019"},
      {"another hour", &transfer, "OPR001", "00001", {{"EPTTIM", "110000"}}, "HKB0019"},
      {"another kind", &transfer, "OPR001", "00001", {{"TRSCOD", "RMTL"}}, "HKB0019"},
      {"another operator", &transfer, "OPR002", "00001", {}, "HKB0019"},
      {"another business mode", &transfer, "OPR001", "00002", {}, "HKB0019"},
      {"a field more", &transfer, "OPR001", "00001", {{"PYMDEL", "INVOICE 1"}}, "HKB0019"},
      {"the same amount written otherwise", &transfer, "OPR001", "00001", {{"APPAMT", "1000"}}, "HKB0006"},
      {"the display amount without its commas", &transfer, "OPR001", "00001", {{"C_APPAMT", "1000.00"}}, "HKB0006"},
      {"the same transfer", &transfer, "OPR001", "00001", {}, "HKB0006"},
      {"the same transfer by another login", &transfer, "OPR001", "00001", {}, "HKB0020", "another shell"},
      {"another amount by another login", &transfer, "OPR001", "00001", {{"APPAMT", "2000.00"}}, "HKB0019",
       "another shell"},
      {"another maturity instruction", &deposit, "OPR001", "00001", {{"RSTFLG", "A"}, {"DPTACC", "812345678901"}},
       "HKB0019"},
      {"another term", &deposit, "OPR001", "00001", {{"DPSTXT", "M03"}}, "HKB0019"},
      {"another principal", &deposit, "OPR001", "00001", {{"APPAMT", "1000.01"}}, "HKB0019"},
      {"another hour of the deposit", &deposit, "OPR001", "00001", {{"EPTTIM", "150000"}}, "HKB0019"},
      {"the same deposit", &deposit, "OPR001", "00001", {}, "HKB0006"},
      {"the same deposit by another login", &deposit, "OPR001", "00001", {}, "HKB0020", "another shell"},
      {"another deposit's change", &change, "OPR001", "00001", {{"BUSNBR", "FD0000000003"}}, "HKB0019"},
      {"another new instruction", &change, "OPR001", "00001", {{"RSTFLG", "C"}, {"INTACC", ""}}, "HKB0019"},
      {"another interest account", &change, "OPR001", "00001", {{"INTACC", "812345678902"}}, "HKB0019"},
      {"the same change sent later", &change, "OPR001", "00001", {{"EPTTIM", "150000"}}, "HKB0006"},
      {"the same change by another login", &change, "OPR001", "00001", {}, "HKB0020", "another shell"},
      {"another receiving amount", &across, "OPR001", "00001", {{"CRTAMT", "100001.00"}}, "HKB0019"},
      {"the same remittance sent the next day", &across, "OPR001", "00001",
       {{"EPTDAT", "20270106"}, {"EPTTIM", "090000"}}, "HKB0006"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    BankFields fields = *row.held;
    fields.insert(fields.end(), row.fields.begin(), row.fields.end());
    EXPECT_EQ(Answer(AnswerRequest(Bank(), row.oprnbr, Order(row.busmod, fields), row.login)), row.errcod);
  }
  // Decided meanwhile at the bank's rate, which it keeps beside the request,
  // the remittance sent again is still the same instruction.
  const auto held = Bank().Select("SELECT REQNBR FROM REQUEST WHERE YURREF = 'REF-ACROSS'");
  ASSERT_EQ(held.size(), 1u);
  AnswerRequest(Bank(), "OPR002",
                {{"INFO", {{"FUNNAM", "NTGRTKST"}, {"DATTYP", "2"}}},
                 {"NTGRTKSTX", {{"REQNBR", held[0][0].second}, {"GRTFLG", "Y"}, {"CURRAT", "00183486239"}}}});
  ASSERT_EQ(Bank().Select("SELECT 1 FROM REQFIELD WHERE NAME = 'CURRAT' AND REQNBR = ?", {held[0][0].second}).size(),
            1u);
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001", across))), "HKB0006");
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST").size(), 8u);
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQFIELD WHERE REQNBR > '0000100008'").size(), 0u);
  const std::string refused = "20991231235958";
  BankFields fields = transfer;
  fields.emplace_back("APPAMT", "2000.00");
  for (const auto& [charset, text] :
       {std::pair{936, "业务参考号" + refused + "已被另一笔指令使用：本笔指令未入账，请用新的业务参考号重新提交"},
        {437, "The business reference " + refused +
                  " belongs to another instruction: this one was not booked; send it again with a new reference"}}) {
    const BankRecord result = ResultOf(Order("00001", fields), charset);
    EXPECT_EQ(result.Get("ERRCOD"), "HKB0019");
    EXPECT_EQ(result.Get("ERRTXT"), text);
  }
}

// A deposit's maturity instruction changed to B and then to C in the same
// second: the change to C is no resend of the change to B. Refused under
// B's reference, it is booked under its own; both wait for approval.
TEST_F(BankInstructions, TwoMaturityChangesOfOneDepositAreBothBooked) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const auto change = [](const std::string& reference, const std::string& flag, const std::string& interest) {
    return Order("00001", {{"YURREF", reference}, {"TRSCOD", "DPST"}, {"BUSNBR", "FD0000000001"},
                           {"CCYNBR", "21"}, {"DPSTXT", "M03"}, {"APPAMT", "200000.00"}, {"RSTFLG", flag},
                           {"DPTACC", ""}, {"INTACC", interest}});
  };
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", change("20270105104500", "B", "812345678901"))), "SUC0000");
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", change("20270105104500", "C", ""))), "HKB0019");
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", change("20270105104501", "C", ""))), "SUC0000");
  const auto requests = Bank().Select(
      "SELECT r.REQNBR, r.YURREF, r.REQSTS, f.VALUE FROM REQUEST r JOIN REQFIELD f ON f.REQNBR = r.REQNBR "
      "AND f.NAME = 'RSTFLG' WHERE r.TRSCOD = 'DPST' AND r.REQNBR > '0000100004' ORDER BY r.REQNBR");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0][0].second + " " + requests[0][1].second + " " + requests[0][2].second + " " +
                requests[0][3].second,
            "0000100005 20270105104500 AUT B");
  EXPECT_EQ(requests[1][0].second + " " + requests[1][1].second + " " + requests[1][2].second + " " +
                requests[1][3].second,
            "0000100006 20270105104501 AUT C");
}

}  // namespace
