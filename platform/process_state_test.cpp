#include "platform/process_state.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/desktop_settings.h"

namespace {

std::string& Order() {
  static std::string order;
  return order;
}

// Registered once for the whole binary, after the platform's own resets.
const bool first = kst::RegisterReset("test first", [] { Order() += "1"; });
const bool second = kst::RegisterReset("test second", [] { Order() += "2"; });

TEST(ProcessState, TheLastRegisteredIsResetFirst) {
  Order().clear();
  kst::ResetProcessState();
  EXPECT_EQ(Order(), "21");
}

// The platform's resets lie in its own library; the test's in the program.
// Forgetting the program's leaves the platform's.
TEST(ProcessState, ALibraryForgetsItsOwnResets) {
  EXPECT_EQ(kst::UnregisterResetsOf(nullptr), 0);
  EXPECT_EQ(kst::UnregisterResetsOf(reinterpret_cast<const void*>(&Order)), 2);
  Order().clear();
  kst::desktop::CurrentSettings().ansi_code_page = 950;
  kst::ResetProcessState();
  EXPECT_EQ(Order(), "");
  EXPECT_EQ(kst::desktop::CurrentSettings().ansi_code_page, 936u);
  EXPECT_EQ(kst::UnregisterResetsOf(reinterpret_cast<const void*>(&Order)), 0);
  kst::RegisterReset("test first", [] { Order() += "1"; });
  kst::RegisterReset("test second", [] { Order() += "2"; });
}

}  // namespace
