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

}  // namespace
