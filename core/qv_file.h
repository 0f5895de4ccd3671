// QVUtil's file routines: the current directory, a path's extension, file
// existence and deletion, whole-file reading and writing, and the system's
// open and save dialogs with their filter helpers.
//
// Nothing here throws; failure is a false or empty result. Paths may use
// "\" or "/".
//
// Filters are "description|pattern" pairs joined by "|", e.g.
// "Excel(*.xls)|*.xls|Text(*.txt)|*.txt"; a description names its
// patterns in parentheses, which GetFilterIndex relies on.
#pragma once

#include <string>

#include "core/qv_string.h"
#include "platform/win32/win_types.h"

namespace QVUtil {

std::string GetCurrentDir();

// The bytes after the last "." anywhere in the path, upper-cased; "" when
// there is none or it is the last byte. The search does not stop at a "\":
// "x.old\f" gives "OLD\F".
std::string GetFileExt(const std::string& path);

// True when the path's attributes can be read: folders count too.
bool FileExists(const std::string& path);

bool DeleteFile(const std::string& path);

// Replaces the file by exactly these bytes. The old file stays whole until
// the new one is complete (temporary file, then rename); false when any
// step fails.
bool WriteFile(const std::string& path, const QVString& data);

// Why the last write failed, in the system's words ("No space left on
// device"): WriteFile, and the platform's writers behind it and behind a
// list view's SaveToFile, leave the reason where the C runtime keeps it.
// Read it at once, before any other call.
std::string LastFileError();

// The whole file, NUL bytes included, opened with the C runtime's `mode`
// (callers pass "rb"). False, leaving `out` unchanged, when the path is not
// a readable file or fewer bytes than its length could be read.
bool ReadFile(const std::string& path, QVString& out, const char* mode = "rb");

// The open (save = false) or save dialog. Returns the chosen path, or "" on
// Cancel. With `multi`, the result is the folder and the chosen names joined
// by "|" ("C:\d|a.txt|b.txt"; one file: "C:\d|a.txt").
// In save mode with a filter, the chosen pair's extension is appended when
// the name lacks it, and an existing file is offered for replacement (OK /
// Cancel, in Chinese when the system code page is 936, else in English);
// the file is not deleted here — the writer that follows replaces it whole —
// but one that cannot be written (held by another program) is reported and
// gives "". An initial path that does not fit the dialog's 1024-byte name
// buffer gives "" without showing the dialog.
std::string SelectFile(HWND owner, bool save, const std::string& filter, const std::string& initial_path, bool multi);

// The extension of the n-th pattern (1-based) as the filter writes it:
// "*.xls" gives "xls", "*.txt;*.csv" gives "txt;*.csv"; "" when there is no
// such pattern or it has no ".".
std::string GetFilterExt(const std::string& filter, int n);

// The 1-based pair whose description or pattern holds "*." and the path's
// extension (case-insensitive), counting only pieces with "(" as
// descriptions; 1 when nothing fits or the path has no extension.
int GetFilterIndex(const std::string& filter, const std::string& path);

}  // namespace QVUtil
