/*
 * Tests pinning the amount routines to the behaviour their header gives, mostly as tables: each
 * row goes through one routine and its name or input is streamed into the failure message. Besides
 * results, several tests check side effects through the desktop and control doubles: the message
 * boxes recorded by kst::desktop, the refusal text installed with SetAmountFaultText, the ANSI
 * code page in the desktop settings, and the amount judge the data-aware controls hold. Expected
 * refusals are compared with EnglishAmountFaultText, so they hold only while no text is installed;
 * the test that installs one sets it back to nullptr.
 */
#include "core/utility_amount.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/chinese_literal.h"
#include "core/t_exception.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/qvctl/qv_data_aware.h"

namespace {

using namespace Utility;

// One row of a text table: name labels the row in a failure message, input is handed to the
// routine, expected is its exact text result.
struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

// Empty text, a lone "-" and "-0" all read as zero, blanks are skipped anywhere, and zeros past
// the second decimal are accepted and dropped ("1,234.5600" -> "1234.56").
TEST(FormatAmount, NormalisesToTwoDecimals) {
  const TextCase cases[] = {
      {"empty", "", "0.00"},
      {"zero", "0", "0.00"},
      {"zeros", "000", "0.00"},
      {"lone minus", "-", "0.00"},
      {"minus zero", "-0", "0.00"},
      {"negative fraction", "-0.5", "-0.50"},
      {"leading point", ".5", "0.50"},
      {"trailing point", "5.", "5.00"},
      {"leading zeros", "00012.3", "12.30"},
      {"blank inside", "1 234", "1234.00"},
      {"grouped", "1,234,567", "1234567.00"},
      {"a thousand", "1,000", "1000.00"},
      {"a million and a half", "1,000,000.50", "1000000.50"},
      {"grouped, negative", "-12,345.6", "-12345.60"},
      {"a short first group", "12,345.6", "12345.60"},
      {"plain", "1234567", "1234567.00"},
      {"zeros after two decimals", "1,234.5600", "1234.56"},
      {"minus after blanks", " -12", "-12.00"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(FormatAmount(c.input), c.expected) << c.name << ": " << c.input;
  // The cast picks the const char* overload; a null pointer reads like an empty text.
  EXPECT_EQ(FormatAmount(static_cast<const char*>(nullptr)), "0.00");
}

// Each text must throw TException whose Message is the English text of the fault named, which is
// the first wrong character's: "1.23abc" is kCharacter, "1.-5" is kSign. "0 ,500" is refused like
// "0,500" because the blank is skipped before the groups are judged.
TEST(FormatAmount, RefusesAnythingButAPlainAmountSayingWhy) {
  const struct {
    const char* input;
    AmountFault fault;
  } refused[] = {
      {"1.2x", AmountFault::kCharacter},  // a letter
      {"+12", AmountFault::kCharacter},   // plus is no amount character
      {"1e5", AmountFault::kCharacter},   // no exponent
      {"1.23abc", AmountFault::kCharacter},
      {"12-3", AmountFault::kSign},  // minus inside
      {"0-5", AmountFault::kSign},   // minus after a digit
      {"--5", AmountFault::kSign},   // two minus signs
      {"1.-5", AmountFault::kSign},
      {"1.2.3", AmountFault::kSecondPoint},
      {"1,234.567", AmountFault::kDecimals},  // a digit that would be cut off
      {"-1234.567", AmountFault::kDecimals},
      {"0.001", AmountFault::kDecimals},
      // A comma only between groups of three digits before the point.
      {"1,00", AmountFault::kComma},
      {"10,0.5", AmountFault::kComma},
      {"1,0000", AmountFault::kComma},
      {"1234,567", AmountFault::kComma},
      {",100", AmountFault::kComma},
      {"100,", AmountFault::kComma},
      {"1,,000", AmountFault::kComma},
      {"1,000.00,5", AmountFault::kComma},
      {"1.5,000", AmountFault::kComma},
      {"-,100", AmountFault::kComma},
      {" , ,", AmountFault::kComma},
      // A first group of zeros is a decimal comma, not a thousand.
      {"0,500", AmountFault::kComma},
      {"0,100", AmountFault::kComma},
      {"00,100", AmountFault::kComma},
      {"000,100.00", AmountFault::kComma},
      {"-0,500", AmountFault::kComma},
      {"0 ,500", AmountFault::kComma},
      {"00,012.30", AmountFault::kComma},
  };
  // ADD_FAILURE records a row that did not throw and lets the loop go on to the next row, so one
  // accepted text does not hide the others.
  for (const auto& r : refused) {
    try {
      FormatAmount(r.input);
      ADD_FAILURE() << r.input << " was accepted";
    } catch (const TException& e) {
      EXPECT_EQ(e.Message, EnglishAmountFaultText(r.fault, r.input)) << r.input;
    }
  }
}

// The language's own text, installed above this folder, tells the refusal.
TEST(FormatAmount, TellsARefusalInTheTextInstalled) {
  // A lambda without captures converts to AmountFaultTextFn; it tags the fault so the recorded box
  // shows which text was used.
  SetAmountFaultText([](AmountFault fault, const std::string& amount) {
    return amount + (fault == AmountFault::kComma ? " COMMA" : " OTHER");
  });
  EXPECT_THROW(FormatAmount("1,00"), TException);
  // With nullptr installed the same refusal falls back to the English text.
  SetAmountFaultText(nullptr);
  EXPECT_THROW(FormatAmount("1,00"), TException);
  // Two refusals leave two boxes in call order: first the installed text ("1,00 COMMA"), then the
  // English one.
  EXPECT_EQ(kst::desktop::MessageBoxTexts(),
            (std::vector<std::string>{"1,00 COMMA", EnglishAmountFaultText(AmountFault::kComma, "1,00")}));
}

// An amount cut short while it is typed is one more digits may finish.
TEST(AmountBeingTyped, IsAShortLastGroupThatDigitsMayComplete) {
  // True only when the last "," is followed by up to two digits and nothing else and every earlier
  // part is already well grouped; "1,00.5", "1.5,0", "1234,5" and a first group of zeros ("0,5",
  // "00,10") can never become an amount, so they are not typing.
  const struct {
    const char* text;
    bool typing;
  } rows[] = {
      {"1,", true},       {"1,0", true},       {"1,00", true},       {"12,345,6", true},
      {"1,000", false},   {"1,00.5", false},   {"10,0,5", false},    {"1.5,0", false},
      {"100", false},     {"1,0x", false},     {"1234,5", false},    {",", false},
      {"0,", false},      {"0,5", false},      {"00,10", false},
  };
  for (const auto& r : rows) EXPECT_EQ(AmountBeingTyped(r.text), r.typing) << r.text;
}

// The judge of a typed amount, which the amount fields' own check is too:
// what FormatAmount refuses, with its reason, and for a field of amounts
// above zero, zero and below. No box: the field's balloon tells.
TEST(AmountRefusal, IsTheReadersVerdictWithItsReason) {
  // A missing fault means the text is accepted and AmountRefusal returns "".
  const struct {
    const char* text;
    bool above_zero;
    std::optional<AmountFault> fault;
  } rows[] = {
      {"1,234.5", true, std::nullopt},
      {".5", true, std::nullopt},
      {"5.", true, std::nullopt},
      {"1 00", true, std::nullopt},
      {"1.230", false, std::nullopt},  // a third decimal that is zero
      {"-1,000.01", false, std::nullopt},
      {"0", false, std::nullopt},
      {"0", true, AmountFault::kNotAboveZero},
      {"0.00", true, AmountFault::kNotAboveZero},
      {"-1", true, AmountFault::kNotAboveZero},
      {"+100", true, AmountFault::kCharacter},
      {"abc", false, AmountFault::kCharacter},
      {"1.234", true, AmountFault::kDecimals},
      {"1.2.3", false, AmountFault::kSecondPoint},
      {"1,", true, AmountFault::kComma},
      {"100,", true, AmountFault::kComma},
      {"1,,000", true, AmountFault::kComma},
      {",123", false, AmountFault::kComma},
      {"0,500", true, AmountFault::kComma},
      // Thirteen whole digits are what the words say.
      {"9,999,999,999,999.99", true, std::nullopt},
      {"0009999999999999.99", true, std::nullopt},
      {"12345678901234", false, std::nullopt},
      {"12345678901234", true, AmountFault::kTooLarge},
      {"99999999999999.", true, AmountFault::kTooLarge},
      {"10,000,000,000,000", true, AmountFault::kTooLarge},
  };
  for (const auto& r : rows) {
    // The expected refusal text is the English one for the very text judged.
    EXPECT_EQ(AmountRefusal(r.text, r.above_zero), r.fault ? EnglishAmountFaultText(*r.fault, r.text) : "") << r.text;
    std::string plain;
    // ReadAmount knows only FormatAmount's faults: for kNotAboveZero and kTooLarge rows, and for
    // accepted rows, it must report none.
    EXPECT_EQ(ReadAmount(r.text, &plain).has_value(),
              r.fault && *r.fault != AmountFault::kNotAboveZero && *r.fault != AmountFault::kTooLarge)
        << r.text;
  }
  // Judging never shows a box; the field's balloon tells the refusal.
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
  // The data-aware controls judge their amounts by it.
  EXPECT_EQ(kst::qvctl::CurrentAmountJudge(), &AmountRefusal);
}

// With Cut, digits after the second decimal are dropped, not rounded: "-1234.5699" becomes
// "-1234.56", not "-1234.57".
TEST(FormatAmount, CutsAHostAmountAfterTheSecondDecimalWithoutABox) {
  const TextCase cases[] = {
      {"three decimals", "1,234.567", "1234.56"},
      {"negative", "-1234.5699", "-1234.56"},
      {"two decimals", "12.3", "12.30"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(FormatAmount(c.input, ExtraDecimals::Cut), c.expected) << c.name << ": " << c.input;
  // "100000.019" is cut to "100000.01" before conversion; EXPECT_DOUBLE_EQ allows the few units in
  // the last place that binary conversion may differ by.
  EXPECT_DOUBLE_EQ(AmountToFloat("100000.019", ExtraDecimals::Cut), 100000.01);
  // Cutting is not a refusal, so no box is shown.
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
  // Only extra decimals are forgiven: what is no amount is still refused.
  EXPECT_THROW(FormatAmount("1.2x", ExtraDecimals::Cut), TException);
  EXPECT_THROW(FormatAmount("1.2.3", ExtraDecimals::Cut), TException);
}

// AmountToFloat reaches FormatAmount, so a refused text gives exactly one box and then the throw.
TEST(FormatAmount, ShowsTheRefusalInAnErrorBoxBeforeThrowing) {
  EXPECT_THROW(AmountToFloat("12a"), TException);
  const auto boxes = kst::desktop::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "12a is not a valid amount: an amount holds only digits, a decimal point and commas between thousands.");
  EXPECT_EQ(boxes[0].caption, "");
  // 16 is the error-icon style of a Windows message box; the box has no owner and an empty
  // caption.
  EXPECT_EQ(boxes[0].flags, 16u);
  EXPECT_EQ(boxes[0].owner, nullptr);
}

// Every character before the first point counts as a digit for grouping, so a comma there gets
// another inserted ("1,234.567" -> "1,,234.56") and leading zeros are kept and grouped ("0001234"
// -> "0,001,234.00"); the fraction is cut or padded to two characters whatever they are ("1.2.3"
// -> "1.2."). The lone-sign rows pin the exact output for "-", "+" and ".".
TEST(FormatThousands, GroupsWithoutValidating) {
  const TextCase cases[] = {
      {"empty", "", "0.00"},
      {"zero", "0", "0.00"},
      {"zeros kept", "000", "000.00"},
      {"lone minus", "-", "-.00"},
      {"minus zero", "-0", "-0.00"},
      {"negative fraction", "-0.5", "-0.50"},
      {"leading point", ".5", "0.50"},
      {"trailing point", "5.", "5.00"},
      {"leading zeros grouped", "00012.3", "00,012.30"},
      {"commas are characters", "1,234.567", "1,,234.56"},
      {"blank is a character", "1 234", "1 ,234.00"},
      {"second point kept in the fraction", "1.2.3", "1.2."},
      {"letters cut off", "1.23abc", "1.23"},
      {"letter kept", "1.2x", "1.2x"},
      {"millions", "1234567", "1,234,567.00"},
      {"leading point after the sign", "-.5", "-0.50"},
      {"negative", "-1234.567", "-1,234.56"},
      {"plus dropped", "+12", "12.00"},
      {"seven digits with zeros", "0001234", "0,001,234.00"},
      {"lone plus", "+", ".00"},
      {"lone point", ".", "0.00"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(FormatThousands(c.input), c.expected) << c.name << ": " << c.input;
}

TEST(FormatThousands, OfANumber) {
  EXPECT_EQ(FormatThousands(100000.01), "100,000.01");
  EXPECT_EQ(FormatThousands(50000.0), "50,000.00");
  EXPECT_EQ(FormatThousands(-1234.5), "-1,234.50");
  // 0.1 + 0.2 is slightly above 0.3 in binary; written with fifteen significant digits it is
  // "0.3", then padded to "0.30".
  EXPECT_EQ(FormatThousands(0.1 + 0.2), "0.30");  // fifteen digits: no binary noise
}

// Only a leading decimal number is read: "0x1A" stops after "0", "inf" reads as 0, an exponent
// without digits is left unread ("1e" -> 1), and reading stops at a comma ("1,234" -> 1).
TEST(StrToFloat, ReadsTheLeadingDecimalNumber) {
  struct Case {
    const char* input;
    double value;
  };
  const Case cases[] = {
      {"12.5abc", 12.5}, {"", 0},           {"abc", 0},  {"  -3.25", -3.25}, {"+.5", 0.5}, {"1e3", 1000},
      {"1e", 1},         {"2.5E-1x", 0.25}, {"0x1A", 0}, {"inf", 0},         {".", 0},     {"1,234", 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(StrToFloat(c.input), c.value) << c.input;
  // Unlike StrToFloat, AmountToFloat removes the grouping commas first, so "1,234.5" is 1234.5.
  EXPECT_DOUBLE_EQ(AmountToFloat("1,234.5"), 1234.5);
}

struct WordsCase {
  std::string amount;
  std::string currency;
  std::string words;
};

// Each currency's unit words: "35", "43", "85", "88", "87" and any unlisted number write
// hundredths as a two-digit number ("12.04" -> "零肆分"), "10" and "" use jiao and fen, and "65"
// drops decimals, so "0.34" says zero. A run of zeros inside the digits gives one "零", and a
// leading "-" or "+" is ignored.
TEST(AmountInWords, GbkTable) {
  const WordsCase cases[] = {
      {"0", "10", GBK("零元整")},
      {"-0", "10", GBK("零元整")},
      {"0", "35", GBK("零欧元整")},
      {"0", "43", GBK("零镑整")},
      {"0.05", "10", GBK("伍分")},
      {"1.05", "10", GBK("壹元零伍分")},
      {"2.05", "10", GBK("贰元零伍分")},
      {"10", "10", GBK("壹拾元整")},
      {"12.34", "10", GBK("壹拾贰元叁角肆分")},
      {"12.30", "10", GBK("壹拾贰元叁角")},
      {"100.5", "10", GBK("壹佰元伍角")},
      {"101", "10", GBK("壹佰零壹元整")},
      {"1001000", "10", GBK("壹佰万零壹仟元整")},
      {"10010000", "10", GBK("壹仟零壹万元整")},
      {"100001000", "10", GBK("壹亿零壹仟元整")},
      {"1000000001", "10", GBK("壹拾亿零壹元整")},
      {"1010000000", "10", GBK("壹拾亿零壹仟万元整")},
      {"1000100000000", "10", GBK("壹万零壹亿元整")},
      {"2000000000000", "10", GBK("贰万亿元整")},
      {"9999999999999.99", "10", GBK("玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分")},
      {"-1000.10", "10", GBK("壹仟元壹角")},
      {"+1000", "10", GBK("壹仟元整")},
      {"12.34", "", GBK("壹拾贰元叁角肆分")},
      {"12.34", "35", GBK("壹拾贰欧元叁拾肆分")},
      {"12.04", "35", GBK("壹拾贰欧元零肆分")},
      {"1.04", "35", GBK("壹欧元零肆分")},
      {"0.30", "35", GBK("叁拾分")},
      {"12.34", "43", GBK("壹拾贰镑叁拾肆便士")},
      {"12.34", "65", GBK("壹拾贰元整")},
      {"0.34", "65", GBK("零元整")},  // below one unit, no decimal words: the words of zero
      {"12.34", "85", GBK("壹拾贰克郎叁拾肆欧尔")},
      {"12.34", "88", GBK("壹拾贰克郎叁拾肆欧尔")},
      {"12.34", "87", GBK("壹拾贰法郎叁拾肆分")},
      {"12.34", "21", GBK("壹拾贰元叁拾肆分")},
  };
  for (const WordsCase& c : cases)
    EXPECT_EQ(AmountInWords(c.amount, c.currency), c.words) << c.amount << " / " << c.currency;
}

TEST(AmountInWords, Big5UnderCodePage950) {
  // Code page 950 switches every unit and numeral to Big5; the same phrases appear in traditional
  // characters.
  kst::desktop::CurrentSettings().ansi_code_page = 950;
  EXPECT_EQ(AmountInWords("123456789012.34", "10"), BIG5("壹仟貳佰參拾肆億伍仟陸佰柒拾捌萬玖仟零壹拾貳元參角肆分"));
  EXPECT_EQ(AmountInWords("12.34", "43"), BIG5("壹拾貳鎊參拾肆便士"));
  EXPECT_EQ(AmountInWords("0", "88"), BIG5("零克郎整"));
}

// Each pair is also checked swapped, so the result must change sign. "92233720368547758.07" is the
// largest signed 64-bit count of hundredths and ".08" one past it, so a comparison through 64-bit
// hundredths would overflow here.
TEST(CompareAmounts, ComparesAmountsOfAnyLengthDigitByDigit) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"1.00", "1.00", 0},
      {"0.00", "-0.00", 0},
      {"9.99", "10.00", -1},
      {"-10.00", "-9.99", -1},
      {"-0.01", "0.00", -1},
      {"999999999999999.99", "999999999999999.98", 1},  // beyond 64-bit hundredths
      {"92233720368547758.08", "92233720368547758.07", 1},
      // As a bank may write its bounds: no decimals, one, separators.
      {"100000", "100000.00", 0},
      {"0.5", "0.25", 1},
      {"1,000,000.1", "999999.99", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareAmounts(c.a, c.b), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(CompareAmounts(c.b, c.a), -c.order) << c.b << " / " << c.a;
  }
}

// ToCents15 drops the sign and cuts the third decimal ("-1.234" -> "...123"); thirteen whole
// digits and two decimals exactly fill the 15 digits.
TEST(AmountInWords, Helpers) {
  EXPECT_EQ(ToCents15("12.3"), "000000000001230");
  EXPECT_EQ(ToCents15("-1.234"), "000000000000123");
  EXPECT_EQ(ToCents15("9999999999999.99"), "999999999999999");
  EXPECT_EQ(DigitToChinese('7'), GBK("柒"));
  EXPECT_EQ(DigitToChinese('x'), "");
  // A short layout is padded in front, never read past its end.
  EXPECT_EQ(DigitsToWords("1234", "10"), GBK("壹拾贰元叁角肆分"));
  EXPECT_EQ(DigitsToWords("", "10"), GBK("零元整"));
}

}  // namespace
