/*
 * Shows the module's message boxes through Application, localising texts and captions with the
 * message-text functions before each box.
 */
#include "host/common_message_box.h"

#include "host/common_message_text.h"
#include "platform/vcl/application.h"

namespace Common {
namespace {

// These are Win32 MessageBox flags: 64 is MB_ICONINFORMATION and 16 is MB_ICONERROR. 35 is
// MB_YESNOCANCEL plus MB_ICONQUESTION, 36 is MB_YESNO plus MB_ICONQUESTION, and 0x100 is
// MB_DEFBUTTON2.
constexpr int kInformation = 64;
constexpr int kError = 16;
constexpr int kYesNoCancel = 35;
constexpr int kYesNo = 36;
constexpr int kSecondDefault = 0x100;

}  // namespace

// The parameters are taken by value so the caption can be replaced by its localised text in place.
int ShowMessageBox(QVString text, QVString caption, int flags) {
  caption = GetMessageText(caption, true);
  return Application->MessageBox(text.c_str(), caption.c_str(), flags);
}

void ShowInfoBox(const QVString& text, const QVString& caption) {
  ShowMessageBox(GetMessageText(text, true), caption, kInformation);
}

void ShowErrorBox(const QVString& text, const QVString& caption) {
  QVString shown = text;
  // A text shorter than two bytes compares unequal, so it is never converted.
  if (shown.compare(0, 2, "NC") == 0) shown = ConvertBig5ToGB(shown);
  shown = GetMessageText(shown, false);
  Application->MessageBox(shown.c_str(), caption.c_str(), kError);
}

int AskYesNoCancel(const QVString& text) { return ShowMessageBox(GetMessageText(text, true), "QVFR003", kYesNoCancel); }

int AskYesNo(const QVString& text, bool keepByDefault) {
  return ShowMessageBox(GetMessageText(text, true), "QVFR003", keepByDefault ? kYesNo | kSecondDefault : kYesNo);
}

}  // namespace Common
