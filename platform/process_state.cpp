#include "platform/process_state.h"

#include <dlfcn.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace kst {
namespace {

// Never destroyed: a library's unload hook may run after the static objects
// of this one are gone, at the end of the process.
std::vector<std::pair<const char*, ResetFn>>& Resets() {
  static auto* resets = new std::vector<std::pair<const char*, ResetFn>>;
  return *resets;
}

// The base address of the loaded object that holds `address`, or null.
const void* LibraryOf(const void* address) {
  Dl_info info{};
  if (!address || ::dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

}  // namespace

bool RegisterReset(const char* name, ResetFn fn) {
  Resets().emplace_back(name, fn);
  return true;
}

int UnregisterResetsOf(const void* address) {
  const void* library = LibraryOf(address);
  if (!library) return 0;
  auto& resets = Resets();
  const auto kept = std::remove_if(resets.begin(), resets.end(), [&](const auto& reset) {
    return LibraryOf(reinterpret_cast<const void*>(reset.second)) == library;
  });
  const int forgotten = static_cast<int>(resets.end() - kept);
  resets.erase(kept, resets.end());
  return forgotten;
}

void ResetProcessState() {
  // By index: a reset that unloads a library shortens the list.
  auto& resets = Resets();
  for (size_t i = resets.size(); i-- > 0;)
    if (i < resets.size()) resets[i].second();
}

}  // namespace kst
