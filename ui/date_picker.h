// Common::PickDateTime: the Common module's date and hour picker put to work
// on a window's date edit and optional hour edit.
#pragma once

class TQVEdit;

namespace Common {

// The date and hour picker for a date edit and an optional hour edit (null:
// none). Sends the date edit's trimmed text when it is 8 digits, else
// "00000000"; the hour edit's trimmed text when it is digits, fitted to 2
// with '0' in front (cut when longer), else "00"; then "0000". A reply of at
// least 8 characters sets the date edit's text to its first 8, of at least
// 10 also the hour edit's to the next 2; a shorter reply (a cancelled or
// failed call gives "") leaves both edits as they were.
void PickDateTime(TQVEdit* dateEdit, TQVEdit* hourEdit);

}  // namespace Common
