// Stand-in for the class library's application object (TApplication and its
// global `Application`), with what the module uses of it: the application
// message box and the handle that owns the module's windows.
//
// TApplication::MessageBox shows a system message box (MessageBoxA, answered
// by the headless desktop) with the application's handle as owner, and
// returns the button's id (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7 ...). Text and
// caption are passed as the bytes given; a null caption is the desktop's
// "Error". `Application` exists for the life of the process; the reset sets
// its handle back to null.
//
// It is the component that owns the module's windows: a window created with
// `Application` as owner is deleted by its opener; one left over goes with
// the reset (and at the end of the process).
//
// Exceptions of event handlers: an exception that leaves an event handler
// (a control's event, a timer, a form's create, close or destroy) stops
// there, as in the home class library's message loop, and goes to
// HandleException with the component whose event it was and the event's
// name. EAbort goes no further: it is silent. Any other goes to OnException
// when a handler is assigned (the program installs its own: it logs and
// shows), else to ShowException. The event that failed is FailedEvent()
// while OnException runs. An exception that leaves OnException itself is
// shown by ShowException.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/vcl/component.h"
#include "platform/vcl/notify_event.h"
#include "platform/win32/win_types.h"

class TApplication : public TComponent {
  KST_VCL_CLASS(TApplication)

  TApplication() : TComponent(nullptr) {}

  int MessageBox(const char* Text, const char* Caption, int Flags = 0);

  // The application's exception box: the message in a box with the title as
  // caption, a stop icon and OK.
  void ShowException(const std::string& message);

  // Runs the event handler of `sender` as the message loop does: what it
  // throws goes to HandleException ("Unknown exception in " + event for
  // anything that is no std::exception) and no further. True when it
  // returned normally. `event` names it: "OnClick", "btQuery.OnClick" ...
  bool RunHandler(const std::function<void()>& handler, TObject* sender, const std::string& event);
  bool RunHandler(const std::function<void()>& handler, const std::string& event) {
    return RunHandler(handler, nullptr, event);
  }
  void HandleException(TObject* sender, const std::exception& error, const std::string& event);
  // The event whose exception OnException is handling; "" otherwise.
  const std::string& FailedEvent() const { return failed_event_; }

  TClosure<TObject*, const std::exception&> OnException;

  std::string Title = "Quovan";

  // The window that owns the application's boxes and forms (null: none).
  HWND Handle = nullptr;

 private:
  std::string failed_event_;
};

extern TApplication* Application;
