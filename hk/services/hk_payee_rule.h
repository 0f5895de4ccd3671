// The rule a payee must meet to be sent: the one rule every road into the
// payee book holds a payee to (a file's rows opened or added, a workbook or
// a text, the import review's rows merged again) and the windows hold a
// payee of the book to before they offer it. A stored payee ("CRTSQN",
// "CRTACC", "CRTNDR", "C_BNKNDR", "AGNNDR", "BNKTYP") breaks it in the
// first of its fields, in the order of the payee list's columns, that
//   - the number: holds more than the editor's 10 bytes, a control byte
//     (kRemitControlRefused), or is a long number in a spreadsheet's
//     exponent form ("2.00001509200123E+017": the digits are lost);
//   - the account: is empty, is in that exponent form, holds other than the
//     basic characters (RemitCharsFault), or more than the editor's 140;
//   - the name and address: is empty, or breaks a remittance's free text
//     (RemitTextFault: a lone CR or any other control byte among them);
//   - the bank line: of a Hong Kong local payee, is cut as the window cuts
//     it, before ", " or a lone comma or blank: the bank's name must be
//     there and a free text (but for the length of its lines: the bank's
//     list of RTGS members names banks in longer lines, which the window
//     sends as they stand), and the currency after it one the window
//     offers (LocallyReceivableCurrencies), named by its code as the book
//     stores it; of another payee, must be a free text and not empty — but
//     for a payee within the bank, of the bank's type kOtherBankType, an
//     account of 8 or 16 characters and no correspondent bank, which has
//     none;
//   - the correspondent bank's line: breaks a free text.
// The rule's message code comes with it (with its arguments, " ;" after a
// code of 7 bytes, for Common::GetMessageText).
//
// PayeeRule reads the host's list of currencies once, when it is made:
// a merge of many rows makes one. A failure of the host services library
// throws TException to the caller.
#pragma once

#include "core/qv_types.h"

namespace HKCommon {

// The refusals of the rule beyond the remittance checks' own.
inline constexpr const char* kFieldTooLong = "KSTR001";     // with the most bytes
inline constexpr const char* kFieldEmpty = "KSTR003";
inline constexpr const char* kExponentForm = "KSTR004";
inline constexpr const char* kCurrencyNotOffered = "KSTR005";  // with the currencies
inline constexpr const char* kBankLineEmpty = "KSTR006";

inline constexpr std::size_t kPayeeNumberBytes = 10;
inline constexpr std::size_t kPayeeAccountBytes = 140;

class PayeeRule {
 public:
  PayeeRule();
  // The first stored field of the payee that breaks the rule ("" when
  // none), with the rule's message code in `rule`.
  QVString UnsendableField(const QVProperty& payee, QVString& rule) const;
  bool Sendable(const QVProperty& payee) const {
    QVString rule;
    return UnsendableField(payee, rule).empty();
  }

 private:
  QVStringVector currencies_;
};

// The same with a rule made for the one payee.
QVString UnsendableField(const QVProperty& payee, QVString& rule);

// A text a spreadsheet makes of a long number: digits, perhaps a fraction,
// then "E", a sign and the exponent ("1.23457E+18", "2E+017").
bool InExponentForm(std::string_view text);

}  // namespace HKCommon
