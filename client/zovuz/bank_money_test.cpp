/*
 * Tests that money and rates are read exactly or not at all. ParseRate's accepted and refused
 * forms and FormatCents' two-decimal text are checked directly. The ledger tests work case by
 * case: each resets the bank, applies one hand edit in SQL, and snapshots the tables. It then
 * sends one request as the matching operator and expects a single E12 reply naming the damaged
 * value and saying nothing was booked, with the snapshot unchanged. The last test damages one
 * receiving amount in many forms and checks that the list, the detail and the approval all name it
 * with the same words.
 */
#include "client/zovuz/bank_money.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz_test_support.h"

namespace {

using namespace kst_client::zovuz;
using namespace kst_client::zovuz::test;

// Missing decimals are padded, so "2" at 4 decimals is 20000. "0" and "0.0000" are refused because
// a rate must be above zero, and "1.23456" has five decimals where four are allowed.
TEST(BankMoney, ARateIsADecimalNumberAboveZeroWithoutAUnit) {
  const struct {
    const char* text;
    int decimals;
    bool ok;
    long long units;
  } cases[] = {{"7.7500", 4, true, 77500},   {"0.1279591", 7, true, 1279591}, {"18.3486239", 7, true, 183486239},
               {"2", 4, true, 20000},        {"abc", 4, false, 0},          {"-1.2", 4, false, 0},
               {"+1.2", 4, false, 0},        {"0", 4, false, 0},            {"0.0000", 4, false, 0},
               {"1.2%", 4, false, 0},        {"7.7500 ", 4, false, 0},      {" 7.75", 4, false, 0},
               {"1,000.5", 4, false, 0},     {"1.23456", 4, false, 0},      {"", 4, false, 0}};
  for (const auto& c : cases) {
    long long units = 0;
    EXPECT_EQ(ParseRate(c.text, c.decimals, &units), c.ok) << c.text;
    // Units are compared only for accepted texts; what a refused parse leaves in `units` is not
    // part of the contract tested.
    if (c.ok) {
      EXPECT_EQ(units, c.units) << c.text;
    }
  }
}

// -9 gives "-0.09": the sign is kept even when the whole part is zero. kLargestCents prints as
// thirteen digits and two decimals.
TEST(BankMoney, AnAmountsTextKeepsEveryCent) {
  const struct {
    long long cents;
    const char* text;
  } cases[] = {{0, "0.00"},     {1, "0.01"},     {9, "0.09"},         {10, "0.10"},
               {99, "0.99"},    {-9, "-0.09"},   {-109, "-1.09"},     {123409, "1234.09"},
               {kLargestCents, "9999999999999.99"}};
  for (const auto& c : cases) EXPECT_EQ(FormatCents(c.cents), c.text) << c.cents;
}

using BankLedgerValues = BankTest;

// Every table a booking or an answer reads, as it stands.
std::string Everything() {
  // Concatenates name=value of every row of these tables, so comparing two snapshots shows any
  // balance, freeze, hold, deposit or history step a refused request would have left.
  std::string all;
  for (const char* table : {"ACCOUNT", "DEPOSIT", "REQUEST", "REQFIELD", "HOLD", "HISTORY"})
    for (const BankFields& row : Bank().Select(std::string("SELECT * FROM ") + table))
      for (const auto& [name, value] : row) all += name + "=" + value + ";";
  return all;
}

// A ledger edited by hand: each value the bank cannot read exactly is named
// (table, row, field, value) when a transaction first meets it, the
// transaction refused with E12, and nothing is booked on a guess -- no
// deposit at the next tier's rate, no request dropped from the lists, no
// internal error, no freeze left behind, no balance read as a hundredth.
TEST_F(BankLedgerValues, AValueTheBankCannotReadIsNamedAndNothingIsBookedOnAGuess) {
  OnTheDemosDay();
  kst_client::txr::SetCharset(437);
  // CURRAT is added only when `rate` is non-empty, so a decision on a one-currency request sends
  // none. "00001279591" is the eleven-digit fixed-point form that RateUnits reads as 1279591 units
  // of 1e-7, the quote 0.1279591.
  const auto decide = [](const char* number, const char* flag, const char* rate) {
    BankFields row = {{"REQNBR", number}, {"GRTFLG", flag}, {"GRTDSP", ""}};
    if (*rate) row.emplace_back("CURRAT", rate);
    return BankPackage{{"INFO", {{"FUNNAM", "NTGRTKST"}, {"DATTYP", "2"}}}, {"NTGRTKSTX", row}};
  };
  // The section defaults to FUNNAM plus "X" (NTWHKLST -> NTWHKLSTX). NTHKAINF is given NTQACINFX
  // because AccountInfo reads its account from that section.
  const auto ask = [](const char* funnam, const BankFields& fields, const char* section = nullptr) {
    return BankPackage{{"INFO", {{"FUNNAM", funnam}, {"DATTYP", "2"}}},
                       {section ? section : std::string(funnam) + "X", fields}};
  };
  // The expected text in `named` is the value as the ledger returns it after the edit, which need
  // not be the literal the edit wrote.
  const struct {
    const char* name;
    const char* edit;
    BankPackage request;
    // Matched as a substring, so the refusal may go on to say what the field should hold.
    const char* named;  // table, row, field and value as the refusal names them
    bool others_listed = false;  // the approver's list still holds the other waiting requests
  } cases[] = {
      {"a tier's bound with thousands parted",
       "UPDATE INTRATE SET AMTAMT = '5,000.00' WHERE CCYNBR = '32' AND DPSTXT = 'M06'", decide("0000100002", "Y", ""),
       "table INTRATE, row rowid 9 (CCYNBR=32, DPSTXT=M06), field AMTAMT, value \"5,000.00\""},
      {"the same tier asked for",
       "UPDATE INTRATE SET AMTAMT = '1,00,,000.00' WHERE CCYNBR = '21' AND DPSTXT = 'M01' AND INTRAT = '1.2000'",
       ask("NTINTRAT", {{"CCYNBR", "21"}}),
       "table INTRATE, row rowid 3 (CCYNBR=21, DPSTXT=M01), field AMTAMT, value \"1,00,,000.00\""},
      {"a request's amount with thousands parted",
       "UPDATE REQUEST SET AMOUNT = '20,000.00' WHERE REQNBR = '0000100003'",
       ask("NTWHKLST", {{"REQNBR", "0000100003"}}),
       "table REQUEST, row REQNBR=0000100003, field AMOUNT, value \"20,000.00\"", true},
      {"a request's amount in words", "UPDATE REQUEST SET AMOUNT = 'abc' WHERE REQNBR = '0000100001'",
       ask("NTWHKLST", {{"REQNBR", "0000100001"}}), "table REQUEST, row REQNBR=0000100001, field AMOUNT, value \"abc\"",
       true},
      {"a deposit's amount in words", "UPDATE DEPOSIT SET AMOUNT = 'abc' WHERE DPTNBR = 'FD0000000003'",
       ask("NTDPTINF", {{"BUSMOD", "00001"}, {"ACCNBR", "812345678901"}}),
       "table DEPOSIT, row DPTNBR=FD0000000003, field AMOUNT, value \"abc\""},
      {"a rate with a trailing blank",
       "UPDATE CROSSRATE SET CURRAT = '0.1279591 ' WHERE APPCCY = '21' AND CRTCCY = '32'",
       decide("0000100003", "Y", "00001279591"),
       "table CROSSRATE, row APPCCY=21, CRTCCY=32, field CURRAT, value \"0.1279591 \""},
      {"a deposit's rate in percent", "UPDATE INTRATE SET INTRAT = '4.1%' WHERE CCYNBR = '32' AND DPSTXT = 'M06'",
       decide("0000100002", "Y", ""),
       "table INTRATE, row rowid 9 (CCYNBR=32, DPSTXT=M06), field INTRAT, value \"4.1%\""},
      {"a hold written in units", "UPDATE HOLD SET AMOUNT = '5000.00' WHERE REQNBR = '0000100002'",
       decide("0000100002", "N", ""), "table HOLD, row rowid 1 (REQNBR=0000100002), field AMOUNT, value \"5000\""},
      {"a balance written in units", "UPDATE ACCOUNT SET BALANCE = 1250000.75 WHERE ACCNBR = '812345678901'",
       ask("NTHKAINF", {{"ACCNBR", "812345678901"}}, "NTQACINFX"),
       "table ACCOUNT, row ACCNBR=812345678901, field BALANCE, value \"1250000.75\""},
      {"a balance in units met by an instruction",
       "UPDATE ACCOUNT SET BALANCE = 1250000.75 WHERE ACCNBR = '812345678901'", Order("00001"),
       "table ACCOUNT, row ACCNBR=812345678901, field BALANCE, value \"1250000.75\""},
      {"a receiving amount with thousands parted, approved",
       "UPDATE REQFIELD SET VALUE = CASE NAME WHEN 'CRTAMT' THEN '1,000.00' ELSE '' END WHERE REQNBR = '0000100003' "
       "AND NAME IN ('CRTAMT', 'APPAMT')",
       decide("0000100003", "Y", "00001279591"),
       "table REQFIELD, row REQNBR=0000100003, NAME=CRTAMT, field VALUE, value \"1,000.00\"", true},
      {"a receiving amount of nothing, detailed",
       "UPDATE REQFIELD SET VALUE = CASE NAME WHEN 'CRTAMT' THEN '0.00' ELSE '' END WHERE REQNBR = '0000100003' "
       "AND NAME IN ('CRTAMT', 'APPAMT')",
       ask("NTWHKLST", {{"REQNBR", "0000100003"}}),
       "table REQFIELD, row REQNBR=0000100003, NAME=CRTAMT, field VALUE, value \"0.00\"", true},
      {"a freeze below zero", "UPDATE ACCOUNT SET FROZEN = '-50000' WHERE ACCNBR = '812345678901'", Order("00001"),
       "table ACCOUNT, row ACCNBR=812345678901, field FROZEN, value \"-50000\"", true},
      {"a freeze below zero, shown", "UPDATE ACCOUNT SET FROZEN = '-50000' WHERE ACCNBR = '812345678901'",
       ask("NTHKAINF", {{"ACCNBR", "812345678901"}}, "NTQACINFX"),
       "table ACCOUNT, row ACCNBR=812345678901, field FROZEN, value \"-50000\"", true},
      {"no freeze where a deposit's hold lies", "UPDATE ACCOUNT SET FROZEN = NULL WHERE ACCNBR = '812345678902'",
       Order("00001", {{"ACCNBR", "812345678902"}}), "table ACCOUNT, row ACCNBR=812345678902, field FROZEN, value \"\"",
       true},
      {"an empty buying rate", "UPDATE FXRATE SET BUYRAT = '' WHERE CCYNBR = '32' AND MRKTYP = '1'",
       ask("NTCURRAT", {}), "table FXRATE, row CCYNBR=32, MRKTYP=1, field BUYRAT, value \"\"", true},
      {"a held request's amount in words, approved", "UPDATE REQUEST SET AMOUNT = 'abc' WHERE REQNBR = '0000100002'",
       decide("0000100002", "Y", ""), "table REQUEST, row REQNBR=0000100002, field AMOUNT, value \"abc\"", true},
      {"a held request's amount in words, refused", "UPDATE REQUEST SET AMOUNT = '5,000.00' WHERE REQNBR = '0000100002'",
       decide("0000100002", "N", ""), "table REQUEST, row REQNBR=0000100002, field AMOUNT, value \"5,000.00\"", true},
      {"a request of nothing", "UPDATE REQUEST SET AMOUNT = 0 WHERE REQNBR = '0000100004'",
       ask("NTWHKLST", {{"REQNBR", "0000100004"}}), "table REQUEST, row REQNBR=0000100004, field AMOUNT, value \"0\""},
      {"a request below nothing", "UPDATE REQUEST SET AMOUNT = -100 WHERE REQNBR = '0000100001'",
       decide("0000100001", "Y", ""), "table REQUEST, row REQNBR=0000100001, field AMOUNT, value \"-100\""},
      {"a tier's rate of a new deposit's term",
       "UPDATE INTRATE SET INTRAT = 'abc' WHERE CCYNBR = '21' AND DPSTXT = 'D07' AND INTRAT = '0.2500'",
       Order("00001", {{"TRSCOD", "DPST"}, {"CCYNBR", "21"}, {"DPSTXT", "D07"}, {"RSTFLG", "C"}, {"YURREF", "D-9"}}),
       "table INTRATE, row rowid 1 (CCYNBR=21, DPSTXT=D07), field INTRAT, value \"abc\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same ledger, so one edit never carries into the next case.
    ResetBank();
    Bank().Execute(c.edit);
    // Taken after the edit, so the comparison covers only what answering the request would change.
    const std::string before = Everything();
    // An instruction is OPR001's, a decision on it OPR002's.
    const BankPackage reply =
        AnswerRequest(Bank(), c.request[0].Get("FUNNAM") == "NTKSTOPR" ? "OPR001" : "OPR002", c.request);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[0].Get("RETCOD"), "E12") << Fields(reply);
    EXPECT_NE(reply[0].Get("ERRMSG").find(c.named), std::string::npos) << reply[0].Get("ERRMSG");
    EXPECT_NE(reply[0].Get("ERRMSG").find("nothing was booked"), std::string::npos);
    // Exactly one record: the refusal must not follow rows a reader appended before it met the
    // value.
    EXPECT_EQ(reply.size(), 1u) << Fields(reply);
    EXPECT_EQ(Everything(), before);
    // The damaged request must still appear among the four waiting ones (0000100001 to 0000100004,
    // in REQNBR order), listed through its ERRMSG row instead of hiding the others.
    if (c.others_listed) {
      std::string listed;
      for (const BankRecord& r : AnswerRequest(Bank(), "OPR002", ask("NTWAUKST", {})))
        if (r.section == "NTWAUKSTZ") listed += r.Get("REQNBR") + " ";
      EXPECT_EQ(listed, "0000100001 0000100002 0000100003 0000100004 ");
    }
  }
}

// A receiving amount typed (REQFIELD CRTAMT, the debit side not typed)
// kept in any form the bank cannot read exactly: the approver's list still
// holds every waiting request, the damaged one with no receiving amount and
// no rate and its value named in its row; its detail and its approval are
// refused with the same words; nothing is booked.
TEST_F(BankLedgerValues, ADamagedReceivingAmountIsNamedAndHidesNoOtherRequest) {
  OnTheDemosDay();
  kst_client::txr::SetCharset(437);
  // Each form breaks one rule: separators, words, empty, zero, a sign, three decimals, blanks, an
  // exponent, a unit, or a comma as the decimal mark. "10000000000000.00" is 1,000,000,000,000,000
  // cents, one above kLargestCents.
  const char* const forms[] = {"1,000.00", "abc",      "",    "0.00",       "-1000.00", "+1000.00",         "1000.001",
                               " 1000.00", "1000.00 ", "1e3", "1000.00HKD", "1.000,00", "10000000000000.00"};
  for (const char* form : forms) {
    SCOPED_TRACE(std::string("\"") + form + "\"");
    ResetBank();
    // The form is bound as a parameter so blanks and signs reach the ledger exactly. APPAMT is
    // cleared so only the receiving side counts as typed.
    Bank().Execute(
        "UPDATE REQFIELD SET VALUE = CASE NAME WHEN 'CRTAMT' THEN ? ELSE '' END "
        "WHERE REQNBR = '0000100003' AND NAME IN ('CRTAMT', 'APPAMT')",
        {form});
    // The words after the value describe what a kReceiving value must be; the list row and both
    // refusals must carry this same text.
    const std::string named = "table REQFIELD, row REQNBR=0000100003, NAME=CRTAMT, field VALUE, value \"" +
                              std::string(form) +
                              "\" (it holds an amount above zero with at most two decimals, without a thousands "
                              "separator)";
    const std::string before = Everything();
    std::string listed;
    // Sent without a condition section, so ListRequests sets no limits and every waiting request
    // is listed.
    for (const BankRecord& r : AnswerRequest(Bank(), "OPR002", {{"INFO", {{"FUNNAM", "NTWAUKST"}}}})) {
      if (r.section != "NTWAUKSTZ") continue;
      listed += r.Get("REQNBR") + " ";
      // Only the damaged request carries an ERRMSG; every other row must come through clean.
      if (r.Get("REQNBR") != "0000100003") {
        EXPECT_EQ(r.Get("ERRMSG"), "");
        continue;
      }
      EXPECT_NE(r.Get("ERRMSG").find(named), std::string::npos) << r.Get("ERRMSG");
      // Unreadable clears CRTAMT when the damage is in REQFIELD, and no rate or rate flag is
      // reckoned for the row.
      EXPECT_EQ(r.Get("CRTAMT") + "|" + r.Get("CURRAT") + "|" + r.Get("RATFLG"), "||");
      // The debit amount is still shown because the damage lies in REQFIELD: Unreadable still
      // reads the request's own AMOUNT through Answered.
      EXPECT_EQ(r.Get("APPAMT"), "20000.00");
    }
    EXPECT_EQ(listed, "0000100001 0000100002 0000100003 0000100004 ");
    // The detail is asked without a rate. The approval sends the eleven-digit rate, so the value
    // is met before any rate check or booking could run.
    for (const BankPackage& asked :
         {BankPackage{{"INFO", {{"FUNNAM", "NTWHKLST"}}}, {"NTWHKLSTX", {{"REQNBR", "0000100003"}}}},
          BankPackage{{"INFO", {{"FUNNAM", "NTGRTKST"}}},
                      {"NTGRTKSTX", {{"REQNBR", "0000100003"}, {"GRTFLG", "Y"}, {"CURRAT", "00001279591"}}}}}) {
      const BankPackage reply = AnswerRequest(Bank(), "OPR002", asked);
      ASSERT_EQ(reply.size(), 1u) << Fields(reply);
      EXPECT_EQ(reply[0].Get("RETCOD"), "E12") << Fields(reply);
      EXPECT_NE(reply[0].Get("ERRMSG").find(named), std::string::npos) << reply[0].Get("ERRMSG");
    }
    // Neither the list nor the two refusals may have written anything.
    EXPECT_EQ(Everything(), before);
  }
}

}  // namespace
