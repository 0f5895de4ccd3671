#include "host/common_message_text.h"

#include "core/message_code.h"
#include "core/t_ini.h"
#include "core/t_exception.h"
#include "core/t_ini_plus.h"
#include "core/utility_amount.h"
#include "host/txr.h"

namespace Common {
namespace {

// A conversion that lost a non-empty text gives the text back.
std::string OrOriginal(std::string converted, const std::string& text) {
  return converted.empty() && !text.empty() ? text : converted;
}

std::string Mapped(const std::string& text, int charset) {
  return OrOriginal(TXR::GetMappedString(text, charset), text);
}

// An amount refused as it is read, told in the user's language with the
// reason. The amount goes into the text as typed, not as an argument of the
// code, whose " ;" it might hold: the code's place for it is asked for as
// it stands. Without the language library (or a text for the code) the
// refusal is told in English.
std::string AmountFaultText(Utility::AmountFault fault, const std::string& amount) {
  static const char* const kCodes[] = {"KST0461", "KST0462", "KST0463", "KST0464", "KST0465", "KST0481", "KST0490"};
  const char* code = kCodes[static_cast<int>(fault)];
  std::string text;
  try {
    text = GetMessageText(std::string(code) + "  ;%1", false);
  } catch (const TException&) {
    text = code;
  }
  const size_t at = text.find("%1");
  if (at == std::string::npos || text.rfind(code, 0) == 0) return Utility::EnglishAmountFaultText(fault, amount);
  return text.replace(at, 2, amount);
}
const bool amount_fault_text = (Utility::SetAmountFaultText(&AmountFaultText), true);

}  // namespace

QVString GetMessageText(const QVString& text, bool flag) {
  if (IsMessageCode(text)) return TXR::GetString(text, !flag);
  return GetMappedText(text);
}

QVString GetMessageText(const QVString& code, const std::vector<QVString>& args, bool flag) {
  std::string asked = code + " ";
  for (std::size_t n = 1; n <= args.size(); ++n) asked += " ;%" + std::to_string(n);
  const std::string marked = GetMessageText(asked, flag);
  std::string text;
  for (std::size_t at = 0; at < marked.size(); ++at) {
    const char next = at + 1 < marked.size() ? marked[at + 1] : '\0';
    const std::size_t n = next >= '1' && next <= '9' ? static_cast<std::size_t>(next - '0') : 0;
    if (marked[at] == '%' && n >= 1 && n <= args.size()) {
      text += args[n - 1];
      ++at;
    } else {
      text += marked[at];
    }
  }
  return text;
}

std::string GetMessageAnsi(const std::string& text, bool flag) { return GetMessageText(text, flag); }

QVString GetMappedText(const QVString& text) {
  const int charset = TXR::GetCurrentCharset();
  if (charset == TXR::kCodePageGBK) return text;
  return Mapped(text, charset);
}

QVString LocalizeText(const QVString& text) { return GetMappedText(text); }

QVString ConvertBig5ToGB(const QVString& text) {
  if (TXR::GetCurrentCharset() != TXR::kCodePageBig5) return text;
  return OrOriginal(TXR::Big52GB(text), text);
}

void LocalizeIni(TIni& ini) {
  const int charset = TXR::GetCurrentCharset();
  if (charset == TXR::kCodePageGBK) return;
  for (const std::string& section : ini.ListSection()) {
    if (charset != TXR::kCodePageBig5 && (section == "PBPVCCOD" || section == "SYPVCLST")) continue;
    for (const auto& [key, value] : ini.GetSection(section)) ini.WriteProperty(section, key, Mapped(value, charset));
  }
}

void LocalizeIniPlus(TIniPlus& ini) {
  const int charset = TXR::GetCurrentCharset();
  if (charset == TXR::kCodePageGBK) return;
  for (const std::string& section : ini.ListSectionName())
    for (Property& record : ini[section])
      for (auto& [field, value] : record) value = Mapped(value, charset);
}

}  // namespace Common
