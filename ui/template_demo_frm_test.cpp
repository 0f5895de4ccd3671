// A window of the smallest kind a business window is: one control of each
// kind the templates localise most, its rate list filled in InitData, 50 ms
// after it is shown; it is sizeable, so it keeps its placement.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/chinese_literal.h"
#include "platform/com/class_factories.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/window_driver.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "platform/win32/registry.h"
#include "tests/host_services_support.h"
#include "ui/form_design.h"
#include "ui/template_frm.h"

// A template window: Design lays out the controls, the members hold them, and InitData fills the
// rate list.
class TTemplateDemoFrm : public TTemplateFrm {
  KST_VCL_CLASS(TTemplateDemoFrm)

  explicit TTemplateDemoFrm(TComponent* AOwner);

  // Each member looks up, by this name, the control that Design created.
  TQVLabel* lbName = Designed<TQVLabel>("lbName");
  TQVEdit* edName = Designed<TQVEdit>("edName");
  TQVComboBoxEx* cbxCurrency = Designed<TQVComboBoxEx>("cbxCurrency");
  TQVCheckBox* cbSave = Designed<TQVCheckBox>("cbSave");
  TQVListView* lvRates = Designed<TQVListView>("lvRates");
  TQVButton* btnOK = Designed<TQVButton>("btnOK");
  TQVButton* btnCancel = Designed<TQVButton>("btnCancel");

  void InitData() override;

 private:
  static void Design(TCustomForm& form);
};

KST_VCL_CLASS_INFO(TTemplateDemoFrm, TTemplateFrm)

// The design-time texts are the simplified-Chinese window's, as the window
// definitions hold them; the template replaces every one of them.
void TTemplateDemoFrm::Design(TCustomForm& form) {
  // Only the names and texts matter to the test; the positions are the designed ones and are not
  // checked.
  form.SetName("TemplateDemoFrm");
  form.SetCaption(GBK("测试"));
  form.BorderStyle = bsSizeable;
  form.Position = poMainFormCenter;
  FormDesign::Place<TQVLabel>(form, &form, "lbName", GBK("名称"), 8, 12);
  auto* name = FormDesign::Place<TQVEdit>(form, &form, "edName", "", 80, 8);
  name->CtrlName = GBK("名称");
  name->DataField = "CRTNDR";
  name->MaxLength = 20;
  auto* currency = FormDesign::Place<TQVComboBoxEx>(form, &form, "cbxCurrency", "", 80, 36);
  currency->Style = csDropDownList;
  currency->Init(std::vector<std::string>{GBK("港元"), GBK("美元"), GBK("人民币")});
  currency->DataField = "CCYNBR";
  currency->CtrlName = GBK("币种");
  FormDesign::Place<TQVCheckBox>(form, &form, "cbSave", GBK("保存"), 80, 64);
  auto* rates = FormDesign::Place<TQVListView>(form, &form, "lvRates", "", 8, 92);
  rates->SetColumns(GBK("币种:80:L; 利率:60:R"));
  auto* ok = FormDesign::Place<TQVButton>(form, &form, "btnOK", GBK("确定"), 80, 250);
  ok->ModalResult = mrOk;
  ok->Default = true;
  auto* cancel = FormDesign::Place<TQVButton>(form, &form, "btnCancel", GBK("取消"), 160, 250);
  cancel->ModalResult = mrCancel;
  cancel->Cancel = true;
  form.Designed<TQVStatusBar>("StatusBar")->SetSimpleText(GBK("就绪"));
}

// Design goes to TTemplateFrm, which builds the window from it.
TTemplateDemoFrm::TTemplateDemoFrm(TComponent* AOwner) : TTemplateFrm(AOwner, Design) {}

// The rates a business window would ask the bank for once it is on screen.
void TTemplateDemoFrm::InitData() {
  lvRates->Add(std::vector<std::map<std::string, std::string>>{{{"CCY", "HKD"}, {"RATE", "0.50"}},
                                                              {{"CCY", "USD"}, {"RATE", "1.25"}}},
               "CCY; RATE");
}

namespace {

TEST(TemplateDemoWindow, FillsItsListAfterTheStartTimerAndKeepsItsPlacement) {
  // Binds the host services and the language the window's design texts are read under.
  kst_test::BindHostServicesAndLanguage(936);
  auto& data = kst_client::kv::Data();
  // These are profile settings the window frame reads while it opens; the help file entry is left
  // empty.
  data.SetItem("SYS:BASE:SIMULATETAB", "0");
  data.SetItem("SYS:BASE:ALIGN", "1");
  data.SetItem("SYS:LOCALFILE:CSHELP", "");
  // The clock starts at 5000 ms, so the 49 ms and 1 ms steps below are measured from a known time.
  kst::clock::Set(5'000);
  std::string before, after;
  // The script runs while the window is shown modally, before ShowModalForm returns.
  kst::desktop::SetWindowScript("TTemplateDemoFrm", [&](kst::desktop::WindowDriver& window) {
    before = window.Read("lvRates");
    // At 49 ms the list is still empty, so before stays "" across both reads.
    window.AdvanceClock(49);
    before += window.Read("lvRates");
    // The 50th millisecond reaches the start timer, and InitData fills the two rows.
    window.AdvanceClock(1);
    after = window.Read("lvRates");
    // btnOK's ModalResult closes the window, so ShowModalForm answers mrOk.
    window.Click("btnOK");
  });
  EXPECT_EQ(ShowModalForm<TTemplateDemoFrm>(), mrOk);
  EXPECT_EQ(before, "");
  EXPECT_EQ(after, "HKD|0.50\nUSD|1.25");
  // No COM initialisation is counted while the window opens and closes.
  EXPECT_EQ(kst::com::InitCount(), 0);
  // Being sizeable, the window keeps its placement under a key named by the Base64 of
  // "TemplateDemoFrm0", where four values are expected.
  const std::string key = "SOFTWARE\\ZRK\\Quovan\\Temp\\" + Base64::Encode("TemplateDemoFrm0");
  EXPECT_EQ(kst::registry::ValueNames(HKEY_LOCAL_MACHINE, key).size(), 4u);
}

}  // namespace
