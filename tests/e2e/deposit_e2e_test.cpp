// Command 1, the fixed deposits, through the shell against the simulated
// bank: the operator's runs and the approver's on one machine folder, the
// server's clock set in a copy of the demo profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

class DepositRun : public QuovanRun {
 protected:
  // The shell on the profile with the window's steps for command 1 (and the
  // steps of the windows it opens) and further options.
  ShellRun Deposits(const fs::path& profile, const std::string& steps, const std::string& options = "") {
    const fs::path script = root_ / "steps.txt";
    WriteAll(script, steps);
    return Quovan("--profile '" + profile.string() + "' --script '" + script.string() + "' " + options + " 1");
  }

  static std::string Window(const std::string& steps) {
    return "window TFixedDepositeFrm\n  advance 50\n" + steps + "  close\nend\n";
  }

  static void ExpectClean(const ShellRun& run) {
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
    EXPECT_FALSE(Has(run.output, "not used")) << run.output;
  }
};

std::string U(const std::string& gbk) { return Utf8(gbk); }

// The operator lists the first account's deposits, changes the maturity
// instruction of one that allows it (not of one too close to maturity),
// looks at the rates of its currency and at the account, and places a new
// deposit; the approver approves both; a new start-up lists the new deposit
// and the changed instruction, and the balance has paid for it.
TEST_F(DepositRun, TheOperatorPlacesAndChangesTheApproverApprovesALaterRunSeesThem) {
  const fs::path profile = ProfileAt(2027, 1, 5, 10, 45);
  const std::string first = U(GBK("香港分行, 812345678901, 港币, 环球贸易有限公司, 环球贸易有限公司"));
  ShellRun run =
      Deposits(profile,
               Window("  choose cbxRemAccountNo #0\n  click btnQuery\n  read lvFixedDeposit\n  read lbTotal\n"
                      "  select lvFixedDeposit 2\n  picture\n"
                      "  select lvFixedDeposit 0\n  click btnInterestRateQry\n  click btnAccountQry\n"
                      "  click btnModify\n  tick rdbRateChange\n  picture\n  click btOperation\n"
                      "  advance 1000\n  click btnAdd\n  choose cbxDepositeTerm " +
                      U(GBK("一个月")) +
                      "\n  type edPrincipal 150000\n  read lbCurINTRate\n  read edCapitalization\n"
                      "  type edExpectTime 11\n  click btOperation\n  read StatusBar\n") +
                   "window TINTRateQryFrm\n  advance 50\n  picture\n  close\nend\n"
                   "window TAccountDetailFrm\n  advance 50\n  read cwbDetail\n  close\nend\n",
               "--reset-bank");
  ExpectClean(run);
  const std::string running = U(GBK("LDE 存续中"));
  EXPECT_TRUE(ShowsLine(run.output, "812345678901|FD0000000001|" + U(GBK("港币")) +
                                        "|200,000.00|2.25%|1,134.25|20261105|20270205|" + running))
      << run.output;
  EXPECT_TRUE(ShowsLine(run.output, "812345678901|FD0000000004|" + U(GBK("港币")) +
                                        "|80,000.00|0.25%|3.84|20261230|20270106|" + U(GBK("LDF 临近到期"))));
  EXPECT_TRUE(Has(run.output, "read lbTotal: \"3\""));
  // Too close to maturity: no change offered.
  EXPECT_TRUE(ShowsLine(run.output, "TQVEdit edSerialNum [FD0000000004]")) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, "TQVSpeedButton btnModify \"" + U(GBK("修改[&M]")) + "\" (disabled)"));
  // The rate window on the deposit's currency, without its query panel.
  EXPECT_TRUE(ShowsLine(run.output, "TQVPanel plTop \"" + U(GBK("查询条件")) + "\" (hidden)")) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, U(GBK("三个月")) + "|2.1%|2.25%"));
  // The account viewer on the query's account.
  EXPECT_EQ(Count(run.output, "bank: NTHKAINF -> 0"), 1u) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, U(GBK("账号:")) + "812345678901")) << run.output;
  // The change: the interest to the deposit's own account.
  EXPECT_TRUE(ShowsLine(run.output, "TQVEdit edRateAccount [812345678901]"));
  // The new deposit's rate (over 100,000.00) and its amount in words.
  EXPECT_TRUE(Has(run.output, "read lbCurINTRate: \"1.35%\""));
  EXPECT_TRUE(Has(run.output, "read edCapitalization: \" (" + U(GBK("港币")) + ") " + U(GBK("壹拾伍万元整")) + "\""));
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 2u) << run.output;
  EXPECT_EQ(Count(run.output, "[information box]"), 2u) << run.output;
  EXPECT_EQ(Count(run.output, U(GBK("交易提交成功"))), 2u) << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTINTRAT"), 2u) << run.output;  // the rate window's, and HKD's once

  // What the bank holds: the principal frozen until the approval.
  run = Quovan("--profile '" + profile.string() + "' --bank-query NTHKAINF:NTQACINFX.ACCNBR=812345678901");
  EXPECT_TRUE(Has(run.output, "HLDBLV=162000.00")) << run.output;
  EXPECT_TRUE(Has(run.output, "ONLBLV=1250000.00")) << run.output;

  // The approver approves both.
  run = Quovan("--profile '" + profile.string() +
               "' --user approver --bank-query NTGRTKST:NTGRTKSTX.REQNBR=0000100005,NTGRTKSTX.GRTFLG=Y"
               " --bank-query NTGRTKST:NTGRTKSTX.REQNBR=0000100006,NTGRTKSTX.GRTFLG=Y");
  EXPECT_EQ(Count(run.output, "ERRCOD=SUC0000"), 2u) << run.output;

  // A new start-up sees the new deposit and the changed instruction.
  run = Deposits(profile,
                 Window("  choose cbxRemAccountNo #0\n  click btnQuery\n  read lvFixedDeposit\n"
                        "  select lvFixedDeposit 0\n  read rdbRateChange\n  read edRateAccount\n"),
                 "--bank-query NTHKAINF:NTQACINFX.ACCNBR=812345678901");
  ExpectClean(run);
  EXPECT_TRUE(ShowsLine(run.output, "812345678901|FD0000000006|" + U(GBK("港币")) +
                                        "|150,000.00|1.35%|171.99|20270105|20270205|" + running))
      << run.output;
  EXPECT_TRUE(Has(run.output, "read rdbRateChange: \"1\""));
  EXPECT_TRUE(Has(run.output, "read edRateAccount: \"812345678901\""));
  EXPECT_TRUE(Has(run.output, "ONLBLV=1100000.00")) << run.output;
  EXPECT_TRUE(Has(run.output, "HLDBLV=12000.00")) << run.output;
}

// Modify, still enabled after Add, sends nothing for no deposit; a deposit
// whose interest is paid out (B) changed to all at maturity (A) is booked
// with its own account for the money.
TEST_F(DepositRun, AChangeIsSentOnlyForADepositAndAllAtMaturityTakesItsOwnAccount) {
  const fs::path profile = ProfileAt(2027, 1, 5, 10, 45);
  ShellRun run = Deposits(profile,
                          Window("  choose cbxRemAccountNo #0\n  click btnQuery\n  select lvFixedDeposit 0\n"
                                 "  click btnAdd\n  type edPrincipal 1000\n  click btnModify\n  read edRateAccount\n"
                                 "  read edPrincipal\n  click btnCancel\n"
                                 "  select lvFixedDeposit 1\n  click btnModify\n  read edAddAccount\n"
                                 "  tick rdbAllChange\n  click btOperation\n"),
                          "--reset-bank");
  ExpectClean(run);
  // Modify after Add left the new deposit as it was (its interest account
  // the payer's, its principal typed); only the change went out.
  EXPECT_EQ(ReadOf(run.output, "edRateAccount"), "812345678901") << run.output;
  EXPECT_EQ(ReadOf(run.output, "edPrincipal"), "1000");
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR"), 1u) << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 1u) << run.output;
  EXPECT_TRUE(Has(run.output, "read edAddAccount: \"812345678901\"")) << run.output;

  run = Quovan("--profile '" + profile.string() +
               "' --user approver --bank-query NTGRTKST:NTGRTKSTX.REQNBR=0000100005,NTGRTKSTX.GRTFLG=Y");
  EXPECT_EQ(Count(run.output, "ERRCOD=SUC0000"), 1u) << run.output;
  run =
      Deposits(profile, Window("  choose cbxRemAccountNo #0\n  click btnQuery\n  select lvFixedDeposit 1\n"
                               "  read edSerialNum\n  read rdbAllChange\n  read edAddAccount\n  read edRateAccount\n"));
  ExpectClean(run);
  EXPECT_TRUE(Has(run.output, "read edSerialNum: \"FD0000000003\"")) << run.output;
  EXPECT_TRUE(Has(run.output, "read rdbAllChange: \"1\""));
  EXPECT_TRUE(Has(run.output, "read edAddAccount: \"812345678901\""));
  EXPECT_TRUE(Has(run.output, "read edRateAccount: \"\""));
}

// A failed list query keeps the rows and their deposits together; a failed
// rate query is asked again only when the user changes the term; the
// expected hour is refused out of hours and in the past.
TEST_F(DepositRun, FailuresAndRefusalsLeaveTheWindowAsItWas) {
  const fs::path profile = ProfileAt(2027, 1, 5, 10, 45);
  // A second mode the bank does not know: it has no accounts, and the list
  // query under it fails.
  const std::string mode = "BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=" + U(GBK("香港业务经办")) + " ;OPRSTP=BUSOPR";
  ReplaceLine(profile / "kv" / "recordlists.txt", mode,
              mode + "\nBUSCOD=N20010 ;BUSMOD=00002 ;MODALS=" + U(GBK("香港业务二")) + " ;OPRSTP=BUSOPR");
  const ShellRun run = Deposits(
      profile,
      Window("  choose cbxRemAccountNo #0\n  click btnQuery\n  choose cbxOperationMod " + U(GBK("香港业务二")) +
             "\n  click btnQuery\n  read lbTotal\n  select lvFixedDeposit 1\n  read edSerialNum\n"
             "  choose cbxOperationMod " +
             U(GBK("香港业务经办")) + "\n  click btnAdd\n  choose cbxDepositeTerm " + U(GBK("一个月")) +
             "\n  type edPrincipal 1\n  type edPrincipal 10\n  type edPrincipal 100000.00\n  read lbCurINTRate\n"
             "  choose cbxDepositeTerm " +
             U(GBK("一个月")) +
             "\n  read lbCurINTRate\n  type edPrincipal 100000.01\n  read lbCurINTRate\n"
             "  type edExpectTime 17\n  click btOperation\n  type edExpectTime 09\n  click btOperation\n"),
      "--reset-bank --fail-next NTINTRAT:transport");
  ExpectClean(run);
  EXPECT_EQ(Count(run.output, "[error box]"), 2u) << run.output;
  EXPECT_TRUE(Has(run.output, "read lbTotal: \"3\""));
  EXPECT_TRUE(Has(run.output, "read edSerialNum: \"FD0000000003\"")) << run.output;
  // One failed rate query, no more per keystroke; the term chosen again
  // asks again: the bound in the first tier, a cent more in the next.
  EXPECT_EQ(Count(run.output, "bank: NTINTRAT"), 2u) << run.output;
  EXPECT_TRUE(Has(run.output, "read lbCurINTRate: \"\"\n"));
  EXPECT_TRUE(Has(run.output, "read lbCurINTRate: \"1.2%\""));
  EXPECT_TRUE(Has(run.output, "read lbCurINTRate: \"1.35%\""));
  EXPECT_TRUE(Has(run.output, "balloon at FixedDepositeFrm.edExpectTime: " + U(GBK("期望时间必须在09时至16时之间。"))));
  EXPECT_TRUE(Has(run.output, "balloon at FixedDepositeFrm.edExpectTime: " + U(GBK("期望日期时间不能早于当前时间。"))));
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR"), 0u);
}

// Out of the bank's hours: a new deposit is refused by the window, and by
// the bank when sent otherwise; a maturity change after the cut-off of a
// Friday is taken for Monday.
TEST_F(DepositRun, OutOfHoursANewDepositIsRefusedAndAChangeWaitsForTheNextWorkingDay) {
  const fs::path profile = ProfileAt(2027, 1, 8, 16, 30);
  ShellRun run = Deposits(profile,
                          Window("  choose cbxRemAccountNo #0\n  click btnQuery\n  select lvFixedDeposit 1\n"
                                 "  click btnModify\n  tick rdbNoChange\n  click btOperation\n"
                                 "  advance 3600000\n  click btnAdd\n  choose cbxDepositeTerm " +
                                 U(GBK("一个月")) +
                                 "\n  type edPrincipal 1000\n  read edExpectTime\n"
                                 "  click btOperation\n"),
                          "--reset-bank");
  ExpectClean(run);
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 1u) << run.output;
  EXPECT_TRUE(Has(run.output, "read edExpectTime: \"17\""));
  EXPECT_TRUE(Has(run.output, "balloon at FixedDepositeFrm.edExpectTime: " + U(GBK("期望时间必须在09时至16时之间。"))));

  run = Quovan("--profile '" + profile.string() +
               "' --bank-query NTKSTTRS:NTKSTTRSX.TRSCOD=DPST"
               " --bank-query NTKSTOPR:NTOPRMODX.BUSMOD=00001,NTOPRKSTX.TRSCOD=DPST,NTOPRKSTX.ACCNBR=812345678901,"
               "NTOPRKSTX.CCYNBR=21,NTOPRKSTX.APPAMT=1000.00,NTOPRKSTX.DPSTXT=M01,NTOPRKSTX.RSTFLG=C,"
               "NTOPRKSTX.EPTDAT=20270108,NTOPRKSTX.EPTTIM=173000,NTOPRKSTX.YURREF=LATE1");
  EXPECT_TRUE(Has(run.output, "REQNBR=0000100005")) << run.output;
  EXPECT_TRUE(Has(run.output, "EPTDAT=20270111")) << run.output;
  EXPECT_TRUE(Has(run.output, "ERRCOD=HKB0003")) << run.output;
}

// The window in English and in traditional Chinese: the capital words are
// not shown in English; under 950 the deposits, the modes and the words are
// Big5.
TEST_F(DepositRun, InEnglishNoCapitalWordsInTraditionalChineseTheDepositsInBig5) {
  const fs::path profile = ProfileAt(2027, 1, 5, 10, 45);
  ShellRun run = Deposits(profile, Window("  click btnAdd\n  picture\n"), "--reset-bank --charset 437");
  ExpectClean(run);
  EXPECT_TRUE(ShowsLine(run.output, "TQVLabel lbInword \"In words:\" (hidden)")) << run.output;
  EXPECT_TRUE(Has(run.output, "TQVEdit edCapitalization [")) << run.output;
  EXPECT_TRUE(Has(run.output, "TFixedDepositeFrm FixedDepositeFrm \"Fixed Deposits\""));

  // A machine folder keeps the code page of its first run's texts.
  NewRoot("big5");
  run =
      Deposits(profile, Window("  choose cbxRemAccountNo #0\n  click btnQuery\n  select lvFixedDeposit 0\n  picture\n"),
               "--charset 950");
  ExpectClean(run);
  const auto big5 = [](const std::string& text) { return Utf8Of(950, text); };
  EXPECT_TRUE(
      Has(run.output, big5(BIG5("港幣")) + "|200,000.00|2.25%|1,134.25|20261105|20270205|" + big5(BIG5("LDE 存續中"))))
      << run.output;
  EXPECT_TRUE(Has(run.output, "TQVComboBoxEx cbxOperationMod [" + big5(BIG5("香港業務經辦")) + "]"));
  EXPECT_TRUE(ShowsLine(run.output,
                        "TQVEdit edCapitalization [ (" + big5(BIG5("港幣")) + ") " + big5(BIG5("貳拾萬元整")) + "]"))
      << run.output;
  EXPECT_TRUE(ShowsLine(run.output, "TQVLabel lbOperationModTitle \"" + big5(BIG5("業務模式:")) + "\""));
}

}  // namespace
