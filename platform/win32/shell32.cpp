/*
 * Forwards ShellExecuteA to the installed screen as a ShellCallRequest. Null texts stay absent, a
 * null file becomes "", and the screen's answer is returned cast to an HINSTANCE.
 */
#include "platform/win32/shell32.h"

#include <optional>
#include <string>

#include "platform/win32/screen.h"

namespace {

std::optional<std::string> Text(LPCSTR text) { return text ? std::optional<std::string>(text) : std::nullopt; }

}  // namespace

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show) {
  const kst::win32::ShellCallRequest call{owner, Text(verb), file ? file : "", Text(parameters), Text(directory), show};
  return reinterpret_cast<HINSTANCE>(kst::win32::CurrentScreen().ShellExecute(call));
}
