/*
 * Implements the table, loading, section, value and hierarchy members of TSysProperty, nearly all
 * as single forwards to SysCommand that name their host item by one of the constants below.
 * LoadWithKey has steps of its own: it decrypts the property folder's files through g_VUDivod,
 * localises them and stores them as host items. It then walks the HOSTPARAM hierarchy it has just
 * stored to build HOSTEXPAND. The global object is deleted and nulled by a reset registered during
 * static initialisation.
 */
#include "host/sys_property.h"

#include "core/t_exception.h"
#include "core/t_ini.h"
#include "core/t_ini_plus.h"
#include "host/common_message_text.h"
#include "host/log.h"
#include "host/sys_command.h"
#include "host/sys_info.h"
#include "host/txr.h"
#include "host/vu_divod.h"
#include "platform/process_state.h"

TSysProperty* g_SysProperty = nullptr;

namespace {

// The reset deletes the object and leaves the pointer null, so a process reset starts without it.
// The bool exists only to run the registration during static initialisation.
const bool reset_registered = kst::RegisterReset("g_SysProperty", [] {
  delete g_SysProperty;
  g_SysProperty = nullptr;
});

// The error-code table's item is ERRCOD, although its members are named ErrCode.
const std::string kCity = "SYS:PROP:CITY";
const std::string kNewCity = "SYS:PROP:NEWCITY";
const std::string kHostParam = "SYS:PROP:HOSTPARAM";
const std::string kNewHostParam = "SYS:PROP:NEWHOSTPARAM";
const std::string kSysParam = "SYS:PROP:SYSPARAM";
const std::string kFinanceFmt = "SYS:PROP:FINANCEFMT";
const std::string kFldDef = "SYS:PROP:FLDDEF";
const std::string kHostExpand = "SYS:PROP:HOSTEXPAND";
const std::string kErrCod = "SYS:PROP:ERRCOD";
const std::string kPattern = "SYS:PROP:PATTERN";
const std::string kExpandNeeded = "SYS:PROP:EXPANDNEEDED";
const std::string kRepContent = "SYS:PROP:REPCONTENT";
const std::string kRepDescript = "SYS:PROP:REPDESCRIPT";
const std::string kLC = "SYS:PROP:LC";
const std::string kUniSysParam = "SYS:PROP:UNISYSPARAM";

// Returns a fresh map on each call, so the Property forms never carry entries over from an earlier
// result.
Property SectionOf(const std::string& table, const std::string& section) {
  Property record;
  SysCommand::GetIniSection(table, section, record);
  return record;
}

// Reads PROPDIR anew on each call through a temporary TLocalFile, so a missing item throws
// SysCommand's text.
std::string PropDir() { return TLocalFile().GetPropDir(); }

// A child's name is the value of key child in section code, and its own children live in section
// "code.child". Example: A has children X and Z, and X has child Y. Leaves only appends Y and Z
// and returns 2; all appends Y, X, Z and returns 3.
int32_t WalkChildren(const std::string& code, TSysProperty::StringList& list, bool leavesOnly, int depth) {
  // Depth starts at 1, so children are asked for on at most kMaxHierarchyDepth levels. The 0
  // returned makes the caller count this code as a leaf.
  if (depth > TSysProperty::kMaxHierarchyDepth) {
    Log::Error("Parameter hierarchy deeper than " + std::to_string(TSysProperty::kMaxHierarchyDepth) +
                   " levels, not walked below: " + code,
               "TSysProperty::GetAllChild");
    return 0;
  }
  std::vector<std::string> children;
  SysCommand::GetChildren(kHostParam, code, children);
  int32_t count = 0;
  for (const std::string& child : children) {
    // An empty child ends the whole level with 0: the count of siblings already appended is
    // dropped, although their entries stay in the list.
    if (child.empty()) return 0;
    const std::string name = SysCommand::GetIniValue(kHostParam, code, child);
    // Recursing before appending is what puts a code's descendants ahead of the code itself.
    const int32_t below = WalkChildren(code + "." + child, list, leavesOnly, depth + 1);
    count += below;
    // A child counts as a leaf when nothing was appended below it, which also covers a level cut
    // short by depth or by an empty code.
    if (!leavesOnly || below == 0) {
      list.push_back(child + "=" + name);
      ++count;
    }
  }
  return count;
}

}  // namespace

// The name is dropped; the object holds no state.
TSysProperty::TSysProperty(const std::string&) {}
TSysProperty::~TSysProperty() = default;

void TSysProperty::Clear() {}
bool TSysProperty::LoadBaseProp() { return true; }

// ---- whole tables ----

void TSysProperty::SetCity(const TIni& ini) { SysCommand::SetIni(kCity, ini); }
void TSysProperty::GetCity(TIni& ini) { SysCommand::GetIni(kCity, ini); }
void TSysProperty::SetNewCity(const TIni& ini) { SysCommand::SetIni(kNewCity, ini); }
void TSysProperty::GetNewCity(TIni& ini) { SysCommand::GetIni(kNewCity, ini); }
void TSysProperty::SetHostParam(const TIni& ini) { SysCommand::SetIni(kHostParam, ini); }
void TSysProperty::GetHostParam(TIni& ini) { SysCommand::GetIni(kHostParam, ini); }
void TSysProperty::SetNewHostParam(const TIni& ini) { SysCommand::SetIni(kNewHostParam, ini); }
void TSysProperty::GetNewHostParam(TIni& ini) { SysCommand::GetIni(kNewHostParam, ini); }
void TSysProperty::SetSysParam(const TIni& ini) { SysCommand::SetIni(kSysParam, ini); }
void TSysProperty::GetSysParam(TIni& ini) { SysCommand::GetIni(kSysParam, ini); }
void TSysProperty::SetHostExpand(const TIni& ini) { SysCommand::SetIni(kHostExpand, ini); }
void TSysProperty::GetHostExpand(TIni& ini) { SysCommand::GetIni(kHostExpand, ini); }
void TSysProperty::SetErrCode(const TIni& ini) { SysCommand::SetIni(kErrCod, ini); }
void TSysProperty::GetErrCode(TIni& ini) { SysCommand::GetIni(kErrCod, ini); }
void TSysProperty::SetFldDef(const TIni& ini) { SysCommand::SetIni(kFldDef, ini); }
void TSysProperty::GetFldDef(TIni& ini) { SysCommand::GetIni(kFldDef, ini); }
void TSysProperty::SetPattern(const TIni& ini) { SysCommand::SetIni(kPattern, ini); }
void TSysProperty::GetPattern(TIni& ini) { SysCommand::GetIni(kPattern, ini); }
void TSysProperty::SetFinanceFmt(const TIni& ini) { SysCommand::SetIni(kFinanceFmt, ini); }
void TSysProperty::GetFinanceFmt(TIni& ini) { SysCommand::GetIni(kFinanceFmt, ini); }

// The stored record texts are read as stored: their breaks are escaped already.
void TSysProperty::SetRepDescript(const TIniPlus& ini) { SysCommand::SetText(kRepDescript, ini); }
void TSysProperty::GetRepDescript(TIniPlus& ini) { SysCommand::GetText(kRepDescript, ini); }
void TSysProperty::SetRepContent(const TIniPlus& ini) { SysCommand::SetText(kRepContent, ini); }
void TSysProperty::GetRepContent(TIniPlus& ini) { SysCommand::GetText(kRepContent, ini); }
void TSysProperty::SetUniSysparam(const TIniPlus& ini) { SysCommand::SetText(kUniSysParam, ini); }
void TSysProperty::GetUniSysparam(TIniPlus& ini) { SysCommand::GetText(kUniSysParam, ini); }
void TSysProperty::SetLC(const TIniPlus& ini) { SysCommand::SetText(kLC, ini); }
void TSysProperty::GetLC(TIniPlus& ini) { SysCommand::GetText(kLC, ini); }

void TSysProperty::SetExpandNeeded(const StringList& list) { SysCommand::SetList(kExpandNeeded, list); }
void TSysProperty::GetExpandNeeded(StringList& list) { SysCommand::GetList(kExpandNeeded, list); }

// ---- loading ----

bool TSysProperty::LoadWithKey() {
  // A missing PROPDIR throws here, before any file is opened.
  const std::string dir = PropDir();
  // Every INI file is read before anything is stored: a missing one leaves
  // the tables the host already holds as they are.
  TIni fldDef, city, newCity, hostParam, newHostParam, sysParam, financeFmt;
  // The order of these calls decides which file's failure is reported.
  LoadEncryptIni(dir + "flddef.ini", fldDef);
  LoadEncryptIni(dir + "city.ini", city);
  LoadEncryptIni(dir + "newcity.ini", newCity);
  LoadEncryptIni(dir + "hostparam.ini", hostParam);
  LoadEncryptIni(dir + "newhostparam.ini", newHostParam);
  LoadEncryptIni(dir + "sysparam.ini", sysParam);
  LoadEncryptIni(dir + "financefmt.ini", financeFmt);

  TIniPlus repContent, repDescript, international, uniSysParam;
  // A failing file is not an error here: its container was emptied first, so the host's table is
  // replaced by an empty one.
  LoadEncryptIniPlus(dir + "repcontent.ini", repContent);
  LoadEncryptIniPlus(dir + "repdescript.ini", repDescript);
  LoadEncryptIniPlus(dir + "international.ini", international);
  LoadEncryptIniPlus(dir + "unisysparam.ini", uniSysParam);

  // FLDDEF and UNISYSPARAM are never localised; the other tables are localised before they are
  // stored.
  Common::LocalizeIni(hostParam);
  Common::LocalizeIni(newHostParam);
  Common::LocalizeIni(sysParam);
  Common::LocalizeIni(financeFmt);
  Common::LocalizeIniPlus(repContent);
  Common::LocalizeIniPlus(repDescript);
  // Place names and currency records are converted for traditional Chinese
  // only; under English they stay as the files hold them.
  if (TXR::GetCurrentCharset() == TXR::kCodePageBig5) {
    Common::LocalizeIni(city);
    Common::LocalizeIni(newCity);
    Common::LocalizeIniPlus(international);
  }

  // Each setter replaces its whole host item.
  SetFldDef(fldDef);
  SetCity(city);
  SetNewCity(newCity);
  SetHostParam(hostParam);
  SetNewHostParam(newHostParam);
  SetSysParam(sysParam);
  SetFinanceFmt(financeFmt);
  SetRepContent(repContent);
  SetRepDescript(repDescript);
  SetLC(international);
  SetUniSysparam(uniSysParam);

  // The walk reads the host parameters just stored.
  const StringList expandNeeded = {"LOUSDPPS", "LOGRTTYP"};
  TIni hostExpand;
  // A code gets a HOSTEXPAND section only when it has at least one leaf. The whole item is
  // replaced, so a code without leaves keeps no section, while EXPANDNEEDED lists both codes
  // either way.
  for (const std::string& code : expandNeeded) {
    StringList leaves;
    if (GetAllChild(code, leaves, true) > 0) hostExpand.AddSection(code, leaves);
  }
  SetHostExpand(hostExpand);
  SetExpandNeeded(expandNeeded);
  // Always true: every failure above leaves by an exception.
  return true;
}

bool TSysProperty::LoadEncryptStream(const std::string& path, std::string& text) {
  // Without g_VUDivod this is false before any file is touched, the same answer a failed
  // decryption gives.
  return g_VUDivod && g_VUDivod->LoadEncryptStream(path, text);
}

bool TSysProperty::LoadEncryptIni(const std::string& path, TIni& ini) {
  // Emptied first, so a caller that catches the exception finds ini empty.
  ini.Clear();
  std::string text;
  if (!LoadEncryptStream(path, text)) {
    const std::string message = Common::GetMessageText("QVFR040", false) + path;
    Log::Error(message);
    throw TException(message);
  }
  ini.LoadFromStream(text);
  return true;
}

bool TSysProperty::LoadEncryptIniPlus(const std::string& path, TIniPlus& ini) {
  // Loading an empty stream empties the container, so a failed read leaves it empty.
  ini.LoadStream(std::string());
  std::string text;
  if (!LoadEncryptStream(path, text)) return false;
  ini.LoadStream(text, false);
  return true;
}

bool TSysProperty::LoadEncryptProp(const std::string& path, Property& record) {
  record.clear();
  std::string text;
  if (!LoadEncryptStream(path, text)) return false;
  // The lines are split on CRLF into key=value pairs.
  RecordText::ParseRecord(text, record, "\r\n");
  return true;
}

bool TSysProperty::LoadDataDef(std::string& text) { return LoadEncryptStream(PropDir() + "datadef.ini", text); }

// ---- sections ----

Property TSysProperty::GetSysParam(const std::string& section) { return SectionOf(kSysParam, section); }

QVProperty TSysProperty::GetSysParamEx(const QVString& section) {
  QVProperty record;
  SysCommand::GetIniSection(kSysParam, section, record);
  return record;
}

Property TSysProperty::GetHostParam(const std::string& section) { return SectionOf(kHostParam, section); }

QVProperty TSysProperty::GetHostParamEx(const QVString& section) {
  QVProperty record;
  SysCommand::GetIniSection(kHostParam, section, record);
  return record;
}

void TSysProperty::GetHostParam(const QVString& section, QVProperty& record) {
  SysCommand::GetIniSection(kHostParam, section, record);
}

void TSysProperty::GetNewHostParam(const QVString& section, QVProperty& record) {
  SysCommand::GetIniSection(kNewHostParam, section, record);
}

void TSysProperty::GetNewHostParam(const std::string& section, Property& record) {
  SysCommand::GetIniSection(kNewHostParam, section, record);
}

Property TSysProperty::GetHostExpand(const std::string& section) { return SectionOf(kHostExpand, section); }

void TSysProperty::GetUniSysparam(const std::string& section, VecProperty& records) {
  SysCommand::GetIniPlusSection(kUniSysParam, section, records);
}

VecProperty TSysProperty::GetLC(const std::string& section) {
  VecProperty records;
  SysCommand::GetIniPlusSection(kLC, section, records);
  return records;
}

// ---- values ----

std::string TSysProperty::GetValue(const std::string& section, const std::string& key) {
  // GetValue and GetSysParamByKey make the same call, as do GetKey and GetSysParamByValue.
  return SysCommand::GetIniValue(kSysParam, section, key);
}
std::string TSysProperty::GetKey(const std::string& section, const std::string& value) {
  return SysCommand::GetIniKey(kSysParam, section, value);
}
std::string TSysProperty::GetSysParamByKey(const std::string& section, const std::string& key) {
  return SysCommand::GetIniValue(kSysParam, section, key);
}
std::string TSysProperty::GetSysParamByValue(const std::string& section, const std::string& value) {
  return SysCommand::GetIniKey(kSysParam, section, value);
}
std::string TSysProperty::GetHostParamByKey(const std::string& section, const std::string& key) {
  return SysCommand::GetIniValue(kHostParam, section, key);
}
std::string TSysProperty::GetHostParamByValue(const std::string& section, const std::string& value) {
  return SysCommand::GetIniKey(kHostParam, section, value);
}
std::string TSysProperty::GetNewHostParamByKey(const std::string& section, const std::string& key) {
  return SysCommand::GetIniValue(kNewHostParam, section, key);
}
std::string TSysProperty::GetNewHostParamByValue(const std::string& section, const std::string& value) {
  return SysCommand::GetIniKey(kNewHostParam, section, value);
}

// ---- hierarchies ----

int32_t TSysProperty::GetAllChild(const std::string& code, StringList& list, bool leavesOnly) {
  // The code asked for is level 0, and its direct children form level 1.
  return WalkChildren(code, list, leavesOnly, 1);
}
