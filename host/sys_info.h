// SysInfo: the module's view of the logged-in user, the company, the host's
// base settings and the client's local folders, grouped by item area into
// seven parts held by value.
//
// Nothing is cached: every accessor reads its host item through SysCommand
// (sys_command.h) at each call, so a value the host changes is seen at the
// next call, and propagates that wrapper's TException unchanged. Folder items
// are returned as the host stores them, ending with a path separator.
// Constructing SysInfo (through TBaseInfo) sets the class library's
// process-wide format settings; they stay after SysInfo is gone.
//
// g_SysInfo is the module's one SysInfo, exported for the host: created by
// InitModule, deleted by the next InitModule or the detach; null otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "core/export.h"
#include "core/qv_types.h"
#include "core/record_book.h"
#include "core/record_text.h"
#include "host/sys_date_time.h"

class TBaseInfo {
 public:
  TBaseInfo();
  virtual ~TBaseInfo() = default;
  // "SYS:BASE:SERVERTIMEDIFFERENT" as a signed decimal: leading white space,
  // a sign, digits up to the first non-digit; no digits give 0.
  std::int64_t GetServerTimeDiff() const;
  TSysDateTime GetServerTime() const;
  std::string GetAppName() const;
  bool IsSimulateTab() const;
  int GetAlign() const;
};

class TCommInfo {
 public:
  virtual ~TCommInfo() = default;
};

class TUserInfo {
 public:
  virtual ~TUserInfo() = default;
  std::string GetIcNo() const;
  std::string GetCert() const;
  bool GetCertLogin() const;
  int GetStatus() const;
  char GetAdmType() const;  // first character, NUL when empty
  void GetVpAuty(VecProperty& rights) const;
  void GetVpAuty(QVPropertyVector& rights) const;
};

class TCorpInfo {
 public:
  virtual ~TCorpInfo() = default;
  std::string GetRelNbr() const;
  std::string GetGrpRelNbr() const;
  char GetCorpType() const;  // first character, NUL when empty
};

class TBusiInfo {
 public:
  virtual ~TBusiInfo() = default;
};

class TLocalFile {
 public:
  virtual ~TLocalFile() = default;
  std::string GetDataDir() const;
  std::string GetSysDataDir() const;
  std::string GetImgDir() const;
  std::string GetPropDir() const;
  std::string GetTempDir() const;
  std::string GetHelpFile() const;
  std::string GetCsHelp() const;
  std::string GetLocalInfo() const;
  // Where the finance wrapper keeps the backup of the local information
  // store: GetSysDataDir() followed by "info-bak.einf".
  std::string GetLocalInfoBackup() const;
};

// The local information store "SYS:LOCALFILE:LOCALINFODATA", one section of
// records at a time. Writing a section changes the host's store only; saving
// it to disk is the finance wrapper's business.
//
// The saved text is the store as this process last read it from its file or
// wrote it there: the host reads the file before the module starts, so it
// is the host's store as the module finds it at start-up (TakeSavedData,
// which InitModule calls; otherwise the first use takes it, before the
// module's first change), until the finance wrapper's save or its look at
// the file sets it anew. A save is checked against it, never against what a
// window happens to hold. SavedInFile tells whether that text is a file's:
// the file "SYS:LOCALFILE:LOCALINFO" was there when the saved text was first
// taken, or has been read or written since; false while this process has
// found no file and written none. For such a process, SinceBackupSeen tells
// what became of the store's backup (TLocalFile::GetLocalInfoBackup) since
// the saved text was set: written (another process saved since, as a save
// writes the backup after the file, so a file missing then is one removed
// after that save, not one nobody wrote), gone, or as it was; a backup this
// user could not look at then or cannot now cannot be compared (kUnknown).
// One this user may not read is compared by what tells it from another file
// written in its place (its volume and index, size and time of last write),
// and a readable one by its bytes as well. For a process whose saved text is
// a file's it is always kAsItWas.
class TLocalInfo {
 public:
  virtual ~TLocalInfo() = default;
  std::string GetData() const;
  // The whole store replaced by a text of sections.
  void SetData(const std::string& text) const;
  void GetSection(const std::string& section, QVPropertyVector& records) const;
  void SetSection(const std::string& section, const QVPropertyVector& records) const;
  void GetSection(const std::string& section, RecordBook& records) const;
  void SetSection(const std::string& section, const RecordBook& records) const;
  // Takes the saved text now, unless it is taken already.
  void TakeSavedData() const;
  std::string GetSavedData() const;
  bool SavedInFile() const;
  enum class BackupSince { kAsItWas, kWritten, kGone, kUnknown };
  BackupSince SinceBackupSeen() const;
  // The backup, as it is now, goes with the text.
  void SetSavedData(std::string text, bool inFile) const;
};

class SysInfo {
 public:
  SysInfo() = default;  // parts constructed in declaration order, destroyed in reverse

  TBaseInfo BaseInfo;
  TCommInfo CommInfo;
  TUserInfo UserInfo;
  TCorpInfo CorpInfo;
  TBusiInfo BusiInfo;
  TLocalFile LocalFile;
  TLocalInfo LocalInfo;
};

extern "C" KST_EXPORT SysInfo* g_SysInfo;
