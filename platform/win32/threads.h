// Stand-in for the kernel32 thread identity call GetCurrentThreadId.
//
// Answers the calling thread's 32-bit id: the same value for every call on
// one thread, different values on threads that run at the same time. No state
// of its own, so there is nothing to reset.
#pragma once

#include "platform/win32/win_types.h"

DWORD GetCurrentThreadId();
