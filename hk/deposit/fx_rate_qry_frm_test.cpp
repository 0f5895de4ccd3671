#include "hk/deposit/fx_rate_qry_frm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "client/zovuz/bank_ledger.h"
#include "core/chinese_literal.h"
#include "hk/deposit/int_rate_qry_frm.h"
#include "hk/services/business_window_fixture_test.h"
#include "platform/desktop/desktop.h"
#include "platform/win32/html_help.h"
#include "tests/file_contents.h"

namespace {

namespace zovuz = kst_client::zovuz;
using kst::desktop::WindowDriver;
using FxRates = kst_test::BusinessWindow;

// The rate type is shown in words, as the host's code table names it, in
// the window, the print and the file.
TEST_F(FxRates, AskTheBankOnceWhenShownAndPrintSaveAndHelp) {
  ServerClockNextDay();
  kst_client::kv::Data().SetIni("SYS:PROP:HOSTPARAM",
                                "[NCMRKTYP]\r\n0=" + GBK("现钞") + "\r\n1=" + GBK("现汇") + "\r\n");
  const std::string file = (dir_ / "rates.txt").string();
  kst::desktop::SetWindowScript("TFXRateQryFrm", [&](WindowDriver& w) {
    auto& form = FormAs<TFXRateQryFrm>(w);
    EXPECT_EQ(w.Read("lvRateInfo"), "");
    EXPECT_FALSE(form.lbCurrentDay->Visible());
    EXPECT_FALSE(form.btPrint->Enabled());
    EXPECT_TRUE(Sent("NTCURRAT").empty());
    w.AdvanceClock(50);
    // The server's date, not the local one.
    EXPECT_EQ(w.Read("lbCurrentDay"), "2027-01-06");
    EXPECT_TRUE(form.lbCurrentDay->Visible() && form.lbCurrentDayTitle->Visible());
    EXPECT_EQ(w.Read("StatusBar"), "");
    const std::string rows = w.Read("lvRateInfo");
    EXPECT_EQ(rows.substr(0, rows.find('\n')), "CNY|" + GBK("现钞") + "|1.065|1.095");
    EXPECT_NE(rows.find("\nJPY|" + GBK("现汇") + "|5.2|5.45"), std::string::npos) << rows;
    EXPECT_EQ(form.lvRateInfo->Items()->Count(), 11);
    EXPECT_TRUE(form.btPrint->Enabled() && form.btSave->Enabled());

    // Every row is printed, with the four fields of the columns and no other.
    w.Click("btPrint");
    kst::desktop::ChooseFile(file);
    w.Click("btSave");
    w.Click("btnHelp");
    w.Click("btExit");
  });
  EXPECT_EQ(ShowModalForm<TFXRateQryFrm>(), mrOk);

  EXPECT_EQ(Sent("NTCURRAT").size(), 1u);
  ASSERT_EQ(kst_client::outform::Jobs().size(), 1u);
  const auto& job = kst_client::outform::Jobs()[0];
  EXPECT_EQ(job.template_name, "VIDOZE_FXRATE");
  ASSERT_EQ(job.rows.size(), 11u);
  EXPECT_EQ(job.rows[0],
            (kst_client::outform::Pairs{
                {"C_BUYRAT", "1.065"}, {"C_CCYNBR", "CNY"}, {"C_MRKTYP", GBK("现钞")}, {"C_SELRAT", "1.095"}}));
  // Titled as what it prints, the rates, not as a list of requests.
  EXPECT_NE(
      std::find(job.header.begin(), job.header.end(), std::pair<std::string, std::string>{"TITLE", GBK("汇率列表")}),
      job.header.end())
      << job.header_text;
  // The yen rows are for 100 yen: the print and the file say so, as the note
  // under the list does.
  const std::string note = GBK("(日元兑换交易单位为 100，其他货币兑换交易单位为 1.)");
  EXPECT_NE(std::find(job.header.begin(), job.header.end(), std::pair<std::string, std::string>{"NOTE", note}),
            job.header.end())
      << job.header_text;

  const std::string saved = kst_test::ReadFile(file);
  // The titles without the blanks that place them over their columns.
  EXPECT_EQ(saved.substr(0, saved.find("\r\n")), GBK("币种\t汇率类型\t银行买入价\t银行卖出价"));
  const std::string first = "CNY\t" + GBK("现钞") + "\t1.065\t1.095\r\n";
  EXPECT_EQ(saved.substr(saved.find("\r\n") + 2, first.size()), first);
  // The file names the day of its rates, as the window does.
  const std::string last = note + GBK("  当前日期: 2027-01-06") + "\r\n";
  ASSERT_GE(saved.size(), last.size());
  EXPECT_EQ(saved.substr(saved.size() - last.size()), last);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 13) << "the captions, eleven rows and the note";

  ASSERT_EQ(kst::help::Calls().size(), 1u);
  EXPECT_EQ(kst::help::Calls()[0].file, "C:\\Help\\hk.chm::/HTML/Services/ZRKHK-HELP-HTML/Heip_Page16.htm");
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
}

// A currency the program's table does not know is shown by its own code
// and the words "unknown currency" -- in the window, the print and the
// file -- never as another currency (the renminbi's code "10").
TEST_F(FxRates, ACurrencyTheProgramDoesNotKnowIsShownByItsOwnCode) {
  zovuz::Bank().Execute(
      "INSERT INTO FXRATE (CCYNBR, MRKTYP, BUYRAT, SELRAT) VALUES ('99', '1', '2.0000000', '2.5000000')");
  const std::string file = (dir_ / "rates.txt").string();
  const std::string unknown = "99 (unknown currency)";
  kst::desktop::SetWindowScript("TFXRateQryFrm", [&](WindowDriver& w) {
    w.AdvanceClock(50);
    const std::string rows = w.Read("lvRateInfo");
    EXPECT_NE(rows.find("\n" + unknown + "|1|2.0|2.5"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("\n10|"), std::string::npos) << rows;
    w.Click("btPrint");
    kst::desktop::ChooseFile(file);
    w.Click("btSave");
    w.Click("btExit");
  });
  ShowModalForm<TFXRateQryFrm>();
  ASSERT_EQ(kst_client::outform::Jobs().size(), 1u);
  const auto& printed = kst_client::outform::Jobs()[0].rows;
  EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [&](const kst_client::outform::Pairs& row) {
    return std::find(row.begin(), row.end(), std::pair<std::string, std::string>{"C_CCYNBR", unknown}) != row.end();
  }));
  EXPECT_NE(kst_test::ReadFile(file).find("\r\n" + unknown + "\t1\t2.0\t2.5\r\n"), std::string::npos);
}

TEST_F(FxRates, NoRowsLeaveSaveAndPrintDisabled) {
  const struct {
    const char* name;
    zovuz::Failure reply;
    size_t boxes;
  } cases[] = {
      {"the bank not reached", {zovuz::Fault::kTransport, -2, "", "no line"}, 1},
      {"a reply without records", {zovuz::Fault::kLibraryResult, -7, "", ""}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kst::desktop::ClearRecord();
    zovuz::FailNext("NTCURRAT", c.reply);
    kst::desktop::SetWindowScript("TFXRateQryFrm", [](WindowDriver& w) {
      w.AdvanceClock(50);
      auto& form = FormAs<TFXRateQryFrm>(w);
      EXPECT_EQ(w.Read("lvRateInfo"), "");
      EXPECT_FALSE(form.btPrint->Enabled());
      EXPECT_FALSE(form.btSave->Enabled());
      EXPECT_EQ(w.Read("StatusBar"), "");
    });
    EXPECT_EQ(ShowModalForm<TFXRateQryFrm>(), mrCancel);
    EXPECT_EQ(kst::desktop::MessageBoxes().size(), c.boxes);
  }
}

}  // namespace
