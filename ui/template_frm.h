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

  void InitTmTimer(TObject* Sender);
  virtual void InitData() {}
  // The text (a message code or plain text) localised into the status
  // line; "" clears it.
  void ShowStatus(const QVString& text);

 protected:
  // The base form's work and the window's OnShow, then InitTm starts.
  void DoShow() override;
};

// The status line shows the text (a message code or plain text) while the
// work of a scope lasts and is cleared however it ends; clearing localises
// nothing, so it cannot throw from the destructor.
class ScopedStatus {
 public:
  ScopedStatus(TTemplateFrm& form, const QVString& text) : form_(form) { form_.ShowStatus(text); }
  ~ScopedStatus() { form_.StatusBar->SetSimpleText(""); }
  ScopedStatus(const ScopedStatus&) = delete;
  ScopedStatus& operator=(const ScopedStatus&) = delete;

 private:
  TTemplateFrm& form_;
};

// A form made with Create<T> and freed (Free: OnDestroy first) when the
// holder goes, on every path.
template <class T>
using FormHolder = std::unique_ptr<T, void (*)(T*)>;

// A window or dialog with its owner (a command's window: Application; a
// child dialog: the window that opens it) and the further constructor
// arguments. The caller shows it, reads what it needs after ShowModal, and
// the holder frees it:
//   auto dialog = MakeForm<TRecvInfoQryFrm>(this, type, code);
//   dialog->ShowModal();
//   chosen = dialog->chosen;
template <class T, class... Args>
FormHolder<T> MakeForm(TComponent* owner, Args&&... args) {
  return FormHolder<T>(Create<T>(owner, std::forward<Args>(args)...), [](T* form) { form->Free(); });
}

// How a command opens its window: owned by the application, shown modally,
// freed when it closes, also when showing it fails. The result of
// ShowModal. A window that may refuse to open before it is shown is made
// with MakeForm and shown only when it agrees.
template <class T, class... Args>
int ShowModalForm(Args&&... args) {
  return MakeForm<T>(Application, std::forward<Args>(args)...)->ShowModal();
}
