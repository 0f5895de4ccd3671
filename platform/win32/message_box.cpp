#include "platform/win32/message_box.h"

#include "platform/desktop/desktop.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  kst::desktop::MessageBoxShown box;
  box.owner = owner;
  box.text = text ? text : "";
  box.caption = caption ? caption : "Error";
  box.flags = flags;
  return kst::desktop::ShowMessageBox(std::move(box)).result;
}
