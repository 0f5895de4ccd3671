/*
 * Checks message lookup, text mapping, conversion and the boxes under code pages 936, 950 and 437,
 * using a bound language library that records each call it gets. Each case sets the code page
 * first, then checks what was returned or what the desktop recorded.
 */
#include <gtest/gtest.h>

#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "core/t_ini.h"
#include "core/t_exception.h"
#include "core/t_ini_plus.h"
#include "core/utility_amount.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/library_binding.h"
#include "platform/desktop/desktop.h"

namespace {

const std::string kGb = "\xB9\xFA";    // simplified "guo" in GBK
const std::string kBig5 = "\xB0\xEA";  // traditional "guo" in Big5
// A text of the language library's catalogue (the demo profile's), and
// its traditional form.
const std::string& kMappedGb = GBK("港币");
const std::string& kMappedBig5 = BIG5("港幣");

// Registers and loads the language library. The messages are set under every code page with a
// different text, so a result shows which page was used.
class CommonMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_client::txr::Register();
    EasyCom::LoadTxr("txr.dll");
    for (int cp : {936, 950, 437}) {
      kst_client::txr::SetMessage(cp, "QVFR003", "caption" + std::to_string(cp));
      kst_client::txr::SetMessage(cp, "QVFR017", "text" + std::to_string(cp));
    }
  }
  // Every buffer the library handed out must have been released by the end of each test.
  void TearDown() override { EXPECT_EQ(kst_client::txr::OutstandingBuffers(), 0); }

  // Returns an empty record when no box was shown, after failing the expectation, so the test goes
  // on.
  static kst::desktop::MessageBoxShown LastBox() {
    auto boxes = kst::desktop::MessageBoxes();
    EXPECT_FALSE(boxes.empty());
    return boxes.empty() ? kst::desktop::MessageBoxShown{} : boxes.back();
  }
};

// A code with a trailing blank is still looked up. Under 950 the 7-byte "1234567" is returned
// unmapped, while a 6-byte Chinese text is mapped.
TEST_F(CommonMessages, CodesAreLookedUpAndPlainTextsMappedPerCodePage) {
  struct Case {
    const char* name;
    int charset;
    std::string text;
    std::string expected;
  } cases[] = {
      {"code under 936", 936, "QVFR003", "caption936"},
      {"code with blank under 950", 950, "QVFR017 ", "text950"},
      {"unknown 7-byte text is not mapped, even under 950", 950, "1234567", "1234567"},
      {"plain text unchanged under 936", 936, kMappedGb, kMappedGb},
      {"plain text mapped under 950", 950, kMappedGb, kMappedBig5},
      {"plain text mapped under 437", 437, kMappedGb, "HKD"},
      {"six bytes are plain", 950, GBK("人民币"), BIG5("人民幣")},
      {"plain text the library does not hold, under 950", 950, kGb + "ABCDEF", kGb + "ABCDEF"},
      {"empty under 950", 950, "", ""},
      {"empty under 437", 437, "", ""},
  };
  for (const auto& c : cases) {
    kst_client::txr::SetCharset(c.charset);
    EXPECT_EQ(Common::GetMessageText(c.text, true), c.expected) << c.name;
  }
  // Under 936 mapping asks only for the code page, so exactly one call is added and
  // GetMappedString is never called.
  kst_client::txr::SetCharset(936);
  const int before = static_cast<int>(kst_client::txr::Calls().size());
  const int mapped = kst_client::txr::CallCount("GetMappedString");
  Common::GetMappedText(kGb + "ABCDEF");
  EXPECT_EQ(kst_client::txr::CallCount("GetMappedString"), mapped);
  EXPECT_EQ(static_cast<int>(kst_client::txr::Calls().size()), before + 1);  // the charset query only
}

// The library gets flag 1 when the caller passes false, and 0 when it passes true.
TEST_F(CommonMessages, ErrorTextsAskTheLibraryWithTheFlagInverted) {
  Common::GetMessageText("QVFR003", false);
  EXPECT_EQ(kst_client::txr::Calls().back().flag, 1);
  Common::GetMessageText("QVFR003", true);
  EXPECT_EQ(kst_client::txr::Calls().back().flag, 0);
}

// With every conversion set to fail, each call returns its input, and the error box shows the host
// text as it came.
TEST_F(CommonMessages, FailedConversionsShowTheTextUnconverted) {
  kst_client::txr::SetCharset(950);
  kst_client::txr::InjectedFaults().mapped = true;
  kst_client::txr::InjectedFaults().gb2big5 = true;
  kst_client::txr::InjectedFaults().big52gb = true;
  EXPECT_EQ(Common::GetMappedText(kGb + "ABCDEF"), kGb + "ABCDEF");
  EXPECT_EQ(Common::ConvertBig5ToGB(kBig5), kBig5);
  Common::ShowErrorBox("NC" + kBig5 + "refused", "");
  EXPECT_EQ(LastBox().text, "NC" + kBig5 + "refused");
  kst_client::txr::InjectedFaults() = {};
  kst_client::txr::InjectedFaults().mapped_empty = true;
  // If the library maps a non-empty text to "", the original is kept.
  EXPECT_EQ(Common::LocalizeText("HKD"), "HKD");
}

TEST_F(CommonMessages, BoxesHaveTheirFlagsAndCaptions) {
  kst_client::txr::SetCharset(950);
  Common::ShowInfoBox("QVFR017", "QVFR003");
  auto box = LastBox();
  EXPECT_EQ(box.text, "text950");
  EXPECT_EQ(box.caption, "caption950");
  EXPECT_EQ(box.flags, 64u);

  Common::ShowInfoBox("QVFR017", "");
  EXPECT_EQ(LastBox().caption, "");

  Common::ShowErrorBox("QVFR017", "QVFR003");
  box = LastBox();
  EXPECT_EQ(box.text, "text950");
  EXPECT_EQ(box.caption, "QVFR003");  // not localised
  EXPECT_EQ(box.flags, 16u);
  // The error box looked up its text with the caller's false, which the library received as flag
  // 1.
  EXPECT_EQ(kst_client::txr::Calls().back().flag, 1);

  kst::desktop::AnswerBox(2);
  EXPECT_EQ(Common::AskYesNoCancel("QVFR017"), 2);
  box = LastBox();
  EXPECT_EQ(box.caption, "caption950");
  EXPECT_EQ(box.flags, 35u);
  kst::desktop::AnswerBox(7);
  EXPECT_EQ(Common::AskYesNo("QVFR017"), 7);
  EXPECT_EQ(LastBox().flags, 36u);

  // Flags 0 give an OK-only box, and 1 is IDOK.
  EXPECT_EQ(Common::ShowMessageBox("QVFR017", "QVFR003", 0), 1);
  EXPECT_EQ(LastBox().text, "QVFR017");  // the text as given
}

// Under 936 and 437 the Big5 bytes reach the box unchanged; only under 950 do they arrive as GB.
TEST_F(CommonMessages, HostErrorTextsTurnFromBig5OnlyUnder950) {
  // Seven bytes: after the conversion the text goes to the code lookup, which
  // does not know it and gives it back as it is.
  for (int charset : {936, 950, 437}) {
    kst_client::txr::SetCharset(charset);
    Common::ShowErrorBox("NC" + kBig5 + "123", "");
    EXPECT_EQ(LastBox().text, "NC" + (charset == 950 ? kGb : kBig5) + "123") << charset;
  }
}

// Under 437 the CCY entry becomes "HKD" but the two listed sections keep their GB text; under 950
// those sections are mapped as well.
TEST_F(CommonMessages, LocalizeIniSkipsTwoSectionsUnlessBig5) {
  const std::string& g = kMappedGb;
  const std::string text = "[CCY]\r\nHKD=" + g + "\r\n[PBPVCCOD]\r\nA=" + g + "\r\n[SYPVCLST]\r\nB=" + g + "\r\n";
  struct Case {
    int charset;
    std::string others, skipped;
  } cases[] = {{936, g, g}, {950, kMappedBig5, kMappedBig5}, {437, "HKD", g}};
  for (const auto& c : cases) {
    kst_client::txr::SetCharset(c.charset);
    TIni ini;
    ini.LoadFromStream(text);
    Common::LocalizeIni(ini);
    EXPECT_EQ(ini.GetProperty("CCY", "HKD"), c.others) << c.charset;
    EXPECT_EQ(ini.GetProperty("PBPVCCOD", "A"), c.skipped) << c.charset;
    EXPECT_EQ(ini.GetProperty("SYPVCLST", "B"), c.skipped) << c.charset;
  }
}

// In an extended ini every field is mapped, including the PBPVCCOD section that LocalizeIni skips.
// "x" has no mapping and stays as it is.
TEST_F(CommonMessages, LocalizeIniPlusMapsEveryValue) {
  kst_client::txr::SetCharset(950);
  TIniPlus ini;
  ini.LoadStream("[PBPVCCOD]\r\nA=" + kMappedGb + " ;B=x ;\r\n[S]\r\nC=" + kMappedGb + " ;\r\n");
  Common::LocalizeIniPlus(ini);
  EXPECT_EQ(ini.GetField("PBPVCCOD", "A", 0), kMappedBig5);
  EXPECT_EQ(ini.GetField("PBPVCCOD", "B", 0), "x");
  EXPECT_EQ(ini.GetField("S", "C", 0), kMappedBig5);
}

// An amount is refused as it is read in the user's language, saying why;
// the amount is put in as typed, also when it holds the code's separator.
TEST_F(CommonMessages, AnAmountIsRefusedInTheUsersLanguageSayingWhy) {
  const struct {
    int charset;
    std::string typed;
    std::string told;
  } rows[] = {
      {936, "0.001", "0.001" + GBK("不是有效的金额：小数超过两位。")},
      {936, "1e5", "1e5" + GBK("不是有效的金额：金额只能由数字、小数点和千位分隔逗号组成。")},
      {936, "1,00", "1,00" + GBK("不是有效的金额：逗号只能用作千位分隔符，写在小数点前每三位数字之间。")},
      {950, "10,0.5", "10,0.5" + BIG5("不是有效的金額：逗號只能用作千位分隔符，寫在小數點前每三位數字之間。")},
      {950, "1.2.3", "1.2.3" + BIG5("不是有效的金額：小數點多於一個。")},
      {437, "12-3", "12-3 is not a valid amount: a minus sign may only stand in front."},
      {936, "1 ;x", "1 ;x" + GBK("不是有效的金额：金额只能由数字、小数点和千位分隔逗号组成。")},
      {936, "0,500", "0,500" + GBK("不是有效的金额：逗号只能用作千位分隔符，写在小数点前每三位数字之间。")},
  };
  // Each refusal both throws and shows a box whose text is the amount as typed followed by the
  // reason.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    kst_client::txr::SetCharset(row.charset);
    EXPECT_THROW(Utility::FormatAmount(row.typed), TException);
    EXPECT_EQ(LastBox().text, row.told);
  }
  // A field of amounts above zero refuses the others with a reason of its
  // own, in the user's language too.
  const struct {
    int charset;
    std::string told;
  } notAboveZero[] = {{936, "-1" + GBK("不是有效的金额：金额必须大于零。")},
                      {950, "-1" + BIG5("不是有效的金額：金額必須大於零。")},
                      {437, "-1 is not a valid amount: it must be greater than zero."}};
  for (const auto& row : notAboveZero) {
    kst_client::txr::SetCharset(row.charset);
    // AmountRefusal returns the refusal text without showing a box; here true makes -1 fail the
    // above-zero rule.
    EXPECT_EQ(Utility::AmountRefusal("-1", true), row.told) << row.charset;
  }
}

}  // namespace
