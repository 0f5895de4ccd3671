// Stand-in for the user32 window-message call SendMessageA and for the
// windows that answer it.
//
// There are no real windows: a window handle names a window procedure that
// someone installed with kst::windows::Create (the host's main window is one,
// played by the test or the host shell). SendMessageA calls that procedure
// synchronously on the caller's thread and returns its result; a handle that
// names no window (null, destroyed, never created) gets 0 and nothing runs.
// Handles are never reused within a process run, so a stale handle stays
// dead. The reset destroys every window.
#pragma once

#include <functional>

#include "platform/win32/win_types.h"

LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
BOOL IsWindow(HWND window);

#ifndef WM_USER
#define WM_USER 0x0400
#endif

namespace kst::windows {

using WindowProc = std::function<LRESULT(HWND window, UINT message, WPARAM wparam, LPARAM lparam)>;

// A new window answered by the procedure.
HWND Create(WindowProc proc);

// The window stops answering; a procedure may destroy its own window.
void Destroy(HWND window);

}  // namespace kst::windows
