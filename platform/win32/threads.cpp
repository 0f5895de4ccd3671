#include "platform/win32/threads.h"

#include <unistd.h>

// The kernel's thread id is unique among live threads, like the home
// platform's, and fits the 32-bit DWORD.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }
