// The exit statuses of a run of the host shell, and which of them a run
// that met several ends with (--help and the README list them).
#pragma once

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

// What the shell decides first (a failed start, an unclean unload, a
// script's step that could not be done, the end of the input), then the
// status of what the run did not do (RunOutcome::Status).
int StatusOfRun(bool started, bool unloaded_clean, bool script_failed, bool input_ended, int outcome_status);

}  // namespace quovan
