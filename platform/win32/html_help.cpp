/*
 * Records each HtmlHelpA call (caller window, file text or empty for null, command, data) in a
 * process-wide list that Calls() reads and the reset empties; no window is ever returned.
 */
#include "platform/win32/html_help.h"

#include "platform/process_state.h"

namespace {

std::vector<kst::help::HelpCall>& Record() {
  static std::vector<kst::help::HelpCall> calls;
  return calls;
}

const bool registered = kst::RegisterReset("html help", [] { Record().clear(); });

}  // namespace

HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command, std::uintptr_t data) {
  Record().push_back({caller, file != nullptr ? std::string(file) : std::string(), command, data});
  return nullptr;
}

namespace kst::help {

const std::vector<HelpCall>& Calls() { return Record(); }

}  // namespace kst::help
