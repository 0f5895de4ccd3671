// Stand-in for user32's tooltip windows (class "tooltips_class32") and the
// few window calls around them: CreateWindowExA, DestroyWindow and
// GetDesktopWindow.
//
// Only the tooltip class can be created. Its window answers SendMessageA
// with the tooltip messages the balloon hint uses and keeps what they set,
// so tests can read whether a balloon is up, with which text, title, icon
// and position:
//   TTM_SETMAXTIPWIDTH  the wrapping width
//   TTM_ADDTOOLA        adds the tool (hwnd, uId), copying its text
//   TTM_DELTOOLA        removes the tool
//   TTM_SETTITLEA       icon (wparam) and title (lparam)
//   TTM_SETTIPBKCOLOR / TTM_SETTIPTEXTCOLOR
//   TTM_TRACKPOSITION   x in the low 16 bits of lparam, y in the high 16
//   TTM_TRACKACTIVATE   wparam true shows the tracked tool, false hides it
// Any other class gives a null window. The reset destroys every window.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/win_types.h"

inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr DWORD TTS_NOPREFIX = 0x02;
inline constexpr DWORD TTS_BALLOON = 0x40;
inline constexpr DWORD TTS_CLOSE = 0x80;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

inline constexpr UINT TTM_ACTIVATE = 0x0401;
inline constexpr UINT TTM_ADDTOOLA = 0x0404;
inline constexpr UINT TTM_DELTOOLA = 0x0405;
inline constexpr UINT TTM_TRACKACTIVATE = 0x0411;
inline constexpr UINT TTM_TRACKPOSITION = 0x0412;
inline constexpr UINT TTM_SETTIPBKCOLOR = 0x0413;
inline constexpr UINT TTM_SETTIPTEXTCOLOR = 0x0414;
inline constexpr UINT TTM_SETMAXTIPWIDTH = 0x0418;
inline constexpr UINT TTM_SETTITLEA = 0x0420;

inline constexpr UINT TTF_IDISHWND = 0x01;
inline constexpr UINT TTF_TRACK = 0x20;
inline constexpr int TTI_NONE = 0;
inline constexpr int TTI_INFO = 1;
inline constexpr int TTI_WARNING = 2;
inline constexpr int TTI_ERROR = 3;

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

// The tool of a tooltip window: 48 bytes on the home platform.
struct TOOLINFOA {
  UINT cbSize = 0;
  UINT uFlags = 0;
  HWND hwnd = nullptr;
  UINT uId = 0;
  RECT rect;
  HINSTANCE hinst = nullptr;
  LPSTR lpszText = nullptr;
  LPARAM lParam = 0;
  void* lpReserved = nullptr;
};

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, void* menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
// The desktop's own window: a constant handle, never a tooltip.
HWND GetDesktopWindow();

namespace kst::tooltips {

struct TipState {
  DWORD style = 0;
  int max_width = 0;
  std::optional<std::string> tool_text;  // the tool's text while a tool is added
  UINT tool_flags = 0;
  int icon = 0;
  std::string title;
  DWORD back_colour = 0;
  DWORD text_colour = 0;
  int x = 0;
  int y = 0;
  bool active = false;
};

// The state of a tooltip window; nullopt when the handle is not a live one.
std::optional<TipState> State(HWND window);
// Tooltip windows created and not yet destroyed.
int LiveTips();

}  // namespace kst::tooltips
