// What every business window relies on of its frame: the base form's own
// start whatever handlers the window assigns, child dialogs read after they
// close, and the one handling of exceptions that leave a handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/txr/txr.h"
#include "core/base64.h"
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
#include "ui/application_exceptions.h"
#include "ui/form_design.h"
#include "ui/template_frm.h"

// A dialog that hands back what was typed into it.
class TAskFrm : public TTemplateFrm {
  KST_VCL_CLASS(TAskFrm)
  explicit TAskFrm(TComponent* owner, std::string preset) : TTemplateFrm(owner, Design), answer(std::move(preset)) {
    btOk->OnClick = TNotifyEvent(this, &TAskFrm::btOkClick);
  }
  void btOkClick(TObject*) {
    answer = edAnswer->Text();
    ModalResult = mrOk;
  }
  TQVEdit* edAnswer = Designed<TQVEdit>("edAnswer");
  TQVButton* btOk = Designed<TQVButton>("btOk");
  std::string answer;

 private:
  static void Design(TCustomForm& form) {
    FormDesign::Window(form, "AskFrm", "Ask", 200, 100);
    FormDesign::Place<TQVEdit>(form, &form, "edAnswer", "", 8, 8);
    FormDesign::Place<TQVButton>(form, &form, "btOk", "OK", 8, 40);
  }
};
KST_VCL_CLASS_INFO(TAskFrm, TTemplateFrm)

// A window that takes every event slot for itself, opens a child dialog and
// has handlers that fail in each way a handler can.
class TToolkitFrm : public TTemplateFrm {
  KST_VCL_CLASS(TToolkitFrm)
  explicit TToolkitFrm(TComponent* owner) : TTemplateFrm(owner, Design) {
    OnCreate = TNotifyEvent(this, &TToolkitFrm::FormCreate);
    OnShow = TNotifyEvent(this, &TToolkitFrm::FormShow);
    OnKeyPress = TKeyPressEvent(this, &TToolkitFrm::FormKeyPress);
    btAsk->OnClick = TNotifyEvent(this, &TToolkitFrm::btAskClick);
    btFail->OnClick = TNotifyEvent(this, &TToolkitFrm::btFailClick);
    btQuiet->OnClick = TNotifyEvent(this, &TToolkitFrm::btQuietClick);
  }
  void FormCreate(TObject*) { journal.push_back("own OnCreate"); }
  void FormShow(TObject*) { journal.push_back("own OnShow"); }
  void FormKeyPress(TObject*, char& key) { journal.push_back(std::string("own key ") + key); }
  void InitData() override {
    journal.push_back("InitData");
    if (fail_init) throw TException("KST9001");
  }
  void btAskClick(TObject*) {
    auto dialog = MakeForm<TAskFrm>(this, "preset");
    dialog->ShowModal();
    asked = dialog->answer;
    dialog_owner = dialog->Owner();
  }
  void btFailClick(TObject*) { throw TException("KST9002  ;12"); }
  void btQuietClick(TObject*) {
    Application->MessageBox("told already", "", 0);
    Abort();
  }

  TQVEdit* edFirst = Designed<TQVEdit>("edFirst");
  TQVButton* btAsk = Designed<TQVButton>("btAsk");
  TQVButton* btFail = Designed<TQVButton>("btFail");
  TQVButton* btQuiet = Designed<TQVButton>("btQuiet");
  std::vector<std::string> journal;
  std::string asked;
  TComponent* dialog_owner = nullptr;
  bool fail_init = false;

 private:
  static void Design(TCustomForm& form) {
    FormDesign::Window(form, "ToolkitFrm", "Toolkit", 300, 200);
    FormDesign::Place<TQVEdit>(form, &form, "edFirst", "", 8, 8)->TabStop = true;
    FormDesign::Place<TQVButton>(form, &form, "btAsk", "Ask", 8, 40);
    FormDesign::Place<TQVButton>(form, &form, "btFail", "Fail", 88, 40);
    FormDesign::Place<TQVButton>(form, &form, "btQuiet", "Quiet", 168, 40);
  }
};
KST_VCL_CLASS_INFO(TToolkitFrm, TTemplateFrm)

namespace {

namespace fs = std::filesystem;
using kst::desktop::WindowDriver;

class WindowToolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage(936);
    char pattern[] = "/tmp/kst-toolkit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    kst_test::SetWindowItems((dir_ / "kst.log").string());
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
    const std::string text = kst_test::ReadFile(dir_ / "kst.log");
    for (size_t pos = 0, end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
      const std::string line = Base64::Decode(text.substr(pos, end - pos));
      if (line.find("[ERROR][") != std::string::npos) lines.push_back(line.substr(line.find("[ERROR]")));
    }
    return lines;
  }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : kst::desktop::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  fs::path dir_;
};

TEST_F(WindowToolkit, AWindowsOwnShowAndCreateHandlersKeepTheBaseFormsStart) {
  kst::desktop::SetWindowScript("TToolkitFrm", [](WindowDriver& w) {
    auto& form = dynamic_cast<TToolkitFrm&>(w.Form());
    EXPECT_EQ(form.journal, (std::vector<std::string>{"own OnCreate", "own OnShow"}));
    w.AdvanceClock(50);
    EXPECT_EQ(form.journal.back(), "InitData");
    // The base form localised the window on create: the caption is the
    // template's, not the design's.
    EXPECT_EQ(kst::com::InitCount(), 1);
    w.Click("btAsk");
  });
  kst::desktop::SetWindowScript("TAskFrm", [](WindowDriver& w) { w.Click("btOk"); });
  ShowModalForm<TToolkitFrm>();
  EXPECT_EQ(kst::com::InitCount(), 0) << "the base form's destroy still balanced COM";
}

TEST_F(WindowToolkit, AWindowsOwnKeyHandlerReplacesEnterAsTab) {
  kst_client::kv::Data().SetItem("SYS:BASE:SIMULATETAB", "1");
  auto form = MakeForm<TToolkitFrm>(nullptr);
  form->Show();
  form->SetActiveControl(form->edFirst);
  form->PressKey('\r');
  EXPECT_EQ(form->journal.back(), "own key \r");
  EXPECT_EQ(form->ActiveControl(), form->edFirst) << "Enter did not move the focus";
}

TEST_F(WindowToolkit, AChildDialogIsOwnedByItsWindowAndReadAfterItCloses) {
  kst::desktop::SetWindowScript("TToolkitFrm", [](WindowDriver& w) {
    auto& form = dynamic_cast<TToolkitFrm&>(w.Form());
    const int owned = form.ComponentCount();
    w.Click("btAsk");
    EXPECT_EQ(form.asked, "typed in the dialog");
    EXPECT_EQ(form.dialog_owner, &form);
    EXPECT_EQ(form.ComponentCount(), owned) << "the dialog was freed after it was read";
    // Cancelled: the dialog's own value as it was, still readable.
    w.Click("btAsk");
    EXPECT_EQ(form.asked, "preset");
    w.Close();
  });
  int dialogs = 0;
  kst::desktop::SetWindowScript("TAskFrm", [&](WindowDriver& w) {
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

TEST_F(WindowToolkit, AnExceptionLeavingAHandlerIsLoggedOnceAndShownOnceLocalised) {
  auto form = MakeForm<TToolkitFrm>(nullptr);
  EXPECT_FALSE(Application->RunHandler([&] { form->btFailClick(form->btFail); }, form->btFail, "OnClick"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"payee 12 is full"});
  EXPECT_EQ(Errors(), std::vector<std::string>{"[ERROR][Kestrum::TToolkitFrm::btFail.OnClick]KST9002  ;12"});
}

TEST_F(WindowToolkit, AFailedInitDataIsReportedAsTheStartTimersAndTheWindowStaysOpen) {
  kst::desktop::SetWindowScript("TToolkitFrm", [](WindowDriver& w) {
    dynamic_cast<TToolkitFrm&>(w.Form()).fail_init = true;
    w.AdvanceClock(50);
    w.Close();
  });
  ShowModalForm<TToolkitFrm>();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"the rates could not be read"});
  EXPECT_EQ(Errors(), std::vector<std::string>{"[ERROR][Kestrum::TToolkitFrm::InitTm.OnTimer]KST9001"});
}

TEST_F(WindowToolkit, ARoutineThatToldTheUserEndsSilently) {
  auto form = MakeForm<TToolkitFrm>(nullptr);
  EXPECT_FALSE(Application->RunHandler([&] { form->btQuietClick(form->btQuiet); }, form->btQuiet, "OnClick"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"told already"});
  EXPECT_TRUE(Errors().empty());
}

TEST_F(WindowToolkit, WithoutTheModulesHandlerTheApplicationShowsTheTextAsItIs) {
  Common::RemoveApplicationExceptionHandler();
  Application->RunHandler([] { throw TException("KST9001"); }, "OnClick");
  Application->RunHandler([] { Abort(); }, "OnClick");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"KST9001"});
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
