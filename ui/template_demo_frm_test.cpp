#include "ui/template_demo_frm.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base64.h"
#include "platform/com/class_factories.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/window_driver.h"
#include "platform/win32/registry.h"
#include "tests/host_services_support.h"

namespace {

TEST(TemplateDemoWindow, FillsItsListAfterTheStartTimerAndKeepsItsPlacement) {
  kst_test::BindHostServicesAndLanguage(936);
  auto& data = kst_client::kv::Data();
  data.SetItem("SYS:BASE:SIMULATETAB", "0");
  data.SetItem("SYS:BASE:ALIGN", "1");
  data.SetItem("SYS:LOCALFILE:CSHELP", "");
  kst::clock::Set(5'000);
  std::string before, after;
  kst::desktop::SetWindowScript("TTemplateDemoFrm", [&](kst::desktop::WindowDriver& window) {
    before = window.Read("lvRates");
    window.AdvanceClock(49);
    before += window.Read("lvRates");
    window.AdvanceClock(1);
    after = window.Read("lvRates");
    window.Click("btnOK");
  });
  EXPECT_EQ(OpenTemplateDemoForm(), mrOk);
  EXPECT_EQ(before, "");
  EXPECT_EQ(after, "HKD|0.50\nUSD|1.25");
  EXPECT_EQ(kst::com::InitCount(), 0);
  const std::string key = "SOFTWARE\\ZRK\\Quovan\\Temp\\" + Base64::Encode("TemplateDemoFrm0");
  EXPECT_EQ(kst::registry::ValueNames(HKEY_LOCAL_MACHINE, key).size(), 4u);
}

}  // namespace
