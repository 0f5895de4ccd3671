#include "apps/quovan/host_setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "apps/quovan/path_check.h"
#include "apps/quovan/profile_check.h"
#include "apps/quovan/registry_seed.h"
#include "client/common/common_kv_link.h"
#include "client/common/common_module.h"
#include "client/kv/kv.h"
#include "client/kv/kv_profile.h"
#include "client/kv/kv_property_files.h"
#include "client/outform/outform.h"
#include "client/revav/revav.h"
#include "client/riduver/riduver.h"
#include "client/tally/tally.h"
#include "client/tally/tally_file.h"
#include "client/txr/txr.h"
#include "client/txr/txr_catalogue.h"
#include "client/vudivod/vudivod.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz.h"
#include "platform/com/class_factories.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/files/machine_folder.h"
#include "platform/files/native_path.h"
#include "platform/files/payee_store.h"
#include "platform/win32/files.h"
#include "platform/win32/last_error.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "platform/win32/window_messages.h"

#ifndef KST_SOURCE_DIR
#define KST_SOURCE_DIR "."
#endif

namespace quovan {
namespace {

namespace fs = std::filesystem;

constexpr UINT kLoadModuleMessage = WM_USER + 203;  // the module manager's request

constexpr const char* kLocalInfoData = "SYS:LOCALFILE:LOCALINFODATA";
// The module's settings in the machine's registry (its two local
// information keys among them).
constexpr const char* kModuleSettings = kst::payee_store::kSettingsKey;

// A text value of the machine's registry, up to its first NUL; "" when
// absent.
std::string MachineText(const std::string& path, const char* name) {
  const auto value = kst::registry::GetValue(HKEY_LOCAL_MACHINE, path, name);
  return value ? value->bytes.substr(0, value->bytes.find('\0')) : "";
}

// The record text of a local information file (the main file under its
// password, the backup under the backup key); false with the reason. With
// `key_may_differ`, whether a file that does not read is the finance
// library's, enciphered: one written under another key reads again once
// the key is as it was.
bool ReadLocalInfoFile(const std::string& path, std::string key, std::string* content, std::string* why,
                       bool* key_may_differ = nullptr) {
  std::string bytes;
  bool read = ReadWholeFile(path, &bytes, why);
  if (read) read = kst_client::tally::DecodeContent(bytes, key, content, why);
  std::fill(key.begin(), key.end(), '\0');
  if (key_may_differ) *key_may_differ = !read && kst_client::tally::IsEnciphered(bytes);
  return read;
}

// A path that is there as a folder; a file, a missing path or one that
// cannot be looked at is none.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Whether the system refuses this user the reading of a file that is there.
bool ReadingDenied(const std::string& path) { return ::access(path.c_str(), R_OK) != 0 && errno == EACCES; }

// A file of this user's own: one whose mode keeps this user out is mended by
// this user, not by its owner or an administrator.
bool OwnFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && status.st_uid == ::geteuid();
}

// Why a path cannot even be looked at; when permission is denied, the
// folder on its way this user may not open.
std::string WhyOutOfReach(const std::string& path, const std::error_code& ec) {
  if (ec != std::errc::permission_denied) return ec.message();
  fs::path folder;
  for (const fs::path& part : fs::path(path).parent_path()) {
    folder /= part;
    if (::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0 && errno == EACCES)
      return "permission denied: this user may not open the folder " + folder.string();
  }
  return "permission denied";
}

// The backup the module writes after each save of the local information
// that reached its file: "info-bak.einf" of the system data folder, under
// the client's installation key followed by the module's backup key
// suffix. A save whose backup could not be written says so, and leaves the
// time it wrote the file in the registry ("LocalInfoUnbackedSave" of the
// module's settings, 100-ns ticks since 1601): a backup written before
// that lacks that save.
struct LocalInfoBackup {
  // kDenied: a file there that this user may not read; kOwnDenied: one of
  // this user's own whose mode lets no one read it.
  enum class State { kReads, kNone, kUnreadable, kDenied, kOwnDenied, kOutOfReach, kFolder };
  State state = State::kNone;
  std::string path;
  std::string written;  // local date and time, to the minute
  std::string why;      // kUnreadable, kOutOfReach
  std::string content;  // kReads
  bool key_may_differ = false;  // kUnreadable
  // When a save the backup lacks was made (local time, to the minute); ""
  // when none is known.
  std::string lacks_save_of;

  // A backup that is a file: "<path>, written <time>".
  std::string Named() const { return path + ", written " + written; }
  // What a restore from it says of a save it lacks ("" for none).
  std::string Lacking() const {
    return lacks_save_of.empty() ? ""
                                 : "; the backup is older than the last save (of " + lacks_save_of +
                                       ", whose backup could not be written): what was saved since is not in it";
  }
};

// A time as the shell names it: local time, to the minute.
std::string LocalMinute(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// When a save the backup at `path` lacks was made: the module's note of a
// save whose backup it could not write, when the backup was written before
// it; "" otherwise.
std::string SaveTheBackupLacks(const std::string& path) {
  constexpr unsigned long long kTicksPerSecond = 10000000, kSecondsFrom1601To1970 = 11644473600;
  const std::string noted = MachineText(kModuleSettings, "LocalInfoUnbackedSave");
  struct stat status {};
  if (noted.empty() || noted.find_first_not_of("0123456789") != std::string::npos || noted.size() > 19 ||
      ::stat(path.c_str(), &status) != 0)
    return "";
  const unsigned long long save = std::stoull(noted);
  const unsigned long long backup =
      (static_cast<unsigned long long>(status.st_mtim.tv_sec) + kSecondsFrom1601To1970) * kTicksPerSecond +
      static_cast<unsigned long long>(status.st_mtim.tv_nsec) / 100;
  if (backup >= save) return "";
  return LocalMinute(static_cast<std::time_t>(save / kTicksPerSecond - kSecondsFrom1601To1970));
}

// When a file was last written, local time, to the minute.
std::string WrittenAt(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "at an unknown time";
  return LocalMinute(status.st_mtime);
}

LocalInfoBackup LookAtBackup() {
  LocalInfoBackup backup;
  backup.path = PayeeBookBackup(kst_client::kv::Data());
  if (backup.path.empty()) return backup;
  std::error_code ec;
  const bool there = fs::exists(backup.path, ec);
  // One this user cannot look at is not taken for none.
  if (ec) {
    backup.state = LocalInfoBackup::State::kOutOfReach;
    backup.why = WhyOutOfReach(backup.path, ec);
    return backup;
  }
  if (!there) return backup;
  if (IsFolder(backup.path)) {
    backup.state = LocalInfoBackup::State::kFolder;
    return backup;
  }
  backup.written = WrittenAt(backup.path);
  backup.lacks_save_of = SaveTheBackupLacks(backup.path);
  const std::string app = kst_client::kv::Data().Item("SYS:BASE:APPNAM").value_or("");
  const std::string key =
      kst::payee_store::BackupKey(MachineText(kst::payee_store::InstallationKey(app), kst::payee_store::kGlobalKey),
                                  MachineText(kModuleSettings, kst::payee_store::kBackupKeySuffix));
  if (ReadLocalInfoFile(backup.path, key, &backup.content, &backup.why, &backup.key_may_differ))
    backup.state = LocalInfoBackup::State::kReads;
  else if (!ReadingDenied(backup.path))
    backup.state = LocalInfoBackup::State::kUnreadable;
  else
    backup.state = OwnFile(backup.path) ? LocalInfoBackup::State::kOwnDenied : LocalInfoBackup::State::kDenied;
  return backup;
}

// The store's lock as the module's saves take it (kst::payee_store), held
// until this goes. A wait for another window's save is told on the screen
// by the run's teller of lock waits; a lock still held after its bound is
// not had, and says so.
class LocalInfoLock {
 public:
  explicit LocalInfoLock(const std::string& path)
      : lock_(kst::payee_store::LockOf(path), kst::payee_store::kLockBound, kst::payee_store::kLockGuards) {}

  bool Held() const { return lock_.Held(); }
  std::string Failure() const { return "its lock " + lock_.Path() + " cannot be taken (" + WhyNotHeld() + ")"; }

 private:
  std::string WhyNotHeld() const {
    if (IsFolder(lock_.Path())) return "it is a folder, not a file";
    if (lock_.BoundPassed())
      return "another window or program" +
             (lock_.Holder() > 0 ? " (process " + std::to_string(lock_.Holder()) + ")" : std::string()) +
             " holds it, and has not let it go in " + std::to_string(kst::payee_store::kLockBound.count()) +
             " seconds";
    if (lock_.Error() == ELOOP) return "it is a symbolic link, not followed";
    if (lock_.Error() == EINVAL) return "it is no plain file";
    return kst::win32::SystemWords(kst::files::LockError(lock_));
  }

  kst::BoundedLock lock_;
};

// Puts the backup's content in place of the unreadable file, or of none: a
// copy of a file that is there is kept aside (its name goes to `aside`),
// then the main file is written anew from the backup as the module saves it
// (under its password, for the user's id-card number), replacing it at
// once, so the next start reads it too. Whatever fails, the file is still
// there as it was (or still absent).
bool RestoreFromBackup(const std::string& path, const LocalInfoBackup& backup, bool file_exists, std::string* aside,
                       std::string* error) {
  std::error_code ec;
  // Read through one descriptor that follows no link: a file another user
  // swaps in meanwhile is never copied into the folder.
  std::string refused;
  if (file_exists) *aside = kst::AsideName(path);
  if (file_exists && !kst::CopyPlainFile(path, *aside, &refused)) {
    *error = "the local information " + path + " cannot be kept aside as " + *aside + ": " + refused;
    return false;
  }
  kst_client::tally::DataFile file;
  file.type = "LOCALINFO";
  file.owner = kst_client::kv::Data().Item("SYS:USER:ICNO").value_or("");
  if (file.owner.empty()) file.owner = "0000000000";
  file.key = MachineText(kModuleSettings, "LocalInfoPassword");
  file.content = backup.content;
  std::string why;
  const bool written = kst_client::tally::WriteDataFile(path, file, &why);
  std::fill(file.key.begin(), file.key.end(), '\0');
  if (!written) {
    if (file_exists) fs::remove(*aside, ec);
    *error = "the local information " + path + " cannot be written from its backup: " + why +
             (file_exists ? " (the unreadable file is left as it was)" : " (there is still no file)");
    return false;
  }
  return true;
}

// What start-up finds of the local information file. kDenied: there, and
// this user may not read it; kOwnDenied: this user's own, and its mode lets
// no one read it; kOutOfReach: this user may not even look whether it is
// there (a folder on its way they may not open).
enum class StoreState { kReads, kMissing, kUnreadable, kDenied, kOwnDenied, kOutOfReach, kFolder };
using BackupState = LocalInfoBackup::State;
enum class Asked { kWithout, kWith, kEither };  // --restore-local-info
enum class Outcome { kStart, kRestore, kRefuse };

// Every case of the store's file and its backup, with and without
// --restore-local-info: what the run does, and its words (lines to the
// output when it starts, the error when it is refused). The first row that
// fits is taken; a row without a backup state fits any (the backup is not
// looked at when the file reads, or may not be read). In the words, {file}
// is the file's path and {why} why it does not read; {backup} the backup's
// path and when it was written, {backup path} its path alone, {backup at}
// its path in parentheses (nothing when no folder is named for it),
// {backup why} why it does not read or cannot be looked at, {why} also why
// the file cannot be looked at, {key} a
// sentence on the client's key when the backup may have been written under
// another, {aside} where the unreadable file is kept.
struct LocalInfoCase {
  StoreState store;
  std::optional<BackupState> backup;
  Asked asked;
  Outcome outcome;
  const char* words;
  // A message of the language library said in place of the words, in the
  // user's language: its %1 the file, %2 the backup, %3 when that was
  // written; the backup's lack of a later save follows it ("QVLI041").
  const char* message = nullptr;
};

constexpr const char* kFolderInItsPlace =
    "the local information {file} is a folder, not a file: move it away (a folder holds no payee book), then start "
    "again";
constexpr const char* kNotRestored = "the local information cannot be restored: there is no file {file}, and its backup ";

const LocalInfoCase kLocalInfoCases[] = {
    {StoreState::kReads, std::nullopt, Asked::kWithout, Outcome::kStart, "local information: read from {file}"},
    {StoreState::kReads, std::nullopt, Asked::kWith, Outcome::kStart,
     "local information: read from {file}\nlocal information: it reads, so its backup was not used"},
    // Nothing can be kept aside, or done in its place, with a file this
    // user may not read.
    {StoreState::kDenied, std::nullopt, Asked::kEither, Outcome::kRefuse,
     "the local information {file} cannot be read: permission denied (this user may not read it). Have its owner or "
     "an administrator let this user read and write it, or start as the user it belongs to; nothing was written"},
    {StoreState::kOwnDenied, std::nullopt, Asked::kEither, Outcome::kRefuse,
     "the local information {file} cannot be read: permission denied (it is this user's own, and its mode lets no one "
     "read it). Give its owner read and write again (chmod u+rw on it), then start again; nothing was written"},
    // Whether there is a file at all cannot be told: nothing is started from
    // the profile's book that would be saved over one.
    {StoreState::kOutOfReach, std::nullopt, Asked::kEither, Outcome::kRefuse,
     "the local information {file} cannot be looked at ({why}), so whether it is there cannot be told. Have its "
     "owner or an administrator let this user open that folder, or start as the user it belongs to; nothing was "
     "written"},
    {StoreState::kFolder, BackupState::kReads, Asked::kEither, Outcome::kRefuse,
     "{folder}; its backup {backup}, reads: --restore-local-info then starts from it"},
    {StoreState::kFolder, std::nullopt, Asked::kEither, Outcome::kRefuse, "{folder}"},

    // A file that is not there (moved away, deleted, lost to a disk's
    // fault) where a backup of a book is is no first run: the book comes
    // back from the backup, said in the user's language when the user did
    // not ask for it. Only with no backup at all does the run start from
    // the profile's. A backup that cannot be read is told; the next save
    // of the profile's book sets it aside before it writes its own.
    {StoreState::kMissing, BackupState::kReads, Asked::kWith, Outcome::kRestore,
     "local information: restored from the backup {backup} (there was no file {file}){lacking}"},
    {StoreState::kMissing, BackupState::kReads, Asked::kWithout, Outcome::kRestore,
     "local information: restored from the backup {backup} (there was no file {file}){lacking}", "QVLI040"},
    {StoreState::kMissing, BackupState::kNone, Asked::kWith, Outcome::kStart,
     "local information: there is no file {file} and no backup of it: --restore-local-info has nothing to start from"},
    {StoreState::kMissing, BackupState::kNone, Asked::kWithout, Outcome::kStart, ""},
    {StoreState::kMissing, BackupState::kUnreadable, Asked::kWith, Outcome::kRefuse,
     "{not restored}{backup}, cannot be read ({backup why}); nothing was written. {key}To start from the profile's "
     "book instead, start without --restore-local-info (its next save then sets the backup aside{kept as})"},
    {StoreState::kMissing, BackupState::kUnreadable, Asked::kWithout, Outcome::kStart,
     "local information: there is no file {file}, and its backup {backup}, cannot be read ({backup why}): this run "
     "starts from the profile's, and its next save sets that backup aside{kept as} before it writes its own"},
    // A backup this user may not read cannot be copied by them either.
    {StoreState::kMissing, BackupState::kDenied, Asked::kWith, Outcome::kRefuse,
     "{not restored}{backup}, cannot be read: permission denied (this user may not read it); nothing was written. "
     "Have its owner or an administrator let this user read it, or start as the user it belongs to; to start from "
     "the profile's book instead, start without --restore-local-info (its next save then sets the backup aside{kept "
     "as})"},
    {StoreState::kMissing, BackupState::kDenied, Asked::kWithout, Outcome::kStart,
     "local information: there is no file {file}, and its backup {backup}, cannot be read: permission denied (this "
     "user may not read it): this run starts from the profile's, and its next save sets that backup aside{kept as}: "
     "to start from it instead, have its owner or an administrator let this user read it, then start again"},
    {StoreState::kMissing, BackupState::kOwnDenied, Asked::kWith, Outcome::kRefuse,
     "{not restored}{backup}, cannot be read: permission denied (it is this user's own, and its mode lets no one read "
     "it); nothing was written. Give its owner read again (chmod u+r on it), then start with --restore-local-info; to "
     "start from the profile's book instead, start without --restore-local-info (its next save then sets the backup "
     "aside{kept as})"},
    {StoreState::kMissing, BackupState::kOwnDenied, Asked::kWithout, Outcome::kStart,
     "local information: there is no file {file}, and its backup {backup}, cannot be read: permission denied (it is "
     "this user's own, and its mode lets no one read it): this run starts from the profile's, and its next save sets "
     "that backup aside{kept as}: to start from it instead, give its owner read again (chmod u+r on it), then start "
     "again"},
    {StoreState::kMissing, BackupState::kOutOfReach, Asked::kWith, Outcome::kRefuse,
     "{not restored}{backup path} cannot be looked at ({backup why}); nothing was written. Have its owner or an "
     "administrator let this user reach it, or start as the user it belongs to; to start from the profile's book "
     "instead, start without --restore-local-info"},
    {StoreState::kMissing, BackupState::kOutOfReach, Asked::kWithout, Outcome::kStart,
     "local information: there is no file {file}, and its backup {backup path} cannot be looked at ({backup why}): "
     "this run starts from the profile's; to start from that backup, have its owner or an administrator let this "
     "user reach it, then start again"},
    {StoreState::kMissing, BackupState::kFolder, Asked::kWith, Outcome::kRefuse,
     "{not restored}{backup path} is a folder, not a file; nothing was written: to start from the profile's book, "
     "start without --restore-local-info"},
    {StoreState::kMissing, BackupState::kFolder, Asked::kWithout, Outcome::kStart,
     "local information: there is no file {file}, and its backup {backup path} is a folder, not a file: this run "
     "starts from the profile's (no save can write its backup while the folder is there)"},

    // A file that cannot be read is refused with its name rather than
    // replaced by the profile's store, which the next save would write over
    // it. Moved away, the file is restored from a backup that reads; with
    // one that does not, the run starts from the profile's, whose next save
    // sets that backup aside.
    {StoreState::kUnreadable, BackupState::kReads, Asked::kWith, Outcome::kRestore,
     "local information: restored from the backup {backup} (the unreadable file is kept as {aside}){lacking}"},
    {StoreState::kUnreadable, BackupState::kReads, Asked::kWithout, Outcome::kRefuse,
     "{unreadable}its backup {backup}, reads: --restore-local-info starts from it (the unreadable file is kept "
     "aside){lacking}; to start from the profile's instead, without the payees they held, move the file and its "
     "backup away (keep them)"},
    {StoreState::kUnreadable, BackupState::kUnreadable, Asked::kEither, Outcome::kRefuse,
     "{unreadable}its backup {backup}, cannot be read either ({backup why}): move the file away to start from the "
     "profile's, without the payees it held (the next save then sets the backup aside{kept as})"},
    {StoreState::kUnreadable, BackupState::kDenied, Asked::kEither, Outcome::kRefuse,
     "{unreadable}its backup {backup}, cannot be read either: permission denied (this user may not read it): have "
     "its owner or an administrator let this user read it, then --restore-local-info starts from it if it reads; or "
     "move the file away to start from the profile's, without the payees it held (keep the file you move; the next "
     "save then sets the backup aside{kept as})"},
    {StoreState::kUnreadable, BackupState::kOwnDenied, Asked::kEither, Outcome::kRefuse,
     "{unreadable}its backup {backup}, cannot be read either: permission denied (it is this user's own, and its mode "
     "lets no one read it): give its owner read again (chmod u+r on it), then --restore-local-info starts from it if "
     "it reads; or move the file away to start from the profile's, without the payees it held (keep the file you "
     "move; the next save then sets the backup aside{kept as})"},
    {StoreState::kUnreadable, BackupState::kOutOfReach, Asked::kEither, Outcome::kRefuse,
     "{unreadable}its backup {backup path} cannot be looked at ({backup why}): have its owner or an administrator let "
     "this user reach it, then --restore-local-info starts from it if it reads; or move the file away to start from "
     "the profile's, without the payees it held (keep the file you move)"},
    {StoreState::kUnreadable, BackupState::kFolder, Asked::kEither, Outcome::kRefuse,
     "{unreadable}its backup {backup path} is a folder, not a file: move the file away to start from the profile's, "
     "without the payees it held (nothing else holds them: keep the file you move)"},
    {StoreState::kUnreadable, BackupState::kNone, Asked::kEither, Outcome::kRefuse,
     "{unreadable}there is no backup of it{backup at}: move the file away to start from the profile's, without the "
     "payees it held (nothing else holds them: keep the file you move)"},
};

const LocalInfoCase& CaseOf(StoreState store, BackupState backup, bool asked) {
  for (const LocalInfoCase& row : kLocalInfoCases)
    if (row.store == store && (!row.backup || *row.backup == backup) &&
        (row.asked == Asked::kEither || (row.asked == Asked::kWith) == asked))
      return row;
  throw std::logic_error("no case of the local information fits");
}

// The words of a case, its marks replaced (what a mark stands for is never
// read for marks: a path may hold braces).
std::string Words(const std::string& words, const std::string& path, const std::string& why,
                  const LocalInfoBackup& backup, const std::string& aside) {
  std::string text = words;
  const std::pair<const char*, std::string> parts[] = {
      {"{folder}", kFolderInItsPlace},
      {"{not restored}", kNotRestored},
      {"{unreadable}", "the local information {file} cannot be read ({why}); "},
  };
  for (const auto& [mark, part] : parts)
    if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, std::strlen(mark), part);
  const std::pair<const char*, std::string> marks[] = {
      {"{file}", path},
      {"{why}", why},
      {"{backup}", backup.Named()},
      {"{backup path}", backup.path},
      {"{backup at}", backup.path.empty() ? "" : " (" + backup.path + ")"},
      {"{backup why}", backup.why},
      {"{key}", backup.key_may_differ ? "A backup written under another key reads again once the client's key (the "
                                        "registry value GlobalKey of its installation) is as it was. "
                                      : ""},
      {"{aside}", aside},
      {"{lacking}", backup.Lacking()},
      {"{kept as}", ", beside it, as " + fs::path(backup.path).stem().string() + "-kept-<date>-<time>" +
                        fs::path(backup.path).extension().string()},
  };
  std::string filled;
  for (size_t at = 0; at < text.size();) {
    const auto mark = std::find_if(std::begin(marks), std::end(marks),
                                   [&](const auto& m) { return text.compare(at, std::strlen(m.first), m.first) == 0; });
    if (mark == std::end(marks)) {
      filled += text[at++];
    } else {
      filled += mark->second;
      at += std::strlen(mark->first);
    }
  }
  return filled;
}

// What start-up finds of the local information file and its backup.
struct LocalInfoFound {
  bool missing = false;
  StoreState state = StoreState::kMissing;
  std::string content, why;
  LocalInfoBackup backup;
};

LocalInfoFound LookAtLocalInfo(const std::string& path) {
  LocalInfoFound found;
  std::error_code ec;
  // A file that cannot even be looked at is not taken for a missing one.
  found.missing = !fs::exists(path, ec) && !ec;
  if (ec == std::errc::permission_denied) {
    found.state = StoreState::kOutOfReach;
    found.why = WhyOutOfReach(path, ec);
  } else if (!found.missing) {
    if (ReadLocalInfoFile(path, MachineText(kModuleSettings, "LocalInfoPassword"), &found.content, &found.why))
      found.state = StoreState::kReads;
    else if (ReadingDenied(path))
      found.state = OwnFile(path) ? StoreState::kOwnDenied : StoreState::kDenied;
    else
      found.state = IsFolder(path) ? StoreState::kFolder : StoreState::kUnreadable;
  }
  const StoreState state = found.state;
  if (state != StoreState::kReads && state != StoreState::kDenied && state != StoreState::kOwnDenied &&
      state != StoreState::kOutOfReach)
    found.backup = LookAtBackup();
  return found;
}

// A row's message in the user's language, and what the backup lacks.
std::string SaidInTheUsersLanguage(const char* message, const std::string& path, const LocalInfoBackup& backup) {
  std::string said = kst_client::txr::MessageUtf8(message, {path, backup.path, backup.written});
  if (!said.empty() && !backup.lacks_save_of.empty())
    said += (kst_client::txr::CurrentCharset() == 437 ? " " : "") +
            kst_client::txr::MessageUtf8("QVLI041", {backup.lacks_save_of});
  return said;
}

// The local information store as the module last saved it: the client
// starts from its own file, not from the profile, so a saved payee book is
// there again; every other case is a row of kLocalInfoCases. A restore,
// asked for (`from_backup`) or not, holds the store's lock from its look at
// the file to its write, as a save does.
bool RestoreLocalInfo(bool from_backup, std::ostream& out, std::string* error) {
  auto& store = kst_client::kv::Data();
  const std::string path = PayeeBookFile(store);
  if (path.empty()) return true;
  std::optional<LocalInfoLock> lock;
  LocalInfoFound found;
  if (!from_backup) found = LookAtLocalInfo(path);
  if (from_backup || (found.state == StoreState::kMissing && found.backup.state == BackupState::kReads)) {
    // A file whose folder is not there (a profile that names another) has
    // no place the backup could be written into: the run starts from the
    // profile's book, whose saves fail until the folder is there, and the
    // backup is left as it is.
    if (const std::string folder = fs::path(path).parent_path().string(); !from_backup && !IsFolder(folder)) {
      out << "local information: there is no file " << path << ", and its folder " << folder
          << " is not there either, so its backup " << found.backup.Named()
          << ", which reads, cannot be written into its place: this run starts from the profile's, and the backup "
             "is left as it is; to start from it, make that folder, then start again\n";
      return true;
    }
    lock.emplace(path);
    if (!lock->Held()) {
      *error = "the local information " + path + " cannot be restored: " + lock->Failure();
      return false;
    }
    // Another window's save may have written the file meanwhile.
    found = LookAtLocalInfo(path);
  }
  const LocalInfoBackup& backup = found.backup;
  const LocalInfoCase& row = CaseOf(found.state, backup.state, from_backup);
  std::string aside;
  if (row.outcome == Outcome::kRestore && !RestoreFromBackup(path, backup, !found.missing, &aside, error))
    return false;
  std::string words = row.message ? SaidInTheUsersLanguage(row.message, path, backup) : "";
  if (words.empty()) words = Words(row.words, path, found.why, backup, aside);
  if (row.outcome == Outcome::kRefuse) {
    *error = words;
    return false;
  }
  if (found.state == StoreState::kReads) store.SetText(kLocalInfoData, found.content);
  if (row.outcome == Outcome::kRestore) store.SetText(kLocalInfoData, backup.content);
  // Only the newest copies of unreadable files kept aside stay.
  if (row.outcome == Outcome::kRestore && !aside.empty())
    if (const std::vector<std::string> pruned = kst::PruneAside(path, "damaged"); !pruned.empty()) {
      words += " (only the newest " + std::to_string(kst::kKeptAside) + " files kept aside stay; removed:";
      for (const std::string& file : pruned) words += " " + file;
      words += ")";
    }
  if (!words.empty()) out << words << "\n";
  return true;
}

}  // namespace

std::string ProfileFolder(const std::string& option) {
  return option.empty() ? std::string(KST_SOURCE_DIR) + "/profiles/demo" : option;
}

int CheckProfile(const std::string& profile, const std::string& user, std::string* error, int charset) {
  if (std::string why = WhyNotFolder(profile); !why.empty()) {
    *error = "the profile folder " + profile + ": " + why;
    return 0;
  }
  if (std::string why = kst_client::kv::WhyNoUser(profile, user); !why.empty()) {
    *error = why;
    return 0;
  }
  // Every part a run reads, each refused part named, all in one refusal.
  const int profile_charset = kst_client::txr::LoadCatalogue(profile).charset;
  if (!CheckProfileParts(profile, user, charset ? charset : profile_charset, error)) return 0;
  return profile_charset;
}

bool CheckBankData(const std::string& profile, std::string* error) {
  const std::string file = (fs::path(profile) / "bank" / "ledger.txt").string();
  if (std::string why = WhyNotReadableFile(file); !why.empty()) {
    *error = file + " (the bank data of the profile): " + why;
    return false;
  }
  // Its content was checked with the profile's other parts (CheckProfile).
  return true;
}

void ChooseMachineFolder(const std::string& machine) {
  std::error_code ec;
  if (!machine.empty()) kst::SetMachineFolder(fs::absolute(machine, ec).lexically_normal().string());
}

bool PrepareMachine(const std::string& profile, const std::string& machine, int charset, std::ostream& out,
                    std::string* error) {
  ChooseMachineFolder(machine);
  std::error_code ec;
  if (!kst::MakeFolders(kst::MachineFolder())) ec.assign(errno, std::generic_category());
  if (std::string why = WhyNotFolder(kst::MachineFolder()); !why.empty()) {
    // A link whose folder is not there is named for what it is, not "File
    // exists".
    std::error_code link;
    const fs::path to = fs::read_symlink(kst::MachineFolder(), link);
    std::error_code kind;
    if (!link && !fs::exists(kst::MachineFolder(), link))
      why = "it is a symbolic link to " + to.string() + ", which is not there: make that folder, or remove the link";
    else if (fs::exists(kst::MachineFolder(), kind) && !fs::is_directory(kst::MachineFolder(), kind))
      // Not "File exists": the name is taken by a file, which is no folder.
      why = "it is a file, not a folder: give --machine a folder, or a name nothing holds yet";
    else if (ec)
      why = ec.message();
    *error = "cannot create the machine folder " + kst::MachineFolder() + ": " + why;
    return false;
  }
  // A folder of the machine folder that another user of it replaced by a
  // link would have this user's files read and written where it points:
  // nothing is started through one.
  if (const std::string links = kst::FolderLinksBelow(kst::MachineFolder()); !links.empty()) {
    *error = "the machine folder " + kst::MachineFolder() + " cannot be used: " + links;
    return false;
  }
  // A copy that lost its modes is told once, whole: every member's saves
  // would fail there, one file at a time.
  bool all_own = true;
  if (const std::string lacking = kst::GroupRightsMissingBelow(kst::MachineFolder(), &all_own); !lacking.empty()) {
    if (!all_own) {
      *error = "the machine folder " + kst::MachineFolder() + " cannot be used: " + lacking +
               "\nthen start again; nothing was written";
      return false;
    }
    // This user's own files: this run may use them, the other members may not.
    out << "the machine folder " << kst::MachineFolder() << ": " << lacking << "\n";
  }
  std::string mended;
  const bool kept = KeepCodePage(charset, TextFilesOf(profile), error, &mended);
  if (!mended.empty()) out << mended << "\n";
  if (!kept) return false;
  // A traditional-Chinese desktop: the host's own texts (kv's items) come in
  // Big5 then, and the module's ANSI code page says so.
  auto& settings = kst::desktop::CurrentSettings();
  settings.ansi_code_page = AnsiCodePage(charset);
  settings.system_lang_id = charset == 950 ? 1028 : charset == 437 ? 1033 : 2052;

  // What a killed shell left half-written goes before anything is read.
  kst::RemoveStaleTemporaries(kst::MachineFolder());
  // A killed export's temporary beside its target, wherever the clerk put it.
  const kst::PendingTemporaries pending = kst::RemovePendingTemporaries();
  for (const std::string& removed : pending.removed)
    out << "removed " << removed << ": the temporary file of a save that was stopped before it ended\n";
  for (const std::string& left : pending.left)
    out << "left the temporary file of a save that was stopped before it ended: " << left << "\n";
  if (!pending.list_refused.empty())
    out << "the list of this user's temporary files being written is not read: " << pending.list_refused << "\n";
  if (!kst::registry::UseMachineFolder()) {
    *error = kst::registry::FileError();
    return false;
  }
  std::string seed, unread;
  if (ReadWholeFile((fs::path(profile) / "registry.txt").string(), &seed, &unread, true,
                    kst::registry::kFileBound)) {
    SeedResult seeded = SeedRegistry(seed, static_cast<int>(settings.ansi_code_page));
    if (!seeded.error.empty()) {
      *error = profile + "/registry.txt " + seeded.error;
      return false;
    }
    if (!seeded.save_error.empty()) {
      *error = seeded.save_error;
      return false;
    }
    out << "machine folder " << kst::MachineFolder() << " (registry: " << seeded.written << " value"
        << (seeded.written == 1 ? "" : "s") << " added from the profile)\n";
  } else {
    out << "machine folder " << kst::MachineFolder() << "\n";
  }
  return true;
}

bool RegisterClientLibraries(const std::string& profile, const std::string& user, int charset, std::ostream& out,
                             std::string* error, bool local_info_from_backup) {
  try {
    kst_client::RegisterKv(profile, user, charset);
  } catch (const std::exception& e) {
    *error = std::string("kv.dll: ") + e.what();
    return false;
  }
  kst_client::txr::SetProfileFolder(profile);
  kst_client::txr::SetCharset(charset);
  kst_client::txr::Register();
  // The shell reads no call of either: logged, every display text of a long
  // list would stay in memory for the rest of the run.
  kst_client::kv::KeepCalls(false);
  kst_client::txr::KeepCalls(false);
  kst_client::RegisterZovuz();
  // The bank keeps its ledger in the machine folder, so what one run did is
  // there in the next; it is made from the profile's bank data on first use.
  kst_client::zovuz::SetProfileFolder(profile);
  kst_client::zovuz::SetBankFile(kst_client::zovuz::BankFileIn(kst::MachineFolder()));
  try {
    // The bank acts for the user the module is started for.
    if (!kst_client::zovuz::SetOperatorOfUser(kst_client::kv::Data().Item("SYS:USER:ICNO").value_or("")))
      out << "(the bank knows no operator of this user: it will refuse the user's instructions)\n";
    if (const std::string why = kst_client::zovuz::BankReadsOnly(); !why.empty()) out << "bank: " << why << "\n";
  } catch (const kst_client::zovuz::LedgerRefused& e) {
    // Only what asks the bank fails; --reset-bank mends the ledger.
    out << "bank: " << e.what() << "\n";
  } catch (const kst_client::zovuz::LedgerUnopenable& e) {
    out << "bank: " << e.what() << "; what needs no bank still runs\n";
  } catch (const kst_client::zovuz::LedgerBusy&) {
    // The bank's own answer to a busy ledger; SQLite's words are no help.
    out << "bank: The bank's host is busy; please try again later (other shells kept its ledger "
        << kst_client::zovuz::BankFileIn(kst::MachineFolder())
        << " busy for longer than it waits; what asks the bank is told so until they are done, and what needs no "
           "bank still runs)\n";
  } catch (const std::exception& e) {
    *error = std::string("ZOVUZ.dll: ") + e.what();
    return false;
  }
  kst_client::vudivod::Register();
  kst_client::revav::Register();
  // The bank also answers the record exchange (attachments).
  kst_client::revav::SetCommHandler(
      [](const kst_client::revav::CommRequest& r, std::string& reply, std::string& error) {
        return kst_client::zovuz::AnswerRecordExchange(r.code, r.name, r.request, reply, error);
      });
  kst_client::tally::Register();
  kst_client::riduver::Register();
  kst_client::outform::Register();
  kst_client::common::Register();
  kst_client::common::ConnectToKv();

  kst_client::kv::CreateLocalFolders();
  CreateLogFolder();
  if (!RestoreLocalInfo(local_info_from_backup, out, error)) return false;
  // The client keeps its parameter tables enciphered in the property folder;
  // they are written afresh from the profile at every start.
  try {
    const int files = kst_client::kv::WritePropertyFiles(profile);
    out << "parameter files: " << files << " enciphered into the property folder\n";
    // So are the detail pages' templates; their logo goes to the image folder.
    const int pages = kst_client::kv::WriteFormatFiles(profile);
    const int pictures = kst_client::kv::CopyProfileImages(profile);
    out << "page templates: " << pages << " enciphered into the formats folder, " << pictures
        << " picture(s) into the image folder\n";
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  return true;
}

HostWindow::HostWindow(std::ostream& out) : out_(out) {
  // The client's main thread is a COM apartment before any module loads; the
  // module's reply reader creates its XML reader there.
  CoInitialize(nullptr);
  window_ = kst::windows::Create([this](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    if (message != kLoadModuleMessage || !wparam) return 0;
    const std::string name = reinterpret_cast<const char*>(wparam);
    requests_.push_back(name);
    out_ << "  [host] the module asks to load the module \"" << name << "\"";
    if (loaded_names_.count(name)) {
      out_ << ": loaded already\n";
      return 0;
    }
    HMODULE handle = LoadLibraryA((name + ".dll").c_str());
    out_ << (handle ? ": loaded\n" : ": no such module\n");
    if (handle) {
      loaded_.push_back(handle);
      loaded_names_.insert(name);
    }
    return 0;
  });
}

HostWindow::~HostWindow() {
  kst::windows::Destroy(window_);
  for (HMODULE handle : loaded_) FreeLibrary(handle);
  CoUninitialize();
}

HMODULE PublishHandles(const HostWindow& window) {
  using kst::libraries::HandleOf;
  auto& store = kst_client::kv::Data();
  store.SetHandle("SYS:BASEDLL:VUDIVOD", HandleOf("VUDivod.Dll"));
  store.SetHandle("SYS:BASEDLL:REVAV", HandleOf(kst_client::revav::kFileName));
  store.SetHandle("SYS:BASEDLL:FINANCE", HandleOf(kst_client::tally::kFileName));
  store.SetHandle("SYS:BASEDLL:MAINAPP", window.Handle());
  store.SetHandle("SYS:BASEDLL:MAINFORM", window.Handle());
  store.SetHandle("SYS:BASEDLL:PRINT", HandleOf(kst_client::outform::kFileName));
  store.SetHandle("SYS:BASEDLL:EXCEL", HandleOf(kst_client::riduver::kFileName));
  return HandleOf("kv.dll");
}

}  // namespace quovan
