// Host values to the class library's values, and the date-range check of
// the query windows.
//
//   StrToDate  8 digits YYYYMMDD; else TException("QVMF100"); an impossible
//              date TException("QVMF101  ;" + text)
//   StrToTime  6 digits hhmmss; else "QVMF102"; impossible "QVMF103  ;" + text
//   StrToAmount  "" is 0; else FormatAmount's form as Currency (a text that
//              is no plain amount: FormatAmount's box and TException)
//   GetCapitalAmount  "" for an empty amount or one that fails IsAmount;
//              else the currency's name in brackets (" (HKD) "), or the
//              text of "QVFR005" for a currency without a name, followed by
//              the amount in capital words
//   CheckDateRange  the two controls' texts without the blanks and control
//              characters around them: a text that is no date gets its
//              parse error as a balloon at its control (the start is looked
//              at first); an open side passes; start after end is
//              "QVAC022"; with a positive limit, a range of limit days or
//              more is "QVAC025  ;" + limit (balloons at the start)
#pragma once

#include <string>

#include "platform/vcl/date_time.h"

class TControl;
class TBaseTemplateFrm;

namespace Common {

TDateTime StrToDate(const std::string& text);
TDateTime StrToTime(const std::string& text);
Currency StrToAmount(const std::string& text);
std::string GetCapitalAmount(const std::string& amount, const std::string& currency);
bool CheckDateRange(TControl* start, TControl* end, int limit, TBaseTemplateFrm* form);

}  // namespace Common
