// What a script may say and what the shell makes of it: a step that cannot
// be done stops the whole run, blocks of one class serve its windows in
// order, and what a script names that never happens is named by its line.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

// Each text found in the output after the one before it; the first that is
// not, with the output.
::testing::AssertionResult InOrder(const std::string& output, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& text : texts) {
    const size_t next = output.find(text, at);
    if (next == std::string::npos)
      return ::testing::AssertionFailure() << "not found in order: " << text << "\n" << output;
    at = next + text.size();
  }
  return ::testing::AssertionSuccess();
}

// The README's transfer, then its approval with two mistakes a new user
// makes: every waiting request listed first, and a control the advanced
// query does not have. The dialog's step cannot be done; no later step of
// the run is done, the approval window's neither, so no request is
// approved: both the first listed and the one the script meant still wait.
TEST_F(QuovanRun, AStepThatCannotBeDoneInADialogStopsEveryWindowOfTheRun) {
  // The demo's day: its requests still wait (one waiting past its expected
  // day expires).
  const std::string day = "--profile '" + ProfileAt(2026, 12, 15, 10, 0).string() + "' ";
  const std::string send =
      "window TRemitFrm\n  advance 50\n  advance 50\n  type edRecAccount 60012345\n  click btAutoMake\n"
      "  type edRemAmount 2345.60\n  type panelRemit.redReceiverNameAddr CHAN TAI MAN\n"
      "  type edExpectDay " +
      Tomorrow() + "\n  type edExpectTime 10\n  click btOperation\n  click btExit\nend\n";
  ShellRun sent = QuovanScript(send, day + "--reset-bank 2");
  ASSERT_EQ(sent.status, 0) << sent.output;
  ASSERT_TRUE(ShowsLine(sent.output, Utf8(GBK("交易提交成功:等待审批(演示经办)")))) << sent.output;

  const std::string file = (root_ / "script.txt").string();
  ShellRun run = QuovanScript(
      "window THKHandleFrm\n"              // 1
      "  advance 50\n"                     // 2
      "  click btnQuery\n"                 // 3
      "  click btnQueryAdv\n"              // 4
      "  select lvList 0\n"                // 5
      "  read redDetail\n"                 // 6
      "  type moPrcTxt invoice checked\n"  // 7
      "  answer yes\n"                     // 8
      "  click btnOk\n"                    // 9
      "  click btnExit\n"                  // 10
      "end\n"                              // 11
      "window THandleHighQuryFrm\n"        // 12
      "  advance 50\n"                     // 13
      "  type edMinAmount 2345.60\n"       // 14
      "  type edMaxAmt 2345.60\n"          // 15
      "  click OkBtn\n"                    // 16
      "end\n",
      day + "--user approver 11");
  EXPECT_EQ(run.status, 4) << run.output;
  const std::string at = "window script: " + file + " line ";
  const std::string why = ": not used (line 14 could not be done): ";
  EXPECT_TRUE(InOrder(
      run.output,
      {"window THandleHighQuryFrm opened:",
       at + "14: cannot be done: type edMinAmount 2345.60: the window THandleHighQuryFrm has no "
            "edMinAmount\n",
       at + "15" + why + "type edMaxAmt 2345.60\n", at + "16" + why + "click OkBtn\n",
       "window script: the window THandleHighQuryFrm is closed as cancelled\n", at + "5" + why + "select lvList 0\n",
       at + "6" + why + "read redDetail\n", at + "7" + why + "type moPrcTxt invoice checked\n",
       at + "8" + why + "answer yes\n", at + "9" + why + "click btnOk\n", at + "10" + why + "click btnExit\n",
       "window script: the window THKHandleFrm is closed as cancelled\n", "  -> 0\n",
       "script: " + file +
           ": 1 step could not be done (line 14, told above); no later step "
           "of the run was done\n"}));
  EXPECT_FALSE(Has(run.output, "bank: NTGRTKST")) << run.output;
  EXPECT_FALSE(Has(run.output, "[question box]")) << run.output;
  EXPECT_FALSE(Has(run.output, "read redDetail:")) << run.output;

  // The ledger: both still wait for a decision.
  ShellRun waiting = Quovan(day + "--user approver --bank-query NTWAUKST");
  EXPECT_EQ(waiting.status, 0) << waiting.output;
  for (const char* request : {"REQNBR=0000100001 ", "REQNBR=0000100005 "})
    EXPECT_TRUE(Has(waiting.output, request)) << request << "\n" << waiting.output;
}

// Two blocks of one class serve its windows in the order they open; the
// last serves every later one. A block no window took is named by its line
// and fails the run, as a step that cannot be done does.
TEST_F(QuovanRun, BlocksOfOneClassServeItsWindowsInOrder) {
  const std::string script =
      "window TFXRateQryFrm\n  advance 50\n  click btExit\nend\n"
      "window TFXRateQryFrm\n  advance 50\n  read lvRateInfo\n  click btExit\nend\n";
  const struct {
    const char* commands;
    int status;
    size_t reads;  // of the second block
  } rows[] = {{"8", 4, 0}, {"8 8", 0, 1}, {"8 8 8", 0, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.commands);
    NewRoot(std::string("blocks-") + std::to_string(row.reads) + "-" + std::to_string(row.status));
    const std::string file = (root_ / "script.txt").string();
    ShellRun run = QuovanScript(script, row.commands);
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_EQ(Count(run.output, "  read lvRateInfo:"), row.reads) << run.output;
    // The first window closed before anything was read.
    const std::string opened = "window TFXRateQryFrm opened:";
    if (row.reads) {
      EXPECT_GT(run.output.find("  read lvRateInfo:"), run.output.find(opened, run.output.find(opened) + 1))
          << run.output;
    }
    EXPECT_EQ(Has(run.output, "window script: " + file +
                                  " line 5: 1 window TFXRateQryFrm opened, each served by an earlier block; its 3 "
                                  "steps were not used\n"),
              row.status == 4)
        << run.output;
    EXPECT_FALSE(Has(run.output, "cannot be done")) << run.output;
  }
}

// A block of a class no window has fails the run, named by its line; an
// answer nothing took is named by its line and text, and changes nothing
// (it may stand ready for a box that does not always come).
TEST_F(QuovanRun, WhatAScriptNamesThatNeverHappensIsNamedByItsLine) {
  const struct {
    const char* name;
    std::string script;
    int status;
    std::string told;
  } rows[] = {
      {"a misspelt window class", "window TFXRateQryForm\n  advance 50\n  click btExit\nend\n", 4,
       "window script: FILE line 1: no window TFXRateQryForm opened; its 2 steps were not used\n"},
      // A step's answer was meant for its window: named as it closes.
      {"answers of the script and of a step that no box took",
       "box ok\nwindow TFXRateQryFrm\n  advance 50\n  answer yes\n  click btExit\nend\n", 0,
       "window script: FILE line 4: not used: answer yes: no box took it before the window TFXRateQryFrm closed\n"},
      {"an answer of the script no box took", "box ok\nwindow TFXRateQryFrm\n  advance 50\n  click btExit\nend\n", 0,
       "1 answer of the script not used (no box or dialog took it):\n  FILE line 1: box ok\n"},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot("unused-" + std::to_string(index++));
    std::string told = row.told;
    const std::string file = (root_ / "script.txt").string();
    for (size_t at; (at = told.find("FILE")) != std::string::npos;) told.replace(at, 4, file);
    ShellRun run = QuovanScript(row.script, "8");
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_TRUE(Has(run.output, told)) << told << "\n" << run.output;
  }
}

// A step's words are checked when the script is read; a tab between the
// control and its text parts them as a blank does; a text the window's
// code page cannot hold is a step that cannot be done, naming the
// characters, and nothing of it is typed.
TEST_F(QuovanRun, AStepsWordsAreCheckedAndATextTheCodePageCannotHoldIsNotTyped) {
  const std::string simplified = "\xE7\xAE\x80\xE5\x8D\x95";  // two simplified-only characters, UTF-8
  const std::string start = "window TRemitFrm\n  advance 50\n  advance 50\n";
  const struct {
    const char* name;
    std::string args;
    std::string steps;  // lines 4 on
    int status;
    std::string told;
  } rows[] = {
      {"tick takes on or off", "2", "  tick cbxSave OFF\n", 2,
       "the script FILE: line 4: tick takes on or off after the control, not \"OFF\"\n"},
      {"a word after a step that takes none", "2", "  click btExit\n  picture now\n", 2,
       "the script FILE: line 5: picture takes no further word, not \"now\"\n"},
      {"a vertical tab where a blank goes", "2", "  tick cbxSave\von\n", 2,
       "the script FILE: line 4: the control character U+000B (vertical tab), which no step takes: only blanks or "
       "tabs part its words\n"},
      {"a script saved in GBK", "2", "  type panelRemit.redReceiverNameAddr " + GBK("简单") + " CO\n", 2,
       "the script FILE: line 4, byte 39 (0xBC): the line is not UTF-8: save the script as UTF-8 (an editor may have "
       "saved it in GBK or Big5)\n"},
      {"a tab between the control and its text", "2", "  type edRemAmount\t7\n  read edRemAmount\n  click btExit\n", 0,
       "  read edRemAmount: \"7\"\n"},
      {"a simplified-only text under 950", "--charset 950 2",
       "  type panelRemit.redReceiverNameAddr " + simplified + " CO\n  click btExit\n", 4,
       "window script: FILE line 4: cannot be done: type panelRemit.redReceiverNameAddr " + simplified +
           " CO: the window's code page 950 (Big5) has no code for the characters U+7B80 and U+5355 of the text: "
           "the window would get \"?\" in their place\n"
           "window script: FILE line 5: not used (line 4 could not be done): click btExit\n"},
      {"the same text under 936", "2",
       "  type panelRemit.redReceiverNameAddr " + simplified +
           " CO\n  read panelRemit.redReceiverNameAddr\n"
           "  click btExit\n",
       0, "  read panelRemit.redReceiverNameAddr: \"" + simplified + " CO\"\n"},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot("words-" + std::to_string(index++));
    std::string told = row.told;
    const std::string file = (root_ / "script.txt").string();
    for (size_t at; (at = told.find("FILE")) != std::string::npos;) told.replace(at, 4, file);
    ShellRun run = QuovanScript(start + row.steps + "end\n", row.args);
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_TRUE(Has(run.output, told)) << told << "\n" << run.output;
    // Refused when read: nothing was touched.
    if (row.status == 2) {
      EXPECT_FALSE(fs::exists(machine_));
    }
  }
}

// What a step shows is printed under it, before what the next step shows:
// a print preview before the next step's dialog or box.
TEST_F(QuovanRun, APrintPreviewIsPrintedUnderItsStep) {
  const struct {
    const char* name;
    std::string command, script, next;
  } rows[] = {
      {"the exchange rates, then their save dialog", "8",
       "window TFXRateQryFrm\n  advance 50\n  click btPrint\n  click btSave\n  click btExit\nend\ncancel\n",
       "  [save dialog]"},
      {"the payee book, then its save's box", "6",
       "window TReceiveInfoEditFrm\n  advance 50\n  click btnPrintCurrent\n  click btnSave\n  click btnExit\nend\n",
       Utf8(GBK("收方信息已保存。"))},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot("print-" + std::to_string(index++));
    ShellRun run = QuovanScript(row.script, row.command);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(InOrder(run.output, {"  [print] preview, template \"", row.next})) << run.output;
  }
}

}  // namespace
