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

// A scripted answer the item in front of it cannot take (a button the box
// does not have, an answer of another kind) is taken and refused: the item
// gets the choice that changes nothing, never its default, and the run
// stops: every later item gets that choice too, and the queue is left as
// it is.
TEST(Desktop, AnAnswerTheItemCannotTakeStopsTheRun) {
  struct Case {
    const char* name;
    Answer answer;
    UINT flags;
    int result;
    std::string refused;
  } cases[] = {
      {"a button the box lacks", BoxAnswer{IDYES}, MB_OK, IDOK, "has no button yes; its buttons: ok"},
      {"ok for yes or no", BoxAnswer{IDOK}, MB_YESNO, IDNO, "has no button ok; its buttons: yes no"},
      {"a dialog's cancel for a box", DialogAnswer{}, MB_OKCANCEL, IDCANCEL,
       "takes a button, not a file dialog's cancel"},
      {"a file for a box", DialogAnswer{true, "/tmp/x", 0}, MB_YESNOCANCEL, IDCANCEL,
       "takes a button, not a file chosen"},
      {"a text for a box", TextAnswer{true, "pw"}, MB_ABORTRETRYIGNORE, IDABORT, "takes a button, not a text"},
  };
  for (const Case& c : cases) {
    Reset();
    std::vector<std::size_t> told;
    SetRefusalListener([&told](const Shown&, std::size_t index) { told.push_back(index); });
    AnswerBox(IDOK);
    PushAnswer(c.answer);
    AnswerBox(IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "first", "c", MB_OK), IDOK) << c.name;
    EXPECT_FALSE(RunStopped()) << c.name;
    EXPECT_EQ(MessageBoxA(nullptr, "refuses", "c", c.flags), c.result) << c.name;
    EXPECT_TRUE(RunStopped()) << c.name;
    // The yes left in the queue is not taken: the run had stopped.
    EXPECT_EQ(MessageBoxA(nullptr, "after", "c", MB_YESNO), IDNO) << c.name;
    EXPECT_EQ(PendingAnswers(), 1u) << c.name;
    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u) << c.name;
    EXPECT_EQ(boxes[1].refused, c.refused) << c.name;
    EXPECT_EQ(boxes[1].answered_by, AnsweredBy::RunStopped) << c.name;
    EXPECT_EQ(boxes[2].refused, "") << c.name;
    EXPECT_EQ(boxes[2].answered_by, AnsweredBy::RunStopped) << c.name;
    EXPECT_EQ(told, std::vector<std::size_t>{1}) << c.name << ": the second answer queued";
  }
}

// An answer the person typed ahead at the terminal is theirs: one the box
// cannot take is a mistake, told with the box, which is then asked; the
// run goes on, and a later box is asked too.
TEST(Desktop, ATypedAnswerTheBoxCannotTakeIsAMistakeAndTheBoxIsAsked) {
  int asked = 0;
  SetInteractiveAnswerer([&](const Shown& shown) -> std::optional<Answer> {
    ++asked;
    EXPECT_EQ(std::get<MessageBoxShown>(shown).mistaken,
              asked == 1 ? "the button ok: it has no button ok; its buttons: yes no\n" : "");
    return BoxAnswer{IDNO};
  });
  PushAnswer(BoxAnswer{IDOK}, AnswerOrigin{AnsweredBy::Answerer, nullptr, ""});
  EXPECT_EQ(MessageBoxA(nullptr, "approve?", "c", MB_YESNO), IDNO);
  EXPECT_FALSE(RunStopped());
  EXPECT_EQ(MessageBoxA(nullptr, "later", "c", MB_YESNO), IDNO);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(MessageBoxes()[0].answered_by, AnsweredBy::Answerer);
  EXPECT_EQ(MessageBoxes()[0].refused, "");
  // One it can take answers it, told as the person's, not the script's.
  PushAnswer(BoxAnswer{IDYES}, AnswerOrigin{AnsweredBy::Answerer, nullptr, ""});
  EXPECT_EQ(MessageBoxA(nullptr, "again", "c", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxes()[2].answered_by, AnsweredBy::Answerer);
  EXPECT_EQ(asked, 2);
}

// An answer given in a window is dropped when the window closes, told with
// its index: it never answers a box of a later window.
TEST(Desktop, AnAnswerOfAWindowIsDroppedWhenItCloses) {
  int rates = 0, approvals = 0;
  std::vector<std::size_t> dropped;
  SetDroppedListener([&](const DroppedAnswer& answer) {
    dropped.push_back(answer.index);
    EXPECT_EQ(answer.origin.window_class, "TFXRateQryFrm");
  });
  AnswerBox(IDNO);
  PushAnswer(BoxAnswer{IDYES}, AnswerOrigin{AnsweredBy::Answerer, &rates, "TFXRateQryFrm"});
  PushAnswer(BoxAnswer{IDOK}, AnswerOrigin{AnsweredBy::Script, &approvals, "THKHandleFrm"});
  DropAnswersOf(&rates);
  EXPECT_EQ(dropped, std::vector<std::size_t>{1});
  EXPECT_EQ(PendingAnswerIndexes(), (std::vector<std::size_t>{0, 2}));
  SetInteractiveAnswerer([](const Shown&) -> std::optional<Answer> { return BoxAnswer{IDNO}; });
  // The approvals' window is the one open: its answer is for its boxes,
  // before the run's own, queued earlier.
  WindowOpened(&approvals);
  EXPECT_EQ(MessageBoxA(nullptr, "first", "c", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxes()[0].answered_by, AnsweredBy::Script);
  EXPECT_EQ(PendingAnswerIndexes(), std::vector<std::size_t>{0});
  EXPECT_EQ(MessageBoxA(nullptr, "second", "c", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "approve?", "c", MB_YESNO), IDNO) << "asked, not answered by the rates' yes";
  EXPECT_EQ(MessageBoxes()[2].answered_by, AnsweredBy::Answerer);
  WindowClosed(&approvals);
}

// A window's own answer decides its question, though an answer for the run
// of the other kind was queued before it; the run's answer is left unused.
TEST(Desktop, AWindowsOwnAnswerComesBeforeTheRunsAnswer) {
  int approvals = 0;
  AnswerBox(IDYES);
  WindowOpened(&approvals);
  PushAnswer(BoxAnswer{IDNO}, AnswerOrigin{AnsweredBy::Script, &approvals, "THKHandleFrm"});
  EXPECT_EQ(MessageBoxA(nullptr, "approve?", "c", MB_YESNO), IDNO);
  EXPECT_EQ(PendingAnswerIndexes(), std::vector<std::size_t>{0});
  WindowClosed(&approvals);
  EXPECT_EQ(MessageBoxA(nullptr, "later?", "c", MB_YESNO), IDYES);
}

// An answer given in a window is for that window's own boxes: a box of a
// window opened from it is asked, and the answer waits for its own window.
TEST(Desktop, AnAnswerOfAWindowAnswersNoWindowOpenedFromIt) {
  int remit = 0, editor = 0;
  SetInteractiveAnswerer([](const Shown&) -> std::optional<Answer> { return BoxAnswer{IDNO}; });
  WindowOpened(&remit);
  PushAnswer(BoxAnswer{IDYES}, AnswerOrigin{AnsweredBy::Answerer, &remit, "TRemitFrm"});
  WindowOpened(&editor);
  EXPECT_EQ(MessageBoxA(nullptr, "save?", "c", MB_YESNOCANCEL), IDNO) << "asked, not the remittance's yes";
  WindowClosed(&editor);
  EXPECT_EQ(MessageBoxA(nullptr, "send?", "c", MB_YESNO), IDYES);
  WindowClosed(&remit);
}

// A window closed as cancelled, and an answerer whose input ends while it
// is asked: the item gets the choice that changes nothing, whatever is
// queued; the queue is left as it is.
TEST(Desktop, NobodysAnswerChangesNothing) {
  AnswerBox(IDYES);
  {
    ClosingAsCancelled closing;
    EXPECT_EQ(MessageBoxA(nullptr, "save?", "c", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_FALSE(ShowTextDialog({"InputPassword", {}}).has_value());
  }
  EXPECT_EQ(MessageBoxes()[0].answered_by, AnsweredBy::Cancelled);
  EXPECT_EQ(PendingAnswers(), 1u);
  EXPECT_FALSE(RunStopped());

  Reset();
  SetInteractiveAnswerer([](const Shown&) -> std::optional<Answer> {
    StopRun();  // the input ended
    return std::nullopt;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "approve?", "c", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxes()[0].answered_by, AnsweredBy::RunStopped);
}

// A save dialog given no type saves in the type whose extension the name
// ends in, else in the type proposed; a type given is kept.
TEST(Desktop, ASaveDialogGivenNoTypeTakesTheTypeOfTheNamesExtension) {
  // As the dialog gets it: pairs parted by NULs.
  std::string filter = "Workbook (*.xlsx)|*.xlsx|Text (*.txt)|*.txt|Enciphered (*.etxt)|*.etxt|";
  for (char& c : filter)
    if (c == '|') c = '\0';
  ASSERT_EQ(FileTypes(filter).size(), 3u);
  EXPECT_EQ(FileTypes("Any|*.*|Text|*.txt;*.CSV")[1].extensions, (std::vector<std::string>{"txt", "csv"}));
  const struct {
    const char* name;
    DialogAnswer answer;
    DWORD type;
    bool save = true;
  } rows[] = {
      {"no type, the name's extension", {true, "/tmp/X.ETXT", 0}, 3},
      {"no type, an extension of none", {true, "/tmp/x.dat", 0}, 2},
      {"a type given", {true, "/tmp/x.etxt", 1}, 1},
      {"an open dialog keeps the type proposed", {true, "/tmp/x.etxt", 0}, 2, false},
  };
  for (const auto& row : rows) {
    Reset();
    PushAnswer(row.answer);
    FileDialogShown asked;
    asked.save = row.save;
    asked.filter = filter;
    asked.filter_index = 2;
    const FileDialogShown shown = ShowFileDialog(asked);
    EXPECT_TRUE(shown.chosen) << row.name;
    EXPECT_EQ(shown.result_filter_index, row.type) << row.name;
  }
}

// A name typed without an extension is answered with that of the type it is
// saved in, where the program names a default extension: the name told is
// the file written.
TEST(Desktop, ASaveDialogGivesANameWithoutExtensionThatOfItsType) {
  std::string filter = "Text (*.txt)|*.txt|All files (*.*)|*.*|";
  for (char& c : filter)
    if (c == '|') c = '\0';
  const struct {
    const char* name;
    DialogAnswer answer;
    bool save;
    bool default_ext;
    const char* result;
  } rows[] = {
      {"no extension", {true, "/tmp/fx-saved", 0}, true, true, "/tmp/fx-saved.txt"},
      {"a folder with a dot", {true, "/tmp/a.b/fx-saved", 0}, true, true, "/tmp/a.b/fx-saved.txt"},
      {"an extension of its own", {true, "/tmp/fx-saved.dat", 0}, true, true, "/tmp/fx-saved.dat"},
      {"a type of no extension", {true, "/tmp/fx-saved", 2}, true, true, "/tmp/fx-saved"},
      {"no default extension", {true, "/tmp/fx-saved", 0}, true, false, "/tmp/fx-saved"},
      {"an open dialog", {true, "/tmp/fx-saved", 0}, false, true, "/tmp/fx-saved"},
  };
  for (const auto& row : rows) {
    Reset();
    PushAnswer(row.answer);
    FileDialogShown asked;
    asked.save = row.save;
    asked.filter = filter;
    asked.filter_index = 1;
    if (row.default_ext) asked.default_ext = "lll";
    EXPECT_EQ(ShowFileDialog(asked).result, row.result) << row.name;
  }
}

TEST(Desktop, TheChoiceThatChangesNothing) {
  const struct {
    UINT flags;
    int button;
  } rows[] = {{MB_OK, IDOK},
              {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
              {MB_YESNOCANCEL, IDCANCEL},
              {MB_YESNO, IDNO},
              {MB_RETRYCANCEL, IDCANCEL},
              {MB_ABORTRETRYIGNORE, IDABORT}};
  for (const auto& row : rows) EXPECT_EQ(ButtonThatChangesNothing(row.flags), row.button) << row.flags;
  StopRun();
  SetInteractiveAnswerer([](const Shown&) -> std::optional<Answer> { return BoxAnswer{IDYES}; });
  EXPECT_EQ(MessageBoxA(nullptr, "save?", "c", MB_YESNOCANCEL), IDCANCEL) << "the terminal is not asked either";
  EXPECT_FALSE(ShowTextDialog({"InputPassword", {}}).has_value());
  Reset();
  EXPECT_FALSE(RunStopped());
}

// What was shown before an item (a print preview, which another library
// keeps) is printed before it: the hook runs before the item is recorded.
TEST(Desktop, TheHookRunsBeforeEachItemIsRecorded) {
  std::vector<std::size_t> recorded_before;
  SetBeforeShown([&] { recorded_before.push_back(Record().size()); });
  MessageBoxA(nullptr, "t", "c", MB_OK);
  ShellExecute({nullptr, "open", "https://bank.example/fee", std::nullopt, std::nullopt, 1});
  ShowTextDialog({"DatePicker", {}});
  EXPECT_EQ(recorded_before, (std::vector<std::size_t>{0, 1, 2}));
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
      {"a box answer is refused", {BoxAnswer{IDOK}}, std::nullopt, AnsweredBy::RunStopped, 0},
      {"a text that cannot be given is refused",
       {TextAnswer{true, "pw?x", "no code for U+1F600"}},
       std::nullopt,
       AnsweredBy::RunStopped,
       0},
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
    EXPECT_EQ(shown.refused.empty(), c.by != AnsweredBy::RunStopped) << c.name;
    EXPECT_EQ(shown.refused.find("pw"), std::string::npos) << c.name << ": never the text";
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
