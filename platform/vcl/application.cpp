#include "platform/vcl/application.h"

#include "platform/process_state.h"
#include "platform/win32/message_box.h"

KST_VCL_CLASS_INFO(TApplication, TComponent)

namespace {
TApplication the_application;
const bool registered = kst::RegisterReset("vcl application", [] {
  the_application.DestroyComponents();
  the_application.Handle = nullptr;
  the_application.Title = "Quovan";
});
}  // namespace

TApplication* Application = &the_application;

int TApplication::MessageBox(const char* Text, const char* Caption, int Flags) {
  return MessageBoxA(Handle, Text, Caption, static_cast<UINT>(Flags));
}

void TApplication::ShowException(const std::string& message) {
  MessageBox(message.c_str(), Title.c_str(), static_cast<int>(MB_OK | MB_ICONSTOP));
}

bool TApplication::RunHandler(const std::function<void()>& handler, const std::string& event) {
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown exception in " + event);
  }
  return false;
}
