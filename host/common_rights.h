// Common: the menu text the module gives the host, filtered by the logged-in
// user's rights, and the user's business modes as the windows read them.
//
// The menu is a built-in template of configuration lines in GBK (whatever the
// current character set), each line carrying the rights a user needs to see
// it: "text|CODEXYZ...", where a rights piece is a six-character code and one
// or more letters and grants the line when code + one of its letters is a key
// of the user's rights set, optionally ending in "^" and condition
// characters that must each be a key themselves. FilterByRights documents the
// keys.
//
// Everything is read from the host afresh at every call: the business-rights
// records "SYS:USER:VPAUTY" (fields BUSCOD, BUSMOD, MODALS, OPRSTP), the
// user's status, administration type and certificate login, the company's
// type and relation numbers, and the language library's character set. A
// failing read throws TException (host/sys_command.h, host/txr.h); nothing
// here catches it.
#pragma once

#include <string>

#include "core/qv_types.h"

class TQVComboBoxEx;

namespace Common {

// The module's 26-line menu template, each line ending in CR LF.
const std::string& MenuTemplate();

// Replaces out by the template lines the user's rights allow, each line's
// text (its rights pieces and conditions removed) followed by CR LF, in
// template order; "" when none is allowed.
//
// The rights set: BUSCOD + "A" / "O" for every rights record whose OPRSTP is
// "BUSAUT" / "BUSOPR" (every business, not only this module's); "N00000A"
// always; "M" for the head of a group (company type 'G' and the group's
// relation number equal to the company's), else "N"; by status 0 "N00000O",
// 2 "N00000F", 1 "N00000L" with "N00000P" and "P" for administration type
// 'P' (else "N00000S") and "N00000C" and "C" for a certificate login; by
// character set 936 "N00000G" and "G", 950 "N00000B" and "B", 437 "N00000E"
// and "E".
void FilterByRights(QVString& out, const QVString& menuTemplate);

// What GetConfig hands the host: the menu template filtered for the user.
QVString GetMenuConfig();

// True when a line of the filtered menu (a menu entry or a function the host
// calls by name) carries "COMMAND=" and exactly this number: the user may run
// the command. The caller checks the user's status as the menu's caller does.
bool IsCommandInMenu(int command);

// Appends to records the user's rights records whose BUSCOD is busCod and
// whose OPRSTP is "BUSOPR", in the host's order (records is not emptied
// first), then fills the combo box with the MODALS of every record of the
// list and makes the first one current.
void FillBusModCombo(TQVComboBoxEx& combo, QVPropertyVector& records, const QVString& busCod);

// The MODALS of the first rights record with this BUSCOD and BUSMOD; "" when
// the user holds none.
QVString GetBusModName(const QVString& busCod, const QVString& busMod);

}  // namespace Common
