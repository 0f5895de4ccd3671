#include "hk/deposit/int_rate_qry_frm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hk/services/business_window_fixture_test.h"
#include "host/common_message_text.h"
#include "platform/desktop/desktop.h"

namespace {

namespace zovuz = kst_client::zovuz;
using kst::desktop::WindowDriver;
using IntRates = kst_test::BusinessWindow;

TEST_F(IntRates, ByCommandTheUserChoosesEachQueryEmptiesTheTableFirst) {
  ServerClockNextDay();
  kst::desktop::SetWindowScript("TINTRateQryFrm", [&](WindowDriver& w) {
    auto& form = FormAs<TINTRateQryFrm>(w);
    w.AdvanceClock(50);
    EXPECT_EQ(w.Read("lbNowDate"), "2027-01-06");
    EXPECT_TRUE(form.plTop->Visible() && form.btQuery->Visible());
    EXPECT_EQ(w.Read("cbxCurrencyType"), "CNY");
    EXPECT_EQ(w.Read("lvRateInfo"), "");
    EXPECT_TRUE(Sent("NTINTRAT").empty());

    w.Choose("cbxCurrencyType", "HKD");
    w.Click("btQuery");
    ASSERT_EQ(Sent("NTINTRAT").size(), 1u);
    EXPECT_TRUE(Holds(Sent("NTINTRAT")[0], "<C_CCYNBR>HKD</C_CCYNBR>")) << Sent("NTINTRAT")[0];
    EXPECT_TRUE(Holds(Sent("NTINTRAT")[0], "<CCYNBR>21</CCYNBR>"));
    EXPECT_EQ(w.Read("lvRateInfo"),
              "7 DAYS|0.25%|0.3%\n1 MONTH|1.2%|1.35%\n3 MONTHS|2.1%|2.25%\n1 YEAR|2.8%|2.8%");
    EXPECT_EQ(form.lvRateInfo->Columns()->Items(0)->Caption(), "       TERM");
    EXPECT_TRUE(form.btSave->Enabled());
    EXPECT_EQ(w.Read("StatusBar"), "");

    // The bank has no euro rates: an empty table that cannot be saved.
    w.Choose("cbxCurrencyType", "EUR");
    w.Click("btQuery");
    EXPECT_TRUE(Holds(Sent("NTINTRAT").back(), "<CCYNBR>35</CCYNBR>"));
    EXPECT_EQ(w.Read("lvRateInfo"), "");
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
  });
  EXPECT_EQ(ShowModalForm<TINTRateQryFrm>(QVString("32")), mrCancel);
  ASSERT_EQ(Sent("NTINTRAT").size(), 1u);
  EXPECT_TRUE(Holds(Sent("NTINTRAT")[0], "<CCYNBR>32</CCYNBR>"));
  EXPECT_FALSE(Holds(Sent("NTINTRAT")[0], "C_CCYNBR"));
}

}  // namespace
