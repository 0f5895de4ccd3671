// A scripted run that failed acts no more: every window still open closes
// without saving or sending, each question on its way out answered with
// the choice that changes nothing; no later answer is taken and no later
// command runs. An answer the item in front of it cannot take is such a
// failure, never the item's default.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

// The payee book's close question, as a failed run answers it.
std::string CloseQuestionAnsweredNo() {
  return "    " + Utf8(GBK("收方信息已修改，是否保存？")) +
         "\n    buttons: yes no cancel\n    -> cancel (the run had stopped: the choice that changes nothing)\n";
}

// The payee book changed in three ways, each by a run whose later step
// cannot be done, a "box yes" left for the close question: the store is
// byte for byte as before, and the close question is told answered no.
TEST_F(QuovanRun, AFailedRunWritesNothing) {
  ShellRun saved = QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n",
                                "--reset-bank 6");
  ASSERT_EQ(saved.status, 0) << saved.output;
  const fs::path store = machine_ / "Data" / "localinfo.dat";
  const std::string before = ReadAll(store);
  ASSERT_FALSE(before.empty());
  WriteAll(root_ / "payees.txt", PayeeFileTitles() + "N000000004,GB22,GOOD PAYEE,BANK OF R,," + GBK("其他银行") +
                                     "\r\nN000000003,GB11,ABROAD PAYEE,BANK OF Q,," + GBK("境外银行") + "\r\n");
  const std::string book_deletes_and_fails =
      "window TReceiveInfoEditFrm\n  advance 50\n  select lvRecvInfo 0\n  click btnDelete\n  click btnNope\nend\n";
  const struct {
    const char* name;
    std::string command, script;
    int failed_line;
  } rows[] = {
      {"a failure after a payee deletion", "6", book_deletes_and_fails + "box yes\n", 5},
      {"a failure in the import review after Open", "6",
       "window TReceiveInfoEditFrm\n  advance 50\n  click btnOpen\n  click btnExit\nend\n"
       "window TImportRecvResultFrm\n  advance 50\n  read lvRecvInfo\n  click btnNope\nend\n"
       "file " +
           (root_ / "payees.txt").string() + "\nbox yes\n",
       9},
      {"three windows deep", "3",
       "window TRemitFrm\n  advance 50\n  advance 50\n  dblclick CrtSqnEd\n  click btExit\nend\n"
       "window TRecvInfoQryFrm\n  advance 50\n  click EditBtn\n  click OkBtn\nend\n" +
           book_deletes_and_fails + "box yes\n",
       16},
  };
  const std::string file = (root_ / "script.txt").string();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ShellRun run = QuovanScript(row.script, row.command);
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_TRUE(Has(run.output, "window script: " + file + " line " + std::to_string(row.failed_line) +
                                    ": cannot be done: click btnNope: "))
        << run.output;
    EXPECT_TRUE(Has(run.output, CloseQuestionAnsweredNo())) << run.output;
    EXPECT_FALSE(Has(run.output, Utf8(GBK("收方信息已保存。")))) << run.output;
    // The answer meant for a question of the run as the script meant it.
    EXPECT_TRUE(Has(run.output, "1 answer of the script not used (the run had stopped before it):\n  " + file +
                                    " line " + std::to_string(Count(row.script, "\n")) + ": box yes\n"))
        << run.output;
    EXPECT_TRUE(ReadAll(store) == before) << "the store was written";
  }
}

// An approval question answered otherwise than it asks: a button it does
// not have, or a file dialog's cancel ahead of the "box no" meant for it.
// The run fails there, the question gets no, and the request still waits.
TEST_F(QuovanRun, AnApprovalQuestionAnsweredOtherwiseIsNoApproval) {
  ShellRun sent = QuovanScript(
      "window TRemitFrm\n  advance 50\n  advance 50\n  type edRecAccount 60012345\n  click btAutoMake\n"
      "  type edRemAmount 2345.60\n  type panelRemit.redReceiverNameAddr CHAN TAI MAN\n"
      "  type edExpectDay " +
          Tomorrow() + "\n  type edExpectTime 10\n  click btOperation\n  click btExit\nend\n",
      "--reset-bank 2");
  ASSERT_EQ(sent.status, 0) << sent.output;
  const std::string query =
      "window THandleHighQuryFrm\n  advance 50\n  type edMinAmt 2345.60\n  type edMaxAmt 2345.60\n  click OkBtn\nend\n";
  const std::string approve =
      "window THKHandleFrm\n  advance 50\n  click btnQueryAdv\n  select lvList 0\n"
      "  type moPrcTxt invoice checked\n";
  const std::string question = Utf8(GBK("确定要同意所选的业务吗？"));
  const struct {
    const char* name;
    std::string script;
    std::string told;  // after "line N: cannot be done: "
  } rows[] = {
      {"answer ok", approve + "  answer ok\n  click btnOk\n  click btnExit\nend\n" + query,
       "line 6: cannot be done: answer ok: the box \"" + question + "\" has no button ok; its buttons: yes no\n"},
      {"cancel ahead of box no", approve + "  click btnOk\n  click btnExit\nend\n" + query + "cancel\nbox no\n",
       "line 15: cannot be done: cancel: the box \"" + question + "\" takes a button, not a file dialog's cancel\n"},
  };
  const std::string file = (root_ / "script.txt").string();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ShellRun run = QuovanScript(row.script, "--user approver 11");
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_TRUE(Has(run.output, "    " + question + "\n    buttons: yes no\n    the script's answer refused: it "))
        << run.output;
    EXPECT_TRUE(Has(run.output, "    -> no (the run had stopped: the choice that changes nothing)\nscript: " + file +
                                    " " + row.told))
        << run.output;
    EXPECT_FALSE(Has(run.output, "bank: NTGRTKST")) << run.output;
    ShellRun waiting = Quovan("--user approver --bank-query NTWAUKST");
    EXPECT_EQ(waiting.status, 0) << waiting.output;
    EXPECT_TRUE(Has(waiting.output, "REQNBR=0000100005 TRSCOD=TRSF REQSTS=AUT ")) << waiting.output;
  }
}

// A command after the one whose step failed is not run, and named so.
TEST_F(QuovanRun, NoCommandRunsAfterAFailure) {
  ShellRun run = QuovanScript("window TRemitFrm\n  advance 50\n  click btNope\nend\n", "2 8");
  const std::string file = (root_ / "script.txt").string();
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_TRUE(Has(run.output, "CallFunc(\"8\") not run: line 3 of the script " + file + " could not be done\n"))
      << run.output;
  EXPECT_FALSE(Has(run.output, "window TFXRateQryFrm opened:")) << run.output;
  EXPECT_FALSE(Has(run.output, "bank: NTCURRAT")) << run.output;
}

// A password is given as written or not at all: a text answer the code page
// cannot hold is refused, and nothing is written or opened with it. A book
// exported under a password the code page holds opens with that password
// and with no other, not with one that only a lossy conversion would make
// the same.
TEST_F(QuovanRun, APasswordIsGivenAsWrittenOrNotAtAll) {
  const std::string smile = "\xF0\x9F\x98\x80", slight = "\xF0\x9F\x99\x82";
  const fs::path book = root_ / "book.etxt";
  auto export_under = [&](const std::string& password, const fs::path& file) {
    return QuovanScript(
        "window TReceiveInfoEditFrm\n  advance 50\n  select lvRecvInfo 0,1,2,3,4,5\n  click btnDelete\n"
        "  click btnSaveAs\n  answer no\n  close\nend\nfile " +
            file.string() + " 4\ntext " + password + "\ntext " + password + "\n",
        "6");
  };
  ShellRun refused = export_under("pw" + smile + "x", root_ / "refused.etxt");
  EXPECT_EQ(refused.status, 4) << refused.output;
  // Refused without naming the character: a piece of a password is shown
  // to nobody.
  EXPECT_TRUE(Has(refused.output, "has no code for a character of the text (not named: it may be a password)"))
      << refused.output;
  EXPECT_FALSE(Has(refused.output, "1F600")) << refused.output;
  EXPECT_FALSE(fs::exists(root_ / "refused.etxt"));

  ShellRun exported = export_under("pw?x", book);
  ASSERT_EQ(exported.status, 0) << exported.output;
  ASSERT_TRUE(fs::exists(book));
  const struct {
    const char* name;
    std::string password;
    int status;
    bool opens;
  } rows[] = {
      {"its own password", "pw?x", 0, true},
      {"a character the code page lacks in place of its \"?\"", "pw" + smile + "x", 4, false},
      {"another such character", "pw" + slight + "x", 4, false},
      // The import failed ("密码错!"): the run says so by its status.
      {"another password", "Pw?x", 8, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ShellRun run = QuovanScript(
        "window TReceiveInfoEditFrm\n  advance 50\n  click btnOpen\n  read lvRecvInfo\n"
        "  answer no\n  close\nend\nfile " +
            book.string() + "\ntext " + row.password + "\n",
        "6");
    EXPECT_EQ(run.status, row.status) << run.output;
    // The file holds the one payee left; the store's book holds seven.
    const std::string read = ReadOf(run.output, "lvRecvInfo");
    EXPECT_EQ(read != "<not read>" && read.find("ZRK0000001") == std::string::npos, row.opens) << run.output;
  }
}

}  // namespace
