// What the approver is shown of a request -- its row in the lists, its
// detail, the approval's question -- is what the bank books.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_transactions.h"
#include "client/zovuz/zovuz_test_support.h"

namespace {

using namespace kst_client::zovuz;
using namespace kst_client::zovuz::test;

using BankShown = BankTest;

BankPackage Ask(const std::string& funnam, const std::string& section, const BankFields& fields) {
  return AnswerRequest(Bank(), "OPR002", {{"INFO", {{"FUNNAM", funnam}, {"DATTYP", "2"}}}, {section, fields}});
}

// A request's row of a list ("NTWAUKST" waiting, "NTKSTTRS" the query with
// its conditions); none when the list does not hold it.
std::optional<BankRecord> Listed(const std::string& number, const std::string& funnam = "NTWAUKST",
                                 const BankFields& conditions = {}) {
  for (const BankRecord& r : Ask(funnam, funnam + "X", conditions))
    if (r.section == "NTWAUKSTZ" && r.Get("REQNBR") == number) return r;
  return std::nullopt;
}

// A request's detail, common record and the section of its type merged as
// the client merges them (the section wins), at a rate ("11D7") or the
// bank's current one ("").
BankRecord Detail(const std::string& number, const std::string& rate = "") {
  BankFields asked = {{"REQNBR", number}};
  if (!rate.empty()) asked.emplace_back("CURRAT", rate);
  BankRecord merged{"detail", {}};
  for (const BankRecord& r : Ask("NTWHKLST", "NTWHKLSTX", asked))
    if (r.section != "INFO")
      for (const auto& [name, value] : r.fields) {
        std::erase_if(merged.fields, [&](const auto& f) { return f.first == name; });
        merged.fields.emplace_back(name, value);
      }
  return merged;
}

std::string Approve(const std::string& number, const std::string& rate) {
  BankFields row = {{"REQNBR", number}, {"GRTFLG", "Y"}, {"GRTDSP", ""}};
  if (!rate.empty()) row.emplace_back("CURRAT", rate);
  for (const BankRecord& r : Ask("NTGRTKST", "NTGRTKSTX", row))
    if (r.section == "NTOPRRTNZ") return r.Get("ERRCOD") + r.Get("ERRTXT");
  return "no NTOPRRTNZ";
}

// A request whose pair's rate moved after it was entered: its row of the
// waiting list, its detail at the bank's rate, the approval's question (the
// detail at the rate it sends), what the approval books and the advanced
// query's amount bounds all give one figure, the one the bank books; the
// row says it was reckoned anew. Pairs both ways, yen among them, with the
// debit amount typed and the receiving one.
TEST_F(BankShown, AMovedRatesRequestIsListedDetailedAskedAndBookedAlike) {
  OnTheDemosDay();
  kst_client::txr::SetCharset(936);
  const struct {
    const char* name;
    const char* account;
    const char* from;
    const char* to;
    const char* appamt;  // typed debit amount, or ""
    const char* crtamt;  // typed receiving amount, or ""
    const char* rate;    // the pair's rate once moved
    const char* paid;    // what the bank then books, both sides
    const char* received;
  } rows[] = {
      {"HKD to USD, debit typed", "812345678901", "21", "32", "3400.00", "", "0.1300000", "3400.00", "442.00"},
      {"HKD to USD, receiving typed", "812345678901", "21", "32", "", "56.49", "0.1300000", "434.54", "56.49"},
      {"HKD to yen, receiving typed", "812345678901", "21", "65", "", "100000.00", "20.0000000", "5000.00",
       "100000.00"},
      {"HKD to yen, debit typed", "812345678901", "21", "65", "545.00", "", "20.0000000", "545.00", "10900.00"},
      {"USD to HKD, receiving typed", "812345678902", "32", "21", "", "60000.00", "7.9000000", "7594.94",
       "60000.00"},
  };
  int reference = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    BankFields order = {{"TRSCOD", "RMTO"}, {"ACCNBR", row.account}, {"CRTCCY", row.to},
                        {"APPAMT", row.appamt}, {"C_APPAMT", row.appamt}, {"CRTAMT", row.crtamt},
                        {"YURREF", "MOVED-" + std::to_string(++reference)}};
    const BankPackage reply = AnswerRequest(Bank(), "OPR001", Order("00001", order));
    ASSERT_EQ(Answer(reply), "SUC0000") << Fields(reply);
    std::string number;
    for (const BankRecord& r : reply)
      if (r.section == "NTKSTRTNZ") number = r.Get("REQNBR");
    const std::string entered = Listed(number)->Get("APPAMT");
    const std::string before =
        Bank().Select("SELECT CURRAT FROM CROSSRATE WHERE APPCCY = ? AND CRTCCY = ?", {row.from, row.to})[0][0].second;
    Bank().Execute("UPDATE CROSSRATE SET CURRAT = ? WHERE APPCCY = ? AND CRTCCY = ?", {row.rate, row.from, row.to});
    std::string fixed = row.rate;  // "11D7": 0.1300000 -> 00001300000
    std::erase(fixed, '.');
    fixed = std::string(11 - fixed.size(), '0') + fixed;

    const std::optional<BankRecord> listed = Listed(number);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->Get("APPAMT") + " " + listed->Get("CRTAMT"), std::string(row.paid) + " " + row.received);
    EXPECT_EQ(listed->Get("AMOUNT"), row.paid);
    EXPECT_EQ(listed->Get("CURRAT"), row.rate);
    EXPECT_EQ(listed->Get("RATFLG"), "Y");
    // The side that follows the rate: the one not typed.
    EXPECT_EQ(listed->Get("RATSID"), *row.appamt ? "CRT" : "APP");
    const BankRecord detail = Detail(number), question = Detail(number, fixed);
    EXPECT_EQ(detail.Get("APPAMT") + " " + detail.Get("CRTAMT"), std::string(row.paid) + " " + row.received);
    EXPECT_EQ(question.Get("APPAMT") + " " + question.Get("CRTAMT"), std::string(row.paid) + " " + row.received);
    // The bounds find it by the amount shown, never by the one entered.
    EXPECT_TRUE(Listed(number, "NTKSTTRS", {{"MINAMT", row.paid}, {"MAXAMT", row.paid}}));
    if (entered != row.paid) {
      EXPECT_FALSE(Listed(number, "NTKSTTRS", {{"MINAMT", entered}, {"MAXAMT", entered}})) << entered;
    }

    EXPECT_EQ(Approve(number, fixed), "SUC0000");
    const auto booked = Bank().Select("SELECT AMOUNT FROM REQUEST WHERE REQNBR = ?", {number});
    EXPECT_EQ(FormatCents(std::stoll(booked[0][0].second)) + " " + bank::RequestField(Bank(), number, "CRTAMT"),
              std::string(row.paid) + " " + row.received);
    Bank().Execute("UPDATE CROSSRATE SET CURRAT = ? WHERE APPCCY = ? AND CRTCCY = ?", {before, row.from, row.to});
  }
}

// The demo's remittance at its unchanged rate: entered as HKD 20,000.00 for
// USD 2,558.00, it books USD 2,559.18 at the bank's rate, and its row says
// so; a request in one currency is listed as entered, unmarked, and one
// entered before the bank kept receiving amounts receives what it pays.
TEST_F(BankShown, TheListsReceivingAmountIsTheDetailsForEveryKindOfRequest) {
  OnTheDemosDay();
  const std::optional<BankRecord> remittance = Listed("0000100003");
  ASSERT_TRUE(remittance);
  EXPECT_EQ(remittance->Get("APPAMT") + " " + remittance->Get("CRTAMT") + " " + remittance->Get("RATFLG"),
            "20000.00 2559.18 Y");
  EXPECT_EQ(Detail("0000100003").Get("CRTAMT"), "2559.18");

  Bank().Execute("DELETE FROM REQFIELD WHERE REQNBR = '0000100001' AND NAME IN ('CRTAMT', 'CRTCCY')");
  for (const char* funnam : {"NTWAUKST", "NTKSTTRS"}) {
    const std::optional<BankRecord> transfer = Listed("0000100001", funnam);
    ASSERT_TRUE(transfer) << funnam;
    EXPECT_EQ(transfer->Get("APPAMT") + " " + transfer->Get("CRTAMT") + " " + transfer->Get("RATFLG"),
              "15000.00 15000.00 ")
        << funnam;
  }
  EXPECT_EQ(Detail("0000100001").Get("CRTAMT"), "15000.00");
}

// A fixed deposit placed in the window (which sends none of its terms):
// the approver's detail shows the rate, interest, value date and maturity
// date its approval then places it on. HKD 50,000.00 for one month from
// 2027-01-05: 1.20% (the first tier, up to 100,000.00), 31 days, 50.96.
TEST_F(BankShown, ANewDepositsDetailShowsTheTermsItIsPlacedOn) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const BankPackage deposit = Order("00001", {{"TRSCOD", "DPST"}, {"CCYNBR", "21"}, {"APPAMT", "50000.00"},
                                              {"DPSTXT", "M01"}, {"RSTFLG", "C"}, {"CRTACC", ""}, {"YURREF", "FD-1"}});
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", deposit)), "SUC0000");
  const BankRecord detail = Detail("0000100005");
  EXPECT_EQ(detail.Get("INTRAT") + " " + detail.Get("INTAMT") + " " + detail.Get("VALDAT") + " " +
                detail.Get("FINDAT"),
            "1.2000 50.96 20270105 20270205");
  const std::optional<BankRecord> listed = Listed("0000100005");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->Get("TRSCOD") + " " + listed->Get("APPAMT"), "DPST 50000.00");

  ASSERT_EQ(Approve("0000100005", ""), "SUC0000");
  const auto placed =
      Bank().Select("SELECT INTRAT, INTAMT, VALDAT, MATDAT FROM DEPOSIT WHERE ACCNBR = '812345678901' AND "
                    "AMOUNT = 5000000");
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0][0].second + " " + placed[0][1].second + " " + placed[0][2].second + " " + placed[0][3].second,
            "1.2000 50.96 20270105 20270205");
}

// A change of a deposit's maturity instruction debits nothing: its row
// says so (0.00, and its deposit's number for the client to name it by),
// and the bounds find it by that; its detail names the deposit's principal.
TEST_F(BankShown, AMaturityChangeIsListedAsDebitingNothing) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const BankPackage change =
      Order("00001", {{"TRSCOD", "DPST"}, {"BUSNBR", "FD0000000001"}, {"CCYNBR", "21"}, {"APPAMT", "200000.00"},
                      {"RSTFLG", "C"}, {"CRTACC", ""}, {"YURREF", "MC-1"}});
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", change)), "SUC0000");
  const std::optional<BankRecord> listed = Listed("0000100005");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->Get("TRSCOD") + " " + listed->Get("BUSNBR") + " " + listed->Get("APPAMT"),
            "DPST FD0000000001 0.00");
  EXPECT_TRUE(Listed("0000100005", "NTKSTTRS", {{"MAXAMT", "0.00"}}));
  EXPECT_FALSE(Listed("0000100005", "NTKSTTRS", {{"MINAMT", "200000.00"}}));
  EXPECT_EQ(Detail("0000100005").Get("APPAMT"), "200000.00");
}

}  // namespace
