#include "host/finance_local_info.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/common_message_box.h"
#include "host/finance.h"
#include "host/log.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
#include "platform/win32/files.h"
#include "platform/win32/last_error.h"
#include "platform/win32/registry.h"

namespace {

constexpr const char* kLocation = "Finance::SaveLocalInfo";
constexpr const char* kSettingsKey = "SOFTWARE\\ZRK\\Kestrum";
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

// The store's lock, held from the first read of a save to its last write.
class StoreLock {
 public:
  explicit StoreLock(const std::string& store) : path_(store + ".lock") {
    file_ = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_ALWAYS, 0, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
      // No window can write a store into a folder that is not there: the
      // save goes on, and the library's own failure tells the user why.
      mayWrite_ = GetLastError() == ERROR_PATH_NOT_FOUND;
      return;
    }
    // Every window must lock the same byte: the offset is read from here.
    OVERLAPPED whole{};
    held_ = mayWrite_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole);
  }
  ~StoreLock() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    OVERLAPPED whole{};
    if (held_) UnlockFileEx(file_, 0, 1, 0, &whole);
    CloseHandle(file_);
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  bool MayWrite() const { return mayWrite_; }
  std::string Failure() const {
    return "The local information cannot be locked: " + path_ + " (error " + std::to_string(GetLastError()) + ")";
  }

 private:
  std::string path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool held_ = false;
  bool mayWrite_ = false;
};

// Whether the store file still holds the store's saved text; false with
// `failure` set when it cannot be told. On a change the host's store and its
// saved text take the file's text.
bool StoreUnchanged(TFinance& finance, const std::string& path, const std::string& data, bool& unchanged,
                    std::string& failure) {
  unchanged = true;
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
      (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))
    return true;
  std::string onDisk;
  QVString error;
  try {
    Secret password{ModuleSetting("LocalInfoPassword")};
    if (!finance.ReadFileText(path, password.text, onDisk, error)) {
      failure = "The local information " + path + " cannot be read: " + error;
      return false;
    }
  } catch (const TException& e) {
    failure = e.Message;
    return false;
  }
  const TLocalInfo store;
  const std::string saved = store.GetSavedData();
  if (onDisk == saved) return true;
  // The host's store composes its text again from the records it holds: the
  // file's text as the store would give it back is what counts.
  store.SetData(onDisk);
  const std::string composed = store.GetData();
  unchanged = composed == saved;
  if (unchanged) {
    store.SetData(data);
  } else {
    store.SetSavedData(composed);
  }
  return true;
}

}  // namespace

namespace Finance {

QVString GetBackupKey() {
  Secret suffix{ModuleSetting("BackupKeySuffix")};
  Secret global;
  const std::string appName = SysCommand::GetString("SYS:BASE:APPNAM");
  // An unreadable "GlobalKey" leaves the suffix alone as the key.
  ReadMachineText("SOFTWARE\\ZRK\\" + appName + "\\Application", "GlobalKey", global.text);
  QVString key;
  key.reserve(global.text.size() + suffix.text.size());
  key.append(global.text).append(suffix.text);
  return key;
}

namespace {

// SaveLocalInfo under the store's lock, with `checked` only over the store
// this process last read or wrote; `failure` is the text to show for
// kFailed.
LocalInfoSave SaveLocked(TFinance& finance, bool checked, std::string& failure) {
  const TLocalInfo store;
  std::string data = store.GetData();
  const std::string path = TLocalFile().GetLocalInfo();
  const StoreLock lock(path);
  if (!lock.MayWrite()) {
    failure = lock.Failure();
    return LocalInfoSave::kFailed;
  }
  if (checked) {
    bool unchanged = true;
    if (!StoreUnchanged(finance, path, data, unchanged, failure)) return LocalInfoSave::kFailed;
    if (!unchanged) {
      Log::Info("The local information was saved by another window since it was read: not saved", kLocation);
      return LocalInfoSave::kChangedElsewhere;
    }
  }
  Log::Info("Saving loacal info, size is " + std::to_string(data.size()) + " byte(s).", kLocation);

  char error[TFinance::kErrorSize] = {};
  {
    const std::string backup = TLocalFile().GetSysDataDir() + "info-bak.einf";
    Secret backupKey;
    try {
      backupKey.text = GetBackupKey();
      if (!finance.pSaveFile(backup.c_str(), data.c_str(), backupKey.text.c_str(), error, "", "000", "LOCALINFO",
                             finance.writeVersion))
        Log::Error("The backup " + backup + " was not saved: " + ErrorText(error), kLocation);
    } catch (const TException& e) {
      Log::Error("The backup " + backup + " was not saved: " + e.Message, kLocation);
    }
  }

  std::string owner = TUserInfo().GetIcNo();
  if (owner.empty()) owner = kNoOwner;
  std::memset(error, 0, sizeof error);
  bool saved = false;
  try {
    Secret password{ModuleSetting("LocalInfoPassword")};
    saved = finance.pSaveFile(path.c_str(), data.c_str(), password.text.c_str(), error, owner.c_str(), "000",
                              "LOCALINFO", finance.writeVersion);
    if (!saved) failure = ErrorText(error);
  } catch (const TException& e) {
    failure = e.Message;
  }
  if (!saved) return LocalInfoSave::kFailed;
  store.SetSavedData(data);
  return LocalInfoSave::kSaved;
}

LocalInfoSave Save(TFinance* finance, bool checked, bool showErrors) {
  std::string failure;
  LocalInfoSave result = LocalInfoSave::kFailed;
  if (!finance) {
    failure = "No finance library: the local information is not saved";
  } else {
    try {
      result = SaveLocked(*finance, checked, failure);
    } catch (const TException&) {
      if (checked) TLocalInfo().SetData(TLocalInfo().GetSavedData());
      throw;
    }
  }
  // The box waits for the lock to go: another window must not wait on it.
  if (result == LocalInfoSave::kFailed) {
    if (checked) TLocalInfo().SetData(TLocalInfo().GetSavedData());
    Log::Error(failure, kLocation);
    if (showErrors && finance) Common::ShowErrorBox(failure, "");
  }
  return result;
}

}  // namespace

bool SaveLocalInfo(TFinance* finance, bool showErrors) {
  return Save(finance, false, showErrors) == LocalInfoSave::kSaved;
}

LocalInfoSave SaveLocalInfoChecked(TFinance* finance, bool showErrors) { return Save(finance, true, showErrors); }

}  // namespace Finance
