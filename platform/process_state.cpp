#include "platform/process_state.h"

#include <utility>
#include <vector>

namespace kst {
namespace {
std::vector<std::pair<const char*, ResetFn>>& Resets() {
  static std::vector<std::pair<const char*, ResetFn>> resets;
  return resets;
}
}  // namespace

bool RegisterReset(const char* name, ResetFn fn) {
  Resets().emplace_back(name, fn);
  return true;
}

void ResetProcessState() {
  for (auto& [name, fn] : Resets()) fn();
}

}  // namespace kst
