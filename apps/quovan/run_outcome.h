// What a run of the host shell did, from what the bank answered and what
// was written, into the one status table (status_table.h): a run can end
// without a fault of the shell and still not have done what it was asked.
//
// RunOutcome watches the run (it installs the desktop's step watcher and is
// told the rest) and notes each of:
//   - a step that asks an instruction window to send (StepSends: "click
//     btOperation" of the fixed deposit and remittance windows, or Enter
//     with the focus on it) after which the bank got no instruction, the run
//     not stopped: the window refused it (its balloon or box named as the
//     reason); a later send of the same window that the bank booked takes
//     the refusal back;
//   - an instruction ("NTKSTOPR"), an approval or refusal ("NTGRTKST") or a
//     cancellation ("NTCCLKST") the bank booked (the request named), or
//     refused or did not take (read from the bank's log at the end);
//   - an import or export that failed or was cancelled: a file dialog
//     answered with a file, then, in the same step, a password dialog
//     cancelled, a question answered with the choice that keeps the file
//     (the save dialog's "replace?"), or an error box; or a file dialog
//     that found no answer of the run and was cancelled by default;
//   - a step of the payee book's editor that showed an error box and left
//     the book's files as they were: a save that wrote nothing;
//   - a command number unknown or not in the user's menu;
//   - a --bank-query the bank answered with a RETCOD other than 0.
//
// It also tells what the run wrote of the payee book after it stopped: the
// local information file and its backup are looked at when the run stops
// (StopSeen) and at its end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "apps/quovan/status_table.h"
#include "platform/desktop/window_driver.h"
#include "platform/desktop/window_steps.h"

namespace quovan {

// Whether a click on this control of a window of this class asks it to send
// an instruction to the bank.
bool ClickSends(const std::string& window_class, const std::string& control);
// Whether this step asks its window to send: a click on such a control, or
// Enter with the focus on it.
bool StepSends(const kst::desktop::WindowDriver& driver, const kst::desktop::WindowStep& step);

class RunOutcome {
 public:
  RunOutcome(int charset, std::filesystem::path store, std::filesystem::path backup);
  ~RunOutcome();
  RunOutcome(const RunOutcome&) = delete;
  RunOutcome& operator=(const RunOutcome&) = delete;

  // The bank's calls so far were the shell's own (--bank-query): the
  // instructions judged are those after them.
  void BankQueriesDone();
  // A --bank-query answered with RETCOD `code` (not "0") and `message`.
  void BankQueryRefused(const std::string& query, const std::string& code, const std::string& message);
  // Judges the file dialogs of the desktop's record not judged yet (those
  // outside any step: at the end of each command).
  void JudgeFiles();
  // The run has stopped: what the payee book's files hold now.
  void StopSeen();
  // The first time the run was seen stopped, the files' state; lines that
  // say what the run wrote of them before and after (empty when it had not
  // stopped).
  std::vector<std::string> StoreLines() const;

  // A command number the module was not asked to run: unknown, or not in
  // the user's menu.
  void CommandRefused(const std::string& line) { table_.Add(Happened::kCommandRefused, line); }
  // What the run met, the bank's bookings and refusals read from its log
  // here, into the one status table.
  StatusTable& Table();

 private:
  void Watch(const kst::desktop::WindowDriver& driver, const kst::desktop::WindowStep& step, bool done);
  void JudgeFilesFrom(std::size_t from, std::size_t to);
  void ReadBankLog();
  // The first line of the error box between `from` and `to` of the desktop's
  // record that tells a payee not added to the book; "" when none did.
  std::string PayeeNotAddedLine(std::size_t from, std::size_t to) const;
  // "click CONTROL" or "key enter", as a closing line names a step.
  static std::string StepWords(const kst::desktop::WindowStep& step);

  int charset_;
  std::filesystem::path store_, backup_;
  // How many times this process had written the book's files: at the start
  // and when the run stopped.
  std::size_t Written() const;
  std::size_t written_at_start_ = 0, written_at_stop_ = 0;
  bool stop_seen_ = false;
  struct Open {
    std::size_t record;
    std::size_t instructions;
    bool sends;
    std::size_t window;  // the record index of the step's window as it opened
    bool in_editor;       // a step of the payee book's editor
    std::size_t written;  // the book's files this run had written before it
  };
  std::vector<Open> steps_;
  std::set<std::size_t> judged_;
  StatusTable table_;
  // Per refusal to send in the table: the window it came from.
  std::vector<std::pair<std::size_t, std::size_t>> refusals_;  // (table index, window)
  bool bank_read_ = false;
  std::size_t bank_from_ = 0;
};

}  // namespace quovan
