/*
 * Lays out the demo window's controls in code, with the design texts the template later replaces,
 * and fills its rate list once it is shown. Design is handed to TTemplateFrm's constructor, and
 * OpenTemplateDemoForm shows the window modally through ShowModalForm.
 */
#include "ui/template_demo_frm.h"

#include <map>
#include <string>
#include <vector>

#include "core/chinese_literal.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TTemplateDemoFrm, TTemplateFrm)

// The design-time texts are the simplified-Chinese window's, as the window
// definitions hold them; the template replaces every one of them.
void TTemplateDemoFrm::Design(TCustomForm& form) {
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
  // With the drop-down list style, the box offers only these three entries and takes no typed
  // text.
  currency->Init(std::vector<std::string>{GBK("港元"), GBK("美元"), GBK("人民币")});
  currency->DataField = "CCYNBR";
  currency->CtrlName = GBK("币种");
  FormDesign::Place<TQVCheckBox>(form, &form, "cbSave", GBK("保存"), 80, 64);
  auto* rates = FormDesign::Place<TQVListView>(form, &form, "lvRates", "", 8, 92);
  rates->SetColumns(GBK("币种:80:L; 利率:60:R"));
  auto* ok = FormDesign::Place<TQVButton>(form, &form, "btnOK", GBK("确定"), 80, 250);
  // ModalResult closes the modal window with mrOk. Default makes Enter press this button, as
  // Cancel below makes Escape press the other.
  ok->ModalResult = mrOk;
  ok->Default = true;
  auto* cancel = FormDesign::Place<TQVButton>(form, &form, "btnCancel", GBK("取消"), 160, 250);
  cancel->ModalResult = mrCancel;
  cancel->Cancel = true;
  // The status bar is not placed here; it is found by name among the form's components.
  form.Designed<TQVStatusBar>("StatusBar")->SetSimpleText(GBK("就绪"));
}

TTemplateDemoFrm::TTemplateDemoFrm(TComponent* AOwner) : TTemplateFrm(AOwner, Design) {}

// The rates a business window would ask the bank for once it is on screen.
void TTemplateDemoFrm::InitData() {
  // Each map is one row, and "CCY; RATE" sets the order in which its values fill the columns, so
  // the list reads HKD|0.50, then USD|1.25.
  lvRates->Add(std::vector<std::map<std::string, std::string>>{{{"CCY", "HKD"}, {"RATE", "0.50"}},
                                                              {{"CCY", "USD"}, {"RATE", "1.25"}}},
               "CCY; RATE");
}

int OpenTemplateDemoForm() { return ShowModalForm<TTemplateDemoFrm>(); }
