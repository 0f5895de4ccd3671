// Stand-in for the HTML Help viewer's entry HtmlHelpA (hhctrl.ocx, ordinal
// 14): opens a compiled help file at a topic ("file.chm::/HTML/page.htm").
// Nothing is shown here: every call is recorded, and the viewer answers no
// window. The reset forgets the calls.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/win_types.h"

inline constexpr UINT HH_DISPLAY_TOPIC = 0;

HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command, std::uintptr_t data);

namespace kst::help {

struct HelpCall {
  HWND caller = nullptr;
  std::string file;
  UINT command = 0;
  std::uintptr_t data = 0;
};

const std::vector<HelpCall>& Calls();

}  // namespace kst::help
