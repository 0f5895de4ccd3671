// Stand-in for what the maker's data-aware control package gives every one
// of its controls: the record field a control stands for and the facts its
// own check uses. The controls carry them as plain values; the record
// binding of the windows reads them.
//
//   DataField   the record field ("BUSMOD", "C_APPAMT"); "" binds nothing
//   CtrlName    the field's display name, for the control's own messages
//   CanBeEmpty  false on a field that must be filled
#pragma once

#include <string>

struct TQVDataAware {
  std::string DataField;
  std::string CtrlName;
  bool CanBeEmpty = true;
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
