/*
 * Holds the process's one application object and reports the exceptions of event handlers.
 * RunHandler passes what a handler throws to HandleException, which drops EAbort and hands others
 * to OnException when set, with FailedEvent naming the event meanwhile; otherwise it shows them in
 * a stop box owned by Handle. The registered reset deletes the components the application owns and
 * restores its handle, title and OnException.
 */
#include "platform/vcl/application.h"

#include <stdexcept>

#include "platform/process_state.h"
#include "platform/vcl/exceptions.h"
#include "platform/win32/message_box.h"

KST_VCL_CLASS_INFO(TApplication, TComponent)

namespace {
TApplication the_application;
const bool registered = kst::RegisterReset("vcl application", [] {
  the_application.DestroyComponents();
  the_application.Handle = nullptr;
  the_application.Title = "Quovan";
  the_application.OnException = nullptr;
});
}  // namespace

TApplication* Application = &the_application;

int TApplication::MessageBox(const char* Text, const char* Caption, int Flags) {
  return MessageBoxA(Handle, Text, Caption, static_cast<UINT>(Flags));
}

void TApplication::ShowException(const std::string& message) {
  MessageBox(message.c_str(), Title.c_str(), static_cast<int>(MB_OK | MB_ICONSTOP));
}

bool TApplication::RunHandler(const std::function<void()>& handler, TObject* sender, const std::string& event) {
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    HandleException(sender, e, event);
  } catch (...) {
    // A non-std exception becomes a runtime_error such as "Unknown exception in btQuery.OnClick".
    HandleException(sender, std::runtime_error("Unknown exception in " + event), event);
  }
  return false;
}

void TApplication::HandleException(TObject* sender, const std::exception& error, const std::string& event) {
  if (dynamic_cast<const EAbort*>(&error) != nullptr) return;
  if (!OnException) {
    ShowException(error.what());
    return;
  }
  // The handler is the program's own; what leaves it must not leave here.
  failed_event_ = event;
  try {
    OnException(sender, error);
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    // With nothing readable from OnException, the original error's message is shown.
    ShowException(error.what());
  }
  // Reached even when OnException threw, since both catches return normally.
  failed_event_.clear();
}
