// Commands 2 to 5, the remittance window, through the shell against the
// simulated bank.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

class RemitRun : public QuovanRun {
 protected:
  ShellRun Remit(const fs::path& profile, const std::string& script, const std::string& args) {
    return QuovanScript(script, "--profile '" + profile.string() + "' " + args);
  }
  // The payee book as command 6 lists it.
  std::string Book(const fs::path& profile) {
    const ShellRun run = Remit(profile, kReadPayeeBook, "6");
    EXPECT_EQ(run.status, 0) << run.output;
    return ReadOf(run.output, "lvRecvInfo");
  }
};

// The steps that open the window and let it and its receiver panel start.
const std::string kStart = "window TRemitFrm\n  advance 50\n  advance 50\n";

// One instruction of each mode as a user gives it: the payer account, the
// payee typed with a new payee number, the amount (its capital words
// follow), submitted and accepted; the payee is then in the payee book (its
// number brings it back), the window starts again with a new reference, and
// the instruction waits in the approver's list.
TEST_F(RemitRun, EachModeSendsAnInstructionThatWaitsForTheApprover) {
  struct Row {
    const char* name;
    const char* command;
    std::string fill;                // the mode's own steps
    std::vector<std::string> shown;  // lines of the first picture
    std::vector<std::string> hidden = {};
    std::string branch = "<not read>";  // what the fill read of the mainland branch
  } rows[] = {
      {"within the bank",
       "2",
       "  type edRecAccount 81235000\n",
       {"TRemitFrm RemitFrm \"" + Utf8(GBK("行内转账")) + "\"",
        "TQVGroupBox gbRemitFee \"" + Utf8(GBK("汇款费用承担")) + "\" (hidden)"}},
      {"overseas",
       "3",
       "  choose cbxRemAccountNo #1\n  type edRecAccount DE0001\n"
       "  type panelRemit.redRecBankNameAddr DEUTSCHE BANK AG\n  tick rdRemiter\n",
       {"TRemitFrm RemitFrm \"" + Utf8(GBK("境外汇款")) + "\"", "TForeignReceiveInfoFrm ForeignReceiveInfoFrm"}},
      // A payee of the book by its number: its account, branch and name.
      {"to the mainland branches",
       "4",
       "  type CrtSqnEd ZRK0000004\n  read panelRemit.cbxBankBranch\n",
       {"TQVComboBoxEx cbxBankBranch [] { | " + Utf8(GBK("北京分行")) + " | " + Utf8(GBK("广州分行")) + " | " +
        Utf8(GBK("上海分行")) + " | " + Utf8(GBK("深圳分行")) + "}"},
       // Only mainland branches: the bank's Hong Kong branch is none.
       {Utf8(GBK("总行营业部")), Utf8(GBK("总行清算中心")), Utf8(GBK("总行国际业务部")), Utf8(GBK(" | 香港分行}"))},
       Utf8(GBK("深圳分行"))},
      {"within Hong Kong",
       "5",
       "  type edRecAccount 012-1\n  choose panelRemit.cbxRecBank BANK OF CHINA (HONG KONG) LIMITED\n",
       {"TQVComboBoxEx cbxRecBank [] { | BANK OF CHINA (HONG KONG) LIMITED | STANDARD CHARTERED BANK (HONG KONG) "
        "LIMITED | THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED}"},
       {"HONGLAN BANK CO., LTD."}},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot("mode" + std::to_string(index++));
    const fs::path profile = ProfileAt(10, 30);
    ShellRun run = Remit(profile,
                         kStart + "  picture\n" + row.fill +
                             "  click btAutoMake\n  type edRemAmount 1000\n"
                             "  type panelRemit.redReceiverNameAddr NEW PAYEE LTD\n"
                             "  read edRemCapitalization\n  read edReferenceID\n  advance 1000\n  click btOperation\n"
                             "  read edReferenceID\n  read edRecAccount\n  type CrtSqnEd ZRK0000006\n"
                             "  read edRecAccount\n  read panelRemit.redReceiverNameAddr\nend\n",
                         row.command);
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& line : row.shown) EXPECT_TRUE(ShowsLine(run.output, line)) << line << "\n" << run.output;
    for (const std::string& text : row.hidden) EXPECT_FALSE(Has(run.output, text)) << text;
    EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
    EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 1u) << run.output;
    EXPECT_TRUE(Has(run.output, "[information box]")) << run.output;
    EXPECT_FALSE(Has(run.output, "[error box]")) << run.output;
    EXPECT_NE(ReadOf(run.output, "edRemCapitalization"), "");
    EXPECT_EQ(ReadOf(run.output, "panelRemit.cbxBankBranch"), row.branch);
    const std::string reference = ReadOf(run.output, "edReferenceID");
    EXPECT_EQ(reference.size(), 14u) << run.output;
    EXPECT_NE(ReadOf(run.output, "edReferenceID", 1), reference);
    EXPECT_EQ(ReadOf(run.output, "edRecAccount"), "");
    // The payee came back from the payee book by its number.
    EXPECT_NE(ReadOf(run.output, "edRecAccount", 1), "");
    EXPECT_EQ(ReadOf(run.output, "panelRemit.redReceiverNameAddr"), "NEW PAYEE LTD");

    ShellRun approver = Quovan("--profile '" + profile.string() + "' --user approver --bank-query NTWAUKST");
    EXPECT_EQ(approver.status, 0) << approver.output;
    EXPECT_TRUE(Has(approver.output, "YURREF=" + reference)) << reference << "\n" << approver.output;
  }
}

// A cross-currency remittance overseas: the window grows (the receiving
// amount shows, the expected date hides), the hint for currencies other
// than the US dollar, the rate button's box; Hong Kong dollars are refused
// as the receiving currency; then the instruction goes out in US dollars.
TEST_F(RemitRun, AnOverseasRemittanceInAnotherCurrency) {
  const fs::path profile = ProfileAt(10, 30);
  ShellRun run = Remit(profile,
                       kStart + "  choose cbxRecCurrency " + Utf8(GBK("日元")) +
                           "\n  picture\n"
                           "  choose cbxRecCurrency " +
                           Utf8(GBK("美元")) +
                           "\n  click btExchangeRate\n"
                           "  type edRecAccount DE0001\n  click btAutoMake\n  type edRecAmount 100\n"
                           "  type panelRemit.redRecBankNameAddr DEUTSCHE BANK AG\n"
                           "  type panelRemit.redReceiverNameAddr GLOBAL PARTS\n"
                           "  choose cbxRecCurrency " +
                           Utf8(GBK("港币")) +
                           "\n  type edRemAmount 100\n  click btOperation\n  type edRemAmount \n"
                           "  choose cbxRecCurrency " +
                           Utf8(GBK("美元")) +
                           "\n  type edRecAmount 100\n"
                           "  click btOperation\n  picture\nend\n",
                       "3");
  // Hong Kong dollars refused, then the instruction sent in US dollars from
  // the same window: what it was asked to do is done.
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string hint =
      "balloon at RemitFrm.cbxRecCurrency: " + Utf8(GBK("非美元汇款须经代理行转汇，到账时间可能较长，费用可能较高。"));
  // Yen and Hong Kong dollars; not US dollars.
  EXPECT_EQ(Count(run.output, hint), 2u) << run.output;
  for (const std::string& line : {std::string("TQVPanel panelRecAmt"), std::string("TQVPanel panelExpectDate (hidden)"),
                                  "balloon at RemitFrm.cbxRecCurrency: " + Utf8(GBK("请选择境外汇款的收款币种：不能以港币收款。")),
                                  Utf8(GBK("付款币种：港币, 收款币种：美元, 当前汇率：0.1279591"))})
    EXPECT_TRUE(ShowsLine(run.output, line)) << line << "\n" << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 1u) << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTCCYCUR -> 0"), 1u) << run.output;
  // Reset: one amount row again, the date row back.
  EXPECT_TRUE(ShowsLine(run.output, "TQVPanel panelRecAmt (hidden)")) << run.output;
}

// The instruction the bank books carries the capital words of the amount
// the user typed: a transfer in one currency, and an overseas remittance
// typed in Hong Kong dollars to be received in US dollars (not the words of
// a receiving amount never typed).
TEST_F(RemitRun, TheBookedInstructionCarriesTheWordsOfTheAmountTyped) {
  const fs::path profile = ProfileAt(10, 30);
  const std::string payee = "  click btAutoMake\n  type panelRemit.redReceiverNameAddr NEW PAYEE LTD\n";
  ShellRun run = Remit(
      profile, kStart + "  type edRecAccount 81235000\n" + payee + "  type edRemAmount 100\n  click btOperation\nend\n",
      "--reset-bank 2");
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 1u) << run.output;
  // The next shell's window, opened in the same second, takes the second
  // after the last reference of the folder.
  run = Remit(profile,
              kStart + "  choose cbxRecCurrency " + Utf8(GBK("美元")) + "\n  type edRecAccount DE0001\n" + payee +
                  "  type panelRemit.redRecBankNameAddr DEUTSCHE BANK AG\n  type edRemAmount 100.00\n"
                  "  click btOperation\nend\n",
              "3");
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 1u) << run.output;
  run = Quovan("--profile '" + profile.string() +
               "' --bank-query NTWHKLST:NTWHKLSTX.REQNBR=0000100005 --bank-query NTWHKLST:NTWHKLSTX.REQNBR=0000100006");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string words = "APPAMTCAP= (" + Utf8(GBK("港币")) + ") " + Utf8(GBK("壹佰元整"));
  EXPECT_EQ(Count(run.output, words), 2u) << run.output;
  EXPECT_FALSE(Has(run.output, Utf8(GBK("零元整")))) << run.output;
}

// Refusals: a transfer within the bank to an account of 10 characters, and
// at 20:00, outside the bank's hours; a refused instruction and one the
// bank never got keep every field; nothing of them is stored. So does one
// whose reply was lost.
TEST_F(RemitRun, RefusedInstructionsKeepTheWindowAsTyped) {
  const std::string fill =
      "  type edRecAccount 81235000\n  click btAutoMake\n  type edRemAmount 9999999\n"
      "  type panelRemit.redReceiverNameAddr NEW PAYEE LTD\n";
  struct Row {
    const char* name;
    int hour;
    std::string steps;
    std::string args;
    size_t boxes;
    std::vector<std::string> shown;
    int status;  // 6: the window refused it, 7: the bank did or never got it
  } rows[] = {
      {"account length and hours",
       20,
       "  type edRecAccount 8123500024\n  click btOperation\n" + fill +
           "  type edRemAmount 1000\n  click btOperation\n",
       "2",
       0,
       {"balloon at RemitFrm.edRecAccount: " + Utf8(GBK("行内转账的收款人账号必须为8位或16位。")),
        "balloon at RemitFrm.edExpectTime: " + Utf8(GBK("期望时间必须在09时至16时之间。"))},
       6},
      {"refused by the bank", 10, fill + "  click btOperation\n", "2", 1, {"[information box]"}, 7},
      {"the bank not reached",
       10,
       fill + "  click btOperation\n",
       "--fail-next NTKSTOPR:transport 2",
       1,
       {"[error box]"},
       7},
      // The bank booked it, but its reply was cut: one box, which sends the
      // user to the transaction query first.
      {"the reply lost",
       10,
       fill + "  type edRemAmount 1000\n  click btOperation\n",
       "--fail-next NTKSTOPR:truncated 2",
       1,
       {"[error box]",
        Utf8(GBK("未能读取银行对本笔业务的回复，交易结果未知，银行可能已受理。请先在交易查询中查看该笔业务，确认未被受理后再"
                 "重新提交。")),
        "TQVEdit edRemAmount [1000]"},
       0},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot("refused" + std::to_string(index++));
    const fs::path profile = ProfileAt(row.hour, 30);
    ShellRun run = Remit(profile, kStart + row.steps + "  picture\nend\n", row.args);
    EXPECT_EQ(run.status, row.status) << run.output;
    for (const std::string& line : row.shown) EXPECT_TRUE(ShowsLine(run.output, line)) << line << "\n" << run.output;
    EXPECT_EQ(Count(run.output, "[error box]") + Count(run.output, "[information box]"), row.boxes) << run.output;
    for (const char* line : {"TQVListEdit edRecAccount [81235000]", "TQVEdit CrtSqnEd [ZRK0000006]",
                             "TQVRichEdit redReceiverNameAddr [NEW PAYEE LTD]"})
      EXPECT_TRUE(ShowsLine(run.output, line)) << line << "\n" << run.output;
    EXPECT_FALSE(LogHas("Saving loacal info")) << "no payee stored";
  }
}

// The bank booked the instruction but its reply was lost; the operation
// button clicked again in the same window sends the same reference, and the
// bank refuses it naming the request that holds it: the ledger holds the
// instruction once, and the user is told where it is.
TEST_F(RemitRun, AResendAfterALostReplyIsToldTheRequestThatHoldsIt) {
  const fs::path profile = CopyOfDemoProfile();
  ShellRun run = Remit(profile,
                       kStart +
                           "  type edRecAccount 81235000\n  click btAutoMake\n  type edRemAmount 1000\n"
                           "  type panelRemit.redReceiverNameAddr NEW PAYEE LTD\n  read edReferenceID\n"
                           "  click btOperation\n  click btOperation\nend\n",
                       "--clock 20270105103000 --fail-next NTKSTOPR:truncated 2");
  // The first sending was booked; the second, held, booked nothing and
  // closes as a refusal.
  EXPECT_EQ(run.status, 7) << run.output;
  EXPECT_EQ(Count(run.output, "\nthe bank booked request 0000100005\n"), 1u) << run.output;
  EXPECT_TRUE(Has(run.output, "exit status 7: the bank booked no request for an instruction (NTKSTOPR): HKB0006: "))
      << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR"), 2u) << run.output;
  const std::string reference = ReadOf(run.output, "edReferenceID");
  ASSERT_EQ(reference, "20270105103000") << run.output;
  const size_t resent = run.output.rfind("[information box]");
  ASSERT_NE(resent, std::string::npos) << run.output;
  EXPECT_TRUE(ShowsHeld(run.output.substr(resent), reference, "0000100005", "2027-01-05 10:30:00", true))
      << run.output;

  const ShellRun ledger = Quovan("--profile '" + profile.string() + "' --clock 20270105110000 --bank-query NTKSTTRS");
  EXPECT_EQ(ledger.status, 0) << ledger.output;
  EXPECT_EQ(Count(ledger.output, "YURREF=" + reference), 1u) << ledger.output;
  EXPECT_EQ(Count(ledger.output, "REQNBR=0000100005"), 1u) << ledger.output;
  EXPECT_FALSE(Has(ledger.output, "REQNBR=0000100006")) << ledger.output;
}

// A transfer of 2,345.60 whose reply is lost; the shell ends (a crash, a
// new day's login). Sent again under its reference from a new shell, the
// same transfer is told held (entered at 10:30 by another login) and is not
// booked again; another amount under that reference is refused, naming the
// request that holds it, goes under a new reference and is booked once.
TEST_F(RemitRun, ATransferSentAgainFromANewShellIsHeldAndAnotherUnderItsReferenceBookedOnce) {
  const fs::path profile = CopyOfDemoProfile();
  const std::string transfer =
      "  type edRecAccount 81235000\n  click btAutoMake\n  type edRemAmount 2345.60\n"
      "  type panelRemit.redReceiverNameAddr NEW PAYEE LTD\n";
  ShellRun run = Remit(profile, kStart + transfer + "  read edReferenceID\n  click btOperation\nend\n",
                       "--clock 20270105103000 --fail-next NTKSTOPR:malformed 2");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, Utf8(GBK("未能读取银行对本笔业务的回复")))) << run.output;
  const std::string reference = ReadOf(run.output, "edReferenceID");
  ASSERT_EQ(reference, "20270105103000") << run.output;

  run = Remit(profile,
              kStart + transfer + "  type edReferenceID " + reference +
                  "\n  click btOperation\n  read edReferenceID\n  type edRemAmount 2345.70\n  click btOperation\n"
                  "  read edReferenceID\n  click btOperation\nend\n",
              "--clock 20270105103500 2");
  EXPECT_EQ(run.status, 7) << "the bank refused one of the three\n" << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 3u) << run.output;
  EXPECT_TRUE(ShowsHeld(run.output, reference, "0000100005", "2027-01-05 10:30:00", false)) << run.output;
  EXPECT_EQ(ReadOf(run.output, "edReferenceID"), reference);
  EXPECT_TRUE(ShowsLine(run.output, Utf8(GBK("交易失败：业务参考号")) + reference +
                                        Utf8(GBK("已被另一笔指令（请求0000100005）使用：本笔指令未入账，"
                                                 "请用新的业务参考号重新提交"))))
      << run.output;
  const std::string renewed = ReadOf(run.output, "edReferenceID", 1);
  EXPECT_EQ(renewed, "20270105103501") << run.output;
  EXPECT_EQ(Count(run.output, Utf8(GBK("交易提交成功"))), 1u) << run.output;

  const ShellRun ledger = Quovan("--profile '" + profile.string() + "' --clock 20270105110000 --bank-query NTKSTTRS:NTKSTTRSX.TRSCOD=TRSF");
  EXPECT_EQ(Count(ledger.output, "YURREF=" + reference + " "), 1u) << ledger.output;
  EXPECT_TRUE(Has(ledger.output, "AMOUNT=2345.60 YURREF=" + reference + " ")) << ledger.output;
  EXPECT_EQ(Count(ledger.output, "YURREF=" + renewed + " "), 1u) << ledger.output;
  EXPECT_TRUE(Has(ledger.output, "AMOUNT=2345.70 YURREF=" + renewed + " ")) << ledger.output;
  EXPECT_TRUE(Has(ledger.output, "REQNBR=0000100006 ")) << ledger.output;
  EXPECT_FALSE(Has(ledger.output, "REQNBR=0000100007")) << ledger.output;
}

// Four scripted runs on one machine folder, started together in one second
// (their clocks stand at it), each a different transfer: each window takes
// a reference no other took, so four requests under four references, and
// nothing refused.
TEST_F(RemitRun, FourRunsStartedTogetherBookFourTransfersUnderFourReferences) {
  const fs::path profile = CopyOfDemoProfile();
  std::vector<ShellRun> runs(4);
  std::vector<std::thread> shells;
  for (size_t i = 0; i < runs.size(); ++i) {
    const fs::path folder = root_ / ("run" + std::to_string(i));
    fs::create_directories(folder);
    WriteAll(folder / "script.txt",
             kStart + "  type edRecAccount 81235000\n  tick cbSaveNewRecv off\n"
                      "  type edRemAmount 100" + std::to_string(i + 1) +
                 "\n  type panelRemit.redReceiverNameAddr NEW PAYEE LTD\n  read edReferenceID\n"
                 "  click btOperation\nend\n");
    WriteAll(folder / "input.txt", "");
    shells.emplace_back([&, i, folder] {
      runs[i] = RunQuovan(machine_,
                          "--profile '" + profile.string() + "' --script '" + (folder / "script.txt").string() +
                              "' --clock 20270105103000 2",
                          folder / "input.txt", folder / "output.txt");
    });
  }
  for (std::thread& shell : shells) shell.join();
  std::vector<std::string> references;
  for (const ShellRun& run : runs) {
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, Utf8(GBK("交易提交成功"))), 1u) << run.output;
    EXPECT_FALSE(Has(run.output, Utf8(GBK("交易失败")))) << run.output;
    references.push_back(ReadOf(run.output, "edReferenceID"));
  }
  // Each taken in the second the runs share, or just after it (a window
  // that booked its transfer takes the next one as it clears).
  std::sort(references.begin(), references.end());
  EXPECT_EQ(std::unique(references.begin(), references.end()), references.end());
  for (const std::string& reference : references)
    EXPECT_TRUE(reference >= "20270105103000" && reference <= "20270105103007") << reference;
  const ShellRun ledger = Quovan("--profile '" + profile.string() + "' --clock 20270105110000 --bank-query NTKSTTRS:NTKSTTRSX.TRSCOD=TRSF");
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::string read = ReadOf(runs[i].output, "edReferenceID");
    EXPECT_TRUE(Has(ledger.output, "AMOUNT=100" + std::to_string(i + 1) + ".00 YURREF=" + read + " "))
        << ledger.output;
  }
  for (const char* number : {"0000100005", "0000100006", "0000100007", "0000100008"})
    EXPECT_TRUE(Has(ledger.output, std::string("REQNBR=") + number + " ")) << ledger.output;
  EXPECT_FALSE(Has(ledger.output, "REQNBR=0000100009")) << ledger.output;
}

// A program that holds the folder's reference lock and never lets it go (a
// stopped shell): two shells of one second opening the transfer window are
// told on their screens, as the wait begins, what they wait for and who
// holds it; past the bound each window says that no reference was taken
// and sends nothing. Once the lock is let go, each clerk sends the same
// transfer again, and the bank books two requests under two references:
// two truly meant instructions are never taken for one.
TEST_F(RemitRun, AReferenceLockHeldForGoodIsToldAndMergesNoInstructions) {
  const fs::path profile = CopyOfDemoProfile();
  const std::string args = "--profile '" + profile.string() + "' --clock 20270105103000 ";
  ASSERT_EQ(Remit(profile, kStart + "  click btExit\nend\n", "--clock 20270105103000 2").status, 0);
  const fs::path lock = machine_ / "SysData" / "last-reference.txt.lock";
  const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const std::string pid = std::to_string(::getpid());
  std::vector<std::unique_ptr<LiveShell>> shells;
  for (const char* name : {"a", "b"}) {
    fs::create_directories(root_ / name);
    shells.push_back(std::make_unique<LiveShell>(machine_, args + "2", root_ / name));
    shells.back()->Send("answer ok\nadvance 50\nadvance 50\n");
  }
  for (auto& shell : shells) {
    EXPECT_TRUE(shell->WaitFor("lock: waiting for the lock of the references (" + lock.string() +
                                   "): another shell of this folder holds it (process " + pid + ")",
                               1));
    EXPECT_TRUE(shell->WaitFor(Utf8(GBK("本机文件夹的另一个客户端（进程 ")) + pid +
                                   Utf8(GBK("）持有业务参考号的锁 ")) + lock.string() +
                                   Utf8(GBK("，等待 10 秒后仍未释放：未取得业务参考号，指令未发送。")),
                               1));
  }
  ::close(held);
  for (auto& shell : shells)
    shell->Send("type edRecAccount 81235000\ntick cbSaveNewRecv off\ntype edRemAmount 1001\n"
                "type panelRemit.redReceiverNameAddr NEW PAYEE LTD\nanswer ok\nclick btOperation\nclick btExit\n");
  for (auto& shell : shells) {
    const ShellRun run = shell->Finish();
    EXPECT_EQ(Count(run.output, Utf8(GBK("交易提交成功"))), 1u) << run.output;
    EXPECT_FALSE(Has(run.output, Utf8(GBK("已被请求")))) << "told held under the other's request\n" << run.output;
  }
  const ShellRun ledger = Quovan(args + "--bank-query NTKSTTRS:NTKSTTRSX.TRSCOD=TRSF");
  EXPECT_EQ(Count(ledger.output, "AMOUNT=1001.00 YURREF="), 2u) << ledger.output;
  for (const char* number : {"0000100005", "0000100006"})
    EXPECT_TRUE(Has(ledger.output, std::string("REQNBR=") + number + " ")) << ledger.output;
}

// A cross-currency transfer (its date row hidden) opened in the last minute
// before the hour and sent after it goes for the hour it is sent in: at
// 16:00 the bank takes it (it is not refused as passed), at 17:00 the
// window tells its own hours and sends nothing.
TEST_F(RemitRun, AHiddenDateRowTakesTheHourTheTransferIsSentIn) {
  struct Row {
    int hour;  // opened at hh:59, sent 65 seconds later
    size_t sent;
    std::string told;
  } rows[] = {
      {15, 1, Utf8(GBK("交易提交成功:等待审批"))},
      {16, 0, Utf8(GBK("当前不在银行受理时间（09时至16时）内，请在受理时间内提交。"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.hour);
    NewRoot("at" + std::to_string(row.hour));
    ShellRun run = Remit(ProfileAt(row.hour, 59),
                         kStart + "  type edRecAccount 81235000\n  click btAutoMake\n  type edRemAmount 1000\n"
                                  "  type panelRemit.redReceiverNameAddr NEW PAYEE LTD\n  choose cbxRecCurrency " +
                             Utf8(GBK("美元")) + "\n  read edExpectTime\n  advance 65000\n  click btOperation\nend\n",
                         "2");
    EXPECT_EQ(run.status, row.sent ? 0 : 6) << run.output;  // 6: the window refused it
    EXPECT_EQ(ReadOf(run.output, "edExpectTime"), std::to_string(row.hour));
    EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), row.sent) << run.output;
    EXPECT_EQ(Count(run.output, "bank: NTKSTOPR"), row.sent) << run.output;
    EXPECT_TRUE(Has(run.output, row.told)) << run.output;
    EXPECT_FALSE(Has(run.output, Utf8(GBK("期望日期时间已过")))) << run.output;
  }
}

// An overseas remittance from Hong Kong dollars to US dollars (its date row
// hidden) sent at 16:59:30 whose reply is lost, sent again unchanged after
// 17:00, goes to the bank for the hour it was first sent in, is told held,
// and is booked once.
TEST_F(RemitRun, ACrossCurrencyResendAfterFiveIsToldHeld) {
  const fs::path profile = CopyOfDemoProfile();
  ShellRun run = Remit(profile,
                       kStart + "  type edRecAccount DE0001\n  click btAutoMake\n"
                                "  type panelRemit.redRecBankNameAddr DEUTSCHE BANK AG\n"
                                "  type panelRemit.redReceiverNameAddr GLOBAL PARTS\n  choose cbxRecCurrency " +
                           Utf8(GBK("美元")) +
                           "\n  type edRemAmount 2345.60\n  read edReferenceID\n  click btOperation\n  advance 35000\n"
                           "  click btOperation\nend\n",
                       "--clock 20270105165930 --fail-next NTKSTOPR:malformed 3");
  // Booked by its first sending: the second, held, booked nothing.
  EXPECT_EQ(run.status, 7) << run.output;
  const std::string reference = ReadOf(run.output, "edReferenceID");
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR"), 2u) << run.output;
  EXPECT_TRUE(ShowsHeld(run.output, reference, "0000100005", "2027-01-05 16:59:30", true)) << run.output;
  EXPECT_FALSE(Has(run.output, Utf8(GBK("当前不在银行受理时间")))) << run.output;
  const ShellRun ledger = Quovan("--profile '" + profile.string() + "' --clock 20270105110000 --bank-query NTKSTTRS:NTKSTTRSX.TRSCOD=RMTO");
  EXPECT_EQ(Count(ledger.output, "YURREF=" + reference + " "), 1u) << ledger.output;
  EXPECT_TRUE(Has(ledger.output, "AMOUNT=2345.60 YURREF=" + reference + " ")) << ledger.output;
  EXPECT_FALSE(Has(ledger.output, "REQNBR=0000100006")) << ledger.output;
}

// After an accepted instruction the payee is stored: a payee that is
// already in the book under another number is told, and a book that cannot
// be written is told; the instruction stays accepted either way.
TEST_F(RemitRun, APayeeThatIsNotStoredIsTold) {
  const std::string payee =
      "  choose panelRemit.cbxRecBank BANK OF CHINA (HONG KONG) LIMITED\n  type edRecAccount 012-1\n"
      "  type edRemAmount 10\n  type panelRemit.redReceiverNameAddr NEW PAYEE LTD\n  advance 1000\n";
  {
    SCOPED_TRACE("the same payee twice");
    NewRoot("duplicate");
    const fs::path profile = ProfileAt(10, 30);
    ShellRun run = Remit(profile,
                         kStart + payee + "  click btAutoMake\n  click btOperation\n" + payee +
                             "  type CrtSqnEd ZRK0000009\n  click btOperation\nend\n",
                         "5");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 2u) << run.output;
    EXPECT_TRUE(ShowsLine(
        run.output,
        Utf8(GBK("该收款人（账号、名称及地址、收款行、收款行类型）与收款人簿中或前面行中的收款人ZRK0000006相同。"))))
        << run.output;
  }
  {
    SCOPED_TRACE("the book not written");
    NewRoot("unsaved");
    const fs::path profile = ProfileAt(10, 30);
    // A book saved before, with its backup.
    ASSERT_EQ(Remit(profile, "window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n", "6")
                  .status,
              0);
    const fs::path backup = machine_ / "SysData" / "info-bak.einf";
    const std::string backedUp = ReadAll(backup);
    ReplaceLine(profile / "kv" / "items.txt",
                "SYS:LOCALFILE:LOCALINFO =", "SYS:LOCALFILE:LOCALINFO = ${MACHINE}\\NoSuchFolder\\localinfo.dat");
    ShellRun run = Remit(profile, kStart + payee + "  click btAutoMake\n  click btOperation\n  picture\nend\n", "5");
    // Booked, and the payee not saved: the run's status and closing line
    // tell the save that wrote nothing.
    EXPECT_EQ(run.status, 8) << run.output;
    EXPECT_TRUE(Has(run.output, "\nexit status 8: the payee was not saved to the payee book at \"click btOperation\": \"" +
                                    Utf8(GBK("收款人未加入收方信息（交易本身已提交成功）。"))))
        << run.output;
    EXPECT_TRUE(Has(run.output, "\nthe bank booked request ")) << run.output;
    // A file whose folder is not there cannot be restored: the run starts.
    EXPECT_TRUE(Has(run.output, "local information: there is no file " +
                                    (machine_ / "NoSuchFolder" / "localinfo.dat").string() + ", and its folder " +
                                    (machine_ / "NoSuchFolder").string() + " is not there either, so its backup " +
                                    backup.string() + ", written "))
        << run.output;
    const size_t accepted = run.output.find("[information box]");
    const size_t failed = run.output.find("[error box]");
    EXPECT_NE(accepted, std::string::npos) << run.output;
    EXPECT_NE(failed, std::string::npos) << run.output;
    // The payee is told first: it is kept, or not, before the result box.
    EXPECT_LT(failed, accepted);
    // What was not saved, the file with one separator, and why.
    EXPECT_TRUE(Has(run.output, Utf8(GBK("收款人未加入收方信息（交易本身已提交成功）。文件 ")) +
                                    (machine_ / "NoSuchFolder" / "localinfo.dat").string() +
                                    Utf8(GBK(" 无法写入：其所在文件夹不存在或不是文件夹。该文件及其备份均保持原样。"))))
        << run.output;
    EXPECT_EQ(ReadAll(backup), backedUp) << "the backup of the last save that reached its file";
    EXPECT_TRUE(ShowsLine(run.output, "TQVListEdit edRecAccount []")) << run.output;
  }
}

// The payee search from the window: a double click on the payee number
// lists the payees of the mode (overseas: of other banks); the one chosen
// fills the window and its panel.
TEST_F(RemitRun, APayeeFoundInThePayeeSearch) {
  const fs::path profile = ProfileAt(10, 30);
  ShellRun run = Remit(profile,
                       kStart +
                           "  dblclick CrtSqnEd\n  read CrtSqnEd\n  read edRecAccount\n"
                           "  read panelRemit.redRecBankNameAddr\nend\n"
                           "window TRecvInfoQryFrm\n  advance 50\n  picture\n  select RecvLv 0\n  click OkBtn\nend\n",
                       "3");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
  EXPECT_TRUE(Has(run.output, "TRecvInfoQryFrm RecvInfoQryFrm \"" + Utf8(GBK("收方信息查询")) + "\"")) << run.output;
  EXPECT_FALSE(Has(run.output, "ZRK0000001")) << "a Hong Kong local payee is not offered overseas";
  EXPECT_EQ(ReadOf(run.output, "CrtSqnEd"), "ZRK0000007") << run.output;
  EXPECT_EQ(ReadOf(run.output, "edRecAccount"), "DE89370400440532013000");
  EXPECT_TRUE(Has(run.output, "read panelRemit.redRecBankNameAddr:\n    DEUTSCHE BANK AG\n")) << run.output;
}

// An overseas payee whose bank line ends in what reads as a currency code
// is stored with a first instruction and used again by its number: it
// reaches the bank as typed, and the payee book lists and exports it as
// typed. A payee without a correspondent bank chosen after one with it (a
// payee stored before a correspondent bank was asked for) goes out without
// one. An empty receiver is refused in the window and goes nowhere.
TEST_F(RemitRun, APayeeUsedAgainGoesOutAsTypedAndWithItsOwnFieldsOnly) {
  const fs::path profile = ProfileAt(10, 30);
  const fs::path book = profile / "kv" / "texts" / "SYS.LOCALFILE.LOCALINFODATA.txt";
  WriteAll(book, ReadAll(book) +
                     "CRTSQN=ZRK0000009 ;CRTACC=GB29NWBK60161331926819 ;CRTNDR=ISLAND PARTS LTD ;"
                     "C_BNKNDR=NATIONAL BANK<+Rx7Ytsc/>LONDON ;BNKTYP=2\n");
  ShellRun run = Remit(profile,
                       kStart +
                           "  choose cbxRemAccountNo #1\n  type edRecAccount FR7630006000011234567890189\n"
                           "  type panelRemit.redRecBankNameAddr EXAMPLE BANK\\nETAGE 32\n"
                           "  type panelRemit.redReceiverNameAddr ATELIER ROUGE\n  click btAutoMake\n"
                           "  type edRemAmount 1000\n  advance 1000\n  click btOperation\n"
                           "  type CrtSqnEd ZRK0000007\n  read panelRemit.redCopreBankNameAddr\n"
                           "  type CrtSqnEd ZRK0000009\n  read panelRemit.redCopreBankNameAddr\n"
                           "  type edRemAmount 500\n  advance 1000\n  click btOperation\n"
                           "  type CrtSqnEd ZRK0000006\n  read panelRemit.redRecBankNameAddr\n"
                           "  type edRemAmount 600\n  advance 1000\n  click btOperation\n"
                           "  type CrtSqnEd ZRK0000006\n  type panelRemit.redReceiverNameAddr \n"
                           "  type edRemAmount 700\n  click btOperation\nend\n",
                       "3");
  EXPECT_EQ(run.status, 6) << run.output;  // the last, without a receiver, refused
  EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
  EXPECT_TRUE(Has(ReadOf(run.output, "panelRemit.redCopreBankNameAddr"), "DEUTSCHE BANK TRUST")) << run.output;
  EXPECT_EQ(ReadOf(run.output, "panelRemit.redCopreBankNameAddr", 1), "");
  EXPECT_EQ(ReadOf(run.output, "panelRemit.redRecBankNameAddr"), "    EXAMPLE BANK\n    ETAGE 32\n");
  // Three accepted, none followed by a refusal of its payee.
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 3u) << run.output;
  EXPECT_EQ(Count(run.output, Utf8(GBK("交易提交成功"))), 3u) << run.output;
  EXPECT_EQ(Count(run.output, "[information box]"), 3u) << run.output;
  EXPECT_TRUE(Has(run.output, "balloon at RemitFrm.redReceiverNameAddr: ")) << run.output;

  std::string queries;
  for (const char* request : {"0000100005", "0000100006", "0000100007", "0000100008"})
    queries += std::string(" --bank-query NTWHKLST:NTWHKLSTX.REQNBR=") + request;
  ShellRun ledger = Quovan("--profile '" + profile.string() + "' --user approver" + queries);
  EXPECT_EQ(Count(ledger.output, " BNKNDR=EXAMPLE BANK\nETAGE 32 BNKTYP=2"), 2u) << ledger.output;
  // Payee B's instruction carries no correspondent bank of payee A's.
  const std::size_t second = ledger.output.find(" BNKNDR=NATIONAL BANK\nLONDON BNKTYP=2");
  ASSERT_NE(second, std::string::npos) << ledger.output;
  const std::size_t agent = ledger.output.rfind(" AGNNDR=", second);
  ASSERT_NE(agent, std::string::npos) << ledger.output;
  EXPECT_EQ(ledger.output.compare(agent, 20, " AGNNDR= APPAMTCAP= "), 0) << ledger.output.substr(agent, 80);
  EXPECT_FALSE(Has(ledger.output, "REQNBR=0000100008 TRSCOD")) << "the empty receiver never reached the bank";

  const fs::path file = root_ / "book.txt";
  ShellRun editor = QuovanScript(
      "window TReceiveInfoEditFrm\n  advance 50\n  read lvRecvInfo\n  click btnSaveAs\n"
      "  click btnExit\nend\nfile " +
          file.string() + " 2\n",
      "--profile '" + profile.string() + "' 6");
  EXPECT_EQ(editor.status, 0) << editor.output;
  EXPECT_TRUE(Has(ReadOf(editor.output, "lvRecvInfo"),
                  "ZRK0000006|FR7630006000011234567890189|ATELIER ROUGE|EXAMPLE BANK\n      ETAGE 32||"))
      << editor.output;
  const std::string exported = ReadAll(file);
  EXPECT_TRUE(Has(exported, "ETAGE 32")) << exported;
  EXPECT_FALSE(Has(exported, "ETAGE " + std::string(GBK("美元")))) << exported;
}

// The window in each language: under 437 without the capital words, under
// 950 with every list in Big5 (the shell prints it in UTF-8).
TEST_F(RemitRun, TheWindowInEnglishAndInTraditionalChinese) {
  const fs::path profile = ProfileAt(10, 30);
  ShellRun english = Remit(profile, kStart + "  picture\nend\n", "--charset 437 2");
  EXPECT_EQ(english.status, 0) << english.output;
  for (const char* line : {"TRemitFrm RemitFrm \"Transfer within the Bank\"",
                           "TQVLabel lbInword \"In words:\" (hidden)", "TQVEdit edRemCapitalization [] (hidden) (read-only)",
                           "TQVLabel lbRecvInword \"In words:\" (hidden)", "TQVEdit edRecCapitalization [] (hidden) (read-only)"})
    EXPECT_TRUE(ShowsLine(english.output, line)) << line << "\n" << english.output;

  NewRoot("big5");
  ShellRun big5 = Remit(ProfileAt(10, 30), kStart + "  picture\nend\n", "--charset 950 4");
  EXPECT_EQ(big5.status, 0) << big5.output;
  for (const std::string& line : {"TRemitFrm RemitFrm \"" + Utf8Of(950, BIG5("匯款至內地分行")) + "\"",
                                  "TQVComboBoxEx cbxOperationMod [" + Utf8Of(950, BIG5("香港業務經辦")) + "] {" +
                                      Utf8Of(950, BIG5("香港業務經辦")) + "}",
                                  "TQVComboBoxEx cbxRecCurrency [] { | " + Utf8Of(950, BIG5("人民幣")) + " | " +
                                      Utf8Of(950, BIG5("港幣")) + " | " + Utf8Of(950, BIG5("美元")) + "}"})
    EXPECT_TRUE(ShowsLine(big5.output, line)) << line << "\n" << big5.output;
  for (const std::string& text : {Utf8Of(950, BIG5("港幣, 環球貿易有限公司")), Utf8Of(950, BIG5("廣州分行")),
                                  Utf8Of(950, BIG5("歐元")) + " | " + Utf8Of(950, BIG5("加拿大元"))})
    EXPECT_TRUE(Has(big5.output, text)) << text << "\n" << big5.output;
  EXPECT_FALSE(Has(big5.output, Utf8(GBK("广州分行")))) << big5.output;
}

// The texts a refused save of the payee book shows, in either window.
std::string RefusedSaveTexts(const std::string& output) {
  std::string shown;
  for (const std::string& text :
       {Utf8(GBK("收方信息已在另一窗口中修改，本次未保存")), Utf8(GBK("收款人未加入收方信息：收方信息已在另一窗口中修改"))})
    if (Has(output, text)) shown += text + "\n";
  return shown;
}

// Two shells on one machine folder: A sends to a payee of the book while B
// adds a payee and saves the book. A's instruction adds nothing to the book,
// so A writes nothing and says nothing; B's payee stays in the book.
TEST_F(RemitRun, APayeeOfTheBookIsNoSaveToRefuseWhileAnotherShellSaves) {
  const fs::path profile = ProfileAt(10, 30);
  const std::string args = ClockOption() + "--profile '" + profile.string() + "' ";
  LiveShell a(machine_, args + "4", root_);
  a.Send("advance 50\nadvance 50\ntype CrtSqnEd ZRK0000004\ntype edRemAmount 100\nread edRecAccount\n");
  ASSERT_TRUE(a.WaitFor("TRemitFrm> ", 6));
  ASSERT_EQ(LiveRead(a.Output(), "TRemitFrm", "edRecAccount"), "755912345610001") << "the payee of the book\n"
                                                                                  << a.Output();

  const ShellRun b = Remit(profile,
                           "window TReceiveInfoEditFrm\n  advance 50\n" +
                               AddPayeeOfAnotherBank("B000000001", "ACB1", "SHELL B", "BANK OF B") +
                               "  click btnSave\n  click btnExit\nend\n",
                           "6");
  ASSERT_EQ(b.status, 0) << b.output;
  ASSERT_TRUE(Has(b.output, Utf8(GBK("收方信息已保存。")))) << b.output;

  a.Send("advance 1000\nanswer ok\nclick btOperation\nclick btExit\n");
  const ShellRun run = a.Finish();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 1u) << run.output;
  EXPECT_EQ(Count(run.output, "[information box]"), 1u) << run.output;
  EXPECT_EQ(RefusedSaveTexts(run.output), "") << run.output;
  EXPECT_FALSE(Has(run.output, "[error box]")) << run.output;
  EXPECT_TRUE(Has(Book(profile), "B000000001|ACB1|SHELL B"));
}

// The book's lock held by another window past its bound while a new
// payee's instruction is booked: the bank's booking is told, and so is the
// payee not saved, which gives the run its status.
TEST_F(RemitRun, APayeeNotSavedForTheBooksHeldLockIsTheRunsStatus) {
  const fs::path profile = ProfileAt(10, 30);
  ASSERT_EQ(Remit(profile, "window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n", "6")
                .status,
            0);
  const fs::path lock = machine_ / "Data" / "localinfo.dat.lock";
  const int held = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const ShellRun run =
      Remit(profile,
            kStart + "  choose panelRemit.cbxRecBank BANK OF CHINA (HONG KONG) LIMITED\n  type edRecAccount 012-1\n"
                     "  type edRemAmount 10\n  type panelRemit.redReceiverNameAddr NEW PAYEE LTD\n  advance 1000\n"
                     "  click btAutoMake\n  click btOperation\nend\n",
            "5");
  ::close(held);
  const size_t closing = run.output.find("\nexit status ");
  if (closing != std::string::npos) std::printf("status %d, closing lines:%s", run.status, run.output.substr(closing).c_str());
  EXPECT_EQ(run.status, 8) << run.output;
  EXPECT_TRUE(Has(run.output, "\nexit status 8: the payee was not saved to the payee book at \"click btOperation\": \"" +
                                  Utf8(GBK("收款人未加入收方信息（交易本身已提交成功）。"))))
      << run.output;
  EXPECT_TRUE(Has(run.output, "\nthe bank booked request ")) << run.output;
}

// A save of the book that fails (its lock cannot be taken: a folder stands
// in its place) is told and leaves no payee in the book that is not stored;
// once the folder is gone, the next instruction's new payee is stored, not
// refused as another window's change.
TEST_F(RemitRun, TheSaveAfterAFailedSaveStoresItsPayee) {
  const fs::path profile = ProfileAt(10, 30);
  const std::string args = ClockOption() + "--profile '" + profile.string() + "' ";
  ASSERT_EQ(Remit(profile, "window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n", "6")
                .status,
            0);
  const fs::path lock = machine_ / "Data" / "localinfo.dat.lock";
  fs::remove(lock);
  fs::create_directories(lock);
  const std::string branch = Utf8(GBK("深圳分行"));
  auto instruction = [&](const std::string& account, const std::string& name) {
    return "type edRecAccount " + account + "\nclick btAutoMake\nread CrtSqnEd\ntype edRemAmount 100\n" +
           "choose panelRemit.cbxBankBranch " + branch + "\ntype panelRemit.redReceiverNameAddr " + name +
           "\nadvance 1000\n";
  };
  LiveShell a(machine_, args + "4", root_);
  a.Send("advance 50\nadvance 50\n" + instruction("755900000000001", "FIRST PAYEE") +
         "answer ok\nanswer ok\nclick btOperation\n");
  ASSERT_TRUE(a.WaitFor("[error box]", 1));
  const std::string failed = a.Output();
  EXPECT_TRUE(Has(failed, Utf8(GBK("收款人未加入收方信息（交易本身已提交成功）。收方信息的锁文件 ")) + lock.string() +
                              Utf8(GBK(" 无法打开或锁定：该位置是一个文件夹，而不是文件。未写入任何内容。"))))
      << failed;
  const std::string first = LiveRead(failed, "TRemitFrm", "CrtSqnEd");
  ASSERT_EQ(first.substr(0, 3), "ZRK") << failed;

  // The number of the payee that was not stored brings nothing back.
  a.Send("type CrtSqnEd " + first + "\nread edRecAccount\n");
  fs::remove(lock);
  a.Send(instruction("755900000000002", "SECOND PAYEE") + "answer ok\nclick btOperation\nclick btExit\n");
  const ShellRun run = a.Finish();
  // Both booked; the first payee not saved, which the status and one
  // closing line tell.
  EXPECT_EQ(run.status, 8) << run.output;
  EXPECT_EQ(Count(run.output, "\nexit status 8: the payee was not saved to the payee book at \"click btOperation\""),
            1u)
      << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 2u) << run.output;
  EXPECT_EQ(Count(run.output, "[error box]"), 1u) << run.output;
  EXPECT_EQ(RefusedSaveTexts(run.output), "") << run.output;
  EXPECT_EQ(LiveRead(run.output, "TRemitFrm", "edRecAccount"), "") << "the book listed a payee that was not stored\n"
                                                                   << run.output;

  const std::string book = Book(profile);
  EXPECT_TRUE(Has(book, "|755900000000002|SECOND PAYEE")) << book;
  EXPECT_FALSE(Has(book, "755900000000001")) << book;
}

}  // namespace
