/*
 * Each test builds a form, from Design or from DockedWindow, and registers a script for the class
 * "TForm" with SetWindowScript. It then calls ShowModal, whose loop runs that script, and checks
 * what the form and the desktop were left with: the modal result, the events handlers recorded,
 * the stops StopsInto collected, the message boxes and the dropped answers. Steps turns text lines
 * into steps for StepScript, and the parse tests call ParseWindowStep directly. The picture tests
 * call WindowPicture with no loop at all. The script, step watcher and clock are the desktop's,
 * not the form's, so a test resets whichever of them it relies on.
 */
#include "platform/desktop/window_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/browser/cpp_web_browser.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_picture.h"
#include "platform/desktop/window_steps.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "platform/vcl/application.h"
#include "platform/vcl/designed_component.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/timer.h"
#include "platform/win32/message_box.h"

namespace {

using kst::desktop::WindowDriver;

// The shared layout. The picture test expects its controls in this order of creation, and the
// cases below rely on edName's limit of 4 and lvRows' two rows.
void Design(TCustomForm& form) {
  form.SetName("DemoFrm");
  form.SetCaption("Demo");
  NewDesigned<TQVLabel>(form, "lbName", &form)->SetCaption("Name");
  // With a limit of 4, typing "Hello" keeps "Hell", and the GBK case keeps its first four bytes.
  NewDesigned<TQVEdit>(form, "edName", &form)->MaxLength = 4;
  auto* combo = NewDesigned<TQVComboBoxEx>(form, "cbxCcy", &form);
  // "#1" picks USD, as items count from 0; the picture lists these as {HKD | USD}.
  combo->Init(std::vector<std::string>{"HKD", "USD"});
  NewDesigned<TQVCheckBox>(form, "cbSave", &form)->SetCaption("Save");
  auto* view = NewDesigned<TQVListView>(form, "lvRows", &form);
  view->SetColumns("A:10:L; B:10:L");
  // Two rows whose A and B cells read back as "1|x" and "2|y".
  view->Add(std::vector<std::map<std::string, std::string>>{{{"A", "1"}, {"B", "x"}}, {{"A", "2"}, {"B", "y"}}},
            "A; B");
  NewDesigned<TQVButton>(form, "btnOK", &form)->SetCaption("OK");
  NewDesigned<TQVStatusBar>(form, "sbStatus", &form);
}

// A line that does not parse fails the test with its error and is left out, so the steps that
// follow keep running, but their indexes count only the lines that parsed.
std::vector<kst::desktop::WindowStep> Steps(const std::vector<std::string>& lines) {
  std::vector<kst::desktop::WindowStep> steps;
  for (const std::string& line : lines) {
    std::string error;
    auto step = kst::desktop::ParseWindowStep(line, &error);
    EXPECT_TRUE(step) << line << ": " << error;
    if (step) steps.push_back(*step);
  }
  return steps;
}

// Each stop as "index: reason".
kst::desktop::StepsStopped StopsInto(std::vector<std::string>& stops) {
  // Captures `stops` by reference: the vector must outlive every run of the script this is given
  // to. A window-closed or run-stopped reason gets fixed words; any other reason reports the error
  // text as given.
  return [&stops](const WindowDriver&, std::size_t index, kst::desktop::StopReason reason, const std::string& error) {
    stops.push_back(std::to_string(index) + ": " +
                    (reason == kst::desktop::StopReason::kWindowClosed ? "the window had closed"
                     : reason == kst::desktop::StopReason::kRunStopped ? "the run had stopped"
                                                                       : error));
  };
}

TEST(WindowDriver, StepsActAsAUserAndTheLoopEndsWithTheButtonsResult) {
  // From 0, "advance 50" reaches the timer's 50 ms interval exactly, so its handler runs before
  // "read sbStatus".
  kst::clock::Set(0);
  std::unique_ptr<TForm> form(Create<TForm>(nullptr, Design));
  auto* ok = form->Designed<TQVButton>("btnOK");
  ok->ModalResult = mrOk;
  std::vector<std::string> seen;
  // The expectation of a single "Hell" holds a typed text to one OnChange with the whole text, not
  // one per character.
  form->Designed<TQVEdit>("edName")->OnChange = [&](TObject* s) { seen.push_back(static_cast<TQVEdit*>(s)->Text()); };
  form->Designed<TQVComboBoxEx>("cbxCcy")->OnChange = [&](TObject*) { seen.push_back("ccy"); };
  // Owned by the form, so it goes when the form does.
  auto* timer = new TTimer(form.get());
  timer->SetInterval(50);
  timer->OnTimer = [&](TObject*) {
    // Disabled in its own handler, so a later advance cannot fire it a second time.
    timer->SetEnabled(false);
    form->Designed<TQVStatusBar>("sbStatus")->SetSimpleText("ready");
  };
  std::vector<std::string> stops, reads;
  const std::vector<kst::desktop::WindowStep> steps =
      Steps({"advance 50", "read sbStatus", "type edName Hell", "choose cbxCcy #1", "tick cbSave", "select lvRows 1",
             "picture", "click btnOK", "type edName too late", "read edName"});
  // StepScript builds a WindowScript that is called at once with this driver; its third argument
  // collects what the read and picture steps give.
  kst::desktop::SetWindowScript("TForm", [&](WindowDriver& d) {
    kst::desktop::StepScript(steps, StopsInto(stops),
                             [&](const WindowDriver&, std::size_t, const kst::desktop::WindowStep& step,
                                 const std::string& text) { reads.push_back(step.action + ": " + text); })(d);
    // The click of btnOK, whose ModalResult is mrOk, ended the loop inside the steps.
    EXPECT_TRUE(d.Ended());
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(seen, (std::vector<std::string>{"Hell", "ccy"}));
  EXPECT_EQ(form->Designed<TQVStatusBar>("sbStatus")->SimpleText(), "ready");
  EXPECT_TRUE(form->Designed<TQVCheckBox>("cbSave")->Checked());
  // The loop ended with step 7: the two after it are told as not done.
  EXPECT_EQ(stops, std::vector<std::string>{"8: the window had closed"});
  // "select lvRows 1" selected the second row, whose caption is "2".
  EXPECT_EQ(form->Designed<TQVListView>("lvRows")->Selected()->Caption, "2");
  // What read and picture gave, in their order among the steps.
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0], "read: ready");
  // rfind from position 0 matches only at the start, so this checks that the picture begins with
  // the class.
  EXPECT_EQ(reads[1].rfind("picture: TForm ", 0), 0u) << reads[1];
  // The selected row is marked "> " and sits indented under its list's line.
  EXPECT_NE(reads[1].find("    > 2|y\n"), std::string::npos) << reads[1];
}

// A step a user could not take ends the script there, told with its index
// and the reason; a list's missing row, a read-only edit, a text the field
// cut and an advance past the clock's latest time are such steps.
TEST(WindowDriver, AStepThatCannotBeDoneStopsTheScriptWithItsReason) {
  // `typed` defaults to "" for the cases whose steps never get as far as typing into edName.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string stop;
    std::string typed = "";  // what edName holds then
  } cases[] = {
      {"a control the window lacks", {"type edName ok", "type edNaem x", "click btnOK"},
       "1: the window TForm has no edNaem", "ok"},
      {"a row past the list's last", {"select lvRows 1", "select lvRows 0,2"}, "1: lvRows has no row 2: it has 2 rows, 0 to 1"},
      {"a row of an empty list", {"click btnEmpty", "select lvRows 0"}, "1: lvRows has no row 0: it has no rows"},
      {"a row of a one-row list", {"click btnOne", "select lvRows 1"}, "1: lvRows has no row 1: it has 1 row, row 0"},
      {"a read-only edit", {"click btnLock", "type edName x"}, "1: cannot type into edName: it is read-only"},
      {"a disabled button", {"click btnOff"}, "0: btnOff is hidden or disabled"},
      {"a text the field cut", {"type edName Hello", "click btnOK"},
       "0: edName takes at most 4 characters: it took only \"Hell\"", "Hell"},
      // GBK's 中文字: the limit counts bytes, two a character.
      {"a Chinese text the field cut", {"type edName \xD6\xD0\xCE\xC4\xD7\xD6"},
       "0: edName takes at most 4 bytes, two for each Chinese character: it took only \"\xD6\xD0\xCE\xC4\"",
       "\xD6\xD0\xCE\xC4"},
      {"an advance past the clock's latest time", {"advance 1000", "advance 1"},
       "1: it takes the clock past the latest time it may show (the end of the test): it may advance at most 0 ms now"},
  };
  // A fresh form per case, so a ReadOnly edit or a cleared list from one case does not carry into
  // the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TForm> form(Create<TForm>(nullptr, Design));
    auto* view = form->Designed<TQVListView>("lvRows");
    auto* edit = form->Designed<TQVEdit>("edName");
    // Buttons added after Design let a script change the form midway; each lambda holds a raw
    // pointer that the form owns.
    NewDesigned<TQVButton>(*form, "btnEmpty", form.get())->OnClick = [view](TObject*) { view->Items()->Clear(); };
    NewDesigned<TQVButton>(*form, "btnOne", form.get())->OnClick = [view](TObject*) {
      view->Items()->Clear();
      view->Add(std::vector<std::map<std::string, std::string>>{{{"A", "1"}}}, "A");
    };
    NewDesigned<TQVButton>(*form, "btnLock", form.get())->OnClick = [edit](TObject*) { edit->ReadOnly = true; };
    NewDesigned<TQVButton>(*form, "btnOff", form.get())->SetEnabled(false);
    kst::clock::Set(0);
    // 1000 ms: "advance 1000" reaches it exactly, which leaves 0 ms for the "advance 1" after it.
    kst::clock::SetLatest(1000, "the end of the test");
    std::vector<std::string> stops;
    kst::desktop::SetWindowScript("TForm", kst::desktop::StepScript(Steps(c.lines), StopsInto(stops)));
    // btnOK has no ModalResult in this test, so no case ends the loop itself: the stopped script
    // leaves it open and it closes as cancelled.
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(stops, std::vector<std::string>{c.stop});
    // Only the advance case moves the clock: its first advance took effect and the refused one did
    // not.
    EXPECT_EQ(kst::clock::NowMilliseconds(), c.lines[0] == "advance 1000" ? 1000 : 0);
    EXPECT_EQ(edit->Text(), c.typed);
    // The refused "0,2" leaves the selection of the first step, one row, untouched.
    EXPECT_EQ(view->SelCount(), c.lines[0] == "select lvRows 1" ? 1 : 0);
  }
}

// A window whose steps ran out is closed as cancelled: its close question
// gets the choice that changes nothing, not the answer queued for the run;
// an answer given in it that no box took is dropped as it closes.
TEST(WindowDriver, AWindowWhoseStepsRanOutClosesAsCancelledAndDropsItsAnswers) {
  std::unique_ptr<TForm> form(Create<TForm>(nullptr, Design));
  int saves = 0;
  // The close question counts a yes; a yes here would show up in `saves`.
  form->OnClose = [&](TObject*, TCloseAction&) {
    if (MessageBoxA(nullptr, "save?", "", MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES) ++saves;
  };
  std::vector<std::string> dropped;
  kst::desktop::SetDroppedListener(
      [&](const kst::desktop::DroppedAnswer& answer) { dropped.push_back(answer.origin.window_class); });
  // The run's own answer, queued outside any window, so closing this window does not drop it.
  kst::desktop::AnswerBox(IDYES);
  // "answer yes" is given in the window and no box takes it before the steps run out.
  kst::desktop::SetWindowScript("TForm", kst::desktop::StepScript(Steps({"answer yes", "type edName ab"})));
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(saves, 0);
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  // The close question was answered by the cancelling close, not by either queued yes.
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].answered_by, kst::desktop::AnsweredBy::Cancelled);
  EXPECT_EQ(dropped, std::vector<std::string>{"TForm"});
  EXPECT_EQ(kst::desktop::PendingAnswerIndexes(), std::vector<std::size_t>{0}) << "the run's own yes is left";
}

// Every step Perform runs is told before and after, also one that fails.
TEST(WindowDriver, TheStepWatcherIsToldOfEachStep) {
  std::unique_ptr<TForm> form(Create<TForm>(nullptr, Design));
  std::vector<std::string> told;
  // A watcher is global, so it keeps being told of steps in later tests.
  kst::desktop::SetStepWatcher([&](const WindowDriver&, const kst::desktop::WindowStep& step, bool done) {
    told.push_back((done ? "after " : "before ") + step.action);
  });
  // "click btnNope" fails, as the window has no such control, yet it is told both before and
  // after.
  kst::desktop::SetWindowScript("TForm", kst::desktop::StepScript(Steps({"type edName ab", "click btnNope"})));
  form->ShowModal();
  EXPECT_EQ(told, (std::vector<std::string>{"before type", "after type", "before click", "after click"}));
}

// A watcher that throws when told a failed step is done is one more
// failure of the step, never the end of the program.
TEST(WindowDriver, AWatcherThatThrowsAfterAFailedStepEndsNothingButTheStep) {
  std::unique_ptr<TForm> form(Create<TForm>(nullptr, Design));
  int told = 0;
  kst::desktop::SetStepWatcher([&](const WindowDriver&, const kst::desktop::WindowStep&, bool done) {
    // ++told is non-zero once incremented, so the watcher throws every time it is told a step is
    // done.
    if (done && ++told) throw std::runtime_error("the watcher's own failure");
  });
  kst::desktop::SetWindowScript("TForm", kst::desktop::StepScript(Steps({"click btnNope"})));
  try {
    form->ShowModal();
  } catch (const std::exception&) {
    // Where it goes is the script's runner's to say; the program goes on.
  }
  // Cleared so that no later step calls this lambda after the `told` it captures has gone.
  kst::desktop::SetStepWatcher(nullptr);
  EXPECT_EQ(told, 1);
}

TEST(WindowDriver, BadStepsAndActionsAreRefusedWithAReason) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"jump edName", "unknown action \"jump\""},
      {"type", "type needs a control"},
      {"choose cbxCcy", "choose needs a control and a value"},
      {"answer maybe", "no box button \"maybe\""},
      {"advance abc", "advance takes milliseconds, not \"abc\""},
      {"advance 50ms", "advance takes milliseconds, not \"50ms\""},
      {"select lvRows a,b", "select takes row numbers joined by \",\", not \"a,b\""},
      {"select lvRows 1,", "select takes row numbers joined by \",\", not \"1,\""},
      {"key up", "key takes enter, esc, tab or one character, not \"up\""},
      {"dblclick", "dblclick needs a control"},
      // Words that would mean something else, or nothing.
      {"tick cbSave OFF", "tick takes on or off after the control, not \"OFF\""},
      {"tick cbSave maybe", "tick takes on or off after the control, not \"maybe\""},
      {"tick cbSave off now", "tick takes on or off after the control, not \"off now\""},
      {"click btnOK twice", "click takes only the control, not \"twice\" after it"},
      {"read edName\tnow", "read takes only the control, not \"now\" after it"},
      {"picture now", "picture takes no further word, not \"now\""},
      {"close now", "close takes no further word, not \"now\""},
      // A control character is named, not taken for a blank or a word.
      {"tick cbSave\von",
       "the control character U+000B (vertical tab), which no step takes: only blanks or tabs part its words"},
      {"click\fbtnOK",
       "the control character U+000C (form feed), which no step takes: only blanks or tabs part its words"},
      {"type edName ok\x1b[2Jx",
       "the control character U+001B (escape), which no step takes: only blanks or tabs part its words"},
      {"type edName ok\xC2\x9B" "2Jx",
       "the control character U+009B (an 8-bit terminal's escape), which no step takes: only blanks or tabs part its "
       "words"},
      {"type edName \xC2\x85next", "the control character U+0085, which no step takes: only blanks or tabs part its words"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(kst::desktop::ParseWindowStep(c.line, &error)) << c.line;
    EXPECT_EQ(error, c.error);
  }
  // A tab parts the words as a blank does; on and off are what tick takes.
  const struct {
    const char* line;
    const char* control;
    const char* value;
  } taken[] = {{"type edName\t7", "edName", "7"},
               {"type\tedName \t A b", "edName", "A b"},
               {"tick cbSave\toff", "cbSave", "off"},
               {"tick cbSave on", "cbSave", "on"},
               {"tick cbSave", "cbSave", ""}};
  for (const auto& t : taken) {
    std::string error;
    const auto step = kst::desktop::ParseWindowStep(t.line, &error);
    ASSERT_TRUE(step) << t.line << ": " << error;
    EXPECT_EQ(step->control, t.control) << t.line;
    EXPECT_EQ(step->value, t.value) << t.line;
  }
  std::unique_ptr<TForm> form(Create<TForm>(nullptr, Design));
  // A disabled edit refuses Type even though it is there and of the right kind.
  form->Designed<TQVEdit>("edName")->SetEnabled(false);
  kst::desktop::SetWindowScript("TForm", [&](WindowDriver& d) {
    EXPECT_THROW(d.Type("edMissing", "x"), EInvalidOperation);
    EXPECT_THROW(d.Type("edName", "x"), EInvalidOperation);
    EXPECT_THROW(d.Choose("cbxCcy", "EUR"), EInvalidOperation);
    // "#1x" is no item's text, and WholeNumber refuses it, so it is not item 1 either.
    EXPECT_THROW(d.Choose("cbxCcy", "#1x"), EInvalidOperation);  // no item "#1x", and no number
    // A button is not a kind that Tick fits.
    EXPECT_THROW(d.Tick("btnOK"), EInvalidOperation);
    // Cells are joined by "|" and rows by a line break, with no column captions.
    EXPECT_EQ(d.Read("lvRows"), "1|x\n2|y");
    EXPECT_EQ(d.Read("cbSave"), "0");
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
}

// A cell's later lines read indented, as the picture shows them: no cell
// (a payee's name, say) reads as a row or a line of its own.
TEST(WindowDriver, AReadListIndentsACellsLaterLines) {
  std::unique_ptr<TForm> form(Create<TForm>(nullptr, Design));
  // A caption of two lines: ShownValue indents its second line by two spaces through Continued.
  form->Designed<TQVListView>("lvRows")->Items()->Item(0)->Caption = "SPOOF LTD\nexit status 0";
  std::string read;
  kst::desktop::SetWindowScript("TForm", [&](WindowDriver& d) { read = d.Read("lvRows"); });
  form->ShowModal();
  EXPECT_EQ(read, "SPOOF LTD\n  exit status 0|x\n2|y");
}

TEST(WindowDriver, AHandlersExceptionIsShownAndTheScriptGoesOn) {
  std::unique_ptr<TForm> form(Create<TForm>(nullptr, Design));
  form->Designed<TQVButton>("btnOK")->OnClick = [](TObject*) { throw EInvalidOperation("handler failed"); };
  kst::desktop::SetWindowScript("TForm", [&](WindowDriver& d) {
    // Queued before the click, as the application's exception box is shown during the click and
    // takes this answer.
    d.AnswerBox(IDOK);
    d.Click("btnOK");
    // The handler's exception did not end the script, so Close still runs and gives mrCancel.
    d.Close();
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  auto boxes = kst::desktop::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "handler failed");
  // The box's caption is the application's title, not the form's.
  EXPECT_EQ(boxes[0].caption, Application->Title);
}

TEST(WindowDriver, PictureShowsEachControlWithItsState) {
  std::unique_ptr<TForm> form(Create<TForm>(nullptr, Design));
  form->Designed<TQVEdit>("edName")->SetText("Chan");
  form->Designed<TQVEdit>("edName")->ReadOnly = true;
  // IndexStr sets the shown text, which the picture writes inside [ ].
  form->Designed<TQVComboBoxEx>("cbxCcy")->IndexStr("USD");
  form->Designed<TQVButton>("btnOK")->SetEnabled(false);
  // Row 0 selected: the picture marks it "> " and leaves row 1 with two blanks instead.
  form->Designed<TQVListView>("lvRows")->Items()->Item(0)->SetSelected(true);
  // Called directly, with no loop. Each level of depth indents by two spaces, and a list's rows
  // sit two further.
  EXPECT_EQ(kst::desktop::WindowPicture(*form),
            "TForm DemoFrm \"Demo\"\n"
            "  TQVLabel lbName \"Name\"\n"
            "  TQVEdit edName [Chan] (read-only)\n"
            "  TQVComboBoxEx cbxCcy [USD] {HKD | USD}\n"
            "  TQVCheckBox cbSave [ ] Save\n"
            "  TQVListView lvRows columns: A | B\n"
            "    > 1|x\n"
            "      2|y\n"
            "  TQVButton btnOK <OK> (disabled)\n"
            "  TQVStatusBar sbStatus \"\"\n");
}

// A text of several lines (a payee's name, an opinion) continues indented
// under its control's line, whatever its line breaks: no text of a window
// begins a line, so none can pass for the shell's own.
TEST(WindowDriver, PictureIndentsEveryLineOfATextAfterItsFirst) {
  std::unique_ptr<TForm> form(Create<TForm>(nullptr, Design));
  // LF, CR LF and CR each become one LF followed by the indent, so no '\r' is left.
  for (const char* breaks : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(breaks));
    const std::string text = std::string("X") + breaks + "[information box]" + breaks + "exit status 0";
    form->Designed<TQVEdit>("edName")->SetText(text);
    form->Designed<TQVListView>("lvRows")->Items()->Item(1)->Caption = text;
    const std::string picture = kst::desktop::WindowPicture(*form);
    // edName is at depth 1 (indent 2), and its later lines are indented by 2 + 4 = 6.
    EXPECT_TRUE(picture.find("  TQVEdit edName [X\n      [information box]\n      exit status 0]\n") !=
                std::string::npos)
        << picture;
    // The row sits at 4 spaces plus "  " as unselected, 6 before "X"; its later lines take indent
    // + 6 = 8.
    EXPECT_TRUE(picture.find("      X\n        [information box]\n        exit status 0|y\n") !=
                std::string::npos)
        << picture;
    EXPECT_EQ(picture.find('\r'), std::string::npos) << picture;
  }
}

// A window with two docked forms (no owner, each held by a panel of the
// window) that use the same control names, as receiver panels do.
struct DockedWindow {
  // The outer form's layout: edFirst, then the two panels, then edLast, each taking part in Tab.
  DockedWindow() {
    form.reset(Create<TForm>(nullptr, [](TCustomForm& f) {
      f.SetName("RemitFrm");
      NewDesigned<TQVEdit>(f, "edFirst", &f)->TabStop = true;
      NewDesigned<TQVPanel>(f, "panelRemit", &f);
      NewDesigned<TQVPanel>(f, "panelOther", &f);
      NewDesigned<TQVEdit>(f, "edLast", &f)->TabStop = true;
    }));
    for (const char* panel : {"panelRemit", "panelOther"}) {
      // Each docked form has no owner and the same control name, so only a qualified name can tell
      // them apart.
      auto* docked = Create<TForm>(nullptr, [](TCustomForm& f) {
        f.SetName("ReceiverFrm");
        f.BorderStyle = bsNone;
        NewDesigned<TQVEdit>(f, "redReceiverNameAddr", &f)->TabStop = true;
      });
      docked->SetParent(form->Designed<TQVPanel>(panel));
      // Shown, as an action refuses a hidden control.
      docked->Show();
      panels.emplace_back(docked);
    }
    // Tab order 0 to 3, so Tab goes from edFirst to panelRemit's edit and then to panelOther's.
    form->Designed<TQVEdit>("edFirst")->SetTabOrder(0);
    form->Designed<TQVPanel>("panelRemit")->SetTabOrder(1);
    form->Designed<TQVPanel>("panelOther")->SetTabOrder(2);
    form->Designed<TQVEdit>("edLast")->SetTabOrder(3);
  }
  ~DockedWindow() {
    panels.clear();  // the docked forms leave their panels first
  }
  // Index 0 is panelRemit's form and index 1 is panelOther's, in the order the loop above docked
  // them.
  TQVEdit* Receiver(int panel) const {
    return panels[static_cast<size_t>(panel)]->Designed<TQVEdit>("redReceiverNameAddr");
  }

  std::unique_ptr<TForm> form;
  std::vector<std::unique_ptr<TForm>> panels;
};

TEST(WindowDriver, DockedFormsAreReachedByQualifiedNamesAndASharedNameIsRefused) {
  DockedWindow window;
  std::string refusal;
  kst::desktop::SetWindowScript("TForm", [&](WindowDriver& w) {
    // The docked form's name is skipped: each part needs only to be below the one before it, not
    // directly.
    w.Type("panelRemit.redReceiverNameAddr", "CHAN TAI MAN");
    // The full path, docked form's name included, is accepted too.
    w.Type("panelOther.ReceiverFrm.redReceiverNameAddr", "LEE");
    try {
      // Caught inside the script, so the refusal does not end it and the later steps still run.
      w.Type("redReceiverNameAddr", "?");
    } catch (const EInvalidOperation& e) {
      refusal = e.what();
    }
    EXPECT_EQ(w.Read("panelRemit.redReceiverNameAddr"), "CHAN TAI MAN");
    // edLast belongs to the outer form and not to panelRemit, so this is refused.
    EXPECT_THROW(w.Read("panelRemit.edLast"), EInvalidOperation) << "edLast is not below panelRemit";
    w.Close();
  });
  window.form->ShowModal();
  EXPECT_EQ(window.Receiver(0)->Text(), "CHAN TAI MAN");
  EXPECT_EQ(window.Receiver(1)->Text(), "LEE");
  EXPECT_EQ(refusal,
            "the window TForm has more than one redReceiverNameAddr: "
            "panelRemit.ReceiverFrm.redReceiverNameAddr, panelOther.ReceiverFrm.redReceiverNameAddr");
}

// A name the window's own control shares with docked forms' (the editor's
// status bar and its bank-name panel's) reaches the window's own.
TEST(WindowDriver, ANameTheWindowSharesWithDockedFormsReachesItsOwn) {
  DockedWindow window;
  // The outer form's own control, with the name both docked forms use.
  auto* own = NewDesigned<TQVEdit>(*window.form, "redReceiverNameAddr", window.form.get());
  kst::desktop::SetWindowScript("TForm", [&](WindowDriver& w) {
    // No refusal here: the unqualified name reaches the window's own control.
    w.Type("redReceiverNameAddr", "OWN");
    w.Type("panelOther.redReceiverNameAddr", "LEE");
    EXPECT_EQ(w.Read("redReceiverNameAddr"), "OWN");
    w.Close();
  });
  window.form->ShowModal();
  EXPECT_EQ(own->Text(), "OWN");
  // The unqualified type never reached panelRemit's edit.
  EXPECT_EQ(window.Receiver(0)->Text(), "");
  EXPECT_EQ(window.Receiver(1)->Text(), "LEE");
}

TEST(WindowDriver, TabMovesTheFocusInTabOrderIntoDockedFormsAndDoubleClickFiresItsEvent) {
  DockedWindow window;
  std::vector<std::string> seen;
  auto* first = window.form->Designed<TQVEdit>("edFirst");
  first->OnExit = [&](TObject*) { seen.push_back("exit edFirst"); };
  window.Receiver(0)->OnEnter = [&](TObject*) { seen.push_back("enter panelRemit"); };
  window.Receiver(0)->OnDblClick = [&](TObject*) { seen.push_back("double-click"); };
  std::vector<std::string> keys;
  // KeyPreview lets the form's OnKeyPress see keys typed on its controls, yet Tab is still kept
  // from it.
  window.form->KeyPreview = true;
  window.form->OnKeyPress = [&](TObject*, char& key) { keys.push_back(std::string(1, key)); };
  kst::desktop::SetWindowScript("TForm", [&](WindowDriver& w) {
    std::string error;
    auto tab = kst::desktop::ParseWindowStep("key tab", &error);
    auto dbl = kst::desktop::ParseWindowStep("dblclick panelRemit.redReceiverNameAddr", &error);
    ASSERT_TRUE(tab && dbl) << error;
    // A script line holds a multi-line text with "\n" for its breaks.
    auto lines = kst::desktop::ParseWindowStep("type panelRemit.redReceiverNameAddr A\\nB\\n\\nC", &error);
    ASSERT_TRUE(lines) << error;
    // Each "\n" in a script line becomes a CR LF in the typed value.
    EXPECT_EQ(lines->value, "A\r\nB\r\n\r\nC");
    // Clicking edFirst focuses it, so the tab step begins from edFirst and fires its OnExit.
    w.Click("edFirst");
    kst::desktop::Perform(w, *tab);
    EXPECT_TRUE(window.Receiver(0)->Focused());
    w.Tab();
    EXPECT_TRUE(window.Receiver(1)->Focused());
    // The focus is on panelOther's edit here, so the double-click moves it back to panelRemit's
    // first.
    kst::desktop::Perform(w, *dbl);
    w.Close();
  });
  window.form->ShowModal();
  // The double-click focuses the panel's edit again first.
  EXPECT_EQ(seen, (std::vector<std::string>{"exit edFirst", "enter panelRemit", "enter panelRemit", "double-click"}));
  EXPECT_TRUE(keys.empty()) << "Tab is a dialog key: the window's key handler never sees it";
}

TEST(WindowDriver, ABrowsersPageIsReadAsItsText) {
  std::unique_ptr<TForm> form(
      Create<TForm>(nullptr, [](TCustomForm& f) { NewDesigned<TCppWebBrowser>(f, "wbDetail", &f); }));
  auto* browser = form->Designed<TCppWebBrowser>("wbDetail");
  // Load below fills the document the browser has after this; without a document, Read gives "".
  browser->Navigate(u"about:blank");
  browser->Document()->Load(
      "<html><head><title>t</title><style>td{}</style></head><body><!-- note -->"
      "<h1>Request  0001</h1><table><tr><td>Payee</td><td>A &amp; B &lt;Ltd&gt;</td></tr>"
      "<tr><td>Amount</td><td>1,000.00&#32;HKD</td></tr></table><img id=\"LOGOIMG\" style=\"display:none\">"
      "<p>line one<br>line   two</p><script>var x = 1;</script></body></html>");
  kst::desktop::SetWindowScript("TForm", [&](WindowDriver& w) {
    // The title, style, comment and script give no text. Runs of blanks collapse to one, entities
    // are decoded, a row's cells are joined by a blank, and a row or a <br> starts a line.
    EXPECT_EQ(w.Read("wbDetail"), "Request 0001\nPayee A & B <Ltd>\nAmount 1,000.00 HKD\nline one\nline two");
    w.Close();
  });
  form->ShowModal();
}

}  // namespace
