// The payee book's store (the local information file) as both its writers
// reach it: the module's saves and the shell's restore at the start. Its
// lock and the key of its backup are named here once, so that a change to
// one side cannot silently stop the two excluding each other, or reading
// each other's backup.
//
// The lock is "<store>.lock" beside the store (a BoundedLock), held from a
// save's first read to its last write; a save or a restore waits for it at
// most kLockBound, then writes nothing and says so. The backup is enciphered
// under the installation's "GlobalKey" text followed by the module's
// "BackupKeySuffix" setting.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace kst::payee_store {

inline std::string LockOf(std::string_view store) { return std::string(store) + ".lock"; }
inline constexpr std::chrono::seconds kLockBound{5};
inline constexpr const char* kLockGuards = "the payee book's lock";

// The module's settings in the machine's registry, and the value holding
// the fixed end of the backup key.
inline constexpr const char* kSettingsKey = "SOFTWARE\\ZRK\\Kestrum";
inline constexpr const char* kBackupKeySuffix = "BackupKeySuffix";
// The installation's key of the application `app`, and its value holding
// the start of the backup key.
inline std::string InstallationKey(std::string_view app) {
  return "SOFTWARE\\ZRK\\" + std::string(app) + "\\Application";
}
inline constexpr const char* kGlobalKey = "GlobalKey";

// The backup's key from the two values' texts.
inline std::string BackupKey(std::string_view global, std::string_view suffix) {
  std::string key;
  key.reserve(global.size() + suffix.size());
  key.append(global).append(suffix);
  return key;
}

}  // namespace kst::payee_store
