// Common: the module's four message boxes, shown through the class
// library's application object (TApplication::MessageBox, answered by the
// desktop). Results are the button ids: 6 Yes, 7 No, 2 Cancel.
//
//   ShowInfoBox     text localised (flag 1), caption localised,   flags 64
//   ShowErrorBox    text localised (flag 0), caption unchanged,   flags 16;
//                   a text beginning "NC" (from the bank's host) is first
//                   turned from Big5 into GB under code page 950
//   AskYesNoCancel  text localised, caption the message "QVFR003", flags 35
//   AskYesNo        text localised, caption the message "QVFR003", flags 36
// ShowMessageBox shows the text as given and localises only the caption.
// A conversion that loses a non-empty text shows the text unconverted, so a
// box is never empty. The language library's own faults throw TException
// (see host/common_message_text.h); the boxes do not catch them.
#pragma once

#include <string>

#include "core/qv_types.h"

namespace Common {

int ShowMessageBox(QVString text, QVString caption, int flags);
void ShowInfoBox(const QVString& text, const QVString& caption);
void ShowErrorBox(const QVString& text, const QVString& caption);
int AskYesNoCancel(const QVString& text);
// `keepByDefault`: No is the default button (MB_DEFBUTTON2), for a question
// whose Yes loses the user's work.
int AskYesNo(const QVString& text, bool keepByDefault = false);

}  // namespace Common
