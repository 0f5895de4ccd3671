/*
 * Checks that ShellExecuteA hands each argument to the headless desktop exactly as passed. A null
 * verb or parameter stays absent while an empty one is kept as "", and a null file becomes "". A
 * named file gets a result above 32, while a missing file gets SE_ERR_FNF yet is still recorded.
 * The three calls must be the only ones recorded, in the order they were made.
 */
#include "platform/win32/shell32.h"

#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"

namespace {

TEST(Shell32, ShellExecuteRecordsItsArgumentsAsPassed) {
  auto* owner = reinterpret_cast<HWND>(0x10);
  HINSTANCE opened = ShellExecuteA(owner, "open", "https://bank.example/", nullptr, nullptr, SW_SHOWNORMAL);
  HINSTANCE default_action = ShellExecuteA(nullptr, nullptr, "C:\\tmp\\a b.pdf", "", "C:\\tmp", SW_HIDE);
  HINSTANCE nothing = ShellExecuteA(nullptr, "open", nullptr, nullptr, nullptr, SW_SHOWNORMAL);
  EXPECT_GT(reinterpret_cast<std::intptr_t>(opened), 32);
  EXPECT_GT(reinterpret_cast<std::intptr_t>(default_action), 32);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(nothing), SE_ERR_FNF);

  const auto calls = kst::desktop::ShellCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].owner, owner);
  EXPECT_EQ(calls[0].verb, "open");
  EXPECT_EQ(calls[0].file, "https://bank.example/");
  EXPECT_EQ(calls[0].parameters, std::nullopt);
  EXPECT_EQ(calls[0].show, SW_SHOWNORMAL);
  EXPECT_EQ(calls[1].verb, std::nullopt) << "a null verb is the file type's default action";
  EXPECT_EQ(calls[1].parameters, "");
  EXPECT_EQ(calls[1].directory, "C:\\tmp");
  EXPECT_EQ(calls[1].show, SW_HIDE);
  EXPECT_EQ(calls[2].file, "");
}

}  // namespace
