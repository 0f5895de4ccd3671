/*
 * Keeps one process-wide settings object, built on first use, and registers a lambda that restores
 * its defaults.
 */
#include "platform/desktop/desktop_settings.h"

#include "platform/process_state.h"

namespace kst::desktop {

Settings& CurrentSettings() {
  static Settings settings;
  return settings;
}

namespace {
// Assigning in place keeps any reference already returned by CurrentSettings valid after a reset.
const bool registered = RegisterReset("desktop settings", [] { CurrentSettings() = Settings{}; });
}  // namespace

}  // namespace kst::desktop
