/*
 * Checks that SendMessageA reaches a window's procedure only while the window lives, and that a
 * procedure can destroy its own window mid-call.
 */
#include "platform/win32/window_messages.h"

#include <gtest/gtest.h>

#include "platform/process_state.h"

namespace {

TEST(WindowMessages, SendReachesTheWindowsProcedureUntilItIsDestroyed) {
  UINT seen_message = 0;
  WPARAM seen_wparam = 0;
  HWND window = kst::windows::Create([&](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    seen_message = message;
    seen_wparam = wparam;
    return lparam + 1;
  });
  // The procedure returns lparam + 1, so 41 comes back as 42.
  EXPECT_EQ(SendMessageA(window, WM_USER + 203, 77, 41), 42);
  // WM_USER + 203 is 0x400 + 203, which is 1227.
  EXPECT_EQ(seen_message, 1227u);
  EXPECT_EQ(seen_wparam, 77u);
  kst::windows::Destroy(window);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(SendMessageA(window, 1, 0, 5), 0);
  EXPECT_EQ(SendMessageA(nullptr, 1, 0, 5), 0);
}

TEST(WindowMessages, ProcedureMayDestroyItsOwnWindow) {
  HWND window = nullptr;
  window = kst::windows::Create([&](HWND self, UINT, WPARAM, LPARAM) -> LRESULT {
    kst::windows::Destroy(self);
    return 9;
  });
  // The 9 still comes back because SendMessageA runs a copy of the procedure, which outlives the
  // erased table entry.
  EXPECT_EQ(SendMessageA(window, 1, 0, 0), 9);
  EXPECT_FALSE(IsWindow(window));
}

TEST(WindowMessages, HandlesAreNotReusedAcrossResets) {
  HWND before = kst::windows::Create([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
  kst::ResetProcessState();
  HWND after = kst::windows::Create([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 2; });
  // Handle numbering is not reset, so the window created after the reset gets a new value and the
  // old handle stays dead.
  EXPECT_NE(before, after);
  EXPECT_EQ(SendMessageA(before, 1, 0, 0), 0);
}

}  // namespace
