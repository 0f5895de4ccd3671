// Command 1, the fixed deposits, through the shell against the simulated
// bank: the operator's runs and the approver's on one machine folder, the
// server's clock set in a copy of the demo profile.
#include <gtest/gtest.h>

#include <source_location>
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

  // A run whose every step was done; its status says what it did (6: the
  // window refused an instruction, 7: the bank did).
  static void ExpectClean(const ShellRun& run, int status = 0,
                          std::source_location at = std::source_location::current()) {
    EXPECT_EQ(run.status, status) << "line " << at.line() << "\n" << run.output;
    EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
    EXPECT_FALSE(Has(run.output, "not used")) << run.output;
  }
};

std::string U(const std::string& gbk) { return Utf8(gbk); }

// The operator lists the first account's deposits, changes the maturity
// instruction of one that allows it (not of one too close to maturity),
// looks at the rates of its currency and at the account, and places a new
// deposit; the approver approves both; a new start-up lists the new deposit
// and the changed instruction, and the balance has paid for it. The bank's
// ledger is made on the run's day, 2027-01-05: the demo's deposits take
// their days from it.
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
                                        "|200,000.00|2.25%|1,134.25|20261126|20270226|" + running))
      << run.output;
  EXPECT_TRUE(ShowsLine(run.output, "812345678901|FD0000000004|" + U(GBK("港币")) +
                                        "|80,000.00|0.25%|3.84|20270120|20270127|" + U(GBK("LDF 临近到期"))));
  EXPECT_TRUE(Has(run.output, "read lbTotal: \"3\""));
  // Too close to maturity: no change offered.
  EXPECT_TRUE(ShowsLine(run.output, "TQVEdit edSerialNum [FD0000000004] (read-only)")) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, "TQVSpeedButton btnModify \"" + U(GBK("修改[&M]")) + "\" (disabled)"));
  // The rate window on the deposit's currency, without its query panel.
  EXPECT_TRUE(ShowsLine(run.output, "TQVPanel plTop \"" + U(GBK("查询条件")) + "\" (hidden)")) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, U(GBK("三个月")) + "|2.1%|2.25%"));
  // The account viewer on the query's account.
  EXPECT_EQ(Count(run.output, "bank: NTHKAINF -> 0"), 1u) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, U(GBK("账号:")) + "812345678901")) << run.output;
  // The change: the interest to the deposit's own account.
  EXPECT_TRUE(ShowsLine(run.output, "TQVEdit edRateAccount [812345678901] (read-only)"));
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

// A failed list query leaves no rows; a failed rate query is asked again
// only when the user changes the term; the expected hour is refused out of
// hours and in the past.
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
             "\n  click btnQuery\n  read lbTotal\n  read lvFixedDeposit\n"
             "  choose cbxOperationMod " +
             U(GBK("香港业务经办")) + "\n  click btnAdd\n  choose cbxDepositeTerm " + U(GBK("一个月")) +
             "\n  type edPrincipal 1\n  type edPrincipal 10\n  type edPrincipal 100000.00\n  read lbCurINTRate\n"
             "  choose cbxDepositeTerm " +
             U(GBK("一个月")) +
             "\n  read lbCurINTRate\n  type edPrincipal 100000.01\n  read lbCurINTRate\n"
             "  type edExpectTime 17\n  click btOperation\n  type edExpectTime 09\n  click btOperation\n"),
      "--reset-bank --fail-next NTINTRAT:transport");
  ExpectClean(run, 6);  // the window refused an instruction
  EXPECT_EQ(Count(run.output, "[error box]"), 2u) << run.output;
  // The failed query shows no deposit: none of the first mode's passes for
  // one of this mode.
  EXPECT_TRUE(Has(run.output, "read lbTotal: \"0\"")) << run.output;
  EXPECT_TRUE(Has(run.output, "read lvFixedDeposit: \"\"")) << run.output;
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
  ExpectClean(run, 6);  // the window refused an instruction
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
      Has(run.output, big5(BIG5("港幣")) + "|200,000.00|2.25%|1,134.25|20261126|20270226|" + big5(BIG5("LDE 存續中"))))
      << run.output;
  EXPECT_TRUE(Has(run.output, "TQVComboBoxEx cbxOperationMod [" + big5(BIG5("香港業務經辦")) + "]"));
  EXPECT_TRUE(ShowsLine(run.output,
                        "TQVEdit edCapitalization [ (" + big5(BIG5("港幣")) + ") " + big5(BIG5("貳拾萬元整")) + "] (read-only)"))
      << run.output;
  EXPECT_TRUE(ShowsLine(run.output, "TQVLabel lbOperationModTitle \"" + big5(BIG5("業務模式:")) + "\""));
}

// Shells of one operator place deposits in the same second (each shell's
// clock stands at it), the later two under the reference the first shell's
// window gave (typed as it gave it). The first is booked; the second and
// the third, other deposits, are told by the bank that nothing was booked,
// naming the first's request, and go under a new reference, everything
// else as it was: three shells, three deposits. No shell's window gives a
// reference another shell of the folder took, in the second they share:
// each takes the second after the last one taken.
TEST_F(DepositRun, ShellsPlacingDepositsInOneSecondBookEachUnderAReferenceOfItsOwn) {
  const fs::path profile = CopyOfDemoProfile();
  const auto deposit = [&](const std::string& principal, const std::string& typed, const std::string& after,
                           const std::string& options) {
    return Deposits(profile,
                    Window("  click btnAdd\n  choose cbxDepositeTerm " + U(GBK("一个月")) + "\n  type edPrincipal " +
                           principal + "\n" + typed + "  type edExpectTime 11\n  read edReferenceID\n"
                           "  click btOperation\n" + after),
                    "--clock 20270105104500 " + options);
  };
  ShellRun run = deposit("1000", "", "", "--reset-bank");
  ExpectClean(run);
  const std::string first = ReadOf(run.output, "edReferenceID");
  ASSERT_EQ(first, "20270105104500") << run.output;
  EXPECT_TRUE(ShowsLine(run.output, U(GBK("交易提交成功:等待审批(演示经办)")))) << run.output;

  // Each window takes a reference as it opens, and another when the bank
  // refuses the one typed.
  const std::vector<std::string> renewed{"20270105104502", "20270105104504"};
  const std::string told = U(GBK("交易失败：业务参考号")) + first +
                           U(GBK("已被另一笔指令（请求0000100005）使用：本笔指令未入账，请用新的业务参考号重新提交"));
  const std::string principals[] = {"2000", "3000"};
  for (size_t shell = 0; shell < 2; ++shell) {
    const std::string& principal = principals[shell];
    SCOPED_TRACE(principal);
    run = deposit(principal, "  type edReferenceID " + first + "\n",
                  "  read edReferenceID\n  read edPrincipal\n  read cbxDepositeTerm\n  click btOperation\n", "");
    ExpectClean(run, 7);  // the bank refused an instruction
    EXPECT_EQ(ReadOf(run.output, "edReferenceID"), first);
    EXPECT_TRUE(ShowsLine(run.output, told)) << run.output;
    EXPECT_EQ(ReadOf(run.output, "edReferenceID", 1), renewed[shell]) << run.output;
    EXPECT_EQ(ReadOf(run.output, "edPrincipal"), principal);
    EXPECT_EQ(ReadOf(run.output, "cbxDepositeTerm"), U(GBK("一个月")));
    EXPECT_EQ(Count(run.output, U(GBK("交易提交成功"))), 1u) << run.output;
  }

  // What the bank holds: the three deposits, each under its own reference.
  run = Quovan("--profile '" + profile.string() + "' --clock 20270105110000 --bank-query NTKSTTRS:NTKSTTRSX.TRSCOD=DPST");
  EXPECT_TRUE(Has(run.output, "REQNBR=0000100005 ")) << run.output;
  EXPECT_TRUE(Has(run.output, "AMOUNT=1000.00 YURREF=" + first + " ")) << run.output;
  EXPECT_TRUE(Has(run.output, "REQNBR=0000100006 ")) << run.output;
  EXPECT_TRUE(Has(run.output, "AMOUNT=2000.00 YURREF=" + renewed[0] + " ")) << run.output;
  EXPECT_TRUE(Has(run.output, "REQNBR=0000100007 ")) << run.output;
  EXPECT_TRUE(Has(run.output, "AMOUNT=3000.00 YURREF=" + renewed[1] + " ")) << run.output;
  EXPECT_FALSE(Has(run.output, "REQNBR=0000100008")) << run.output;
}

// A deposit sent again under its reference from a new shell (the first
// ended, its user sends it once more) is told the request that holds it,
// as held, entered at 10:45:00 by another login: one request. So is a
// deposit whose reply was lost, sent again from a new window of its shell
// under the reference typed in the first, entered by this login.
TEST_F(DepositRun, ADepositSentAgainFromANewShellOrANewWindowIsHeldNotBookedTwice) {
  const fs::path profile = CopyOfDemoProfile();
  const std::string clock = "--clock 20270105104500 ";
  const auto add = [](const std::string& principal) {
    return "  click btnAdd\n  choose cbxDepositeTerm " + U(GBK("一个月")) + "\n  type edPrincipal " + principal +
           "\n  type edExpectTime 11\n";
  };
  ShellRun run =
      Deposits(profile, Window(add("1000") + "  read edReferenceID\n  click btOperation\n"), clock + "--reset-bank");
  ExpectClean(run);
  const std::string first = ReadOf(run.output, "edReferenceID");
  ASSERT_EQ(first, "20270105104500") << run.output;
  EXPECT_TRUE(ShowsLine(run.output, U(GBK("交易提交成功:等待审批(演示经办)")))) << run.output;

  run = Deposits(profile,
                 Window(add("1000") + "  type edReferenceID " + first + "\n  click btOperation\n  read edReferenceID\n"),
                 clock);
  // Held, not booked by this run: its closing line and status are a
  // refusal's.
  ExpectClean(run, 7);
  EXPECT_TRUE(Has(run.output, "exit status 7: the bank booked no request for an instruction (NTKSTOPR): HKB0006: "))
      << run.output;
  EXPECT_FALSE(Has(run.output, "the bank booked request")) << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR"), 1u) << run.output;
  EXPECT_TRUE(ShowsHeld(run.output, first, "0000100005", "2027-01-05 10:45:00", false)) << run.output;
  EXPECT_FALSE(Has(run.output, U(GBK("交易失败")))) << run.output;
  EXPECT_EQ(ReadOf(run.output, "edReferenceID"), first);

  // A new window of the shell sends the lost deposit again, under the
  // reference typed in the first.
  const std::string typed = add("2000") + "  type edReferenceID 20270105110001\n  click btOperation\n";
  const fs::path script = root_ / "steps.txt";
  WriteAll(script, Window(typed) + Window(typed + "  read edReferenceID\n"));
  run = Quovan("--profile '" + profile.string() + "' --script '" + script.string() + "' " + clock +
               "--fail-next NTKSTOPR:truncated 1 1");
  ExpectClean(run, 7);  // booked, its reply lost, then held: the second sending booked nothing
  EXPECT_EQ(Count(run.output, "\nthe bank booked request 0000100006\n"), 1u) << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR"), 2u) << run.output;
  EXPECT_EQ(Count(run.output, U(GBK("未能读取银行对本笔业务的回复"))), 1u) << run.output;
  EXPECT_TRUE(ShowsHeld(run.output, "20270105110001", "0000100006", "2027-01-05 10:45:00", true)) << run.output;
  EXPECT_FALSE(Has(run.output, U(GBK("交易失败")))) << run.output;
  EXPECT_EQ(ReadOf(run.output, "edReferenceID"), "20270105110001");
  run = Quovan("--profile '" + profile.string() + "' --clock 20270105110000 --bank-query NTKSTTRS:NTKSTTRSX.TRSCOD=DPST");
  EXPECT_TRUE(Has(run.output, "REQNBR=0000100005 ")) << run.output;
  EXPECT_EQ(Count(run.output, "YURREF=" + first + " "), 1u) << run.output;
  EXPECT_TRUE(Has(run.output, "AMOUNT=2000.00 YURREF=20270105110001 ")) << run.output;
  EXPECT_EQ(Count(run.output, "YURREF=20270105110001 "), 1u) << run.output;
  EXPECT_FALSE(Has(run.output, "REQNBR=0000100007")) << run.output;
}

// In one shell within one second (its clock stands still): a
// deposit whose reply is lost, sent again, is told the request that holds
// it; two more deposits and two changes of one deposit's maturity
// instruction (B, then C) each go under a reference of their own. Five
// requests, the first booked once.
TEST_F(DepositRun, OneShellsInstructionsOfOneSecondAreEachBookedOnce) {
  const fs::path profile = CopyOfDemoProfile();
  std::string steps = "  click btnAdd\n  choose cbxDepositeTerm " + U(GBK("一个月")) +
                      "\n  type edPrincipal 1000\n  type edExpectTime 11\n  read edReferenceID\n"
                      "  click btOperation\n  click btOperation\n  click btnCancel\n";
  for (const char* principal : {"2000", "2000"})
    steps += "  click btnAdd\n  choose cbxDepositeTerm " + U(GBK("一个月")) + "\n  type edPrincipal " + principal +
             "\n  type edExpectTime 11\n  read edReferenceID\n  click btOperation\n";
  steps += "  choose cbxRemAccountNo #0\n  click btnQuery\n";
  for (const char* instruction : {"rdbRateChange", "rdbNoChange"})
    steps += std::string("  select lvFixedDeposit 0\n  click btnModify\n  tick ") + instruction +
             "\n  read edReferenceID\n  click btOperation\n";
  ShellRun run = Deposits(profile, Window(steps), "--clock 20270105104500 --reset-bank --fail-next NTKSTOPR:truncated");
  ExpectClean(run, 7);  // the first booked, its reply lost, then held: its second sending booked nothing
  std::vector<std::string> references;
  for (size_t i = 0; i < 5; ++i) references.push_back(ReadOf(run.output, "edReferenceID", i));
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(references[i].size(), 14u) << run.output;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(references[i], references[j]);
  }
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR"), 6u) << run.output;
  EXPECT_TRUE(ShowsHeld(run.output, references[0], "0000100005", "2027-01-05 10:45:00", true)) << run.output;
  EXPECT_FALSE(Has(run.output, U(GBK("交易失败")))) << run.output;
  EXPECT_EQ(Count(run.output, U(GBK("交易提交成功:等待审批(演示经办)"))), 4u) << run.output;

  run = Quovan("--profile '" + profile.string() + "' --clock 20270105110000 --bank-query NTKSTTRS:NTKSTTRSX.TRSCOD=DPST");
  // A change of a maturity instruction debits nothing: 0.00, not the
  // deposit's principal.
  const char* const amounts[] = {"1000.00", "2000.00", "2000.00", "0.00", "0.00"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(Has(run.output, "REQNBR=000010000" + std::to_string(5 + i) + " ")) << run.output;
    EXPECT_EQ(Count(run.output, "YURREF=" + references[i] + " "), 1u) << run.output;
    EXPECT_TRUE(Has(run.output, std::string("AMOUNT=") + amounts[i] + " YURREF=" + references[i] + " "))
        << run.output;
  }
  EXPECT_FALSE(Has(run.output, "REQNBR=0000100010")) << run.output;
  // The two changes: B, then C.
  for (const auto& [number, flag] : {std::pair{"0000100008", "B"}, {"0000100009", "C"}}) {
    const ShellRun detail = Quovan("--profile '" + profile.string() + "' --clock 20270105110000 --bank-query NTWHKLST:NTWHKLSTX.REQNBR=" +
                                   number + ",NTWHKLSTX.TRSCOD=DPST");
    EXPECT_TRUE(Has(detail.output, std::string("RSTFLG=") + flag + " ")) << detail.output;
  }
}

// A comma is taken only between groups of three digits, and a first group
// of zeros is none ("0,500" is no 500): a principal with one elsewhere has
// no words and is refused when the deposit is sent, once, at the field,
// naming it and why, and so is one with too many decimals or that is no
// number, in the user's language. Nothing is told while it is typed.
TEST_F(DepositRun, APrincipalIsReadAsTypedAndAMistakeToldWithItsReason) {
  const fs::path profile = ProfileAt(2027, 1, 5, 10, 45);
  const std::string add = "  click btnAdd\n  choose cbxDepositeTerm " + U(GBK("一个月")) + "\n  type edExpectTime 11\n";
  ShellRun run = Deposits(profile,
                          Window(add + "  type edPrincipal 1,00\n  read edCapitalization\n  click btOperation\n"
                                       "  type edPrincipal 10,0.5\n  choose cbxDepositeTerm " + U(GBK("三个月")) +
                                 "\n  click btOperation\n"
                                 "  type edPrincipal 0,500\n  read edCapitalization\n  click btOperation\n"
                                 "  type edPrincipal 0.001\n  type edPrincipal 1e5\n  click btOperation\n"
                                 "  type edPrincipal 1,000\n  read edCapitalization\n  click btOperation\n"
                                 "  advance 1000\n" +
                                 add + "  type edPrincipal 1,000,000.50\n  click btOperation\n"),
                          "--reset-bank");
  ExpectClean(run);  // refused, then corrected and sent from the same window
  const std::string at = "balloon at FixedDepositeFrm.edPrincipal: " + U(GBK("本金："));
  const std::string comma = U(GBK("不是有效的金额：逗号只能用作千位分隔符，写在小数点前每三位数字之间。"));
  EXPECT_EQ(Count(run.output, at + "1,00" + comma), 1u) << run.output;
  EXPECT_EQ(Count(run.output, at + "10,0.5" + comma), 1u) << run.output;
  EXPECT_EQ(Count(run.output, at + "0,500" + comma), 1u) << run.output;
  EXPECT_EQ(Count(run.output, "0.001" + U(GBK("不是有效的金额"))), 0u) << run.output;  // typed over, never sent
  EXPECT_EQ(Count(run.output, at + "1e5" + U(GBK("不是有效的金额：金额只能由数字、小数点和千位分隔逗号组成。"))), 1u);
  EXPECT_EQ(ReadOf(run.output, "edCapitalization"), "");  // "1,00" no amount yet
  EXPECT_EQ(ReadOf(run.output, "edCapitalization", 1), "");  // "0,500" none
  EXPECT_EQ(ReadOf(run.output, "edCapitalization", 2), " (" + U(GBK("港币")) + ") " + U(GBK("壹仟元整")));
  EXPECT_EQ(Count(run.output, "[error box]"), 0u) << run.output;
  EXPECT_EQ(Count(run.output, U(GBK("交易提交成功"))), 2u) << run.output;

  run = Quovan("--profile '" + profile.string() + "' --bank-query NTKSTTRS:NTKSTTRSX.TRSCOD=DPST");
  EXPECT_TRUE(Has(run.output, "REQNBR=0000100005 ")) << run.output;
  EXPECT_TRUE(Has(run.output, "AMOUNT=1000.00 ")) << run.output;
  EXPECT_TRUE(Has(run.output, "AMOUNT=1000000.50 ")) << run.output;
  EXPECT_FALSE(Has(run.output, "REQNBR=0000100007")) << run.output;

  // In English, with the reason too.
  NewRoot("english");
  run = Deposits(profile,
                 Window("  click btnAdd\n  choose cbxDepositeTerm #1\n  type edExpectTime 11\n"
                        "  type edPrincipal 1,00\n  click btOperation\n  type edPrincipal 0.001\n"
                        "  click btOperation\n"),
                 "--reset-bank --charset 437");
  ExpectClean(run, 6);  // the window refused an instruction
  const std::string english = "balloon at FixedDepositeFrm.edPrincipal: Principal: ";
  EXPECT_TRUE(Has(run.output, english + "1,00 is not a valid amount: a comma may only separate groups of three "
                                        "digits before the decimal point."))
      << run.output;
  EXPECT_TRUE(Has(run.output, english + "0.001 is not a valid amount: it has more than two decimals.")) << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR"), 0u);
}

// After a maturity change is sent the window is in browse with nothing
// selected and Modify disabled; the row chosen again, Modify works.
TEST_F(DepositRun, AfterAChangeIsSentTheSelectionAndModifyAgree) {
  const fs::path profile = ProfileAt(2027, 1, 5, 10, 45);
  ShellRun run = Deposits(profile,
                          Window("  choose cbxRemAccountNo #0\n  click btnQuery\n  select lvFixedDeposit 1\n"
                                 "  click btnModify\n  tick rdbAllChange\n  click btOperation\n  picture\n"
                                 "  select lvFixedDeposit 1\n  click btnModify\n  read edSerialNum\n"
                                 "  click btnCancel\n"),
                          "--reset-bank");
  ExpectClean(run);
  const std::string picture = run.output.substr(run.output.find("window TFixedDepositeFrm now:"));
  EXPECT_TRUE(ShowsLine(picture, "TQVSpeedButton btnModify \"" + U(GBK("修改[&M]")) + "\" (disabled)")) << picture;
  EXPECT_TRUE(ShowsLine(picture, "812345678901|FD0000000003|" + U(GBK("港币")) +
                                     "|500,000.00|2.8%|14,000.00|20260323|20270323|" + U(GBK("LDE 存续中"))))
      << picture;
  EXPECT_FALSE(Has(picture, "> 812345678901")) << picture;
  EXPECT_EQ(ReadOf(run.output, "edSerialNum"), "FD0000000003");
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 1u) << run.output;
}

// A term the bank does not offer is refused naming the term the user chose;
// the account page names the account's term and writes its rate with "%".
TEST_F(DepositRun, TheTermIsNamedInTheRefusalAndOnTheAccountPage) {
  // The ledger made on the demo's day, whose days its requests take.
  ASSERT_EQ(Quovan("--profile '" + ProfileAt(2026, 12, 15, 10, 0).string() + "' --reset-bank --bank-query NTWAUKST")
                .status,
            0);
  const fs::path profile = ProfileAt(2027, 1, 5, 10, 45);
  ShellRun run = Deposits(profile,
                          Window("  click btnAdd\n  choose cbxDepositeTerm " + U(GBK("六个月")) +
                                 "\n  type edPrincipal 5000\n  type edExpectTime 11\n  click btOperation\n"
                                 "  click btnCancel\n  choose cbxRemAccountNo #1\n  click btnAccountQry\n") +
                              "window TAccountDetailFrm\n  advance 50\n  read cwbDetail\n  close\nend\n",
                          "");
  ExpectClean(run, 7);  // the bank refused an instruction
  EXPECT_TRUE(ShowsLine(run.output, U(GBK("交易失败：本行不提供此币种的此存期：六个月")))) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, U(GBK("存期:七天")))) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, U(GBK("利率:")) + "0.25%")) << run.output;
  // The demo's waiting deposit expired on its expected day and let its
  // principal go: nothing is frozen, shown as an amount.
  EXPECT_TRUE(ShowsLine(run.output, U(GBK("冻结余额:")) + "0.00")) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, U(GBK("开户日:")) + "2018-06-20")) << run.output;
}

// A change sent the day before the deposit matures and approved after that
// day's cut-off would take effect on the maturity day: it cannot be booked,
// and the approver is told so, with the bank's reason, not that it
// succeeded.
TEST_F(DepositRun, AnApprovalTheBankCannotBookIsToldWithItsReason) {
  // The ledger made on the demo's day, whose days its requests take.
  ASSERT_EQ(Quovan("--profile '" + ProfileAt(2026, 12, 15, 10, 0).string() + "' --reset-bank --bank-query NTWAUKST")
                .status,
            0);
  const fs::path before = ProfileAt(2027, 2, 4, 10, 0);
  ShellRun run = Deposits(before,
                          Window("  choose cbxRemAccountNo #0\n  click btnQuery\n  select lvFixedDeposit 0\n"
                                 "  click btnModify\n  tick rdbRateChange\n  click btOperation\n"),
                          "");
  ExpectClean(run);
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 1u) << run.output;

  // The same day after the cut-off, in a folder of its own, on the same
  // machine folder; the demo's own requests expired before it.
  NewRoot("after-the-cut-off");
  const fs::path on = ProfileAt(2027, 2, 4, 16, 30);
  machine_ = top_ / "machine";
  run = QuovanScript("window THKHandleFrm\n  advance 50\n  type edBgnDat 20260101\n  type edEndDat 20301231\n"
                     "  click btnQuery\n  select lvList 0\n  answer yes\n  click btnOk\n  click btnExit\nend\n",
                     "--profile '" + on.string() + "' --user approver 11");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Count(run.output, "[error box]"), 1u) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, "0000100005 " + U(GBK("已批准，但银行未能入账：此定期存款的到期指示已不能修改："
                                                          "FD0000000001；请求状态：完成(失败)"))))
      << run.output;
  EXPECT_FALSE(Has(run.output, U(GBK("操作成功")))) << run.output;
}

}  // namespace

// The window's help and its business-mode buttons ask nothing: each is
// printed as it happens, the help with its topic and that none is shown, the
// Common module's information with the mode it was asked for.
TEST_F(DepositRun, HelpAndTheModesInformationArePrintedAsTheyHappen) {
  const std::string mode = "BUSCOD=N20010 BUSMOD=00001";
  const struct {
    const char* button;
    std::string printed;  // its line, up to the line end
    std::string ends;     // what ends it
  } rows[] = {
      {"btnHelp", "  [help] topic Services/ZRKHK-HELP-HTML/Heip_Page7 of Quovan.chm",
       ": no help on this machine (it has no help viewer)"},
      {"btnModalQry", "  [business-mode information of the Common module] " + mode, " MODALS=" + U(GBK("香港业务经办"))},
      {"btnLineQry", "  [business-mode limits of the Common module] " + mode, ""},
  };
  std::string steps;
  for (const auto& row : rows) steps += std::string("  click ") + row.button + "\n";
  const ShellRun run = Deposits(ProfileAt(2027, 1, 5, 10, 45), Window(steps));
  ExpectClean(run);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button);
    const size_t at = run.output.find(row.printed);
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    EXPECT_TRUE(line.ends_with(row.ends)) << line;
    EXPECT_EQ(line.find("::/HTML/"), std::string::npos) << "a path of the home platform: " << line;
    EXPECT_EQ(Count(run.output, row.printed), 1u) << run.output;
  }
}
