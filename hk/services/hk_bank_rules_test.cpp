/*
 * Tests the Hong Kong bank rules against a small currency table written into the host key-value
 * store. It checks the look-up from currency name to code and back, and that a failing table read
 * reaches the caller as TException. It also checks the rules per currency, per account number and
 * per maturity status. The fixture binds host services and language and writes NEWHOSTPARAM before
 * each look-up test. The rules test is a plain TEST, so it runs without that fixture and without
 * any table written.
 */
#include "hk/services/hk_bank_rules.h"

#include <gtest/gtest.h>

#include "client/kv/kv.h"
#include "core/chinese_literal.h"
#include "core/t_exception.h"
#include "tests/host_services_support.h"

namespace {

class BankRules : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage();
    // Two sections are written. Only SYCCYNBR answers the currency look-ups. NCBBKNBR also lists
    // code 81, and the test below expects 81 to get no currency name, so a look-up must not read
    // that section.
    kst_client::kv::Data().SetIni("SYS:PROP:NEWHOSTPARAM", "[SYCCYNBR]\r\n10=" + GBK("人民币") +
                                                               "\r\n21=HKD\r\n32=USD\r\n65=JPY\r\n"
                                                               "[NCBBKNBR]\r\n81=HKD\r\n");
  }
};

TEST_F(BankRules, TheCurrencyTableReadBothWays) {
  const struct {
    const char* name;
    std::string currency;
    const char* code;
  } rows[] = {
      {"a name in Chinese", GBK("人民币"), "10"},
      {"Hong Kong dollars", "HKD", "21"},
      {"yen", "JPY", "65"},
      {"a name the table lacks", "EUR", ""},
      {"a name of another section", "HONG KONG", ""},
      {"no name", "", ""},
  };
  for (const auto& row : rows) {
    // The reverse look-up runs only for rows that have a code. For the Chinese row, code 10 must
    // give back exactly the same GBK bytes.
    EXPECT_EQ(HKCommon::CurrencyCodeOf(row.currency), row.code) << row.name;
    if (*row.code) {
      EXPECT_EQ(HKCommon::CurrencyNameOf(row.code), row.currency) << row.name;
    }
  }
  // An unknown code has no name either: the caller says what to show.
  for (const char* code : {"99", "81", ""}) EXPECT_EQ(HKCommon::CurrencyNameOf(code), "") << code;
}

TEST_F(BankRules, AFailingTableReachesTheCaller) {
  // Each look-up is made to fail at its own host-library ordinal, 309 for the code and 308 for the
  // name, so each is armed just before its call.
  kst_client::kv::FailOrdinal(309, "code table not available");
  EXPECT_THROW(HKCommon::CurrencyCodeOf("HKD"), TException);
  kst_client::kv::FailOrdinal(308, "code table not available");
  EXPECT_THROW(HKCommon::CurrencyNameOf("21"), TException);
  EXPECT_EQ(HKCommon::CurrencyNameOf(""), "") << "no code, nothing asked";
}

TEST(BankRulesOf, CurrenciesAccountsAndDeposits) {
  const struct {
    const char* code;
    // These are the expected answers of WholeAmountsOnly, ReceivableOverseas and
    // PassesCorrespondentBanks for each code. An empty code is expected to answer exactly as code
    // 10 does.
    bool whole, overseas, correspondent;
  } currencies[] = {
      {"10", false, true, true}, {"21", false, false, true}, {"32", false, true, false},
      {"65", true, true, true},  {"", false, true, true},
  };
  for (const auto& c : currencies) {
    EXPECT_EQ(HKCommon::WholeAmountsOnly(c.code), c.whole) << c.code;
    EXPECT_EQ(HKCommon::ReceivableOverseas(c.code), c.overseas) << c.code;
    EXPECT_EQ(HKCommon::PassesCorrespondentBanks(c.code), c.correspondent) << c.code;
  }

  // IsInBankAccount looks only at the length: 8 or 16 characters pass, while 7, 9, 10, 17 and
  // empty fail.
  const struct {
    const char* account;
    bool inBank;
  } accounts[] = {{"81235000", true},    {"8123500024680001", true},   {"8123500", false}, {"812350001", false},
                  {"8123500024", false}, {"81235000246800011", false}, {"", false},
                  // Its length only: whether the bank holds it, the bank says.
                  {"ABCD-123", true}};
  for (const auto& a : accounts) EXPECT_EQ(HKCommon::IsInBankAccount(a.account), a.inBank) << a.account;

  // A status passes only when it starts with uppercase LDE, with or without text after it. LDF,
  // the shorter LD, lowercase lde and a leading blank all fail.
  const struct {
    std::string status;
    bool changeable;
  } statuses[] = {{GBK("LDE 存续中"), true}, {"LDE", true}, {GBK("LDF 临近到期"), false}, {"LD", false}, {"lde", false},
                  {" LDE", false},           {"", false}};
  for (const auto& s : statuses) EXPECT_EQ(HKCommon::MaturityChangeable(s.status), s.changeable) << s.status;
}

}  // namespace
