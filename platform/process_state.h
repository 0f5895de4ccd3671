// Process-wide state and its reset.
//
// Every unit that keeps process-wide state (the desktop, the registry, the
// table of libraries, the clock, the module's global objects, the binding
// tables) registers a reset here once, from a static initialiser. Tests call
// ResetProcessState() before each test so that every test starts from the
// state of a freshly loaded process. Resets run in registration order.
#pragma once

namespace kst {

using ResetFn = void (*)();

// Registers a reset; returns true so it can initialise a static flag.
bool RegisterReset(const char* name, ResetFn fn);

// Runs every registered reset.
void ResetProcessState();

}  // namespace kst
