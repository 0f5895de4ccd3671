/*
 * Maps each Happened to its exit status and folds what a StatusTable met into one status and its
 * closing lines. Status keeps the smallest nonzero status, so a booking's 0 never covers a
 * failure. Lines keeps the order met and skips events whose line is empty.
 */
#include "apps/quovan/status_table.h"

namespace quovan {

int StatusOf(Happened what) {
  switch (what) {
    case Happened::kBooked: return kOk;
    case Happened::kStartFailed: return kStartFailed;
    case Happened::kCommandRefused: return kCannotRun;
    case Happened::kUncleanUnload: return kUncleanUnload;
    case Happened::kScriptStepFailed: return kScriptStepFailed;
    case Happened::kInputEnded: return kInputEnded;
    case Happened::kWindowRefusedToSend: return kWindowRefusedToSend;
    case Happened::kBankDidNotBook: return kBankRefusedInstruction;
    case Happened::kFileNotWritten: return kFileNotDone;
    case Happened::kBankQueryRefused: return kBankQueryRefused;
  }
  // Reached only for a value outside the enumerators the switch names.
  return kCannotRun;
}

bool StatusTable::Booked() const {
  for (const Met& met : met_)
    if (met.what == Happened::kBooked) return true;
  return false;
}

int StatusTable::Status() const {
  int status = kOk;
  for (const Met& met : met_) {
    const int now = StatusOf(met.what);
    // Example: kBankDidNotBook then kWindowRefusedToSend gives 0, then 7, then 6; a kBooked
    // between them gives 0 and is passed over.
    if (now != kOk && (status == kOk || now < status)) status = now;
  }
  return status;
}

std::vector<std::string> StatusTable::Lines() const {
  std::vector<std::string> lines;
  for (const Met& met : met_) {
    if (met.line.empty()) continue;
    const int status = StatusOf(met.what);
    std::string line = met.line;
    // The end of the input stops the run; what it did before stays done.
    if (met.what == Happened::kInputEnded) line += Booked() ? "; what the bank booked before is named here" : "; nothing more was done";
    // A booking's status is 0, so its line is told bare; every other line gets "exit status N: "
    // with its own status, not the run's.
    lines.push_back(status == kOk ? line : "exit status " + std::to_string(status) + ": " + line);
  }
  return lines;
}

}  // namespace quovan
