#include "apps/quovan/run_outcome.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "apps/quovan/path_check.h"
#include "apps/quovan/terminal_desktop.h"
#include "client/zovuz/zovuz.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_steps.h"
#include "platform/vcl/forms.h"
#include "platform/win32/message_box.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;
using kst::desktop::AnsweredBy;

const char kInstruction[] = "NTKSTOPR";

std::size_t InstructionsSent() {
  std::size_t n = 0;
  for (const auto& request : kst_client::zovuz::Requests())
    if (request.funnam == kInstruction) ++n;
  return n;
}

// A file's bytes, or a mark that it is not there or cannot be read (a
// folder or a pipe in its place is refused before it is opened: a pipe
// would hang the run).
std::string State(const fs::path& file) {
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return "(none)";
  std::string bytes, why;
  return ReadWholeFile(file.string(), &bytes, &why) ? "=" + bytes : "(" + why + ")";
}

// The first line of a text the module showed, as the terminal shows it.
std::string FirstLine(const std::string& bytes, int charset) {
  const std::string text = ForTerminal(bytes, charset);
  return text.substr(0, text.find_first_of("\r\n"));
}

bool ErrorBoxWithOk(const kst::desktop::MessageBoxShown& box) {
  return (box.flags & MB_TYPEMASK) == MB_OK && (box.flags & 0xF0) == MB_ICONERROR;
}

}  // namespace

bool ClickSends(const std::string& window_class, const std::string& control) {
  return control == "btOperation" && (window_class == "TRemitFrm" || window_class == "TFixedDepositeFrm");
}

RunOutcome::RunOutcome(int charset, fs::path store, fs::path backup)
    : charset_(charset), store_(std::move(store)), backup_(std::move(backup)) {
  store_at_start_ = State(store_);
  backup_at_start_ = State(backup_);
  kst::desktop::SetStepWatcher(
      [this](const kst::desktop::WindowDriver& driver, const kst::desktop::WindowStep& step, bool done) {
        Watch(driver.Form().ClassName(), step.control, step.action, done);
      });
}

RunOutcome::~RunOutcome() { kst::desktop::SetStepWatcher(nullptr); }

void RunOutcome::Watch(const std::string& window_class, const std::string& control, const std::string& action,
                       bool done) {
  const std::size_t now = kst::desktop::Record().size();
  if (!done) {
    steps_.push_back({now, InstructionsSent(), action == "click" && ClickSends(window_class, control)});
    return;
  }
  if (steps_.empty()) return;
  const Open step = steps_.back();
  steps_.pop_back();
  JudgeFilesFrom(step.record, now);
  if (!step.sends || kst::desktop::RunStopped() || InstructionsSent() != step.instructions) return;
  // What the window showed instead of sending: its last balloon or box.
  std::string reason;
  const auto& record = kst::desktop::Record();
  for (std::size_t i = step.record; i < now; ++i) {
    if (const auto* balloon = std::get_if<kst::desktop::BalloonShown>(&record[i]))
      reason = "the balloon at " + balloon->control + ": " + FirstLine(balloon->text, charset_);
    if (const auto* box = std::get_if<kst::desktop::MessageBoxShown>(&record[i]))
      reason = "the box \"" + FirstLine(box->text, charset_) + "\"";
  }
  notes_.push_back({kWindowRefusedToSend, "the window " + window_class + " sent nothing at \"click " + control +
                                              "\": it refused the instruction" +
                                              (reason.empty() ? std::string() : " (" + reason + ")")});
}

void RunOutcome::JudgeFiles() { JudgeFilesFrom(0, kst::desktop::Record().size()); }

void RunOutcome::JudgeFilesFrom(std::size_t from, std::size_t to) {
  const auto& record = kst::desktop::Record();
  for (std::size_t i = from; i < to && i < record.size(); ++i) {
    const auto* dialog = std::get_if<kst::desktop::FileDialogShown>(&record[i]);
    if (!dialog || !judged_.insert(i).second) continue;
    const std::string what = dialog->save ? "export" : "import";
    if (!dialog->chosen) {
      // The script's or the person's own cancel asked for nothing; a run
      // that had stopped is told as such.
      if (dialog->answered_by == AnsweredBy::Default)
        notes_.push_back({kFileNotDone, "an " + what + " was cancelled: its " + (dialog->save ? "save" : "open") +
                                            " dialog found no answer and got its Cancel"});
      continue;
    }
    std::string file = dialog->result;
    for (char& c : file)
      if (c == '\0') c = ' ';
    std::string why;
    for (std::size_t j = i + 1; j < to && j < record.size() && why.empty(); ++j) {
      if (std::holds_alternative<kst::desktop::FileDialogShown>(record[j])) break;
      if (const auto* text = std::get_if<kst::desktop::TextDialogShown>(&record[j])) {
        if (!text->given && text->answered_by != AnsweredBy::RunStopped)
          why = "was cancelled: its " + text->dialog + " dialog got no text";
      } else if (const auto* box = std::get_if<kst::desktop::MessageBoxShown>(&record[j])) {
        if (ErrorBoxWithOk(*box))
          why = "failed: \"" + FirstLine(box->text, charset_) + "\"";
        else if (box->answered_by != AnsweredBy::RunStopped && (box->result == IDCANCEL || box->result == IDNO) &&
                 j == i + 1)
          why = "was cancelled: \"" + FirstLine(box->text, charset_) + "\" answered " +
                kst::desktop::ButtonName(box->result);
      }
    }
    if (!why.empty()) notes_.push_back({kFileNotDone, "the " + what + " of " + Visible(file, false) + " " + why});
  }
}

void RunOutcome::BankQueryRefused(const std::string& query, const std::string& code, const std::string& message) {
  notes_.push_back({kBankQueryRefused, "--bank-query " + query + ": " +
                                           (code.empty() ? "no answer of the bank" : "the bank answered RETCOD " + code) +
                                           (message.empty() ? std::string() : " (" + message + ")")});
}

void RunOutcome::BankQueriesDone() { bank_from_ = kst_client::zovuz::Requests().size(); }

void RunOutcome::ReadBankLog() {
  if (bank_read_) return;
  bank_read_ = true;
  const auto& requests = kst_client::zovuz::Requests();
  for (std::size_t i = bank_from_; i < requests.size(); ++i) {
    const auto& request = requests[i];
    if (request.funnam != kInstruction) continue;
    // A request number in the bank's reply: it booked the instruction, or
    // holds it from an earlier sending (also when the reply was lost on
    // the way).
    if (request.result == 0 && request.retcod == "0" && !request.reqnbr.empty()) continue;
    std::string why;
    if (request.result != 0)
      why = "the exchange failed (" + std::to_string(request.result) + ")";
    else if (request.retcod != "0")
      why = "RETCOD " + request.retcod + (request.errmsg.empty() ? "" : ": " + request.errmsg);
    else
      why = request.errcod + (request.errtxt.empty() ? "" : ": " + request.errtxt);
    notes_.push_back({kBankRefusedInstruction, "the bank booked no request for an instruction (" +
                                                   std::string(kInstruction) + "): " + why});
  }
}

void RunOutcome::StopSeen() {
  if (stop_seen_) return;
  stop_seen_ = true;
  store_at_stop_ = State(store_);
  backup_at_stop_ = State(backup_);
}

std::vector<std::string> RunOutcome::StoreLines() const {
  if (!stop_seen_) return {};
  const bool before = store_at_stop_ != store_at_start_ || backup_at_stop_ != backup_at_start_;
  const bool after = State(store_) != store_at_stop_ || State(backup_) != backup_at_stop_;
  const std::string files = "the payee book (" + store_.filename().string() + " and its backup " +
                            backup_.filename().string() + ")";
  std::vector<std::string> lines;
  lines.push_back(files + (before ? ": saved before the run stopped" : ": not saved by this run before it stopped") +
                  (after ? "; written after it stopped" : "; nothing written since"));
  return lines;
}

std::vector<std::string> RunOutcome::ClosingLines() {
  ReadBankLog();
  JudgeFiles();
  std::vector<std::string> lines;
  for (const Note& note : notes_) lines.push_back("exit status " + std::to_string(note.status) + ": " + note.line);
  return lines;
}

int RunOutcome::Status() {
  ReadBankLog();
  JudgeFiles();
  int status = kOk;
  for (const Note& note : notes_)
    if (status == kOk || note.status < status) status = note.status;
  return status;
}

}  // namespace quovan
