// TTemplateFrm: the base of every business window. On top of the base form
// it has a status line at the bottom (StatusBar, one text across) and a
// deferred start: each time the window is shown, InitTm fires once 50 ms
// later and runs the window's own InitData (fill lists, first host
// queries), so that it runs when the window is already on screen, never
// inside OnShow. A window closed before then never runs it; an exception of
// InitData is shown by the application and leaves the timer stopped.
#pragma once

#include <memory>
#include <utility>

#include "core/qv_types.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/vcl/application.h"
#include "platform/vcl/timer.h"
#include "ui/base_template_frm.h"

class TTemplateFrm : public TBaseTemplateFrm {
  KST_VCL_CLASS(TTemplateFrm)

  TTemplateFrm(TComponent* AOwner, const TDesign& design);

  TQVStatusBar* StatusBar = Designed<TQVStatusBar>("StatusBar");
  TTimer* InitTm = Designed<TTimer>("InitTm");

  void FormShow(TObject* Sender);
  void InitTmTimer(TObject* Sender);
  virtual void InitData() {}
  // The text (a message code or plain text) localised into the status
  // line; "" clears it.
  void ShowStatus(const QVString& text);
};

// How a command opens its window: created with the application as owner
// (and the further constructor arguments), shown modally, freed when it
// closes, also when showing it fails. The result of ShowModal.
template <class T, class... Args>
int ShowModalForm(Args&&... args) {
  std::unique_ptr<T, void (*)(T*)> form(Create<T>(Application, std::forward<Args>(args)...), [](T* f) { f->Free(); });
  return form->ShowModal();
}
