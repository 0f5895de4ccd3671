/*
 * This is the base receiver panel: a borderless, top-aligned form whose design runs before each
 * concrete panel's own. Its hooks for currency changes, start-up, start status and GetData do
 * nothing here. SetData and Clear work through the control binding, and Takes and the typing
 * checks share the HKCommon free-text rules. The static Place helpers build the pieces the
 * concrete designs reuse: the client panel above a thin status bar, a free-text rich edit under
 * its label, and the rules hint.
 */
#include "hk/remit/remit_form_interface_frm.h"

#include "core/chinese_literal.h"
#include "hk/services/hk_remit_checks.h"
#include "platform/qvctl/qv_edit.h"
#include "ui/controls_binding.h"
#include "ui/form_design.h"

KST_VCL_CLASS_INFO(TRemitFormInterfaceFrm, TTemplateFrm)

TRemitFormInterfaceFrm* RemitFormInterfaceFrm = nullptr;

using FormDesign::Place;

namespace {

void PanelDesign(TCustomForm& form) {
  form.SetName("RemitFormInterfaceFrm");
  form.BorderStyle = bsNone;
  form.Align = alTop;
  form.SetClientWidth(691);
  form.SetClientHeight(332);
  form.Designed<TQVStatusBar>("StatusBar")->SetHeight(6);
}

}  // namespace

TRemitFormInterfaceFrm::TRemitFormInterfaceFrm(TComponent* AOwner, const TDesign& design)
    : TTemplateFrm(AOwner, [design](TCustomForm& form) {
        // The base design runs first, so a concrete design can then resize the form and move its
        // status bar. An empty design leaves the base panel as it is.
        PanelDesign(form);
        if (design) design(form);
      }) {}

void TRemitFormInterfaceFrm::SetData(const QVProperty& record) { Common::SetControlsData(this, record, true); }

// The base panel holds no fields of its own, so it writes nothing and never fails.
bool TRemitFormInterfaceFrm::GetData(QVProperty&) { return true; }

void TRemitFormInterfaceFrm::Clear() {
  // Only these four receiver fields are blanked; controls bound to any other field keep their
  // values.
  const QVProperty empty{{"CRTNDR", ""}, {"AGNNDR", ""}, {"TBKINF", ""}, {"BNKNDR", ""}};
  Common::SetControlsData(this, empty, true);
}

void TRemitFormInterfaceFrm::CurrencyChanged(const QVProperty&) {}

void TRemitFormInterfaceFrm::Start() {}

QVString TRemitFormInterfaceFrm::StartStatus() const { return ""; }

bool TRemitFormInterfaceFrm::Takes(const QVProperty& payee) const {
  const QVString receiver = payee.GetValue("CRTNDR");
  // An empty receiver is refused before the text check runs.
  return !receiver.empty() && HKCommon::RemitTextFault(receiver).empty();
}

void TRemitFormInterfaceFrm::redReceiverNameAddrChange(TObject* Sender) { CheckTyped(Sender); }

bool TRemitFormInterfaceFrm::CheckText(TQVRichEdit& edit) { return HKCommon::CheckRemitText(edit, *this); }

void TRemitFormInterfaceFrm::CheckTyped(TObject* Sender) {
  // A Sender that is not a rich edit is ignored.
  if (auto* edit = dynamic_cast<TQVRichEdit*>(Sender)) CheckText(*edit);
}

// The design-time texts are the simplified-Chinese panels'; the form
// strings replace them.
TQVPanel* TRemitFormInterfaceFrm::PlaceClientPanel(TCustomForm& form, const char* name, int width, int height) {
  form.SetClientWidth(width);
  form.SetClientHeight(height);
  auto* status = form.Designed<TQVStatusBar>("StatusBar");
  // This replaces the base design's 6-pixel bar with a 4-pixel bottom strip. For height 332, the
  // bar sits at top 328 and the panel fills the 328 pixels above it.
  status->SetBounds(0, height - 4, width, 4);
  auto* panel = Place<TQVPanel>(form, &form, name, "", 0, 0, width, height - 4);
  panel->Align = alClient;
  panel->BevelOuter = bvNone;
  return panel;
}

TQVRichEdit* TRemitFormInterfaceFrm::PlaceFreeText(TCustomForm& form, TWinControl* parent, const char* label,
                                                   const std::string& caption, const char* name, const char* field,
                                                   const std::string& ctrlName, int left, int top) {
  Place<TQVLabel>(form, parent, label, caption, left, top);
  // The edit is a fixed 380 by 68 and sits 18 pixels below its label.
  auto* edit = Place<TQVRichEdit>(form, parent, name, "", left, top + 18, 380, 68);
  edit->DataField = field;
  edit->SetCtrlName(ctrlName);
  edit->MaxLength = HKCommon::kRemitTextLength;
  edit->CheckWhenExit = false;
  return edit;
}

void TRemitFormInterfaceFrm::PlaceRulesHint(TCustomForm& form, TWinControl* parent, int left, int top) {
  auto* hint = Place<TQVGroupBox>(form, parent, "QVGroupBox1", GBK("提示"), left, top, 300, 86);
  Place<TQVLabel>(form, hint, "QVLabel3", GBK("银行、收款人名称、地址和附言栏位，"), 12, 20);
  Place<TQVLabel>(form, hint, "QVLabel1", GBK("最多可以输入4行，每行35个字符，"), 12, 40);
  Place<TQVLabel>(form, hint, "QVLabel4", GBK("中文最多28个字"), 12, 60);
}
