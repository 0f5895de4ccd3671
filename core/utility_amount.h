// Utility: amount texts and amounts in Chinese capital words.
//
// Amounts travel as texts. FormatAmount normalises a typed amount to plain
// digits with exactly two decimals ("1,234.5" -> "1234.50"); it refuses
// anything that is not a plain amount — a character other than digits,
// blanks, "," and "." (blanks are skipped), a "-" anywhere but in front, a
// second ".", a non-zero digit after the second decimal, a "," that does not
// stand between groups of three digits before the point ("1,000" and
// "1,000,000.50" are amounts, "1,00", "10,0.5" and "1,000.00,5" are not,
// nor is a first group of zeros: "0,500" and "00,100") —
// by showing an error box (no owner, empty caption) with the text of the
// fault (AmountFaultText: the input and why it is refused) and then throwing
// TException with that same text.
// An amount that comes from the bank's host rather than from a user may carry
// more decimals than an amount has: with ExtraDecimals::Cut those digits are
// dropped after the second decimal instead of refused (everything else is
// refused as before).
// FormatThousands groups the integer part by "," without validating anything;
// StrToFloat reads the longest leading decimal number (0 when there is none).
//
// AmountInWords writes an amount (expected to pass Utility::IsAmount) in
// financial capital words with the unit words of a currency number ("10" or
// "" yuan with jiao and fen, "35" euro, "43" pound, "65" yuan without
// decimals, "85"/"88" krona, "87" franc, any other yuan with hundredths as a
// two-digit number). The sign is ignored. The words are GBK, or Big5 when the
// system's ANSI code page is 950. None of these routines but FormatAmount and
// AmountToFloat fails.
#pragma once

#include <optional>
#include <string>

namespace Utility {

enum class ExtraDecimals { Refuse, Cut };

// Why FormatAmount refuses a text; kNotAboveZero and kTooLarge are only
// AmountRefusal's, for a field of amounts above zero.
enum class AmountFault { kCharacter, kSign, kSecondPoint, kDecimals, kComma, kNotAboveZero, kTooLarge };

// The largest amount the capital words can say (AmountInWords: 13 whole
// digits), as the refusal kTooLarge names it.
inline constexpr const char* kLargestAmountInWords = "9,999,999,999,999.99";
// What a field of such amounts takes: that amount grouped by thousands.
inline constexpr int kAmountFieldLength = std::char_traits<char>::length(kLargestAmountInWords);

// The text of a refusal, in the user's language. This folder sits below the
// language library: the module's message texts install their own when they
// are linked (always, in the module's library); without them, or with
// nullptr, the refusal is told in English.
using AmountFaultTextFn = std::string (*)(AmountFault fault, const std::string& amount);
void SetAmountFaultText(AmountFaultTextFn text);
// The refusal's text in English, for the language that has no text of its
// own.
std::string EnglishAmountFaultText(AmountFault fault, const std::string& amount);

// Whether a text is an amount cut short while it is typed: its last ","
// followed by fewer than three digits ("1,", "1,00"), which more digits
// would make an amount FormatAmount takes. What is read while the user types
// leaves such a text alone instead of refusing it at every keystroke.
bool AmountBeingTyped(const std::string& amount);

// The one reading of a typed amount, FormatAmount's without its box: the
// fault of the first character that is wrong, or none with the plain amount
// in *plain.
std::optional<AmountFault> ReadAmount(const std::string& amount, std::string* plain);
// The text of a refusal as FormatAmount tells it: the installed text, or the
// English one.
std::string AmountFaultMessage(AmountFault fault, const std::string& amount);
// The judge of a typed amount, also the data-aware controls' check of their
// amount kinds (installed into the control package whenever this unit is
// linked): "" for an amount (above zero, with above_zero), else the text of
// its refusal. An amount that is there but not above zero is refused with
// kNotAboveZero. An amount above zero is one to be sent with its capital
// words: one of more whole digits than they say is refused with kTooLarge.
std::string AmountRefusal(const std::string& amount, bool above_zero);

std::string FormatAmount(const std::string& amount, ExtraDecimals extra = ExtraDecimals::Refuse);
std::string FormatAmount(const char* amount, ExtraDecimals extra = ExtraDecimals::Refuse);

std::string FormatThousands(const std::string& number);
// The number as FloatToStr writes it (general format, 15 digits), grouped.
std::string FormatThousands(double number);

double StrToFloat(const std::string& text);
// StrToFloat of FormatAmount of the text; throws as FormatAmount does.
double AmountToFloat(const std::string& amount, ExtraDecimals extra = ExtraDecimals::Refuse);
// Two amounts ("-" only in front, any number of decimals, "," between
// thousands) compared digit by digit: -1, 0 or 1. No width overflows and no
// rounding moves an amount across the other.
int CompareAmounts(const std::string& a, const std::string& b);

std::string AmountInWords(const std::string& amount, const std::string& currency);
// The amount in hundredths as 15 digits: sign dropped, decimals cut or padded
// to two, "0" in front ("12.3" -> "000000000001230").
std::string ToCents15(const std::string& amount);
// The capital words of a 15-digit layout (a shorter layout is first padded
// with "0" in front, a longer one cut to its first 15 characters).
std::string DigitsToWords(const std::string& digits, const std::string& currency);
// The numeral of "0".."9"; "" for any other character.
std::string DigitToChinese(char digit);

}  // namespace Utility
