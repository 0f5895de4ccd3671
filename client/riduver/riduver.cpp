/*
 * Serves the spreadsheet library's five exports from one process-wide State: ScriptLoad fills the
 * path-to-text map, Load records each call and answers from that map, and the other four entries
 * only count their calls. Load keeps its answer in State::last, so the pointer it returns stays
 * valid until the next Load or the process reset, which replaces the whole State.
 */
#include "client/riduver/riduver.h"

#include <map>
#include <optional>

#include "client/support/bookkeeping.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace kst_client::riduver {
namespace {

struct State {
  // Keyed by the path exactly as passed, so the map compares it byte for byte.
  std::map<std::string, std::string> scripted;
  std::vector<LoadCall> calls;
  std::optional<std::string> last;  // what the last Load handed out
  int unused_calls = 0;
};

State& S() {
  static State state;
  return state;
}

// Runs at static initialization; the reset assigns a fresh State, which clears the script, the
// call log and the counter and ends the life of the last answer.
const bool registered = kst::RegisterReset("client riduver", [] { S() = State{}; });

using support::Text;

const char* Load(const char* kind, const char* path, const char* data_folder) {
  try {
    // Recorded before any check, so a rejected kind or an unknown path still shows in LoadCalls.
    S().calls.push_back({Text(kind), Text(path), Text(data_folder)});
    // The previous answer's lifetime ends here, whatever this call gives.
    S().last.reset();
    if (Text(kind) != "SALY") return nullptr;
    auto it = S().scripted.find(Text(path));
    if (it == S().scripted.end()) return nullptr;
    // The answer is copied into last, and the pointer returned comes from that copy rather than
    // from the map entry, so a later ScriptLoad for the same path cannot move the bytes under the
    // caller.
    S().last = it->second;
    return S().last->c_str();
  } catch (...) {
    return nullptr;
  }
}

bool Unused() {
  ++S().unused_calls;
  return true;
}

}  // namespace

void Register() {
  using kst::libraries::Entry;
  // Each name is bound together with its ordinal, 1 to 5.
  kst::libraries::Register(kFileName, {
                                          Entry("Save", 1, &Unused),
                                          Entry("Load", 2, &Load),
                                          Entry("SaveExcelFile", 3, &Unused),
                                          Entry("LoadExcelFile", 4, &Unused),
                                          Entry("InitDll", 5, &Unused),
                                      });
}

void ScriptLoad(std::string path, std::string record_text) { S().scripted[std::move(path)] = std::move(record_text); }

const std::vector<LoadCall>& LoadCalls() { return S().calls; }

int UnusedEntryCalls() { return S().unused_calls; }

}  // namespace kst_client::riduver
