#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_transactions.h"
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
  OnTheDemosDay();  // the demo's waiting deposit still holds its principal
  kst_client::txr::SetCharset(936);
  const auto transfer = [](const char* amount, const char* reference) {
    return Order("00001", {{"ACCNBR", "812345678902"}, {"APPAMT", amount}, {"YURREF", reference}});
  };
  const BankPackage refused = AnswerRequest(Bank(), "OPR001", transfer("82000.00", "T-1"));
  EXPECT_EQ(Answer(refused), "HKB0005");
  for (const BankRecord& r : refused) {
    if (r.section == "NTKSTRTNZ") {
      EXPECT_EQ(r.Get("ERRTXT"), "金额超过账户可用余额：美元 82,000.00；可用余额：美元 81,000.50");
    }
  }
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", transfer("81000.51", "T-2"))), "HKB0005");
  // Cents below ten keep their nought.
  for (const BankRecord& r : AnswerRequest(Bank(), "OPR001", transfer("81009.09", "T-4")))
    if (r.section == "NTKSTRTNZ") {
      EXPECT_EQ(r.Get("ERRTXT"), "金额超过账户可用余额：美元 81,009.09；可用余额：美元 81,000.50");
    }
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", transfer("81000.50", "T-3"))), "SUC0000");
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST WHERE YURREF LIKE 'T-%'").size(), 1u);
}

// The currencies the windows offer: the codes of the host's currency table
// (SYCCYNBR of the profile's NEWHOSTPARAM).
std::vector<std::string> OfferedCurrencies() {
  std::ifstream in(std::filesystem::path(ProfileFolder()) / "kv" / "tables" / "SYS.PROP.NEWHOSTPARAM.ini");
  std::vector<std::string> codes;
  bool section = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') section = line.rfind("[SYCCYNBR]", 0) == 0;
    else if (section && line.find('=') != std::string::npos) codes.push_back(line.substr(0, line.find('=')));
  }
  return codes;
}

// The demo bank quotes a rate for every two currencies the windows offer,
// and names each: one rule makes every rate from the transfer rates the
// rate window shows (the buying rate of the currency paid over the selling
// rate of the currency received, the Hong Kong dollar 1, yen per yen),
// rounded half up to 7 decimals.
TEST_F(BankInstructions, TheDemoBanksRatesJoinEveryCurrencyTheWindowsOfferByOneRule) {
  const std::vector<std::string> codes = OfferedCurrencies();
  ASSERT_EQ(codes.size(), 10u);
  // In units of 1e-9 of a Hong Kong dollar for one unit of the currency.
  const auto quote = [](const std::string& code, const char* column) -> long long {
    if (code == "21") return 1'000'000'000;
    const auto row = Bank().Select(std::string("SELECT ") + column + " FROM FXRATE WHERE CCYNBR = ? AND MRKTYP = '1'",
                                   {code});
    long long units = 0;
    if (row.empty() || !ParseFixed(row[0][0].second, 7, &units)) return 0;
    return units * 100 / (code == "65" ? 100 : 1);
  };
  for (const std::string& from : codes) {
    EXPECT_EQ(Bank().Select("SELECT 1 FROM CURRENCY WHERE CCYNBR = ? AND CCYNAM <> ''", {from}).size(), 1u) << from;
    for (const std::string& to : codes) {
      if (from == to) continue;
      SCOPED_TRACE(from + " -> " + to);
      const long long buy = quote(from, "BUYRAT"), sell = quote(to, "SELRAT");
      ASSERT_GT(buy, 0);
      ASSERT_GT(sell, 0);
      const __int128 scaled = static_cast<__int128>(buy) * 10'000'000;
      const long long rule = static_cast<long long>((scaled + sell / 2) / sell);
      const auto rate = Bank().Select("SELECT CURRAT FROM CROSSRATE WHERE APPCCY = ? AND CRTCCY = ?", {from, to});
      ASSERT_EQ(rate.size(), 1u);
      long long units = 0;
      ASSERT_TRUE(ParseFixed(rate[0][0].second, 7, &units)) << rate[0][0].second;
      EXPECT_EQ(units, rule);
    }
  }
}

// An account of the company in yen, paying for the business mode.
void AddYenAccount() {
  Bank().Execute("INSERT INTO ACCOUNT (ACCNBR, BBKNBR, CCYNBR, ACCNAM, BALANCE, STATUS) "
                 "VALUES ('812345678965', '81', '65', 'YEN', 100000000, 'A')");
  Bank().Execute("INSERT INTO BUSACCOUNT VALUES ('N20010', '00001', '812345678965')");
}

// An amount in a currency other than the account's is converted at the
// bank's rate for the pair (one unit of the account's currency in the
// receiving one): a receiving amount (CRTAMT without APPAMT) is what the
// payee gets, and the bank takes from the account that amount converted to
// the nearest smallest unit of the account's currency (a whole yen, a
// cent), judges it against what the account has free, keeps it as the
// request's amount, lists it as the payer's amount and narrows the lists by
// it. Nothing is booked that cannot be: an amount beyond the windows'
// largest, typed or converted; one that converts to less than the smallest
// unit of the other currency; decimals in yen on either side; any pair the
// bank quotes no rate for.
TEST_F(BankInstructions, AnAmountInAnotherCurrencyIsBookedConvertedAtTheBanksRateOrNotAtAll) {
  OnTheDemosDay();  // the demo's waiting deposit still holds its principal
  AddYenAccount();
  Bank().Execute("INSERT INTO ACCOUNT (ACCNBR, BBKNBR, CCYNBR, ACCNAM, BALANCE, STATUS) "
                 "VALUES ('812345678999', '81', '21', 'LARGEST', 999999999999999, 'A')");
  Bank().Execute("INSERT INTO BUSACCOUNT VALUES ('N20010', '00001', '812345678999')");
  Bank().Execute("DELETE FROM CROSSRATE WHERE APPCCY = '21' AND CRTCCY = '35'");
  const struct {
    const char* name;
    const char* account;
    const char* debit;     // APPAMT: typed when not empty
    const char* currency;  // CRTCCY
    const char* amount;    // CRTAMT
    const char* errcod;
    const char* kept;  // AMOUNT kept, in cents
  } rows[] = {
      // 100,000 yen at 18.3486239 yen for a dollar: HKD 5,450.00.
      {"yen from Hong Kong dollars", "812345678901", "", "65", "100000.00", "SUC0000", "545000"},
      {"US dollars from Hong Kong dollars", "812345678901", "", "32", "2558.00", "SUC0000", "1999076"},
      {"Hong Kong dollars from US dollars", "812345678902", "", "21", "7765.00", "SUC0000", "100000"},
      {"the account's own currency", "812345678901", "", "21", "100.00", "SUC0000", "10000"},
      // 1,635,000.00 dollars, more than the 1,238,000.00 free.
      {"yen above what is free", "812345678901", "", "65", "30000000.00", "HKB0005", ""},
      // 81,000.51 and 81,000.50 US dollars: 81,000.50 is free.
      {"dollars a cent above what is free", "812345678902", "", "21", "628968.96", "HKB0005", ""},
      {"dollars all that is free", "812345678902", "", "21", "628968.88", "SUC0000", "8100050"},
      {"less than a cent from US dollars", "812345678902", "", "21", "0.03", "HKB0005", ""},
      {"a cent from US dollars", "812345678902", "", "21", "0.04", "SUC0000", "1"},
      // Taken whole, it would come to more than a long integer holds.
      {"17 digits", "812345678901", "", "32", "23604287696022079.00", "HKB0005", ""},
      {"the windows' largest, more than the account has", "812345678902", "", "21", "9999999999999.99", "HKB0005",
       ""},
      {"a receiving amount without a rate", "812345678901", "", "35", "1234.00", "HKB0005", ""},
      {"a debit amount without a rate", "812345678901", "1234.00", "35", "", "HKB0005", ""},
      {"a debit amount with a rate", "812345678901", "1234.00", "43", "", "SUC0000", "123400"},
      {"a debit amount that converts to less than a cent", "812345678901", "0.01", "32", "", "HKB0005", ""},
      {"yen received with decimals", "812345678901", "", "65", "100.50", "HKB0005", ""},
      {"yen paid with decimals", "812345678965", "100.50", "21", "", "HKB0005", ""},
      {"yen paid whole", "812345678965", "100.00", "21", "", "SUC0000", "10000"},
      // 100 / 0.052 = 1,923.08 yen: 1,923 yen.
      {"into yen, rounded to a whole yen", "812345678965", "", "21", "100.00", "SUC0000", "192300"},
      {"less than a yen", "812345678965", "", "21", "0.02", "HKB0005", ""},
      {"into yen beyond the largest", "812345678965", "", "21", "9999999999999.99", "HKB0005", ""},
      // An account that holds the windows' largest amount pays it whole.
      {"the windows' largest, all the account has", "812345678999", "9999999999999.99", "21", "", "SUC0000",
       "999999999999999"},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string reference = "R-" + std::to_string(++n);
    const BankPackage order = Order("00001", {{"TRSCOD", "RMTO"},
                                             {"ACCNBR", row.account},
                                             {"APPAMT", row.debit},
                                             {"C_APPAMT", row.debit},
                                             {"CRTCCY", row.currency},
                                             {"CRTAMT", row.amount},
                                             {"YURREF", reference}});
    EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", order)), row.errcod);
    const auto kept = Bank().Select("SELECT AMOUNT FROM REQUEST WHERE YURREF = ?", {reference});
    EXPECT_EQ(kept.empty() ? "" : kept[0][0].second, row.kept);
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

// An approval by OPR002 sending the rate it accepted ("11D7"; "" none):
// the result row's ERRCOD and ERRTXT.
std::pair<std::string, std::string> ApproveAt(const std::string& number, const std::string& rate) {
  kst_client::txr::SetCharset(936);
  BankFields row = {{"REQNBR", number}, {"GRTFLG", "Y"}, {"GRTDSP", ""}};
  if (!rate.empty()) row.emplace_back("CURRAT", rate);
  for (const BankRecord& r :
       AnswerRequest(Bank(), "OPR002", {{"INFO", {{"FUNNAM", "NTGRTKST"}, {"DATTYP", "2"}}}, {"NTGRTKSTX", row}}))
    if (r.section == "NTOPRRTNZ") return {r.Get("ERRCOD"), r.Get("ERRTXT")};
  return {"no NTOPRRTNZ", ""};
}

// A request as its amounts and rate stand: "AMOUNT CRTAMT CURRAT state".
std::string Booked(const std::string& number) {
  const auto row = Bank().Select("SELECT AMOUNT, REQSTS || '/' || COALESCE(RTNFLG, '') FROM REQUEST WHERE REQNBR = ?",
                                 {number});
  if (row.empty()) return "none";
  return FormatCents(std::stoll(row[0][0].second)) + " " + bank::RequestField(Bank(), number, "CRTAMT") + " " +
         bank::RequestField(Bank(), number, "CURRAT") + " " + row[0][1].second;
}

// An approval of a request in two currencies books it at the rate the
// approver accepted, which must be sent: the converted side is reckoned at
// it (what the account pays for a receiving amount, the receiving amount of
// a debit amount), so that AMOUNT, CRTAMT and CURRAT agree. One the
// account no longer covers at that rate is refused with its reason and
// leaves the request as it was.
TEST_F(BankInstructions, AnApprovalBooksAtTheRateTheApproverAccepted) {
  OnTheDemosDay();  // the demo's waiting deposit still holds its principal
  const auto received = [](const char* account, const char* currency, const char* amount, const char* reference) {
    return Order("00001", {{"TRSCOD", "RMTO"}, {"ACCNBR", account}, {"APPAMT", ""}, {"C_APPAMT", ""},
                           {"CRTCCY", currency}, {"CRTAMT", amount}, {"YURREF", reference}});
  };
  // 100,000 yen at 18.3486239: HKD 5,450.00; the rate then becomes 20.
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", received("812345678901", "65", "100000.00", "AT-1"))), "SUC0000");
  EXPECT_EQ(Booked("0000100005"), "5450.00 100000.00  AUT/");
  Bank().Execute("UPDATE CROSSRATE SET CURRAT = '20.0000000' WHERE APPCCY = '21' AND CRTCCY = '65'");
  EXPECT_EQ(ApproveAt("0000100005", "00183486239").first, "HKB0018");
  EXPECT_EQ(ApproveAt("0000100005", "00200000000").first, "SUC0000");
  EXPECT_EQ(Booked("0000100005"), "5000.00 100000.00 20.0000000 FIN/S");

  // The demo's remittance: HKD 20,000.00 typed, its US dollars converted
  // at the rate of its day; approved at today's, 20,000 x 0.1279591.
  EXPECT_EQ(Booked("0000100003"), "20000.00 2558.00  AUT/");
  EXPECT_EQ(ApproveAt("0000100003", "00001279591").first, "SUC0000");
  EXPECT_EQ(Booked("0000100003"), "20000.00 2559.18 0.1279591 FIN/S");

  // HKD 600,000.00 from the US dollar account: USD 77,269.80 at 7.765;
  // at 7 it would be USD 85,714.29, more than the 81,000.50 it has free.
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", received("812345678902", "21", "600000.00", "AT-2"))), "SUC0000");
  Bank().Execute("UPDATE CROSSRATE SET CURRAT = '7.0000000' WHERE APPCCY = '32' AND CRTCCY = '21'");
  EXPECT_EQ(ApproveAt("0000100006", "00070000000"),
            (std::pair<std::string, std::string>{"HKB0005", "金额超过账户可用余额：美元 85,714.29；可用余额：美元 81,000.50"}));
  EXPECT_EQ(ApproveAt("0000100006", "").first, "HKB0018");
  EXPECT_EQ(Booked("0000100006"), "77269.80 600000.00  AUT/");
  EXPECT_EQ(Bank().Select("SELECT 1 FROM HISTORY WHERE REQNBR = '0000100006'").size(), 1u);

  // A debit amount approved, and sent again: the receiving amount the
  // approval wrote in is the bank's, not another instruction's.
  const BankPackage debit = Order("00001", {{"TRSCOD", "RMTO"}, {"CRTCCY", "32"}, {"YURREF", "AT-3"}});
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", debit)), "SUC0000");
  EXPECT_EQ(ApproveAt("0000100007", "00001279591").first, "SUC0000");
  EXPECT_EQ(Booked("0000100007"), "1000.00 127.96 0.1279591 FIN/S");
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", debit)), "HKB0006");
}

// A waiting request's detail at a rate ("AMOUNT/APPAMT/CRTAMT/CURRAT" of its
// detail section; "" for the bank's current rate).
std::string DetailAt(const std::string& number, const std::string& rate) {
  BankFields asked = {{"REQNBR", number}};
  if (!rate.empty()) asked.emplace_back("CURRAT", rate);
  std::string common, detail;
  for (const BankRecord& r :
       AnswerRequest(Bank(), "OPR002", {{"INFO", {{"FUNNAM", "NTWHKLST"}, {"DATTYP", "2"}}}, {"NTWHKLSTX", asked}})) {
    if (r.section == "NTWHKLSTZ") common = r.Get("AMOUNT");
    if (r.section == "NTRMTLSTZ" || r.section == "NTTRFLSTZ")
      detail = r.Get("APPAMT") + "/" + r.Get("CRTAMT") + "/" + r.Get("CURRAT");
  }
  return common + "/" + detail;
}

// What the approver is shown is what the bank books: a waiting request in
// two currencies shows in its detail what the account pays and the payee
// receives at the rate the detail is asked at (the approval's question), or
// at the bank's current rate (the detail page), and its approval at that
// rate books exactly those amounts. 1,000 yen from Hong Kong dollars: 54.50
// at 18.3486239 when sent; the rate then moves to 10, and the account pays
// 100.00.
TEST_F(BankInstructions, AWaitingRequestsDetailShowsWhatItsApprovalBooks) {
  OnTheDemosDay();
  const BankPackage yen = Order("00001", {{"TRSCOD", "RMTO"},
                                          {"APPAMT", ""},
                                          {"C_APPAMT", ""},
                                          {"CRTCCY", "65"},
                                          {"CRTAMT", "1000.00"},
                                          {"YURREF", "Y-1"}});
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", yen)), "SUC0000");  // 0000100005
  EXPECT_EQ(DetailAt("0000100005", ""), "54.50/54.50/1000.00/18.3486239");
  Bank().Execute("UPDATE CROSSRATE SET CURRAT = '10.0000000' WHERE APPCCY = '21' AND CRTCCY = '65'");
  EXPECT_EQ(DetailAt("0000100005", ""), "100.00/100.00/1000.00/10.0000000");
  EXPECT_EQ(DetailAt("0000100005", "00100000000"), "100.00/100.00/1000.00/10.0000000");
  EXPECT_EQ(DetailAt("0000100005", "00200000000"), "50.00/50.00/1000.00/20.0000000");
  // The demo's remittance: its typed HKD 20,000.00 as it stands, the US
  // dollars at today's rate; a rate that is no rate reckons nothing.
  EXPECT_EQ(DetailAt("0000100003", ""), "20000.00/20000.00/2559.18/0.1279591");
  EXPECT_EQ(DetailAt("0000100003", "x"), "20000.00/20000.00/2558.00/");
  // One currency: as it was entered.
  EXPECT_EQ(DetailAt("0000100001", ""), "15000.00/15000.00/15000.00/");

  ASSERT_EQ(ApproveAt("0000100005", "00100000000").first, "SUC0000");
  EXPECT_EQ(Booked("0000100005"), "100.00 1000.00 10.0000000 FIN/S");
  // Decided, the detail is what was booked, whatever the rate does since.
  Bank().Execute("UPDATE CROSSRATE SET CURRAT = '20.0000000' WHERE APPCCY = '21' AND CRTCCY = '65'");
  EXPECT_EQ(DetailAt("0000100005", ""), "100.00/100.00/1000.00/10.0000000");

  // HKD 0.05 to yen: 1 yen at 20; at 5 it comes to no yen at all. Asked at
  // that rate for the approval's question, the detail is refused with why,
  // never given with a blank receiving amount.
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001",
                                 Order("00001", {{"TRSCOD", "RMTO"}, {"APPAMT", "0.05"}, {"C_APPAMT", "0.05"},
                                                 {"CRTCCY", "65"}, {"YURREF", "Y-2"}}))),
            "SUC0000");  // 0000100006
  EXPECT_EQ(DetailAt("0000100006", "00200000000"), "0.05/0.05/1.00/20.0000000");
  const BankPackage unconverted = AnswerRequest(
      Bank(), "OPR002",
      {{"INFO", {{"FUNNAM", "NTWHKLST"}, {"DATTYP", "2"}}},
       {"NTWHKLSTX", {{"REQNBR", "0000100006"}, {"CURRAT", "00050000000"}}}});
  EXPECT_EQ(unconverted.size(), 1u) << Fields(unconverted);
  EXPECT_EQ(unconverted[0].Get("RETCOD"), "HKB0005");
  EXPECT_EQ(unconverted[0].Get("ERRMSG"),
            "请求0000100006无法按汇率5.0000000折算，不能审批：金额港币 0.05换算成日元不足日元的最小单位");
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

// A remittance to the bank's mainland branches pays at one of them: the
// Hong Kong branch, or a branch under it, is refused naming it, whether the
// order names it by its code or by its name alone; nothing is booked.
TEST_F(BankInstructions, ARemittanceToTheMainlandBranchesPaysOnlyAtAMainlandBranch) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const struct {
    const char* name;
    BankFields fields;
    std::string errcod;
  } cases[] = {
      {"Shenzhen by its code", {{"BRNBBK", "75"}, {"BNKNDR", "深圳分行"}}, "SUC0000"},
      {"Shenzhen by its name", {{"BNKNDR", "深圳分行"}}, "SUC0000"},
      {"Hong Kong by its code", {{"BRNBBK", "81"}, {"BNKNDR", "香港分行"}}, "HKB0022"},
      {"Hong Kong by its name", {{"BNKNDR", "香港分行"}}, "HKB0022"},
      {"a sub-branch in Hong Kong", {{"BRNBBK", "8101"}}, "HKB0022"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BankFields fields = c.fields;
    fields.emplace_back("TRSCOD", "RMTI");
    fields.emplace_back("CRTACC", "755912345610001");
    fields.emplace_back("YURREF", std::string("REF-") + c.name);
    EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001", fields))), c.errcod);
  }
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST WHERE YURREF LIKE 'REF-%'").size(), 2u);
  for (const auto& [charset, text] :
       {std::pair{936, std::string("收款行不是本行的内地分行：香港分行")},
        {437, std::string("The payee's branch is no mainland branch of the bank: Hong Kong Branch")}}) {
    const BankRecord result =
        ResultOf(Order("00001", {{"TRSCOD", "RMTI"}, {"BRNBBK", "81"}, {"YURREF", "REF-TOLD"}}), charset);
    EXPECT_EQ(result.Get("ERRCOD"), "HKB0022");
    EXPECT_EQ(result.Get("ERRTXT"), text);
  }
}

// A transfer within the bank pays an open account the bank holds, the
// company's own or another customer's; any other account, whatever its
// form, is refused naming it, and nothing is booked. A remittance pays an
// account of another bank, which this bank does not hold.
TEST_F(BankInstructions, ATransferWithinTheBankPaysOnlyAnAccountTheBankHolds) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  Bank().Execute("INSERT INTO OTHERACCOUNT (ACCNBR, ACCNAM, STATUS) VALUES ('81239999', 'CLOSED LTD', 'C')");
  const struct {
    const char* name;
    BankFields fields;
    std::string errcod;
  } cases[] = {
      {"another customer's account", {{"CRTACC", "8123500024680001"}}, "SUC0000"},
      {"another customer's account of 8 digits", {{"CRTACC", "60012345"}}, "SUC0000"},
      {"an account of the company", {{"CRTACC", "812345678902"}}, "SUC0000"},
      {"letters the bank holds no account of", {{"CRTACC", "ABCD-123"}}, "HKB0021"},
      {"digits the bank holds no account of", {{"CRTACC", "12345678"}}, "HKB0021"},
      {"an account of 16 digits of another bank", {{"CRTACC", "1234567890123456"}}, "HKB0021"},
      {"a closed account of the company", {{"CRTACC", "812346000199"}}, "HKB0021"},
      {"a closed account of another customer", {{"CRTACC", "81239999"}}, "HKB0021"},
      {"no account", {{"CRTACC", ""}}, "HKB0021"},
      {"the paying account itself", {{"CRTACC", "812345678901"}}, "HKB0021"},
      {"a remittance to an account of another bank", {{"TRSCOD", "RMTO"}, {"CRTACC", "1234567890123456"}},
       "SUC0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BankFields fields = c.fields;
    fields.emplace_back("YURREF", std::string("REF-") + c.name);
    EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001", fields))), c.errcod);
  }
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST WHERE YURREF LIKE 'REF-%'").size(), 4u);
  for (const auto& [charset, text] :
       {std::pair{936, std::string("收款账号不是本行的有效账户：ABCD-123")},
        {437, std::string("The payee account is no open account of the bank: ABCD-123")}}) {
    const BankRecord result = ResultOf(Order("00001", {{"CRTACC", "ABCD-123"}, {"YURREF", "REF-TOLD"}}), charset);
    EXPECT_EQ(result.Get("ERRCOD"), "HKB0021");
    EXPECT_EQ(result.Get("ERRTXT"), text);
  }
  const BankRecord itself = ResultOf(Order("00001", {{"CRTACC", "812345678901"}, {"YURREF", "REF-SELF"}}), 936);
  EXPECT_EQ(itself.Get("ERRTXT"), "收款账号与付款账号相同：812345678901；行内转账须转入另一账户");
}

// In the account's own currency the payee receives what the account pays:
// a request sent without a receiving amount keeps its debit amount as
// that, for its lists and detail; one in two currencies keeps none until
// its approval converts it.
TEST_F(BankInstructions, AnInstructionInTheAccountsCurrencyKeepsWhatThePayeeReceives) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const struct {
    const char* reference;
    BankFields fields;
    std::string kept;
  } cases[] = {
      {"SAME-NONE", {}, "1000.00"},
      {"SAME-NAMED", {{"CRTCCY", "21"}, {"APPAMT", "1234.5"}}, "1234.50"},
      {"SAME-SENT", {{"CRTAMT", ""}}, "1000.00"},
      {"ACROSS", {{"TRSCOD", "RMTO"}, {"CRTACC", "GB01"}, {"CRTCCY", "32"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    BankFields fields = c.fields;
    fields.emplace_back("YURREF", c.reference);
    ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001", fields))), "SUC0000");
    const auto kept = Bank().Select(
        "SELECT COALESCE((SELECT f.VALUE FROM REQFIELD f WHERE f.REQNBR = r.REQNBR AND f.NAME = 'CRTAMT'), '') "
        "FROM REQUEST r WHERE r.YURREF = ?",
        {c.reference});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0][0].second, c.kept);
  }
}

// The refusals of amounts name their currencies as the windows name them,
// in the client's language and code page, and quote an amount with its
// currency.
TEST_F(BankInstructions, ARefusalOfAnAmountNamesItsCurrencies) {
  OnTheDemosDay();  // the demo's waiting deposit still holds its principal
  AddYenAccount();
  Bank().Execute("DELETE FROM CROSSRATE WHERE APPCCY = '21' AND CRTCCY = '35'");
  const auto received = [](const char* account, const char* currency, const char* amount) {
    return Order("00001", {{"TRSCOD", "RMTO"}, {"ACCNBR", account}, {"APPAMT", ""}, {"C_APPAMT", ""},
                           {"CRTCCY", currency}, {"CRTAMT", amount}});
  };
  const auto paid = [](const char* account, const char* amount, const char* currency) {
    return Order("00001", {{"TRSCOD", "RMTO"}, {"ACCNBR", account}, {"APPAMT", amount}, {"C_APPAMT", ""},
                           {"CRTCCY", currency}});
  };
  const struct {
    int charset;
    BankPackage order;
    std::string text;
  } rows[] = {
      {936, received("812345678902", "21", "0.03"), "金额港币 0.03换算成美元不足美元的最小单位"},
      {950, received("812345678902", "21", "0.03"), "金額港幣 0.03換算成美元不足美元的最小單位"},
      {437, received("812345678902", "21", "0.03"), "The amount HKD 0.03 comes to less than the smallest unit of USD"},
      {936, received("812345678901", "35", "1234.00"), "本行无此货币对的汇率，金额无法换算：港币/欧元"},
      {437, received("812345678901", "35", "1234.00"),
       "The bank quotes no rate for the currency pair HKD/EUR: the amount cannot be converted"},
      {936, received("812345678902", "21", "628968.96"), "金额超过账户可用余额：美元 81,000.51；可用余额：美元 81,000.50"},
      {950, received("812345678902", "21", "628968.96"), "金額超過賬戶可用餘額：美元 81,000.51；可用餘額：美元 81,000.50"},
      {437, received("812345678902", "21", "628968.96"), "The amount exceeds what the account may spend: USD 81,000.51; it may spend USD 81,000.50"},
      // Yen are quoted in whole yen.
      {936, paid("812345678965", "1000001", "65"), "金额超过账户可用余额：日元 1,000,001；可用余额：日元 1,000,000"},
      {437, paid("812345678965", "1000001", "65"), "The amount exceeds what the account may spend: JPY 1,000,001; it may spend JPY 1,000,000"},
      {936, received("812345678901", "65", "100.50"), "日元金额不能有小数：100.50"},
      {437, received("812345678901", "65", "100.50"), "An amount in JPY takes no decimals: 100.50"},
      {936, received("812345678901", "10", "12345678901234567"),
       "金额超过本行受理的上限9999999999999.99：人民币 12345678901234567"},
      {437, received("812345678901", "10", "12345678901234567"),
       "The amount is above the largest amount the bank takes, 9999999999999.99: RMB 12345678901234567"},
      // 999,999,999,999.00 Hong Kong dollars are 18,348,623,899,981.65 yen.
      {936, paid("812345678901", "999999999999.00", "65"),
       "金额港币 999,999,999,999.00换算成日元超过本行受理的上限9999999999999.99"},
      {437, paid("812345678901", "999999999999.00", "65"),
       "The amount HKD 999,999,999,999.00 comes to more in JPY than the largest amount the bank takes, "
       "9999999999999.99"},
      {936, received("812345678901", "99", "1234.00"), "本行无此货币对的汇率，金额无法换算：港币/99（未知币种）"},
      {950, received("812345678901", "99", "1234.00"), "本行無此貨幣對的匯率，金額無法換算：港幣/99（未知幣種）"},
      {437, received("812345678901", "99", "1234.00"),
       "The bank quotes no rate for the currency pair HKD/99 (unknown currency): the amount cannot be converted"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const BankRecord result = ResultOf(row.order, row.charset);
    EXPECT_EQ(result.Get("ERRCOD"), "HKB0005");
    EXPECT_EQ(result.Get("ERRTXT"), row.text);
  }
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST").size(), 4u);
}

// An instruction sent again is refused naming the request that holds its
// reference, that request's state, and when and by which login it was
// entered, in the client's language and code page, and in the record's
// fields. Sent again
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
      {936, "REF-1",
       "业务参考号REF-1已被请求0000100005使用，等待审批，2027-01-05 10:45:00由本登录提交：未再次入账；"
       "如确需再次提交相同的指令，请使用新的业务参考号",
       "0000100005 AUT "},
      {950, "REF-1",
       "業務參考號REF-1已被請求0000100005使用，等待審批，2027-01-05 10:45:00由本登錄提交：未再次入賬；"
       "如確需再次提交相同的指令，請使用新的業務參考號",
       "0000100005 AUT "},
      {437, "REF-1",
       "The business reference REF-1 is already used by request 0000100005, waiting for approval, entered "
       "2027-01-05 10:45:00 by this login: it was not booked again; to send the same instruction once more, use a "
       "new reference",
       "0000100005 AUT "},
      {437, "REF-2",
       "The business reference REF-2 is already used by request 0000100006, finished, succeeded, entered "
       "2027-01-05 10:45:00 by this login: it was not booked again; to send the same instruction once more, use a "
       "new reference",
       "0000100006 FIN S"},
      {437, "REF-4",
       "The business reference REF-4 is already used by request 0000100008, finished, cancelled, entered "
       "2027-01-05 10:45:00 by this login: it was not booked again; to send the same instruction once more, use a "
       "new reference",
       "0000100008 FIN C"},
      {936, "REF-3",
       "业务参考号REF-3已被请求0000100007使用，完成(否决)，2027-01-05 10:45:00由本登录提交：未再次入账；"
       "如确需再次提交相同的指令，请使用新的业务参考号",
       "0000100007 FIN R"},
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

// An instruction sent again after its request expired (nobody decided it
// by its expected day) is told that request finished, expired, in words as
// every other state is, never by the bank's codes.
TEST_F(BankInstructions, AnInstructionSentAgainAfterItsRequestExpiredIsToldItExpired) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  ASSERT_EQ(ResultOf(Order("00001", {{"YURREF", "REF-1"}}), 936).Get("ERRCOD"), "SUC0000");
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 6, 9, 30, 0));
  for (const auto& [charset, state] : {std::pair{936, std::string("请求0000100005使用，完成(过期)，")},
                                       {950, std::string("請求0000100005使用，完成(過期)，")},
                                       {437, std::string("request 0000100005, finished, expired, ")}}) {
    SCOPED_TRACE(charset);
    const BankRecord result = ResultOf(Order("00001", {{"YURREF", "REF-1"}}), charset);
    EXPECT_EQ(result.Get("ERRCOD"), "HKB0006");
    EXPECT_NE(result.Get("ERRTXT").find(state), std::string::npos) << result.Get("ERRTXT");
    EXPECT_EQ(result.Get("REQSTS") + " " + result.Get("RTNFLG"), "FIN D");
  }
}

// The bank knows an instruction by its operator, reference and content,
// not by the login it came by (a shell's connection to the bank, never a
// field of the request): the same instruction sent again by another login
// (a new shell after a crash, which logs in afresh) is told held, naming
// the login that entered it by the first eight digits of its number, and
// is not booked again; so is the same instruction of a request kept
// without a login (the bank data's, or one booked by a version of the bank
// that kept none), entered by another login.
TEST_F(BankInstructions, AnInstructionSentAgainByAnotherLoginIsToldItIsHeld) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  SetOperator("OPR001");
  ASSERT_EQ(ResultOf(Order("00001", {{"YURREF", "REF-1"}}), 936).Get("ERRCOD"), "SUC0000");
  const std::vector<std::string> logins = [] {
    std::vector<std::string> all;
    for (const BankFields& row : Bank().Select("SELECT LOGIN FROM REQLOGIN")) all.push_back(row[0].second);
    return all;
  }();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].size(), 32u);
  const std::string first = logins[0].substr(0, 8);
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 11, 5, 0));
  SetOperator("OPR001");
  for (const auto& [charset, text] :
       {std::pair{936, "业务参考号REF-1已被请求0000100005使用，等待审批，2027-01-05 10:45:00由另一登录（" + first +
                           "）提交：未再次入账；如确需再次提交相同的指令，请使用新的业务参考号"},
        {950, "業務參考號REF-1已被請求0000100005使用，等待審批，2027-01-05 10:45:00由另一登錄（" + first +
                  "）提交：未再次入賬；如確需再次提交相同的指令，請使用新的業務參考號"},
        {437, "The business reference REF-1 is already used by request 0000100005, waiting for approval, entered "
              "2027-01-05 10:45:00 by another login (" +
                  first + "): it was not booked again; to send the same instruction once more, use a new reference"}}) {
    SCOPED_TRACE(charset);
    const BankRecord result = ResultOf(Order("00001", {{"YURREF", "REF-1"}}), charset);
    EXPECT_EQ(result.Get("ERRCOD"), "HKB0006");
    EXPECT_EQ(result.Get("ERRTXT"), text);
    EXPECT_EQ(result.Get("REQNBR"), "0000100005");
  }
  // The first login is not written into what the bank keeps of
  // the instruction, nor into what it lists.
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQFIELD WHERE VALUE IN (SELECT LOGIN FROM REQLOGIN)").size(), 0u);
  const std::string listed = Fields(AnswerRequest(
      Bank(), "OPR001", {{"INFO", {{"FUNNAM", "NTKSTTRS"}, {"DATTYP", "2"}}}, {"NTKSTTRSX", {{"TRSCOD", "TRSF"}}}}));
  EXPECT_EQ(listed.find(logins[0]), std::string::npos) << listed;

  // A request kept without a login, or without its entry in the history.
  Bank().Execute("DELETE FROM REQLOGIN");
  BankRecord result = ResultOf(Order("00001", {{"YURREF", "REF-1"}}), 437);
  EXPECT_EQ(result.Get("ERRCOD"), "HKB0006");
  EXPECT_EQ(result.Get("ERRTXT"),
            "The business reference REF-1 is already used by request 0000100005, waiting for approval, entered "
            "2027-01-05 10:45:00 by another login: it was not booked again; to send the same instruction once "
            "more, use a new reference");
  Bank().Execute("DELETE FROM HISTORY WHERE REQNBR = '0000100005'");
  result = ResultOf(Order("00001", {{"YURREF", "REF-1"}}), 936);
  EXPECT_EQ(result.Get("ERRTXT"),
            "业务参考号REF-1已被请求0000100005使用，等待审批，由另一登录提交：未再次入账；"
            "如确需再次提交相同的指令，请使用新的业务参考号");
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST").size(), 5u);
}

// A different instruction whose reference another request holds (two
// machines in the same second, a typed reference used before) is not that
// request: whatever the user chose differently, it is refused saying that
// nothing was booked and naming the request that holds the reference, and
// nothing is. Only the same instruction again, by any login, is told that
// it is there: amounts compared as amounts, and a maturity change by its
// deposit and its new instruction, whenever it is sent.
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
      {"the same transfer by another login", &transfer, "OPR001", "00001", {}, "HKB0006", "another shell"},
      {"another amount by another login", &transfer, "OPR001", "00001", {{"APPAMT", "2000.00"}}, "HKB0019",
       "another shell"},
      {"another maturity instruction", &deposit, "OPR001", "00001", {{"RSTFLG", "A"}, {"DPTACC", "812345678901"}},
       "HKB0019"},
      {"another term", &deposit, "OPR001", "00001", {{"DPSTXT", "M03"}}, "HKB0019"},
      {"another principal", &deposit, "OPR001", "00001", {{"APPAMT", "1000.01"}}, "HKB0019"},
      {"another hour of the deposit", &deposit, "OPR001", "00001", {{"EPTTIM", "150000"}}, "HKB0019"},
      {"the same deposit", &deposit, "OPR001", "00001", {}, "HKB0006"},
      {"the same deposit by another login", &deposit, "OPR001", "00001", {}, "HKB0006", "another shell"},
      {"another deposit's change", &change, "OPR001", "00001", {{"BUSNBR", "FD0000000003"}}, "HKB0019"},
      {"another new instruction", &change, "OPR001", "00001", {{"RSTFLG", "C"}, {"INTACC", ""}}, "HKB0019"},
      {"another interest account", &change, "OPR001", "00001", {{"INTACC", "812345678902"}}, "HKB0019"},
      {"the same change sent later", &change, "OPR001", "00001", {{"EPTTIM", "150000"}}, "HKB0006"},
      {"the same change by another login", &change, "OPR001", "00001", {}, "HKB0006", "another shell"},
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
       {std::pair{936, "业务参考号" + refused +
                           "已被另一笔指令（请求0000100005）使用：本笔指令未入账，请用新的业务参考号重新提交"},
        {437, "The business reference " + refused +
                  " belongs to another instruction, request 0000100005: this one was not booked; send it again "
                  "with a new reference"}}) {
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
