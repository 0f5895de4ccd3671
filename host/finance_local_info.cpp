#include "host/finance_local_info.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/common_message_box.h"
#include "host/finance.h"
#include "host/log.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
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

bool SaveLocalInfo(TFinance* finance, bool showErrors) {
  if (!finance) {
    Log::Error("No finance library: the local information is not saved", kLocation);
    return false;
  }
  std::string data = TLocalInfo().GetData();
  Log::Info("Saving loacal info, size is " + std::to_string(data.size()) + " byte(s).", kLocation);

  char error[TFinance::kErrorSize] = {};
  {
    const std::string path = TLocalFile().GetSysDataDir() + "info-bak.einf";
    Secret backupKey;
    try {
      backupKey.text = GetBackupKey();
      if (!finance->pSaveFile(path.c_str(), data.c_str(), backupKey.text.c_str(), error, "", "000", "LOCALINFO",
                              finance->writeVersion))
        Log::Error("The backup " + path + " was not saved: " + ErrorText(error), kLocation);
    } catch (const TException& e) {
      Log::Error("The backup " + path + " was not saved: " + e.Message, kLocation);
    }
  }

  std::string owner = TUserInfo().GetIcNo();
  if (owner.empty()) owner = kNoOwner;
  const std::string path = TLocalFile().GetLocalInfo();
  std::memset(error, 0, sizeof error);
  bool saved = false;
  std::string failure;
  try {
    Secret password{ModuleSetting("LocalInfoPassword")};
    saved = finance->pSaveFile(path.c_str(), data.c_str(), password.text.c_str(), error, owner.c_str(), "000",
                               "LOCALINFO", finance->writeVersion);
    if (!saved) failure = ErrorText(error);
  } catch (const TException& e) {
    failure = e.Message;
  }
  if (!saved) {
    Log::Error(failure, kLocation);
    if (showErrors) Common::ShowErrorBox(failure, "");
  }
  return saved;
}

}  // namespace Finance
