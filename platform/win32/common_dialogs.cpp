/*
 * Carries out the open and save dialog calls. Each call checks the caller's record, copies it into
 * a request that the current screen answers, and writes the answer back into the record's buffers.
 * The last failure code is kept in one file-wide value that each call clears first, the registered
 * reset also clears, and CommDlgExtendedError reads.
 */
#include "platform/win32/common_dialogs.h"

#include <cstring>
#include <string>

#include "platform/process_state.h"
#include "platform/win32/screen.h"

namespace {

DWORD extended_error = 0;

const bool registered = kst::RegisterReset("common dialogs", [] { extended_error = 0; });

// The filter list: pieces each ended by a NUL, the list by an empty piece.
std::string FilterList(LPCSTR filter) {
  std::string list;
  if (!filter) return list;
  // Stops at the first empty piece and leaves out its NUL, so "Text\0*.txt\0\0" yields 11 bytes.
  while (*filter) {
    const size_t n = std::strlen(filter);
    list.append(filter, n + 1);
    filter += n + 1;
  }
  return list;
}

BOOL ShowDialog(OPENFILENAMEA* ofn, bool save) {
  extended_error = 0;
  if (!ofn) {
    extended_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  if (ofn->lStructSize != 76 && ofn->lStructSize != 88) {
    extended_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    extended_error = CDERR_INITIALIZATION;
    return FALSE;
  }

  kst::win32::FileDialogRequest request;
  request.save = save;
  request.struct_size = ofn->lStructSize;
  request.owner = ofn->hwndOwner;
  request.filter = FilterList(ofn->lpstrFilter);
  request.filter_index = ofn->nFilterIndex;
  request.file.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  request.max_file = ofn->nMaxFile;
  if (ofn->lpstrInitialDir) request.initial_dir = ofn->lpstrInitialDir;
  request.has_file_title = ofn->lpstrFileTitle != nullptr;
  if (ofn->lpstrDefExt) request.default_ext = ofn->lpstrDefExt;
  if (ofn->lpstrTitle) request.title = ofn->lpstrTitle;
  request.flags = ofn->Flags;

  const auto shown = kst::win32::CurrentScreen().FileDialog(request);
  // A cancel leaves the error at 0 and the caller's buffers untouched.
  if (!shown.chosen) return FALSE;

  const std::string& result = shown.result;
  // Checked before any write, since the answer needs room for two NULs: a 10-byte answer needs
  // nMaxFile of at least 12.
  if (result.size() + 2 > ofn->nMaxFile) {
    extended_error = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, result.data(), result.size());
  ofn->lpstrFile[result.size()] = '\0';
  ofn->lpstrFile[result.size() + 1] = '\0';
  ofn->nFilterIndex = shown.filter_index;

  // Several names: folder NUL name ...; one: a full path.
  const size_t nul = result.find('\0');
  size_t name_start = 0;
  // For "C:\d\0a.txt\0b.txt" the first NUL is at 4, so the name starts at 5 and is "a.txt", and
  // nFileExtension is 5 + 1 + 1 = 7.
  if (nul != std::string::npos) {
    name_start = nul + 1;
  } else {
    const size_t sep = result.find_last_of("\\/");
    name_start = sep == std::string::npos ? 0 : sep + 1;
  }
  const size_t name_end = result.find('\0', name_start);
  const std::string name =
      result.substr(name_start, name_end == std::string::npos ? std::string::npos : name_end - name_start);
  const size_t dot = name.find_last_of('.');
  ofn->nFileOffset = static_cast<WORD>(name_start);
  ofn->nFileExtension = dot == std::string::npos ? 0 : static_cast<WORD>(name_start + dot + 1);
  // The title is written only when the name and its NUL fit; otherwise it is skipped without
  // failing the call.
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > name.size()) {
    std::memcpy(ofn->lpstrFileTitle, name.c_str(), name.size() + 1);
  }
  return TRUE;
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return ShowDialog(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return ShowDialog(ofn, true); }
DWORD CommDlgExtendedError() { return extended_error; }
