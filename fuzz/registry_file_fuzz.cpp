// The registry stand-in's file (the machine folder's "registry.txt"), which
// a user or another shell may have written. A file either loads or is
// refused and left as it is; a file that loads is saved so that loading and
// saving again gives the same file.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/process_state.h"
#include "platform/win32/registry.h"

namespace {

// Loads the file and makes the registry save it; the saved text, or "" when
// the file was refused.
std::string LoadAndSave(const std::string& file) {
  kst::ResetProcessState();
  if (!kst::registry::UseFile(file)) return "";
  kst::registry::SetString(HKEY_CURRENT_USER, "Software\\KstFuzz", "saved", "1");
  return kst_fuzz::ReadFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = kst_fuzz::FreshScratchFolder() + "/registry.txt";
  const std::string text(reinterpret_cast<const char*>(data), size);
  kst_fuzz::WriteFile(file, text);
  const std::string saved = LoadAndSave(file);
  if (saved.empty()) {
    FUZZ_CHECK(kst_fuzz::ReadFile(file) == text);
  } else {
    FUZZ_CHECK(LoadAndSave(file) == saved);
  }
  kst::ResetProcessState();
  return 0;
}
