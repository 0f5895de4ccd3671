// What every business window relies on of its frame: the base form's own
// start whatever handlers the window assigns, child dialogs read after they
// close, and the one handling of exceptions that leave a handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "core/t_exception.h"
#include "platform/com/class_factories.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_driver.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/vcl/application.h"
#include "platform/vcl/exceptions.h"
#include "tests/file_contents.h"
#include "tests/host_services_support.h"
#include "tests/toolkit_test_window.h"
#include "ui/application_exceptions.h"
#include "ui/form_design.h"
#include "ui/template_frm.h"

namespace {

namespace fs = std::filesystem;
using kst::desktop::WindowDriver;

// Each test gets a fresh temporary directory for the log, a fixed clock and the module's exception
// handler. TearDown removes the handler before deleting the directory.
class WindowToolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    // 936 is the language that both the bound host services and the test messages below are
    // registered under.
    kst_test::BindHostServicesAndLanguage(936);
    char pattern[] = "/tmp/kst-toolkit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    kst_test::SetWindowItems((dir_ / "kst.log").string());
    // With the clock fixed, InitTm fires only when a script calls AdvanceClock, so each test
    // decides when InitData runs.
    kst::clock::Set(1'000'000);
    kst_client::txr::SetMessage(936, "KST9001", "the rates could not be read");
    kst_client::txr::SetMessage(936, "KST9002", "payee %1 is full");
    Common::InstallApplicationExceptionHandler();
  }
  void TearDown() override {
    Common::RemoveApplicationExceptionHandler();
    fs::remove_all(dir_);
  }
  // The log's error entries that name where they happened (not the
  // untranslated texts of these test windows), decoded, from "[ERROR]" on.
  std::vector<std::string> Errors() const {
    std::vector<std::string> lines;
    for (const std::string& line : kst_test::LogLines(dir_ / "kst.log")) {
      // Lines with "[ERROR][" name their origin. The prefix before "[ERROR]" is cut off, so the
      // expectations compare only the tag, the origin and the code.
      if (line.find("[ERROR][") != std::string::npos) lines.push_back(line.substr(line.find("[ERROR]")));
    }
    return lines;
  }

  fs::path dir_;
};

TEST_F(WindowToolkit, AWindowsOwnShowAndCreateHandlersKeepTheBaseFormsStart) {
  // The script runs while the window is shown modally. It checks that the window's own handlers
  // ran and that the base start still followed.
  kst::desktop::SetWindowScript("TToolkitFrm", [](WindowDriver& w) {
    auto& form = dynamic_cast<TToolkitFrm&>(w.Form());
    EXPECT_EQ(form.journal, (std::vector<std::string>{"own OnCreate", "own OnShow"}));
    // 50 ms is DoShow's interval, so this one tick runs InitData.
    w.AdvanceClock(50);
    EXPECT_EQ(form.journal.back(), "InitData");
    // The base form's create ran for the window and its docked panel.
    EXPECT_EQ(kst::com::InitCount(), 2);
    w.Click("btAsk");
  });
  kst::desktop::SetWindowScript("TAskFrm", [](WindowDriver& w) { w.Click("btOk"); });
  ShowModalForm<TToolkitFrm>();
  // Zero after the window closes means every init counted above was undone by the base form's
  // destroy.
  EXPECT_EQ(kst::com::InitCount(), 0) << "the base form's destroy still balanced COM";
}

TEST_F(WindowToolkit, AWindowsOwnKeyHandlerReplacesEnterAsTab) {
  // The setting asks for Enter to act as Tab, yet the window's own key handler takes the key, so
  // the focus must stay on edFirst.
  kst_client::kv::Data().SetItem("SYS:BASE:SIMULATETAB", "1");
  auto form = MakeForm<TToolkitFrm>(nullptr);
  form->Show();
  form->SetActiveControl(form->edFirst);
  form->PressKey('\r');
  EXPECT_EQ(form->journal.back(), "own key \r");
  EXPECT_EQ(form->ActiveControl(), form->edFirst) << "Enter did not move the focus";
}

// The window opens the dialog with itself as owner, and MakeForm's holder frees it after the
// fields have been read.
TEST_F(WindowToolkit, AChildDialogIsOwnedByItsWindowAndReadAfterItCloses) {
  kst::desktop::SetWindowScript("TToolkitFrm", [](WindowDriver& w) {
    auto& form = dynamic_cast<TToolkitFrm&>(w.Form());
    const int owned = form.ComponentCount();
    w.Click("btAsk");
    EXPECT_EQ(form.asked, "typed in the dialog");
    EXPECT_EQ(form.dialog_owner, &form);
    // An unchanged ComponentCount shows that the freed dialog also left its owner's component
    // list.
    EXPECT_EQ(form.ComponentCount(), owned) << "the dialog was freed after it was read";
    // Cancelled: the dialog's own value as it was, still readable.
    w.Click("btAsk");
    EXPECT_EQ(form.asked, "preset");
    w.Close();
  });
  int dialogs = 0;
  kst::desktop::SetWindowScript("TAskFrm", [&](WindowDriver& w) {
    // The first dialog is answered with OK, and the second is closed, which is the cancel case
    // checked at the preset value.
    if (dialogs++ == 0) {
      w.Type("edAnswer", "typed in the dialog");
      w.Click("btOk");
    } else {
      w.Close();
    }
  });
  ShowModalForm<TToolkitFrm>();
  EXPECT_EQ(dialogs, 2);
}

// The part after ";" fills %1, so the user sees "payee 12 is full". The log keeps the raw code
// under the component and event names given to RunHandler.
TEST_F(WindowToolkit, AnExceptionLeavingAHandlerIsLoggedOnceAndShownOnceLocalised) {
  auto form = MakeForm<TToolkitFrm>(nullptr);
  form->fail_code = "KST9002  ;12";
  EXPECT_FALSE(Application->RunHandler([&] { form->btFailClick(form->btFail); }, form->btFail, "OnClick"));
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{"payee 12 is full"});
  EXPECT_EQ(Errors(), std::vector<std::string>{"[ERROR][Kestrum::TToolkitFrm::btFail.OnClick]KST9002  ;12"});
}

// With the charset lookup failing, localising cannot run, so the box shows the raw code and the
// log entry is the same as in the normal case.
TEST_F(WindowToolkit, ALanguageLibraryThatFailsWhileLocalisingLeavesTheTextAsItIs) {
  auto form = MakeForm<TToolkitFrm>(nullptr);
  form->fail_code = "KST9001";
  kst_client::txr::InjectedFaults().charset = true;
  EXPECT_FALSE(Application->RunHandler([&] { form->btFailClick(form->btFail); }, form->btFail, "OnClick"));
  kst_client::txr::InjectedFaults().charset = false;
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{"KST9001"});
  EXPECT_EQ(Errors(), std::vector<std::string>{"[ERROR][Kestrum::TToolkitFrm::btFail.OnClick]KST9001"});
}

// The error is logged under InitTm.OnTimer, the handler that called InitData. The script can still
// close the window afterwards, which shows it stayed open.
TEST_F(WindowToolkit, AFailedInitDataIsReportedAsTheStartTimersAndTheWindowStaysOpen) {
  kst::desktop::SetWindowScript("TToolkitFrm", [](WindowDriver& w) {
    dynamic_cast<TToolkitFrm&>(w.Form()).fail_init = true;
    w.AdvanceClock(50);
    w.Close();
  });
  ShowModalForm<TToolkitFrm>();
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{"the rates could not be read"});
  EXPECT_EQ(Errors(), std::vector<std::string>{"[ERROR][Kestrum::TToolkitFrm::InitTm.OnTimer]KST9001"});
}

// btQuiet shows its own message and then ends the handler. No error is logged and no second box
// appears.
TEST_F(WindowToolkit, ARoutineThatToldTheUserEndsSilently) {
  auto form = MakeForm<TToolkitFrm>(nullptr);
  EXPECT_FALSE(Application->RunHandler([&] { form->btQuietClick(form->btQuiet); }, form->btQuiet, "OnClick"));
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{"told already"});
  EXPECT_TRUE(Errors().empty());
}

// At shut-down the module takes back its own handler, never one the host
// put in its place.
TEST_F(WindowToolkit, TheHandlerIsRemovedOnlyWhileItIsTheOneInstalled) {
  // Removing when nothing is installed leaves OnException empty.
  Common::RemoveApplicationExceptionHandler();
  EXPECT_FALSE(Application->OnException);

  Common::InstallApplicationExceptionHandler();
  std::vector<std::string> hostSaw;
  // The host replaces the module's handler, so the removal that follows must leave the host's
  // handler in place, and the host's handler then receives the exception.
  Application->OnException = TClosure<TObject*, const std::exception&>(
      [&](TObject*, const std::exception& e) { hostSaw.push_back(e.what()); });
  Common::RemoveApplicationExceptionHandler();
  Application->RunHandler([] { throw TException("KST9001"); }, "OnClick");
  EXPECT_EQ(hostSaw, std::vector<std::string>{"KST9001"});
  EXPECT_TRUE(kst::desktop::MessageBoxTexts().empty());
  Application->OnException = nullptr;
}

// With no module handler, the application shows the untranslated code, Abort shows nothing, and
// nothing is logged.
TEST_F(WindowToolkit, WithoutTheModulesHandlerTheApplicationShowsTheTextAsItIs) {
  Common::RemoveApplicationExceptionHandler();
  Application->RunHandler([] { throw TException("KST9001"); }, "OnClick");
  Application->RunHandler([] { Abort(); }, "OnClick");
  EXPECT_EQ(kst::desktop::MessageBoxTexts(), std::vector<std::string>{"KST9001"});
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
