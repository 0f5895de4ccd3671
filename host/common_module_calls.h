// Common: the calls into the client's shared "Common" module — its date and
// hour picker, the description and the limits of a business mode, and its
// password prompt — through SysCommand::CallModule("Common", command, ...).
//
// Each call sends one record: "[data]" CR LF, then "key=value" pairs joined
// by " ;" in the order below, nothing after the last pair:
//   "2" ShowBusModInfo   BUSCOD, BUSMOD, MODALS          reply ignored
//   "3" ShowBusModLimit  BUSCOD, BUSMOD                  reply ignored
//   "4" CallDatePicker   DateTime, Date ("true"/"false") reply returned
//   "5" InputPassword    Caption, NeedCheck              reply returned
// A value holding " ;", CR, LF or NUL would break the record (or smuggle a
// key into it), so such a call is not made: it is logged without its values
// and behaves as a failed call. A failed call reports nothing to the user:
// the date picker changes nothing, the password prompt gives "", the mode
// dialogs show nothing. None of these throws.
//
// Passwords: InputPassword's result is the password of an enciphered file
// ("" when none was given). It is never logged or recorded; the caller owns
// it and clears it with ClearPassword once it has used it.
#pragma once

#include <string>

namespace Common {

void ShowBusModInfo(const std::string& busCod, const std::string& busMod, const std::string& modeName);
void ShowBusModLimit(const std::string& busCod, const std::string& busMod);

// The picker's reply: the chosen date as 8 digits followed by the hour as 2
// ("" when cancelled or failed). dateFlag 1 asks for the date only.
std::string CallDatePicker(const std::string& dateTime, int dateFlag);

std::string InputPassword(bool need_check, const std::string& caption);

// Overwrites the text's bytes and empties it.
void ClearPassword(std::string& password);

}  // namespace Common
