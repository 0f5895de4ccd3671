// Stand-in: file paths as the home platform writes them.
//
// The module builds paths with "\" as on its home platform; every file
// function of the platform stand-ins accepts both separators. NativePath
// turns such a path into one this machine can open ("\" becomes "/").
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace kst {

std::string NativePath(std::string_view path);

struct AtomicWriteOptions {
  // A new file is readable by its owner only (0600), not 0666 less the
  // umask; in a folder its group shares (SharedWithTheGroup), by the group
  // too (0660).
  bool owner_only = false;
  // A target that is a symbolic link is refused (errno ELOOP) rather than
  // replaced by a plain file.
  bool refuse_symlink = false;
  // A target that is there, whatever it is, is left as it is and the write
  // fails (errno EEXIST): the complete temporary is linked to the target's
  // name, which only one of several writers at once gets. Where the file
  // system makes no links (FAT and exFAT drives, many network shares), the
  // target is created exclusively and the bytes written into it: still only
  // one writer gets it, but a reader may find it empty, or short, until its
  // writer is done.
  bool keep_existing = false;
  // Readable and writable by this user alone (0600), in a folder its group
  // shares too, whatever the file had been.
  bool this_user_only = false;
};

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target, so the previous file stays whole until the new one is
// complete. A target of this user's own keeps its permissions and its group
// (where this user is of that group); one of another owner's is replaced by
// a file of this user's with a new file's mode (0666 less the umask, or
// owner_only's), never the mode it had, which may let everyone read what
// this user wrote. A new file (and one replacing another owner's) in a
// folder its group shares takes the folder's group and the group's read and
// write (ShareAsTheFolder), whatever the umask. A symbolic link at
// the target's name is never written through: in a folder another user may
// write (OthersMayWriteIn) it is refused (errno ELOOP), elsewhere it is
// replaced by the file, which takes the mode of a new file (0666 less the
// umask), never that of what the link points at. Returns false (leaving
// the old file untouched, no temporary file behind, and the reason in errno)
// when any step fails.
//
// The temporary is named after the target, "<target>.tmp" and six letters
// or digits, and stays locked (flock) by its writer until it is renamed, so
// RemoveStaleTemporaries can tell one a killed writer left from one being
// written; each write first removes the target's own stale temporaries
// (RemoveStaleTemporariesOf).
bool WriteFileAtomic(std::string_view path, std::string_view bytes, const AtomicWriteOptions& options = {});

// The same for a writer that makes the content itself: `fill` writes the
// temporary, through its descriptor or by its name (a library that opens
// files by name truncates and writes that very file), and answers whether
// it succeeded; false fails the write as above, with the errno it left.
bool WriteFileAtomic(std::string_view path, const std::function<bool(int fd, const std::string& temporary)>& fill,
                     const AtomicWriteOptions& options = {});

// Removes, in `folder` and the folders below it, the temporaries of
// WriteFileAtomic whose writer is gone (no process holds their lock).
// Symbolic links are neither followed nor removed. Returns how many files
// were removed.
int RemoveStaleTemporaries(std::string_view folder);

// The same for the temporaries of one file: only "<name>.tmp" and six
// letters or digits, in the file's own folder. Returns how many were removed.
int RemoveStaleTemporariesOf(std::string_view path);

// A write outside the machine folder lists its temporary, by its device,
// inode and path, in this user's own list in the machine folder (when that
// folder exists; readable and writable by this user alone) as it makes it,
// and takes the entry away once the temporary is renamed or removed. A
// start calls this: each listed temporary still there as listed (the same
// device and inode) whose writer is gone, a plain file of this user's named
// as WriteFileAtomic names its temporaries, is removed. `removed` names
// those; `left` names those it could not remove or would not, and why;
// `list_refused` a list found that is not this user's alone (or over its
// bound, or no plain file), whose entries are not trusted: nothing it names
// is removed, and it is left as it is.
struct PendingTemporaries {
  std::vector<std::string> removed;
  std::vector<std::string> left;
  // Why the list found was not trusted ("" when it was, or there is none).
  std::string list_refused;
};
PendingTemporaries RemovePendingTemporaries();

// Where a file (or folder) that cannot be used is kept aside: beside it,
// "<stem>-<why>-<yyyymmdd-hhmmss><extension>" in local time ("why" says
// why it was set aside: "damaged" unless given), numbered on ("-2", "-3"
// ...) when that name is taken.
std::string AsideName(std::string_view path, std::string_view why = "damaged");

// How many files set aside (AsideName) for one reason beside one file are
// kept: the newest.
inline constexpr int kKeptAside = 10;

// Removes the files set aside beside `path` for `why` (AsideName's names,
// numbered ones included) but the newest `keep`, newest by the time and
// number in their names; never a link or anything but a plain file.
// Answers the names of the files removed, oldest first.
std::vector<std::string> PruneAside(std::string_view path, std::string_view why, int keep = kKeptAside);

// For tests: the system's link() as WriteFileAtomic calls it, replaced (a
// file system without links answers -1 with errno EPERM); null puts the
// system's back, and so does the process reset.
using LinkCall = int (*)(const char* existing, const char* name);
void SetLinkForTests(LinkCall link);

// Reads what is left of an open descriptor, to its end, into `bytes`
// (replaced). False with errno set when a read fails.
bool ReadToEnd(int fd, std::string* bytes);

// The same, reading no more than `bound` bytes: a file longer (by its size,
// looked at first, or by what it gives) is not read whole, and the call
// fails with errno EFBIG, `bytes` left empty.
bool ReadToEnd(int fd, std::string* bytes, std::size_t bound);

// The bound of a file read whole that names none of its own: more than any
// text of the profile or the machine folder holds.
inline constexpr std::size_t kReadWholeBound = std::size_t{64} << 20;

// The words for a file `path` refused for being over `bound` bytes, which
// is more than `what` holds: "<path> is larger than <n> bytes, more than
// <what> holds: it is not read".
std::string TooLargeWords(std::string_view path, std::size_t bound, std::string_view what);

// Whether a user other than this one may write the folder of `path`: one
// owned by another user, or one its group or everyone may write. A link
// found at a name there may have been planted.
bool OthersMayWriteIn(std::string_view path);

// Whether the folder of `path` is one its group shares (a machine folder
// the users of a group share): its group may write it, or it hands its
// group down to what is made in it (setgid), and it is not one everyone
// may write (a temporary folder, which is no group's).
bool SharedWithTheGroup(std::string_view path);

// A file or folder just made at `path` (open as `fd`) in a folder its group
// shares (SharedWithTheGroup) takes the folder's group and the group's read
// and write (a folder the group's search too, and the folder's setgid), so
// that every user who may write the folder may use it, whoever made it and
// whatever their umask. Elsewhere, or where this user is not of the
// folder's group, it stays as made: the umask decides.
void ShareAsTheFolder(int fd, std::string_view path);

// Makes the folder `path` and the folders missing on its way (mode 0777
// less the umask), each shared as the folder it is in (ShareAsTheFolder).
// True when the folder is there after; false with errno set otherwise.
bool MakeFolders(std::string_view path);

// The mode a file (`folder` false) or folder asked as `asked` (0666, 0777,
// 0600 ...) has from its making in the folder `dir` (as fstat shows it):
// in a folder its group shares (SharedWithTheGroup), where this user is of
// its group, the owner's bits asked and the group's read and write (a
// folder's search too, and the folder's setgid); elsewhere `asked` less the
// umask. In a folder its group shares no bit for others is ever given,
// whatever the umask. Every opener that makes a file or folder there asks
// this (MakeFileIn, MakeFolderIn), so none is made open and narrowed after.
mode_t ModeToMake(const struct stat& dir, bool folder, mode_t asked);

// Makes the file `name` in the open folder `dirfd` (looked at as `dir`)
// with `flags` (O_CREAT | O_EXCL added: a name that is there fails, EEXIST)
// and exactly `mode`, whatever the umask, and the group `group` (-1: the
// folder's where the folder is its group's, ModeToMake, else as the system
// gives it). Where the umask or the group would not give that at once, the
// file is made without a name, given its mode and group (and, with `lock`,
// its writer's flock), and only then named, so that no one ever sees it
// otherwise; a file system that makes no file without a name gets it made
// by its name and mended at once. The descriptor, or -1 with errno.
int MakeFileIn(int dirfd, const struct stat& dir, const std::string& name, int flags, mode_t mode,
               gid_t group = static_cast<gid_t>(-1), bool lock = false);

// Makes the folder `name` in the open folder `dirfd` (looked at as `dir`)
// with the mode ModeToMake answers for `asked`: where the umask would not
// give it at once, under a temporary name (locked by its maker meanwhile)
// that is renamed once it has its mode and group. 0, or -1 with errno
// (EEXIST when the name is taken).
int MakeFolderIn(int dirfd, const struct stat& dir, const std::string& name, mode_t asked = 0777);

// Copies the plain file `from` to the new file `to` (a name nothing holds:
// one that is there fails, EEXIST): the source is read through one
// descriptor opened as OpenPlainFile opens it, never following a link at its
// name, and the copy is written as WriteFileAtomic writes a new file, with a
// new file's mode and group, never the source's. False with errno and *why
// (what was refused, naming it) when it cannot be.
bool CopyPlainFile(std::string_view from, std::string_view to, std::string* why = nullptr);

// "" when this user may use `path` as `how` says (R_OK, W_OK; a file to
// write needs its folder written in too, and a folder to write in its
// search), else why not, of the file or of that folder, in words a user can
// act on: whose it is, its group and mode, and what lets this user in. A
// user outside its group is told so, naming the group and that an
// administrator adds them to it; for a member, a file's owner (or an
// administrator) lets the group in with a chmod of that file. No advice
// changes a folder's group or mode. "" too for a path that cannot be looked
// at (the caller's own reason stands).
std::string WhyThisUserMayNot(std::string_view path, int how);

// Below the machine folder (MachineFolder), a folder others may write
// (another user's, or one its group or everyone may write: a machine folder
// a group shares) is passed by its own names only: a symbolic link at a name
// there, of a folder or of a file, may have been put there by another user
// to have this user's files read or written where it points, and is never
// followed. Each folder on the way is opened from the one it is in
// (openat, O_NOFOLLOW); a link is refused (errno ELOOP) and *why names it
// and where it points: "<link> is a symbolic link to <target>, in the
// folder <folder>, which other users may write: ...". Elsewhere, and in a
// folder only this user may write, a link is this user's own doing and is
// followed.
//
// OpenFolder opens the folder `folder` so (O_PATH | O_DIRECTORY); with
// `make`, the folders missing on its way are made as MakeFolders makes
// them. -1 with errno (and *why where a link was refused) on failure.
int OpenFolder(std::string_view folder, std::string* why = nullptr, bool make = false);

// Opens the file `path` as open(2) does with `flags` and `mode` (O_CLOEXEC
// added), its folder opened as OpenFolder does; where others may write that
// folder, a link at the file's own name is refused as above too. A file this
// call makes (O_CREAT) in a folder its group shares is shared as the folder
// (ShareAsTheFolder).
int OpenFile(std::string_view path, int flags, mode_t mode = 0666, std::string* why = nullptr);

// Opens the file `path` as OpenFile does, answering only a plain file: a
// named pipe, a socket or a device at the name is refused before it can hold
// the caller waiting (opened without blocking, then looked at), and so is a
// folder; *why says what it is ("it is a named pipe (FIFO), not a plain
// file"), errno EINVAL (EISDIR for a folder). The descriptor blocks as usual.
int OpenPlainFile(std::string_view path, int flags, mode_t mode = 0666, std::string* why = nullptr);

// "" when `path` and every folder on its way below the machine folder can
// be reached without following a link as OpenFolder says, else the refusal
// of the first link (a missing name on the way is no refusal).
std::string LinkOnTheWay(std::string_view path);

// The refusals (as LinkOnTheWay words them, one per line) of the links in
// `folder` and the folders below it, in folders others may write, that
// lead to a folder: a folder of the machine folder's (Data, SysData, the
// bank's, the property folder ...) that another user put a link in place
// of. "" when there is none. Nothing is followed on the walk.
std::string FolderLinksBelow(std::string_view folder);

// In a folder its group shares (as a machine folder of several users is),
// every file and folder below it the group may not use as each member must
// (a file read and written, a folder searched and written too), as a copy
// made without its modes ("cp -r") leaves them: all of them in one text,
// each with its owner and mode, and the one chmod that gives the group its
// rights back. "" when there is none, or the folder is no group's. Only
// entries of the folder's own group are looked at; nothing is followed.
// `all_own` is set when every one is this user's own (they may still use
// them; the other members may not).
std::string GroupRightsMissingBelow(std::string_view folder, bool* all_own);

// Appends the bytes to the file, creating it when missing (shared as its
// folder, ShareAsTheFolder); a symbolic link
// at its name is refused (errno ELOOP), never followed. The file is
// opened, written and closed in this one call. Returns false when any step
// fails (some bytes may then have been written). With a `line_end`, bytes
// that are a line start one: when the file's last byte is not a line feed
// (a writer killed in the middle of a line), the line end is written first.
bool AppendToFile(std::string_view path, std::string_view bytes, std::string_view line_end = {});

}  // namespace kst
