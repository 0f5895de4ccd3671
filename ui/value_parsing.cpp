/*
 * Converts host text fields into dates, times and amounts, and turns each malformed input into a
 * TException carrying a message code, with the offending text after ";" where the value existed
 * but was impossible. CheckDateRange builds on StrToDate through ParseSide: every problem becomes
 * an info tip at a control through the form, and the result is false.
 */
#include "ui/value_parsing.h"

#include "core/byte_text.h"
#include "core/string_util.h"
#include "core/t_exception.h"
#include "core/utility_amount.h"
#include "core/utility_validators.h"
#include "host/common_message_text.h"
#include "host/sys_property.h"
#include "platform/vcl/exceptions.h"
#include "ui/base_template_frm.h"
#include "host/parameter_tables.h"

namespace Common {
namespace {

// No bounds or digit check is done here; StrToDate and StrToTime have already checked the length
// and the digits.
int Field(const std::string& text, size_t at, size_t length) {
  return StringUtil::StrToInt(text.substr(at, length));
}

// Turns StrToDate's exception into an info tip at the control plus false, so the caller can stop
// at the first bad side.
bool ParseSide(TControl* control, TBaseTemplateFrm* form, const std::string& text, TDateTime& date) {
  try {
    date = StrToDate(text);
    return true;
  } catch (const TException& e) {
    form->ShowInfoTip(dynamic_cast<TWinControl*>(control), e.Message);
    return false;
  }
}

}  // namespace

TDateTime StrToDate(const std::string& text) {
  if (text.size() != 8 || !Utility::IsDigits(text)) throw TException("QVMF100");
  try {
    // Digits that form no real date, such as a month field of 13, make EncodeDate raise
    // EConvertError, which is rethrown with the typed text attached.
    return EncodeDate(Field(text, 0, 4), Field(text, 4, 2), Field(text, 6, 2));
  } catch (const EConvertError&) {
    throw TException("QVMF101  ;" + text);
  }
}

TDateTime StrToTime(const std::string& text) {
  if (text.size() != 6 || !Utility::IsDigits(text)) throw TException("QVMF102");
  try {
    return EncodeTime(Field(text, 0, 2), Field(text, 2, 2), Field(text, 4, 2), 0);
  } catch (const EConvertError&) {
    throw TException("QVMF103  ;" + text);
  }
}

Currency StrToAmount(const std::string& text) {
  // An empty field is a zero amount rather than an error.
  if (text.empty()) return Currency{};
  return StrToCurr(Utility::FormatAmount(text));
}

std::string GetCapitalAmount(const std::string& amount, const std::string& currency) {
  if (amount.empty() || !Utility::IsAmount(amount)) return "";
  const std::string name = ParameterTables().GetC_CcyNbr(currency);
  // When GetC_CcyNbr gives "10", the prefix is the localised QVFR005 text. Any other result is
  // shown in brackets with spaces around it.
  const std::string prefix = name == "10" ? std::string(GetMessageText("QVFR005", true)) : " (" + name + ") ";
  return prefix + Utility::AmountInWords(amount, currency);
}

bool CheckDateRange(TControl* start, TControl* end, int limit, TBaseTemplateFrm* form) {
  // What was typed, without the blanks and control characters around it.
  const std::string s(ByteText::TrimControls(start->Text()));
  const std::string e(ByteText::TrimControls(end->Text()));
  TDateTime from, to;
  // The start is parsed first, so when both sides are bad, only the start's error is shown.
  if (!s.empty() && !ParseSide(start, form, s, from)) return false;
  if (!e.empty() && !ParseSide(end, form, e, to)) return false;
  if (s.empty() || e.empty()) return true;
  if (from > to) {
    form->ShowInfoTip(dynamic_cast<TWinControl*>(start), "QVAC022");
    return false;
  }
  if (limit <= 0) return true;
  // The check is strict. With a limit of 30, an end 29 days after the start passes, while an end
  // exactly 30 days later fails with QVAC025.
  if (IncDay(from, limit) > to) return true;
  form->ShowInfoTip(dynamic_cast<TWinControl*>(start), "QVAC025  ;" + std::to_string(limit));
  return false;
}

}  // namespace Common
