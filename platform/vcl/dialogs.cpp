/*
 * Maps a dialog's properties onto a file-dialog request for the current screen and reads the
 * chosen names back into Files, FileName and FilterIndex. Each class-info line pairs a dialog
 * class with its base.
 */
#include "platform/vcl/dialogs.h"

#include <algorithm>

#include "platform/win32/screen.h"

KST_VCL_CLASS_INFO(TCommonDialog, TComponent)
KST_VCL_CLASS_INFO(TOpenDialog, TCommonDialog)
KST_VCL_CLASS_INFO(TSaveDialog, TOpenDialog)
KST_VCL_CLASS_INFO(TOpenPictureDialog, TOpenDialog)
KST_VCL_CLASS_INFO(TSavePictureDialog, TOpenPictureDialog)

bool TOpenDialog::Execute() {
  kst::win32::FileDialogRequest dialog;
  dialog.save = SaveKind();
  dialog.filter = Filter;
  // Each '|' becomes NUL, and one more NUL after the last pattern ends the list.
  std::replace(dialog.filter.begin(), dialog.filter.end(), '|', '\0');
  if (!dialog.filter.empty()) dialog.filter += '\0';
  dialog.filter_index = static_cast<DWORD>(FilterIndex);
  dialog.file = FileName;
  dialog.max_file = 260;
  if (!InitialDir.empty()) dialog.initial_dir = InitialDir;
  if (!DefaultExt.empty()) dialog.default_ext = DefaultExt;
  if (!Title.empty()) dialog.title = Title;
  const auto answer = kst::win32::CurrentScreen().FileDialog(dialog);
  if (!answer.chosen) return false;
  Files.clear();
  // Several names: folder NUL name NUL name ...
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < answer.result.size()) {
    size_t nul = answer.result.find('\0', start);
    if (nul == std::string::npos) nul = answer.result.size();
    // Skips the empty pieces between adjacent NULs and the one at the end.
    if (nul > start) parts.push_back(answer.result.substr(start, nul - start));
    start = nul + 1;
  }
  // Several pieces are a folder followed by names, each joined to the folder with a backslash. A
  // single piece is already the full path.
  if (parts.size() > 1) {
    for (size_t i = 1; i < parts.size(); ++i) Files.push_back(parts[0] + "\\" + parts[i]);
  } else if (!parts.empty()) {
    Files.push_back(parts[0]);
  }
  // With several files, FileName is the first of them.
  FileName = Files.empty() ? "" : Files.front();
  FilterIndex = static_cast<int>(answer.filter_index);
  return true;
}
