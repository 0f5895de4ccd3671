/*
 * Checks what each box call hands to the desktop's message box (text, caption, flags and owner)
 * and that ShowLastError frees the system text.
 */
#include "core/utility_message_box.h"

#include <gtest/gtest.h>

#include "core/chinese_literal.h"
#include "platform/desktop/desktop.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message_box.h"

namespace {

namespace desktop = kst::desktop;

TEST(UtilityMessageBox, PlainAndErrorBoxes) {
  // An arbitrary handle value, only compared and never used as a window.
  auto* owner = reinterpret_cast<HWND>(0x20);
  // Every box is answered with IDOK, which both calls then return.
  desktop::AnswerBox(IDOK);
  EXPECT_EQ(Utility::ShowMessage(GBK("保存成功"), owner, "Info"), IDOK);
  EXPECT_EQ(Utility::ShowErrorBox("bad", nullptr, ""), IDOK);

  const auto boxes = desktop::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, GBK("保存成功"));
  EXPECT_EQ(boxes[0].caption, "Info");
  // 0 is MB_OK and 16 is MB_ICONERROR.
  EXPECT_EQ(boxes[0].flags, 0u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[1].flags, 16u);
  EXPECT_EQ(boxes[1].caption, "");
}

// A code without system text leaves the caller's text alone; the known code's text ends in CR LF.
TEST(UtilityMessageBox, LastErrorTextIsAppendedAndItsBufferReleased) {
  struct Case {
    const char* name;
    DWORD code;
    std::string text;
  } cases[] = {
      {"KnownCode", ERROR_MOD_NOT_FOUND, "Load failed: The specified module could not be found.\r\n"},
      {"CodeWithoutText", 999999, "Load failed: "},
  };
  for (const auto& c : cases) {
    // Reset clears the boxes recorded by the previous case.
    desktop::Reset();
    SetLastError(c.code);
    Utility::ShowLastError("Load failed: ");
    const auto boxes = desktop::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, c.text) << c.name;
    EXPECT_EQ(boxes[0].caption, "Error") << c.name;
    EXPECT_EQ(boxes[0].flags, 16u) << c.name;
    EXPECT_EQ(boxes[0].owner, nullptr) << c.name;
    EXPECT_EQ(kst::win32::LiveLocalBlocks(), 0) << c.name;
  }
}

}  // namespace
