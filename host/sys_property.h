// TSysProperty: the module's access to the host's system parameter tables
// (currencies, branches, provinces and cities, host code tables, links and
// limits), an exported class.
//
// The object holds nothing: every member asks the host services library
// (SysCommand::, sys_command.h) at the moment of the call, so a table the
// host replaces is seen by the next call. Each table is one host item:
//   TIni text      "SYS:PROP:" CITY NEWCITY HOSTPARAM NEWHOSTPARAM SYSPARAM
//                  FINANCEFMT FLDDEF HOSTEXPAND ERRCOD PATTERN
//   TIniPlus text  "SYS:PROP:" REPCONTENT REPDESCRIPT LC UNISYSPARAM
//   list           "SYS:PROP:EXPANDNEEDED"
// A code hierarchy of HOSTPARAM keeps the codes below X of section C in the
// section "C.X" (deeper levels append ".code").
//
// Failures: every failure of the host services library reaches the caller as
// the TException of SysCommand::, with the library's text; nothing here
// catches it. LoadEncryptIni (and so LoadWithKey) throws the localised
// "QVFR040" text followed directly by the file's path, after logging it; the
// other encrypted-file loads answer false and report nothing.
//
// The members in three groups, one file each:
//   sys_property.cpp            tables, loading, sections, values, hierarchies
//   sys_property_lookup.cpp     code <-> name of the fixed code tables
//   sys_property_composite.cpp  provinces, cities, currencies, links, limits
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/qv_types.h"
#include "core/record_text.h"

class TIni;
class TIniPlus;

class KST_EXPORT TSysProperty {
 public:
  using StringList = std::vector<std::string>;

  // A hierarchy is walked at most this many levels below the code asked for:
  // the host's data, not the module, decides how deep the sections go.
  static constexpr int kMaxHierarchyDepth = 32;

  // The application name is not kept.
  explicit TSysProperty(const std::string& appName);
  virtual ~TSysProperty();

  void Clear();         // does nothing
  bool LoadBaseProp();  // does nothing; true

  // ---- whole tables: a setter replaces the item, a getter the container ----
  void SetCity(const TIni& ini);
  void GetCity(TIni& ini);
  void SetNewCity(const TIni& ini);
  void GetNewCity(TIni& ini);
  void SetHostParam(const TIni& ini);
  void GetHostParam(TIni& ini);
  void SetNewHostParam(const TIni& ini);
  void GetNewHostParam(TIni& ini);
  void SetSysParam(const TIni& ini);
  void GetSysParam(TIni& ini);
  void SetHostExpand(const TIni& ini);
  void GetHostExpand(TIni& ini);
  void SetErrCode(const TIni& ini);
  void GetErrCode(TIni& ini);
  void SetFldDef(const TIni& ini);
  void GetFldDef(TIni& ini);
  void SetPattern(const TIni& ini);
  void GetPattern(TIni& ini);
  void SetFinanceFmt(const TIni& ini);
  void GetFinanceFmt(TIni& ini);
  void SetRepDescript(const TIniPlus& ini);
  void GetRepDescript(TIniPlus& ini);
  void SetRepContent(const TIniPlus& ini);
  void GetRepContent(TIniPlus& ini);
  void SetUniSysparam(const TIniPlus& ini);
  void GetUniSysparam(TIniPlus& ini);
  void SetLC(const TIniPlus& ini);
  void GetLC(TIniPlus& ini);
  void SetExpandNeeded(const StringList& list);
  void GetExpandNeeded(StringList& list);

  // ---- loading from the enciphered files of the property folder ----
  // The property folder is "SYS:LOCALFILE:PROPDIR" (it ends with a
  // separator; file names are appended directly). Decryption goes through
  // g_VUDivod; without it every load fails as a decryption does.
  //
  // Reads the seven INI files (the first that fails throws before anything
  // is stored), the four TIniPlus files (a failing one is stored empty),
  // localises them, stores the eleven tables, and derives HOSTEXPAND from
  // the leaves of "LOUSDPPS" and "LOGRTTYP" and EXPANDNEEDED. True.
  bool LoadWithKey();
  // The text is replaced on success and left as it was on failure.
  bool LoadEncryptStream(const std::string& path, std::string& text);
  // Empties ini, then reads the file; throws on failure (see above).
  bool LoadEncryptIni(const std::string& path, TIni& ini);
  // Empty the container, then read the file; the decryption's result.
  bool LoadEncryptIniPlus(const std::string& path, TIniPlus& ini);
  bool LoadEncryptProp(const std::string& path, Property& record);  // "key=value" lines
  // "datadef.ini" of the property folder, decrypted; text as for LoadEncryptStream.
  bool LoadDataDef(std::string& text);

  // ---- one section ----
  // Property forms: nothing trimmed, pieces without "=" dropped, the caller's
  // map emptied first. QVProperty forms: pieces trimmed; the two that fill a
  // caller's record leave it as it was when the host's section text is empty.
  Property GetSysParam(const std::string& section);
  QVProperty GetSysParamEx(const QVString& section);
  Property GetHostParam(const std::string& section);
  QVProperty GetHostParamEx(const QVString& section);
  void GetHostParam(const QVString& section, QVProperty& record);
  void GetNewHostParam(const QVString& section, QVProperty& record);
  void GetNewHostParam(const std::string& section, Property& record);
  Property GetHostExpand(const std::string& section);
  void GetUniSysparam(const std::string& section, VecProperty& records);
  VecProperty GetLC(const std::string& section);

  // ---- one value: by key gives the value, by value gives a key ----
  std::string GetValue(const std::string& section, const std::string& key);  // SYSPARAM
  std::string GetKey(const std::string& section, const std::string& value);  // SYSPARAM
  std::string GetSysParamByKey(const std::string& section, const std::string& key);
  std::string GetSysParamByValue(const std::string& section, const std::string& value);
  std::string GetHostParamByKey(const std::string& section, const std::string& key);
  std::string GetHostParamByValue(const std::string& section, const std::string& value);
  std::string GetNewHostParamByKey(const std::string& section, const std::string& key);
  std::string GetNewHostParamByValue(const std::string& section, const std::string& value);

  // Appends "code=name" for the codes below `code` in HOSTPARAM, depth first
  // (a code's descendants before the code itself), all of them or only the
  // leaves, and returns how many it appended. The list is never emptied. An
  // empty child code ends its level with 0, keeping what was appended. A
  // level deeper than kMaxHierarchyDepth is not asked for (logged): its code
  // counts as a leaf.
  int32_t GetAllChild(const std::string& code, StringList& list, bool leavesOnly);

  // ---- fixed code tables: Get<Fld> name -> code, GetC_<Fld> code -> name ----
  // Argument and answer pass unchanged; only GetC_CcyNbr defaults ("10").
  std::string GetCcyNbr(const std::string& name);    // NEWHOSTPARAM SYCCYNBR
  std::string GetC_CcyNbr(const std::string& code);  //   empty name -> "10"
  std::string GetBbkNbr(const std::string& name);    // NEWHOSTPARAM NCBBKNBR
  std::string GetC_BbkNbr(const std::string& code);
  std::string GetCcyIco(const std::string& key);   // SYSPARAM CURRENCYICON
  std::string GetCorPst(const std::string& name);  // SYSPARAM NCCORPST
  std::string GetC_CorPst(const std::string& code);
  std::string GetCtfTyp(const std::string& name);  // SYSPARAM NCCTFTYP
  std::string GetC_CtfTyp(const std::string& code);
  std::string GetCtnCod(const std::string& name);  // SYSPARAM PBCNRCOD
  std::string GetC_CtnCod(const std::string& code);
  std::string GetC_UsrTyp(const std::string& code);  // SYSPARAM NCUSRTYP
  std::string GetC_UsrSts(const std::string& code);  // SYSPARAM NCUSRSTS
  std::string GetC_IntCod(const std::string& code);  // SYSPARAM ACINTCOD
  std::string GetC_StsCod(const std::string& code);  // SYSPARAM STSCOD
  std::string GetC_AccItm(const std::string& code);  // SYSPARAM ACACCITM
  std::string GetSalTyp(const std::string& name);    // SYSPARAM SALTYP
  std::string GetC_SalTyp(const std::string& code);
  std::string GetC_IntTyp(const std::string& code);  // SYSPARAM ACINTTYP
  std::string GetAgcTyp(const std::string& name);    // HOSTPARAM NCAGCTYP
  std::string GetC_AgcTyp(const std::string& code);
  std::string GetAgpTyp(const std::string& name);  // HOSTPARAM NCAGCTYP as well
  std::string GetC_AgpTyp(const std::string& code);
  std::string GetBusCod(const std::string& name);  // HOSTPARAM NCBUSCOD
  std::string GetC_BusCod(const std::string& code);
  std::string GetStlChn(const std::string& name);  // HOSTPARAM NCSTLCHN
  std::string GetC_StlChn(const std::string& code);
  std::string GetC_ReqSts(const std::string& code);  // HOSTPARAM NCREQSTA
  std::string GetC_RtnFlg(const std::string& code);  // HOSTPARAM NCRTNFLG
  std::string GetC_OprChn(const std::string& code);  // HOSTPARAM NCOPRCHN
  std::string GetC_OprCod(const std::string& code);  // HOSTPARAM NCGRTOPR
  std::string GetC_OrdSta(const std::string& code);  // HOSTPARAM NCORDSTA
  std::string GetC_OrdSts(const std::string& code);  // HOSTPARAM NCORDSTS
  std::string GetC_AvlTyp(const std::string& code);  // HOSTPARAM NCAVLTP2
  std::string GetC_DrfTim(const std::string& code);  // HOSTPARAM NCDRFTM2

  // ---- composite lookups ----
  // Provinces and cities in two code sets. New (isNew true): provinces in
  // NEWHOSTPARAM "SYPVCLST", cities in NEWCITY; old: SYSPARAM "PBPVCCOD" and
  // CITY. A city table has one section per province code.
  std::string GetApvCod(const std::string& provinceName, bool isNew);
  std::string GetC_ApvCod(const std::string& provinceCode, bool isNew);
  Property GetProvince(bool isNew);
  std::string GetC_CtyCod(const std::string& provinceCode, const std::string& cityCode, bool isNew);
  // A municipality (Beijing, Shanghai, Chongqing, Tianjin) is its own city:
  // the city name passed is then replaced by the province name.
  std::string GetCtyCod(const std::string& provinceName, std::string cityName, bool isNew);
  // The province's cities, without the entry named as the province itself.
  Property GetCities(const std::string& provinceName, bool isNew);
  // The first city code, by section and key in ascending order, whose name
  // equals the name; "" when none.
  std::string GetCityKey(const std::string& cityName);
  std::string GetNewCityKey(const std::string& cityName);
  // The city's name in the section of its first two characters; "" for a
  // code of two characters or fewer, without asking the host.
  std::string GetCityName(const std::string& cityCode);
  std::string GetNewCityName(const std::string& cityCode);

  // Currencies. The unit defaults to the localised "yuan"; the others read
  // the records of LC "CURRENCY" (first exact match; "" when none).
  std::string GetCcyUnt(const std::string& currencyKey);
  std::string CcyNbrToCod(const std::string& currencyNumber);
  std::string CcyCodToNbr(const std::string& currencyCode);
  std::string GetCcyName(const std::string& currencyCode);

  // The stored link, else the built-in address of QVHOME, DEMO, FAQ,
  // SERVICE, MSGBOARD and HOME; "" for any other key.
  std::string GetLinker(const std::string& key);
  std::string GetEmergency(const std::string& key, const std::string& defaultText);
  // The second ":" piece of the attachment type's FILETRANSFER entry.
  std::string GetFilter(const std::string& typeName);
  // Integers as StringUtil::StrToInt reads them; 0 gives the default.
  int32_t GetAttachMaxNum(const std::string& attachType);  // default 3
  int32_t GetMaxPackageOpr();                              // no default
  int32_t GetMaxPackageAuth();                             // no default
  int32_t GetCertRenewDays();                              // default 30
  // Exactly 20 characters: padded with "0" or cut.
  std::string GetBusCtr(const std::string& busCode);
  // The code's message text (or the text mapped to the current code page).
  std::string GetHostError(const std::string& errorCode);
};

// The module's one parameter-table object, made by the start-up
// (module/init_dll.h); null before.
extern TSysProperty* g_SysProperty;
