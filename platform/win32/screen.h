// Stand-in: the screen, where the system calls put what the user sees and
// answers — message boxes, the common file dialogs, shell calls and balloon
// hints. The headless desktop (platform/desktop/desktop.h) installs itself
// as the screen when the platform is loaded; it records each request and
// answers it from its script. The system calls (message_box.h,
// common_dialogs.h, shell32.h) and the class library's dialogs and
// data-aware controls hand their requests over here, as they are made.
//
// Until a screen is installed nobody answers: a box gives 0 (the call
// failed), a file dialog is cancelled, a shell call fails with 0 and a
// balloon is not seen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32/win_types.h"

namespace kst::win32 {

struct MessageBoxRequest {
  HWND owner = nullptr;
  std::string text;     // as passed; a null text is ""
  std::string caption;  // as passed; a null caption is shown (and kept) as "Error"
  UINT flags = 0;
};

struct FileDialogRequest {
  bool save = false;
  DWORD struct_size = 0;
  HWND owner = nullptr;
  std::string filter;  // each piece followed by its NUL; the list's closing NUL not kept
  DWORD filter_index = 0;
  std::string file;  // the proposed name in the file buffer
  DWORD max_file = 0;
  std::optional<std::string> initial_dir;
  bool has_file_title = false;
  std::optional<std::string> default_ext;
  std::optional<std::string> title;
  DWORD flags = 0;
};

// What the user chose: the buffer written back (folder NUL name NUL name ...
// for several files) and the chosen filter pair.
struct FileDialogAnswer {
  bool chosen = false;
  std::string result;
  DWORD filter_index = 0;
};

// ShellExecuteA as passed; a null verb, parameter or directory stays absent.
struct ShellCallRequest {
  HWND owner = nullptr;
  std::optional<std::string> verb;
  std::string file;  // a null file is ""
  std::optional<std::string> parameters;
  std::optional<std::string> directory;
  int show = 0;  // SW_HIDE 0, SW_SHOWNORMAL 1 ...
};

// A balloon hint at a control of a window. A hide time of 0 leaves it to
// the screen.
struct BalloonRequest {
  std::string window;   // the form's Name
  std::string control;  // the control's Name
  std::string title;
  std::string text;
  int icon = 0;  // 1 information, 2 warning, 3 error
  int hide_ms = 0;
};

class Screen {
 public:
  // The id of the button pressed (IDOK ...).
  virtual int MessageBox(const MessageBoxRequest& box) = 0;
  virtual FileDialogAnswer FileDialog(const FileDialogRequest& dialog) = 0;
  // Above 32 for success, as ShellExecuteA answers.
  virtual std::intptr_t ShellExecute(const ShellCallRequest& call) = 0;
  virtual void Balloon(const BalloonRequest& balloon) = 0;

 protected:
  ~Screen() = default;
};

// The screen installed (it stays the installer's); null puts back the one
// where nobody answers.
void InstallScreen(Screen* screen);
Screen& CurrentScreen();

}  // namespace kst::win32
