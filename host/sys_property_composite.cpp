// The lookups of TSysProperty that take several reads or supply defaults:
// provinces and cities in the two code sets, currency records, links with
// built-in fallbacks, attachment filters and limits, business control
// strings and host error texts.
#include <utility>

#include "core/chinese_literal.h"
#include "core/string_util.h"
#include "core/t_ini.h"
#include "host/common_message_text.h"
#include "host/sys_command.h"
#include "host/sys_property.h"
#include "host/txr.h"

namespace {

// Table names passed to SysCommand as they stand; sys_property_lookup.cpp declares the same
// strings, and the two must agree for both files to read one table.
const std::string kCity = "SYS:PROP:CITY";
const std::string kNewCity = "SYS:PROP:NEWCITY";
const std::string kHostParam = "SYS:PROP:HOSTPARAM";
const std::string kNewHostParam = "SYS:PROP:NEWHOSTPARAM";
const std::string kSysParam = "SYS:PROP:SYSPARAM";
const std::string kLC = "SYS:PROP:LC";

// GetBusCtr pads shorter control strings with '0' and cuts longer ones to this length.
constexpr size_t kBusCtrLength = 20;

// The province section of a code set: its table and its name.
std::pair<const std::string&, std::string> ProvinceSection(bool isNew) {
  // The new code set keeps provinces in NEWHOSTPARAM and the old one in SYSPARAM, under different
  // section names. The table comes back as a reference to a namespace constant, so it outlives the
  // call.
  if (isNew) return {kNewHostParam, "SYPVCLST"};
  return {kSysParam, "PBPVCCOD"};
}

// Province codes differ between the sets (the tests use 44 in one and 51 in the other), so a code
// must be looked up in the city table of the set it came from.
const std::string& CityTable(bool isNew) { return isNew ? kNewCity : kCity; }

std::string SysParamValue(const std::string& section, const std::string& key) {
  return SysCommand::GetIniValue(kSysParam, section, key);
}

// A field of the first currency record whose `key` field is `value`.
std::string CurrencyField(const std::string& key, const std::string& value, const std::string& wanted) {
  VecProperty records;
  SysCommand::GetIniPlusSection(kLC, "CURRENCY", records);
  const int32_t index = RecordText::FindRecord(records, key, value, true);
  // A negative index means no record matched and gives an empty string. A record that lacks the
  // wanted field gives whatever GetMapValue returns for it, which the tests expect to be empty.
  return index < 0 ? std::string() : RecordText::GetMapValue(records[static_cast<size_t>(index)], wanted);
}

// The first key, over the sections and their keys in ascending order, whose
// value is the name.
std::string KeyOfName(TIni& ini, const std::string& name) {
  // Sections are visited by index, and the keys of each in the order TIni yields them. The
  // comparison is exact, so case and blanks must match.
  for (int32_t i = 0; i < ini.GetSize(); ++i) {
    for (const auto& [key, value] : ini[ini.GetSectionName(i)])
      if (value == name) return key;
  }
  return std::string();
}

std::string CityName(const std::string& table, const std::string& cityCode) {
  // The first two characters of a city code name its province section, so 4401 is read as key 4401
  // in section 44. Codes of two characters or fewer return empty without any read.
  if (cityCode.size() <= 2) return std::string();
  return SysCommand::GetIniValue(table, cityCode.substr(0, 2), cityCode);
}

// Pages of the client product and of the bank, for links the host's table
// leaves empty.
struct BuiltInLink {
  const char* key;
  const char* address;
};
// Searched only after the host value is found empty. Keys are compared exactly, and a key absent
// here still gives an empty string.
constexpr BuiltInLink kBuiltInLinks[] = {
    {"QVHOME", "https://www.bank.example/corporate/quovan/"},
    {"DEMO", "https://www.bank.example/corporate/quovan/demo/login.html"},
    {"FAQ", "https://www.bank.example/corporate/quovan/faq.html"},
    {"SERVICE", "https://www.bank.example/corporate/quovan/service.html"},
    {"MSGBOARD", "https://www.bank.example/customer/messages.html"},
    {"HOME", "https://www.bank.example/"},
};

}  // namespace

// ---- provinces and cities ----

std::string TSysProperty::GetApvCod(const std::string& provinceName, bool isNew) {
  const auto [table, section] = ProvinceSection(isNew);
  return SysCommand::GetIniKey(table, section, provinceName);
}

std::string TSysProperty::GetC_ApvCod(const std::string& provinceCode, bool isNew) {
  const auto [table, section] = ProvinceSection(isNew);
  return SysCommand::GetIniValue(table, section, provinceCode);
}

Property TSysProperty::GetProvince(bool isNew) {
  const auto [table, section] = ProvinceSection(isNew);
  Property provinces;
  SysCommand::GetIniSection(table, section, provinces);
  return provinces;
}

std::string TSysProperty::GetC_CtyCod(const std::string& provinceCode, const std::string& cityCode, bool isNew) {
  return SysCommand::GetIniValue(CityTable(isNew), provinceCode, cityCode);
}

std::string TSysProperty::GetCtyCod(const std::string& provinceName, std::string cityName, bool isNew) {
  // An unknown province gives an empty code, so the final lookup then asks an empty section.
  const std::string provinceCode = GetApvCod(provinceName, isNew);
  // Chosen once per call. The literals below are GBK, so under Big5 each one is localised before
  // it is compared.
  const bool big5 = TXR::GetCurrentCharset() == TXR::kCodePageBig5;
  for (const std::string* municipality : {&GBK("北京市"), &GBK("上海市"), &GBK("重庆市"), &GBK("天津市")}) {
    // The loader converts place names for traditional Chinese only.
    const std::string name = big5 ? std::string(Common::LocalizeText(*municipality)) : *municipality;
    if (provinceName == name) {
      // A municipality is listed as a city of itself, so its own name replaces the given city.
      // With province section 11, the tests expect 1100 even when asked for another city in that
      // section.
      cityName = provinceName;
      break;
    }
  }
  return SysCommand::GetIniKey(CityTable(isNew), provinceCode, cityName);
}

Property TSysProperty::GetCities(const std::string& provinceName, bool isNew) {
  const std::string provinceCode = GetApvCod(provinceName, isNew);
  Property cities;
  SysCommand::GetIniSection(CityTable(isNew), provinceCode, cities);
  // Drops every entry named like the province, which removes a municipality's own entries. For
  // section 11 of the tests, four entries leave two.
  std::erase_if(cities, [&](const auto& entry) { return entry.second == provinceName; });
  return cities;
}

std::string TSysProperty::GetCityKey(const std::string& cityName) {
  TIni ini;
  // Each call builds a fresh TIni and scans it with KeyOfName; nothing is cached here.
  GetCity(ini);
  return KeyOfName(ini, cityName);
}

std::string TSysProperty::GetNewCityKey(const std::string& cityName) {
  TIni ini;
  GetNewCity(ini);
  return KeyOfName(ini, cityName);
}

std::string TSysProperty::GetCityName(const std::string& cityCode) { return CityName(kCity, cityCode); }
std::string TSysProperty::GetNewCityName(const std::string& cityCode) { return CityName(kNewCity, cityCode); }

// ---- currencies ----

std::string TSysProperty::GetCcyUnt(const std::string& currencyKey) {
  std::string unit = SysParamValue("CURRENCYUNIT", currencyKey);
  // An empty or missing unit falls back to the localised yuan text, so the default follows the
  // current code page.
  return unit.empty() ? std::string(Common::LocalizeText(GBK("元"))) : unit;
}

std::string TSysProperty::CcyNbrToCod(const std::string& currencyNumber) {
  return CurrencyField("CCYNBR", currencyNumber, "CCYDGTCOD");
}

std::string TSysProperty::CcyCodToNbr(const std::string& currencyCode) {
  return CurrencyField("CCYDGTCOD", currencyCode, "CCYNBR");
}

std::string TSysProperty::GetCcyName(const std::string& currencyCode) {
  return CurrencyField("CCYDGTCOD", currencyCode, "CCYENG");
}

// ---- links, limits and texts ----

std::string TSysProperty::GetLinker(const std::string& key) {
  std::string address = SysParamValue("LINKER", key);
  if (!address.empty()) return address;
  for (const BuiltInLink& link : kBuiltInLinks)
    if (key == link.key) return link.address;
  return std::string();
}

std::string TSysProperty::GetEmergency(const std::string& key, const std::string& defaultText) {
  std::string text = SysParamValue("EMERGENCY", key);
  return text.empty() ? defaultText : text;
}

std::string TSysProperty::GetFilter(const std::string& typeName) {
  // type name : filter : kind : maximum length
  std::vector<std::string> pieces;
  // A value without a colon splits into one piece, and a missing key into at most one, so both
  // yield empty. For PIC:Pictures|*.jpg;*.png:IMG:1048576 the result is Pictures|*.jpg;*.png.
  RecordText::SplitUnescape(SysParamValue("FILETRANSFER", typeName), ":", pieces);
  return pieces.size() >= 2 ? pieces[1] : std::string();
}

int32_t TSysProperty::GetAttachMaxNum(const std::string& attachType) {
  const int32_t count = StringUtil::StrToInt(SysParamValue("ATTACH", attachType));
  // StrToInt's 0, whether from a stored 0, an empty value or text it cannot read, selects the
  // default of 3. Negative counts pass through.
  return count == 0 ? 3 : count;
}

// No default here: an empty or unreadable value returns 0, and GetMaxPackageAuth behaves the same
// way.
int32_t TSysProperty::GetMaxPackageOpr() { return StringUtil::StrToInt(SysParamValue("OTHER", "MAX_PACKAGE_PAYOPR")); }

int32_t TSysProperty::GetMaxPackageAuth() {
  return StringUtil::StrToInt(SysParamValue("OTHER", "MAX_PACKAGE_PAYAUTH"));
}

int32_t TSysProperty::GetCertRenewDays() {
  const int32_t days = StringUtil::StrToInt(SysParamValue("OTHER", "CERT_RENEW_DAYS"));
  // Same rule as GetAttachMaxNum, with 30 as the default.
  return days == 0 ? 30 : days;
}

std::string TSysProperty::GetBusCtr(const std::string& busCode) {
  std::string control = SysCommand::GetIniValue(kHostParam, "NCBUSCTL.CTLDTA", busCode);
  // resize truncates or pads with '0'. For example, 12345 becomes 12345 followed by fifteen zeros,
  // and a missing key gives twenty zeros.
  control.resize(kBusCtrLength, '0');
  return control;
}

// The true argument goes to Common::GetMessageText unchanged; the tests observe the language
// library receiving the flag as 0.
std::string TSysProperty::GetHostError(const std::string& errorCode) { return Common::GetMessageText(errorCode, true); }
