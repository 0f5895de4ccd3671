// The checks of an instruction's remittance fields and the whole-amount rule
// of the currencies whose amounts are whole (hk_bank_rules.h).
//
// Remittance fields allow only the basic characters A-Z a-z 0-9, blank and
// ( ) + , - . ; every byte of 0x80 or above is outside them. Free texts (up
// to four lines: names, addresses, banks, the message) also allow CR, LF and
// double-byte characters (a Big5 pair, else a GBK pair), at most 28 of them,
// and at most 35 bytes a line.
//
// Each check comes twice: as a routine over the text that answers the
// message code of the first fault ("" when there is none), and as the check
// of a control on a window, which on a fault gives the control the focus
// (when it can take it), shows the code as an information balloon at it
// (form.ShowInfoTip) and answers false. Nothing is logged or thrown.
//
// A payee number may hold any character but ";", the separator of the
// payee book's record text: the number is stored with the payee.
//
// CheckRemitLines cuts a text of more than four lines to four with the notice
// "KST0099" and goes on: it answers false only for a line that is too long.
// CheckRemitText runs the character check and then the line check, always
// both, and answers true only when both pass. A free text's field takes
// kRemitTextLength bytes as typed: four full lines with the CR LF between
// them. RemitTextFault judges a text that comes whole (a payee of the
// book): the first fault of the character check, more than four lines
// (kRemitLinesCut: the field would cut them), or a line too long; "" when
// a remittance takes the text as it is.
//
// A typed amount has one judge, the amount reader (Utility::ReadAmount):
// the amount fields' own check refuses what it refuses when an instruction
// is submitted, and tells why in the field's balloon, once. What is read
// while the amount is typed tells nothing. NormalisedAmount is the reader's
// reading of an amount edit's text (blanks around it dropped,
// FormatAmount's form): "" for a text that is no amount, and for one cut
// short in its last thousands group while it is typed
// (Utility::AmountBeingTyped: "1,", "1,00"), which is no amount yet.
// AmountAboveZero is that reading when it is an amount above zero, else "".
// AmountInWords gives that amount in Chinese capital words for the currency
// shown in a currency combo (code "10" when none is shown): what the
// read-only capital-words edits of the windows show; "" for a text that is
// no amount and for an amount not above zero (a negative amount would read
// as the positive one), so that no words stand for an amount that will not
// be sent. A currency name the code table lacks throws TException, which
// reaches the caller.
#pragma once

#include <optional>
#include <string>

#include "core/qv_types.h"
#include "platform/vcl/memo.h"

class TCustomEdit;
class TQVComboBoxEx;

namespace HKCommon {

inline constexpr const char* kRemitCharsRefused = "KST0105";
inline constexpr const char* kRemitCharsetRefused = "KST0064";
inline constexpr const char* kRemitTooManyDoubleBytes = "KST0109";
inline constexpr const char* kRemitLinesCut = "KST0099";
inline constexpr const char* kRemitLineTooLong = "KST0100";
inline constexpr const char* kRemitControlRefused = "KSTR002";
inline constexpr const char* kWholeAmountOnly = "QVET044";
inline constexpr const char* kWholeAmountRefused = "KST0475";
inline constexpr const char* kPayeeNumberRefused = "QVPY142";

inline constexpr int kRemitTextLines = 4;
inline constexpr int kRemitLineBytes = 35;
inline constexpr int kRemitTextLength = kRemitTextLines * kRemitLineBytes + (kRemitTextLines - 1) * 2;

// "" or kRemitCharsRefused.
QVString RemitCharsFault(const QVString& text);
// "", kRemitCharsetRefused or kRemitTooManyDoubleBytes.
QVString RemitCharsetFault(const QVString& text);
// "" or kPayeeNumberRefused.
QVString PayeeNumberFault(const QVString& text);
// Deletes the fifth line until four remain; true when it deleted any.
bool CutRemitLines(TStrings& lines);
// "" or kRemitLineTooLong.
QVString RemitLinesFault(const TStrings& lines);
// "", or the first of RemitCharsetFault, kRemitControlRefused (a CR that
// no LF follows: a memo would break the line there, the bank's host would
// not), kRemitLinesCut and kRemitLineTooLong; lines end at CR LF or LF.
QVString RemitTextFault(const QVString& text);
// The amount text as the currency (a code) allows it: for a currency of
// whole amounts (WholeAmountsOnly) an amount the reader takes
// (NormalisedAmount) whose tail after the "." is other than "", "0" or "00"
// is rounded to a whole amount as the bank rounds, a half up, and written
// with ".00", grouped by thousands when it was typed so ("999.99" ->
// "1000.00", "0.5" -> "1.00", "1,234.5" -> "1,235.00"); nullopt when the
// text stands, as any text the reader refuses does ("1.2.3", "5.x"): the
// field's own check tells why, as in every other currency. Nor is an
// amount corrected to one the field refuses (rounded to nothing, "0.4", or
// beyond the largest): WholeAmountRefusal is then "KST0475" with what was
// typed and what it would round to, as a code with its arguments; "" for
// every other text.
std::optional<QVString> WholeAmountText(const QVString& currency, const QVString& amount);
QVString WholeAmountRefusal(const QVString& currency, const QVString& amount);

std::string NormalisedAmount(const std::string& text);
std::string AmountAboveZero(const std::string& text);
QVString AmountInWords(const TCustomEdit& amount, const TQVComboBoxEx& currency);

namespace detail {
template <class Form>
bool Refuse(TWinControl& control, Form& form, const QVString& code) {
  if (control.CanFocus()) control.SetFocus();
  form.ShowInfoTip(&control, code);
  return false;
}
}  // namespace detail

template <class Form>
bool CheckRemitChars(TWinControl& control, Form& form) {
  const QVString fault = RemitCharsFault(control.Text());
  return fault.empty() || detail::Refuse(control, form, fault);
}

template <class Form>
bool CheckPayeeNumber(TWinControl& control, Form& form) {
  const QVString fault = PayeeNumberFault(control.Text());
  return fault.empty() || detail::Refuse(control, form, fault);
}

template <class Form>
bool CheckRemitCharset(TWinControl& control, Form& form) {
  const QVString fault = RemitCharsetFault(control.Text());
  return fault.empty() || detail::Refuse(control, form, fault);
}

template <class Form>
bool CheckRemitLines(TCustomMemo& edit, Form& form) {
  if (edit.Lines()->Count() > 4) {
    detail::Refuse(edit, form, kRemitLinesCut);
    CutRemitLines(*edit.Lines());
  }
  const QVString fault = RemitLinesFault(*edit.Lines());
  return fault.empty() || detail::Refuse(edit, form, fault);
}

template <class Form>
bool CheckRemitText(TCustomMemo& edit, Form& form) {
  const bool charset = CheckRemitCharset(edit, form);
  const bool lines = CheckRemitLines(edit, form);
  return charset && lines;
}

// Corrects the edit's amount to a whole one (with the notice
// kWholeAmountOnly), or refuses it at the edit, the text left as typed
// (false).
template <class Form>
bool CheckWholeAmount(const QVString& currency, TCustomEdit& edit, Form& form) {
  if (const QVString refusal = WholeAmountRefusal(currency, edit.Text()); !refusal.empty())
    return detail::Refuse(edit, form, refusal);
  const std::optional<QVString> corrected = WholeAmountText(currency, edit.Text());
  if (!corrected) return true;
  detail::Refuse(edit, form, kWholeAmountOnly);
  edit.SetText(*corrected);
  edit.SelStart = static_cast<int>(corrected->size());
  return true;
}

}  // namespace HKCommon
