// Commands 7 and 8 through the shell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

// Commands 7 and 8 as a user runs them from the shell's script: each asks
// the simulated bank once, shows the demo bank's rates, saves them to the
// file chosen and (exchange rates) previews them through the print library;
// a bank that cannot be reached leaves an error box and an empty list.
TEST_F(QuovanRun, TheRateWindowsAskTheBankShowSaveAndPrintTheRates) {
  struct Row {
    const char* name;
    std::string args;
    std::string window;  // the steps of the window's class
    const char* funnam;
    bool saved;
    std::vector<std::string> shown;  // lines of the output, indentation aside
    std::vector<std::string> saved_lines = {};
  } rows[] = {
      {"exchange rates",
       "8",
       "window TFXRateQryFrm\n  advance 50\n  picture\n  click btSave\n  click btPrint\n  click btExit\nend\n",
       "NTCURRAT",
       true,
       {"window TFXRateQryFrm now:", "TFXRateQryFrm FXRateQryFrm \"" + Utf8(GBK("汇率查询")) + "\"",
        Utf8(GBK("人民币")) + "|" + Utf8(GBK("现钞")) + "|1.065|1.095",
        Utf8(GBK("日元")) + "|" + Utf8(GBK("现汇")) + "|5.2|5.45",
        "[print] preview, template \"VIDOZE_FXRATE\", 11 rows",
        "C_BUYRAT=7.75 ;C_CCYNBR=" + Utf8(GBK("美元")) + " ;C_MRKTYP=" + Utf8(GBK("现钞")) + " ;C_SELRAT=7.83",
        "C_BUYRAT=5.2 ;C_CCYNBR=" + Utf8(GBK("日元")) + " ;C_MRKTYP=" + Utf8(GBK("现汇")) + " ;C_SELRAT=5.45"},
       {GBK("美元") + "\t" + GBK("现钞") + "\t7.75\t7.83\r\n", GBK("日元") + "\t" + GBK("现汇") + "\t5.2\t5.45\r\n"}},
      {"interest rates",
       "7",
       "window TINTRateQryFrm\n  advance 50\n  choose cbxCurrencyType " + Utf8(GBK("港币")) +
           "\n  click btQuery\n  picture\n  click btSave\n  click btExit\nend\n",
       "NTINTRAT",
       true,
       {"window TINTRateQryFrm now:", Utf8(GBK("七天")) + "|0.25%|0.3%", Utf8(GBK("三个月")) + "|2.1%|2.25%"},
       {GBK("一个月") + "\t1.2%\t1.35%\r\n"}},
      {"the bank not reached",
       "--fail-next NTCURRAT:transport 8",
       "window TFXRateQryFrm\n  advance 50\n  picture\n  read lvRateInfo\n  click btExit\nend\n",
       "NTCURRAT",
       false,
       {"[error box]", "TQVBitBtn btPrint <" + Utf8(GBK("打印[&P]")) + "> (disabled)",
        "TQVBitBtn btSave <" + Utf8(GBK("保存[&S]")) + "> (disabled)", "read lvRateInfo: \"\""}},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot("rates" + std::to_string(index++));
    const fs::path saved = root_ / "rates.txt";
    ShellRun run = QuovanScript(row.window + (row.saved ? "file " + saved.string() + "\n" : ""), row.args);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, std::string("bank: ") + row.funnam), 1u) << run.output;
    for (const std::string& line : row.shown) EXPECT_TRUE(ShowsLine(run.output, line)) << line << "\n" << run.output;
    EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
    EXPECT_FALSE(Has(run.output, "(the module opened nothing")) << run.output;
    EXPECT_EQ(fs::exists(saved), row.saved);
    for (const std::string& line : row.saved_lines) EXPECT_TRUE(Has(ReadAll(saved), line)) << line;
    EXPECT_FALSE(LogHas("SetComponetsStrings() failed"));
  }
}

// The lists of commands 7 and 8 in each character set: the currencies to
// choose from and the terms and currencies of the rates read in the user's
// language (the shell prints every text as UTF-8), and the currency chosen
// by its shown name finds its code, so the bank is asked.
TEST_F(QuovanRun, TheRateWindowsListsReadInTheUsersLanguage) {
  struct Row {
    int charset;
    std::string rmb, hkd, usd, jpy, seven_days, three_months, notes, transfers;
  } rows[] = {
      {936, Utf8(GBK("人民币")), Utf8(GBK("港币")), Utf8(GBK("美元")), Utf8(GBK("日元")), Utf8(GBK("七天")),
       Utf8(GBK("三个月")), Utf8(GBK("现钞")), Utf8(GBK("现汇"))},
      {950, Utf8Of(950, BIG5("人民幣")), Utf8Of(950, BIG5("港幣")), Utf8Of(950, BIG5("美元")),
       Utf8Of(950, BIG5("日元")), Utf8Of(950, BIG5("七天")), Utf8Of(950, BIG5("三個月")), Utf8Of(950, BIG5("現鈔")),
       Utf8Of(950, BIG5("現匯"))},
      {437, "RMB", "HKD", "USD", "JPY", "7 days", "3 months", "Notes", "Transfers"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.charset);
    NewRoot("lists" + std::to_string(row.charset));
    const std::string charset = "--charset " + std::to_string(row.charset) + " ";
    ShellRun run = QuovanScript("window TINTRateQryFrm\n  advance 50\n  choose cbxCurrencyType " + row.hkd +
                                    "\n  click btQuery\n  picture\n  click btExit\nend\n",
                                charset + "7");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "bank: NTINTRAT"), 1u) << run.output;
    for (const std::string& line : {"TQVComboBoxEx cbxCurrencyType [" + row.hkd + "] {" + row.rmb + " | " + row.hkd +
                                        " | " + row.usd + "}",
                                    row.seven_days + "|0.25%|0.3%", row.three_months + "|2.1%|2.25%"})
      EXPECT_TRUE(ShowsLine(run.output, line)) << line << "\n" << run.output;

    run = QuovanScript("window TFXRateQryFrm\n  advance 50\n  picture\n  click btExit\nend\n", charset + "8");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& line :
         {row.rmb + "|" + row.notes + "|1.065|1.095", row.jpy + "|" + row.transfers + "|5.2|5.45"})
      EXPECT_TRUE(ShowsLine(run.output, line)) << line << "\n" << run.output;
  }
}

}  // namespace
