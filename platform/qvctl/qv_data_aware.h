// Stand-in for what the maker's data-aware control package gives every one
// of its controls: the record field a control stands for and the facts its
// own check uses. The controls carry them as plain values; the record
// binding of the windows reads them.
//
//   DataField     the record field ("BUSMOD", "C_APPAMT"); "" binds nothing
//   CtrlName      the field's display name, for the control's own messages;
//                 SetCtrlName only stores it
//   CanBeEmpty    false on a field that must be filled
//   CheckWhenExit the window checks the field when the focus leaves it
//   Language      the language of the control's own messages: 1 simplified
//                 Chinese (GBK), 2 traditional Chinese (Big5), 0 English
//
// Records: the operations that read or write records take any map from
// field name to text (the module's QVProperty, std::map<std::string,
// std::string>); a field missing from a record reads as "".
//
// The controls' own check (Check) answers false for a content it refuses
// and, when asked to show it, puts a balloon at the control on its form
// (the desktop records it): CtrlName followed by "cannot be empty" or "is
// not valid" in the control's Language; for an amount, CtrlName and the
// judge's reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TControl;

struct TQVDataAware {
  std::string DataField;
  std::string CtrlName;
  bool CanBeEmpty = true;
  bool CheckWhenExit = false;
  int Language = 1;

  void SetCtrlName(const std::string& name) { CtrlName = name; }
};

// The kind of text an edit holds. The ordinals are the package's and are
// fixed: the record binding rewrites the values of the amount kinds
// (ordinals 2, 19, 20) and pads or cuts the six-character kind (4).
enum TTextType : int {
  ttNormal = 0,
  ttAllDigit = 1,
  ttCurrency = 2,
  ttDate = 3,
  ttSixChars = 4,
  ttPercent = 5,
  ttCurrencyGtZero = 19,
  ttCurrencyGeZero = 20,
};

namespace kst::qvctl {

enum class CheckFault { None, Empty, Invalid };

// The judge of the amount kinds: "" for a text that is an amount (above
// zero, with above_zero), else why it is none, as the balloon says it. The
// package holds no reading of amounts of its own: the module installs the
// one it reads amounts with, so that a field never takes a text the module
// refuses, nor the reverse. Without a judge every amount text passes.
// SetAmountJudge answers the judge it replaces.
using AmountJudge = std::string (*)(const std::string& text, bool above_zero);
AmountJudge SetAmountJudge(AmountJudge judge);
AmountJudge CurrentAmountJudge();

// What the package's check makes of a text of that kind: Empty for "" on a
// field that must be filled (an empty text passes otherwise, whatever the
// kind); Invalid when it does not fit the kind, with the judge's reason in
// *reason for an amount:
//   ttAllDigit        digits only
//   ttDate            8 digits forming a valid date (yyyymmdd)
//   ttCurrency, ttCurrencyGeZero
//                     an amount, as the judge reads it
//   ttCurrencyGtZero  an amount above zero, as the judge reads it
//   ttPercent         a number ("-" , digits, "." digits) with an optional
//                     trailing "%"
//   ttNormal, ttSixChars  anything
CheckFault CheckText(const std::string& text, TTextType type, bool can_be_empty, std::string* reason = nullptr);

// Shows the check's balloon at the control and answers false: the field's
// name and the fault's words, or, when there is a reason, the field's name,
// a colon and the reason.
bool RefuseWithBalloon(const TControl& control, const TQVDataAware& data, CheckFault fault,
                       const std::string& reason = "");

// "f1; f2; ..." cut at every "; ", empty pieces dropped.
std::vector<std::string> SplitFieldList(const std::string& fields);

// A field's value in the record, "" when it lacks the field: FieldView
// hands it out in place (valid while the record stays as it is).
template <class Record>
std::string_view FieldView(const Record& record, const std::string& field) {
  auto it = record.find(typename Record::key_type(field));
  return it == record.end() ? std::string_view() : std::string_view(it->second);
}

template <class Record>
std::string FieldOf(const Record& record, const std::string& field) {
  return std::string(FieldView(record, field));
}

template <class Record>
void PutField(Record& record, const std::string& field, const std::string& value) {
  record[typename Record::key_type(field)] = typename Record::mapped_type(value);
}

}  // namespace kst::qvctl
