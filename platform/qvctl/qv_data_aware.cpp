/*
 * Checks a text against the package's text kinds and shows a refusal as a balloon at the control.
 * CheckText handles emptiness first and then the kind: digits, an eight-digit date, a percent, or
 * an amount left to the judge the module installs through one global pointer. Any other kind
 * passes. RefuseWithBalloon builds the message from the field's display name and either the
 * fault's words or the judge's reason.
 */
#include "platform/qvctl/qv_data_aware.h"

#include <cctype>
#include <chrono>

#include "platform/vcl/forms.h"
#include "platform/win32/screen.h"

namespace kst::qvctl {
namespace {

bool AllDigits(const std::string& s) {
  // An empty string is not all digits, so a percent with nothing on one side of its dot fails, for
  // example "1." or ".5".
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool ValidDate(const std::string& s) {
  // The size and digit tests come first, so the calls to stoi below always get digits only.
  if (s.size() != 8 || !AllDigits(s)) return false;
  using namespace std::chrono;
  const year_month_day day{year{std::stoi(s.substr(0, 4))}, month{static_cast<unsigned>(std::stoi(s.substr(4, 2)))},
                           std::chrono::day{static_cast<unsigned>(std::stoi(s.substr(6, 2)))}};
  // ok() rejects month 0 or 13, day 0, and a day past its month's end, with leap years counted.
  return day.ok();
}

AmountJudge g_amount_judge = nullptr;

// An amount as the installed judge takes it; "" when it does.
std::string AmountRefused(const std::string& text, bool above_zero) {
  return g_amount_judge ? g_amount_judge(text, above_zero) : std::string();
}

bool ValidPercent(std::string s) {
  // One trailing '%' comes off, then one leading '-': "-12.5%" leaves "12.5", whose parts "12" and
  // "5" both pass.
  if (!s.empty() && s.back() == '%') s.pop_back();
  if (!s.empty() && s[0] == '-') s.erase(0, 1);
  const size_t dot = s.find('.');
  if (!AllDigits(s.substr(0, dot))) return false;
  return dot == std::string::npos || AllDigits(s.substr(dot + 1));
}

// The check's texts: GBK, Big5 and English.
std::string FaultText(CheckFault fault, int language) {
  // Any fault but Empty gets the not-valid text, and any language other than 1 or 2 gets English.
  if (fault == CheckFault::Empty) {
    if (language == 1) return "\xB2\xBB\xC4\xDC\xCE\xAA\xBF\xD5";
    if (language == 2) return "\xA4\xA3\xAF\xE0\xAC\xB0\xAA\xC5";
    return " cannot be empty";
  }
  if (language == 1) return "\xB8\xF1\xCA\xBD\xB2\xBB\xD5\xFD\xC8\xB7";
  if (language == 2) return "\xAE\xE6\xA6\xA1\xA4\xA3\xA5\xBF\xBD\x54";
  return " is not valid";
}

// Between the field's name and a reason: a full-width colon in Chinese.
std::string NameSeparator(int language) {
  if (language == 1) return "\xA3\xBA";
  if (language == 2) return "\xA1\x47";
  return ": ";
}

}  // namespace

AmountJudge SetAmountJudge(AmountJudge judge) {
  const AmountJudge previous = g_amount_judge;
  g_amount_judge = judge;
  return previous;
}

AmountJudge CurrentAmountJudge() { return g_amount_judge; }

CheckFault CheckText(const std::string& text, TTextType type, bool can_be_empty, std::string* reason) {
  // An empty text is settled before its kind is looked at, and it leaves *reason untouched.
  if (text.empty()) return can_be_empty ? CheckFault::None : CheckFault::Empty;
  std::string refused;
  bool ok = true;
  switch (type) {
    case ttAllDigit: ok = AllDigits(text); break;
    case ttDate: ok = ValidDate(text); break;
    case ttCurrency:
    case ttCurrencyGeZero:
    case ttCurrencyGtZero:
      // Only ttCurrencyGtZero asks the judge for a value above zero, so ttCurrencyGeZero is judged
      // like ttCurrency.
      refused = AmountRefused(text, type == ttCurrencyGtZero);
      ok = refused.empty();
      break;
    case ttPercent: ok = ValidPercent(text); break;
    default: break;
  }
  // For a non-empty text, *reason is always overwritten, with "" unless the judge refused.
  if (reason) *reason = refused;
  return ok ? CheckFault::None : CheckFault::Invalid;
}

bool RefuseWithBalloon(const TControl& control, const TQVDataAware& data, CheckFault fault,
                       const std::string& reason) {
  kst::win32::BalloonRequest balloon;
  if (const TCustomForm* form = GetParentForm(&control)) balloon.window = form->Name();
  balloon.control = control.Name();
  if (reason.empty()) {
    balloon.text = data.CtrlName + FaultText(fault, data.Language);
  } else {
    // Without a display name, the reason stands alone with no separator.
    balloon.text = data.CtrlName.empty() ? reason : data.CtrlName + NameSeparator(data.Language) + reason;
  }
  balloon.icon = 2;
  kst::win32::CurrentScreen().Balloon(balloon);
  // Always false, so Check can return it as its own answer.
  return false;
}

std::vector<std::string> SplitFieldList(const std::string& fields) {
  std::vector<std::string> names;
  size_t start = 0;
  // A last empty piece is dropped, so "a; " gives only "a", while "a;b" stays one name.
  while (start <= fields.size()) {
    size_t at = fields.find("; ", start);
    std::string piece = fields.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!piece.empty()) names.push_back(piece);
    if (at == std::string::npos) break;
    start = at + 2;
  }
  return names;
}

}  // namespace kst::qvctl
