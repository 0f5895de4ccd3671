// Process-wide state and its reset.
//
// Every unit that keeps process-wide state (the desktop, the registry, the
// table of libraries, the clock, the module's global objects, the binding
// tables) registers a reset here once, from a static initialiser; each piece
// of state has one owner, the unit that keeps it, and only that unit resets
// it. Tests call ResetProcessState() before each test so that every test
// starts from the state of a freshly loaded process.
//
// Resets run in the reverse order of their registration: what registered
// last is reset first. A unit registers after the units it builds on (the
// platform before the module, which is loaded later), so the module's
// objects are reset while the libraries, the registry and the desktop they
// refer to are still as they were.
#pragma once

namespace kst {

using ResetFn = void (*)();

// Registers a reset; returns true so it can initialise a static flag.
bool RegisterReset(const char* name, ResetFn fn);

// Forgets every reset whose function lies in the loaded library (or the
// program) that holds `address`. A library calls it from its unload hook, so
// no reset points into it once it is gone. Returns how many were forgotten.
int UnregisterResetsOf(const void* address);

// Runs every registered reset, the last registered first.
void ResetProcessState();

}  // namespace kst
