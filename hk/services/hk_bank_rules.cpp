/*
 * Answers the bank's fixed rules by comparing codes with the header's constants. Currency names
 * and codes are read from the host parameter tables through SysCommand at each call.
 */
#include "hk/services/hk_bank_rules.h"

#include "host/sys_command.h"

namespace HKCommon {

namespace {
const char kCurrencyTable[] = "SYS:PROP:NEWHOSTPARAM";
const char kCurrencySection[] = "SYCCYNBR";
}  // namespace

// This is a reverse lookup that returns the key whose value is name in the currency section.
QVString CurrencyCodeOf(const QVString& name) { return SysCommand::GetIniKey(kCurrencyTable, kCurrencySection, name); }

QVString CurrencyNameOf(const QVString& code) {
  if (code.empty()) return QVString();
  return SysCommand::GetIniValue(kCurrencyTable, kCurrencySection, code);
}

QVString UnknownCurrency(const QVString& code) { return code + " (unknown currency)"; }

QVStringVector LocallyReceivableCurrencies() {
  QVProperty table;
  SysCommand::GetIniSection("SYS:PROP:HOSTPARAM", "NCCRTCCY", table);
  QVStringVector codes;
  for (const auto& [code, name] : table) codes.push_back(code);
  return codes;
}

bool WholeAmountsOnly(const QVString& currencyCode) { return currencyCode == kYen; }
bool ReceivableOverseas(const QVString& currencyCode) { return currencyCode != kHongKongDollar; }
bool PassesCorrespondentBanks(const QVString& currencyCode) { return currencyCode != kUsDollar; }

// Only the length is checked, not the characters.
bool IsInBankAccount(const QVString& account) { return account.size() == 8 || account.size() == 16; }

// rfind at position 0 is a prefix test: "LDE01" matches, "XLDE" does not.
bool MaturityChangeable(const QVString& status) { return status.rfind(kMaturityChangeableStatus, 0) == 0; }

}  // namespace HKCommon
