// Commands 11 to 13 through the shell: the demo company's operator and its
// approver, each in a start-up of their own on one machine folder, and the
// simulated bank between them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"
#include "tests/tab_separated_text.h"

namespace {

using namespace kst_e2e;

// The operator's transfer, typed into the remittance window (command 2) on
// the last day of 2030 at ten; the bank numbers it 0000100005, after the
// demo's four requests.
const char kTransfer[] =
    "window TRemitFrm\n  advance 50\n  advance 50\n  type edRecAccount 60012345\n  click btAutoMake\n"
    "  type edRemAmount 2345.60\n  type panelRemit.redReceiverNameAddr CHAN TAI MAN\n  click btOperation\n"
    "  click btExit\nend\n";

// The steps that fill the list with every request of the demo's dates and
// the operator's transfer.
const char kQueryAll[] = "  advance 50\n  type edBgnDat 20260101\n  type edEndDat 20301231\n  click btnQuery\n";

class Approvals : public QuovanRun {
 protected:
  // The profile option of a run on the demo's day, 2026-12-15 at ten: the
  // demo's four requests are expected on it or after it, so they still wait
  // (a request waiting past its expected day expires).
  std::string OnTheDemosDay() { return "--profile '" + ProfileAt(2026, 12, 15, 10, 0).string() + "' "; }

  // `status`: 7 where the bank books no decision of the run.
  // The last "read lvList" of a run, up to the command's end.
  static std::string ReadList(const std::string& output) {
    const std::size_t from = output.rfind("read lvList:");
    return output.substr(from, output.find("\n  -> ", from) - from);
  }
  ShellRun Run(const std::string& args, const std::string& script, int status = 0) {
    ShellRun run = QuovanScript(script, args);
    EXPECT_EQ(run.status, status) << run.output;
    EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
    EXPECT_FALSE(Has(run.output, "(the module opened nothing")) << run.output;
    return run;
  }
};

// The operator sends a transfer from the remittance window and may not
// approve it; the approver, in a later start-up, finds it, reads its detail
// and flow and approves it with an opinion; the query of every transaction
// shows the decision in its flow. The demo's own four requests, expected
// from the demo's day in 2026, when its ledger was made, expired long
// before: only the transfer waits.
TEST_F(Approvals, TheOperatorsTransferIsApprovedByTheApproverInALaterStartUp) {
  ASSERT_EQ(Quovan(OnTheDemosDay() + "--reset-bank --bank-query NTWAUKST").status, 0);
  const std::string profile = "--profile '" + ProfileAt(2030, 12, 31, 10, 0).string() + "' ";
  ShellRun op =
      Run(profile + "2 11", std::string(kTransfer) + "window THKHandleFrm\n" + kQueryAll +
                                             "  select lvList 0\n  type moPrcTxt mine\n  answer yes\n  click btnOk\n"
                                             "  read lvList\n  click btnExit\nend\n",
          7);
  EXPECT_EQ(Count(op.output, "bank: NTKSTOPR -> 0"), 1u) << op.output;
  EXPECT_EQ(Count(op.output, "[error box]"), 1u) << op.output;
  // The request named once, with the state it stays in.
  EXPECT_TRUE(ShowsLine(op.output, "0000100005 " + Utf8(GBK("审批失败：经办人不能审批自己的请求；请求状态：等待审批"))))
      << op.output;
  EXPECT_TRUE(Has(op.output, "0000100005|N|20301231|" + Utf8(GBK("行内转账|等待审批|812345678901")))) << op.output;

  ShellRun approver =
      Run(profile + "--user approver 11", std::string("window THKHandleFrm\n") + kQueryAll +
                                              "  select lvList 0\n  read redDetail\n  choose pageControl #1\n"
                                              "  read cwbStep\n  choose pageControl #0\n"
                                              "  type moPrcTxt invoice checked\n  answer yes\n  click btnOk\n"
                                              "  read lvList\n  click btnExit\nend\n");
  for (const std::string& line :
       {Utf8(GBK("请求编号 0000100005")), Utf8(GBK("收款人账号 60012345")), std::string("CHAN TAI MAN"),
        Utf8(GBK("付款金额 2,345.60")), Utf8(GBK("登录名：OPR001")), Utf8(GBK("操作：提交")),
        Utf8(GBK("确定要同意所选的业务吗？")), Utf8(GBK("操作成功，请求状态：完成(成功)"))})
    EXPECT_TRUE(ShowsLine(approver.output, line)) << line << "\n" << approver.output;
  EXPECT_EQ(Count(approver.output, "[question box]"), 1u);
  EXPECT_EQ(Count(approver.output, "[error box]"), 0u);
  // Nothing waits now.
  const std::string list = ReadList(approver.output);
  EXPECT_FALSE(Has(list, "0000100005")) << list;
  EXPECT_FALSE(Has(list, "0000100004")) << list;

  // The query of every transaction, by advanced conditions: the operator's
  // finished transfers; its flow holds the decision.
  ShellRun query = Run(profile + "--user approver 13",
                       "window THKHandleFrm\n  advance 50\n  click btnQueryAdv\n  select lvList 0\n"
                       "  choose pageControl #1\n  read cwbStep\n  click btnExit\nend\n"
                       "window THandleHighQuryFrm\n  advance 50\n  type edBgnDat 20260101\n"
                       "  type edEndDat 20301231\n  type edOprLgn OPR001\n  tick AutChk off\n  tick GChk off\n"
                       "  click OkBtn\nend\n");
  EXPECT_TRUE(Has(query.output, "bank: NTKSTTRS")) << query.output;
  for (const std::string& line :
       {Utf8(GBK("登录名：OPR002")), Utf8(GBK("操作：批准")), Utf8(GBK("意见：invoice checked"))})
    EXPECT_TRUE(ShowsLine(query.output, line)) << line << "\n" << query.output;
}

// The operator remits 1,000 yen from the Hong Kong dollar account: 54.50
// at the bank's 18.3486239 yen for a dollar when it is sent. The rate
// moves to 10 before the approver decides: the detail, the question and the
// booking all say 100.00 Hong Kong dollars for the 1,000 yen.
TEST_F(Approvals, TheYenRequestWithTheRateMovedIsBookedAtTheAmountsTheQuestionShowed) {
  const std::string day = OnTheDemosDay();
  ShellRun op = Run(day + "--reset-bank 3",
                    "window TRemitFrm\n  advance 50\n  advance 50\n  choose cbxRecCurrency " + Utf8(GBK("日元")) +
                        "\n  type edRecAccount JP0001\n  click btAutoMake\n"
                        "  type panelRemit.redRecBankNameAddr BANK OF X\\nTOKYO\n"
                        "  type panelRemit.redReceiverNameAddr YAMADA TRADING\n  type edRecAmount 1000\n"
                        "  click btOperation\n  click btExit\nend\n");
  ASSERT_EQ(Count(op.output, "bank: NTKSTOPR -> 0"), 1u) << op.output;
  ShellRun sent = Quovan(day + "--bank-query NTWHKLST:NTWHKLSTX.REQNBR=0000100005");
  EXPECT_TRUE(Has(sent.output, " APPAMT=54.50 ")) << sent.output;

  sqlite3* ledger = nullptr;
  ASSERT_EQ(sqlite3_open((machine_ / "bank" / "ledger.sqlite").string().c_str(), &ledger), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(ledger, "UPDATE CROSSRATE SET CURRAT = '10.0000000' WHERE APPCCY = '21' AND CRTCCY = '65'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(ledger);

  ShellRun approver =
      Run(day + "--user approver 11",
          std::string("window THKHandleFrm\n") + kQueryAll +
              "  select lvList 4\n  read redDetail\n  answer yes\n  click btnOk\n  click btnExit\nend\n");
  for (const std::string& line :
       {Utf8(GBK("付款金额 100.00")), Utf8(GBK("付款币种：港币, 收款币种：日元, 当前汇率：10.0000000")),
        Utf8(GBK("请求0000100005：账户付款 港币 100.00，收款人收款 日元 1,000")),
        Utf8(GBK("确定要同意所选的业务吗？")), Utf8(GBK("操作成功，请求状态：完成(成功)"))})
    EXPECT_TRUE(ShowsLine(approver.output, line)) << line << "\n" << approver.output;
  EXPECT_EQ(Count(approver.output, "[question box]"), 1u) << approver.output;
  ShellRun booked = Quovan(day + "--bank-query NTWHKLST:NTWHKLSTX.REQNBR=0000100005");
  for (const char* field : {" AMOUNT=100.00 ", " REQSTS=FIN ", " RTNFLG=S ", " CURRAT=10.0000000"})
    EXPECT_TRUE(Has(booked.output, field)) << field << "\n" << booked.output;
}

// Fifty-two days after the demo's waiting deposit was expected, nothing of
// the demo's waits: each request expired on its day, finished ("过期") with
// the bank's step in its flow, and an approval of it is refused as expired;
// the deposit that matured the day before reads matured and is not offered
// for a change. Listed on its expected day and approved after it, the
// deposit is refused as expired.
TEST_F(Approvals, ALateRequestHasExpiredAndAMaturedDepositIsNotOfferedForAChange) {
  // The ledger made on the demo's day, whose days its requests take.
  ASSERT_EQ(Quovan(OnTheDemosDay() + "--reset-bank --bank-query NTWAUKST").status, 0);
  const std::string late = "--profile '" + ProfileAt(2027, 2, 6, 10, 0).string() + "' ";
  ShellRun approve = Run(late + "--user approver 11",
                         std::string("window THKHandleFrm\n") + kQueryAll + "  read lbTotal\n  click btnExit\nend\n");
  EXPECT_EQ(ReadOf(approve.output, "lbTotal"), "0") << approve.output;

  ShellRun query = Run(late + "--user approver 13",
                       "window THKHandleFrm\n  advance 50\n  click btnQueryAdv\n  read lvList\n  select lvList 1\n"
                       "  read redDetail\n  choose pageControl #1\n  read cwbStep\n  click btnExit\nend\n"
                       "window THandleHighQuryFrm\n  advance 50\n  type edBgnDat 20260101\n  type edEndDat 20301231\n"
                       "  tick SChk off\n  tick RChk off\n  tick FChk off\n  tick CChk off\n  click OkBtn\nend\n");
  const std::string list = ReadOf(query.output, "lvList");
  for (const char* number : {"0000100001|", "0000100002|", "0000100003|", "0000100004|"})
    EXPECT_TRUE(Has(list, number)) << number << "\n" << list;
  EXPECT_TRUE(Has(list, "0000100002|N|20261216|" + Utf8(GBK("定期存款|完成(过期)|812345678902")))) << list;
  for (const std::string& line :
       {Utf8(GBK("请求状态 完成(过期)")), Utf8(GBK("操作：过期")), Utf8(GBK("意见：期望日20261216已过，未审批"))})
    EXPECT_TRUE(ShowsLine(query.output, line)) << line << "\n" << query.output;

  ShellRun refused = Quovan(late +
                            "--user approver --bank-query "
                            "NTGRTKST:NTGRTKSTX.REQNBR=0000100002,NTGRTKSTX.GRTFLG=Y,NTGRTKSTX.GRTDSP=ok");
  EXPECT_TRUE(
      Has(refused.output, "ERRCOD=HKB0013 ERRTXT=" + Utf8(GBK("请求已过期：期望日已过仍未审批，银行已终止该请求")) +
                              " REQSTS=FIN RTNFLG=D"))
      << refused.output;

  ShellRun deposits = Run(late + "1",
                          "window TFixedDepositeFrm\n  advance 50\n  choose cbxRemAccountNo #0\n"
                          "  click btnQuery\n  select lvFixedDeposit 0\n  picture\n  close\nend\n");
  const std::string picture = deposits.output.substr(deposits.output.find("window TFixedDepositeFrm now:"));
  EXPECT_TRUE(Has(picture, "|FD0000000001|" + Utf8(GBK("港币")) + "|200,000.00|2.25%|1,134.25|20261105|20270205|" +
                               Utf8(GBK("LDM 已到期"))))
      << picture;
  EXPECT_TRUE(ShowsLine(picture, "TQVSpeedButton btnModify \"" + Utf8(GBK("修改[&M]")) + "\" (disabled)")) << picture;

  // Listed late on its expected day and approved after midnight: the bank
  // has expired the deposit, the approver is told so, and it leaves the list.
  NewRoot("overnight");
  ASSERT_EQ(Quovan(OnTheDemosDay() + "--reset-bank --bank-query NTWAUKST").status, 0);
  const std::string eve = "--profile '" + ProfileAt(2026, 12, 16, 23, 45).string() + "' ";
  ShellRun overnight = Run(eve + "--user approver 11",
                           std::string("window THKHandleFrm\n") + kQueryAll +
                               "  read lvList\n  advance 1800000\n  select lvList 0\n  type moPrcTxt ok\n  answer yes\n"
                               "  click btnOk\n  read lvList\n  click btnExit\nend\n",
                           7);
  EXPECT_TRUE(Has(ReadOf(overnight.output, "lvList"), "0000100002|")) << overnight.output;
  EXPECT_TRUE(ShowsLine(overnight.output,
                        "0000100002 " + Utf8(GBK("审批失败：请求已过期：期望日已过仍未审批，银行已终止该请求；"
                                                 "请求状态：完成(过期)"))))
      << overnight.output;
  EXPECT_FALSE(Has(ReadOf(overnight.output, "lvList", 1), "0000100002|")) << overnight.output;
}

// Opinions the approver types are shown as typed in the flow, in Chinese
// and in English: one that reads as a message code ("KST0009", the
// approval window's caption), one that is the catalogue's word for a
// result ("否决", "Rejected" in English), one that is a code with an
// argument ("QVMF132 ok", the login's label).
TEST_F(Approvals, AnOpinionIsShownAsTyped) {
  const std::string day = OnTheDemosDay();
  Run(day + "--reset-bank --user approver 11",
      std::string("window THKHandleFrm\n") + kQueryAll + "  select lvList 0\n  type moPrcTxt KST0009\n  answer yes\n" +
          "  click btnOk\n  select lvList 0\n  type moPrcTxt " + Utf8(GBK("否决")) +
          "\n  answer yes\n  click btnRefuse\n  select lvList 0\n  type moPrcTxt QVMF132 ok\n  answer yes\n"
          "  click btnRefuse\n  click btnExit\nend\n");
  const std::string flows =
      "window THKHandleFrm\n  advance 50\n  click btnQueryAdv\n  choose pageControl #1\n"
      "  select lvList 0\n  read cwbStep\n  select lvList 1\n  read cwbStep\n"
      "  select lvList 2\n  read cwbStep\n  click btnExit\nend\n"
      "window THandleHighQuryFrm\n  advance 50\n  type edBgnDat 20260101\n"
      "  type edEndDat 20301231\n  tick AutChk off\n  click OkBtn\nend\n";
  ShellRun chinese = Run(day + "--user approver 13", flows);
  ShellRun english = Run(day + "--charset 437 --user approver 13", flows);
  for (const std::string& opinion : {std::string("KST0009"), Utf8(GBK("否决")), std::string("QVMF132 ok")}) {
    EXPECT_TRUE(ShowsLine(chinese.output, Utf8(GBK("意见：")) + opinion)) << opinion << "\n" << chinese.output;
    EXPECT_TRUE(ShowsLine(english.output, "Opinion: " + opinion)) << opinion << "\n" << english.output;
  }
  for (const std::string& looked_up : {Utf8(GBK("意见：业务审批")), Utf8(GBK("意见：登录名：")),
                                       std::string("Opinion: Rejected"), std::string("Opinion: Approve")})
    EXPECT_FALSE(Has(chinese.output + english.output, looked_up)) << looked_up;
}

// In Big5: the cross-currency remittance asks for the rate of its pair and
// sends it; the next approval of the same window carries none (the bank
// would refuse a rate that is not its own for the pair); an approval of two
// where the bank refuses one; a refusal. The list then shows what waits.
TEST_F(Approvals, ARateOnlyWithItsPairSeveralAtOnceAndARefusalInBig5) {
  const std::string day = OnTheDemosDay();
  const std::string big5 = day + "--charset 950 --reset-bank --user approver ";
  ShellRun run = Run(big5 + "11",
                     "window THKHandleFrm\n  advance 50\n  click btnQueryAdv\n"
                     "  select lvList 2\n  answer yes\n  click btnOk\n"
                     "  select lvList 0,2\n  type moPrcTxt ok\n  answer yes\n  click btnOk\n"
                     "  select lvList 0\n  type moPrcTxt term too long\n  answer yes\n  click btnRefuse\n"
                     "  read lvList\n  select lvList 0\n  read redDetail\n  click btnExit\nend\n"
                     "window THandleHighQuryFrm\n  advance 50\n  type edBgnDat 20260101\n  type edEndDat 20301231\n"
                     "  click OkBtn\nend\n",
                     7);
  // The approver's own transfer is the one decision the bank did not book.
  EXPECT_TRUE(Has(run.output, "exit status 7: the bank did not book request 0000100004 (an approval, NTGRTKST): HKB0014"))
      << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTCCYCUR"), 1u) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, Utf8Of(950, BIG5("付款幣種：港幣, 收款幣種：美元, 當前匯率：")) + "0.1279591"))
      << run.output;
  EXPECT_EQ(Count(run.output, "[question box]"), 3u);
  EXPECT_EQ(Count(run.output, "[error box]"), 1u);
  EXPECT_TRUE(Has(run.output, "0000100004 " + Utf8Of(950, BIG5("審批失敗：")))) << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTGRTKST"), 3u);
  const std::string list = ReadList(run.output);
  EXPECT_TRUE(Has(list, "0000100004|N|20261216|" +
                            Utf8Of(950, BIG5("行內轉賬|等待審批|812346000101|環球貿易(香港)有限公司|港幣|8,800.00|"))))
      << list;
  for (const char* gone : {"0000100001", "0000100002", "0000100003"}) EXPECT_FALSE(Has(list, gone)) << gone;
  // The detail page, its names in traditional Chinese.
  for (const std::string& line : {Utf8Of(950, BIG5("請求編號 0000100004")), Utf8Of(950, BIG5("開戶行 香港分行")),
                                  Utf8Of(950, BIG5("付款賬戶名稱 環球貿易(香港)有限公司"))})
    EXPECT_TRUE(ShowsLine(run.output, line)) << line << "\n" << run.output;

  // The bank kept the rate of the remittance's approval; the transfer
  // approved after it was sent without one.
  ShellRun bank = Quovan(day +
                         "--charset 950 --bank-query NTWHKLST:NTWHKLSTX.REQNBR=0000100003 "
                         "--bank-query NTWHKLST:NTWHKLSTX.REQNBR=0000100001 --bank-query NTKSTTRS");
  EXPECT_EQ(Count(bank.output, "CURRAT=0.1279591"), 1u) << bank.output;
  EXPECT_EQ(Count(bank.output, "CURRAT="), 1u) << bank.output;
  for (const char* state :
       {"REQNBR=0000100001 TRSCOD=TRSF REQSTS=FIN RTNFLG=S", "REQNBR=0000100002 TRSCOD=DPST REQSTS=FIN RTNFLG=R",
        "REQNBR=0000100003 TRSCOD=RMTO REQSTS=FIN RTNFLG=S", "REQNBR=0000100004 TRSCOD=TRSF REQSTS=AUT RTNFLG= "})
    EXPECT_TRUE(Has(bank.output, state)) << state << "\n" << bank.output;
}

// In English: the operator cancels the fixed deposit (command 12), listed
// with his own other waiting requests only; the
// query (command 13) by operator, amount range, state and result finds it,
// prints its detail with the bank's logo, prints the list and saves it.
TEST_F(Approvals, ACancellationFoundByTheAdvancedQueryPrintedAndSavedInEnglish) {
  const std::string day = OnTheDemosDay();
  ShellRun cancel =
      Run(day + "--charset 437 --reset-bank 12", std::string("window THKHandleFrm\n") + kQueryAll +
                                                     "  picture\n  select lvList 1\n  answer yes\n"
                                                     "  click btnRefuse\n  read lvList\n  click btnExit\nend\n");
  EXPECT_TRUE(ShowsLine(cancel.output, "THKHandleFrm HKHandleFrm \"Cancel Requests\"")) << cancel.output;
  EXPECT_TRUE(ShowsLine(cancel.output, "TQVButton btnRefuse <Cancel Requests> (disabled)")) << cancel.output;
  EXPECT_TRUE(ShowsLine(cancel.output, "TQVButton btnOk <Approve[&A]> (hidden) (disabled)")) << cancel.output;
  EXPECT_TRUE(ShowsLine(cancel.output, "Cancel the selected requests?")) << cancel.output;
  EXPECT_EQ(Count(cancel.output, "bank: NTCCLKST"), 1u);
  EXPECT_EQ(Count(cancel.output, "bank: NTWCLKST"), 2u);
  const std::string list = ReadList(cancel.output);
  EXPECT_FALSE(Has(list, "0000100002")) << list;
  // Only the operator's own wait to be cancelled: not OPR002's 0000100004.
  EXPECT_TRUE(Has(list, "0000100001|") && Has(list, "0000100003|")) << list;
  EXPECT_FALSE(Has(cancel.output, "0000100004")) << cancel.output;

  const fs::path saved = root_ / "requests.txt";
  ShellRun query = Run(day + "--charset 437 13",
                       "window THKHandleFrm\n  advance 50\n  click btnQueryAdv\n  read lvList\n  select lvList 0\n"
                       "  click btnPrintDetail\n  click btnPrintList\n  click btnSaveList\n  click btnExit\nend\n"
                       "window THandleHighQuryFrm\n  advance 50\n  picture\n  type edBgnDat 20260101\n"
                       "  type edEndDat 20301231\n  type edOprLgn OPR001\n  type edMinAmt 1000\n  type edMaxAmt 10000\n"
                       "  tick AutChk off\n  tick SChk off\n  tick RChk off\n  click OkBtn\nend\n"
                       "file " +
                           saved.string() + "\n");
  EXPECT_TRUE(ShowsLine(query.output, "THandleHighQuryFrm HandleHighQuryFrm \"Advanced Query\"")) << query.output;
  EXPECT_TRUE(ShowsLine(query.output, "TQVCheckBox SChk [x] Succeeded")) << query.output;
  EXPECT_TRUE(Has(query.output, "0000100002|N|20261216|")) << query.output;
  for (const char* other : {"0000100001|", "0000100003|", "0000100004|"})
    EXPECT_FALSE(Has(query.output, other)) << other;
  EXPECT_TRUE(ShowsLine(query.output, "[browser] print preview of redDetail, LOGOIMG display block")) << query.output;
  EXPECT_TRUE(Has(query.output, "[print] preview, template \"VIDOZE_HANDLE\", 1 row")) << query.output;
  for (const char* key : {";TRSCOD=", ";C_REQSTS=", "REQNBR=0000100002", ";OPRDAT=20261211"})
    EXPECT_TRUE(Has(query.output, key)) << key;
  // Saved under English titles, the Chinese names are UTF-8 with the mark,
  // as a spreadsheet reads them.
  const std::string file = ReadAll(saved);
  EXPECT_EQ(file.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_TRUE(Has(file, "0000100002\tN\t20261216\t")) << file;
  EXPECT_TRUE(Has(file, "\t812345678902\t" + Utf8(GBK("环球贸易有限公司")) + "\t")) << file;
  EXPECT_FALSE(Has(file, GBK("环球贸易有限公司"))) << file;
}

// The query of every transaction saved with "保存列表": each listed request
// is one record of the file read as tab-separated text, its payee's name and
// address (two lines) one field.
TEST_F(Approvals, ASavedListHoldsOneRecordPerRequest) {
  const fs::path saved = root_ / "requests.txt";
  ShellRun query = Run("--reset-bank 13", "window THKHandleFrm\n  advance 50\n  click btnQueryAdv\n"
                                          "  click btnSelectAll\n  click btnSaveList\n  click btnExit\nend\n"
                                          "window THandleHighQuryFrm\n  advance 50\n  type edBgnDat 20260101\n"
                                          "  type edEndDat 20301231\n  click OkBtn\nend\n"
                                          "file " + saved.string() + "\n");
  const auto records = kst_test::ReadTabSeparated(ReadAll(saved));
  ASSERT_EQ(records.size(), 5u) << ReadAll(saved);
  const std::string payees[] = {
      GBK("东方电子元件有限公司") + "\r\n" + GBK("香港九龙观塘道388号创纪之城1期12楼"), "",
      "PACIFIC COAST TRADING INC.\r\n1200 MARKET STREET, SAN FRANCISCO CA 94102", GBK("香港联合物业管理有限公司")};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(records[i].size(), 15u);
    if (i == 0) continue;  // the captions
    EXPECT_EQ(records[i][0], "000010000" + std::to_string(i));
    EXPECT_EQ(records[i][11], payees[i - 1]);
  }
}

// In English: a refused request reads alike in the decision's box and in the
// query; a decision the bank refuses names the request once and says the
// state it stays in.
TEST_F(Approvals, ARefusalHasOneNameAndAFailedDecisionSaysTheStateInEnglish) {
  const std::string day = OnTheDemosDay();
  ShellRun refuse = Run(day + "--charset 437 --reset-bank --user approver 11",
                        std::string("window THKHandleFrm\n") + kQueryAll +
                            "  select lvList 0\n  answer yes\n  click btnRefuse\n  click btnExit\nend\n");
  EXPECT_TRUE(Has(refuse.output, "Request status: Completed (Rejected)\n")) << refuse.output;
  ShellRun query = Run(day + "--charset 437 --user approver 13",
                       "window THKHandleFrm\n  advance 50\n  click btnQueryAdv\n  read lvList\n  click btnExit\nend\n"
                       "window THandleHighQuryFrm\n  advance 50\n  type edBgnDat 20260101\n"
                       "  type edEndDat 20301231\n  click OkBtn\nend\n");
  const std::string list = ReadOf(query.output, "lvList");
  const size_t row = list.find("0000100001|");
  ASSERT_NE(row, std::string::npos) << query.output;
  EXPECT_TRUE(Has(list.substr(row, list.find('\n', row) - row), "|Completed (Rejected)|")) << list;

  ShellRun own =
      Run(day + "--charset 437 11", std::string("window THKHandleFrm\n") + kQueryAll +
                                        "  select lvList 0\n  answer yes\n  click btnOk\n  click btnExit\nend\n",
          7);
  EXPECT_TRUE(ShowsLine(own.output, "0000100002 The decision failed: The maker cannot approve his own request; "
                                    "request status: Waiting for approval"))
      << own.output;
}

// A further user acts at the bank only as themself: the approver's identity
// comes from her own items.txt, never the operator's. Without one of her
// own she is refused at the start, naming that file; with a tab after the
// key she is herself, and the bank refuses her approval of the request she
// entered (0000100004, entered by OPR002). Her own request is never booked
// as approved.
TEST_F(QuovanRun, AFurtherUserActsAtTheBankOnlyAsThemself) {
  const struct {
    const char* name;
    const char* items;  // nullptr: no items.txt
    const char* told;   // "" when the run starts
  } rows[] = {
      {"no items.txt", nullptr, ": No such file or directory"},
      {"a blank identity", "SYS:USER:ICNO = \t\n", ": gives no SYS:USER:ICNO (or leaves it blank)"},
      {"a tab for the \"=\"", "SYS:USER:ICNO\t110101198202020022\n",
       ": line 2: no \"=\" between the item's key and its value"},
      {"a tab after the key", "SYS:USER:ICNO\t= 110101198202020022\n", ""},
  };
  const std::string approve = " --bank-query NTGRTKST:NTGRTKSTX.REQNBR=0000100004,NTGRTKSTX.GRTFLG=Y";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot(std::string("row") + std::to_string(&row - rows));
    // The demo's day: its request 0000100004 still waits.
    const fs::path profile = ProfileAt(2026, 12, 15, 10, 0);
    const fs::path items = profile / "users" / "approver" / "kv" / "items.txt";
    if (row.items)
      WriteAll(items, std::string("# the approver\n") + row.items);
    else
      fs::remove(items);
    const std::string on = "--profile '" + profile.string() + "' ";
    ShellRun run = Quovan(on + "--reset-bank --user approver" + approve);
    if (*row.told) {
      EXPECT_NE(run.status, 0) << run.output;
      EXPECT_TRUE(Has(run.output, "\n  users/approver/kv/items.txt (the identity of the user approver at the bank, "
                                  "SYS:USER:ICNO, the user's id-card number)" +
                                      std::string(row.told)))
          << run.output;
      EXPECT_FALSE(Has(run.output, "bank query")) << run.output;
      EXPECT_FALSE(fs::exists(machine_)) << "nothing written";
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has(run.output, "ERRCOD=HKB0014 ERRTXT=" + Utf8(GBK("经办人不能审批自己的请求")))) << run.output;
    ShellRun waiting = Quovan(on + "--bank-query NTWAUKST");
    EXPECT_TRUE(Has(waiting.output, "REQNBR=0000100004 ")) << waiting.output;
  }
}

// A detail page whose template has no logo element prints as it is.
TEST_F(Approvals, ADetailWithoutTheLogoElementPrintsWithoutIt) {
  const fs::path profile = ProfileAt(2026, 12, 15, 10, 0);  // the demo's requests wait
  std::string page = ReadAll(profile / "formats" / "KST_TRANSFER.html");
  page.replace(page.find("id=\"LOGOIMG\" "), 13, "");
  WriteAll(profile / "formats" / "KST_TRANSFER.html", page);
  ShellRun run = Run("--profile '" + profile.string() + "' --user approver 11",
                     std::string("window THKHandleFrm\n") + kQueryAll +
                         "  select lvList 0\n  click btnPrintDetail\n  select lvList 1\n  click btnPrintDetail\n"
                         "  click btnExit\nend\n");
  EXPECT_TRUE(ShowsLine(run.output, "[browser] print preview of redDetail, no element with an id")) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, "[browser] print preview of redDetail, LOGOIMG display block")) << run.output;
  EXPECT_EQ(Count(run.output, "[error box]"), 0u) << run.output;
}

// --reset-bank names what it takes away (the demo's request the approver
// refused; the operator's transfer and the demo's two requests the bank
// ended after their expected day, as expired, never as decided) and keeps
// the ledger as it was beside it, as it keeps a damaged one; a reset that
// takes nothing away keeps no copy.
TEST_F(Approvals, AResetNamesTheRequestsItTakesAwayAndKeepsTheLedgerAsItWas) {
  // On the demo's day, when none of its requests has expired yet.
  const std::string profile = OnTheDemosDay();
  ShellRun first = Run(profile + "--reset-bank 2", kTransfer);
  EXPECT_TRUE(Has(first.output, "bank: reset to the profile's bank data\n")) << first.output;
  EXPECT_FALSE(Has(first.output, "took away")) << first.output;
  ShellRun refused =
      Quovan(profile + "--user approver --bank-query NTGRTKST:NTGRTKSTX.REQNBR=0000100001,NTGRTKSTX.GRTFLG=N");
  ASSERT_EQ(refused.status, 0) << refused.output;
  // The day after the demo's second and fourth requests were expected: the
  // demo's day two days on.
  const std::string later = "--profile '" + ProfileAt(2026, 12, 17, 10, 0).string() + "' ";
  ShellRun expired = Quovan(later + "--user approver --bank-query NTWAUKST");
  ASSERT_EQ(expired.status, 0) << expired.output;
  ASSERT_FALSE(Has(expired.output, "REQNBR=0000100002 ")) << expired.output;

  const fs::path bank = machine_ / "bank";
  ShellRun reset = Quovan(later + "--reset-bank 14");
  EXPECT_EQ(reset.status, 0) << reset.output;
  const std::string told = "bank: the reset took away what the bank did since its data: 1 request decided "
                           "(approved, refused or cancelled) and 3 requests expired (undecided by the expected day) "
                           "not as the bank data has them; the ledger as it was is kept as " +
                           (bank / "ledger-before-reset-").string();
  ASSERT_TRUE(Has(reset.output, told)) << reset.output;
  const size_t name = reset.output.find(told) + told.size() - std::string("ledger-before-reset-").size();
  const fs::path kept = bank / reset.output.substr(name, reset.output.find('\n', name) - name);
  EXPECT_EQ(kept.extension(), ".sqlite");
  // The copy holds the requests as they were; the ledger, the bank data's.
  const auto state = [](const fs::path& ledger, const char* number) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(ledger.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << ledger;
    sqlite3_stmt* stmt = nullptr;
    std::string found = "<none>";
    if (sqlite3_prepare_v2(db, "SELECT REQSTS FROM REQUEST WHERE REQNBR = ?", -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, number, -1, SQLITE_STATIC);
      if (sqlite3_step(stmt) == SQLITE_ROW) found = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return found;
  };
  EXPECT_EQ(state(kept, "0000100005"), "FIN");
  EXPECT_EQ(state(kept, "0000100001"), "FIN");
  EXPECT_EQ(state(bank / "ledger.sqlite", "0000100005"), "<none>");
  EXPECT_EQ(state(bank / "ledger.sqlite", "0000100001"), "AUT");

  ShellRun again = Quovan(OnTheDemosDay() + "--reset-bank 14");
  EXPECT_FALSE(Has(again.output, "took away")) << again.output;
  int copies = 0;
  for (const auto& entry : fs::directory_iterator(bank))
    copies += entry.path().filename().string().starts_with("ledger-before-reset-");
  EXPECT_EQ(copies, 1);
}

}  // namespace
