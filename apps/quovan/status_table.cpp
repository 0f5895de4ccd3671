#include "apps/quovan/status_table.h"

namespace quovan {

int StatusOfRun(bool started, bool unloaded_clean, bool script_failed, bool input_ended, int outcome_status) {
  if (!started) return kStartFailed;
  if (!unloaded_clean) return kUncleanUnload;
  if (script_failed) return kScriptStepFailed;
  if (input_ended) return kInputEnded;
  return outcome_status;
}

}  // namespace quovan
