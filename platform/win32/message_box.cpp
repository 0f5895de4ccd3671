/*
 * Passes MessageBoxA's arguments to the current screen; a null text becomes empty.
 */
#include "platform/win32/message_box.h"

#include "platform/win32/screen.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  return kst::win32::CurrentScreen().MessageBox({owner, text ? text : "", caption ? caption : "Error", flags});
}
