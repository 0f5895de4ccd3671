// The one table that turns what a run of the host shell met into its exit
// status and its closing lines (--help and the README list it).
//
// Each thing a run meets is a Happened with the line that tells it. The
// run's status is the lowest status of those it met that is not 0 (kOk when
// it met none): a start that failed before a command that could not run,
// before an unclean unload, before a script's step that could not be done
// (or a question it had no answer for), before the end of the input, before
// a window's refusal to send, before an instruction or a decision the bank
// did not book, before a file not written, before a --bank-query refused.
// A booking gives 0 and never hides another's status: a run that booked
// something and was refused something ends with the refusal's status,
// whichever came first. Every line is told, in the order met: "exit status
// N: LINE", a booking's as its line alone.
#pragma once

#include <string>
#include <vector>

namespace quovan {

enum ExitStatus {
  kOk = 0,
  kStartFailed = 1,
  kCannotRun = 2,
  kUncleanUnload = 3,
  kScriptStepFailed = 4,
  kInputEnded = 5,
  kWindowRefusedToSend = 6,
  kBankRefusedInstruction = 7,
  kFileNotDone = 8,
  kBankQueryRefused = 9,
};

enum class Happened {
  kBooked,               // the bank booked an instruction or a decision
  kStartFailed,          // InitModule failed
  kCommandRefused,       // an unknown command number, or one the user's menu does not offer
  kUncleanUnload,        // the unload left something behind
  kScriptStepFailed,     // a script's step or answer could not be done, a block took no window,
                         // or a question that acts found no answer of the script
  kInputEnded,           // the input ended while a question or a window waited
  kWindowRefusedToSend,  // a window asked to send refused the instruction
  kBankDidNotBook,       // an instruction or a decision the bank did not book
  kFileNotWritten,       // an import, export or save that wrote nothing
  kBankQueryRefused,     // a --bank-query answered with a RETCOD other than 0
};

// The status a run that met only this ends with.
int StatusOf(Happened what);

struct Met {
  Happened what;
  std::string line;  // "" when told elsewhere
};

class StatusTable {
 public:
  void Add(Happened what, std::string line) { met_.push_back({what, std::move(line)}); }
  const std::vector<Met>& Events() const { return met_; }
  bool Booked() const;
  int Status() const;
  std::vector<std::string> Lines() const;

 private:
  std::vector<Met> met_;
};

}  // namespace quovan
