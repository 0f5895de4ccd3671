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

namespace quovan {

// The ANSI code page the desktop has for a character set: Big5's for 950,
// GBK's for any other.
inline int AnsiCodePage(int charset) { return charset == 950 ? 950 : 936; }

// The code page the chosen machine folder's texts are in, as the run that
// prepared it set it: 936 or 950; 0 when no run has set one yet; -1, with
// *error naming the file and the reason, when it cannot be read or holds
// neither. Reads only.
int MachineCodePage(std::string* error);

// Keeps the code page of `charset` for the chosen machine folder, which
// exists: set by this run when none is, or else the one set, which must be
// the same. False with *error naming the file and the reason otherwise.
// A file a first run left without its line (killed after it made the file,
// before it wrote it, on a file system without links) is finished from that
// run's whole temporary, or, when there is none, taken as not set: the
// folder is prepared again, never refused for good; *told (when given)
// says so, "" when nothing was mended.
bool KeepCodePage(int charset, std::string* error, std::string* told = nullptr);

}  // namespace quovan
