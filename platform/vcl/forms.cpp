#include "platform/vcl/forms.h"

#include <exception>
#include <stdexcept>

#include "platform/process_state.h"
#include "platform/vcl/application.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/custom_edit.h"

KST_VCL_CLASS_INFO(TCustomForm, TWinControl)
KST_VCL_CLASS_INFO(TForm, TCustomForm)
KST_VCL_CLASS_INFO(TFrame, TWinControl)
KST_VCL_CLASS_INFO(TScreen, TComponent)

namespace {

// The frame of a form with a border: its client area is this much smaller.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 27;

TScreen the_screen;
const bool registered = kst::RegisterReset("vcl screen", [] {
  the_screen.DesktopLeft = 0;
  the_screen.DesktopTop = 0;
  the_screen.DesktopWidth = 1280;
  the_screen.DesktopHeight = 1024;
});

// The first button inside the control (depth first) for which pick holds.
TButton* FindButton(TWinControl& in, bool (*pick)(const TButton&)) {
  for (int i = 0; i < in.ControlCount(); ++i) {
    TControl* c = in.Controls(i);
    if (auto* button = dynamic_cast<TButton*>(c); button && pick(*button) && button->Visible() && button->Enabled())
      return button;
    if (auto* win = dynamic_cast<TWinControl*>(c))
      if (TButton* found = FindButton(*win, pick)) return found;
  }
  return nullptr;
}

constinit kst::vcl::ModalLoop modal_loop = nullptr;

}  // namespace

namespace kst::vcl {
void InstallModalLoop(ModalLoop loop) { modal_loop = loop; }
}  // namespace kst::vcl

TScreen* Screen = &the_screen;

TCustomForm::TCustomForm(TComponent* AOwner, const TDesign& design) : TWinControl(AOwner) {
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
  if (design) design(*this);
}

TCustomForm::~TCustomForm() = default;

void TCustomForm::AfterConstruction() {
  // The home platform's forms catch what leaves OnCreate and hand it to the
  // application: the form is made all the same.
  try {
    DoCreate();
  } catch (const std::exception& e) {
    HandleCreateException(e);
  } catch (...) {
    HandleCreateException(std::runtime_error("Unknown exception in OnCreate"));
  }
}

void TCustomForm::BeforeDestruction() {
  // A form may be freed by its owner's destructor, which cannot let an
  // exception pass: what leaves OnDestroy is shown and goes no further.
  Application->RunHandler([this] { DoDestroy(); }, this, "OnDestroy");
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

void TCustomForm::HandleCreateException(const std::exception& error) {
  Application->HandleException(this, error, "OnCreate");
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == active_) active_ = nullptr;
}

void TCustomForm::FocusControl(TWinControl* control) {
  if (control == active_) return;
  TWinControl* previous = active_;
  if (previous != nullptr) previous->RemoveFreeNotification(this);
  active_ = control;
  if (control != nullptr) control->FreeNotification(this);
  if (previous != nullptr) previous->DoExit();
  // An OnExit that moved the focus elsewhere wins.
  if (control != nullptr && active_ == control) control->DoEnter();
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control != nullptr && !control->CanFocus())
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FocusControl(control);
}

void TCustomForm::Show() {
  const bool was_visible = Visible();
  SetVisible(true);
  if (!was_visible) DoShow();
}

int TCustomForm::ShowModal() {
  if (Visible() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
  modal_ = true;
  ModalResult = mrNone;
  try {
    Show();
    if (modal_loop) modal_loop(*this);
    // A loop that returns with the form still open leaves nobody to close
    // it: it ends as its close box ends it, and an OnClose that refuses is
    // overruled.
    if (ModalResult == mrNone) CloseAsCancelled();
  } catch (...) {
    modal_ = false;
    SetVisible(false);
    throw;
  }
  modal_ = false;
  SetVisible(false);
  return ModalResult;
}

void TCustomForm::CloseAsCancelled() {
  ModalResult = mrCancel;
  CloseModal();
  if (ModalResult == mrNone) ModalResult = mrCancel;
}

TCloseAction TCustomForm::AskClose() {
  TCloseAction action = caHide;
  if (OnClose && !Application->RunHandler([this, &action] { OnClose(this, action); }, this, "OnClose")) action = caNone;
  return action;
}

void TCustomForm::CloseModal() {
  if (AskClose() == caNone) ModalResult = mrNone;
}

void TCustomForm::Close() {
  if (modal_) {
    ModalResult = mrCancel;
    return;
  }
  if (AskClose() != caNone) SetVisible(false);
}

void TCustomForm::PressKey(char key) {
  if (KeyPreview && OnKeyPress) OnKeyPress(this, key);
  if (key == 0) return;
  // Enter on a focused button presses that button, as on the home platform;
  // elsewhere it presses the form's default button.
  if (auto* focused = dynamic_cast<TButton*>(active_); key == '\r' && focused != nullptr && focused->CanFocus()) {
    focused->UserClick();
    return;
  }
  if (key == '\r' || key == '\x1b') {
    TButton* button = FindButton(*this, key == '\r' ? +[](const TButton& b) { return b.Default; }
                                                    : +[](const TButton& b) { return b.Cancel; });
    if (button != nullptr) button->UserClick();
    return;
  }
  if (auto* edit = dynamic_cast<TCustomEdit*>(active_)) edit->UserType(edit->Text() + key);
}

int TCustomForm::ClientWidth() const { return BorderStyle == bsNone ? Width() : Width() - kFrameWidth; }
int TCustomForm::ClientHeight() const { return BorderStyle == bsNone ? Height() : Height() - kFrameHeight; }
void TCustomForm::SetClientWidth(int width) { SetWidth(BorderStyle == bsNone ? width : width + kFrameWidth); }
void TCustomForm::SetClientHeight(int height) { SetHeight(BorderStyle == bsNone ? height : height + kFrameHeight); }

TCustomForm* GetParentForm(const TControl* control) {
  if (control == nullptr) return nullptr;
  // The top of the parent chain: a form embedded in a window's panel belongs
  // to that window.
  while (control->Parent() != nullptr) control = control->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}
