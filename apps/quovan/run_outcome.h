// What a run of the host shell did, as its exit status and its closing
// lines tell it: a run can end without a fault of the shell and still not
// have done what it was asked.
//
// RunOutcome watches the run (it installs the desktop's step watcher and is
// told the rest) and notes each of:
//   - a step that asks an instruction window to send (ClickSends: "click
//     btOperation" in the fixed deposit and remittance windows) after which
//     the bank got no instruction, the run not stopped: the window refused
//     it (its balloon or box named as the reason);
//   - an instruction ("NTKSTOPR") the bank refused or did not take: its
//     reply named no request it booked or holds, or the exchange failed
//     before the bank had it (read from the bank's log at the end);
//   - an import or export that failed or was cancelled: a file dialog
//     answered with a file, then, in the same step, a password dialog
//     cancelled, a question answered with the choice that keeps the file
//     (the save dialog's "replace?"), or an error box; or a file dialog
//     that found no answer of the run and was cancelled by default;
//   - a --bank-query the bank answered with a RETCOD other than 0.
// Status() is the exit status of the first of these in that order (after
// what the shell itself decides first: a failed start, an unclean unload, a
// script's step that could not be done, the end of the input), and
// ClosingLines() tells each, one line each, with the status it gives.
//
// It also tells what the run wrote of the payee book after it stopped: the
// local information file and its backup are looked at when the run stops
// (StopSeen) and at its end (WrittenSinceStop).
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "apps/quovan/status_table.h"

namespace quovan {

// Whether a click on this control of a window of this class asks it to send
// an instruction to the bank.
bool ClickSends(const std::string& window_class, const std::string& control);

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

  // The closing lines of what the run did not do, and the status of the
  // first (kOk when it did everything); the bank's refusals are read from
  // its log here.
  std::vector<std::string> ClosingLines();
  int Status();

 private:
  struct Note {
    int status;
    std::string line;
  };
  void Watch(const std::string& window_class, const std::string& control, const std::string& action, bool done);
  void JudgeFilesFrom(std::size_t from, std::size_t to);
  void ReadBankLog();

  int charset_;
  std::filesystem::path store_, backup_;
  std::string store_at_start_, backup_at_start_, store_at_stop_, backup_at_stop_;
  bool stop_seen_ = false;
  struct Open {
    std::size_t record;
    std::size_t instructions;
    bool sends;
  };
  std::vector<Open> steps_;
  std::set<std::size_t> judged_;
  std::vector<Note> notes_;
  bool bank_read_ = false;
  std::size_t bank_from_ = 0;
};

}  // namespace quovan
