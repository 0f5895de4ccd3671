// The display conversions of host values: dates, times, rates, branches and
// the host's fixed-point rate texts.
//
// The host sends dates as 8 characters, times as 6, rates as plain decimal
// texts and branches as branch numbers; it takes rates back as fixed-point
// digit strings without a point under a format "<N>D<m>" (N characters, m of
// them decimals; "11D7" is the one in use). Every length counts bytes.
//
// Record passes take a field list cut at "; " (empty pieces dropped, names
// untrimmed) and write the display field "C_" + F. A field counts only when
// the record holds it with a non-empty value; only FormatDateFields and
// FormatTimeFields read without looking first, so they add the fields they
// read (empty) when the record lacks them.
//
// Failures: FormatBranches passes on the TException of a failing code-table
// lookup (fields converted before it keep their values). FormatFixedPoint
// refuses a value that the format cannot hold (an integer part that does not
// fit N - m with its sign, or a format that is not "<N>D<m>" with N > m) with
// TException(kFixedPointOverflow): the host must never receive a cut rate.
// Everything else accepts any text.
#pragma once

#include "core/qv_types.h"

namespace HKCommon {

// "yyyymmdd" -> "yyyy-mm-dd"; any other length gives "". Not validated.
QVString FormatDate(const QVString& date);
// "hhmmss" -> "hh:mm:ss"; any other length gives "". Not validated.
QVString FormatTime(const QVString& time);
void FormatDateFields(QVProperty& record, const QVString& fields, const QVString& separator);
void FormatTimeFields(QVProperty& record, const QVString& fields, const QVString& separator);

// The integer part grouped by ","; a '+' is dropped, the point is always
// written ("123456" -> "123,456.", "" -> "0.", ".5" -> "0.5").
QVString GroupDigits(const QVString& number);
// C_F = GroupDigits(F) for each filled F; no reverse direction.
void FormatRates(QVProperty& record, const QVString& fields);
// Trailing '0's of the fraction cut, a bare point gets one "0" back
// ("7.7500000" -> "7.75", "2.000" -> "2.0"); "" or zeros only -> "0.00";
// a text without a point is a whole number and stays as it is.
QVString TrimRateZeros(const QVString& rate);
// Branch number <-> name through "SYS:PROP:SYSPARAM" section "BANKNO": a
// filled F sets C_F; otherwise a filled C_F sets F.
void FormatBranches(QVProperty& record, const QVString& fields);

}  // namespace HKCommon

namespace DataHandler {

// The message code of a rate that the host's fixed-point format cannot hold.
inline constexpr const char* kFixedPointOverflow = "KST0420";

// A number text ("7.75", "-2.25", " 3.5 ", "7.75%") as the host's fixed-point
// value under the format ("11D7": "00077500000"); extra decimals are cut,
// never rounded; an empty or zero value gives N zeros.
QVString FormatFixedPoint(const QVString& number, const QVString& format);
// A filled F sets C_F = F + "%"; otherwise a filled C_F sets F to
// FormatFixedPoint of C_F before its first "%".
void FormatPercent(QVProperty& record, const QVString& fields, const QVString& format);

}  // namespace DataHandler
