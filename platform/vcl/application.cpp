#include "platform/vcl/application.h"

#include "platform/process_state.h"
#include "platform/win32/message_box.h"

namespace {
TApplication the_application;
const bool registered = kst::RegisterReset("vcl application", [] { the_application = TApplication{}; });
}  // namespace

TApplication* Application = &the_application;

int TApplication::MessageBox(const char* Text, const char* Caption, int Flags) {
  return MessageBoxA(Handle, Text, Caption, static_cast<UINT>(Flags));
}
