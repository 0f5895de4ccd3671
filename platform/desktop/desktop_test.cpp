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

TEST(Desktop, AScriptedButtonTheBoxDoesNotHaveIsRefused) {
  AnswerBox(IDYES);
  AnswerBox(IDNO);
  AnswerBox(IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "only ok", "c", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "yes or no", "c", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "yes or no", "c", MB_YESNO), IDYES);
  EXPECT_EQ(PendingAnswers(), 0u);
  const auto boxes = MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].refused, IDYES);
  EXPECT_EQ(boxes[0].answered_by, AnsweredBy::Default);
  EXPECT_EQ(boxes[1].refused, 0);
  EXPECT_EQ(boxes[1].answered_by, AnsweredBy::Script);
  EXPECT_EQ(boxes[2].refused, IDOK);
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

TEST(Desktop, TextDialogTakesTheTextAnswerAndRecordsOnlyThatOneWasGiven) {
  const std::vector<std::pair<std::string, std::string>> fields = {{"Caption", ""}, {"NeedCheck", "false"}};
  struct Case {
    const char* name;
    std::vector<Answer> script;
    std::optional<std::string> text;
    AnsweredBy by;
    std::size_t left;
  } cases[] = {
      {"typed", {TextAnswer{true, "pw-1"}}, "pw-1", AnsweredBy::Script, 0},
      {"an empty text is given too", {TextAnswer{true, ""}}, "", AnsweredBy::Script, 0},
      {"cancelled", {TextAnswer{}}, std::nullopt, AnsweredBy::Script, 0},
      {"a box answer stays queued", {BoxAnswer{IDOK}}, std::nullopt, AnsweredBy::Default, 1},
      {"nothing scripted", {}, std::nullopt, AnsweredBy::Default, 0},
  };
  for (const Case& c : cases) {
    Reset();
    for (const Answer& a : c.script) PushAnswer(a);
    EXPECT_EQ(ShowTextDialog({"InputPassword", fields}), c.text) << c.name;
    EXPECT_EQ(PendingAnswers(), c.left) << c.name;
    const auto dialogs = TextDialogs();
    ASSERT_EQ(dialogs.size(), 1u) << c.name;
    const TextDialogShown& shown = dialogs[0];
    EXPECT_EQ(shown.dialog, "InputPassword") << c.name;
    EXPECT_EQ(shown.fields, fields) << c.name;
    EXPECT_EQ(shown.given, c.text.has_value()) << c.name;
    EXPECT_EQ(shown.answered_by, c.by) << c.name;
  }
}

TEST(Desktop, InteractiveAnswererAnswersTextDialogsAndTheBoxKeepsItsDefault) {
  SetInteractiveAnswerer([](const Shown& shown) -> std::optional<Answer> {
    if (std::holds_alternative<TextDialogShown>(shown)) return TextAnswer{true, "2024031509"};
    return TextAnswer{true, "wrong kind"};
  });
  EXPECT_EQ(ShowTextDialog({"DatePicker", {{"DateTime", "20240315000000"}, {"Date", "false"}}}), "2024031509");
  EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNO), IDYES);
  EXPECT_EQ(TextDialogs()[0].answered_by, AnsweredBy::Answerer);
  EXPECT_EQ(MessageBoxes()[0].answered_by, AnsweredBy::Default);
}

TEST(Desktop, ShellCallsAreRecordedInOrderWithOtherItems) {
  ShellExecute({nullptr, "open", "https://bank.example/fee", std::nullopt, std::nullopt, 1});
  MessageBoxA(nullptr, "t", "c", MB_OK);
  ASSERT_EQ(Record().size(), 2u);
  ASSERT_TRUE(std::holds_alternative<ShellCallShown>(Record()[0]));
  EXPECT_EQ(ShellCalls()[0].result, 42);
  EXPECT_EQ(ShellExecute({}).result, 2) << "an empty file is not found";
  EXPECT_EQ(ShellCalls().size(), 2u);
}

}  // namespace
