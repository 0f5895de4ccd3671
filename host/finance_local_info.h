// Finance: saving the client's local information store (the host item
// "SYS:LOCALFILE:LOCALINFODATA", which holds the payee book among others)
// through the finance library, to a backup file and to its own file.
//
// SaveLocalInfo writes the file of "SYS:LOCALFILE:LOCALINFO" under the
// local information password for the user's IC number ("0000000000" for a
// user without one), then, once that file is written, the backup
// "<sys data dir>info-bak.einf" under the backup key with no owner: a save
// that does not reach the file leaves the backup byte for byte as it was.
// A backup of a book this process did not start from (it found no store
// file and has written none: it started from the profile's book) is never
// written over: it is first set aside beside it, with MoveFileA, as
// "info-bak-kept-<yyyymmdd-hhmmss>.einf" (logged). A backup that cannot be
// written (or set aside, or whose key cannot be built) leaves the save a
// success, and says so, logged with Log::Error and, with showErrors, in a
// warning box ("QVLI042": the file saved, its backup not, and why); the
// time the file was written is left in the registry (HKEY_LOCAL_MACHINE
// "SOFTWARE\ZRK\Kestrum" "LocalInfoUnbackedSave", 100-ns ticks since 1601)
// so that a restore from an older backup can say so. Every host item is read before
// the first write; a failing one passes its TException to the caller, with
// nothing written. The result is the main file's. A save that writes
// nothing is logged at "Finance::SaveLocalInfo" and, with showErrors, shown
// in an error box (as given, already localised): the message names the
// file (one separator throughout), says why in words ("QVLI010" a folder
// in its place, "QVLI011" permission denied, "QVLI012" its folder missing
// or not a folder, "QVLI013" the disk full; otherwise the library's own
// text) and that nothing was written, and begins with the caller's
// `notSaved` message: what its user did not get saved. The library takes
// the store's text as a NUL-terminated string, which would lose everything
// after a NUL: a store holding one is not saved at all ("QVLI008", naming
// the field, and its record by its section and its text up to the NUL),
// and the file and its backup stay as they were.
//
// Several processes may share one machine folder (two shells, as users run
// two windows), each holding the store as it read it. Every save holds the
// store's lock from its first read to its last write: LockFileEx on the
// first byte of "<file of SYS:LOCALFILE:LOCALINFO>.lock" beside the store
// (the store itself is replaced by each write, so it cannot carry the
// lock), waited for 5 seconds at most: a lock held longer is a failure
// ("QVLI002", saying another window or program holds it, "QVLI043"), and
// so is a symbolic link in its place, which is not followed ("QVLI044").
// SaveLocalInfoChecked writes only while the store file still holds
// the store's saved text (TLocalInfo::GetSavedData: what this process last
// read from the file or wrote to it): the file's record text, read through
// the finance library, is compared with it as the host's store would hold
// it, so a file written in another layout of the same records still counts
// as unchanged. A missing file counts as unchanged only while this process
// has found none and written none (TLocalInfo::SavedInFile) and the backup
// is as it was then (TLocalInfo::SinceBackupSeen: no other process saved
// since). Any other missing file is kFileGone, nothing is written and the
// backup is kept, and the box says what the save found: the file removed
// after this process found or wrote it ("QVLI005"); its backup written
// since, by another process's save whose file was removed after
// ("QVLI006"); its backup, there when this process found no file, gone
// ("QVLI007"); or its backup out of this user's reach then or now, so that
// another process's save cannot be ruled out ("QVLI009"). Where the backup
// can put the file back, the box says how; where there is none, or this
// user cannot read it, it says so and what this user can do ("QVLI014",
// "QVLI015", "QVLI016"). A file whose folder is missing is left to the write, which
// fails and names the folder. When another process saved since, nothing is
// written, the host's store and its saved text take the file's text (so
// that a window opened again starts from what is on disk), it is logged,
// and no box is shown: the caller tells the user what its own change was.
// A store file that cannot be read, or a lock that cannot be had, is a
// failure as above, and nothing is written either. After a failure, a
// removed file, or a TException passed on, the host's store goes back to
// its saved text: no window lists what is not on disk, and no later save
// takes that text for another window's. Each successful save makes what it
// wrote the saved text.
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

enum class LocalInfoSave { kSaved, kFailed, kChangedElsewhere, kFileGone };
// `notSaved`: the message code of what the caller's user did not get saved
// (the book's changes, a payee), shown first in a failure's box.
LocalInfoSave SaveLocalInfoChecked(TFinance* finance, bool showErrors, const QVString& notSaved = "QVLI022");
QVString GetBackupKey();

}  // namespace Finance
