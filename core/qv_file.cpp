/*
 * Wraps the system's file calls and common dialogs in QVUtil's string-based routines. ReadFile
 * opens the path through kst::OpenPlainFile, checks on the open descriptor that it is a regular
 * file, then reads its whole length at once. WriteFile hands the bytes to kst::WriteFileAtomic.
 * SelectFile builds the dialog record from the mode and initial path, turns the "|" filter into
 * the dialog's NUL-separated list and starts on the pair GetFilterIndex finds. After a save it
 * appends the chosen pair's extension from GetFilterExt, asks before an existing file is replaced,
 * and probes that file with CanReplace.
 */
#include "core/qv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/chinese_literal.h"
#include "core/qv_system_info.h"
#include "core/qv_util.h"
#include "platform/files/native_path.h"
#include "platform/win32/common_dialogs.h"
#include "platform/win32/files.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message_box.h"

namespace QVUtil {
namespace {

// Size of every name buffer here, terminator included: SelectFile refuses an initial path of this
// length or more, so a proposed name always keeps a NUL after it.
constexpr DWORD kNameBufferSize = 1024;

// Whether the file could be written now: not held by another program, not
// read-only. The replacement itself happens later, in the writer.
bool CanReplace(const std::string& path) {
  // Share mode 0 with write access fails while another handle holds the file or when it is
  // read-only; OPEN_EXISTING and the immediate close leave the file's bytes untouched.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// An extension that could not end a file name (a wildcard, a pattern list)
// or none at all is never appended.
bool IsPlainExtension(const std::string& ext) { return !ext.empty() && ext.find_first_of("*?;") == std::string::npos; }

}  // namespace

std::string GetCurrentDir() {
  char buffer[kNameBufferSize] = {};
  GetCurrentDirectoryA(kNameBufferSize, buffer);
  return buffer;
}

std::string GetFileExt(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot + 1 == path.size()) return "";
  return UpperCase(std::string_view(path).substr(dot + 1));
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool DeleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

bool WriteFile(const std::string& path, const QVString& data) { return kst::WriteFileAtomic(path, data); }

std::string LastFileError() { return std::strerror(errno); }

bool ReadFile(const std::string& path, QVString& out, const char* mode) {
  // Only a plain file is read: a folder opens for reading here but not on
  // the home platform, and a named pipe would hold the reader waiting for a
  // writer that never comes. No link is followed where others may write
  // (kst::OpenPlainFile).
  const std::string how = mode ? mode : "rb";
  // The C mode letters become open flags: "a" appends and "w" truncates, both creating the file
  // and writing only unless "+" adds reading; "+" alone opens both ways; "rb" reads only.
  const int both = how.find('+') != std::string::npos ? O_RDWR : O_WRONLY;
  const int flags = how.find('a') != std::string::npos   ? both | O_CREAT | O_APPEND
                    : how.find('w') != std::string::npos ? both | O_CREAT | O_TRUNC
                    : how.find('+') != std::string::npos ? O_RDWR
                                                         : O_RDONLY;
  const int fd = kst::OpenPlainFile(path, flags, 0666);
  if (fd < 0) return false;
  FILE* f = ::fdopen(fd, how.c_str());
  if (!f) {
    ::close(fd);
    return false;
  }
  bool ok = false;
  struct stat st;
  // The check runs on the opened descriptor, not the name, so the object checked is the one read;
  // its length comes from seeking to the end.
  if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && std::fseek(f, 0, SEEK_END) == 0) {
    const long length = std::ftell(f);
    if (length >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      std::string bytes(static_cast<size_t>(length), '\0');
      // A short read fails the call and leaves `out` as it was; an empty file reads zero bytes and
      // succeeds with `out` emptied.
      if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size()) {
        out = std::move(bytes);
        ok = true;
      }
    }
  }
  std::fclose(f);
  return ok;
}

std::string GetFilterExt(const std::string& filter, int n) {
  if (filter.empty() || n < 1) return "";
  // Pattern n is piece 2n: it starts after separator 2n - 1.
  size_t start = 0;
  // Example: "Excel(*.xls)|*.xls|Text(*.txt)|*.txt" with n = 2 skips three bars and starts at
  // "*.txt"; the piece runs to the next bar or the end, and its first dot gives "txt".
  for (int separators = 0; separators < 2 * n - 1; ++separators) {
    const size_t bar = filter.find('|', start);
    if (bar == std::string::npos) return "";
    start = bar + 1;
  }
  const size_t end = std::min(filter.find('|', start), filter.size());
  const size_t dot = filter.find('.', start);
  // A dot past the piece's end belongs to a later piece, so "All|*" gives "".
  if (dot == std::string::npos || dot >= end) return "";
  return filter.substr(dot + 1, end - dot - 1);
}

int GetFilterIndex(const std::string& filter, const std::string& path) {
  const std::string ext = GetFileExt(path);
  if (ext.empty()) return 1;
  const std::string wanted = "*." + ext;
  const std::string upper = UpperCase(filter);
  // Only pieces holding "(" raise the count, and only after the piece is tested, so a match in a
  // pattern returns the index of its description. Example: "a.txt" against
  // "EXCEL(*.XLS)|*.XLS|TEXT(*.TXT)|*.TXT" goes to 2 after the first piece and matches in the
  // third.
  int count = 1;
  size_t start = 0;
  // The last piece ends at the string's end, which puts start one past the size and ends the loop;
  // an empty filter gives one empty piece and returns 1.
  while (start <= upper.size()) {
    size_t bar = upper.find('|', start);
    if (bar == std::string::npos) bar = upper.size();
    const std::string piece = upper.substr(start, bar - start);
    start = bar + 1;
    if (piece.empty()) continue;
    if (piece.find(wanted) != std::string::npos) return count;
    if (piece.find('(') != std::string::npos) ++count;
  }
  return 1;
}

std::string SelectFile(HWND owner, bool save, const std::string& filter, const std::string& initial_path, bool multi) {
  if (initial_path.size() >= kNameBufferSize) return "";

  OPENFILENAMEA ofn{};
  ofn.lStructSize = GetWindowsVersion() > 499 ? 88 : 76;
  std::vector<char> file(kNameBufferSize, '\0');

  // Lives until the dialog has closed.
  std::string initial_dir;
  bool has_initial_dir = false;
  auto propose = [&] { std::copy(initial_path.begin(), initial_path.end(), file.begin()); };
  if (initial_path.empty()) {
    initial_dir = GetCurrentDir();
    has_initial_dir = true;
  } else if (save) {
    // In save mode a folder starts the dialog only when its attributes are exactly the folder bit;
    // a missing name ending in "\" proposes nothing, and any other name is proposed.
    if (GetFileAttributesA(initial_path.c_str()) == FILE_ATTRIBUTE_DIRECTORY) {
      initial_dir = initial_path;
      has_initial_dir = true;
    } else if (initial_path.back() != '\\') {
      propose();
    }
  } else {
    const DWORD attributes = GetFileAttributesA(initial_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      // A missing open path starts the dialog in its folder, trailing "\" kept.
      const size_t slash = initial_path.find_last_of('\\');
      if (slash != std::string::npos) {
        initial_dir = initial_path.substr(0, slash + 1);
        has_initial_dir = true;
      }
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      initial_dir = initial_path;
      has_initial_dir = true;
    } else {
      propose();
    }
  }

  std::string filter_list = filter;
  for (char& c : filter_list)
    if (c == '|') c = '\0';
  filter_list += '\0';  // with the string's own terminator: the closing double NUL

  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter_list.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(GetFilterIndex(filter, initial_path));
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = kNameBufferSize;
  ofn.lpstrInitialDir = has_initial_dir ? initial_dir.c_str() : nullptr;
  ofn.lpstrFileTitle = nullptr;
  ofn.lpstrDefExt = "lll";
  ofn.Flags = OFN_HIDEREADONLY;
  if (owner) ofn.Flags |= OFN_SHOWHELP;
  if (!save) ofn.Flags |= OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!save && multi) ofn.Flags |= OFN_EXPLORER | OFN_ALLOWMULTISELECT;

  const BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  if (!chosen) return "";
  // The dialog may fill the buffer to its end; forcing the last byte to NUL keeps every later scan
  // inside it.
  file.back() = '\0';

  if (multi) {
    // Several names come folder first, each NUL-separated, ending in a double NUL; one name comes
    // as a full path with nFileOffset at the name. Setting the byte before the offset to "|"
    // covers both: "C:\d", "a.txt", "b.txt" becomes "C:\d|a.txt|b.txt", and "C:\d\a.txt" becomes
    // "C:\d|a.txt".
    if (ofn.nFileOffset > 0 && ofn.nFileOffset < kNameBufferSize) file[ofn.nFileOffset - 1] = '|';
    for (size_t i = ofn.nFileOffset; i + 1 < file.size() && !(file[i] == '\0' && file[i + 1] == '\0'); ++i)
      if (file[i] == '\0') file[i] = '|';
    return file.data();
  }

  std::string path = file.data();
  if (!save || filter.empty()) return path;

  const std::string ext = GetFilterExt(filter, static_cast<int>(ofn.nFilterIndex));
  // The comparison is upper-cased, so "report.XLS" is kept under the xls pair while "report.txt"
  // becomes "report.txt.xls"; "*" or "txt;*.csv" add nothing.
  if (IsPlainExtension(ext) && UpperCase(ext) != GetFileExt(path)) path += "." + ext;
  if (!FileExists(path)) return path;

  const bool gb = IsGBCodePage();
  const std::string question =
      path + (gb ? GBK("文件存在，是否要覆盖？") : std::string(" exists, do you want to replace it?"));
  if (MessageBoxA(owner, question.c_str(), "", MB_OKCANCEL | MB_ICONSTOP) != IDOK) return "";
  if (CanReplace(path)) return path;
  // A link another user may have put at the name is never written through:
  // told as such, not as a file another program holds.
  const bool link = GetLastError() == ERROR_STOPPED_ON_SYMLINK;
  const std::string failure =
      link ? (gb ? GBK("覆盖文件 ") + path + GBK(" 失败：该位置是一个符号链接，不会经由它写入。")
                 : "Fail to replace the file " + path + ": it is a symbolic link, which is not written through.")
      : gb ? GBK("覆盖文件 ") + path + GBK(" 失败，是否有其它程序正在使用该文件？")
           : "Fail to replace the file " + path + ", is it being used by other programs?";
  MessageBoxA(owner, failure.c_str(), "", MB_ICONERROR);
  return "";
}

}  // namespace QVUtil
