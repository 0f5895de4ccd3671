// The code page of a machine folder's texts: the payee book and the rest of
// the local information, the registry's values. They are written in the
// desktop's code page and read back in it, so the first run that prepares
// the folder keeps it in the folder's "codepage.txt" (936 for the character
// sets 936 and 437, 950 for 950) for every later run.
//
// Of two first runs at once in different code pages, one sets it and the
// other finds it set, also on a file system that makes no hard links; a run
// whose character set reads another is refused, naming both, before
// anything else is written.
#pragma once

#include <string>
#include <vector>

#include "client/kv/kv_store.h"

namespace quovan {

// The ANSI code page the desktop has for a character set: Big5's for 950,
// GBK's for any other.
inline int AnsiCodePage(int charset) { return charset == 950 ? 950 : 936; }

// The code page the chosen machine folder's texts are in, as the run that
// prepared it set it: 936 or 950; 0 when no run has set one yet; -1, with
// *error naming the file, the reason and how to write it by hand, when it
// cannot be read (one this user is denied: whose it is and what lets this
// user in) or holds neither. Reads only.
int MachineCodePage(std::string* error);

// The files of the machine folder, besides its registry, that hold texts
// in its code page: the profile's payee book ("SYS:LOCALFILE:LOCALINFO")
// and its backup ("info-bak.einf" of "SYS:LOCALFILE:SYSDATADIR"), under the
// chosen machine folder; none the profile does not name.
std::vector<std::string> TextFilesOf(const std::string& profile);

// The payee book's file ("SYS:LOCALFILE:LOCALINFO") and its backup
// ("info-bak.einf" of "SYS:LOCALFILE:SYSDATADIR") of the items in `store`,
// under the chosen machine folder; "" where the items name no place.
std::string PayeeBookFile(const kst_client::kv::Store& store);
std::string PayeeBookBackup(const kst_client::kv::Store& store);

// Keeps the code page of `charset` for the chosen machine folder, which
// exists: set by this run when none is, or else the one set, which must be
// the same. False with *error naming the file and the reason otherwise.
// A file a first run left without its line (killed after it made the file,
// before it wrote it, on a file system without links) is finished from that
// run's whole temporary, or, when there is none, taken as not set: the
// folder is prepared again; *told (when given) says so, "" when nothing was
// mended. That only while the folder holds no texts (a registry with
// values, or one of `texts` there): a first run writes none before its
// code page, so a file without its line beside them lost it otherwise (a
// copy cut short, a crash of the file system), and is refused, naming the
// texts and how to write the file by hand, never guessed.
bool KeepCodePage(int charset, const std::vector<std::string>& texts, std::string* error,
                  std::string* told = nullptr);

}  // namespace quovan
