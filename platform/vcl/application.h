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
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/component.h"
#include "platform/win32/win_types.h"

class TApplication : public TComponent {
  KST_VCL_CLASS(TApplication)

  TApplication() : TComponent(nullptr) {}

  int MessageBox(const char* Text, const char* Caption, int Flags = 0);

  // The application's exception box: the message in a box with the title as
  // caption, a stop icon and OK.
  void ShowException(const std::string& message);

  // Runs an event handler as the message loop does: what it throws is shown
  // by ShowException ("Unknown exception in " + event for anything that is
  // no std::exception) and goes no further. True when it returned normally.
  bool RunHandler(const std::function<void()>& handler, const std::string& event);

  std::string Title = "Quovan";

  // The window that owns the application's boxes and forms (null: none).
  HWND Handle = nullptr;
};

extern TApplication* Application;
