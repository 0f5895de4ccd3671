#include "platform/desktop/desktop.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/win32/message_box.h"

namespace {

using namespace kst::desktop;

TEST(Desktop, UnscriptedBoxPressesItsDefaultButton) {
  struct Case {
    const char* name;
    UINT flags;
    int result;
  } cases[] = {
      {"Ok", MB_OK, IDOK},
      {"OkCancelStop", MB_OKCANCEL | MB_ICONSTOP, IDOK},
      {"YesNoCancel", MB_YESNOCANCEL, IDYES},
      {"YesNoSecondDefault", MB_YESNO | MB_DEFBUTTON2, IDNO},
      {"RetryCancel", MB_RETRYCANCEL, IDRETRY},
      {"DefaultButtonOutOfRange", MB_OK | MB_DEFBUTTON3, IDOK},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "t", "c", c.flags), c.result) << c.name;
}

TEST(Desktop, RecordsRawBytesAndAnswersFromTheScriptInOrder) {
  auto* owner = reinterpret_cast<HWND>(0x1234);
  AnswerBox(IDCANCEL);
  AnswerBox(IDNO);
  EXPECT_EQ(MessageBoxA(owner, "\xCE\xC4\xBC\xFE", nullptr, MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, "", MB_YESNO), IDNO);
  EXPECT_EQ(PendingAnswers(), 0u);

  const auto boxes = MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, "\xCE\xC4\xBC\xFE");
  EXPECT_EQ(boxes[0].caption, "Error") << "a null caption shows as Error";
  EXPECT_EQ(boxes[0].flags, MB_OKCANCEL);
  EXPECT_EQ(boxes[0].answered_by, AnsweredBy::Script);
  EXPECT_EQ(boxes[1].text, "");
  EXPECT_EQ(boxes[1].caption, "");
}

TEST(Desktop, AnswerOfTheOtherKindStaysQueued) {
  CancelDialog();
  EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  EXPECT_EQ(PendingAnswers(), 1u);
  EXPECT_EQ(MessageBoxes()[0].answered_by, AnsweredBy::Default);
}

TEST(Desktop, InteractiveAnswererOnlyWhenTheScriptIsEmpty) {
  int asked = 0;
  SetInteractiveAnswerer([&](const Shown& shown) -> std::optional<Answer> {
    ++asked;
    if (std::get<MessageBoxShown>(shown).text == "throw") throw std::runtime_error("terminal closed");
    if (std::get<MessageBoxShown>(shown).text == "decline") return std::nullopt;
    return BoxAnswer{IDNO};
  });
  AnswerBox(IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "scripted", "", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "ask", "", MB_YESNOCANCEL), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "decline", "", MB_YESNOCANCEL), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "throw", "", MB_YESNOCANCEL), IDYES);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(MessageBoxes()[1].answered_by, AnsweredBy::Answerer);
  EXPECT_EQ(MessageBoxes()[3].answered_by, AnsweredBy::Default);
}

TEST(Desktop, ResetForgetsRecordScriptAndAnswerer) {
  AnswerBox(IDCANCEL);
  SetInteractiveAnswerer([](const Shown&) -> std::optional<Answer> { return BoxAnswer{IDNO}; });
  MessageBoxA(nullptr, "t", "c", MB_OK);
  AnswerBox(IDCANCEL);
  Reset();
  EXPECT_TRUE(Record().empty());
  EXPECT_EQ(PendingAnswers(), 0u);
  EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNO), IDYES);
}

}  // namespace
