#include "hk/services/hk_record_format.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/utility_amount.h"
#include "hk/services/hk_bank_rules.h"
#include "hk/services/hk_display_conversions.h"
#include "hk/services/hk_field_pairs.h"
#include "host/common_message_text.h"
#include "host/sys_command.h"

namespace {

const char* const kHostParam = "SYS:PROP:HOSTPARAM";
const char* const kSysParam = "SYS:PROP:SYSPARAM";

const char* const kAmountFields = "APPAMT; CRTAMT; INTAMT; AMTAMT; ONLBLV";
const char* const kRateFields = "BUYRAT; SELRAT; CURRAT";
const char* const kCurrencyFields = "CCYNBR; CRTCCY; APPCCY";
const char* const kBranchFields = "ACCBBK; CRTBBK";
const char* const kCodePairs =
    "REQSTS; NCREQSTA; TRSCOD; NCKSTCOD; DPSTXT; NCDPSTXT; RTNFLG; NCRTNFLG; CHGTYP; NCCHGTYP; BUSCOD; NCBUSCOD; "
    "MRKTYP; NCMRKTYP; ";

using HKFields::ConvertOneWay;
using HKFields::Filled;

// The lookups of the bank steps (7 to 9): each asks the host services
// library, or, for a RecordFormatter's records, gives what the library gave
// the first time the same code or text was asked.
struct BankLookups {
  std::map<std::pair<int, QVString>, QVString>* known = nullptr;

  template <class Ask>
  QVString Once(int kind, const QVString& asked, Ask ask) const {
    if (known == nullptr) return ask();
    if (const auto it = known->find({kind, asked}); it != known->end()) return it->second;
    QVString answer = ask();
    known->emplace(std::make_pair(kind, asked), answer);
    return answer;
  }
  QVString BankTypeText(const QVString& code) const {
    return Once(0, code, [&] { return QVString(SysCommand::GetIniValue(kSysParam, "BANKTYPE", code)); });
  }
  QVString BankTypeCode(const QVString& text) const {
    return Once(1, text, [&] { return QVString(SysCommand::GetIniKey(kSysParam, "BANKTYPE", text)); });
  }
  QVString CurrencyCode(const QVString& name) const {
    return Once(2, name, [&] { return QVString(SysCommand::GetIniKey(kSysParam, "PBCCYNBR", name)); });
  }
  QVString CurrencyName(const QVString& code) const {
    return Once(3, code, [&] {
      const QVString name = SysCommand::GetIniValue(kSysParam, "PBCCYNBR", code);
      return name.empty() ? QVString() : Common::GetMessageText(name, true);
    });
  }
};

void FormatBankType(QVProperty& record, const BankLookups& lookups) {
  if (Filled(record, "BNKTYP")) record["C_BNKTYP"] = lookups.BankTypeText(record["BNKTYP"]);
  // The reverse only fills a missing code: a code the table lacks is kept.
  if (!Filled(record, "BNKTYP") && record.ContainsKey("C_BNKTYP"))
    record["BNKTYP"] = lookups.BankTypeCode(record["C_BNKTYP"]);
}

// The bank line with its last word (the currency) converted; a line without
// a separator, or whose last word the table does not know, is kept as it is.
template <class Convert>
QVString ConvertBankLine(const QVString& line, Convert convert) {
  const size_t p = line.find_last_of(", ");
  if (p == std::string::npos) return line;
  const QVString converted = convert(line.substr(p + 1));
  if (converted.empty()) return line;
  return line.substr(0, p + 1) + converted;
}

void FormatBankLine(QVProperty& record, const BankLookups& lookups) {
  if (record.ContainsKey("BNKNDR") && !record.ContainsKey("C_BNKNDR")) {
    record["C_BNKNDR"] =
        ConvertBankLine(record["BNKNDR"], [&](const QVString& name) { return lookups.CurrencyCode(name); });
  } else if (record.ContainsKey("C_BNKNDR") && !record.ContainsKey("BNKNDR")) {
    record["BNKNDR"] =
        ConvertBankLine(record["C_BNKNDR"], [&](const QVString& code) { return lookups.CurrencyName(code); });
  }
}

// Each amount field with the field of the currency it is in.
const struct {
  const char* amount;
  const char* currency;
} kAmountCurrencies[] = {
    {"APPAMT", "CCYNBR"}, {"CRTAMT", "CRTCCY"}, {"INTAMT", "CCYNBR"}, {"AMTAMT", "CCYNBR"}, {"ONLBLV", "CCYNBR"},
};

// An amount of the host in whole units of its currency, grouped: "1.00" is
// "1", "12345.00" "12,345"; decimals the currency does not have are cut, as
// any host amount's past the second.
QVString WholeUnits(const QVString& amount) {
  const std::string normal = Utility::FormatAmount(amount, Utility::ExtraDecimals::Cut);
  const std::string whole = normal.substr(0, normal.find('.'));
  const std::string grouped = Utility::FormatThousands(whole == "-0" ? "0" : whole);
  return grouped.substr(0, grouped.find('.'));
}

}  // namespace

namespace DataHandler {

void FormatAmounts(QVProperty& record, const QVString& fields) {
  for (const QVString& field : HKFields::List(fields)) {
    const QVString display = "C_" + field;
    if (Filled(record, field)) record[display] = Utility::FormatThousands(record[field]);
    if (Filled(record, display)) record[field] = Utility::FormatAmount(record[display], Utility::ExtraDecimals::Cut);
  }
}

void FormatCurrencies(QVProperty& record, const QVString& fields) {
  for (const QVString& field : HKFields::List(fields)) {
    ConvertOneWay(
        record, field,
        [](const QVString& code) {
          const QVString name = HKCommon::CurrencyNameOf(code);
          return name.empty() ? HKCommon::UnknownCurrency(code) : name;
        },
        HKCommon::CurrencyCodeOf);
  }
}

void FormatCodes(QVProperty& record, const QVString& pairs) {
  const QVStringVector& list = HKFields::List(pairs);
  for (size_t i = 0; i + 1 < list.size(); i += 2) {
    const QVString& section = list[i + 1];
    ConvertOneWay(
        record, list[i],
        [&](const QVString& code) { return QVString(SysCommand::GetIniValue(kHostParam, section, code)); },
        [&](const QVString& text) { return QVString(SysCommand::GetIniKey(kHostParam, section, text)); });
  }
}

}  // namespace DataHandler

namespace HKCommon {

namespace {

// The fields steps 1 to 6 read, and their display fields. Asked of every
// row of a large file: the fields by hash, each named once, and looked for
// as they are given.
struct FieldHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
using FieldSet = std::unordered_set<std::string, FieldHash, std::equal_to<>>;
const FieldSet& HostValueFields() {
  static const FieldSet read = [] {
    FieldSet fields{"INTRAT", "C_INTRAT"};
    for (const char* list : {kAmountFields, kRateFields, kCurrencyFields, kBranchFields})
      for (const QVString& field : HKFields::List(list)) fields.insert({field, "C_" + field});
    const QVStringVector& pairs = HKFields::List(kCodePairs);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) fields.insert({pairs[i], "C_" + pairs[i]});
    return fields;
  }();
  return read;
}

}  // namespace

bool IsHostValueField(std::string_view field) { return HostValueFields().contains(field); }

bool HoldsHostValues(const QVProperty& record) {
  const FieldSet& read = HostValueFields();
  for (const auto& [field, value] : record)
    if (read.contains(std::string_view(field))) return true;
  return false;
}

namespace {

void Format(QVProperty& record, const BankLookups& lookups) {
  if (HoldsHostValues(record)) {
    // The amounts the host gave: their display copies are made from them.
    std::vector<const char*> given;
    for (const auto& field : kAmountCurrencies)
      if (Filled(record, field.amount)) given.push_back(field.amount);
    DataHandler::FormatAmounts(record, kAmountFields);
    FormatRates(record, kRateFields);
    DataHandler::FormatCurrencies(record, kCurrencyFields);
    // A currency without smaller units (yen) shows whole units: "1.00" yen
    // would read as a hundred sen the currency does not have.
    for (const auto& field : kAmountCurrencies)
      if (std::find(given.begin(), given.end(), field.amount) != given.end() &&
          WholeAmountsOnly(record.GetValue(field.currency)))
        record[QVString("C_") + field.amount] = WholeUnits(record[field.amount]);
    FormatBranches(record, kBranchFields);
    if (record.ContainsKey("INTRAT")) {
      record["INTRAT"] = TrimRateZeros(record["INTRAT"]);
      DataHandler::FormatPercent(record, "INTRAT", "11D7");
    }
    DataHandler::FormatCodes(record, kCodePairs);
  }
  FormatBankType(record, lookups);
  FormatBankLine(record, lookups);
}

}  // namespace

void FormatRecord(QVProperty& record) { Format(record, BankLookups{}); }

void RecordFormatter::Format(QVProperty& record) { HKCommon::Format(record, BankLookups{&known_}); }

void FormatRecords(QVPropertyVector& records) {
  for (QVProperty& record : records) FormatRecord(record);
}

}  // namespace HKCommon
