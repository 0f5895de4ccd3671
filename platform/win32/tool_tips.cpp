/*
 * Each tooltip window is a handle from the shared window table paired with a TipState kept here by
 * handle. CreateWindowExA makes both, and SendMessageA reaches TipProc, which updates that state.
 * DestroyWindow removes both, and State and LiveTips let tests read what the messages left behind.
 * The reset clears only this map, while the window table has a reset of its own.
 */
#include "platform/win32/tool_tips.h"

#include <cstring>
#include <map>

#include "platform/process_state.h"
#include "platform/win32/window_messages.h"

namespace {

std::map<HWND, kst::tooltips::TipState>& Tips() {
  static std::map<HWND, kst::tooltips::TipState> tips;
  return tips;
}

const bool registered = kst::RegisterReset("tooltips", [] { Tips().clear(); });

LRESULT TipProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto it = Tips().find(window);
  // A handle with no tip state gets 0 and changes nothing.
  if (it == Tips().end()) return 0;
  kst::tooltips::TipState& tip = it->second;
  // This reading of lparam is used only by TTM_ADDTOOLA; the other messages take lparam as a
  // number or as a string.
  const auto* tool = reinterpret_cast<const TOOLINFOA*>(lparam);
  switch (message) {
    case TTM_SETMAXTIPWIDTH: {
      const int previous = tip.max_width;
      // The new width comes from lparam, and the previous width is returned, so the first call
      // returns 0.
      tip.max_width = static_cast<int>(lparam);
      return previous;
    }
    case TTM_ADDTOOLA:
      // The record must at least cover cbSize and uFlags, which is 8 bytes. A null text still adds
      // the tool, with empty text.
      if (tool == nullptr || tool->cbSize < sizeof(UINT) * 2) return FALSE;
      tip.tool_text = tool->lpszText != nullptr ? std::string(tool->lpszText) : std::string();
      tip.tool_flags = tool->uFlags;
      return TRUE;
    case TTM_DELTOOLA:
      tip.tool_text.reset();
      tip.active = false;
      return 0;
    case TTM_SETTITLEA:
      tip.icon = static_cast<int>(wparam);
      tip.title = lparam != 0 ? std::string(reinterpret_cast<const char*>(lparam)) : std::string();
      return TRUE;
    case TTM_SETTIPBKCOLOR:
      tip.back_colour = static_cast<DWORD>(wparam);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      tip.text_colour = static_cast<DWORD>(wparam);
      return 0;
    case TTM_TRACKPOSITION:
      // Each half is sign-extended. For example, 0x00C80064 gives x 100 and y 200, and a low half
      // of 0xFFFF gives x -1.
      tip.x = static_cast<std::int16_t>(lparam & 0xFFFF);
      tip.y = static_cast<std::int16_t>((lparam >> 16) & 0xFFFF);
      return 0;
    case TTM_TRACKACTIVATE:
      // Only an added tool can be shown.
      tip.active = wparam != 0 && tip.tool_text.has_value();
      return 0;
    default:
      return 0;
  }
}

}  // namespace

HWND CreateWindowExA(DWORD, LPCSTR class_name, LPCSTR, DWORD style, int, int, int, int, HWND, void*, HINSTANCE,
                     LPVOID) {
  if (class_name == nullptr || std::strcmp(class_name, "tooltips_class32") != 0) return nullptr;
  HWND window = kst::windows::Create(TipProc);
  kst::tooltips::TipState state;
  state.style = style;
  Tips()[window] = state;
  return window;
}

BOOL DestroyWindow(HWND window) {
  // Only handles in the tooltip map are destroyed; any other handle gives FALSE and stays in the
  // window table.
  if (Tips().erase(window) == 0) return FALSE;
  kst::windows::Destroy(window);
  return TRUE;
}

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(0x10010)); }

namespace kst::tooltips {

std::optional<TipState> State(HWND window) {
  auto it = Tips().find(window);
  if (it == Tips().end()) return std::nullopt;
  return it->second;
}

int LiveTips() { return static_cast<int>(Tips().size()); }

}  // namespace kst::tooltips
