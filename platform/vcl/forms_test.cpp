/*
 * Checks how forms and controls behave: the order in which a designed form is built, how
 * exceptions from OnCreate, OnDestroy and OnClose become message boxes, modal loops driven by
 * window scripts keyed by class name, close actions, focus and tab order, key routing, and change
 * and click events of edits, memos, radio buttons and check boxes. Constructors, handlers and the
 * destructor all append to one shared journal so a test can compare the whole order of steps. The
 * fixture clears the journal and the OnCreate failure switch before each test. Tests then read
 * back what was shown through MessageBoxes and Windows.
 */
#include "platform/vcl/forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_driver.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/custom_edit.h"
#include "platform/vcl/memo.h"
#include "platform/vcl/std_controls.h"

namespace {

// Global so that constructors, event handlers and the destructor can all write to it. Tests
// compare the whole vector, so one extra or missing step fails them.
std::vector<std::string> journal;

// A form as the module builds one: designed controls, a base with its own
// start, a derived class, OnCreate.
class TBaseFrm : public TForm {
  KST_VCL_CLASS(TBaseFrm)
  TBaseFrm(TComponent* owner, const TDesign& design) : TForm(owner, design) {
    // By this point the design function has already run, so the count is 5: the panel, the two
    // edits and the two buttons it creates. The count covers every component the form owns, not
    // only edits.
    journal.push_back("base start, edits: " + std::to_string(ComponentCount()));
    // The handler is only stored here. The first test expects "OnCreate" after the derived body,
    // so it is fired once the whole object exists, not from this constructor.
    OnCreate = TNotifyEvent(this, &TBaseFrm::FormCreate);
  }
  void FormCreate(TObject*) {
    journal.push_back("OnCreate");
    // The test that sets fail_create expects this text in exactly one message box, and still
    // expects a form back from Create.
    if (fail_create) throw EInvalidOperation("Unsupported charset:1252");
  }
  // One switch for every instance; SetUp resets it so a failing test cannot leak into the next.
  static inline bool fail_create = false;
};

class TDemoFrm : public TBaseFrm {
  KST_VCL_CLASS(TDemoFrm)
  explicit TDemoFrm(TComponent* owner) : TBaseFrm(owner, Design) {
    // edName is already set here because the member initializers below run after the base
    // constructor has run Design and before this body.
    journal.push_back("derived body, edName: " + edName->Name());
    OnDestroy = TNotifyEvent(this, &TDemoFrm::FormDestroy);
  }
  // Runs after OnDestroy: Free fires the event first, and the first test checks that order.
  ~TDemoFrm() override { journal.push_back("destructor"); }
  void FormDestroy(TObject*) { journal.push_back("OnDestroy"); }

  // Builds the form's controls, all owned by the form. edName and edOther sit on pnMain; the
  // buttons sit directly on the form. The focus, Enter-key and coordinate tests rely on this
  // parent chain.
  static void Design(TCustomForm& form) {
    journal.push_back("design");
    auto* panel = new TPanel(&form);
    panel->SetName("pnMain");
    panel->SetParent(&form);
    auto* edit = new TEdit(&form);
    edit->SetName("edName");
    edit->SetParent(panel);
    auto* other = new TEdit(&form);
    other->SetName("edOther");
    other->SetParent(panel);
    auto* ok = new TButton(&form);
    ok->SetName("btnOK");
    ok->SetParent(&form);
    // A click on this button ends a modal loop with mrOk. Being Default, it is also the button
    // Enter clicks when the focus is on an edit.
    ok->ModalResult = mrOk;
    ok->Default = true;
    auto* cancel = new TButton(&form);
    cancel->SetName("btnCancel");
    cancel->SetParent(&form);
    // Cancel with mrCancel gives the form a cancel button.
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
  }

  // Looks up a designed control by its name. This works only because Design has already run in the
  // base constructor.
  TEdit* edName = Designed<TEdit>("edName");
  TEdit* edOther = Designed<TEdit>("edOther");
  TPanel* pnMain = Designed<TPanel>("pnMain");
  TButton* btnOK = Designed<TButton>("btnOK");
};

KST_VCL_CLASS_INFO(TBaseFrm, TForm)
KST_VCL_CLASS_INFO(TDemoFrm, TBaseFrm)

class VclForms : public ::testing::Test {
 protected:
  // Runs before each test so the journal and the failure switch start empty and off.
  void SetUp() override {
    journal.clear();
    TBaseFrm::fail_create = false;
  }
};

TEST_F(VclForms, ConstructionRunsDesignBaseDerivedThenOnCreateAndFreeRunsOnDestroyFirst) {
  TDemoFrm* form = Create<TDemoFrm>(nullptr);
  // Free fires OnDestroy before the destructor, giving the last two journal entries.
  form->Free();
  EXPECT_EQ(journal, (std::vector<std::string>{"design", "base start, edits: 5", "derived body, edName: edName",
                                                "OnCreate", "OnDestroy", "destructor"}));
}

TEST_F(VclForms, AnExceptionLeavingOnCreateIsShownOnceAndTheFormStays) {
  TBaseFrm::fail_create = true;
  // The unique_ptr frees the form at the end. The form must still exist and be usable even though
  // OnCreate threw.
  std::unique_ptr<TDemoFrm> form(Create<TDemoFrm>(nullptr));
  ASSERT_NE(form, nullptr);
  auto boxes = kst::desktop::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unsupported charset:1252");
  // The designed controls survive the failed OnCreate.
  EXPECT_EQ(form->edName->Name(), "edName");
}

TEST_F(VclForms, AnExceptionLeavingOnDestroyOrOnCloseIsShownAndGoesNoFurther) {
  // Freed by its owner's destructor, which cannot let an exception pass.
  auto owner = std::make_unique<TComponent>(nullptr);
  TForm* form = Create<TForm>(owner.get());
  form->OnDestroy = [](TObject*) { throw std::runtime_error("destroy failed"); };
  // Destroying the owner frees the form. The OnDestroy throw must not escape; it becomes the first
  // message box.
  owner.reset();
  // A form shown without a loop keeps itself when OnClose throws.
  std::unique_ptr<TForm> shown(Create<TForm>(nullptr));
  shown->OnClose = [](TObject*, TCloseAction&) { throw std::runtime_error("close failed"); };
  shown->Show();
  // Without a modal loop, a throw from OnClose leaves the form shown.
  shown->Close();
  EXPECT_TRUE(shown->Visible());
  auto boxes = kst::desktop::MessageBoxes();
  // The boxes come in the order the throws happened: the destroy first, then the close.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "destroy failed");
  EXPECT_EQ(boxes[1].text, "close failed");
}

// The outer form's script clicks btnOK. That button's OnClick runs the inner modal loop, and the
// inner script closes it. The outer loop then ends through btnOK's ModalResult.
TEST_F(VclForms, ModalLoopsNestAndEndByModalResult) {
  std::unique_ptr<TDemoFrm> outer(Create<TDemoFrm>(nullptr));
  std::unique_ptr<TForm> inner(Create<TForm>(nullptr));
  int inner_result = -1;
  outer->OnShow = [&](TObject*) { journal.push_back("outer shown"); };
  outer->btnOK->OnClick = [&](TObject*) { inner_result = inner->ShowModal(); };
  kst::desktop::SetWindowScript("TForm", [&](kst::desktop::WindowDriver& d) {
    EXPECT_TRUE(d.Form().Visible());
    // The outer form still counts as modal while the inner loop runs inside its button's OnClick.
    EXPECT_TRUE(outer->Modal());
    d.Close();
  });
  kst::desktop::SetWindowScript("TDemoFrm", [&](kst::desktop::WindowDriver& d) {
    d.Click("btnOK");
    // Click returns only after the inner loop has ended, so the inner form is already hidden here.
    journal.push_back(inner->Visible() ? "inner still shown" : "inner done");
  });
  EXPECT_EQ(outer->ShowModal(), mrOk);
  // The inner form was closed without a ModalResult, which gives mrCancel.
  EXPECT_EQ(inner_result, mrCancel);
  EXPECT_EQ(journal.back(), "inner done");
  auto windows = kst::desktop::Windows();
  // Windows lists the forms in the order their loops started.
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].class_name, "TDemoFrm");
  EXPECT_EQ(windows[1].class_name, "TForm");
}

TEST_F(VclForms, CloseRunsOnCloseWhoseActionMayKeepTheFormOpen) {
  std::unique_ptr<TDemoFrm> form(Create<TDemoFrm>(nullptr));
  int asked = 0;
  form->OnClose = [&](TObject*, TCloseAction& action) {
    // Only the first OnClose refuses. The second call, raised when btnOK ends the loop, leaves the
    // action as passed.
    if (++asked == 1) action = caNone;
  };
  kst::desktop::SetWindowScript("TDemoFrm", [&](kst::desktop::WindowDriver& d) {
    d.Close();
    EXPECT_FALSE(d.Ended());  // the first close was refused
    d.Type("edName", "x");
    d.Click("btnOK");
    EXPECT_TRUE(d.Ended());
    // Once the loop has ended, typing into the form is refused.
    EXPECT_THROW(d.Type("edName", "y"), EInvalidOperation);
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  // One OnClose comes from the script's Close and one from ending the loop through btnOK.
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(form->Visible());
  // The test only checks that this pair raises EInvalidOperation; Show runs first, so the form is
  // already visible when ShowModal is asked.
  EXPECT_THROW(
      {
        form->Show();
        form->ShowModal();
      },
      EInvalidOperation);
}

TEST_F(VclForms, ShowRunsOnShowOnlyWhenTheFormWasHidden) {
  std::unique_ptr<TDemoFrm> form(Create<TDemoFrm>(nullptr));
  int shown = 0;
  form->OnShow = [&](TObject*) { ++shown; };
  form->Show();
  form->Show();
  // The second Show finds the form visible, so OnShow does not fire again.
  EXPECT_EQ(shown, 1);
  form->Close();
  form->Show();
  // Close hid the form, so the next Show counts again.
  EXPECT_EQ(shown, 2);
}

// Each case makes a fresh form, sets the action in OnClose, and checks how many times OnClose ran
// and whether the form stays visible.
TEST_F(VclForms, CloseWithoutALoopHidesTheFormForEveryActionButCaNone) {
  struct Case {
    const char* name;
    TCloseAction action;
    bool stays_visible;
  } cases[] = {
      {"caHide", caHide, false},
      {"caFree: hidden, and the opener frees it", caFree, false},
      {"caMinimize", caMinimize, false},
      {"caNone", caNone, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TDemoFrm> form(Create<TDemoFrm>(nullptr));
    int asked = 0;
    form->OnClose = [&](TObject*, TCloseAction& action) {
      ++asked;
      // OnClose receives caHide as its default action.
      EXPECT_EQ(action, caHide) << c.name;
      action = c.action;
    };
    form->Show();
    form->Close();
    EXPECT_EQ(asked, 1) << c.name;
    EXPECT_EQ(form->Visible(), c.stays_visible) << c.name;
  }
}

TEST_F(VclForms, AModalFormWhoseOnCloseFreesOrMinimizesItEndsItsLoop) {
  // Both actions end the modal loop with mrCancel and leave the form hidden, as if it had been
  // closed.
  for (TCloseAction action : {caFree, caMinimize}) {
    std::unique_ptr<TDemoFrm> form(Create<TDemoFrm>(nullptr));
    form->OnClose = [&](TObject*, TCloseAction& a) { a = action; };
    kst::desktop::SetWindowScript("TDemoFrm", [&](kst::desktop::WindowDriver& d) {
      d.Close();
      EXPECT_TRUE(d.Ended()) << action;
    });
    EXPECT_EQ(form->ShowModal(), mrCancel) << action;
    EXPECT_FALSE(form->Visible()) << action;
  }
}

TEST_F(VclForms, ALoopWithoutScriptEndsAsCancelled) {
  std::unique_ptr<TDemoFrm> form(Create<TDemoFrm>(nullptr));
  // With no script, the loop ends at once with mrCancel.
  EXPECT_EQ(form->ShowModal(), mrCancel);
  ASSERT_EQ(kst::desktop::Windows().size(), 1u);
  // The recorded picture of the window lists the edit by class and name, here with its empty text.
  EXPECT_NE(kst::desktop::Windows()[0].picture.find("TEdit edName []"), std::string::npos);
}

TEST_F(VclForms, FocusFiresEnterOnlyWhenItMovesAndNeedsVisibleEnabledParents) {
  std::unique_ptr<TDemoFrm> form(Create<TDemoFrm>(nullptr));
  std::vector<std::string> events;
  form->edName->OnEnter = [&](TObject*) {
    events.push_back("enter edName");
    form->edName->SetFocus();  // re-entering from OnEnter does nothing
  };
  form->edName->OnExit = [&](TObject*) { events.push_back("exit edName"); };
  form->edOther->OnEnter = [&](TObject*) { events.push_back("enter edOther"); };

  form->edName->SetFocus();
  // The edit already has the focus, so nothing fires.
  form->edName->SetFocus();
  // Moving the focus fires OnExit on the old control, then OnEnter on the new one.
  form->edOther->SetFocus();
  EXPECT_EQ(events, (std::vector<std::string>{"enter edName", "exit edName", "enter edOther"}));
  EXPECT_TRUE(form->edOther->Focused());
  EXPECT_EQ(form->ActiveControl(), form->edOther);

  // A disabled parent stops a child from taking the focus, and SetFocus then throws.
  form->pnMain->SetEnabled(false);
  EXPECT_FALSE(form->edName->CanFocus());
  EXPECT_THROW(form->edName->SetFocus(), EInvalidOperation);
  form->pnMain->SetEnabled(true);
  form->edName->SetVisible(false);
  EXPECT_FALSE(form->edName->CanFocus());
  // An edit with no parent can never take the focus.
  TEdit loose(nullptr);
  EXPECT_FALSE(loose.CanFocus());

  // Tab order wraps and skips what cannot take the focus.
  form->edName->SetVisible(true);
  // Going forward from edOther lands on btnOK, and going back from btnOK returns to edOther.
  form->SelectNext(form->edOther, true, true);
  EXPECT_EQ(form->ActiveControl(), form->btnOK);
  form->SelectNext(form->btnOK, false, true);
  EXPECT_EQ(form->ActiveControl(), form->edOther);

  // A focused control that goes leaves no dangling ActiveControl.
  delete form->edOther;
  EXPECT_EQ(form->ActiveControl(), nullptr);
}

TEST_F(VclForms, WhenOnExitMovesTheFocusElsewhereTheControlFirstAskedForIsNotEntered) {
  std::unique_ptr<TDemoFrm> form(Create<TDemoFrm>(nullptr));
  std::vector<std::string> entered;
  form->edName->OnExit = [&](TObject*) { form->btnOK->SetFocus(); };
  form->edOther->OnEnter = [&](TObject*) { entered.push_back("edOther"); };
  form->btnOK->OnEnter = [&](TObject*) { entered.push_back("btnOK"); };
  form->edName->SetFocus();
  // edName's OnExit moves the focus to btnOK, so edOther is never entered.
  form->edOther->SetFocus();
  EXPECT_EQ(entered, (std::vector<std::string>{"btnOK"}));
  EXPECT_EQ(form->ActiveControl(), form->btnOK);
  EXPECT_TRUE(form->btnOK->Focused());
}

TEST_F(VclForms, KeysGoThroughThePreviewToTheFocusedEditAndEnterClicksTheDefault) {
  std::unique_ptr<TDemoFrm> form(Create<TDemoFrm>(nullptr));
  // With KeyPreview on, the form's OnKeyPress sees each key before the edit does. Setting the key
  // to 0 drops it, so "axb" becomes "Ab".
  form->KeyPreview = true;
  form->OnKeyPress = [](TObject*, char& key) {
    if (key == 'x') key = 0;
    if (key == 'a') key = 'A';
  };
  form->edName->SetFocus();
  for (char key : std::string("axb")) form->PressKey(key);
  EXPECT_EQ(form->edName->Text(), "Ab");
  form->Show();
  // The focus is on an edit, so Enter clicks the default btnOK, which sets ModalResult to mrOk.
  form->PressKey('\r');
  EXPECT_EQ(form->ModalResult, mrOk);
}

// Enter on a focused button clicks that button, as on the home platform,
// whether or not the form has a default button; a disabled one takes no
// focus, and Enter goes to the default.
TEST_F(VclForms, EnterOnAFocusedButtonClicksIt) {
  std::unique_ptr<TDemoFrm> form(Create<TDemoFrm>(nullptr));
  // An extra button on pnMain whose OnClick only counts, so the test can tell its click apart from
  // the default button's.
  auto* send = new TButton(form.get());
  send->SetName("btOperation");
  send->SetParent(form->pnMain);
  int sent = 0;
  send->OnClick = [&](TObject*) { ++sent; };
  form->Show();
  for (const bool has_default : {false, true}) {
    SCOPED_TRACE(has_default ? "with a default button" : "without one");
    form->btnOK->Default = has_default;
    // Reset on each pass so a press of the default button would show up as mrOk.
    form->ModalResult = mrNone;
    sent = 0;
    send->SetFocus();
    form->PressKey('\r');
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(form->ModalResult, mrNone) << "the default button was pressed instead";
  }
  // Enter on an edit goes to the default button instead: sent stays 1 and ModalResult becomes
  // mrOk.
  form->edName->SetFocus();
  form->PressKey('\r');
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(form->ModalResult, mrOk);
}

TEST_F(VclForms, ClientToScreenAddsEveryParentAndTheForm) {
  std::unique_ptr<TDemoFrm> form(Create<TDemoFrm>(nullptr));
  form->SetBounds(100, 50, 400, 300);
  form->pnMain->SetBounds(10, 20, 200, 100);
  form->edName->SetBounds(5, 6, 80, 21);
  TPoint p = form->edName->ClientToScreen({1, 2});
  // The form, panel and edit offsets add up: x = 100 + 10 + 5 + 1 = 116, y = 50 + 20 + 6 + 2 = 78.
  EXPECT_EQ(p.x, 116);
  EXPECT_EQ(p.y, 78);
}

TEST(VclControls, EditChangeFiresOnlyOnAChangedText) {
  TEdit edit(nullptr);
  std::vector<std::string> seen;
  edit.OnChange = [&](TObject*) {
    seen.push_back(edit.Text());
    if (edit.Text() == "1,0") edit.SetText("10");  // a handler rewriting the text fires once more
  };
  edit.SetText("a");
  // Setting the same text again fires nothing.
  edit.SetText("a");
  edit.MaxLength = 3;
  // MaxLength 3 cuts "1,0ab" to "1,0". The handler rewrites it to "10", which fires once more.
  edit.UserType("1,0ab");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "1,0", "10"}));
  // The caret ends at 2, the length of the rewritten text.
  EXPECT_EQ(edit.SelStart, 2);
}

TEST(VclControls, MemoLinesAndTextAreOneContentAndEveryChangeFires) {
  TMemo memo(nullptr);
  int changes = 0;
  memo.OnChange = [&](TObject*) {
    ++changes;
    if (memo.Lines()->Count() > 2) memo.Lines()->Delete(2);
  };
  // Both CRLF and a bare LF split lines. The handler deletes the third line, and Text joins what
  // is left with CRLF.
  memo.SetText("one\r\ntwo\nthree");
  EXPECT_EQ(memo.Text(), "one\r\ntwo");
  memo.Lines()->Put(0, "ONE");
  EXPECT_EQ(memo.Text(), "ONE\r\ntwo");
  memo.Lines()->Put(0, "ONE");
  // changes counts every OnChange, including any raised by the handler's own Delete; the total is
  // pinned at three.
  EXPECT_EQ(changes, 3);
}

TEST(VclControls, CheckedFiresClickOnChangeAndRadioButtonsAreExclusiveWithinAParent) {
  TPanel panel(nullptr);
  auto* a = new TRadioButton(&panel);
  auto* b = new TRadioButton(&panel);
  a->SetParent(&panel);
  b->SetParent(&panel);
  // outside has no parent, so checking a and b does not touch it.
  auto* outside = new TRadioButton(&panel);
  int clicks_a = 0, clicks_b = 0;
  a->OnClick = [&](TObject*) { ++clicks_a; };
  b->OnClick = [&](TObject*) { ++clicks_b; };
  outside->SetChecked(true);
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(outside->Checked());
  // a is unchecked by b's check without a click of its own, so clicks_a stays 1.
  EXPECT_EQ(clicks_a, 1);
  EXPECT_EQ(clicks_b, 1);

  TCheckBox box(nullptr);
  int clicks = 0;
  box.OnClick = [&](TObject*) { ++clicks; };
  // Setting the state it already has fires no click.
  box.SetChecked(false);
  box.SetChecked(true);
  // A user click toggles the box, unchecking it, and fires a click.
  box.UserClick();
  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(clicks, 2);
  box.SetEnabled(false);
  // A disabled box ignores the user's click.
  box.UserClick();
  EXPECT_EQ(clicks, 2);
}

}  // namespace
