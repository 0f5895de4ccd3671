#include "hk/services/hk_remit_checks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "core/string_util.h"
#include "core/t_exception.h"
#include "core/utility_amount.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "host/sys_property.h"
#include "platform/desktop/desktop.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/forms.h"
#include "platform/win32/libraries.h"
#include "tests/file_contents.h"
#include "tests/host_services_support.h"
#include "ui/value_parsing.h"

namespace {

// The window side of a check: the balloons it was asked to show, in order.
struct RecordingForm {
  void ShowInfoTip(TControl* control, const QVString& text) { tips.emplace_back(control->Name(), text); }
  std::vector<std::pair<std::string, std::string>> tips;
};

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct FaultCase {
  const char* name;
  std::string text;
  const char* fault;
};

TEST(RemitChecks, SingleLineCharacters) {
  const FaultCase cases[] = {
      {"every basic character", "AZaz09 ()+,-.", ""},
      {"empty", "", ""},
      {"slash", "12/34", "KST0105"},
      {"underscore", "A_B", "KST0105"},
      {"tab", "A\tB", "KST0105"},
      {"line break", "A\r\nB", "KST0105"},
      {"Chinese", GBK("中"), "KST0105"},
  };
  for (const FaultCase& c : cases) EXPECT_EQ(HKCommon::RemitCharsFault(c.text), c.fault) << c.name;
}

// A free text that comes whole (a payee of the book) is judged as the
// field's checks judge what is typed, lines counted as a memo counts them;
// a fifth line, which the field would cut, is a fault.
TEST(RemitChecks, AWholeFreeText) {
  const std::string line(35, 'A');
  const FaultCase cases[] = {
      {"empty", "", ""},
      {"four full lines", line + "\r\n" + line + "\r\n" + line + "\r\n" + line, ""},
      {"four lines parted by LF", line + "\n" + line + "\n" + line + "\n" + line, ""},
      {"a break after the fourth", line + "\r\n" + line + "\r\n" + line + "\r\n" + line + "\r\n", ""},
      {"a fifth line", "1\r\n2\r\n3\r\n4\r\n5", "KST0099"},
      {"an empty fifth line", "1\r\n2\r\n3\r\n4\r\n\r\n", "KST0099"},
      {"a line of 36", "A\r\n" + line + "B", "KST0100"},
      {"17 Chinese characters on a line", Repeat(GBK("中"), 17) + "A", ""},
      {"18 Chinese characters on a line", Repeat(GBK("中"), 18), "KST0100"},
      {"29 Chinese characters", Repeat(GBK("中"), 15) + "\r\n" + Repeat(GBK("中"), 14), "KST0109"},
      {"a character outside the rules first", "A/B\r\n" + line + "B", "KST0064"},
  };
  for (const FaultCase& c : cases) EXPECT_EQ(HKCommon::RemitTextFault(c.text), c.fault) << c.name;
  EXPECT_EQ(HKCommon::kRemitTextLength, 146);
}

// The demo's payee book holds only payees a window can send: each free text
// a remittance takes from a payee passes the fields' character and line
// rules as it stands.
TEST(RemitChecks, TheDemosPayeesPassTheRemittanceFieldsRules) {
  std::istringstream book(kst_test::ReadFile(std::string(KST_SOURCE_DIR) +
                                             "/profiles/demo/kv/texts/SYS.LOCALFILE.LOCALINFODATA.txt"));
  int payees = 0;
  for (std::string line; std::getline(book, line);) {
    if (!line.starts_with("CRTSQN=")) continue;
    ++payees;
    for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 2) {
      end = line.find(" ;", start);
      const std::string field = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
      const std::size_t eq = field.find('=');
      const std::string name = field.substr(0, eq);
      // The names and addresses: the payee's always, the bank's and its
      // correspondent's where they are free texts (another bank).
      if (name != "CRTNDR" && (line.find("BNKTYP=2") == std::string::npos || (name != "C_BNKNDR" && name != "AGNNDR")))
        continue;
      std::string text = field.substr(eq + 1);
      for (std::size_t at; (at = text.find("<+Rx7Ytsc/>")) != std::string::npos;) text.replace(at, 11, "\r\n");
      EXPECT_EQ(HKCommon::RemitTextFault(kst::literal::FromUtf8(936, std::u8string(text.begin(), text.end()))), "")
          << line.substr(0, 17) << " " << name << ": " << text;
    }
  }
  EXPECT_EQ(payees, 7);
}

// A payee number is refused only for the separator of the book's record
// text: numbers of other programs' files keep their characters.
TEST(RemitChecks, PayeeNumbers) {
  const FaultCase cases[] = {
      {"generated", "ZRK0000001", ""},
      {"other characters", "GB-13/A_1 " + GBK("中"), ""},
      {"a semicolon", "A;1", "QVPY142"},
      {"the separator and a field", "2 ;CRTNDR=", "QVPY142"},
  };
  for (const FaultCase& c : cases) EXPECT_EQ(HKCommon::PayeeNumberFault(c.text), c.fault) << c.name;
}

TEST(RemitChecks, FreeTextCharactersAndDoubleBytes) {
  const FaultCase cases[] = {
      {"basic with line breaks", "ABC LTD\r\n1 MAIN ST (HK)", ""},
      {"28 Chinese", Repeat(GBK("中"), 28), ""},
      {"29 Chinese", Repeat(GBK("中"), 29), "KST0109"},
      {"28 Big5 characters", Repeat(BIG5("國"), 28), ""},
      {"number sign", "NO#1", "KST0064"},
      {"tab", "A\tB", "KST0064"},
      {"a lone lead byte at the end", "AB\xB0", "KST0064"},
      {"a high byte that starts no pair",
       "A\x80"
       "A",
       "KST0064"},
      {"a pair's second byte below 0x80", "\x81\x40", ""},
  };
  for (const FaultCase& c : cases) EXPECT_EQ(HKCommon::RemitCharsetFault(c.text), c.fault) << c.name;
}

class RemitEditTest : public ::testing::Test {
 protected:
  RemitEditTest() : form_(nullptr) {
    form_.SetName("RemitFrm");
    edit_ = new TQVRichEdit(&form_);
    edit_->SetName("redRemMessage");
    edit_->SetParent(&form_);
    amount_ = new TQVEdit(&form_);
    amount_->SetName("edRecAmount");
    amount_->SetParent(&form_);
    form_.Show();
  }
  TForm form_;
  TQVRichEdit* edit_;
  TQVEdit* amount_;
  RecordingForm tips_;
};

TEST_F(RemitEditTest, LinesAreCutToFourAndMeasuredInBytes) {
  const struct {
    const char* name;
    std::string text;
    bool passes;
    std::vector<std::string> codes;
    int lines_after;
  } cases[] = {
      {"five short lines are cut and pass", "A\r\nB\r\nC\r\nD\r\nE", true, {"KST0099"}, 4},
      {"four lines, the third of 36 bytes", "A\r\nB\r\n" + std::string(36, 'X') + "\r\nD", false, {"KST0100"}, 4},
      {"35 bytes", std::string(35, 'X'), true, {}, 1},
      {"17 Chinese characters", Repeat(GBK("中"), 17), true, {}, 1},
      {"18 Chinese characters", Repeat(GBK("中"), 18), false, {"KST0100"}, 1},
      {"six lines, a long one cut away", "1\r\n2\r\n3\r\n4\r\n5\r\n" + std::string(40, 'X'), true, {"KST0099"}, 4},
  };
  for (const auto& c : cases) {
    edit_->SetText(c.text);
    RecordingForm form;
    EXPECT_EQ(HKCommon::CheckRemitLines(*edit_, form), c.passes) << c.name;
    std::vector<std::string> codes;
    for (const auto& [control, code] : form.tips) {
      EXPECT_EQ(control, "redRemMessage");
      codes.push_back(code);
    }
    EXPECT_EQ(codes, c.codes) << c.name;
    EXPECT_EQ(edit_->Lines()->Count(), c.lines_after) << c.name;
  }
  edit_->SetText("A\r\nB\r\nC\r\nD\r\nE");
  HKCommon::CheckRemitLines(*edit_, tips_);
  EXPECT_EQ(edit_->Text(), "A\r\nB\r\nC\r\nD");
  EXPECT_TRUE(edit_->Focused());
}

TEST_F(RemitEditTest, TheTextCheckRunsBothChecksAndShowsEachFault) {
  edit_->SetText("A#\r\n" + std::string(36, 'X'));
  EXPECT_FALSE(HKCommon::CheckRemitText(*edit_, tips_));
  ASSERT_EQ(tips_.tips.size(), 2u);
  EXPECT_EQ(tips_.tips[0].second, "KST0064");
  EXPECT_EQ(tips_.tips[1].second, "KST0100");

  RecordingForm fine;
  edit_->SetText("ABC\r\n" + GBK("中文"));
  EXPECT_TRUE(HKCommon::CheckRemitText(*edit_, fine));
  EXPECT_TRUE(fine.tips.empty());

  RecordingForm single;
  amount_->SetText("12/3");
  EXPECT_FALSE(HKCommon::CheckRemitChars(*amount_, single));
  ASSERT_EQ(single.tips.size(), 1u);
  EXPECT_EQ(single.tips[0], std::make_pair(std::string("edRecAmount"), std::string("KST0105")));
  EXPECT_TRUE(amount_->Focused());
}

// Only an amount is corrected: a text the reader refuses ("1.2.3") stays for
// the field's own check to refuse with its reason. An amount is rounded as
// the bank rounds, a half up; one that would round to an amount the field
// refuses stays as typed and is refused, quoting it and what it rounds to.
TEST_F(RemitEditTest, WholeAmountsInTheCurrencyWithoutDecimals) {
  const struct {
    const char* currency;
    const char* typed;
    const char* shown;  // the edit's text afterwards
    const char* told;   // the balloon, "" none
  } cases[] = {
      {"65", "100", "100", ""},
      {"65", "100.", "100.", ""},
      {"65", "100.0", "100.0", ""},
      {"65", "100.00", "100.00", ""},
      {"65", "100.4", "100.00", "QVET044"},
      {"65", "100.5", "101.00", "QVET044"},
      {"65", "100.000", "100.00", "QVET044"},
      {"65", "999.99", "1000.00", "QVET044"},
      {"65", "0.5", "1.00", "QVET044"},
      {"65", "1,234.5", "1,235.00", "QVET044"},
      {"65", "9,999.99", "10,000.00", "QVET044"},
      {"65", " 99.5 ", "100.00", "QVET044"},
      {"65", "0.4", "0.4", "KST0475  ;0.4 ;0.00"},
      {"65", "0.49", "0.49", "KST0475  ;0.49 ;0.00"},
      {"65", "9,999,999,999,999.5", "9,999,999,999,999.5", "KST0475  ;9,999,999,999,999.5 ;10,000,000,000,000.00"},
      {"65", "-0.5", "-0.5", ""},
      {"21", "100.5", "100.5", ""},
      {"65", "1.2.3", "1.2.3", ""},
      {"65", "100.5e3", "100.5e3", ""},
      {"65", "5.x", "5.x", ""},
      {"65", "1.005", "1.005", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.currency) + " " + c.typed);
    amount_->SetText(c.typed);
    RecordingForm form;
    const bool taken = HKCommon::CheckWholeAmount(c.currency, *amount_, form);
    EXPECT_EQ(amount_->Text(), c.shown);
    EXPECT_EQ(taken, std::string(c.told).rfind("KST0475", 0) != 0);
    ASSERT_EQ(form.tips.size(), *c.told ? 1u : 0u);
    if (*c.told) {
      EXPECT_EQ(form.tips[0].second, c.told);
    }
    if (std::string(c.told) == "QVET044") {
      EXPECT_EQ(amount_->SelStart, static_cast<int>(std::string(c.shown).size()));
    }
  }
}

}  // namespace

namespace {

// The capital words of an amount edit, with the host's code tables and
// language library bound as start-up binds them.
class AmountInWordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage(936, true);
    g_SysProperty = new TSysProperty("Kestrum");
    amount_ = new TQVEdit(&form_);
    currency_ = new TQVComboBoxEx(&form_);
  }
  TForm form_{nullptr};
  TQVEdit* amount_ = nullptr;
  TQVComboBoxEx* currency_ = nullptr;
};

TEST_F(AmountInWordsTest, TheAmountInTheWordsOfTheChosenCurrency) {
  const struct {
    const char* name;
    const char* amount;
    std::string currency;  // shown in the combo
    const char* code;      // the code the words must be of
  } rows[] = {
      {"no currency chosen", " 1,234.5 ", "", "10"},
      {"Hong Kong dollars", "100", GBK("港币"), "21"},
      {"yen", "88.00", GBK("日元"), "65"},
  };
  for (const auto& row : rows) {
    amount_->SetText(row.amount);
    currency_->SetAnsiString(row.currency);
    EXPECT_EQ(HKCommon::AmountInWords(*amount_, *currency_),
              Common::GetCapitalAmount(Utility::FormatAmount(StringUtil::Trim(row.amount)), row.code))
        << row.name;
  }
  // The currency's name leads the words: the code was found by the name shown.
  amount_->SetText("100");
  currency_->SetAnsiString(GBK("港币"));
  EXPECT_EQ(HKCommon::AmountInWords(*amount_, *currency_).rfind(GBK(" (港币) "), 0), 0u);
  currency_->SetAnsiString("");
  EXPECT_EQ(HKCommon::AmountInWords(*amount_, *currency_).rfind(GBK(" (人民币) "), 0), 0u);
}

// What is read while an amount is typed tells nothing: a text the amount
// reader refuses (a cent's fraction, a comma out of place, a first group of
// zeros) is read as no amount, never as one the user did not type, and so
// is a text cut short in its last thousands group. The field's own check
// tells why when the instruction is submitted.
TEST_F(AmountInWordsTest, WhatIsNoAmountAsTypedIsReadAsNothingWithoutABox) {
  const struct {
    const char* typed;
    const char* normalised;  // "" no amount (yet)
  } rows[] = {
      {" 1,234.5 ", "1234.50"}, {"100.10", "100.10"}, {"1,000", "1000.00"}, {"1,000,000.50", "1000000.50"},
      {".5", "0.50"},           {"-1", "-1.00"},      {"0.005", ""},        {"1,234.567", ""},
      {"10,0.5", ""},           {"1,0000", ""},       {"0,500", ""},        {"00,100", ""},
      {"+100", ""},             {"1,00", ""},         {"1,", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(HKCommon::NormalisedAmount(row.typed), row.normalised) << row.typed;
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
}

// No words stand for what will not be sent: a text that is no amount, or
// an amount not above zero (a negative one would read as the positive one).
TEST_F(AmountInWordsTest, NoAmountAndNoneAboveZeroHaveNoWordsAFailedLookupReachesTheCaller) {
  currency_->SetAnsiString(GBK("港币"));
  for (const char* typed : {"12a", "0,500", "-1", "0", "1,"}) {
    amount_->SetText(typed);
    EXPECT_EQ(HKCommon::AmountInWords(*amount_, *currency_), "") << typed;
  }
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
  amount_->SetText("12");
  kst_client::kv::FailOrdinal(309, "code table not available");
  EXPECT_THROW(HKCommon::AmountInWords(*amount_, *currency_), TException) << "the code-table lookup failed";
}

}  // namespace
