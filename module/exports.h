// The module's four exported functions, through which the host drives it, and
// the command table of CallFunc. Loading the library runs the attach of
// InitDll (the five globals cleared); unloading it runs the detach (globals
// deleted, the SDK and language libraries released).
//
// The host's order: InitModule(kv.dll handle); GetConfig for the menu text;
// any number of CallFunc; FreeBuffer for each buffer GetConfig allocated.
//
//   InitModule   start-up (module/init_dll.h), then the log line
//                "Kestrum.InitModule Done" whatever it gave; 0 or -1.
//   GetConfig    when start-up succeeded and the user's status is 1: the menu
//                text (GBK, CR LF after each line) filtered by the user's
//                rights. A null *text receives a new buffer of length + 1
//                bytes, to be given back through FreeBuffer; a non-null *text
//                is written in place, length + 1 bytes with the closing NUL,
//                so the host must pass a buffer that holds the whole menu.
//                Otherwise *text is left as it was.
//   CallFunc     the command text read as a number ("0x"/"0X" hexadecimal,
//                else decimal: leading blanks and a sign accepted, reading
//                stops at the first non-digit, no digits give 0); a number of
//                the table runs its row to its end, when start-up succeeded,
//                the user's status is 1 and the user's rights keep a menu or
//                custom-function line of that command; any other number, or a
//                refused command (logged), does nothing. Always 0; the three
//                further arguments are not read.
//   FreeBuffer   releases a buffer of GetConfig (null: nothing).
//
// No exception leaves an export: a failure is logged ("[ERROR]"), shown in a
// localised error box, and the export returns as above.
#pragma once

#include <cstdint>

#include "core/export.h"

extern "C" {
KST_EXPORT std::int32_t InitModule(void* kvHandle);
KST_EXPORT void GetConfig(char** text);
KST_EXPORT std::int32_t CallFunc(const char* command, std::int32_t unused1, std::int32_t unused2, std::int32_t unused3);
KST_EXPORT void FreeBuffer(char* buffer);
}

namespace Exports {

// One row of the command table: the command number and the routine it runs,
// named as the row's action ("OpenRemitForm(1)", "OpenWebInfoPage(FEE)").
struct Command {
  int Number;
  const char* Routine;
  void (*Run)();
};

// The row a command text selects, or null for a number outside the table.
const Command* FindCommand(const char* text);

}  // namespace Exports
