#include "platform/win32/window_messages.h"

#include <cstdint>
#include <map>

#include "platform/process_state.h"

namespace kst::windows {
namespace {

struct Windows {
  std::map<std::uintptr_t, WindowProc> procs;
};

Windows& State() {
  static Windows windows;
  return windows;
}

// Handle values keep counting across resets so a handle from an earlier test
// can never name a window of a later one.
std::uintptr_t next_handle = 0x10010;

const bool registered = RegisterReset("windows", [] { State() = Windows{}; });

std::uintptr_t Id(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

}  // namespace

HWND Create(WindowProc proc) {
  std::uintptr_t id = next_handle;
  next_handle += 0x10;
  State().procs[id] = std::move(proc);
  return reinterpret_cast<HWND>(id);
}

void Destroy(HWND window) { State().procs.erase(Id(window)); }

}  // namespace kst::windows

LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto& procs = kst::windows::State().procs;
  auto it = procs.find(kst::windows::Id(window));
  if (it == procs.end() || !it->second) return 0;
  // A copy, so the procedure may destroy its own window while it runs.
  kst::windows::WindowProc proc = it->second;
  return proc(window, message, wparam, lparam);
}

BOOL IsWindow(HWND window) { return kst::windows::State().procs.count(kst::windows::Id(window)) ? TRUE : FALSE; }
