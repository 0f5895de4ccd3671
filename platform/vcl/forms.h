// Stand-in for the class library's forms (TCustomForm, TForm), frames
// (TFrame) and the screen (TScreen), headless.
//
// Construction, as on the home platform, in this order:
//   1. the designed components: the design handed to the constructor builds
//      them, owned by the form (the home platform reads them from the form's
//      resource before the constructor body of any derived class runs; a
//      derived class picks its members up with Designed<T>("name"));
//   2. the constructors of the derived classes, base first;
//   3. AfterConstruction: DoCreate, which runs OnCreate. Make forms with
//      Create<T>(...) so this runs. An exception that leaves it does not end
//      the form: it goes to HandleCreateException (by default the
//      application's exception handling) and the form stays, with whatever
//      it had when the exception came.
// Free() runs DoDestroy (OnDestroy) before any destructor.
//
// DoCreate, DoShow and DoDestroy are where a class of forms does its own
// work on create, show and destroy, as the home class library has them: an
// override does its work and calls the inherited one, which runs the event.
// So a form class keeps its work whatever handler a window assigns to the
// event slots, which are the window's own.
//
// Show makes the form visible and runs DoShow (OnShow). ShowModal (EInvalidOperation
// on a form already visible) shows it and runs the modal loop: the desktop
// the class library runs on drives the form until ModalResult is not mrNone
// (the headless desktop installs its loop when the platform is loaded,
// kst::vcl::InstallModalLoop below); then CloseModal runs OnClose with
// caHide, and caNone there sets ModalResult back to mrNone and the loop goes
// on. A loop that returns with the form still open (or no loop at all)
// leaves nobody to close it: it ends as its close box ends it, mrCancel,
// and an OnClose that refuses is overruled. ShowModal hides the form
// and returns ModalResult. Close on a modal form sets ModalResult to
// mrCancel; on a form shown without a loop it runs OnClose (caHide) and hides
// it unless the action is caNone (caFree hides it too; the opener frees it).
// Loops nest: a form opened from an event of another runs its own loop.
//
// PressKey is a key typed on the form: with KeyPreview, OnKeyPress of the
// form first; a key still not 0 goes to the focused control (an edit appends
// it, Enter clicks the Default button, Esc the Cancel button).
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/vcl/exceptions.h"
#include "platform/vcl/notify_event.h"
#include "platform/vcl/win_control.h"
#include "platform/win32/win_types.h"

// Modal results: the ids of the buttons that end a loop.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };

class TCustomForm : public TWinControl {
  KST_VCL_CLASS(TCustomForm)

  // Builds the designed components of a form.
  using TDesign = std::function<void(TCustomForm& form)>;

  explicit TCustomForm(TComponent* AOwner, const TDesign& design = {});
  ~TCustomForm() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The designed component of that name, as T; EComponentError when there is
  // none or it is of another class.
  template <class T>
  T* Designed(const std::string& name) const {
    T* found = dynamic_cast<T*>(FindComponent(name));
    if (found == nullptr) throw EComponentError("The form has no designed " + name);
    return found;
  }

  void Show();
  int ShowModal();
  void Close();
  // Ends one turn of the modal loop (see the header); the loop calls it.
  void CloseModal();
  // Closes a form whose loop nobody drives any more as its close box does:
  // mrCancel, an OnClose that refuses overruled. ShowModal does it when its
  // loop returns with the form still open.
  void CloseAsCancelled();
  bool Modal() const { return modal_; }
  void PressKey(char key);

  TWinControl* ActiveControl() const { return active_; }
  void SetActiveControl(TWinControl* control);

  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int width);
  void SetClientHeight(int height);

  // A handle of the desktop's window, owner of the form's dialogs.
  HWND Handle() const { return reinterpret_cast<HWND>(const_cast<TCustomForm*>(this)); }

  int ModalResult = mrNone;
  TFormBorderStyle BorderStyle = bsSizeable;
  TPosition Position = poDesigned;
  bool KeyPreview = false;
  std::string HelpFile;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TCloseEvent OnClose;
  TNotifyEvent OnDestroy;
  TKeyPressEvent OnKeyPress;

 protected:
  virtual void DoCreate();
  virtual void DoShow();
  virtual void DoDestroy();
  // An exception left DoCreate. The base hands it to the application's
  // exception handling (Application->HandleException).
  virtual void HandleCreateException(const std::exception& error);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TWinControl;
  void FocusControl(TWinControl* control);
  // OnClose's answer; a handler that throws is shown and keeps the form.
  TCloseAction AskClose();

  TWinControl* active_ = nullptr;
  bool modal_ = false;
};

class TForm : public TCustomForm {
  KST_VCL_CLASS(TForm)
  using TCustomForm::TCustomForm;
};

// A frame: a panel of designed controls placed on a form; not a form.
class TFrame : public TWinControl {
  KST_VCL_CLASS(TFrame)
  explicit TFrame(TComponent* AOwner) : TWinControl(AOwner) {}
};

// The form a control is on: the top of its parent chain when that is a form
// (a form embedded in another's panel is on the outer one); null otherwise.
TCustomForm* GetParentForm(const TControl* control);

class TScreen : public TComponent {
  KST_VCL_CLASS(TScreen)
  TScreen() : TComponent(nullptr) {}

  // The whole virtual desktop: a monitor left of or above the main one
  // makes its left or top negative.
  int DesktopLeft = 0;
  int DesktopTop = 0;
  int DesktopWidth = 1280;
  int DesktopHeight = 1024;
};

extern TScreen* Screen;

namespace kst::vcl {

// The modal loop of the desktop: called by ShowModal after OnShow, it drives
// the form until its ModalResult is not mrNone, or until nobody is left to
// drive it. Null puts back none.
using ModalLoop = void (*)(TCustomForm& form);
void InstallModalLoop(ModalLoop loop);

}  // namespace kst::vcl
