/*
 * Builds the window's template parts (a one-panel status bar at the bottom and an idle timer)
 * before the caller's own design, then drives the deferred start: DoShow arms the timer at 50 ms,
 * and its first tick stops it and calls InitData. ShowStatus localises its text through
 * GetMessageText before putting it on the status bar.
 */
#include "ui/template_frm.h"

#include "host/common_message_text.h"

KST_VCL_CLASS_INFO(TTemplateFrm, TBaseTemplateFrm)

namespace {

void TemplateDesign(TCustomForm& form) {
  form.SetName("TemplateFrm");
  form.SetClientWidth(474);
  form.SetClientHeight(300);
  form.SetLeft(189);
  form.SetTop(141);
  auto* status = new TQVStatusBar(&form);
  status->SetName("StatusBar");
  status->SetParent(&form);
  status->Align = alBottom;
  status->SetHeight(22);
  status->SimplePanel = true;
  auto* timer = new TTimer(&form);
  timer->SetName("InitTm");
  // An interval of 0 leaves the timer idle until DoShow arms it, so building the form never starts
  // InitData.
  timer->SetInterval(0);
}

TCustomForm::TDesign WithTemplateDesign(const TCustomForm::TDesign& design) {
  // The caller's design is captured by copy, so it outlives the constructor's argument. The
  // template parts are made first, so the caller's design finds them and may change them.
  return [design](TCustomForm& form) {
    TemplateDesign(form);
    if (design) design(form);
  };
}

}  // namespace

TTemplateFrm::TTemplateFrm(TComponent* AOwner, const TDesign& design)
    : TBaseTemplateFrm(AOwner, WithTemplateDesign(design)) {
  // The handler is bound after the base constructor has run the design, because InitTm only exists
  // once the design has made it.
  InitTm->OnTimer = TNotifyEvent(this, &TTemplateFrm::InitTmTimer);
}

void TTemplateFrm::DoShow() {
  TBaseTemplateFrm::DoShow();
  InitTm->SetInterval(50);
}

void TTemplateFrm::InitTmTimer(TObject*) {
  // Stopped first: once per show, also when InitData fails.
  InitTm->SetInterval(0);
  InitData();
}

void TTemplateFrm::ShowStatus(const QVString& text) { StatusBar->SetSimpleText(Common::GetMessageText(text, true)); }
