/*
 * Thin wrappers over the system message box. ShowLastError adds the system's text for the last
 * error code, which it reads first.
 */
#include "core/utility_message_box.h"

#include "platform/win32/last_error.h"
#include "platform/win32/message_box.h"

namespace Utility {

int ShowMessage(const std::string& text, HWND owner, const std::string& caption) {
  return MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK);
}

int ShowErrorBox(const std::string& text, HWND owner, const std::string& caption) {
  return MessageBoxA(owner, text.c_str(), caption.c_str(), MB_ICONERROR);
}

void ShowLastError(const std::string& text) {
  // Read before any other call can overwrite the thread's last error.
  const DWORD code = GetLastError();
  char* system_text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in system_text,
  // hence the cast of that variable's address. LocalFree below releases it.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&system_text), 0, nullptr);
  // A code the system has no text for leaves the buffer null: show the
  // caller's text alone.
  std::string message = text;
  if (system_text) message += system_text;
  MessageBoxA(nullptr, message.c_str(), "Error", MB_ICONERROR);
  if (system_text) LocalFree(system_text);
}

}  // namespace Utility
