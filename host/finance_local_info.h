// Finance: saving the client's local information store (the host item
// "SYS:LOCALFILE:LOCALINFODATA", which holds the payee book among others)
// through the finance library, to a backup file and to its own file.
//
// SaveLocalInfo writes the backup "<sys data dir>info-bak.einf" under the
// backup key with no owner, then the file of "SYS:LOCALFILE:LOCALINFO" under
// the local information password for the user's IC number ("0000000000" for
// a user without one). A backup that cannot be written (or whose key cannot
// be built) is logged with Log::Error and does not stop the main file. The
// result is the main file's: on failure the library's text is logged at
// "Finance::SaveLocalInfo" and, with showErrors, shown in an error box. A
// failing host item passes its TException to the caller.
//
// The two secrets are settings of the installation, under HKEY_LOCAL_MACHINE
// "SOFTWARE\ZRK\Kestrum": "LocalInfoPassword" (the file's password) and
// "BackupKeySuffix" (the fixed end of the backup key). A missing or empty one
// is an error naming it: GetBackupKey throws TException, SaveLocalInfo
// reports it as above. The backup key is the client's registry value
// "GlobalKey" under "SOFTWARE\ZRK\<app>\Application" (an unreadable value
// counts as "") followed by the suffix; it is built at each call and never
// stored. Neither secret is ever logged, and the copies made here are wiped
// after use.
#pragma once

#include "core/qv_types.h"

class TFinance;

namespace Finance {

bool SaveLocalInfo(TFinance* finance, bool showErrors);
QVString GetBackupKey();

}  // namespace Finance
