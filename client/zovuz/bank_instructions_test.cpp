#include <gtest/gtest.h>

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
      {"nothing to pay", "00001", {{"APPAMT", "0.00"}}, "HKB0005"},
      {"no reference", "00001", {{"YURREF", ""}}, "HKB0006"},
      {"a used reference", "00001", {{"YURREF", "20261210093000"}}, "HKB0006"},
      {"the current hour, display fields and all", "00001", {}, "SUC0000"},
      {"the same reference again", "00001", {}, "HKB0006"},
      {"exactly four", "00001", {{"EPTTIM", "160000"}, {"YURREF", "REF-1600"}}, "SUC0000"},
      {"the whole balance", "00001", {{"APPAMT", "1250000.00"}, {"YURREF", "REF-ALL"}}, "SUC0000"},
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

}  // namespace
