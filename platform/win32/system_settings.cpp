/*
 * Holds the one settings record, built on first use, and registers a reset that restores its
 * defaults.
 */
#include "platform/win32/system_settings.h"

#include "platform/process_state.h"

namespace kst::win32 {

SystemSettings& CurrentSystemSettings() {
  static SystemSettings settings;
  return settings;
}

namespace {
const bool registered = RegisterReset("system settings", [] { CurrentSystemSettings() = SystemSettings{}; });
}  // namespace

}  // namespace kst::win32
