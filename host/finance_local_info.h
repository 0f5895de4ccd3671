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
// Several processes may share one machine folder (two shells, as users run
// two windows), each holding the store as it read it. Every save holds the
// store's lock from its first read to its last write: LockFileEx on the
// first byte of "<file of SYS:LOCALFILE:LOCALINFO>.lock" beside the store
// (the store itself is replaced by each write, so it cannot carry the
// lock). SaveLocalInfoChecked writes only while the store file still holds
// the store's saved text (TLocalInfo::GetSavedData: what this process last
// read from the file or wrote to it): the file's record text, read through
// the finance library, is compared with it as the host's store would hold
// it, so a file written in another layout of the same records still counts
// as unchanged. A missing file was saved by nobody and counts as unchanged.
// When another process saved since, nothing is written, the host's store
// and its saved text take the file's text (so that a window opened again
// starts from what is on disk), it is logged, and no box is shown: the
// caller tells the user what its own change was. A store file that cannot
// be read, or a lock that cannot be had, is a failure as above, and nothing
// is written either. After a failure, or a TException passed on, the host's
// store goes back to its saved text: no window lists what is not on disk,
// and no later save takes that text for another window's. Each successful
// save makes what it wrote the saved text.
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

enum class LocalInfoSave { kSaved, kFailed, kChangedElsewhere };
LocalInfoSave SaveLocalInfoChecked(TFinance* finance, bool showErrors);
QVString GetBackupKey();

}  // namespace Finance
