/*
 * Checks the status table and one judgement of RunOutcome through tables of rows. In the first
 * test, each row lists what a run met in order; a fresh table takes those events, and its status
 * and closing lines are compared. Rows of two outcomes in both orders show that the status does
 * not depend on order while the lines keep it. The second test cancels a save dialog under four
 * kinds of answerer and checks that only the one where nobody answered makes JudgeFiles fail the
 * run.
 */
#include "apps/quovan/status_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/quovan/run_outcome.h"
#include "platform/desktop/desktop.h"
#include "platform/process_state.h"

namespace quovan {
namespace {

// What a run met, in order, gives one status and a closing line for each:
// a row per outcome, and rows of two outcomes in each order.
TEST(StatusTable, WhatARunMetGivesItsStatusAndClosingLines) {
  using H = Happened;
  const Met booked{H::kBooked, "the bank booked request 0000100005"};
  const Met refused{H::kBankDidNotBook, "the bank booked no request for an approval (NTGRTKST): HKB0014"};
  const Met window{H::kWindowRefusedToSend, "the window TRemitFrm sent nothing at \"click btOperation\""};
  // An empty line is told elsewhere, so Lines skips it: rows with this step have no line of their
  // own for it.
  const Met step{H::kScriptStepFailed, ""};
  const Met ended{H::kInputEnded, "the input ended while a question or a window waited for an answer"};
  const Met unsaved{H::kFileNotWritten, "the payee book was not saved at \"click btnSave\""};
  const Met command{H::kCommandRefused, "command 99: no such command"};
  const Met query{H::kBankQueryRefused, "--bank-query NTKSTOPR: the bank answered RETCOD E03"};
  // Each row holds a name for the trace, the events in order, the expected status and the expected
  // closing lines.
  const struct {
    const char* name;
    std::vector<Met> met;
    int status;
    std::vector<std::string> lines;
  } rows[] = {
      {"nothing", {}, 0, {}},
      {"a booking", {booked}, 0, {"the bank booked request 0000100005"}},
      {"a start that failed", {{H::kStartFailed, ""}}, 1, {}},
      {"an unknown command", {command}, 2, {"exit status 2: command 99: no such command"}},
      {"an unclean unload", {{H::kUncleanUnload, ""}}, 3, {}},
      {"a step not done", {step}, 4, {}},
      {"the end of the input", {ended}, 5,
       {"exit status 5: the input ended while a question or a window waited for an answer; nothing more was done"}},
      {"a window's refusal", {window}, 6, {"exit status 6: " + window.line}},
      {"a decision not booked", {refused}, 7, {"exit status 7: " + refused.line}},
      {"a save that wrote nothing", {unsaved}, 8, {"exit status 8: " + unsaved.line}},
      {"a bank query refused", {query}, 9, {"exit status 9: " + query.line}},
      {"a refusal, then a booking", {refused, booked}, 7, {"exit status 7: " + refused.line, booked.line}},
      {"a booking, then a refusal", {booked, refused}, 7, {booked.line, "exit status 7: " + refused.line}},
      {"a step not done, then the end of the input", {step, ended}, 4,
       {"exit status 5: " + ended.line + "; nothing more was done"}},
      {"the end of the input, then a step not done", {ended, step}, 4,
       {"exit status 5: " + ended.line + "; nothing more was done"}},
      {"a booking, then the end of the input", {booked, ended}, 5,
       {booked.line, "exit status 5: " + ended.line + "; what the bank booked before is named here"}},
      {"a save not written, then a bank query refused", {unsaved, query}, 8,
       {"exit status 8: " + unsaved.line, "exit status 9: " + query.line}},
      {"a bank query refused, then a save not written", {query, unsaved}, 8,
       {"exit status 9: " + query.line, "exit status 8: " + unsaved.line}},
  };
  // The row with a step not done and then the end of the input gives status 4 (the lower of 4 and
  // 5), yet its only line reads "exit status 5", since each line carries its own status.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh table per row, so no row's events reach the next.
    StatusTable table;
    for (const Met& met : row.met) table.Add(met.what, met.line);
    EXPECT_EQ(table.Status(), row.status);
    EXPECT_EQ(table.Lines(), row.lines);
  }
}

// A save dialog cancelled by someone asked for nothing: the person on the
// terminal, the script and the end of the input (whose own status the run
// tells apart) leave the status alone; only a dialog that found no answer
// and got its Cancel is an export not done.
TEST(StatusTable, ACancelledSaveDialogFailsTheRunOnlyWhenNobodyAnswered) {
  namespace desktop = kst::desktop;
  // The folder for the paths RunOutcome is given; the test shows nothing being written there.
  const auto dir = std::filesystem::temp_directory_path();
  const struct {
    const char* name;
    std::function<void()> answer;
    int status;
  } rows[] = {
      {"the person on the terminal",
       [] {
         desktop::SetInteractiveAnswerer(
             [](const desktop::Shown&) -> std::optional<desktop::Answer> { return desktop::DialogAnswer{}; });
       },
       kOk},
      {"the script", [] { desktop::CancelDialog(); }, kOk},
      {"the end of the input",
       [] {
         desktop::SetInteractiveAnswerer([](const desktop::Shown&) -> std::optional<desktop::Answer> {
           // Stands for the end of the input: the run is stopped and no answer is returned.
           desktop::StopRun();
           return std::nullopt;
         });
       },
       kOk},
      {"nobody", [] {}, kFileNotDone},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears the answerer and the record left by the row before, so each row sees only its own
    // dialog.
    kst::ResetProcessState();
    row.answer();
    RunOutcome outcome(936, dir / "kst-no-store.dat", dir / "kst-no-backup.einf");
    desktop::FileDialogShown dialog;
    dialog.save = true;
    // In every row the dialog ends with nothing chosen; only who answered differs, and that is
    // what JudgeFiles reads.
    EXPECT_FALSE(desktop::ShowFileDialog(dialog).chosen);
    outcome.JudgeFiles();
    EXPECT_EQ(outcome.Table().Status(), row.status);
  }
  // Leaves the process state clean for the tests that run after this one.
  kst::ResetProcessState();
}

}  // namespace
}  // namespace quovan
