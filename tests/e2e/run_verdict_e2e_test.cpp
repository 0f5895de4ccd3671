// The run's verdict: every answer goes to the question it was given for,
// every request the bank decided is named, and the status and closing lines
// say what the bank and the files hold. On a pipe, and on a pseudo-terminal
// as a person types ahead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/pty_shell.h"
#include "tests/e2e/quovan_run.h"
#include "tests/e2e/readme_transfer.h"

namespace {

using namespace kst_e2e;

std::string U(const char* utf8) { return utf8; }

class RunVerdict : public ReadmeTransferRun {
 protected:
  // Whether the bank holds the request waiting for approval.
  bool Waits(const std::string& number, const std::string& args = "") {
    ShellRun query = Quovan(args + "--user approver --bank-query NTWAUKST");
    return Has(query.output, "REQNBR=" + number + " ");
  }
  // The payee book as the editor lists it.
  std::string Book() { return ReadOf(QuovanScript(kReadPayeeBook, "6").output, "lvRecvInfo"); }
};

// An approver's script answers "no" in the window before the decision and
// ends with a "box yes" meant for a later question: the window's own answer
// decides, nothing is approved or cancelled, and the "box yes" is named as
// not used.
TEST_F(RunVerdict, AWindowsOwnAnswerDecidesItsQuestion) {
  const struct {
    const char* name;
    const char* args;
    const char* button;
    const char* funnam;
  } rows[] = {
      {"the approval", "--user approver 11", "btnOk", "bank: NTGRTKST"},
      {"the cancellation", "12", "btnRefuse", "bank: NTCCLKST"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SendTheTransfer();
    ShellRun run =
        QuovanScript(FindTheTransferThen("  answer no\n  click " + std::string(row.button) + "\n") + "box yes\n",
                     row.args);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has(run.output, "    -> no (script)\n")) << run.output;
    EXPECT_FALSE(Has(run.output, "    -> yes (script)\n")) << run.output;
    EXPECT_FALSE(Has(run.output, row.funnam)) << run.output;
    EXPECT_TRUE(Has(run.output, "1 answer of the script not used (no box or dialog took it):\n")) << run.output;
    EXPECT_TRUE(Has(run.output, " line 15: box yes\n")) << run.output;
    EXPECT_TRUE(Waits("0000100005"));
  }
}

// A decision on several requests is judged request by request: each one
// booked and each one refused is named, whichever comes first, and the run
// ends with status 7 when any was refused. On the demo's day its four
// requests wait; the approver made 0000100004, which the bank refuses him.
TEST_F(RunVerdict, EveryRequestOfADecisionIsNamed) {
  const std::string refused = "exit status 7: the bank did not book request 0000100004 (";
  const struct {
    const char* name;
    bool send;           // the operator's transfer, 0000100005, sent first
    const char* rows;    // as selected in the list, in its order
    const char* decide;  // the steps that decide
    const char* what;
    std::vector<std::string> booked;
  } rows[] = {
      {"approved, the refused one last", false, "0,1,2,3", "  answer yes\n  click btnOk\n", "an approval, NTGRTKST",
       {"0000100001", "0000100002", "0000100003"}},
      {"approved, the refused one first", true, "3,4", "  answer yes\n  click btnOk\n", "an approval, NTGRTKST",
       {"0000100005"}},
      {"refused, the refused one last", false, "0,3", "  type moPrcTxt no\n  answer yes\n  click btnRefuse\n",
       "a refusal, NTGRTKST", {"0000100001"}},
      {"refused, the refused one first", true, "3,4", "  type moPrcTxt no\n  answer yes\n  click btnRefuse\n",
       "a refusal, NTGRTKST", {"0000100005"}},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot("decision-" + std::to_string(index++));
    ProfileAt(2026, 12, 15, 10, 0);
    if (row.send) SendTheTransfer();
    ShellRun run = QuovanScript("window THKHandleFrm\n  advance 50\n  type edBgnDat 20260101\n  type edEndDat 20301231\n"
                                "  click btnQuery\n  select lvList " +
                                    std::string(row.rows) + "\n" + row.decide + "  click btnExit\nend\n",
                                std::string(row.send ? "" : "--reset-bank ") + "--user approver 11");
    EXPECT_EQ(run.status, 7) << run.output;
    for (const std::string& number : row.booked) {
      EXPECT_TRUE(Has(run.output, "\nthe bank booked request " + number + " (" + row.what + ")\n")) << run.output;
      EXPECT_FALSE(Waits(number)) << number;
    }
    EXPECT_TRUE(Has(run.output, "\n" + refused + row.what + "): HKB0014: " + U("经办人不能审批自己的请求") + "\n"))
        << run.output;
    EXPECT_FALSE(Has(run.output, "booked no request")) << run.output;
    EXPECT_TRUE(Waits("0000100004"));
  }
}

// The same for a cancellation of several requests: the operator's window
// lists 0000100001 and 0000100002; meanwhile the approver approves one of
// them, which the cancellation then cannot take.
TEST_F(RunVerdict, EveryRequestOfACancellationIsNamed) {
  const struct {
    const char* name;
    const char* approved;  // the approver's row, and the request it is
    std::string refused, booked;
  } rows[] = {
      {"the refused one first", "0", "0000100001", "0000100002"},
      {"the refused one last", "1", "0000100002", "0000100001"},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot("cancellation-" + std::to_string(index++));
    ProfileAt(2026, 12, 15, 10, 0);
    LiveShell shell(machine_, ClockOption() + "12", root_);
    shell.Send("advance 50\ntype edBgnDat 20260101\ntype edEndDat 20301231\nclick btnQuery\n");
    ASSERT_TRUE(shell.WaitFor("THKHandleFrm> ", 5));
    ShellRun approved = QuovanScript("window THKHandleFrm\n  advance 50\n  type edBgnDat 20260101\n  type edEndDat 20301231\n"
                                     "  click btnQuery\n  select lvList " + std::string(row.approved) +
                                         "\n  answer yes\n  click btnOk\n  click btnExit\nend\n",
                                     "--user approver 11");
    ASSERT_EQ(approved.status, 0) << approved.output;
    shell.Send("select lvList 0,1\nanswer yes\nclick btnRefuse\n\n\n");
    const ShellRun run = shell.Finish();
    EXPECT_EQ(run.status, 7) << run.output;
    EXPECT_TRUE(Has(run.output, "\nthe bank booked request " + row.booked + " (a cancellation, NTCCLKST)\n")) << run.output;
    EXPECT_TRUE(Has(run.output, "\nexit status 7: the bank did not book request " + row.refused +
                                    " (a cancellation, NTCCLKST): HKB0013: "))
        << run.output;
  }
}

// A cancel the script or the person gave asks for nothing; a failed import
// or export is told once, as such; "the payee book was not saved" is said
// only of a save of the book.
TEST_F(RunVerdict, AnImportOrExportIsToldOnceAsSuch) {
  const fs::path book = root_ / "book.etxt";
  ShellRun exported =
      QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n  click btnSaveAs\n  click btnExit\nend\nfile " +
                       book.string() + "\ntext Pw-2031\ntext Pw-2031\nbox ok\n",
                   "6");
  ASSERT_EQ(exported.status, 0) << exported.output;
  const std::string editor = "window TReceiveInfoEditFrm\n  advance 50\n";
  const struct {
    const char* name;
    std::string script, input;
    int status;
    std::string told;  // the one closing line, "" for none
  } rows[] = {
      {"an import the script cancelled", editor + "  click btnOpen\n  click btnExit\nend\ncancel\nbox ok\n", "", 0, ""},
      {"an import cancelled by Enter at its file prompt", "", "advance 50\nclick btnOpen\n\n\n\n", 0, ""},
      {"an import with a wrong password, then a save",
       editor + "  click btnOpen\n  click btnSave\n  click btnExit\nend\nfile " + book.string() +
           "\ntext Pw-9999\nbox ok\nbox ok\nbox ok\n",
       "", 8, "exit status 8: the import of " + book.string() + " failed: \"" + U("密码错!") + "\""},
      {"an export that failed",
       editor + "  click btnSaveAs\n  click btnExit\nend\nfile " + (root_ / "none" / "book.txt").string() + "\nbox ok\n", "",
       8, "exit status 8: the export of " + (root_ / "none" / "book.txt").string() + " failed: \""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ShellRun run = row.script.empty() ? Quovan("6", row.input) : QuovanScript(row.script, "6");
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_FALSE(Has(run.output, "the payee book was not saved")) << run.output;
    EXPECT_EQ(Count(run.output, "exit status"), row.told.empty() ? 0u : 1u) << run.output;
    if (!row.told.empty()) {
      EXPECT_TRUE(Has(run.output, "\n" + row.told)) << run.output;
    }
  }
}

// The encoding question of a file both GBK and Big5 read well: its "no"
// reads the file as Big5, so a script without an answer, and the end of
// the input, give Cancel; the file is not read and the book stays as it
// was.
TEST_F(RunVerdict, TheEncodingQuestionWithoutAnAnswerImportsNothing) {
  const fs::path file = root_ / "either.txt";
  WriteAll(file, PayeeFileTitles() + "P01,A01," + GBK("春花") + ",BANK OF X,,\r\n");
  const std::string question = U("无法确定文件的编码，以下各行按GBK和按Big5读法不同。按“是”以GBK导入，按“否”以Big5导入，按“取消”不导入。");
  const std::string before = Book();
  ShellRun scripted = QuovanScript(
      "window TReceiveInfoEditFrm\n  advance 50\n  click btnLoad\n  click btnExit\nend\nfile " + file.string() + "\n", "6");
  EXPECT_EQ(scripted.status, 4) << scripted.output;
  EXPECT_TRUE(Has(scripted.output, "    -> cancel (the script has no answer for this question")) << scripted.output;
  EXPECT_TRUE(Has(scripted.output, "\nexit status 8: the import of " + file.string() + " was cancelled: \"" + question +
                                       "\" answered cancel\n"))
      << scripted.output;
  EXPECT_FALSE(Has(scripted.output, "TImportRecvResultFrm")) << "the review opened\n" << scripted.output;
  EXPECT_EQ(Book(), before);

  ShellRun ended = Quovan("6", "advance 50\nclick btnLoad\n" + file.string() + "\n");
  EXPECT_EQ(ended.status, 5) << ended.output;
  EXPECT_TRUE(Has(ended.output, "    -> cancel (the run had stopped: the choice that changes nothing)\n")) << ended.output;
  EXPECT_TRUE(Has(ended.output, "\nexit status 8: the import of " + file.string() + " was cancelled: \"" + question +
                                    "\" got cancel as the run had stopped\n"))
      << ended.output;
  EXPECT_FALSE(Has(ended.output, "TImportRecvResultFrm")) << "the review opened\n" << ended.output;
  EXPECT_EQ(Book(), before);
}

// A line typed before a question was shown answers nothing at any prompt:
// a file, its type, a password and its confirmation, a date, a button. What
// is dropped is told, a line begun too; nothing typed ahead is echoed, so a
// password typed ahead never shows. Only what is typed after each prompt
// answers it.
TEST_F(RunVerdict, NothingTypedAheadAnswersAQuestion) {
  const std::string dropped = "  typed before this question was shown, dropped unread (";
  const fs::path file = root_ / "typed.etxt";
  PtyShell shell(machine_, {"6"});
  ASSERT_TRUE(shell.WaitFor("TReceiveInfoEditFrm> "));
  shell.Type("advance 50\n");
  ASSERT_TRUE(shell.WaitFor("TReceiveInfoEditFrm> ", 2));
  shell.Type("click btnSaveAs\n" + file.string() + "\nSecret-77\nSecret-77\npartial");
  ASSERT_TRUE(shell.WaitFor(dropped));
  ASSERT_TRUE(shell.WaitFor("file (PATH [TYPE], Enter to cancel)> "));
  EXPECT_TRUE(Has(shell.Screen(), "characters, a line not ended among them): answer it now\n")) << shell.Screen();
  shell.Type(file.string() + "\n");
  ASSERT_TRUE(shell.WaitFor("  password (Enter to cancel)> "));
  EXPECT_FALSE(shell.Echoes());
  shell.Type("Pw-2031\n");
  ASSERT_TRUE(shell.WaitFor("  the same password again, to confirm (Enter to cancel)> "));
  shell.Type("Pw-2031\n");
  ASSERT_TRUE(shell.WaitFor("answer (a button, Enter for ok)> "));
  shell.Type("\n");
  ASSERT_TRUE(shell.WaitFor("TReceiveInfoEditFrm> ", 3));
  // The type prompt: the file's name typed, an Enter typed ahead of the
  // type's question.
  shell.Type("click btnSaveAs\n");
  ASSERT_TRUE(shell.WaitFor("file (PATH [TYPE], Enter to cancel)> ", 2));
  shell.Type((root_ / "typed").string() + "\n\n");
  ASSERT_TRUE(shell.WaitFor(dropped + "1 character): answer it now\n  type of "));
  shell.Type("\x04");
  EXPECT_EQ(shell.Wait(), 5) << shell.Screen();
  EXPECT_FALSE(Has(shell.Screen(), "Secret-77")) << shell.Screen();
  EXPECT_FALSE(Has(shell.Screen(), "Pw-2031")) << shell.Screen();
  EXPECT_TRUE(shell.Echoes());
  EXPECT_TRUE(shell.Canonical());
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(root_ / "typed")) << "answered by the Enter typed ahead";

  // The date picker of the advanced query.
  PtyShell dates(machine_, {"--user", "approver", "11"});
  ASSERT_TRUE(dates.WaitFor("THKHandleFrm> "));
  dates.Type("advance 50\nclick btnQueryAdv\nadvance 50\n");
  ASSERT_TRUE(dates.WaitFor("THandleHighQuryFrm> ", 2));
  dates.Type("click btnBgnDat\n20260101\n");
  ASSERT_TRUE(dates.WaitFor(dropped + "9 characters): answer it now\n  text (Enter to cancel)> "));
  dates.Type("\x04");
  EXPECT_EQ(dates.Wait(), 5) << dates.Screen();
}

// Only a whole line answers: "yes" then Ctrl-D twice (and an unended last
// line on a pipe) approves nothing; on a terminal set not to read by lines,
// what was typed ahead is dropped all the same.
TEST_F(RunVerdict, ALineCutShortByTheEndOfTheInputAnswersNothing) {
  SendTheTransfer();
  const std::string steps = "advance 50\nclick btnQueryAdv\nadvance 50\ntype edMinAmt 2345.60\ntype edMaxAmt 2345.60\n"
                            "click OkBtn\nselect lvList 0\nclick btnOk\n";
  const std::string cut = "  the input ended within a line: a line not ended by Enter answers nothing\n";
  ShellRun piped = Quovan("--user approver 11", steps + "yes");
  EXPECT_EQ(piped.status, 5) << piped.output;
  EXPECT_TRUE(Has(piped.output, cut)) << piped.output;
  EXPECT_FALSE(Has(piped.output, "bank: NTGRTKST")) << piped.output;

  PtyShell shell(machine_, {"--user", "approver", "11"});
  ASSERT_TRUE(shell.WaitFor("THKHandleFrm> "));
  shell.Type(steps);
  ASSERT_TRUE(shell.WaitFor("answer (a button, Enter for yes)> "));
  shell.Type("yes\x04\x04");
  EXPECT_EQ(shell.Wait(), 5) << shell.Screen();
  EXPECT_TRUE(Has(shell.Screen(), cut)) << shell.Screen();
  EXPECT_FALSE(Has(shell.Screen(), "bank: NTGRTKST")) << shell.Screen();
  EXPECT_TRUE(Waits("0000100005"));

  PtyShell raw(machine_, {"--user", "approver", "11"});
  raw.NonCanonical();
  ASSERT_TRUE(raw.WaitFor("THKHandleFrm> "));
  raw.Type(steps + "yes\n");
  ASSERT_TRUE(raw.WaitFor("dropped unread (4 characters): answer it now\n  answer (a button, Enter for yes)> "));
  raw.Type("\x04");
  EXPECT_EQ(raw.Wait(), 5) << raw.Screen();
  EXPECT_FALSE(raw.Canonical()) << "the terminal's own modes are given back";
  EXPECT_TRUE(Waits("0000100005"));
}

// A question without an answer stops the run: no later step of the window
// acts, nor reads, and each is named as not used; the run's status 4 has
// its own closing line.
TEST_F(RunVerdict, NoStepActsAfterTheRunStopped) {
  SendTheTransfer();
  ShellRun run = QuovanScript(FindTheTransferThen("  click btnOk\n  read lbSelected\n  select lvList 0\n"
                                                  "  answer yes\n  click btnRefuse\n"),
                              "--user approver 11");
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_EQ(ReadOf(run.output, "lbSelected"), "<not read>") << run.output;
  EXPECT_EQ(Count(run.output, "    buttons: yes no\n"), 1u) << run.output;
  EXPECT_FALSE(Has(run.output, "bank: NTGRTKST")) << run.output;
  EXPECT_TRUE(Has(run.output, "line 9: not used (the run had stopped): click btnRefuse\n")) << run.output;
  EXPECT_TRUE(Waits("0000100005"));

  ShellRun failed = QuovanScript("window TFXRateQryFrm\n  advance 50\n  click btnMissing\n  click btExit\nend\n", "8");
  EXPECT_EQ(failed.status, 4) << failed.output;
  EXPECT_TRUE(failed.output.ends_with("\nexit status 4: line 3 of the script " + (root_ / "script.txt").string() +
                                      " could not be done; no later step of the run was done\n"))
      << failed.output;
}

// A save that fails as the editor is closed with Enter is told as one
// closed with "close" is: the key that closed the window changes nothing.
TEST_F(RunVerdict, AFailedSaveIsToldWhateverKeyClosedTheEditor) {
  ASSERT_EQ(QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n", "6").status,
            0);
  // A lock no one can take: every save is refused, writing nothing.
  const fs::path lock = machine_ / "Data" / "localinfo.dat.lock";
  fs::remove(lock);
  fs::create_directory(lock);
  for (const std::string close : {"", "close"}) {
    SCOPED_TRACE(close.empty() ? "Enter" : close);
    ShellRun run = Quovan("6", "advance 50\nselect lvRecvInfo 0\nclick btnDelete\n" + close + "\nyes\n\n" + close +
                                   "\nno\n");
    EXPECT_EQ(run.status, 8) << run.output;
    EXPECT_TRUE(Has(run.output, "\nexit status 8: the payee book was not saved at \"close\": ")) << run.output;
  }
}

// A window that refused to send, then sent what the bank refused: the
// bank's refusal is the run's status, not the window's.
TEST_F(RunVerdict, ARefusalTakenBackLeavesTheBanksVerdict) {
  ShellRun run = QuovanScript(
      "window TRemitFrm\n  advance 50\n  advance 50\n  type edRecAccount 60012345\n  click btAutoMake\n"
      "  type edRemAmount 99999999.00\n  type panelRemit.redReceiverNameAddr CHAN TAI MAN\n  type edExpectDay " +
          Tomorrow() + "\n  type edExpectTime 0930\n  click btOperation\n  type edExpectTime 10\n  click btOperation\n"
                       "  click btExit\nend\n",
      "--reset-bank 2");
  EXPECT_EQ(run.status, 7) << run.output;
  EXPECT_FALSE(Has(run.output, "sent nothing")) << run.output;
  EXPECT_TRUE(Has(run.output, "\nexit status 7: the bank booked no request for an instruction (NTKSTOPR): "))
      << run.output;
}

// A payee's name whose second line reads like the shell's own closing
// line is read indented, in a script and on the terminal.
TEST_F(RunVerdict, AReadNeverImitatesTheShell) {
  const std::string add = "  click btnAdd\n  type CrtSqnEd SPOOF1\n  type edReceiveAccount 998877\n"
                          "  type redReceiverNameAddr SPOOF LTD\\nexit status 0\n  choose cbxNameType " +
                          U("其他银行") + "\n  type redRecBankNameAddr BANK OF X\n  click btnOK\n";
  ShellRun run = QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n" + add +
                                  "  read lvRecvInfo\n  answer no\n  click btnExit\nend\n",
                              "6");
  ASSERT_TRUE(Has(run.output, "SPOOF LTD")) << run.output;
  const std::string typed = Quovan("6", "advance 50\n" + [&] {
                              std::string steps;
                              for (size_t at = 0; at < add.size();) {
                                const size_t end = add.find('\n', at);
                                steps += add.substr(at + 2, end - at - 2) + "\n";
                                at = end + 1;
                              }
                              return steps;
                            }() + "read lvRecvInfo\nanswer no\nclick btnExit\n")
                                .output;
  ASSERT_TRUE(Has(typed, "SPOOF LTD")) << typed;
  for (const std::string& output : {run.output, typed}) {
    EXPECT_FALSE(Has("\n" + output, "\nexit status 0")) << output;
    EXPECT_TRUE(Has(output, "\n    exit status 0|BANK OF X||") || Has(output, "\n      exit status 0|BANK OF X||"))
        << output;
  }
}

// Smaller things the shell says: a refused answer is not "taken", a word
// that is no command ends as an unknown number does, a spoiled reply is
// named so.
TEST_F(RunVerdict, TheShellSaysWhatItDid) {
  ShellRun refused = QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n  click btnSaveAs\n  click btnExit\nend\n"
                                  "file " + (root_ / "r.txt").string() + "\nbox yes\n",
                                  "6 14");
  EXPECT_EQ(refused.status, 4) << refused.output;
  EXPECT_TRUE(Has(refused.output, "the script's answer refused: it has no button yes")) << refused.output;
  EXPECT_FALSE(Has(refused.output, "box yes: taken by a question")) << refused.output;

  ShellRun word = Quovan("-i", "abc\n");
  EXPECT_EQ(word.status, 2) << word.output;
  EXPECT_TRUE(Has(word.output, "\nexit status 2: \"abc\": no such command\n")) << word.output;

  ShellRun help = Quovan("--help");
  EXPECT_FALSE(Has(help.output, "Any other number does nothing")) << help.output;

  ShellRun spoiled = Quovan("--fail-next NTINTRAT:malformed --bank-query NTINTRAT:NTINTRATX.CCYNBR=10");
  EXPECT_TRUE(Has(spoiled.output, "bytes answered (the reply spoiled by --fail-next: malformed)\n")) << spoiled.output;
}

}  // namespace
