#include "core/utility_amount.h"

#include <locale.h>
#include <stdlib.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "core/t_exception.h"
#include "core/t_string_buffer.h"
#include "core/utility_message_box.h"
#include "core/utility_validators.h"
#include "platform/qvctl/qv_data_aware.h"
#include "platform/vcl/format_settings.h"

namespace Utility {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

AmountFaultTextFn g_fault_text = nullptr;

// FormatAmount's reading without its box: the fault of the first character
// that is wrong, or none with the plain amount in *out.
std::optional<AmountFault> Normalise(const std::string& amount, ExtraDecimals extra, std::string* out) {
  if (amount.empty()) {
    *out = "0.00";
    return std::nullopt;
  }
  TStringBuffer result(20, 20);
  bool significant = false;  // a digit 1-9 or the point has been met
  bool sign_allowed = true;  // nothing but blanks so far
  bool point = false;
  int decimals = 0;
  // The whole part's thousands groups: digits since the last comma, and
  // whether there was one. Dropping a comma that stands anywhere else would
  // read "1,00" as a hundred.
  int group = 0;
  bool grouped = false;
  for (char c : amount) {
    if (c == ' ') continue;
    if (c == ',') {
      if (point || group == 0 || (grouped ? group != 3 : group > 3)) return AmountFault::kComma;
      // A first group of zeros is no thousands group: "0,500" is a decimal
      // comma, which would make a thousand times the amount.
      if (!grouped && !significant) return AmountFault::kComma;
      grouped = true;
      group = 0;
      sign_allowed = false;
      continue;
    }
    if (c == '-') {
      if (!sign_allowed) return AmountFault::kSign;
      sign_allowed = false;
      result << '-';
      continue;
    }
    if (c != '.' && !IsDigit(c)) return AmountFault::kCharacter;
    sign_allowed = false;
    if (c == '.') {
      // A second point would silently make another amount of "1.2.3".
      if (point) return AmountFault::kSecondPoint;
      if (grouped && group != 3) return AmountFault::kComma;
    } else if (!point) {
      ++group;
    } else if (decimals == 2) {
      // Trailing zeros change nothing; any other digit would be cut off,
      // which only a host's amount may have done to it.
      if (c != '0' && extra == ExtraDecimals::Refuse) return AmountFault::kDecimals;
      continue;
    }
    if (!significant) {
      if (c == '0') continue;
      significant = true;
      if (c == '.') result << '0';
    }
    result << c;
    if (c == '.')
      point = true;
    else if (point)
      ++decimals;
  }
  if (!point && grouped && group != 3) return AmountFault::kComma;
  if (!significant) {
    *out = "0.00";
    return std::nullopt;
  }
  if (!point)
    result << ".00";
  else if (decimals == 0)
    result << "00";
  else if (decimals == 1)
    result << '0';
  *out = result.ToString();
  return std::nullopt;
}

}  // namespace

void SetAmountFaultText(AmountFaultTextFn text) { g_fault_text = text; }

std::string EnglishAmountFaultText(AmountFault fault, const std::string& amount) {
  switch (fault) {
    case AmountFault::kCharacter:
      return amount + " is not a valid amount: an amount holds only digits, a decimal point and commas between "
                      "thousands.";
    case AmountFault::kSign: return amount + " is not a valid amount: a minus sign may only stand in front.";
    case AmountFault::kSecondPoint: return amount + " is not a valid amount: it has more than one decimal point.";
    case AmountFault::kDecimals: return amount + " is not a valid amount: it has more than two decimals.";
    case AmountFault::kComma:
      return amount + " is not a valid amount: a comma may only separate groups of three digits before the decimal "
                      "point.";
    case AmountFault::kNotAboveZero: return amount + " is not a valid amount: it must be greater than zero.";
    case AmountFault::kTooLarge:
      return amount + " is not a valid amount: it may not be more than " + kLargestAmountInWords + ".";
  }
  return amount + " is not a valid amount.";
}

std::optional<AmountFault> ReadAmount(const std::string& amount, std::string* plain) {
  return Normalise(amount, ExtraDecimals::Refuse, plain);
}

std::string AmountFaultMessage(AmountFault fault, const std::string& amount) {
  return g_fault_text ? g_fault_text(fault, amount) : EnglishAmountFaultText(fault, amount);
}

std::string AmountRefusal(const std::string& amount, bool above_zero) {
  std::string plain;
  std::optional<AmountFault> fault = Normalise(amount, ExtraDecimals::Refuse, &plain);
  if (!fault && above_zero && (plain[0] == '-' || plain == "0.00")) fault = AmountFault::kNotAboveZero;
  // The words have no place for a fourteenth whole digit: the amount would
  // go out without them.
  if (!fault && above_zero && plain.find('.') > 13) fault = AmountFault::kTooLarge;
  return fault ? AmountFaultMessage(*fault, amount) : std::string();
}

namespace {

// The data-aware controls judge their amount kinds with this reader, so that
// a field never takes a text the module refuses. The control package
// outlives a module that is unloaded: the judge before is put back then.
struct JudgeInstalled {
  kst::qvctl::AmountJudge previous = kst::qvctl::SetAmountJudge(&AmountRefusal);
  ~JudgeInstalled() {
    if (kst::qvctl::CurrentAmountJudge() == &AmountRefusal) kst::qvctl::SetAmountJudge(previous);
  }
} judge_installed;

}  // namespace

std::string FormatAmount(const std::string& amount, ExtraDecimals extra) {
  std::string plain;
  const std::optional<AmountFault> fault = Normalise(amount, extra, &plain);
  if (!fault) return plain;
  const std::string message = AmountFaultMessage(*fault, amount);
  ShowErrorBox(message, nullptr, "");
  throw TException(message);
}

bool AmountBeingTyped(const std::string& amount) {
  const size_t comma = amount.rfind(',');
  if (comma == std::string::npos) return false;
  std::string tail;
  for (char c : amount.substr(comma + 1)) {
    if (c == ' ') continue;
    if (!IsDigit(c)) return false;
    tail += c;
  }
  if (tail.size() >= 3) return false;
  std::string plain;
  return !Normalise(amount + std::string(3 - tail.size(), '0'), ExtraDecimals::Refuse, &plain);
}

std::string FormatAmount(const char* amount, ExtraDecimals extra) {
  return FormatAmount(std::string(amount ? amount : ""), extra);
}

std::string FormatThousands(const std::string& number) {
  std::string text = number.empty() ? "0" : number;
  std::string sign;
  if (text[0] == '-' || text[0] == '+') {
    if (text[0] == '-') sign = "-";
    text.erase(0, 1);
  }
  const size_t point = text.find('.');
  std::string whole = point == 0 ? "0" : text.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  fraction.resize(2, '0');
  // A comma before every group of three digits, counted from the right.
  for (size_t at = whole.size(); at > 3; at -= 3) whole.insert(at - 3, 1, ',');
  return sign + whole + "." + fraction;
}

std::string FormatThousands(double number) { return FormatThousands(FloatToStr(number)); }

double StrToFloat(const std::string& text) {
  // The longest leading decimal number: blanks, a sign, digits with at most
  // one point, and an exponent only when it has digits. It is converted in
  // the "C" locale so a process locale cannot change the point.
  const char* s = text.c_str();
  size_t i = 0;
  while (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')) ++i;
  const size_t start = i;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t digits = 0;
  while (IsDigit(s[i])) ++i, ++digits;
  if (s[i] == '.') {
    ++i;
    while (IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (s[i] == 'e' || s[i] == 'E') {
    size_t j = i + 1;
    if (s[j] == '+' || s[j] == '-') ++j;
    if (IsDigit(s[j])) {
      while (IsDigit(s[j])) ++j;
      i = j;
    }
  }
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string prefix = text.substr(start, i - start);
  return strtod_l(prefix.c_str(), nullptr, c_locale);
}

double AmountToFloat(const std::string& amount, ExtraDecimals extra) { return StrToFloat(FormatAmount(amount, extra)); }

int CompareAmounts(const std::string& a, const std::string& b) {
  // The whole part without leading zeros and the decimals without trailing
  // ones, so that 100000 and 100000.00 are one amount whatever each writes.
  struct Parts {
    bool negative = false;
    std::string whole, decimals;
  };
  const auto parts = [](const std::string& text) {
    Parts p;
    const size_t point = text.find('.');
    for (size_t i = 0; i < text.size(); ++i)
      if (IsDigit(text[i])) (point != std::string::npos && i > point ? p.decimals : p.whole) += text[i];
    p.whole.erase(0, p.whole.find_first_not_of('0'));
    p.decimals.erase(p.decimals.find_last_not_of('0') + 1);
    p.negative = !text.empty() && text.front() == '-' && !(p.whole.empty() && p.decimals.empty());
    return p;
  };
  const Parts x = parts(a), y = parts(b);
  if (x.negative != y.negative) return x.negative ? -1 : 1;
  int magnitude =
      x.whole.size() != y.whole.size() ? (x.whole.size() < y.whole.size() ? -1 : 1) : x.whole.compare(y.whole);
  if (magnitude == 0) magnitude = x.decimals.compare(y.decimals);
  magnitude = magnitude < 0 ? -1 : magnitude > 0 ? 1 : 0;
  return x.negative ? -magnitude : magnitude;
}

std::string ToCents15(const std::string& amount) {
  std::string text = amount;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.erase(0, 1);
  const size_t point = text.find('.');
  std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  fraction.resize(2, '0');
  std::string digits = text.substr(0, point) + fraction;
  if (digits.size() >= 15) return digits.substr(0, 15);
  return std::string(15 - digits.size(), '0') + digits;
}

std::string DigitToChinese(char digit) { return IsDigit(digit) ? GetWord(Numeral(digit - '0')) : std::string(); }

std::string DigitsToWords(const std::string& layout, const std::string& currency) {
  // Every character 0..14 is read below, whatever the caller passed.
  std::string d = layout.substr(0, 15);
  d.insert(0, 15 - d.size(), '0');

  enum class Decimals { TenthsAndCents, TwoDigitCents, None };
  Word unit = Word::Yuan, cent = Word::Fen;
  Decimals decimals = Decimals::TwoDigitCents;
  if (currency == "10" || currency.empty()) {
    decimals = Decimals::TenthsAndCents;
  } else if (currency == "35") {
    unit = Word::Euro;
  } else if (currency == "43") {
    unit = Word::Pound, cent = Word::Pence;
  } else if (currency == "65") {
    decimals = Decimals::None;
  } else if (currency == "85" || currency == "88") {
    unit = Word::Krona, cent = Word::Ore;
  } else if (currency == "87") {
    unit = Word::Franc;
  }
  auto word = [](Word w) -> const std::string& { return GetWord(w); };
  const std::string zero_words = word(Word::Zero) + word(unit) + word(Word::Whole);
  if (d == std::string(15, '0')) return zero_words;

  // V: the whole units (characters 0..12); G: characters 5..7.
  uint64_t v = 0;
  for (int i = 0; i <= 12; ++i) v = v * 10 + (IsDigit(d[i]) ? static_cast<uint64_t>(d[i] - '0') : 0);
  int g = 0;
  for (int i = 5; i <= 7; ++i) g = g * 10 + (IsDigit(d[i]) ? d[i] - '0' : 0);

  std::string words;
  auto front = [&words](const std::string& piece) { words.insert(0, piece); };
  // A numeral and its place word, or nothing for a character that is no digit.
  auto numeral_and = [&](char c, const std::string& place) {
    const std::string n = DigitToChinese(c);
    if (!n.empty()) front(n + place);
  };

  if (decimals != Decimals::None) {
    if (d[14] != '0') numeral_and(d[14], word(cent));
    if (d[13] == '0') {
      if (d[14] != '0' && v >= 1) front(word(Word::Zero));
    } else if (decimals == Decimals::TenthsAndCents) {
      numeral_and(d[13], word(Word::Jiao));
    } else {
      numeral_and(d[13], word(Word::Ten) + (d[14] == '0' ? word(cent) : std::string()));
    }
  }
  // Below one unit with no decimal words written (only a currency without
  // decimals gets here): the words of zero, not a bare "whole".
  if (words.empty() && v == 0) return zero_words;
  if (words.empty()) words = word(Word::Whole);

  if (d[12] == '0') {
    if (v >= 1) front(word(unit));
  } else {
    numeral_and(d[12], word(unit));
  }
  // A zero digit writes one "zero" before a non-zero digit to its right, and
  // only when some digit to its left is non-zero too.
  auto place = [&](int i, Word unit_word, uint64_t limit) {
    if (d[i] == '0') {
      if (d[i + 1] != '0' && v > limit) front(word(Word::Zero));
    } else {
      numeral_and(d[i], word(unit_word));
    }
  };
  place(11, Word::Ten, 10);
  place(10, Word::Hundred, 100);
  place(9, Word::Thousand, 1000);
  if (d[8] != '0') {
    numeral_and(d[8], word(Word::TenThousand));
  } else if (g != 0) {
    front(word(d[9] != '0' ? Word::TenThousandZero : Word::TenThousand));
  } else if (d[9] != '0' && v >= 100000000) {
    front(word(Word::Zero));
  }
  place(7, Word::Ten, 100000);
  place(6, Word::Hundred, 1000000);
  place(5, Word::Thousand, 10000000);
  if (d[4] != '0') {
    numeral_and(d[4], word(Word::HundredMillion));
  } else if (v >= 1000000000) {
    front(word(d[5] != '0' ? Word::HundredMillionZero : Word::HundredMillion));
  }
  place(3, Word::Ten, 1000000000);
  place(2, Word::Hundred, 10000000000);
  place(1, Word::Thousand, 100000000000);
  if (d[0] != '0') numeral_and(d[0], word(Word::TenThousand));
  return words;
}

std::string AmountInWords(const std::string& amount, const std::string& currency) {
  return DigitsToWords(ToCents15(amount), currency);
}

}  // namespace Utility
