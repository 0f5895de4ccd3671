#include "hk/deposit/int_rate_qry_frm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "hk/services/business_window_fixture_test.h"
#include "host/common_message_text.h"
#include "platform/desktop/desktop.h"
#include "tests/file_contents.h"

namespace {

namespace zovuz = kst_client::zovuz;
using kst::desktop::WindowDriver;
using IntRates = kst_test::BusinessWindow;

TEST_F(IntRates, ByCommandTheUserChoosesEachQueryEmptiesTheTableFirst) {
  ServerClockNextDay();
  const std::string file = (dir_ / "rates.txt").string();
  std::string saveNote;
  kst::desktop::SetWindowScript("TINTRateQryFrm", [&](WindowDriver& w) {
    auto& form = FormAs<TINTRateQryFrm>(w);
    w.AdvanceClock(50);
    EXPECT_EQ(w.Read("lbNowDate"), "2027-01-06");
    EXPECT_TRUE(form.plTop->Visible() && form.btQuery->Visible());
    EXPECT_EQ(w.Read("cbxCurrencyType"), "CNY");
    EXPECT_EQ(w.Read("lvRateInfo"), "");
    EXPECT_TRUE(Sent("NTINTRAT").empty());
    // The table as designed, under a heading that names no currency.
    const auto captions = [&form] {
      std::vector<std::string> shown;
      for (int i = 0; i < form.lvRateInfo->Columns()->Count(); ++i)
        shown.push_back(form.lvRateInfo->Columns()->Items(i)->Caption());
      return shown;
    };
    const std::vector<std::string> designed = captions();
    const std::string heading = form.Panel3->Caption();
    ASSERT_EQ(designed.size(), 2u);

    w.Choose("cbxCurrencyType", "HKD");
    w.Click("btQuery");
    ASSERT_EQ(Sent("NTINTRAT").size(), 1u);
    EXPECT_TRUE(Holds(Sent("NTINTRAT")[0], "<C_CCYNBR>HKD</C_CCYNBR>")) << Sent("NTINTRAT")[0];
    EXPECT_TRUE(Holds(Sent("NTINTRAT")[0], "<CCYNBR>21</CCYNBR>"));
    EXPECT_EQ(w.Read("lvRateInfo"),
              "7 DAYS|0.25%|0.3%\n1 MONTH|1.2%|1.35%\n3 MONTHS|2.1%|2.25%\n1 YEAR|2.8%|2.8%");
    EXPECT_EQ(form.lvRateInfo->Columns()->Items(0)->Caption(), "       TERM");
    EXPECT_EQ(captions().size(), 3u);
    EXPECT_EQ(form.Panel3->Caption(), heading + " - HKD");
    EXPECT_TRUE(form.btSave->Enabled());
    EXPECT_EQ(w.Read("StatusBar"), "");
    // The file names the currency and the day of its rates.
    kst::desktop::ChooseFile(file);
    w.Click("btSave");
    saveNote = form.lbCurrencyTitle->Caption() + " HKD  " + form.lbNowDateTitle->Caption() + " 2027-01-06";

    // The bank has no euro rates: an empty table that cannot be saved, under
    // the designed columns, not the Hong Kong dollar's tiers.
    w.Choose("cbxCurrencyType", "EUR");
    w.Click("btQuery");
    EXPECT_TRUE(Holds(Sent("NTINTRAT").back(), "<CCYNBR>35</CCYNBR>"));
    EXPECT_EQ(w.Read("lvRateInfo"), "");
    EXPECT_EQ(captions(), designed);
    EXPECT_EQ(form.Panel3->Caption(), heading);
    EXPECT_FALSE(form.btSave->Enabled());

    // A failed query and a failed code lookup each leave the table empty.
    w.Choose("cbxCurrencyType", "USD");
    w.Click("btQuery");
    EXPECT_TRUE(form.btSave->Enabled());
    zovuz::FailNext("NTINTRAT", {zovuz::Fault::kTransport, -2, "", "no line"});
    w.Click("btQuery");
    EXPECT_EQ(w.Read("lvRateInfo"), "");
    EXPECT_FALSE(form.btSave->Enabled());
    w.Click("btQuery");
    EXPECT_TRUE(form.btSave->Enabled());
    kst_client::kv::FailOrdinal(306, "code tables gone");
    w.Click("btQuery");
    EXPECT_EQ(w.Read("lvRateInfo"), "");
    EXPECT_FALSE(form.btSave->Enabled());
    w.Click("btExit");
  });
  EXPECT_EQ(ShowModalForm<TINTRateQryFrm>(), mrOk);
  const std::string saved = kst_test::ReadFile(file);
  ASSERT_FALSE(saveNote.empty());
  // Titles of ASCII alone over the Chinese labels of the note: UTF-8 with
  // its mark, as every file saved for a spreadsheet.
  const std::u8string note = kst::literal::ToUtf8(936, saveNote);
  const std::string expected = std::string(note.begin(), note.end()) + "\r\n";
  EXPECT_EQ(saved.substr(0, 3), "\xEF\xBB\xBF");
  ASSERT_GT(saved.size(), expected.size());
  EXPECT_EQ(saved.substr(saved.size() - expected.size()), expected) << saved;
  EXPECT_EQ(Sent("NTINTRAT").size(), 5u);
  const auto boxes = kst::desktop::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "code tables gone");
}

// A currency shown in the list whose code can no longer be found is refused
// at the list: nothing goes to the bank without its currency.
TEST_F(IntRates, ACurrencyWithoutCodeIsRefusedAndNothingSent) {
  kst::desktop::SetWindowScript("TINTRateQryFrm", [&](WindowDriver& w) {
    auto& form = FormAs<TINTRateQryFrm>(w);
    w.AdvanceClock(50);
    w.Choose("cbxCurrencyType", "USD");
    w.Click("btQuery");
    EXPECT_TRUE(form.btSave->Enabled());
    kst_client::kv::Data().SetIni("SYS:PROP:HOSTPARAM", "[NCCRTCCY]\r\n10=CNY\r\n21=HKD\r\n");
    w.Click("btQuery");
    EXPECT_EQ(w.Read("lvRateInfo"), "");
    EXPECT_FALSE(form.btSave->Enabled());
    EXPECT_EQ(w.Read("StatusBar"), "");
    w.Click("btExit");
  });
  ShowModalForm<TINTRateQryFrm>();
  EXPECT_EQ(Sent("NTINTRAT").size(), 1u);
  const auto balloons = kst::desktop::Balloons();
  ASSERT_EQ(balloons.size(), 1u);
  EXPECT_EQ(balloons[0].control, "cbxCurrencyType");
  EXPECT_EQ(balloons[0].text, Common::GetMessageText("KST0425", false));
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
}

TEST_F(IntRates, WithAPresetCurrencyTheRatesComeAtOnce) {
  kst::desktop::SetWindowScript("TINTRateQryFrm", [&](WindowDriver& w) {
    auto& form = FormAs<TINTRateQryFrm>(w);
    w.AdvanceClock(50);
    EXPECT_FALSE(form.plTop->Visible());
    EXPECT_FALSE(form.btQuery->Visible());
    EXPECT_EQ(form.cbxCurrencyType->Items()->Count(), 0);
    EXPECT_EQ(w.Read("lbNowDate"), "2027-01-05");
    EXPECT_EQ(w.Read("lvRateInfo"), "1 MONTH|3.9%\n6 MONTHS|4.1%");
    EXPECT_TRUE(form.btSave->Enabled());
    // Opened for a currency, its heading names it.
    const std::string heading = form.Panel3->Caption();
    EXPECT_EQ(heading.substr(heading.size() - 6), " - USD") << heading;
  });
  EXPECT_EQ(ShowModalForm<TINTRateQryFrm>(QVString("32")), mrCancel);
  ASSERT_EQ(Sent("NTINTRAT").size(), 1u);
  EXPECT_TRUE(Holds(Sent("NTINTRAT")[0], "<CCYNBR>32</CCYNBR>"));
  EXPECT_FALSE(Holds(Sent("NTINTRAT")[0], "C_CCYNBR"));
}

}  // namespace
