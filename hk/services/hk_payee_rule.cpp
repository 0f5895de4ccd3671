#include "hk/services/hk_payee_rule.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "hk/services/hk_bank_rules.h"
#include "hk/services/hk_payee_records.h"
#include "hk/services/hk_remit_checks.h"
#include "host/common_message_text.h"
#include "host/sys_command.h"

namespace HKCommon {
namespace {

bool Digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const QVString& Held(const QVProperty& record, const char* field) {
  static const QVString kNone;
  const auto it = record.find(field);
  return it == record.end() ? kNone : it->second;
}

bool HoldsControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Lines as a memo splits the text: a break at the very end starts none.
bool MoreThanFourLines(std::string_view text) {
  int lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t end = text.find('\n', start);
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  return lines > kRemitTextLines;
}

QVString TooLong(std::size_t most) { return QVString(kFieldTooLong) + "  ;" + std::to_string(most); }

}  // namespace

bool InExponentForm(std::string_view text) {
  const std::size_t e = text.find_first_of("Ee");
  if (e == std::string_view::npos || e + 2 > text.size()) return false;
  const std::string_view mantissa = text.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const bool number = point == std::string_view::npos
                          ? Digits(mantissa)
                          : Digits(mantissa.substr(0, point)) && Digits(mantissa.substr(point + 1));
  return number && (text[e + 1] == '+' || text[e + 1] == '-') && Digits(text.substr(e + 2));
}

PayeeRule::PayeeRule() : currencies_(LocallyReceivableCurrencies()) {}

QVString PayeeRule::UnsendableField(const QVProperty& payee, QVString& rule) const {
  rule.clear();
  const QVString& number = Held(payee, "CRTSQN");
  if (number.size() > kPayeeNumberBytes) rule = TooLong(kPayeeNumberBytes);
  else if (HoldsControl(number)) rule = kRemitControlRefused;
  else if (InExponentForm(number)) rule = kExponentForm;
  if (!rule.empty()) return "CRTSQN";

  const QVString& account = Held(payee, "CRTACC");
  if (account.empty()) rule = kFieldEmpty;
  else if (InExponentForm(account)) rule = kExponentForm;
  else if (rule = RemitCharsFault(account); !rule.empty()) {
  } else if (account.size() > kPayeeAccountBytes) rule = TooLong(kPayeeAccountBytes);
  if (!rule.empty()) return "CRTACC";

  const QVString& name = Held(payee, "CRTNDR");
  rule = name.empty() ? QVString(kFieldEmpty) : RemitTextFault(name);
  if (!rule.empty()) return "CRTNDR";

  const QVString& type = Held(payee, "BNKTYP");
  const QVString& line = Held(payee, "C_BNKNDR");
  if (type == kHongKongLocalBankType) {
    // As the window cuts the line: the bank's name ends before ", " or a
    // lone comma or blank; the currency (its code, as stored) follows.
    const std::size_t p = line.find_last_of(", ");
    const std::size_t bankEnd =
        p == std::string::npos ? line.size() : p > 0 && line[p] == ' ' && line[p - 1] == ',' ? p - 1 : p;
    const QVString bank = line.substr(0, bankEnd);
    const QVString currency = p == std::string::npos ? QVString() : QVString(line.substr(p + 1));
    rule = bank.empty() ? QVString(kBankLineEmpty) : RemitTextFault(bank);
    // The bank's name is one of the bank's list of RTGS members, which the
    // window sends as the list names it: a name may be longer than a free
    // text's line (the demo's HSBC has 54 bytes). Its lines still count.
    if (rule == kRemitLineTooLong) rule = MoreThanFourLines(bank) ? QVString(kRemitLinesCut) : QVString();
    if (rule.empty() && std::find(currencies_.begin(), currencies_.end(), currency) == currencies_.end()) {
      QVString names;
      for (const QVString& code : currencies_) {
        const QVString shown = CurrencyNameOf(code);
        names += (names.empty() ? "" : ", ") + (shown.empty() ? code : Common::GetMessageText(shown, true));
      }
      rule = QVString(kCurrencyNotOffered) + "  ;" + names;
    }
  } else if (line.empty()) {
    // A payee within the bank has no bank line, and no correspondent bank.
    const bool inBank = type == kOtherBankType && IsInBankAccount(account) && Held(payee, "AGNNDR").empty();
    if (!inBank) rule = kBankLineEmpty;
  } else {
    rule = RemitTextFault(line);
  }
  if (!rule.empty()) return "C_BNKNDR";

  rule = RemitTextFault(Held(payee, "AGNNDR"));
  if (!rule.empty()) return "AGNNDR";
  return QVString();
}

QVString UnsendableField(const QVProperty& payee, QVString& rule) { return PayeeRule().UnsendableField(payee, rule); }

}  // namespace HKCommon
