// InitDll: the module's start-up and shut-down, the only place where the five
// global objects are made and deleted.
//
//   g_VUDivod      TVUDivod, the cryptography wrapper      (host/vu_divod.h)
//   g_REVav        TQVCom, the communication wrapper       (comm/qv_com.h)
//   g_SysInfo      SysInfo, user and company, exported     (host/sys_info.h)
//   g_SysProperty  TSysProperty, the parameter tables      (host/sys_property.h)
//   g_Finance      TFinance, the finance wrapper           (host/finance.h)
//
// They are null from the load of the library to the first InitModule, and
// live from an InitModule to the next one or to the detach. InitModule binds
// the SDK and language libraries, reaches the host services library through
// the handle the host gives (KV::Instance: made once, reused for the life of
// the process), reads the application name and the six library handles the
// host published, and then makes the wrappers; each pointer is set as soon as
// its object exists.
//
// Failure: the first failing step stops start-up; its text (a message code,
// a library's error text, or a binding text) is shown in an error box with an
// empty caption, localised when the language library is bound and shown as it
// is otherwise, and InitModule answers -1. Nothing escapes InitModule. The
// objects made before the failure stay until the next InitModule or the
// detach; IsStarted() stays false until a start-up has run to its end.
//
// Detach deletes the globals (Finance, REVav, SysInfo, SysProperty, VUDivod)
// and releases the SDK and language libraries; the host's own libraries and
// the host services object stay.
#pragma once

#include <string>

#include "platform/win32/win_types.h"

namespace InitDll {

// Reasons of the library's entry function.
inline constexpr DWORD kProcessDetach = 0;
inline constexpr DWORD kProcessAttach = 1;
inline constexpr DWORD kThreadAttach = 2;
inline constexpr DWORD kThreadDetach = 3;

// 1 (attach): ClearGlobals; 0 (detach): Finalize; 2, 3: nothing. Always 1.
int HandleDllReason(HINSTANCE instance, DWORD reason);

void ClearGlobals();
// Deletes the globals in the order above, each pointer set to null after.
void DeleteGlobals();
void Finalize();

// 0 on success, -1 after showing the failure.
int InitModule(HMODULE kvHandle);

// Shows a failure's text in an error box with an empty caption: localised
// through the language library when it is bound, else exactly as given (the
// library may be what failed). Never throws.
void ShowError(const std::string& text);

// True once a start-up has run to its end, until the next start-up begins or
// the detach; GetConfig and CallFunc act only then.
bool IsStarted();

}  // namespace InitDll
