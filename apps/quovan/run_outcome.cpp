#include "apps/quovan/run_outcome.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "apps/quovan/path_check.h"
#include "platform/files/written_files.h"
#include "apps/quovan/terminal_desktop.h"
#include "client/txr/txr.h"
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
// The bank's answer that an instruction's reference is used already: by
// this very instruction, sent before, which the bank holds and does not book
// again.
const char kReferenceUsed[] = "HKB0006";
const char kDecision[] = "NTGRTKST";
const char kCancellation[] = "NTCCLKST";

std::size_t InstructionsSent() {
  std::size_t n = 0;
  for (const auto& request : kst_client::zovuz::Requests())
    if (request.funnam == kInstruction) ++n;
  return n;
}

bool ErrorBoxWithOk(const kst::desktop::MessageBoxShown& box) {
  return (box.flags & MB_TYPEMASK) == MB_OK && (box.flags & 0xF0) == MB_ICONERROR;
}

}  // namespace

bool ClickSends(const std::string& window_class, const std::string& control) {
  return control == "btOperation" && (window_class == "TRemitFrm" || window_class == "TFixedDepositeFrm");
}

bool StepSends(const kst::desktop::WindowDriver& driver, const kst::desktop::WindowStep& step) {
  const std::string window_class = driver.Form().ClassName();
  if (step.action == "click") return ClickSends(window_class, step.control);
  const TWinControl* focused = driver.Form().ActiveControl();
  return step.action == "key" && step.value == "enter" && focused != nullptr &&
         ClickSends(window_class, focused->Name());
}

RunOutcome::RunOutcome(int charset, fs::path store, fs::path backup)
    : charset_(charset), store_(std::move(store)), backup_(std::move(backup)) {
  written_at_start_ = Written();
  kst::desktop::SetStepWatcher(
      [this](const kst::desktop::WindowDriver& driver, const kst::desktop::WindowStep& step, bool done) {
        Watch(driver, step, done);
      });
}

RunOutcome::~RunOutcome() { kst::desktop::SetStepWatcher(nullptr); }

namespace {

// The window a step acts in, by the record index at which it opened: the
// last window of its class recorded so far.
std::size_t WindowOf(const std::string& window_class) {
  const auto& record = kst::desktop::Record();
  for (std::size_t i = record.size(); i-- > 0;)
    if (const auto* window = std::get_if<kst::desktop::WindowShown>(&record[i]);
        window && window->class_name == window_class)
      return i;
  return record.size();
}

}  // namespace

void RunOutcome::Watch(const kst::desktop::WindowDriver& driver, const kst::desktop::WindowStep& step, bool done) {
  const std::string window_class = driver.Form().ClassName();
  const std::size_t now = kst::desktop::Record().size();
  if (!done) {
    // What the payee book's editor wrote is judged from what this run
    // wrote of its files, not from what it said nor from the files, which
    // another shell may save meanwhile.
    steps_.push_back({now, InstructionsSent(), StepSends(driver, step), WindowOf(window_class),
                      window_class == "TReceiveInfoEditFrm", Written()});
    return;
  }
  if (steps_.empty()) return;
  const Open step_open = steps_.back();
  steps_.pop_back();
  JudgeFilesFrom(step_open.record, now);
  const auto& record = kst::desktop::Record();
  // A step that showed a file dialog imported or exported: what became of
  // that file is told once, as such (JudgeFilesFrom), and no save of the
  // book was asked.
  bool file_step = false;
  for (std::size_t i = step_open.record; i < now && !file_step; ++i)
    file_step = std::holds_alternative<kst::desktop::FileDialogShown>(record[i]);
  if (step_open.in_editor && !file_step && Written() == step_open.written) {
    // An error box in the step, the book's files as they were: a save that
    // wrote nothing (a full disk, a lock another run holds).
    for (std::size_t i = step_open.record; i < now; ++i)
      if (const auto* box = std::get_if<kst::desktop::MessageBoxShown>(&record[i]); box && ErrorBoxWithOk(*box)) {
        table_.Add(Happened::kFileNotWritten, "the payee book was not saved at \"" + step.action +
                                                  (step.control.empty() ? "" : " " + step.control) + "\": \"" +
                                                  FirstTextLine(box->text, charset_) + "\"");
        break;
      }
  }
  if (!step_open.sends || kst::desktop::RunStopped()) return;
  if (InstructionsSent() != step_open.instructions) {
    // Sent, corrected after a refusal: the window's earlier refusals did not
    // stop what it was asked to do. What the bank made of it is read from
    // its log, booked or refused.
    {
      std::vector<Met> kept;
      std::vector<std::pair<std::size_t, std::size_t>> refusals;
      std::size_t r = 0;
      for (std::size_t i = 0; i < table_.Events().size(); ++i) {
        const bool refusal = r < refusals_.size() && refusals_[r].first == i;
        const bool here = refusal && refusals_[r].second == step_open.window;
        if (refusal) ++r;
        if (here) continue;
        if (refusal) refusals.push_back({kept.size(), refusals_[r - 1].second});
        kept.push_back(table_.Events()[i]);
      }
      StatusTable table;
      for (Met& met : kept) table.Add(met.what, std::move(met.line));
      table_ = std::move(table);
      refusals_ = std::move(refusals);
    }
    // The payee of an instruction the bank took is saved to the book in the
    // same click; a save that wrote nothing (the book's lock held by another
    // window, a book changed elsewhere) is a save not done, whatever the
    // bank booked.
    if (Written() == step_open.written) {
      const std::string not_added = PayeeNotAddedLine(step_open.record, now);
      if (!not_added.empty())
        table_.Add(Happened::kFileNotWritten, "the payee was not saved to the payee book at \"" + StepWords(step) +
                                                  "\": \"" + not_added + "\"");
    }
    return;
  }
  // What the window showed instead of sending: its last balloon or box.
  std::string reason;
  for (std::size_t i = step_open.record; i < now; ++i) {
    if (const auto* balloon = std::get_if<kst::desktop::BalloonShown>(&record[i]))
      reason = "the balloon at " + balloon->control + ": " + FirstTextLine(balloon->text, charset_);
    if (const auto* box = std::get_if<kst::desktop::MessageBoxShown>(&record[i]))
      reason = "the box \"" + FirstTextLine(box->text, charset_) + "\"";
  }
  const std::string at = StepWords(step);
  refusals_.push_back({table_.Events().size(), step_open.window});
  table_.Add(Happened::kWindowRefusedToSend, "the window " + window_class + " sent nothing at \"" + at +
                                                 "\": it refused the instruction" +
                                                 (reason.empty() ? std::string() : " (" + reason + ")"));
}

std::string RunOutcome::StepWords(const kst::desktop::WindowStep& step) {
  return step.action == "click" ? "click " + step.control : "key enter";
}

std::string RunOutcome::PayeeNotAddedLine(std::size_t from, std::size_t to) const {
  const auto& record = kst::desktop::Record();
  // The module's own words that a payee was not added to the book: its
  // failed save's, and its save that found the book changed elsewhere.
  std::vector<std::string> openings;
  for (const char* code : {"QVLI021", "QVPY136"})
    if (std::string words = kst_client::txr::MessageUtf8(code); !words.empty()) openings.push_back(std::move(words));
  for (std::size_t i = from; i < to && i < record.size(); ++i) {
    const auto* box = std::get_if<kst::desktop::MessageBoxShown>(&record[i]);
    if (!box || !ErrorBoxWithOk(*box)) continue;
    const std::string line = FirstTextLine(box->text, charset_);
    for (const std::string& opening : openings)
      if (line.rfind(opening, 0) == 0) return line;
  }
  return "";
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
        table_.Add(Happened::kFileNotWritten, "an " + what + " was cancelled: its " + (dialog->save ? "save" : "open") +
                                            " dialog found no answer and got its Cancel");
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
          why = "failed: \"" + FirstTextLine(box->text, charset_) + "\"";
        else if ((box->result == IDCANCEL || box->result == IDNO) && j == i + 1)
          // The question that decided it is named, also when the run had
          // stopped and gave it the choice that changes nothing: the error
          // box the module shows after it is no failure of the file.
          why = "was cancelled: \"" + FirstTextLine(box->text, charset_) + "\" " +
                (box->answered_by == AnsweredBy::RunStopped ? "got " : "answered ") +
                kst::desktop::ButtonName(box->result) +
                (box->answered_by == AnsweredBy::RunStopped ? " as the run had stopped" : "");
      }
    }
    if (!why.empty()) table_.Add(Happened::kFileNotWritten, "the " + what + " of " + Visible(file, false) + " " + why);
  }
}

void RunOutcome::BankQueryRefused(const std::string& query, const std::string& code, const std::string& message) {
  table_.Add(Happened::kBankQueryRefused, "--bank-query " + query + ": " +
                                           (code.empty() ? "no answer of the bank" : "the bank answered RETCOD " + code) +
                                           (message.empty() ? std::string() : " (" + message + ")"));
}

void RunOutcome::BankQueriesDone() { bank_from_ = kst_client::zovuz::Requests().size(); }

void RunOutcome::ReadBankLog() {
  if (bank_read_) return;
  bank_read_ = true;
  const auto& requests = kst_client::zovuz::Requests();
  for (std::size_t i = bank_from_; i < requests.size(); ++i) {
    const auto& request = requests[i];
    const bool decision = request.funnam == kDecision || request.funnam == kCancellation;
    if (request.funnam != kInstruction && !decision) continue;
    // What was asked: a refusal is a decision whose approval flag is N.
    const std::string what = request.funnam == kInstruction ? "an instruction"
                             : request.funnam == kCancellation ? "a cancellation"
                             : request.request.find("<GRTFLG>N<") != std::string::npos ? "a refusal"
                                                                                         : "an approval";
    // A request number in the bank's reply: it booked the instruction
    // (also when the reply was lost on the way); a decision it took answers
    // SUC0000 for its request. One it holds from an earlier sending, told
    // by the request that holds its reference, was not booked by this
    // sending: a refusal, whoever sent it first.
    const bool answered = request.result == 0 && request.retcod == "0";
    // A decision on several requests is answered request by request: each
    // one booked and each one refused is named, whatever the first was.
    if (answered && decision && !request.records.empty()) {
      for (const auto& record : request.records) {
        const std::string named = "request " + record.reqnbr + " (" + what + ", " + request.funnam + ")";
        if (record.errcod == "SUC0000")
          table_.Add(Happened::kBooked, "the bank booked " + named);
        else
          table_.Add(Happened::kBankDidNotBook, "the bank did not book " + named + ": " + record.errcod +
                                                    (record.errtxt.empty() ? "" : ": " + record.errtxt));
      }
      continue;
    }
    if (answered && !request.reqnbr.empty() && (!decision || request.errcod == "SUC0000") &&
        request.errcod != kReferenceUsed) {
      table_.Add(Happened::kBooked, "the bank booked request " + request.reqnbr +
                                        (decision ? " (" + what + ", " + request.funnam + ")" : std::string()));
      continue;
    }
    std::string why;
    if (request.result != 0)
      why = "the exchange failed (" + std::to_string(request.result) + ")";
    else if (request.retcod != "0")
      why = "RETCOD " + request.retcod + (request.errmsg.empty() ? "" : ": " + request.errmsg);
    else
      why = request.errcod + (request.errtxt.empty() ? "" : ": " + request.errtxt);
    table_.Add(Happened::kBankDidNotBook,
               "the bank booked no request for " + what + " (" + request.funnam + "): " +
                   (decision && !request.reqnbr.empty() ? "request " + request.reqnbr + ": " : std::string()) + why);
  }
}

void RunOutcome::StopSeen() {
  if (stop_seen_) return;
  stop_seen_ = true;
  written_at_stop_ = Written();
}

std::size_t RunOutcome::Written() const {
  return kst::TimesWritten(store_.string()) + kst::TimesWritten(backup_.string());
}

std::vector<std::string> RunOutcome::StoreLines() const {
  if (!stop_seen_) return {};
  // What this run wrote, not what the files hold: another shell may save
  // the book meanwhile.
  const bool before = written_at_stop_ > written_at_start_;
  const bool after = Written() > written_at_stop_;
  const std::string files = "the payee book (" + store_.filename().string() + " and its backup " +
                            backup_.filename().string() + ")";
  std::vector<std::string> lines;
  lines.push_back(files + (before ? ": saved before the run stopped" : ": not saved by this run before it stopped") +
                  (after ? "; written after it stopped" : "; nothing written since"));
  return lines;
}

StatusTable& RunOutcome::Table() {
  ReadBankLog();
  JudgeFiles();
  return table_;
}

}  // namespace quovan
