#include "platform/files/machine_folder.h"

#include <cstdlib>

#include "platform/process_state.h"

namespace kst {
namespace {

std::string DefaultFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/kestrum";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/kestrum";
  // No folder of this user's own: none, never a shared one such as /tmp,
  // where anyone may make it first. The host shell asks for one.
  return "";
}

std::string& Folder() {
  static std::string folder = DefaultFolder();
  return folder;
}

const bool registered = RegisterReset("machine folder", [] { Folder() = DefaultFolder(); });

}  // namespace

const std::string& MachineFolder() { return Folder(); }
void SetMachineFolder(std::string folder) { Folder() = std::move(folder); }

}  // namespace kst
