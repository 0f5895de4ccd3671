// The toolkit's test window driven by a window script through the host
// shell's own script reader and driver, on the shell's start-up with the
// module started: a docked panel's control typed into by its qualified
// name, Tab, a double-click, a child dialog whose result is read after it
// closes, and an exception from a handler logged once and shown once in the
// user's language.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/quovan/answer_script.h"
#include "apps/quovan/host_setup.h"
#include "core/chinese_literal.h"
#include "module/exports.h"
#include "module/init_dll.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/process_state.h"
#include "tests/file_contents.h"
#include "tests/toolkit_test_window.h"

namespace {

namespace fs = std::filesystem;

// Runs the toolkit's test window once under each code page the suite is instantiated with (936,
// 950, 437). SetUp builds a machine from the demo profile in a fresh temporary directory,
// registers the client libraries and starts the module on a host window. The test queues a parsed
// window script, shows the form modally, then checks the form's fields, the one message box and
// the error log. TearDown detaches the module before dropping the host window and resetting
// process state, then deletes the directory.
class ToolkitThroughTheShell : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kst_toolkit_" + std::to_string(::getpid()));
    // The directory is named by process id and cleared first, so a run that stopped before
    // TearDown leaves nothing behind for this one.
    fs::remove_all(root_);
    const std::string profile = std::string(KST_SOURCE_DIR) + "/profiles/demo";
    std::string error;
    // The demo profile must check as 936 whatever the parameter; the parameter is passed only to
    // the machine and library steps below.
    ASSERT_EQ(quovan::CheckProfile(profile, "", &error), 936) << error;
    ASSERT_TRUE(quovan::PrepareMachine(profile, (root_ / "machine").string(), GetParam(), out_, &error)) << error;
    ASSERT_TRUE(quovan::RegisterClientLibraries(profile, "", GetParam(), out_, &error)) << error;
    host_ = std::make_unique<quovan::HostWindow>(out_);
    // A nonzero result fails the test and prints what the shell wrote while the module started.
    ASSERT_EQ(InitModule(quovan::PublishHandles(*host_)), 0) << out_.str();
  }
  void TearDown() override {
    // The module gets its process detach while the host window it was given still exists; `host_`
    // is reset only after.
    InitDll::HandleDllReason(nullptr, InitDll::kProcessDetach);
    host_.reset();
    kst::ResetProcessState();
    fs::remove_all(root_);
  }
  // The module's log entries that name where they happened.
  std::vector<std::string> LoggedErrors() const {
    std::vector<std::string> lines;
    for (const std::string& line : kst_test::LogLines(root_ / "machine" / "Log" / "kestrum.log")) {
      // Only the part from the tag on is kept, so whatever the log writes before it stays out of
      // the comparison.
      if (line.find("[ERROR][") != std::string::npos) lines.push_back(line.substr(line.find("[ERROR][")));
    }
    return lines;
  }

  fs::path root_;
  std::ostringstream out_;
  std::unique_ptr<quovan::HostWindow> host_;
};

TEST_P(ToolkitThroughTheShell, AScriptDrivesTheDockedPanelTheDialogAndTheHandlersFailure) {
  const quovan::ParsedScript script = quovan::ParseAnswerScript(
      "window TToolkitFrm\n"
      "  advance 50\n"
      "  type panelDock.edName CHAN TAI MAN\n"
      "  click edFirst\n"
      "  key tab\n"
      "  dblclick edFirst\n"
      "  click btAsk\n"
      "  click btFail\n"
      "  close\n"
      "end\n"
      "window TAskFrm\n"
      "  type edAnswer from the dialog\n"
      "  click btOk\n"
      "end\n");
  ASSERT_EQ(script.error, "");
  std::vector<std::string> errors;
  // Each stop of the script adds its window class, step index and error; the test expects none.
  quovan::QueueScript(script, GetParam(), [&errors](const quovan::ScriptStop& stop) {
    errors.push_back(stop.window->class_name + " " + std::to_string(stop.index) + ": " + stop.error);
  });
  auto form = MakeForm<TToolkitFrm>(Application);
  TWinControl* focused_after_tab = nullptr;
  // Records which control took the focus, so the test can see where Tab from edFirst went.
  form->docked->edName->OnEnter = [&](TObject* sender) { focused_after_tab = static_cast<TWinControl*>(sender); };
  form->ShowModal();
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  EXPECT_EQ(form->docked->edName->Text(), "CHAN TAI MAN");
  EXPECT_EQ(focused_after_tab, form->docked->edName) << "Tab from edFirst goes into the docked panel";
  EXPECT_EQ(form->asked, "from the dialog");
  EXPECT_EQ(form->dialog_owner, form.get());
  EXPECT_NE(std::find(form->journal.begin(), form->journal.end(), "double-click"), form->journal.end());
  const auto boxes = kst::desktop::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The handler's message comes in the module's code page: English ASCII under 437, Big5 under
  // 950, GBK otherwise.
  const std::string book_full = GetParam() == 437
                                    ? "The payee book is full: every payee number up to ZRK9999999 is taken."
                                : GetParam() == 950 ? BIG5("收款人簿已滿：ZRK9999999以內的收款人編號均已使用。")
                                                    : GBK("收款人簿已满：ZRK9999999以内的收款人编号均已使用。");
  EXPECT_EQ(boxes[0].text, book_full);
  // Exactly one entry: the handler's exception is logged once, under the control and event that
  // raised it.
  EXPECT_EQ(LoggedErrors(), std::vector<std::string>{"[ERROR][Kestrum::TToolkitFrm::btFail.OnClick]KST0396"});
}

INSTANTIATE_TEST_SUITE_P(CodePages, ToolkitThroughTheShell, ::testing::Values(936, 950, 437));

}  // namespace
