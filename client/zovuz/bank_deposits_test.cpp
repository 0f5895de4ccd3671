// The bank's fixed deposits: the list of an account's deposits, a new
// deposit and a changed maturity instruction as instructions, and what the
// bank books once they are approved.
#include <gtest/gtest.h>

#include "client/txr/txr.h"
#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_transactions.h"
#include "client/zovuz/zovuz_test_support.h"
#include "platform/desktop/clock.h"

namespace {

using namespace kst_client::zovuz;
using namespace kst_client::zovuz::test;

using BankDeposits = BankTest;

BankPackage DepositQuery(const std::string& busmod, const std::string& account, const std::string& branch = "") {
  return {{"INFO", {{"FUNNAM", "NTDPTINF"}, {"DATTYP", "2"}}},
          {"NTDPTINFX", {{"TRSCOD", "DPST"}, {"BUSMOD", busmod}, {"ACCBBK", branch}, {"ACCNBR", account}}}};
}

// A new deposit of the first account (HKD) for seven days, principal and
// interest paid back to it; `fields` replace or add.
BankPackage NewDeposit(const BankFields& fields = {}) {
  BankFields deposit = {{"TRSCOD", "DPST"}, {"EPTTIM", "110000"}, {"YURREF", "D-1"},
                        {"CCYNBR", "21"},   {"DPSTXT", "D07"},    {"RSTFLG", "A"},
                        {"DPTACC", "812345678901"}, {"INTACC", ""}, {"BUSNBR", ""}};
  deposit.insert(deposit.end(), fields.begin(), fields.end());
  return Order("00001", deposit);
}

BankPackage Decision(const std::string& number, const std::string& flag) {
  return {{"INFO", {{"FUNNAM", "NTGRTKST"}, {"DATTYP", "2"}}},
          {"NTGRTKSTX", {{"REQNBR", number}, {"GRTFLG", flag}, {"GRTDSP", ""}}}};
}

std::string Field(const BankPackage& reply, const std::string& section, const std::string& name) {
  for (const BankRecord& r : reply)
    if (r.section == section) return r.Get(name);
  return "(no " + section + ")";
}

std::string One(const std::string& sql) {
  const auto rows = Bank().Select(sql);
  return rows.empty() ? "(none)" : rows[0][0].second;
}

TEST_F(BankDeposits, AnAccountsDepositsByTheModesCodeOrName) {
  OnTheDemosDay();  // before FD0000000001 matures
  const struct {
    const char* name;
    BankPackage query;
    std::string deposits;  // BUSNBR of the rows, or the refusal
  } cases[] = {
      {"by code", DepositQuery("00001", "812345678901"), "FD0000000001 FD0000000003 FD0000000004"},
      {"by name", DepositQuery("香港业务经办", "812345678901", "81"), "FD0000000001 FD0000000003 FD0000000004"},
      {"by the traditional name", DepositQuery("香港業務經辦", "812346000101"), "FD0000000005"},
      {"an unknown mode", DepositQuery("00002", "812345678901"), "E05"},
      {"no mode", DepositQuery("", "812345678901"), "E05"},
      {"an account of no mode", DepositQuery("00001", "999999999999"), "E05"},
      {"another branch", DepositQuery("00001", "812345678901", "10"), "E05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BankPackage reply = AnswerRequest(Bank(), "OPR001", c.query);
    std::string shown;
    for (const BankRecord& r : reply)
      if (r.section == "NTDPTINFZ") shown += (shown.empty() ? "" : " ") + r.Get("BUSNBR");
    if (shown.empty()) shown = Field(reply, "INFO", "RETCOD");
    EXPECT_EQ(shown, c.deposits);
  }
  const BankPackage reply = AnswerRequest(Bank(), "OPR001", DepositQuery("00001", "812345678901"));
  EXPECT_EQ(Fields({reply[1]}),
            "NTDPTINFZ{ACCNBR=812345678901;ACCBBK=81;BUSNBR=FD0000000001;CCYNBR=21;APPAMT=200000.00;INTRAT=2.2500;"
            "INTAMT=1134.25;DPSTXT=M03;VALDAT=20261105;FINDAT=20270205;RCDSTS=LDE 存续中;RSTFLG=A;"
            "DPTACC=812345678901;INTACC=;}");
}

// A running deposit whose maturity date has come reads matured, whatever
// status text it was placed with, so no window offers its maturity
// instruction for a change (FD0000000001 matures on 2027-02-05).
TEST_F(BankDeposits, ADepositPastItsMaturityReadsMatured) {
  // The ledger made on the demo's day, whose days its deposits take.
  OnTheDemosDay();
  Bank();
  const auto states = [] {
    std::string shown;
    for (const BankRecord& r : AnswerRequest(Bank(), "OPR001", DepositQuery("00001", "812345678901")))
      if (r.section == "NTDPTINFZ") shown += (shown.empty() ? "" : " | ") + r.Get("BUSNBR") + " " + r.Get("RCDSTS");
    return shown;
  };
  const struct {
    int day, charset;
    std::string shown;
  } cases[] = {
      {4, 936, "FD0000000001 LDE 存续中 | FD0000000003 LDE 存续中 | FD0000000004 LDE 存续中"},
      {5, 936, "FD0000000001 LDM 已到期 | FD0000000003 LDE 存续中 | FD0000000004 LDE 存续中"},
      {6, 437, "FD0000000001 LDM matured | FD0000000003 LDE 存续中 | FD0000000004 LDE 存续中"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    ASSERT_TRUE(kst::clock::SetLocal(2027, 2, c.day, 10, 0, 0));
    kst_client::txr::SetCharset(c.charset);
    EXPECT_EQ(states(), c.shown);
  }
  kst_client::txr::SetCharset(936);
}

TEST_F(BankDeposits, ANewDepositIsJudgedHoldsItsPrincipalAndIsBookedOnceApproved) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  // 1,250,000.00 on the account, 12,000.00 of it frozen.
  const struct {
    const char* name;
    BankFields fields;
    std::string errcod;
  } cases[] = {
      {"another currency", {{"CCYNBR", "32"}}, "HKB0007"},
      {"a term the bank does not offer in it", {{"DPSTXT", "M06"}}, "HKB0008"},
      {"within the balance but not what is free of it", {{"APPAMT", "1238000.01"}}, "HKB0005"},
      {"no maturity instruction", {{"RSTFLG", ""}}, "HKB0017"},
      {"paid to no account", {{"DPTACC", ""}}, "HKB0017"},
      {"after the hours", {{"EPTTIM", "170000"}}, "HKB0003"},
      {"all it may spend, the interest's account unchecked for A", {{"APPAMT", "1238000.00"}, {"INTACC", "x"}},
       "SUC0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", NewDeposit(c.fields))), c.errcod);
  }
  EXPECT_EQ(One("SELECT FROZEN FROM ACCOUNT WHERE ACCNBR = '812345678901'"), "125000000");
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", NewDeposit({{"YURREF", "D-2"}}))), "HKB0005");

  // Refused: the principal is free again, nothing is booked.
  EXPECT_EQ(Field(AnswerRequest(Bank(), "OPR002", Decision("0000100005", "N")), "NTOPRRTNZ", "RTNFLG"), "R");
  EXPECT_EQ(One("SELECT FROZEN FROM ACCOUNT WHERE ACCNBR = '812345678901'"), "1200000");
  EXPECT_EQ(One("SELECT COUNT(*) FROM DEPOSIT"), "5");

  // Approved: a running deposit at the bank's rate of its tier (the bound is
  // in it), the principal gone from the balance.
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", NewDeposit({{"YURREF", "D-3"}, {"APPAMT", "100000.00"}}))),
            "SUC0000");
  EXPECT_EQ(Field(AnswerRequest(Bank(), "OPR002", Decision("0000100006", "Y")), "NTOPRRTNZ", "RTNFLG"), "S");
  const auto placed = Bank().Select(
      "SELECT DPTNBR, AMOUNT, INTRAT, VALDAT, MATDAT, INTAMT, RCDSTS, RSTFLG, DPTACC FROM DEPOSIT ORDER BY rowid DESC "
      "LIMIT 1");
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(Fields({{"", placed[0]}}),
            "{DPTNBR=FD0000000006;AMOUNT=10000000;INTRAT=0.2500;VALDAT=20270105;MATDAT=20270112;INTAMT=4.79;"
            "RCDSTS=LDE 存续中;RSTFLG=A;DPTACC=812345678901;}");
  EXPECT_EQ(One("SELECT BALANCE || '/' || FROZEN FROM ACCOUNT WHERE ACCNBR = '812345678901'"), "115000000/1200000");
  EXPECT_EQ(One("SELECT COUNT(*) FROM HOLD WHERE REQNBR IN ('0000100005', '0000100006')"), "0");

  // Approved when the balance no longer covers it: nothing booked, the
  // request ends failed and says why.
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", NewDeposit({{"YURREF", "D-4"}, {"APPAMT", "1000000.00"}}))),
            "SUC0000");
  Bank().Execute("UPDATE ACCOUNT SET BALANCE = 50000000 WHERE ACCNBR = '812345678901'");
  const BankPackage failed = AnswerRequest(Bank(), "OPR002", Decision("0000100007", "Y"));
  EXPECT_EQ(Field(failed, "NTOPRRTNZ", "ERRCOD") + " " + Field(failed, "NTOPRRTNZ", "RTNFLG"), "SUC0000 F");
  EXPECT_EQ(Field(failed, "NTOPRRTNZ", "ERRTXT"), "账户可用余额不足，存款未能入账：港币 1,000,000.00");
  EXPECT_EQ(One("SELECT COUNT(*) FROM DEPOSIT"), "6");
  EXPECT_EQ(One("SELECT FROZEN FROM ACCOUNT WHERE ACCNBR = '812345678901'"), "1200000");
  EXPECT_EQ(One("SELECT ACTION FROM HISTORY WHERE REQNBR = '0000100007' ORDER BY CAST(SEQNBR AS INTEGER) DESC"),
            "FAIL");
}

// A freeze below zero that a ledger made before the bank data refused one
// holds is named (E12), never read as none: nothing is booked, neither a
// deposit the balance would not cover nor one it would.
TEST_F(BankDeposits, AFreezeBelowZeroInALedgerIsNamedAndNothingIsBooked) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  Bank().Execute("UPDATE ACCOUNT SET FROZEN = '-100000000' WHERE ACCNBR = '812345678901'");
  for (const char* amount : {"2000000.00", "1000.00"}) {
    const BankPackage reply = AnswerRequest(Bank(), "OPR001", NewDeposit({{"APPAMT", amount}}));
    EXPECT_EQ(Field(reply, "INFO", "RETCOD"), "E12") << Fields(reply);
  }
  EXPECT_EQ(One("SELECT FROZEN FROM ACCOUNT WHERE ACCNBR = '812345678901'"), "-100000000");
  EXPECT_EQ(One("SELECT COUNT(*) FROM HOLD"), "1");
}

TEST_F(BankDeposits, AMaturityChangeTakesEffectWithinTheHoursOrOnTheNextWorkingDay) {
  const auto change = [](const std::string& deposit, const std::string& reference, BankFields more = {}) {
    BankFields fields = {{"BUSNBR", deposit}, {"YURREF", reference}, {"RSTFLG", "B"}, {"DPTACC", ""},
                         {"INTACC", "812345678901"}, {"EPTTIM", "103000"}, {"APPAMT", "99999999.00"}};
    fields.insert(fields.end(), more.begin(), more.end());
    return NewDeposit(fields);
  };
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const struct {
    const char* name;
    BankPackage order;
    std::string errcod;
  } cases[] = {
      {"the deposit of another account", change("FD0000000005", "M-1"), "HKB0009"},
      {"too close to maturity", change("FD0000000004", "M-2"), "HKB0010"},
      {"no account for the interest", change("FD0000000001", "M-3", {{"INTACC", ""}}), "HKB0017"},
      {"a closed account", change("FD0000000001", "M-4", {{"ACCNBR", "812346000199"}}), "HKB0002"},
      {"a principal over the balance, the deposit's own", change("FD0000000001", "M-5"), "SUC0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", c.order)), c.errcod);
  }
  EXPECT_EQ(One("SELECT EPTDAT || ' ' || AMOUNT FROM REQUEST WHERE YURREF = 'M-5'"), "20270105 20000000");
  EXPECT_EQ(One("SELECT COUNT(*) FROM HOLD WHERE REQNBR = '0000100005'"), "0");  // the deposit's own principal

  // Approved on its day, the change is written to the deposit.
  EXPECT_EQ(Field(AnswerRequest(Bank(), "OPR002", Decision("0000100005", "Y")), "NTOPRRTNZ", "RTNFLG"), "S");
  EXPECT_EQ(One("SELECT RSTFLG || '/' || DPTACC || '/' || INTACC FROM DEPOSIT WHERE DPTNBR = 'FD0000000001'"),
            "B//812345678901");

  // Friday after the cut-off: Monday at nine.
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 8, 16, 30, 0));
  const BankPackage late = AnswerRequest(Bank(), "OPR001", change("FD0000000003", "M-6", {{"EPTDAT", "20270108"}}));
  EXPECT_EQ(Answer(late), "SUC0000");
  EXPECT_EQ(Field(late, "NTKSTRTNZ", "EPTDAT") + " " + Field(late, "NTKSTRTNZ", "EPTTIM"), "20270111 090000");
  EXPECT_EQ(One("SELECT VALUE FROM REQFIELD r JOIN REQUEST q ON q.REQNBR = r.REQNBR WHERE q.YURREF = 'M-6' AND "
                "r.NAME = 'EPTTIM'"),
            "090000");
}

// On a Sunday the bank is closed to every instruction alike: a transfer, a
// new deposit and a maturity change sent for that day are each taken for
// Monday at nine, and the deposit approved then is valued on Monday.
TEST_F(BankDeposits, OnASundayEveryInstructionIsTakenForMonday) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 3, 10, 45, 0));
  const struct {
    const char* name;
    BankPackage order;
  } cases[] = {
      {"a transfer", Order("00001", {{"EPTDAT", "20270103"}, {"EPTTIM", "110000"}, {"YURREF", "S-1"}})},
      {"a new deposit", NewDeposit({{"EPTDAT", "20270103"}, {"APPAMT", "1000.00"}, {"YURREF", "S-2"}})},
      {"a maturity change",
       NewDeposit({{"BUSNBR", "FD0000000001"}, {"YURREF", "S-3"}, {"RSTFLG", "B"}, {"DPTACC", ""},
                   {"INTACC", "812345678901"}, {"EPTDAT", "20270103"}, {"APPAMT", "99999999.00"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BankPackage reply = AnswerRequest(Bank(), "OPR001", c.order);
    EXPECT_EQ(Answer(reply), "SUC0000");
    EXPECT_EQ(Field(reply, "NTKSTRTNZ", "EPTDAT") + " " + Field(reply, "NTKSTRTNZ", "EPTTIM"), "20270104 090000");
  }
  EXPECT_EQ(One("SELECT GROUP_CONCAT(EPTDAT, ' ') FROM REQUEST WHERE YURREF LIKE 'S-%'"),
            "20270104 20270104 20270104");
  // Sent again as it was, the transfer is told it is booked, not booked twice.
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", cases[0].order)), "HKB0006");
  EXPECT_EQ(One("SELECT COUNT(*) FROM REQUEST WHERE YURREF = 'S-1'"), "1");
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 4, 9, 30, 0));
  const std::string deposit = One("SELECT REQNBR FROM REQUEST WHERE YURREF = 'S-2'");
  EXPECT_EQ(Field(AnswerRequest(Bank(), "OPR002", Decision(deposit, "Y")), "NTOPRRTNZ", "RTNFLG"), "S");
  EXPECT_EQ(One("SELECT VALDAT FROM DEPOSIT ORDER BY rowid DESC LIMIT 1"), "20270104");
}

// A change must take effect before the deposit matures (FD0000000001 on
// Friday 2027-02-05): on the maturity day itself it is refused when sent,
// and one sent the day before for that day and not decided on it expires
// with it: it can no longer be approved.
TEST_F(BankDeposits, AMaturityChangeOnTheMaturityDayIsRefused) {
  OnTheDemosDay();
  Bank();
  const auto change = [](const std::string& reference) {
    return NewDeposit({{"BUSNBR", "FD0000000001"}, {"YURREF", reference}, {"RSTFLG", "B"}, {"DPTACC", ""},
                       {"INTACC", "812345678901"}, {"EPTTIM", "103000"}});
  };
  const struct {
    const char* name;
    int day, hour;
    const char* errcod;
  } cases[] = {
      {"the day before", 4, 10, "SUC0000"},
      {"the day before, after the cut-off", 4, 16, "HKB0010"},
      {"the maturity day", 5, 10, "HKB0010"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(kst::clock::SetLocal(2027, 2, c.day, c.hour, 30, 0));
    EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", change("M-" + std::to_string(++n)))), c.errcod);
  }
  // Sent the day before, approved on the maturity day: expired, not booked.
  const std::string number = One("SELECT REQNBR FROM REQUEST WHERE YURREF = 'M-1'");
  const BankPackage late = AnswerRequest(Bank(), "OPR002", Decision(number, "Y"));
  EXPECT_EQ(Field(late, "NTOPRRTNZ", "ERRCOD") + " " + Field(late, "NTOPRRTNZ", "RTNFLG"), "HKB0013 D");
  EXPECT_EQ(One("SELECT RSTFLG FROM DEPOSIT WHERE DPTNBR = 'FD0000000001'"), "A");
}

// A maturity change sent again after its reply was lost is not booked
// twice: it is told the request that holds its reference, also once the
// deposit has come too close to maturity to be changed again.
TEST_F(BankDeposits, AMaturityChangeSentAgainIsToldItsRequestNotBookedTwice) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const BankPackage change = NewDeposit({{"BUSNBR", "FD0000000001"}, {"YURREF", "M-1"}, {"RSTFLG", "B"},
                                         {"DPTACC", ""}, {"INTACC", "812345678901"}, {"APPAMT", "200000.00"}});
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", change)), "SUC0000");
  const std::string told =
      "业务参考号M-1已被请求0000100005使用，等待审批，2027-01-05 10:45:00由本登录提交：未再次入账；"
      "如确需再次提交相同的指令，请使用新的业务参考号";
  const BankPackage again = AnswerRequest(Bank(), "OPR001", change);
  EXPECT_EQ(Answer(again), "HKB0006");
  EXPECT_EQ(Field(again, "NTKSTRTNZ", "ERRTXT"), told);
  Bank().Execute("UPDATE DEPOSIT SET RCDSTS = 'LDF 临近到期' WHERE DPTNBR = 'FD0000000001'");
  const BankPackage late = AnswerRequest(Bank(), "OPR001", change);
  EXPECT_EQ(Answer(late), "HKB0006");
  EXPECT_EQ(Field(late, "NTKSTRTNZ", "ERRTXT"), told);
  EXPECT_EQ(One("SELECT COUNT(*) FROM REQUEST WHERE TRSCOD = 'DPST'"), "2");
  // A change of the same deposit under another reference is a change of its
  // own, which the deposit no longer allows.
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", NewDeposit({{"BUSNBR", "FD0000000001"}, {"YURREF", "M-2"},
                                                                 {"RSTFLG", "C"}, {"DPTACC", ""}}))),
            "HKB0010");
}

// A term the bank does not offer is named as the client names it, in the
// client's language, when sent and when a waiting deposit is approved.
TEST_F(BankDeposits, ATermTheBankDoesNotOfferIsNamedInWords) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const struct {
    int charset;
    const char* term;
    std::string text;
  } rows[] = {
      {936, "M06", "本行不提供此币种的此存期：六个月"},
      {950, "M02", "本行不提供此幣種的此存期：兩個月"},
      {437, "M06", "The bank offers no such term in this currency: 6 months"},
      {437, "Y02", "The bank offers no such term in this currency: 2 years"},
      {437, "D01", "The bank offers no such term in this currency: 1 day"},
      {936, "D14", "本行不提供此币种的此存期：十四天"},
      {936, "M24", "本行不提供此币种的此存期：二十四个月"},
      {936, "X06", "本行不提供此币种的此存期：X06"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.term);
    kst_client::txr::SetCharset(row.charset);
    const ReadResult reply =
        ReadPackage(Exchange(WritePackage(NewDeposit({{"DPSTXT", row.term}}), row.charset)).reply);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(Field(reply.package, "NTKSTRTNZ", "ERRCOD"), "HKB0008");
    EXPECT_EQ(Field(reply.package, "NTKSTRTNZ", "ERRTXT"), row.text);
  }
  // The term of a deposit waiting since before the bank dropped it.
  kst_client::txr::SetCharset(936);
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", NewDeposit({{"DPSTXT", "M01"}, {"YURREF", "D-9"}}))), "SUC0000");
  Bank().Execute("DELETE FROM INTRATE WHERE CCYNBR = '21' AND DPSTXT = 'M01'");
  const BankPackage decided = AnswerRequest(Bank(), "OPR002", Decision("0000100005", "Y"));
  EXPECT_EQ(Field(decided, "NTOPRRTNZ", "RTNFLG"), "F");
  EXPECT_EQ(Field(decided, "NTOPRRTNZ", "ERRTXT"), "本行不提供此币种的此存期：一个月");
}

// A deposit in yen earns whole yen: 100,000 yen at 0.547 % for seven days
// are 10.49 yen, booked as 10.
TEST_F(BankDeposits, AYenDepositsInterestIsWholeYen) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  Bank().Execute("INSERT INTO ACCOUNT (ACCNBR, BBKNBR, CCYNBR, ACCNAM, BALANCE, STATUS) "
                 "VALUES ('812345678965', '81', '65', 'YEN', 100000000, 'A')");
  Bank().Execute("INSERT INTO BUSACCOUNT VALUES ('N20010', '00001', '812345678965')");
  Bank().Execute("INSERT INTO INTRATE (CCYNBR, DPSTXT, AMTAMT, INTRAT) VALUES ('65', 'D07', '9999999999999.99', "
                 "'0.5470')");
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001",
                                 NewDeposit({{"ACCNBR", "812345678965"}, {"CCYNBR", "65"}, {"APPAMT", "100000"},
                                             {"DPTACC", "812345678965"}}))),
            "SUC0000");
  ASSERT_EQ(Field(AnswerRequest(Bank(), "OPR002", Decision("0000100005", "Y")), "NTOPRRTNZ", "RTNFLG"), "S");
  EXPECT_EQ(One("SELECT INTAMT FROM DEPOSIT WHERE ACCNBR = '812345678965'"), "10.00");
}

// The demo's waiting deposit promises on its page (its kept INTAMT, 预计利息)
// the interest the bank books when it is approved before its value date:
// 5,000.00 at 4.1 % for the 182 days to 2027-06-16.
TEST_F(BankDeposits, TheDemosWaitingDepositPromisesTheInterestTheBankBooks) {
  ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 15, 10, 0, 0));
  const std::string promised = One("SELECT VALUE FROM REQFIELD WHERE REQNBR = '0000100002' AND NAME = 'INTAMT'");
  ASSERT_EQ(Field(AnswerRequest(Bank(), "OPR002", Decision("0000100002", "Y")), "NTOPRRTNZ", "RTNFLG"), "S");
  EXPECT_EQ(One("SELECT VALDAT || '-' || MATDAT || ' ' || INTRAT || ' ' || INTAMT FROM DEPOSIT "
                "WHERE ACCNBR = '812345678902' ORDER BY rowid DESC"),
            "20261216-20270616 4.1000 " + promised);
}

// The demo's waiting deposit (USD 5,000.00) holds its principal as the bank
// places a deposit's hold: what else the account pays into deposits leaves
// it bookable.
TEST_F(BankDeposits, TheDemosWaitingDepositHoldsItsPrincipalAsTheBankPlacesIt) {
  // The day before the demo's waiting deposit is expected: it still waits.
  ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 15, 10, 45, 0));
  const auto waiting = Bank().Select(
      "SELECT r.REQNBR, r.ACCNBR, r.AMOUNT, COALESCE(h.ACCNBR || '/' || h.AMOUNT, 'none') FROM REQUEST r "
      "LEFT JOIN HOLD h ON h.REQNBR = r.REQNBR WHERE r.TRSCOD = 'DPST' AND r.REQSTS = 'AUT'");
  ASSERT_EQ(waiting.size(), 1u);
  for (const BankFields& r : waiting) EXPECT_EQ(r[3].second, r[1].second + "/" + r[2].second) << r[0].second;
  // 86,000.50 on the account: all but the held 5,000.00 may go into a deposit.
  const auto usd = [](const char* amount, const char* reference) {
    return NewDeposit({{"ACCNBR", "812345678902"}, {"CCYNBR", "32"}, {"DPSTXT", "M01"},
                       {"DPTACC", "812345678902"}, {"APPAMT", amount}, {"YURREF", reference}});
  };
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", usd("81000.51", "U-1"))), "HKB0005");
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", usd("81000.50", "U-2"))), "SUC0000");
  EXPECT_EQ(Field(AnswerRequest(Bank(), "OPR002", Decision("0000100005", "Y")), "NTOPRRTNZ", "RTNFLG"), "S");
  EXPECT_EQ(Field(AnswerRequest(Bank(), "OPR002", Decision("0000100002", "Y")), "NTOPRRTNZ", "RTNFLG"), "S");
  EXPECT_EQ(One("SELECT BALANCE || '/' || COALESCE(FROZEN, '') FROM ACCOUNT WHERE ACCNBR = '812345678902'"), "0/");
}

}  // namespace

namespace {

std::string Balance(const std::string& account) {
  const auto rows = Bank().Select("SELECT BALANCE FROM ACCOUNT WHERE ACCNBR = ?", {account});
  return rows.empty() ? "(none)" : FormatCents(std::stoll(rows[0][0].second));
}

}  // namespace

// Three seven-day deposits of 100,000.00 HKD, one under each maturity
// instruction, taken through their maturity day and a month beyond: A pays
// principal and interest to the account it names; B pays the interest and
// renews the principal, term after term; C renews both, at the rate of the
// tier the grown principal falls in. Each maturity is a step of the
// deposit's history, at the start of its day, and the list shows it.
TEST_F(BankDeposits, ADepositAtMaturityIsCarriedOutByItsInstruction) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  Bank().Execute("DELETE FROM DEPOSIT");
  const struct {
    const char* flag;
    const char* dptacc;
    const char* intacc;
  } kinds[] = {{"A", "812346000101", ""}, {"B", "", "812345678901"}, {"C", "", ""}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.flag);
    const BankPackage answer = AnswerRequest(
        Bank(), "OPR001",
        NewDeposit({{"YURREF", std::string("M-") + k.flag}, {"APPAMT", "100000.00"}, {"RSTFLG", k.flag},
                    {"DPTACC", k.dptacc}, {"INTACC", k.intacc}}));
    ASSERT_EQ(Answer(answer), "SUC0000") << Fields(answer);
    ASSERT_EQ(Field(AnswerRequest(Bank(), "OPR002", Decision(Field(answer, "NTKSTRTNZ", "REQNBR"), "Y")),
                    "NTOPRRTNZ", "RTNFLG"),
              "S");
  }
  const auto deposits = [] {
    std::string shown;
    for (const BankFields& row : Bank().Select(
             "SELECT DPTNBR, RSTFLG, AMOUNT, INTRAT, VALDAT, MATDAT, INTAMT, STATUS FROM DEPOSIT ORDER BY DPTNBR"))
      shown += row[0].second + " " + row[1].second + " " + FormatCents(std::stoll(row[2].second)) + " " +
               row[3].second + " " + row[4].second + "-" + row[5].second + " " + row[6].second + " " + row[7].second +
               "\n";
    return shown;
  };
  const auto listed = [] {
    std::string shown;
    for (const BankRecord& r : AnswerRequest(Bank(), "OPR001", DepositQuery("00001", "812345678901")))
      if (r.section == "NTDPTINFZ")
        shown += r.Get("BUSNBR") + " " + r.Get("APPAMT") + " " + r.Get("VALDAT") + "-" + r.Get("FINDAT") + " " +
                 r.Get("RCDSTS") + "\n";
    return shown;
  };
  EXPECT_EQ(Balance("812345678901"), "950000.00");
  EXPECT_EQ(Balance("812346000101"), "420000.00");
  EXPECT_EQ(deposits(),
            "FD0000000001 A 100000.00 0.2500 20270105-20270112 4.79 A\n"
            "FD0000000002 B 100000.00 0.2500 20270105-20270112 4.79 A\n"
            "FD0000000003 C 100000.00 0.2500 20270105-20270112 4.79 A\n");

  // The day before: nothing has matured.
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 11, 23, 59, 59));
  listed();
  EXPECT_EQ(Balance("812345678901"), "950000.00");
  EXPECT_EQ(Balance("812346000101"), "420000.00");

  // At the start of the maturity day.
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 12, 0, 0, 0));
  EXPECT_EQ(listed(),
            "FD0000000001 100000.00 20270105-20270112 LDM 已到期\n"
            "FD0000000002 100000.00 20270112-20270119 LDE 存续中\n"
            "FD0000000003 100004.79 20270112-20270119 LDE 存续中\n");
  EXPECT_EQ(Balance("812346000101"), "520004.79");  // A: 100,000.00 and 4.79
  EXPECT_EQ(Balance("812345678901"), "950004.79");  // B's interest
  EXPECT_EQ(deposits(),
            "FD0000000001 A 100000.00 0.2500 20270105-20270112 4.79 M\n"
            "FD0000000002 B 100000.00 0.2500 20270112-20270119 4.79 A\n"
            "FD0000000003 C 100004.79 0.3000 20270112-20270119 5.75 A\n");
  for (const char* number : {"FD0000000001", "FD0000000002", "FD0000000003"})
    EXPECT_EQ(One(std::string("SELECT ACTION || ' ' || STAMP FROM HISTORY WHERE REQNBR = '") + number + "'"),
              "MATURE 20270112000000")
        << number;
  EXPECT_EQ(One("SELECT NOTE FROM HISTORY WHERE REQNBR = 'FD0000000001'"),
            "到期：本息港币 100,004.79付至账户812346000101");

  // A month on, B has paid its interest and C renewed at every term's end.
  ASSERT_TRUE(kst::clock::SetLocal(2027, 2, 12, 9, 0, 0));
  listed();
  EXPECT_EQ(Balance("812346000101"), "520004.79");
  EXPECT_EQ(Balance("812345678901"), "950023.95");  // 5 x 4.79
  EXPECT_EQ(deposits(),
            "FD0000000001 A 100000.00 0.2500 20270105-20270112 4.79 M\n"
            "FD0000000002 B 100000.00 0.2500 20270209-20270216 4.79 A\n"
            "FD0000000003 C 100027.79 0.3000 20270209-20270216 5.76 A\n");
  EXPECT_EQ(One("SELECT COUNT(*) FROM HISTORY WHERE REQNBR = 'FD0000000002' AND ACTION = 'MATURE'"), "5");
}

// A deposit still waiting after its expected day (the bank had not ended it
// yet: a ledger only read, a transaction reaching it first) starts on the
// bank's day, never on a day gone: its waiting detail and its booking alike.
TEST_F(BankDeposits, ADepositApprovedAfterItsExpectedDayStartsOnTheBanksDay) {
  ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 15, 10, 0, 0));
  ASSERT_EQ(One("SELECT EPTDAT FROM REQUEST WHERE REQNBR = '0000100002'"), "20261216");
  ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 18, 10, 0, 0));
  BankPackage detail{{"INFO", {{"FUNNAM", "NTWHKLST"}, {"DATTYP", "2"}}}};
  bank::RequestTransactions().at("NTWHKLST").run(
      Bank(), "OPR002", {{"INFO", {{"FUNNAM", "NTWHKLST"}}}, {"NTWHKLSTX", {{"REQNBR", "0000100002"}}}}, detail);
  EXPECT_EQ(Field(detail, "NTDPTLSTZ", "VALDAT") + "-" + Field(detail, "NTDPTLSTZ", "FINDAT"), "20261218-20270618")
      << Fields(detail);
  ASSERT_EQ(bank::Settle(Bank(), "0000100002", bank::Outcome::kApproved).code, "");
  EXPECT_EQ(One("SELECT VALDAT || '-' || MATDAT FROM DEPOSIT WHERE ACCNBR = '812345678902' ORDER BY rowid DESC"),
            "20261218-20270618");
}
