// Only the person's own answers, or the script's, decide: the end of the
// input answers nothing, an answer typed for one window answers no box of
// another, a typo is asked again; and the exit status says whether the run
// did what it was asked. Run on a pipe and on a pseudo-terminal, as a user
// runs the shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/pty_shell.h"
#include "tests/e2e/quovan_run.h"
#include "tests/e2e/readme_transfer.h"

namespace {

using namespace kst_e2e;

// What the shell prints of the module's texts: UTF-8, as written here.
std::string U(const char* utf8) { return utf8; }

// The approver's steps up to the approval's question: the transfer found by
// its amount and selected.
const std::vector<std::string> kFindTheTransfer = {"advance 50",           "click btnQueryAdv",     "advance 50",
                                                   "type edMinAmt 2345.60", "type edMaxAmt 2345.60", "click OkBtn",
                                                   "select lvList 0"};

class OwnAnswers : public ReadmeTransferRun {
 protected:
  // The state the bank holds request 0000100005 in.
  std::string TransferState() {
    ShellRun query = Quovan("--user approver --bank-query NTWAUKST");
    return Has(query.output, "REQNBR=0000100005 TRSCOD=TRSF REQSTS=AUT ") ? "AUT" : "not waiting";
  }
  // The payee book saved twice from a bank reset (`args` before them), so
  // that the store and its backup are both there.
  void SaveTheBookTwice(const std::string& args = "") {
    const std::string save = "window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n";
    for (const std::string& more : {std::string("--reset-bank "), std::string()}) {
      ShellRun saved = QuovanScript(save, args + more + "6");
      ASSERT_EQ(saved.status, 0) << saved.output;
    }
  }
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
};

const std::string kApprovalQuestion = U("确定要同意所选的业务吗？");

// The end of the input at the approval's question, on a pipe and on a
// terminal (Ctrl-D): no answer, so no approval; the run ends with status 5.
TEST_F(OwnAnswers, TheEndOfTheInputAtTheApprovalIsNoApproval) {
  SendTheTransfer();
  ShellRun piped = Quovan("--user approver 11", Lines(kFindTheTransfer) + "click btnOk\n");
  EXPECT_EQ(piped.status, 5) << piped.output;
  EXPECT_TRUE(Has(piped.output, kApprovalQuestion + "\n    buttons: yes no\n  answer (a button, Enter for "
                                                    "yes)> \n  the input ended: no answer."))
      << piped.output;
  EXPECT_TRUE(Has(piped.output, "    -> no (the run had stopped: the choice that changes nothing)\n")) << piped.output;
  EXPECT_FALSE(Has(piped.output, U("操作成功"))) << piped.output;
  EXPECT_FALSE(Has(piped.output, "bank: NTGRTKST")) << piped.output;
  EXPECT_TRUE(Has(piped.output, "exit status 5: the input ended while a question or a window waited for an answer"))
      << piped.output;
  EXPECT_EQ(TransferState(), "AUT");

  PtyShell shell(machine_, {"--user", "approver", "11"});
  ASSERT_TRUE(shell.WaitFor("THKHandleFrm> "));
  shell.Type(Lines(kFindTheTransfer) + "click btnOk\n");
  ASSERT_TRUE(shell.WaitFor("answer (a button, Enter for yes)> "));
  shell.Type("\x04");
  EXPECT_EQ(shell.Wait(), 5) << shell.Screen();
  EXPECT_TRUE(Has(shell.Screen(), "    -> no (the run had stopped: the choice that changes nothing)\n"))
      << shell.Screen();
  EXPECT_FALSE(Has(shell.Screen(), "bank: NTGRTKST")) << shell.Screen();
  EXPECT_EQ(TransferState(), "AUT");
}

// The end of the input at the payee book's close question after a deletion:
// the book is not saved; at the command prompt, with nothing open, the end
// of the input ends the run as an empty line does.
TEST_F(OwnAnswers, TheEndOfTheInputAtTheCloseQuestionSavesNothing) {
  SaveTheBookTwice();
  const fs::path store = machine_ / "Data" / "localinfo.dat";
  const fs::path backup = machine_ / "SysData" / "info-bak.einf";
  const std::string book = ReadAll(store), kept = ReadAll(backup);
  const std::string question = U("收方信息已修改，是否保存？");
  const std::string steps = "advance 50\nselect lvRecvInfo 0\nclick btnDelete\nclose\n";

  ShellRun piped = Quovan("6", steps);
  EXPECT_EQ(piped.status, 5) << piped.output;
  EXPECT_TRUE(Has(piped.output, question)) << piped.output;
  EXPECT_TRUE(Has(piped.output, "    -> cancel (the run had stopped: the choice that changes nothing)\n"))
      << piped.output;
  EXPECT_TRUE(ReadAll(store) == book && ReadAll(backup) == kept) << "the book was saved";

  PtyShell shell(machine_, {"6"});
  ASSERT_TRUE(shell.WaitFor("TReceiveInfoEditFrm> "));
  shell.Type(steps);
  ASSERT_TRUE(shell.WaitFor("answer (a button, Enter for yes)> "));
  shell.Type("\x04");
  EXPECT_EQ(shell.Wait(), 5) << shell.Screen();
  EXPECT_TRUE(Has(shell.Screen(), question)) << shell.Screen();
  EXPECT_TRUE(ReadAll(store) == book && ReadAll(backup) == kept) << "the book was saved";

  // Nothing open: the prompt's end of input is an end, as ever.
  ShellRun prompt = Quovan("-i 14", "");
  EXPECT_EQ(prompt.status, 0) << prompt.output;
}

// An "answer yes" typed in the rate window, where no box came, is dropped
// when that window closes: the approval in a later command is asked on the
// terminal, and answered no there, approves nothing.
TEST_F(OwnAnswers, AnAnswerLeftInAnotherWindowApprovesNothing) {
  SendTheTransfer();
  const std::string rates = "advance 50\nanswer yes\n\n";
  const std::string dropped =
      "  the answer yes typed in the window TFXRateQryFrm was not used: no box took it before the window closed; it "
      "is dropped\n";
  ShellRun piped = Quovan("--user approver -i 8", rates + "11\n" + Lines(kFindTheTransfer) + "click btnOk\nno\n\n\n");
  EXPECT_EQ(piped.status, 0) << piped.output;
  EXPECT_TRUE(Has(piped.output, dropped)) << piped.output;
  EXPECT_TRUE(Has(piped.output, kApprovalQuestion + "\n    buttons: yes no\n  answer (a button, Enter for "
                                                    "yes)> no\n"))
      << piped.output;
  EXPECT_FALSE(Has(piped.output, "(script)")) << piped.output;
  EXPECT_FALSE(Has(piped.output, "bank: NTGRTKST")) << piped.output;
  EXPECT_EQ(TransferState(), "AUT");

  PtyShell shell(machine_, {"--user", "approver", "-i", "8"});
  ASSERT_TRUE(shell.WaitFor("TFXRateQryFrm> "));
  shell.Type(rates);
  ASSERT_TRUE(shell.WaitFor("command number (Enter to quit)> "));
  EXPECT_TRUE(Has(shell.Screen(), dropped)) << shell.Screen();
  shell.Type("11\n" + Lines(kFindTheTransfer) + "click btnOk\n");
  ASSERT_TRUE(shell.WaitFor("answer (a button, Enter for yes)> "));
  shell.Type("no\n\n\n");
  EXPECT_EQ(shell.Wait(), 0) << shell.Screen();
  EXPECT_FALSE(Has(shell.Screen(), "bank: NTGRTKST")) << shell.Screen();
  EXPECT_EQ(TransferState(), "AUT");
}

// A typo typed ahead ("answer ok" for a question of yes and no) is told as
// a mistake, and the box is asked; a later box is asked too: nothing is
// answered for the person.
TEST_F(OwnAnswers, ATypoIsAskedAgainAndLaterBoxesAreAsked) {
  SendTheTransfer();
  const std::string steps = Lines(kFindTheTransfer) + "answer ok\nclick btnOk\nno\nclick btnOk\nno\n\n";
  const std::string mistake = "    typed ahead, not taken: the button ok: it has no button ok; its buttons: yes no; "
                              "answer it here\n  answer (a button, Enter for yes)> ";
  ShellRun piped = Quovan("--user approver 11", steps);
  EXPECT_EQ(piped.status, 0) << piped.output;
  EXPECT_EQ(Count(piped.output, mistake), 1u) << piped.output;
  EXPECT_EQ(Count(piped.output, "  answer (a button, Enter for yes)> no\n"), 2u) << piped.output;
  EXPECT_FALSE(Has(piped.output, "the run had stopped")) << piped.output;
  EXPECT_EQ(TransferState(), "AUT");

  PtyShell shell(machine_, {"--user", "approver", "11"});
  ASSERT_TRUE(shell.WaitFor("THKHandleFrm> "));
  shell.Type(Lines(kFindTheTransfer) + "answer ok\nclick btnOk\n");
  ASSERT_TRUE(shell.WaitFor(mistake));
  shell.Type("no\nclick btnOk\n");
  ASSERT_TRUE(shell.WaitFor("answer (a button, Enter for yes)> ", 2));
  shell.Type("no\n\n");
  EXPECT_EQ(shell.Wait(), 0) << shell.Screen();
  EXPECT_FALSE(Has(shell.Screen(), "the run had stopped")) << shell.Screen();
}

// Keys typed before a question was on the screen answer nothing: the
// pasted steps' blank line before the approval, the refusal and the
// cancellation, and the Enter typed with a path before the overwrite
// question, are dropped and said so; the question waits for a key typed
// after it, and names the button Enter would press.
TEST_F(OwnAnswers, AnEnterTypedAheadAnswersNoQuestion) {
  SendTheTransfer();
  const std::string dropped = "  typed before this question was shown, dropped unread (1 character): answer it now\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string button;
  } rows[] = {
      {"the approval", {"--user", "approver", "11"}, "btnOk"},
      {"the refusal", {"--user", "approver", "11"}, "btnRefuse"},
      {"the cancellation", {"12"}, "btnRefuse"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PtyShell shell(machine_, row.args);
    ASSERT_TRUE(shell.WaitFor("THKHandleFrm> "));
    shell.Type(Lines(kFindTheTransfer) + "click " + row.button + "\n\n");
    ASSERT_TRUE(shell.WaitFor(dropped + "  answer (a button, Enter for yes)> "));
    shell.Type("\x04");
    EXPECT_EQ(shell.Wait(), 5) << shell.Screen();
    EXPECT_FALSE(Has(shell.Screen(), "(default)")) << shell.Screen();
    EXPECT_EQ(TransferState(), "AUT");
  }

  const fs::path kept = root_ / "rates.txt";
  WriteAll(kept, "THE CLERK'S OWN FILE\n");
  PtyShell shell(machine_, {"8"});
  ASSERT_TRUE(shell.WaitFor("TFXRateQryFrm> "));
  shell.Type("advance 50\nclick btSave\n");
  ASSERT_TRUE(shell.WaitFor("Enter to cancel)> "));
  shell.Type(kept.string() + "\n\n");
  ASSERT_TRUE(shell.WaitFor(dropped + "  answer (a button, Enter for ok)> "));
  shell.Type("\x04");
  EXPECT_EQ(shell.Wait(), 5) << shell.Screen();
  EXPECT_EQ(ReadAll(kept), "THE CLERK'S OWN FILE\n");
}

// An "answer yes" typed in the remittance window answers none of the
// questions of the payee editor opened from it (through the payee search):
// on standard input the editor's close question is asked, and answered no
// there; in a script, which has no answer of the editor's own for it, it
// gets the choice that changes nothing and the run ends with status 4. The
// book keeps its payees either way.
TEST_F(OwnAnswers, AnAnswerOfAWindowAnswersNoWindowOpenedFromIt) {
  SaveTheBookTwice();
  const fs::path store = machine_ / "Data" / "localinfo.dat";
  const std::string book = ReadAll(store);
  const std::string question = U("收方信息已修改，是否保存？");
  ShellRun piped = Quovan("3",
                          "advance 50\nadvance 50\nanswer yes\ndblclick CrtSqnEd\nadvance 50\nclick EditBtn\n"
                          "advance 50\nselect lvRecvInfo 0\nclick btnDelete\n\nno\n\n\n\n\n");
  EXPECT_TRUE(Has(piped.output, question + "\n    buttons: yes no cancel\n  answer (a button, Enter for yes)> no\n"))
      << piped.output;
  EXPECT_TRUE(Has(piped.output, "the answer yes typed in the window TRemitFrm was not used")) << piped.output;
  EXPECT_TRUE(ReadAll(store) == book) << "the book was saved\n" << piped.output;

  ShellRun scripted = QuovanScript(
      "window TRemitFrm\n  advance 50\n  advance 50\n  answer yes\n  dblclick CrtSqnEd\n  click btExit\nend\n"
      "window TRecvInfoQryFrm\n  advance 50\n  click EditBtn\n  click CancelBtn\nend\n"
      "window TReceiveInfoEditFrm\n  advance 50\n  select lvRecvInfo 0\n  click btnDelete\n  click btnExit\nend\n",
      "3");
  EXPECT_EQ(scripted.status, 4) << scripted.output;
  EXPECT_TRUE(Has(scripted.output, "exit status 4: the script has no answer for the question \"" + question + "\""))
      << scripted.output;
  EXPECT_TRUE(ReadAll(store) == book) << "the book was saved\n" << scripted.output;
}

// A script with no answer for the approval's question approves nothing:
// the question gets no, the run stops there and ends with status 4 naming
// it.
TEST_F(OwnAnswers, AScriptWithNoAnswerForTheApprovalApprovesNothing) {
  SendTheTransfer();
  ShellRun run = QuovanScript(FindTheTransferThen("  click btnOk\n"), "--user approver 11");
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_TRUE(Has(run.output, kApprovalQuestion + "\n    buttons: yes no\n    -> no (the script has no answer for "
                                                  "this question: the choice that changes nothing; the run stops)\n"))
      << run.output;
  EXPECT_TRUE(Has(run.output, "\nexit status 4: the script has no answer for the question \"" + kApprovalQuestion +
                                  "\": it got the choice that changes nothing"))
      << run.output;
  EXPECT_FALSE(Has(run.output, "bank: NTGRTKST")) << run.output;
  EXPECT_EQ(TransferState(), "AUT");

  // A "box no" meant for the cancellation, taken by the payee editor's
  // question of an earlier command: named, and the cancellation, left
  // without an answer, cancels nothing.
  ShellRun two = QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n  select lvRecvInfo 0\n  click btnDelete\n"
                              "  click btnExit\nend\n" +
                                  FindTheTransferThen("  click btnRefuse\n") + "box no\n",
                              "6 12");
  EXPECT_EQ(two.status, 4) << two.output;
  EXPECT_TRUE(Has(two.output, " line 20: box no: taken by a question of command 6\n")) << two.output;
  EXPECT_FALSE(Has(two.output, "bank: NTCCLKST")) << two.output;
  EXPECT_EQ(TransferState(), "AUT");
}

// Ctrl-C at the password prompt: the shell ends by the signal, and the
// terminal echoes again.
TEST_F(OwnAnswers, CtrlCAtThePasswordPromptLeavesTheTerminalEchoing) {
  PtyShell shell(machine_, {"6"});
  ASSERT_TRUE(shell.WaitFor("TReceiveInfoEditFrm> "));
  shell.Type("advance 50\nclick btnSaveAs\n");
  ASSERT_TRUE(shell.WaitFor("file (PATH [TYPE], Enter to cancel)> "));
  shell.Type((root_ / "x.etxt").string() + "\n");
  ASSERT_TRUE(shell.WaitFor("password (Enter to cancel)> "));
  EXPECT_FALSE(shell.Echoes()) << "the password is read without echo";
  shell.Type("\x03");
  EXPECT_EQ(shell.Wait(), -SIGINT) << shell.Screen();
  EXPECT_TRUE(shell.Echoes());
  EXPECT_FALSE(fs::exists(root_ / "x.etxt"));
}

// Ctrl-Z at the password prompt, then fg: the echo is off again and the
// prompt is asked again; the password typed then is not shown, and is the
// one used.
TEST_F(OwnAnswers, CtrlZAtThePasswordPromptAsksAgainWithTheEchoOff) {
  const std::string prompt = "password (Enter to cancel)> ";
  PtyShell shell(machine_, {"6"});
  ASSERT_TRUE(shell.WaitFor("TReceiveInfoEditFrm> "));
  shell.Type("advance 50\nclick btnSaveAs\n");
  ASSERT_TRUE(shell.WaitFor("file (PATH [TYPE], Enter to cancel)> "));
  shell.Type((root_ / "z.etxt").string() + "\n");
  ASSERT_TRUE(shell.WaitFor(prompt));
  shell.Type("\x1A");
  ASSERT_TRUE(shell.ContinueOnceStopped(prompt, 2));
  ASSERT_TRUE(shell.WaitFor(prompt, 2));
  EXPECT_FALSE(shell.Echoes()) << "the password would show";
  shell.Type("Pw-2031\n");
  ASSERT_TRUE(shell.WaitFor("the same password again, to confirm (Enter to cancel)> "));
  EXPECT_FALSE(shell.Echoes());
  shell.Type("Pw-2031\n");
  ASSERT_TRUE(shell.WaitFor(U("收方信息已导出。")));
  shell.Type("\n\n");
  EXPECT_EQ(shell.Wait(), 0) << shell.Screen();
  EXPECT_FALSE(Has(shell.Screen(), "Pw-2031")) << shell.Screen();
  EXPECT_TRUE(shell.Echoes());
  EXPECT_TRUE(fs::exists(root_ / "z.etxt"));
}

// Enter with the focus on the send button sends, as a click does; a
// refusal of the window is told and counted as a click's would be.
TEST_F(OwnAnswers, EnterOnTheSendButtonSends) {
  const auto transfer = [](const std::string& hour, const std::string& then) {
    return "window TRemitFrm\n  advance 50\n  advance 50\n  type edRecAccount 60012345\n  click btAutoMake\n"
           "  type edRemAmount 2345.60\n  type panelRemit.redReceiverNameAddr CHAN TAI MAN\n  type edExpectDay " +
           Tomorrow() + "\n  type edExpectTime " + hour + "\n" + then + "  click btExit\nend\n";
  };
  // How many Tabs take the focus from the hour to the send button.
  std::string walk;
  for (int i = 0; i < 40; ++i) walk += "  key tab\n  picture\n";
  ShellRun walked = QuovanScript(transfer("10", walk), "--reset-bank 2");
  std::size_t tabs = 0, at = 0;
  for (std::size_t n = 1; (at = walked.output.find("window TRemitFrm now:", at)) != std::string::npos; ++n, ++at) {
    const std::size_t end = walked.output.find("window TRemitFrm now:", at + 1);
    const std::string picture = walked.output.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::size_t button = picture.find(" btOperation ");
    if (button != std::string::npos &&
        picture.substr(button, picture.find('\n', button) - button).find("(focused)") != std::string::npos) {
      tabs = n;
      break;
    }
  }
  ASSERT_GT(tabs, 0u) << walked.output;
  std::string enter;
  for (std::size_t i = 0; i < tabs; ++i) enter += "  key tab\n";
  enter += "  key enter\n";

  ShellRun sent = QuovanScript(transfer("10", enter), "--reset-bank 2");
  EXPECT_EQ(sent.status, 0) << sent.output;
  EXPECT_EQ(Count(sent.output, "bank: NTKSTOPR"), 1u) << sent.output;
  EXPECT_TRUE(Has(sent.output, "\nthe bank booked request 0000100005\n")) << sent.output;

  ShellRun refused = QuovanScript(transfer("0930", enter), "--reset-bank 2");
  EXPECT_EQ(refused.status, 6) << refused.output;
  EXPECT_TRUE(Has(refused.output, "\nexit status 6: the window TRemitFrm sent nothing at \"key enter\": it refused "
                                  "the instruction (the balloon at edExpectTime: "))
      << refused.output;
}

// The terminal's save dialog: a name ending in the enciphered type's
// extension is saved enciphered, or refused when given another type; it is
// never written as a plain workbook.
TEST_F(OwnAnswers, AnEncipheredNameIsNeverWrittenInTheClear) {
  const std::string password = "text Pw-2031\ntext Pw-2031\n";
  const struct {
    const char* name;
    std::string answer;  // to the save dialog, and after
    std::string written, told;
  } rows[] = {
      {"by its extension", "x.etxt\nPw-2031\nPw-2031\n", "x.etxt", U("收方信息已导出。")},
      {"with its type", "y.etxt 4\nPw-2031\nPw-2031\n", "y.etxt", U("收方信息已导出。")},
      {"another type", "z.etxt 1\n\n", "", "ends in the extension of type 4"},
      // What the password dialog cannot take is refused as typed, named,
      // and asked again.
      {"two entries that differ", "w.etxt\nPw-2031\nPw-2032\nPw-2031\nPw-2031\n", "w.etxt",
       "Refused = " + U("两次输入的密码不一致，请重新输入两次。")},
      {"an entry too long", "v.etxt\n123456789012345678901\nPw-2031\nPw-2031\n", "v.etxt",
       "Refused = " + U("密码超过20个字节（10个汉字），请输入较短的密码。")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot(row.written.empty() ? "refused" : row.written);
    std::string answer = row.answer;
    answer.replace(0, 0, (root_ / "").string());
    ShellRun run = Quovan("6", "advance 50\nclick btnSaveAs\n" + answer + "\n");
    EXPECT_TRUE(Has(run.output, row.told)) << run.output;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(root_))
      if (entry.path().filename().string().find(".etxt") != std::string::npos)
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, row.written.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.written});
    if (!row.written.empty()) {
      EXPECT_FALSE(ReadAll(root_ / row.written).starts_with("PK")) << "a workbook";
    }
  }
}

// The remittance's result box, which has only OK, answered "box yes": the
// run stops there. The new payee of the accepted instruction was saved
// before the box, as the run says, and nothing is written after it.
TEST_F(OwnAnswers, AWrongAnswerToTheResultBoxWritesNothingAfterIt) {
  const fs::path profile = ProfileAt(10, 30);
  const std::string args = "--profile '" + profile.string() + "' ";
  SaveTheBookTwice(args);
  const fs::path store = machine_ / "Data" / "localinfo.dat";
  const std::string before = ReadAll(store);
  ShellRun run = QuovanScript(
      "window TRemitFrm\n  advance 50\n  advance 50\n  type edRecAccount 012-1\n"
      "  choose panelRemit.cbxRecBank BANK OF CHINA (HONG KONG) LIMITED\n  click btAutoMake\n"
      "  type edRemAmount 1000\n  type panelRemit.redReceiverNameAddr NEW PAYEE LTD\n  click btOperation\n"
      "  click btExit\nend\nbox yes\n",
      args + "5");
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_EQ(Count(run.output, "bank: NTKSTOPR -> 0"), 1u) << run.output;
  EXPECT_TRUE(Has(run.output, "the script's answer refused: it has no button yes; its buttons: ok")) << run.output;
  EXPECT_TRUE(Has(run.output, "the payee book (localinfo.dat and its backup info-bak.einf): saved before the run "
                              "stopped; nothing written since\n"))
      << run.output;
  const std::string after = ReadAll(store);
  EXPECT_NE(after, before);
  ShellRun book = QuovanScript(kReadPayeeBook, args + "6");
  EXPECT_TRUE(Has(book.output, "NEW PAYEE LTD")) << book.output;
}

// Another shell saves the payee book while this run waits: this run, which
// saved nothing, says so when its input ends.
TEST_F(OwnAnswers, TheClosingLineSaysOnlyWhatThisRunWrote) {
  SaveTheBookTwice();
  PtyShell shell(machine_, {"6"});
  ASSERT_TRUE(shell.WaitFor("TReceiveInfoEditFrm> "));
  ShellRun other =
      QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n", "6");
  ASSERT_EQ(other.status, 0) << other.output;
  shell.Type("\x04");
  EXPECT_EQ(shell.Wait(), 5) << shell.Screen();
  EXPECT_TRUE(Has(shell.Screen(), "the payee book (localinfo.dat and its backup info-bak.einf): not saved by this run "
                                  "before it stopped; nothing written since\n"))
      << shell.Screen();
}

// A window whose steps ran out closes as cancelled: its close question gets
// no, whatever answer the script has left, and the book stays as it was.
TEST_F(OwnAnswers, AWindowWhoseStepsRanOutSavesNothing) {
  SaveTheBookTwice();
  const fs::path store = machine_ / "Data" / "localinfo.dat";
  const std::string before = ReadAll(store);
  ShellRun run = QuovanScript(
      "window TReceiveInfoEditFrm\n  advance 50\n  select lvRecvInfo 0\n  click btnDelete\nend\nbox yes\n", "6");
  EXPECT_TRUE(Has(run.output, U("收方信息已修改，是否保存？") +
                                  "\n    buttons: yes no cancel\n    -> cancel (its window was closed as cancelled: the "
                                  "choice that changes nothing)\n"))
      << run.output;
  EXPECT_FALSE(Has(run.output, U("收方信息已保存。"))) << run.output;
  EXPECT_TRUE(ReadAll(store) == before) << "the store was written";
  EXPECT_TRUE(Has(run.output, "box yes")) << "the answer is named as not used\n" << run.output;
}

// What each run did, by its exit status and its closing line.
TEST_F(OwnAnswers, TheExitStatusSaysWhatTheRunDid) {
  const fs::path files = root_;
  WriteAll(files / "wrong.txt", "NOT,A,PAYEE,FILE\r\n1,2,3,4\r\n");
  const auto transfer = [](const std::string& amount, const std::string& hour) {
    return "window TRemitFrm\n  advance 50\n  advance 50\n  type edRecAccount 60012345\n  click btAutoMake\n"
           "  type edRemAmount " +
           amount + "\n  type panelRemit.redReceiverNameAddr CHAN TAI MAN\n  type edExpectDay " + Tomorrow() +
           "\n  type edExpectTime " + hour + "\n  click btOperation\n  click btExit\nend\n";
  };
  const struct {
    const char* name;
    std::string script, args;
    int status;
    std::string told;  // the closing line, after "exit status N: "
  } rows[] = {
      {"sent", transfer("2345.60", "10"), "2", 0, "the bank booked request 0000100005"},
      {"refused by the bank", transfer("99999999.00", "10"), "2", 7,
       "the bank booked no request for an instruction (NTKSTOPR): "},
      {"refused by a balloon: 0930", transfer("100", "0930"), "2", 6,
       "the window TRemitFrm sent nothing at \"click btOperation\": it refused the instruction (the balloon at "
       "edExpectTime: "},
      {"refused by a balloon: 18", transfer("100", "18"), "2", 6,
       "the window TRemitFrm sent nothing at \"click btOperation\": it refused the instruction (the balloon at "
       "edExpectTime: "},
      {"refused for its hour, then corrected and sent",
       transfer("2345.60", "0930").replace(transfer("2345.60", "0930").find("  click btExit"), 0,
                                           "  type edExpectTime 10\n  click btOperation\n"),
       "2", 0, "the bank booked request 0000100005"},
      {"an unknown command number", "", "99", 2, "command 99: no such command"},
      {"a failed import",
       "window TReceiveInfoEditFrm\n  advance 50\n  click btnOpen\n  click btnExit\nend\nfile " +
           (files / "wrong.txt").string() + "\n",
       "6", 8, "the import of " + (files / "wrong.txt").string() + " failed: "},
      {"a cancelled export",
       "window TReceiveInfoEditFrm\n  advance 50\n  click btnSaveAs\n  click btnExit\nend\nfile " +
           (files / "one.etxt").string() + "\ntext Pw-2031\n",
       "6", 8, "the export of " + (files / "one.etxt").string() + " was cancelled: its InputPassword dialog got no text"},
      {"two passwords that differ, and no third",
       "window TReceiveInfoEditFrm\n  advance 50\n  click btnSaveAs\n  click btnExit\nend\nfile " +
           (files / "two.etxt").string() + "\ntext Pw-2031\ntext Pw-2032\n",
       "6", 8, "the export of " + (files / "two.etxt").string() + " was cancelled: its InputPassword dialog got no text"},
      {"a bank query answered E03", "", "--bank-query NTKSTOPR", 9,
       "--bank-query NTKSTOPR: the bank answered RETCOD E03 ("},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot("status-" + std::to_string(index++));
    ShellRun run = row.script.empty() ? Quovan("--reset-bank " + row.args)
                                      : QuovanScript(row.script, "--reset-bank " + row.args);
    EXPECT_EQ(run.status, row.status) << run.output;
    if (row.status == 0) {
      EXPECT_FALSE(Has(run.output, "exit status")) << run.output;
      EXPECT_TRUE(Has(run.output, "\n" + row.told + "\n")) << run.output;
    } else {
      EXPECT_TRUE(Has(run.output, "\nexit status " + std::to_string(row.status) + ": " + row.told)) << run.output;
    }
  }
  EXPECT_FALSE(fs::exists(files / "one.etxt"));
  EXPECT_FALSE(fs::exists(files / "two.etxt"));
}

// A decision the bank did not book ends as a refused instruction does; one
// it booked is named.
TEST_F(OwnAnswers, TheStatusOfADecisionIsWhatTheBankBooked) {
  SendTheTransfer();
  const std::string approve = FindTheTransferThen("  answer yes\n  click btnOk\n");
  ShellRun refused = QuovanScript(approve, "--user approver --fail-next NTGRTKST:refusal 11");
  EXPECT_EQ(refused.status, 7) << refused.output;
  EXPECT_TRUE(Has(refused.output, "\nexit status 7: the bank booked no request for an approval (NTGRTKST): "))
      << refused.output;
  EXPECT_EQ(TransferState(), "AUT");

  ShellRun booked = QuovanScript(approve, "--user approver 11");
  EXPECT_EQ(booked.status, 0) << booked.output;
  EXPECT_TRUE(Has(booked.output, "\nthe bank booked request 0000100005 (an approval, NTGRTKST)\n")) << booked.output;
}

// A control character in a script, a command word, --machine or
// --bank-query is refused, or shown escaped: never printed raw, never sent.
TEST_F(OwnAnswers, AControlCharacterNeverReachesTheTerminalRaw) {
  const std::string csi = "\xC2\x9B", esc = "\x1B";
  const struct {
    const char* name;
    std::string script, args, input;
    int status;
    std::string told;
  } rows[] = {
      {"C1 in a script", "window TFXRateQryFrm\n  advance 50\n  read lv" + csi + "2J\nend\n", "8", "", 2,
       "line 3: the control character U+009B (an 8-bit terminal's escape), which no step takes"},
      {"C1 in a script's file answer", "file /tmp/a" + csi + "2J\n", "8", "", 2, "line 1: the control character U+009B"},
      {"ESC in a command word", "", "'" + esc + "[2J'", "", 2, "no such command (it holds the control character U+001B)"},
      {"ESC in a command word at the prompt", "", "-i", esc + "[2J\n", 2,
       "\"\\x1B[2J\": no such command (a command is a whole number"},
      {"ESC in --machine", "", "--machine 'm" + esc + "[2J' 14", "", 2,
       "--machine \"m\\x1B[2J\": it holds the control character U+001B"},
      {"ESC in --bank-query", "", "--bank-query 'NTINTRAT:NTINTRATX.CCYNBR=2" + esc + "[2J'", "", 2,
       "it holds the control character U+001B; nothing was run"},
      {"C1 in a file typed in the save dialog", "", "6", "advance 50\nclick btnSaveAs\nROOT/a" + csi + "2J.txt\n\n\n", 0,
       "/a\\u009B2J.txt"},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot("control-" + std::to_string(index++));
    std::string input = row.input;
    if (const size_t at = input.find("ROOT"); at != std::string::npos) input.replace(at, 4, root_.string());
    ShellRun run = row.script.empty() ? Quovan(row.args, input) : QuovanScript(row.script, row.args);
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_TRUE(Has(run.output, row.told)) << run.output;
    EXPECT_FALSE(Has(run.output, esc)) << run.output;
    EXPECT_FALSE(Has(run.output, csi)) << run.output;
    EXPECT_FALSE(Has(run.output, "bank query NTINTRAT")) << run.output;
  }
}

}  // namespace
