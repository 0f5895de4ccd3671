#include "host/finance_local_info.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/finance.h"
#include "host/log.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
#include "platform/files/bounded_lock.h"
#include "platform/files/native_path.h"
#include "platform/files/payee_store.h"
#include "platform/win32/files.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message_box.h"
#include "platform/win32/registry.h"

namespace {

constexpr const char* kLocation = "Finance::SaveLocalInfo";
constexpr const char* kSettingsKey = kst::payee_store::kSettingsKey;
constexpr const char* kNoOwner = "0000000000";

void Wipe(void* data, size_t size) {
  volatile char* p = static_cast<volatile char*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

void Wipe(std::string& text) {
  Wipe(text.data(), text.size());
  text.clear();
}

// A secret that is wiped when the call is done with it, on every path.
struct Secret {
  std::string text;
  ~Secret() { Wipe(text); }
};

// A text value of HKEY_LOCAL_MACHINE, up to its first NUL; false when the key
// or value cannot be read or is not text.
bool ReadMachineText(const std::string& path, const char* name, std::string& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = REG_NONE;
  DWORD size = 0;
  bool ok = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  std::vector<char> data(size + 1, '\0');
  if (ok) {
    ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS &&
         size < data.size();
  }
  RegCloseKey(key);
  if (ok) out.assign(data.data(), strnlen(data.data(), size));
  Wipe(data.data(), data.size());
  return ok;
}

// A secret setting of the module; missing or empty is an error naming it.
std::string ModuleSetting(const char* name) {
  std::string value;
  if (!ReadMachineText(kSettingsKey, name, value) || value.empty())
    throw TException(std::string("Missing setting: HKEY_LOCAL_MACHINE\\") + kSettingsKey + "\\" + name);
  return value;
}

std::string ErrorText(const char* error) { return std::string(error, strnlen(error, TFinance::kErrorSize)); }

// A path as the user finds it on this machine, one separator throughout.
std::string Shown(const std::string& path) { return kst::NativePath(path); }

// Why a file of the store could not be used, in the user's language where
// a look at the path or the system's error code (taken at the failure) tells
// it; `otherwise` (the library's or the system's own words) when neither
// does.
std::string WhyNotUsed(const std::string& path, DWORD error, const std::string& otherwise) {
  const char* reason = nullptr;
  const DWORD file = GetFileAttributesA(path.c_str());
  const size_t slash = path.find_last_of("\\/");
  const DWORD folder =
      slash == std::string::npos ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributesA(path.substr(0, slash).c_str());
  if (file != INVALID_FILE_ATTRIBUTES && (file & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = "QVLI010";
  } else if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = "QVLI012";
  } else if (error == ERROR_STOPPED_ON_SYMLINK) {
    reason = "QVLI044";
  } else if (error == ERROR_ACCESS_DENIED) {
    reason = "QVLI011";
  } else if (error == ERROR_DISK_FULL) {
    reason = "QVLI013";
  } else if (error == ERROR_LOCK_VIOLATION) {
    reason = "QVLI043";
  }
  return reason ? std::string(Common::GetMessageText(reason, false)) : otherwise;
}

// What a save that wrote nothing tells: a message code whose %1 is what
// failed (a file, or the failure's own text) and %2 why; %3 is what the
// caller's user did not get saved. Without a code, `what` is the text. The
// texts go into the message as they are, whatever they hold.
struct Failure {
  const char* code = nullptr;
  std::string what, why;

  std::string Text(const QVString& notSaved) const {
    if (!code) return what;
    return Common::GetMessageText(code, {what, why, Common::GetMessageText(notSaved, false)}, false);
  }
};

// What can still put a removed store file back, as this user finds the
// backup: it can (its path), there is none, or this user cannot read it
// (its path and why). A folder in its place holds no backup.
std::string BackupAdvice(const std::string& backup) {
  const DWORD attributes = GetFileAttributesA(backup.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Common::GetMessageText("QVLI015", {Shown(backup)}, false);
  HANDLE file =
      CreateFileA(backup.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return Common::GetMessageText("QVLI014", {Shown(backup)}, false);
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
    return Common::GetMessageText("QVLI015", {Shown(backup)}, false);
  return Common::GetMessageText("QVLI016", {Shown(backup), WhyNotUsed(backup, error, kst::win32::SystemWords(error))},
                                false);
}

// The store's lock, held from the first read of a save to its last write;
// a save waits kst::payee_store::kLockBound for another window's save to
// let it go: a program that holds it longer is told, and nothing is
// written.
class StoreLock {
 public:
  explicit StoreLock(const std::string& store)
      : lock_(kst::NativePath(kst::payee_store::LockOf(store)), kst::payee_store::kLockBound,
              kst::payee_store::kLockGuards),
        shown_(kst::payee_store::LockOf(store)) {}

  // No window can write a store into a folder that is not there: the save
  // goes on, and the library's own failure tells the user why.
  bool MayWrite() const { return lock_.Held() || kst::files::LockError(lock_) == ERROR_PATH_NOT_FOUND; }
  Failure Failed() const {
    const DWORD error = kst::files::LockError(lock_);
    return {"QVLI002", Shown(shown_), WhyNotUsed(shown_, error, kst::win32::SystemWords(error))};
  }

 private:
  kst::BoundedLock lock_;
  std::string shown_;
};

// The finance library takes the store's text as a NUL-terminated string:
// from a NUL on, the file and its backup would lose the rest of the store,
// every payee after it included. False for such a text, with the failure
// naming the field that holds the NUL, and its record by its section and
// its text up to the NUL (the record's fields in the store's order).
bool HasNoNul(const std::string& data, Failure& failure) {
  const std::size_t nul = data.find('\0');
  if (nul == std::string::npos) return true;
  const std::size_t afterBreak = data.rfind('\n', nul);
  const std::size_t line = afterBreak == std::string::npos ? 0 : afterBreak + 1;
  const std::size_t separator = data.rfind(" ;", nul);
  const std::size_t field = separator == std::string::npos || separator < line ? line : separator + 2;
  const std::string before = data.substr(field, nul - field);
  const std::string record = data.substr(line, nul - line);
  // The section is the last line above that opens with "[".
  std::string section;
  for (std::size_t at = 0; at < line; at = data.find('\n', at) + 1)
    if (data[at] == '[') section = data.substr(at, data.find_first_of("]\r\n", at) + 1 - at);
  failure = {"QVLI008", before.substr(0, before.find('=')), (section.empty() ? "" : section + " ") + record};
  return false;
}

// What the store file holds against the store's saved text.
enum class StoreFile {
  kUnchanged,
  // Another process saved since: the host's store and its saved text took
  // the file's text.
  kChanged,
  // Removed since this process read or wrote it.
  kGone,
  // Written by another process since this one found none (its backup was
  // written since), and removed after that.
  kGoneAfterOtherSave,
  // Not there when this process found none, nor now, but its backup, there
  // then, is gone: whether another process saved cannot be told.
  kBackupGone,
  // Not there either time, and its backup could not be looked at then or
  // cannot be now: whether another process saved cannot be told.
  kBackupOutOfReach,
  // It cannot be read: `failure` says why.
  kUnreadable,
};

StoreFile CheckStoreFile(TFinance& finance, const std::string& path, const std::string& data, Failure& failure) {
  const TLocalInfo store;
  // A file in a folder that is not there is no one's save either: the
  // write then fails and names the folder.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD missing = GetLastError();
    if (missing == ERROR_PATH_NOT_FOUND) return StoreFile::kUnchanged;
    // Only a process that never found the file and never wrote it, while
    // no other saved, may take its absence for "nobody saved": for any
    // other, the last save (its own or another window's) went with the
    // file, and only the backup still holds it, which this save would
    // replace.
    if (missing == ERROR_FILE_NOT_FOUND) {
      if (store.SavedInFile()) return StoreFile::kGone;
      switch (store.SinceBackupSeen()) {
        case TLocalInfo::BackupSince::kAsItWas: return StoreFile::kUnchanged;
        case TLocalInfo::BackupSince::kWritten: return StoreFile::kGoneAfterOtherSave;
        case TLocalInfo::BackupSince::kGone: return StoreFile::kBackupGone;
        case TLocalInfo::BackupSince::kUnknown: return StoreFile::kBackupOutOfReach;
      }
    }
  }
  std::string onDisk;
  QVString error;
  try {
    Secret password{ModuleSetting("LocalInfoPassword")};
    SetLastError(ERROR_SUCCESS);
    if (!finance.ReadFileText(path, password.text, onDisk, error)) {
      const DWORD reason = GetLastError();
      failure = {"QVLI003", Shown(path), WhyNotUsed(path, reason, error)};
      return StoreFile::kUnreadable;
    }
  } catch (const TException& e) {
    failure = {"QVLI004", e.Message, ""};
    return StoreFile::kUnreadable;
  }
  const std::string saved = store.GetSavedData();
  if (onDisk == saved) return StoreFile::kUnchanged;
  // The host's store composes its text again from the records it holds: the
  // file's text as the store would give it back is what counts.
  store.SetData(onDisk);
  const std::string composed = store.GetData();
  if (composed == saved) {
    store.SetData(data);
    return StoreFile::kUnchanged;
  }
  store.SetSavedData(composed, true);
  return StoreFile::kChanged;
}

}  // namespace

namespace Finance {

QVString GetBackupKey() {
  Secret suffix{ModuleSetting(kst::payee_store::kBackupKeySuffix)};
  Secret global;
  const std::string appName = SysCommand::GetString("SYS:BASE:APPNAM");
  // An unreadable "GlobalKey" leaves the suffix alone as the key.
  ReadMachineText(kst::payee_store::InstallationKey(appName), kst::payee_store::kGlobalKey, global.text);
  return QVString(kst::payee_store::BackupKey(global.text, suffix.text));
}

namespace {

// The registry value where a save whose backup could not be written leaves
// when its file was written ("<ticks of 100 ns since 1601>", the file's own
// time of last write): a backup older than that lacks that save, which a
// restore from it tells.
constexpr const char* kUnbackedSave = "LocalInfoUnbackedSave";

// When the file was last written, as GetFileInformationByHandle tells it;
// "" when it cannot be looked at.
std::string LastWritten(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known) return "";
  return std::to_string((static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                        info.ftLastWriteTime.dwLowDateTime);
}

// Leaves the time of a save the backup lacks in the installation's
// settings; one that cannot be left is logged.
void NoteUnbackedSave(const std::string& path) {
  const std::string written = LastWritten(path);
  HKEY key = nullptr;
  const bool noted = !written.empty() && RegCreateKeyA(HKEY_LOCAL_MACHINE, kSettingsKey, &key) == ERROR_SUCCESS &&
                     RegSetValueExA(key, kUnbackedSave, 0, REG_SZ, reinterpret_cast<const BYTE*>(written.c_str()),
                                    static_cast<DWORD>(written.size() + 1)) == ERROR_SUCCESS;
  if (key) RegCloseKey(key);
  if (!noted) Log::Error("The time of a save its backup lacks could not be kept in the registry", kLocation);
}

// The backup of a text the store file now holds: "" when it was written,
// else why not, in the user's language. A backup that is not of the book
// this save started from (`setAsideFirst`: this process found no store
// file and has written none, so it started from the profile's book, while
// the backup holds an earlier save of the user's) is never replaced: it is
// set aside first, beside it ("info-bak-kept-<date>-<time>.einf"), and
// when it cannot be, the new backup is not written.
std::string SaveBackup(TFinance& finance, const std::string& backup, const std::string& data, bool setAsideFirst) {
  char error[TFinance::kErrorSize] = {};
  Secret backupKey;
  try {
    backupKey.text = GetBackupKey();
    const DWORD there = GetFileAttributesA(backup.c_str());
    if (setAsideFirst && there != INVALID_FILE_ATTRIBUTES && !(there & FILE_ATTRIBUTE_DIRECTORY)) {
      const std::string aside = kst::AsideName(Shown(backup), "kept");
      if (!MoveFileA(backup.c_str(), aside.c_str())) {
        const DWORD reason = GetLastError();
        return Common::GetMessageText(
            "QVLI045", {Shown(aside), WhyNotUsed(backup, reason, kst::win32::SystemWords(reason))}, false);
      }
      Log::Info("The backup " + Shown(backup) + ", of a book this window did not start from, was set aside as " + aside,
                kLocation);
      // Only the newest backups set aside are kept.
      for (const std::string& gone : kst::PruneAside(Shown(backup), "kept", kst::kKeptAside, aside))
        Log::Info("The oldest backup set aside, " + gone + ", was removed (only the newest " +
                      std::to_string(kst::kKeptAside) + " are kept)",
                  kLocation);
    }
    SetLastError(ERROR_SUCCESS);
    if (finance.pSaveFile(backup.c_str(), data.c_str(), backupKey.text.c_str(), error, "", "000", "LOCALINFO",
                          finance.writeVersion))
      return "";
    const DWORD reason = GetLastError();
    return WhyNotUsed(backup, reason, ErrorText(error));
  } catch (const TException& e) {
    return e.Message;
  }
}

// SaveLocalInfo under the store's lock, with `checked` only over the store
// this process last read or wrote; `failure` tells of kFailed and
// kFileGone, `unbacked` of a kSaved whose backup was not written.
LocalInfoSave SaveLocked(TFinance& finance, bool checked, Failure& failure, std::string& unbacked) {
  const TLocalInfo store;
  std::string data = store.GetData();
  const std::string path = TLocalFile().GetLocalInfo();
  // Every host item is read before the first write: one that fails leaves
  // both files as they were.
  const std::string backup = TLocalFile().GetLocalInfoBackup();
  std::string owner = TUserInfo().GetIcNo();
  if (owner.empty()) owner = kNoOwner;
  if (!HasNoNul(data, failure)) return LocalInfoSave::kFailed;
  const StoreLock lock(path);
  if (!lock.MayWrite()) {
    failure = lock.Failed();
    return LocalInfoSave::kFailed;
  }
  if (checked) {
    switch (CheckStoreFile(finance, path, data, failure)) {
      case StoreFile::kUnchanged: break;
      case StoreFile::kUnreadable: return LocalInfoSave::kFailed;
      case StoreFile::kChanged:
        Log::Info("The local information was saved by another window since it was read: not saved", kLocation);
        return LocalInfoSave::kChangedElsewhere;
      case StoreFile::kGone:
        failure = {"QVLI005", Shown(path), BackupAdvice(backup)};
        return LocalInfoSave::kFileGone;
      case StoreFile::kGoneAfterOtherSave:
        failure = {"QVLI006", Shown(path), BackupAdvice(backup)};
        return LocalInfoSave::kFileGone;
      case StoreFile::kBackupGone:
        failure = {"QVLI007", Shown(path), Shown(backup)};
        return LocalInfoSave::kFileGone;
      case StoreFile::kBackupOutOfReach:
        failure = {"QVLI009", Shown(path), Shown(backup)};
        return LocalInfoSave::kFileGone;
    }
  }
  Log::Info("Saving loacal info, size is " + std::to_string(data.size()) + " byte(s).", kLocation);

  // The store file first, its backup after it: a save that does not reach
  // the file leaves the backup as it was, holding a save that did.
  char error[TFinance::kErrorSize] = {};
  bool saved = false;
  try {
    Secret password{ModuleSetting("LocalInfoPassword")};
    SetLastError(ERROR_SUCCESS);
    saved = finance.pSaveFile(path.c_str(), data.c_str(), password.text.c_str(), error, owner.c_str(), "000",
                              "LOCALINFO", finance.writeVersion);
    if (!saved) {
      const DWORD reason = GetLastError();
      failure = {"QVLI001", Shown(path), WhyNotUsed(path, reason, ErrorText(error))};
    }
  } catch (const TException& e) {
    failure = {"QVLI004", e.Message, ""};
  }
  if (!saved) return LocalInfoSave::kFailed;
  const bool startedFromAFile = store.SavedInFile();
  // The backup is written from the text before the store keeps it as saved:
  // the text is then handed over, not copied (SaveBackup reports, never
  // throws).
  const std::string why = SaveBackup(finance, backup, data, !startedFromAFile);
  store.SetSavedData(std::move(data), true);
  if (!why.empty()) {
    NoteUnbackedSave(path);
    unbacked = Common::GetMessageText("QVLI042", {Shown(path), Shown(backup), why}, false);
  }
  return LocalInfoSave::kSaved;
}

LocalInfoSave Save(TFinance* finance, bool checked, bool showErrors, const QVString& notSaved) {
  Failure failure;
  std::string unbacked;
  LocalInfoSave result = LocalInfoSave::kFailed;
  if (!finance) {
    failure.what = "No finance library: the local information is not saved";
  } else {
    try {
      result = SaveLocked(*finance, checked, failure, unbacked);
    } catch (const TException&) {
      if (checked) TLocalInfo().SetData(TLocalInfo().GetSavedData());
      throw;
    }
  }
  // The box waits for the lock to go: another window must not wait on it.
  if (result == LocalInfoSave::kFailed || result == LocalInfoSave::kFileGone) {
    if (checked) TLocalInfo().SetData(TLocalInfo().GetSavedData());
    const std::string text = failure.Text(notSaved);
    Log::Error(text, kLocation);
    if (showErrors && finance) Common::ShowMessageBox(text, "", MB_ICONERROR);
  }
  // The book is saved; that its backup is not must not pass unseen.
  if (!unbacked.empty()) {
    Log::Error(unbacked, kLocation);
    if (showErrors) Common::ShowMessageBox(unbacked, "", MB_ICONWARNING);
  }
  return result;
}

}  // namespace

bool SaveLocalInfo(TFinance* finance, bool showErrors) {
  return Save(finance, false, showErrors, "QVLI022") == LocalInfoSave::kSaved;
}

LocalInfoSave SaveLocalInfoChecked(TFinance* finance, bool showErrors, const QVString& notSaved) {
  return Save(finance, true, showErrors, notSaved);
}

}  // namespace Finance
