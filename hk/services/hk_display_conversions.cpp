/*
 * Turns host texts into display texts and some display texts back into host texts. The
 * single-value converters are pure string functions. The record passes cut the field list once
 * through HKFields::List and write each result under the "C_" name. Dates, times and rates go one
 * way only. Branches and percents go through HKFields::ConvertOneWay, which picks the direction
 * per field from which of the two fields is filled.
 */
#include "hk/services/hk_display_conversions.h"

#include "core/string_util.h"
#include "core/t_exception.h"
#include "hk/services/hk_field_pairs.h"
#include "host/sys_command.h"

namespace {

const char* const kSysParam = "SYS:PROP:SYSPARAM";
const char* const kBranchSection = "BANKNO";

using HKFields::Filled;
using HKFields::List;

// Must give the same name as the "C_" + field that ConvertOneWay builds itself, or the one-way and
// two-way passes would write different fields.
QVString Display(const QVString& field) { return "C_" + field; }

}  // namespace

namespace HKCommon {

QVString FormatDate(const QVString& date) {
  if (date.size() != 8) return QVString();
  // "20060925" is cut as 0..4 "2006", 4..6 "09" and 6..8 "25"; only the length was checked, so
  // letters pass too.
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

QVString FormatTime(const QVString& time) {
  if (time.size() != 6) return QVString();
  return time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
}

void FormatDateFields(QVProperty& record, const QVString& fields, const QVString& separator) {
  for (const QVString& field : List(fields, separator)) record[Display(field)] = FormatDate(record[field]);
}

void FormatTimeFields(QVProperty& record, const QVString& fields, const QVString& separator) {
  for (const QVString& field : List(fields, separator)) record[Display(field)] = FormatTime(record[field]);
}

QVString GroupDigits(const QVString& number) {
  // An empty text becomes "0", so reading text[0] below always has a character.
  std::string text = number.empty() ? std::string("0") : std::string(number);
  std::string sign;
  if (text[0] == '-' || text[0] == '+') {
    if (text[0] == '-') sign = "-";
    text.erase(0, 1);
  }
  const size_t point = text.find('.');
  // A text that starts at the point gets a "0" before it (".5" gives whole "0"); with no point,
  // substr(0, npos) takes the whole text.
  std::string whole = point == 0 ? std::string("0") : text.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  // Commas go in from the right, every three digits: "1234567" gets one at 4 ("1234,567"), then at
  // 1 ("1,234,567"), and the loop stops at 1.
  for (size_t at = whole.size(); at > 3; at -= 3) whole.insert(at - 3, 1, ',');
  // The point is part of the display form even for a whole number.
  return sign + whole + "." + fraction;
}

void FormatRates(QVProperty& record, const QVString& fields) {
  for (const QVString& field : List(fields))
    if (Filled(record, field)) record[Display(field)] = GroupDigits(record[field]);
}

QVString TrimRateZeros(const QVString& rate) {
  const size_t last = rate.find_last_not_of('0');
  // npos means the text is empty or all '0', as in "000".
  if (last == std::string::npos) return "0.00";
  // Only a fraction loses its trailing zeros: "100" is a hundred, not one.
  if (rate.find('.') == std::string::npos) return rate;
  // This keeps everything up to the last non-'0': "7.7500000" has its last at index 3, giving
  // "7.75"; "2.000" has its last at the point, giving "2." and then "2.0".
  QVString trimmed = rate.substr(0, last + 1);
  if (trimmed.back() == '.') trimmed += '0';
  return trimmed;
}

void FormatBranches(QVProperty& record, const QVString& fields) {
  // A lookup that throws ends the loop, and the fields after it are left as they were.
  for (const QVString& field : List(fields))
    HKFields::ConvertOneWay(
        record, field,
        [](const QVString& number) { return QVString(SysCommand::GetIniValue(kSysParam, kBranchSection, number)); },
        [](const QVString& name) { return QVString(SysCommand::GetIniKey(kSysParam, kBranchSection, name)); });
}

}  // namespace HKCommon

namespace DataHandler {

QVString FormatFixedPoint(const QVString& number, const QVString& format) {
  std::string t = StringUtil::Trim(number);
  std::string sign;
  if (!t.empty() && t[0] == '-') {
    sign = "-";
    t.erase(0, 1);
  }
  // "-0" and "000" become empty here, so they take the all-zero return below, with no sign.
  t = StringUtil::TrimLeftChar(t, '0');
  const size_t d = format.find('D');
  // For "11D7", d is 2, n is 11 and m is 7.
  const int32_t n = StringUtil::StrToInt(format.substr(0, d));
  const int32_t m = d == std::string::npos ? 0 : StringUtil::StrToInt(format.substr(d + 1));
  // The format is checked before the zero shortcut, so even an empty value is refused under a bad
  // format.
  if (d == std::string::npos || m < 0 || n <= m) throw TException(kFixedPointOverflow);
  if (t.empty()) return QVString(static_cast<size_t>(n), '0');
  t = t.substr(0, t.find('%'));
  const size_t point = t.find('.');
  const std::string whole = t.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : t.substr(point + 1);
  // The sign takes one of the integer places: "-2.25" under "11D7" has width 3, so "2" becomes
  // "002", and "25" becomes "2500000".
  const int32_t width = n - m - static_cast<int32_t>(sign.size());
  // Cutting the integer part would send another rate than the one shown.
  if (static_cast<int32_t>(whole.size()) > width) throw TException(kFixedPointOverflow);
  return sign + StringUtil::PadString(whole, width, '0', false) + StringUtil::PadString(fraction, m, '0', true);
}

void FormatPercent(QVProperty& record, const QVString& fields, const QVString& format) {
  for (const QVString& field : List(fields))
    HKFields::ConvertOneWay(
        record, field, [](const QVString& rate) { return QVString(rate + "%"); },
        [&](const QVString& shown) { return FormatFixedPoint(shown.substr(0, shown.find('%')), format); });
}

}  // namespace DataHandler
