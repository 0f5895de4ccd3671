#include "platform/win32/shell32.h"

#include <optional>
#include <string>

#include "platform/desktop/desktop.h"

namespace {

std::optional<std::string> Text(LPCSTR text) { return text ? std::optional<std::string>(text) : std::nullopt; }

}  // namespace

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show) {
  kst::desktop::ShellCallShown call;
  call.owner = owner;
  call.verb = Text(verb);
  call.file = file ? file : "";
  call.parameters = Text(parameters);
  call.directory = Text(directory);
  call.show = show;
  return reinterpret_cast<HINSTANCE>(kst::desktop::ShellExecute(std::move(call)).result);
}
