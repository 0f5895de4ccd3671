#include "platform/win32/screen.h"

namespace kst::win32 {
namespace {

class Unattended final : public Screen {
 public:
  int MessageBox(const MessageBoxRequest&) override { return 0; }
  FileDialogAnswer FileDialog(const FileDialogRequest&) override { return {}; }
  std::intptr_t ShellExecute(const ShellCallRequest&) override { return 0; }
  void Balloon(const BalloonRequest&) override {}
};

// Constant-initialised, so a screen installed by another unit's static
// initialiser is never overwritten by this one's.
constinit Unattended unattended;
constinit Screen* installed = nullptr;

}  // namespace

void InstallScreen(Screen* screen) { installed = screen; }

Screen& CurrentScreen() { return installed ? *installed : static_cast<Screen&>(unattended); }

}  // namespace kst::win32
