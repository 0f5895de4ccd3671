#include "hk/services/hk_remit_checks.h"

#include "core/string_util.h"
#include "core/utility_amount.h"
#include "core/utility_charset.h"
#include "hk/services/hk_bank_rules.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/vcl/custom_edit.h"
#include "ui/value_parsing.h"

namespace HKCommon {
namespace {

bool IsBasic(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '(' ||
         c == ')' || c == '+' || c == ',' || c == '-' || c == '.';
}

const size_t kMaxDoubleBytes = 28;
const int kMaxLines = kRemitTextLines;
const size_t kMaxLineBytes = kRemitLineBytes;

}  // namespace

QVString RemitCharsFault(const QVString& text) {
  for (char c : text)
    if (!IsBasic(c)) return kRemitCharsRefused;
  return QVString();
}

QVString RemitCharsetFault(const QVString& text) {
  size_t double_bytes = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The pair test comes first: a byte below 0x80 may be a pair's second.
    // No pair of either code page begins below 0x81.
    if (lead >= 0x81 && i + 1 < text.size()) {
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      if (Utility::IsBig5Pair(lead, trail) || Utility::IsGBKPair(lead, trail)) {
        ++double_bytes;
        i += 2;
        continue;
      }
    }
    if (!IsBasic(text[i]) && text[i] != '\r' && text[i] != '\n') return kRemitCharsetRefused;
    ++i;
  }
  return double_bytes > kMaxDoubleBytes ? QVString(kRemitTooManyDoubleBytes) : QVString();
}

QVString PayeeNumberFault(const QVString& text) {
  return text.find(';') == std::string::npos ? QVString() : QVString(kPayeeNumberRefused);
}

bool CutRemitLines(TStrings& lines) {
  const bool cut = lines.Count() > kMaxLines;
  while (lines.Count() > kMaxLines) lines.Delete(kMaxLines);
  return cut;
}

QVString RemitLinesFault(const TStrings& lines) {
  for (int i = 0; i < lines.Count(); ++i)
    if (lines[i].size() > kMaxLineBytes) return kRemitLineTooLong;
  return QVString();
}

QVString RemitTextFault(const QVString& text) {
  if (QVString fault = RemitCharsetFault(text); !fault.empty()) return fault;
  for (size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', cr + 1))
    if (cr + 1 == text.size() || text[cr + 1] != '\n') return kRemitControlRefused;
  // Lines as a memo splits the text: a break at the very end starts none.
  int lines = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const size_t length = end - start - (end > start && text[end - 1] == '\r' ? 1 : 0);
    if (++lines > kMaxLines) return kRemitLinesCut;
    if (length > kMaxLineBytes) return kRemitLineTooLong;
    start = end + 1;
  }
  return QVString();
}

namespace {

// The whole amount a text of a whole-amount currency is rounded to, as the
// bank rounds (a half up), in the form it was typed in; nullopt when there
// is nothing to round: no amount, or no fraction written.
std::optional<std::string> RoundedWholeAmount(const QVString& currency, const QVString& amount) {
  if (!WholeAmountsOnly(currency)) return std::nullopt;
  // Only an amount is rounded: "1.2.3" or "100.5e3" would become an amount
  // nobody typed, where in any other currency the field refuses it with its
  // reason. So is a negative one, which the field refuses for its sign.
  const std::string plain = NormalisedAmount(amount);
  if (plain.empty() || plain[0] == '-') return std::nullopt;
  const std::string typed = StringUtil::Trim(amount);
  const size_t point = typed.find('.');
  if (point == std::string::npos) return std::nullopt;
  const std::string tail = typed.substr(point + 1);
  if (tail.empty() || tail == "0" || tail == "00") return std::nullopt;
  std::string whole = plain.substr(0, plain.find('.'));
  if (plain.substr(plain.find('.') + 1) >= "50") {
    size_t at = whole.size();
    while (at > 0 && whole[at - 1] == '9') whole[--at] = '0';
    if (at == 0) {
      whole.insert(0, 1, '1');
    } else {
      ++whole[at - 1];
    }
  }
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  return typed.find(',') == std::string::npos ? whole + ".00" : Utility::FormatThousands(whole);
}

}  // namespace

std::optional<QVString> WholeAmountText(const QVString& currency, const QVString& amount) {
  const std::optional<std::string> rounded = RoundedWholeAmount(currency, amount);
  if (!rounded || !Utility::AmountRefusal(*rounded, true).empty()) return std::nullopt;
  return QVString(*rounded);
}

QVString WholeAmountRefusal(const QVString& currency, const QVString& amount) {
  const std::optional<std::string> rounded = RoundedWholeAmount(currency, amount);
  if (!rounded || Utility::AmountRefusal(*rounded, true).empty()) return QVString();
  return QVString(kWholeAmountRefused) + "  ;" + StringUtil::Trim(amount) + " ;" + *rounded;
}

std::string NormalisedAmount(const std::string& text) {
  // Read at every keystroke: "1," on its way to "1,000" is no amount yet,
  // and the reader takes no such text.
  std::string plain;
  return Utility::ReadAmount(StringUtil::Trim(text), &plain) ? std::string() : plain;
}

std::string AmountAboveZero(const std::string& text) {
  const std::string normalised = NormalisedAmount(text);
  return normalised.empty() || normalised[0] == '-' || normalised == "0.00" ? std::string() : normalised;
}

QVString AmountInWords(const TCustomEdit& amount, const TQVComboBoxEx& currency) {
  // No words for what the field will refuse: the words leave out the sign,
  // so a negative amount would read as the positive one.
  const std::string normalised = AmountAboveZero(amount.Text());
  if (normalised.empty()) return QVString();
  const std::string name = currency.GetAnsiString();
  const std::string code = name.empty() ? QVString(kRenminbi) : CurrencyCodeOf(name);
  return Common::GetCapitalAmount(normalised, code);
}

}  // namespace HKCommon
