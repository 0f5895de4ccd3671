#include "host/sys_info.h"

#include <cctype>
#include <optional>
#include <string>

#include "core/qv_file.h"
#include "core/t_exception.h"
#include "host/sys_command.h"
#include "platform/process_state.h"
#include "platform/vcl/format_settings.h"
#include "platform/win32/files.h"
#include "platform/win32/last_error.h"

SysInfo* g_SysInfo = nullptr;

namespace {

const bool registered = kst::RegisterReset("g_SysInfo", [] {
  delete g_SysInfo;
  g_SysInfo = nullptr;
});

char FirstChar(const std::string& text) { return text.empty() ? '\0' : text[0]; }

std::int64_t ParseSignedDecimal(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a negative number so the most negative value fits; a value
  // out of range saturates, as the C library's conversion does.
  std::int64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    int digit = text[i] - '0';
    if (value < (INT64_MIN + digit) / 10) overflow = true;
    if (!overflow) value = value * 10 - digit;
  }
  if (overflow) return negative ? INT64_MIN : INT64_MAX;
  if (negative) return value;
  return value == INT64_MIN ? INT64_MAX : -value;
}

const std::string kLocalInfoData = "SYS:LOCALFILE:LOCALINFODATA";

}  // namespace

TBaseInfo::TBaseInfo() {
  TFormatSettings& f = FormatSettings();
  f.CurrencyString = "";
  f.DecimalSeparator = '.';
  f.CurrencyFormat = 0;
  f.CurrencyDecimals = 2;
  f.ThousandSeparator = ',';
  f.ShortDateFormat = "yyyy-mm-dd";
  f.ShortTimeFormat = "hh:nn:ss";
  f.TimeSeparator = ':';
  f.DateSeparator = '-';
}

std::int64_t TBaseInfo::GetServerTimeDiff() const {
  return ParseSignedDecimal(SysCommand::GetString("SYS:BASE:SERVERTIMEDIFFERENT"));
}

TSysDateTime TBaseInfo::GetServerTime() const {
  std::int64_t diff = GetServerTimeDiff();
  TSysDateTime time;
  time.SetTimeDiff(static_cast<std::uint32_t>(static_cast<std::uint64_t>(diff) & 0xFFFFFFFFu),
                   static_cast<std::int32_t>(diff >> 32));
  return time;
}

std::string TBaseInfo::GetAppName() const { return SysCommand::GetString("SYS:BASE:APPNAM"); }
bool TBaseInfo::IsSimulateTab() const { return SysCommand::GetBool("SYS:BASE:SIMULATETAB"); }
int TBaseInfo::GetAlign() const { return SysCommand::GetInt("SYS:BASE:ALIGN"); }

std::string TUserInfo::GetIcNo() const { return SysCommand::GetString("SYS:USER:ICNO"); }
std::string TUserInfo::GetCert() const { return SysCommand::GetString("SYS:USER:CERT"); }
bool TUserInfo::GetCertLogin() const { return SysCommand::GetBool("SYS:USER:CERTLOGIN"); }
int TUserInfo::GetStatus() const { return SysCommand::GetInt("SYS:USER:STATUS"); }
char TUserInfo::GetAdmType() const { return FirstChar(SysCommand::GetString("SYS:USER:ADMTYPE")); }
void TUserInfo::GetVpAuty(VecProperty& rights) const { SysCommand::GetRecords("SYS:USER:VPAUTY", rights); }
void TUserInfo::GetVpAuty(QVPropertyVector& rights) const { SysCommand::GetRecords("SYS:USER:VPAUTY", rights); }

std::string TCorpInfo::GetRelNbr() const { return SysCommand::GetString("SYS:CORP:RELNBR"); }
std::string TCorpInfo::GetGrpRelNbr() const { return SysCommand::GetString("SYS:CORP:GRPRELNBR"); }
char TCorpInfo::GetCorpType() const { return FirstChar(SysCommand::GetString("SYS:CORP:CORPTYPE")); }

std::string TLocalFile::GetDataDir() const { return SysCommand::GetString("SYS:LOCALFILE:DATADIR"); }
std::string TLocalFile::GetSysDataDir() const { return SysCommand::GetString("SYS:LOCALFILE:SYSDATADIR"); }
std::string TLocalFile::GetImgDir() const { return SysCommand::GetString("SYS:LOCALFILE:IMGDIR"); }
std::string TLocalFile::GetPropDir() const { return SysCommand::GetString("SYS:LOCALFILE:PROPDIR"); }
std::string TLocalFile::GetTempDir() const { return SysCommand::GetString("SYS:LOCALFILE:TEMPDIR"); }
std::string TLocalFile::GetHelpFile() const { return SysCommand::GetString("SYS:LOCALFILE:HELPFILE"); }
std::string TLocalFile::GetCsHelp() const { return SysCommand::GetString("SYS:LOCALFILE:CSHELP"); }
std::string TLocalFile::GetLocalInfo() const { return SysCommand::GetString("SYS:LOCALFILE:LOCALINFO"); }
std::string TLocalFile::GetLocalInfoBackup() const { return GetSysDataDir() + "info-bak.einf"; }

namespace {

// The backup as a save finds it: whether it is there or cannot even be
// looked at (a folder on its way this user may not open), what tells it
// from another file (its volume and index, size and time of last write)
// and its bytes, when this user may read them. Every save writes it anew.
struct BackupSeen {
  enum class State { kNone, kThere, kOutOfReach };
  State state = State::kNone;
  DWORD volume = 0, indexHigh = 0, indexLow = 0, sizeHigh = 0, sizeLow = 0, writtenHigh = 0, writtenLow = 0;
  bool readable = false;
  QVString bytes;

  bool SameFile(const BackupSeen& other) const {
    return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow &&
           sizeHigh == other.sizeHigh && sizeLow == other.sizeLow && writtenHigh == other.writtenHigh &&
           writtenLow == other.writtenLow;
  }
};

BackupSeen LookAtBackup() {
  BackupSeen seen;
  std::string path;
  try {
    path = TLocalFile().GetLocalInfoBackup();
  } catch (const TException&) {
    // The host names no folder for it: no save can write one either.
    return seen;
  }
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) seen.state = BackupSeen::State::kOutOfReach;
    return seen;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known) {
    seen.state = BackupSeen::State::kOutOfReach;
    return seen;
  }
  seen.state = BackupSeen::State::kThere;
  seen.volume = info.dwVolumeSerialNumber;
  seen.indexHigh = info.nFileIndexHigh;
  seen.indexLow = info.nFileIndexLow;
  seen.sizeHigh = info.nFileSizeHigh;
  seen.sizeLow = info.nFileSizeLow;
  seen.writtenHigh = info.ftLastWriteTime.dwHighDateTime;
  seen.writtenLow = info.ftLastWriteTime.dwLowDateTime;
  seen.readable = QVUtil::ReadFile(path, seen.bytes);
  return seen;
}

// What became of the backup between two looks. A backup that could not be
// looked at either time cannot be compared: it may have been written, and
// counts as such.
TLocalInfo::BackupSince Since(const BackupSeen& then, const BackupSeen& now) {
  using State = BackupSeen::State;
  if (then.state == State::kOutOfReach || now.state == State::kOutOfReach) return TLocalInfo::BackupSince::kUnknown;
  if (then.state == State::kNone)
    return now.state == State::kNone ? TLocalInfo::BackupSince::kAsItWas : TLocalInfo::BackupSince::kWritten;
  if (now.state == State::kNone) return TLocalInfo::BackupSince::kGone;
  // Bytes that cannot be read are compared by what tells the file apart.
  if (!then.SameFile(now) || (then.readable && now.readable && then.bytes != now.bytes))
    return TLocalInfo::BackupSince::kWritten;
  return TLocalInfo::BackupSince::kAsItWas;
}

// The store as this process last read it from its file or wrote it there,
// and whether that text is a file's: false while the process has found no
// file and written none; then the backup as it was when the text was set.
struct SavedStore {
  std::string text;
  bool inFile = false;
  BackupSeen backup;
};

std::optional<SavedStore>& SavedLocalInfo() {
  static std::optional<SavedStore> saved;
  return saved;
}

const bool saved_registered = kst::RegisterReset("local information saved", [] { SavedLocalInfo().reset(); });

std::string HostLocalInfo() {
  std::string text;
  SysCommand::GetText(kLocalInfoData, text);
  return text;
}

// The store's text as the host holds it, with whether there is a file (the
// one the host read it from), and, without one, the backup as it is now.
SavedStore TakeStore(std::string text, bool inFile) {
  SavedStore saved{std::move(text), inFile, {}};
  if (!inFile) saved.backup = LookAtBackup();
  return saved;
}

// Every use of the store passes here first, so the text the host read from
// the file is taken before the module changes any of it, with whether there
// was a file to read.
void TakeSavedLocalInfo() {
  if (SavedLocalInfo()) return;
  std::string text;
  try {
    text = HostLocalInfo();
  } catch (const TException&) {
    // The host holds no store yet: nothing was read.
  }
  bool inFile = false;
  try {
    inFile = GetFileAttributesA(TLocalFile().GetLocalInfo().c_str()) != INVALID_FILE_ATTRIBUTES;
  } catch (const TException&) {
    // The host names no file: none was read.
  }
  SavedLocalInfo() = TakeStore(std::move(text), inFile);
}

}  // namespace

std::string TLocalInfo::GetData() const {
  TakeSavedLocalInfo();
  return HostLocalInfo();
}

void TLocalInfo::SetData(const std::string& text) const {
  TakeSavedLocalInfo();
  SysCommand::SetText(kLocalInfoData, text);
}

void TLocalInfo::GetSection(const std::string& section, QVPropertyVector& records) const {
  TakeSavedLocalInfo();
  SysCommand::GetIniPlusSection(kLocalInfoData, section, records);
}

void TLocalInfo::SetSection(const std::string& section, const QVPropertyVector& records) const {
  TakeSavedLocalInfo();
  SysCommand::SetIniPlusSection(kLocalInfoData, section, records);
}

void TLocalInfo::GetSection(const std::string& section, RecordBook& records) const {
  TakeSavedLocalInfo();
  SysCommand::GetIniPlusSection(kLocalInfoData, section, records);
}

void TLocalInfo::SetSection(const std::string& section, const RecordBook& records) const {
  TakeSavedLocalInfo();
  SysCommand::SetIniPlusSection(kLocalInfoData, section, records);
}

std::string TLocalInfo::GetSavedData() const {
  TakeSavedLocalInfo();
  return SavedLocalInfo()->text;
}

void TLocalInfo::TakeSavedData() const { TakeSavedLocalInfo(); }

bool TLocalInfo::SavedInFile() const {
  TakeSavedLocalInfo();
  return SavedLocalInfo()->inFile;
}

TLocalInfo::BackupSince TLocalInfo::SinceBackupSeen() const {
  TakeSavedLocalInfo();
  if (SavedLocalInfo()->inFile) return BackupSince::kAsItWas;
  return Since(SavedLocalInfo()->backup, LookAtBackup());
}

void TLocalInfo::SetSavedData(std::string text, bool inFile) const {
  SavedLocalInfo() = TakeStore(std::move(text), inFile);
}
