#include "apps/quovan/answer_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/quovan/terminal_desktop.h"
#include "core/chinese_literal.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/custom_edit.h"
#include "platform/vcl/designed_component.h"
#include "platform/vcl/forms.h"
#include "platform/win32/message_box.h"

namespace quovan {
namespace {

using kst::desktop::BoxAnswer;
using kst::desktop::DialogAnswer;
using kst::desktop::TextAnswer;

TEST(AnswerScript, EveryKindInOrder) {
  auto parsed = ParseAnswerScript(
      "# start-up\n"
      "box yes\n"
      "\n"
      "  box   cancel  \r\n"
      "file /tmp/pay ees.txt 2\n"
      "file /tmp/a.xls\n"
      "cancel\n"
      "text 2011010203\n"
      "text-cancel\n");
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.answers.size(), 7u);
  EXPECT_EQ(std::get<BoxAnswer>(parsed.answers[0]).result, IDYES);
  EXPECT_EQ(std::get<BoxAnswer>(parsed.answers[1]).result, IDCANCEL);
  const auto& chosen = std::get<DialogAnswer>(parsed.answers[2]);
  EXPECT_TRUE(chosen.chosen);
  EXPECT_EQ(chosen.file, "/tmp/pay ees.txt");  // a blank inside a path is kept
  EXPECT_EQ(chosen.filter_index, 2u);
  EXPECT_EQ(std::get<DialogAnswer>(parsed.answers[3]).file, "/tmp/a.xls");
  EXPECT_EQ(std::get<DialogAnswer>(parsed.answers[3]).filter_index, 0u);
  EXPECT_FALSE(std::get<DialogAnswer>(parsed.answers[4]).chosen);
  EXPECT_EQ(std::get<TextAnswer>(parsed.answers[5]).text, "2011010203");
  EXPECT_TRUE(std::get<TextAnswer>(parsed.answers[5]).given);
  EXPECT_FALSE(std::get<TextAnswer>(parsed.answers[6]).given);
}

TEST(AnswerScript, FirstBadLineIsReportedAndNothingIsKept) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  } cases[] = {
      {"unknown button", "box ok\nbox maybe\n", "line 2: box takes ok, cancel, yes, no, abort, retry or ignore"},
      {"file without a path", "file\n", "line 1: file needs a path"},
      {"unknown word", "# x\n\nclick ok\n", "line 3: unknown answer \"click ok\""},
      {"cancel with a value", "cancel now\n", "line 1: unknown answer \"cancel now\""},
      {"a byte-order mark", "\xEF\xBB\xBF" "box ok\n",
       "line 1: the file starts with a byte-order mark: save it without one, as plain UTF-8"},
      {"a line saved in GBK", "box ok\nwindow TFrm\n  type edName \xC4\xE3\xBA\xC3\nend\n",
       "line 3, byte 15 (0xC4): the line is not UTF-8: save the script as UTF-8 (an editor may have saved it in GBK or "
       "Big5)"},
      {"a form feed in an answer", "box\fno\n",
       "line 1: the control character U+000C (form feed), which no step takes: only blanks or tabs part its words"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseAnswerScript(c.text);
    EXPECT_EQ(parsed.error, c.error) << c.name;
    EXPECT_TRUE(parsed.answers.empty()) << c.name;
  }
}

TEST(AnswerScript, QueuedTextIsInTheModulesCodePage) {
  // Typed on a UTF-8 terminal.
  const std::u8string typed = kst::literal::ToUtf8(936, GBK("密码"));
  ParsedScript script;
  script.answers = {TextAnswer{true, std::string(typed.begin(), typed.end())}, BoxAnswer{IDNO}};
  QueueScript(script, 936, nullptr);
  EXPECT_EQ(kst::desktop::PendingAnswers(), 2u);
  kst::desktop::TextDialogShown dialog;
  dialog.dialog = "InputPassword";
  EXPECT_EQ(kst::desktop::ShowTextDialog(dialog), GBK("密码"));
}

TEST(AnswerScript, WindowBlocksHoldStepsUntilEnd) {
  ParsedScript parsed = ParseAnswerScript(
      "box ok\nwindow TTemplateDemoFrm\n  type edName Chan\n  click btnOK\nend\nbox no\n");
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.answers.size(), 2u);
  ASSERT_EQ(parsed.windows.size(), 1u);
  EXPECT_EQ(parsed.windows[0].class_name, "TTemplateDemoFrm");
  ASSERT_EQ(parsed.windows[0].steps.size(), 2u);
  EXPECT_EQ(parsed.windows[0].steps[0].value, "Chan");
  // Each step keeps its line, as written, to be named by.
  ASSERT_EQ(parsed.windows[0].lines.size(), 2u);
  EXPECT_EQ(parsed.windows[0].lines[0].number, 3);
  EXPECT_EQ(parsed.windows[0].lines[0].text, "type edName Chan");
  EXPECT_EQ(parsed.windows[0].lines[1].number, 4);

  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"window\n", "line 1: window needs a class name"},
      {"window TFrm\n  jump x\nend\n", "line 2: unknown action \"jump\""},
      {"box ok\nwindow TFrm\n  close\n", "line 2: the window TFrm has no end"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseAnswerScript(c.text).error, c.error) << c.text;
}

// Where a window's script stops, each step not done is named by the file and
// its line: the one that could not be done with the reason, those after it
// as not used; a window the run stopped in is closed as cancelled.
TEST(AnswerScript, AStoppedWindowScriptNamesEachStepNotDoneByItsLine) {
  using kst::desktop::StopReason;
  const ParsedScript parsed = ParseAnswerScript(
      "window TRemitFrm\n  advance 50\n  type edRecAcount 60012345\n\n  click btAutoMake\n  close\nend\n");
  ASSERT_EQ(parsed.error, "");
  const WindowScriptText* window = &parsed.windows[0];
  EXPECT_EQ(window->line, 1);
  EXPECT_EQ(
      DescribeStop("s.txt", {window, 1, StopReason::kCannotBeDone, "the window TRemitFrm has no edRecAcount", 3, false}, 936),
      "window script: s.txt line 3: cannot be done: type edRecAcount 60012345: the window TRemitFrm has no "
      "edRecAcount\n"
      "window script: s.txt line 5: not used (line 3 could not be done): click btAutoMake\n"
      "window script: s.txt line 6: not used (line 3 could not be done): close\n"
      "window script: the window TRemitFrm is closed as cancelled\n");
  // A step before which its window had closed was not done either.
  EXPECT_EQ(DescribeStop("s.txt", {window, 2, StopReason::kWindowClosed, "", 5, true}, 936),
            "window script: s.txt line 5: cannot be done: click btAutoMake: the window TRemitFrm had closed before it\n"
            "window script: s.txt line 6: not used (line 5 could not be done): close\n"
            "window script: the window TRemitFrm had already closed\n");
  // A step of another window could not be done: this one's are not used.
  EXPECT_EQ(DescribeStop("s.txt", {window, 2, StopReason::kRunStopped, "", 12, false}, 936),
            "window script: s.txt line 5: not used (line 12 could not be done): click btAutoMake\n"
            "window script: s.txt line 6: not used (line 12 could not be done): close\n"
            "window script: the window TRemitFrm is closed as cancelled\n");
  // The reason comes in the module's bytes.
  const std::u8string hk = kst::literal::ToUtf8(936, GBK("港元"));
  EXPECT_EQ(DescribeStop("s.txt", {window, 3, StopReason::kCannotBeDone, "cbx has no item " + GBK("港元"), 6, false}, 936),
            "window script: s.txt line 6: cannot be done: close: cbx has no item " + std::string(hk.begin(), hk.end()) +
                "\nwindow script: the window TRemitFrm is closed as cancelled\n");
}

// A window whose OK goes through although the dialog it opened was
// cancelled: the dialog's step that cannot be done stops the run, the
// dialog is closed as cancelled, and the window, closed by its own step by
// then, is told so, not as closed as cancelled.
class TStopOwnerFrm : public TForm {
  KST_VCL_CLASS(TStopOwnerFrm)
  explicit TStopOwnerFrm(TComponent* owner) : TForm(owner, Design) {
    Designed<TButton>("btOk")->OnClick = TNotifyEvent(this, &TStopOwnerFrm::btOkClick);
  }
  void btOkClick(TObject*);
  static void Design(TCustomForm& form) {
    form.SetName("StopOwnerFrm");
    NewDesigned<TEdit>(form, "edName", &form);
    NewDesigned<TButton>(form, "btOk", &form);
  }
};
class TStopDialogFrm : public TForm {
  KST_VCL_CLASS(TStopDialogFrm)
  explicit TStopDialogFrm(TComponent* owner) : TForm(owner, Design) {}
  static void Design(TCustomForm& form) {
    form.SetName("StopDialogFrm");
    NewDesigned<TButton>(form, "btOk", &form)->ModalResult = mrOk;
  }
};
KST_VCL_CLASS_INFO(TStopOwnerFrm, TForm)
KST_VCL_CLASS_INFO(TStopDialogFrm, TForm)

void TStopOwnerFrm::btOkClick(TObject*) {
  std::unique_ptr<TStopDialogFrm> dialog(Create<TStopDialogFrm>(this));
  dialog->ShowModal();
  ModalResult = mrOk;
}

TEST(AnswerScript, AWindowThatClosedByItselfIsNotClosedAsCancelled) {
  const ParsedScript parsed = ParseAnswerScript(
      "window TStopOwnerFrm\n"
      "  click btOk\n"
      "  type edName later\n"
      "end\n"
      "window TStopDialogFrm\n"
      "  type edNope x\n"
      "  click btOk\n"
      "end\n");
  ASSERT_EQ(parsed.error, "");
  std::string told;
  QueueScript(parsed, 936, [&told](const ScriptStop& stop) { told += DescribeStop("s.txt", stop, 936); });
  std::unique_ptr<TStopOwnerFrm> window(Create<TStopOwnerFrm>(nullptr));
  EXPECT_EQ(window->ShowModal(), mrOk);
  EXPECT_EQ(told,
            "window script: s.txt line 6: cannot be done: type edNope x: the window TStopDialogFrm has no edNope\n"
            "window script: s.txt line 7: not used (line 6 could not be done): click btOk\n"
            "window script: the window TStopDialogFrm is closed as cancelled\n"
            "window script: s.txt line 3: not used (line 6 could not be done): type edName later\n"
            "window script: the window TStopOwnerFrm had already closed\n");
}

// The answers left are those at the end of the queue: of two, the one no
// box took, whichever came first.
TEST(AnswerScript, TheAnswersNotUsedAreTheLastQueued) {
  const ParsedScript parsed = ParseAnswerScript("box yes\n# then\nbox no\n");
  ASSERT_EQ(parsed.error, "");
  const auto run = QueueScript(parsed, 936);
  EXPECT_EQ(MessageBoxA(nullptr, "one box", "c", MB_YESNO), IDYES);
  const std::vector<ScriptLine> unused = UnusedAnswers(*run);
  ASSERT_EQ(unused.size(), 1u);
  EXPECT_EQ(unused[0].number, 3);
  EXPECT_EQ(unused[0].text, "box no");
}

// A text answer the code page cannot hold is not changed into another
// password: its dialog refuses it, is cancelled, and the run stops there,
// named by the answer's line.
TEST(AnswerScript, ATextTheCodePageCannotHoldIsRefusedByItsDialog) {
  const ParsedScript parsed = ParseAnswerScript("text pw\xF0\x9F\x98\x80x\nbox yes\n");
  ASSERT_EQ(parsed.error, "");
  std::vector<std::string> refused;
  const auto run = QueueScript(parsed, 936, nullptr, nullptr,
                               [&](const ScriptLine& line, const kst::desktop::Shown& item) {
                                 refused.push_back(std::to_string(line.number) + ": " + line.text + ": " +
                                                   DescribeRefusal(item, 936));
                               });
  kst::desktop::TextDialogShown dialog;
  dialog.dialog = "InputPassword";
  EXPECT_EQ(kst::desktop::ShowTextDialog(dialog), std::nullopt);
  EXPECT_EQ(run->failed_line, 1);
  EXPECT_EQ(refused, std::vector<std::string>{
                         "1: text (its value not shown): the InputPassword dialog of the Common module cannot be given "
                         "the text: the dialog's code page 936 (GBK) has no code for a character of the text (not "
                         "named: it may be a password): the dialog would get \"?\" in its place"});
  // Nothing after it is taken.
  EXPECT_EQ(MessageBoxA(nullptr, "save?", "c", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(UnusedAnswers(*run).size(), 1u);
}

// Answers are named by their lines; a text answer, which may be a
// password, without its value.
TEST(AnswerScript, AnswersKeepTheirLines) {
  const ParsedScript parsed = ParseAnswerScript("box ok\n\nwindow TFrm\n  answer yes\nend\ntext secret\ncancel\n");
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.answer_lines.size(), 3u);
  EXPECT_EQ(parsed.answer_lines[0].number, 1);
  EXPECT_EQ(parsed.answer_lines[0].text, "box ok");
  EXPECT_EQ(parsed.answer_lines[1].number, 6);
  EXPECT_EQ(parsed.answer_lines[1].text, "text (its value not shown)");
  EXPECT_EQ(parsed.answer_lines[2].text, "cancel");
}

}  // namespace
}  // namespace quovan
