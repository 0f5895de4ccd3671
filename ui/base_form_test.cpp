/*
 * Checks the template window's behaviour through TProbeFrm: help file, label alignment, COM
 * balancing, caption suffix, Enter as Tab, stored placement, the delayed InitData, status text and
 * balloons. SetUp binds host services for code page 936, sends the log to a fresh temporary
 * directory, centres fixed labels and sets the test clock, so timer tests advance from a known
 * time. Each test opens windows through Open; a Window frees its form when it leaves scope, which
 * is when placement is written and COM released.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/base64.h"
#include "core/utility_date.h"
#include "platform/com/class_factories.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/win32/registry.h"
#include "platform/win32/tool_tips.h"
#include "tests/file_contents.h"
#include "tests/host_services_support.h"
#include "ui/balloon_tip.h"
#include "ui/template_frm.h"

// A sizeable business window, as the approval and rate windows are.
class TProbeFrm : public TTemplateFrm {
  KST_VCL_CLASS(TProbeFrm)
  explicit TProbeFrm(TComponent* owner, TPosition position = poScreenCenter, TFormBorderStyle border = bsSizeable,
                     std::string name = "ProbeFrm")
      : TTemplateFrm(owner, [position, border, name](TCustomForm& form) {
          form.SetName(name);
          form.BorderStyle = border;
          form.Position = position;
          form.SetCaption("Title");
          // Tab order follows the left edge (10, then 120), so edFirst comes before edSecond.
          auto put = [&form](const char* name, int left) {
            auto* edit = new TQVEdit(&form);
            edit->SetName(name);
            edit->SetParent(&form);
            edit->SetBounds(left, 20, 100, 20);
            edit->TabStop = true;
            edit->SetTabOrder(left);
          };
          put("edFirst", 10);
          put("edSecond", 120);
          // lbFixed has AutoSize off and lbSized keeps it on; only the fixed label is expected to
          // take the aligned setting.
          auto* label = new TQVLabel(&form);
          label->SetName("lbFixed");
          label->SetParent(&form);
          label->AutoSize = false;
          label->Alignment = taRightJustify;
          auto* sized = new TQVLabel(&form);
          sized->SetName("lbSized");
          sized->SetParent(&form);
          sized->Alignment = taRightJustify;
        }) {}

  // Counts runs and throws on demand, so tests can see how often InitData ran and how a failure is
  // reported.
  void InitData() override {
    ++init_runs;
    if (fail_init) throw std::runtime_error("init failed");
  }
  int init_runs = 0;
  bool fail_init = false;
};
KST_VCL_CLASS_INFO(TProbeFrm, TTemplateFrm)

namespace {

namespace fs = std::filesystem;

// Forms are released through Free rather than delete.
struct Free {
  void operator()(TBaseTemplateFrm* form) const { form->Free(); }
};
template <class T>
using Window = std::unique_ptr<T, Free>;

class BaseForm : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_test::BindHostServicesAndLanguage(936);
    // mkdtemp replaces the XXXXXX in place; TearDown removes the whole directory.
    char pattern[] = "/tmp/kst-form-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    kst_test::SetWindowItems((dir_ / "kst.log").string());
    kst_client::kv::Data().SetItem("SYS:BASE:ALIGN", "0");
    kst::clock::Set(1'000'000);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Window<TProbeFrm> Open(TPosition position = poScreenCenter, TFormBorderStyle border = bsSizeable,
                         const std::string& name = "ProbeFrm") {
    return Window<TProbeFrm>(Create<TProbeFrm>(nullptr, position, border, name));
  }
  static std::string Key(const std::string& name = "ProbeFrm") {
    // The placement key ends in the base64 of the window name followed by "0"; the tests build it
    // the same way so they can seed it and inspect it.
    return "SOFTWARE\\ZRK\\Quovan\\Temp\\" + Base64::Encode(name + "0");
  }
  static void Store(const std::string& name, const Property& values) {
    ASSERT_TRUE(Utility::WriteRegistryValues(HKEY_LOCAL_MACHINE, Key(name), values));
  }

  fs::path dir_;
};

TEST_F(BaseForm, CreationSetsHelpFileAlignsFixedLabelsAndBalancesCom) {
  {
    auto form = Open();
    EXPECT_EQ(form->HelpFile, "C:\\Help\\cs.chm");
    EXPECT_TRUE(form->KeyPreview);
    EXPECT_EQ(form->Designed<TQVLabel>("lbFixed")->Alignment, taCenter);
    EXPECT_EQ(form->Designed<TQVLabel>("lbSized")->Alignment, taRightJustify);
    // Each open window holds one COM initialisation: two while the nested one lives, and none
    // after both are freed.
    EXPECT_EQ(kst::com::InitCount(), 1);
    auto nested = Open();
    EXPECT_EQ(kst::com::InitCount(), 2);
  }
  EXPECT_EQ(kst::com::InitCount(), 0);
  // A creation that throws after COM came up still balances it.
  kst_client::txr::InjectedFaults().charset = true;
  Open().reset();
  kst_client::txr::InjectedFaults().charset = false;
  EXPECT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  EXPECT_EQ(kst::com::InitCount(), 0);
  // A failed initialisation is not balanced by an uninitialise.
  CoInitialize(nullptr);
  kst::com::FailOleInitialize(E_FAIL);
  Open().reset();
  EXPECT_EQ(kst::com::InitCount(), 1);
  CoUninitialize();
}

TEST_F(BaseForm, AlignmentSettings) {
  const struct {
    const char* align;
    TAlignment expected;
  } cases[] = {{"0", taCenter}, {"1", taLeftJustify}, {"2", taRightJustify}, {"3", taRightJustify}};
  for (const auto& c : cases) {
    kst_client::kv::Data().SetItem("SYS:BASE:ALIGN", c.align);
    EXPECT_EQ(Open()->Designed<TQVLabel>("lbFixed")->Alignment, c.expected) << c.align;
  }
}

TEST_F(BaseForm, CaptionGetsTheHelpContextSuffixOnce) {
  const struct {
    int context;
    const char* caption;
  } cases[] = {{0, "Title"},
               {123, "Title123"},
               {123456, "Title (123456)"},
               {12345678, "Title (123456)"},
               {-12345, "Title (-12345)"}};
  for (const auto& c : cases) {
    auto form = Open();
    form->HelpContext = c.context;
    form->Show();
    form->Hide();
    form->Show();
    EXPECT_EQ(form->Caption(), c.caption) << c.context;
  }
}

TEST_F(BaseForm, EnterActsAsTabOnlyWhenTheHostSaysSo) {
  // Enter moves the focus only when SIMULATETAB is "1"; either way it types nothing into edFirst.
  for (const bool on : {true, false}) {
    kst_client::kv::Data().SetItem("SYS:BASE:SIMULATETAB", on ? "1" : "0");
    auto form = Open();
    form->Show();
    auto* first = form->Designed<TQVEdit>("edFirst");
    first->SetFocus();
    form->PressKey('\r');
    EXPECT_EQ(form->ActiveControl(), on ? form->Designed<TQVEdit>("edSecond") : first) << on;
    EXPECT_EQ(first->Text(), "");
  }
}

TEST_F(BaseForm, PlacementIsStoredAndRestored) {
  { Open(poMainFormCenter)->SetBounds(30, 40, 500, 400); }
  EXPECT_EQ(kst::registry::ValueNames(HKEY_LOCAL_MACHINE, Key()).size(), 4u);
  auto form = Open(poMainFormCenter);
  EXPECT_EQ(form->Left(), 30);
  EXPECT_EQ(form->Top(), 40);
  EXPECT_EQ(form->Width(), 500);
  EXPECT_EQ(form->Height(), 400);
}

TEST_F(BaseForm, PlacementRecordsThatCannotBeUsed) {
  // A dialog reads no placement, so its width is the designed one, which is expected whenever
  // nothing is restored.
  const int designed_width = Window<TProbeFrm>(Create<TProbeFrm>(nullptr, poScreenCenter, bsDialog))->Width();
  const struct {
    Property values;
    TPosition position;
    int width, height, left, top;
  } cases[] = {
      // Three values, or four of other names: nothing restored.
      {{{"WIDTH", "500"}, {"HEIGHT", "400"}, {"LEFT", "5"}}, poMainFormCenter, designed_width, -1, 189, 141},
      {{{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}}, poMainFormCenter, designed_width, -1, 189, 141},
      // A stored zero size is a broken record.
      {{{"WIDTH", "0"}, {"HEIGHT", "400"}, {"LEFT", "5"}, {"TOP", "6"}},
       poMainFormCenter,
       designed_width,
       -1,
       189,
       141},
      // Larger than the desktop: the desktop's size, kept on it.
      {{{"WIDTH", "5000"}, {"HEIGHT", "400"}, {"LEFT", "900"}, {"TOP", "-50"}}, poMainFormCenter, 1280, 400, 0, 0},
      // Centred on the screen: only the size.
      {{{"WIDTH", "500"}, {"HEIGHT", "400"}, {"LEFT", "5"}, {"TOP", "6"}}, poScreenCenter, 500, 400, 189, 141},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case is stored under its own name, so no record carries over into the next case.
    const std::string name = "Case" + std::to_string(n++);
    Store(name, c.values);
    auto form = Open(c.position, bsSizeable, name);
    EXPECT_EQ(form->Width(), c.width) << name;
    if (c.height >= 0) {
      EXPECT_EQ(form->Height(), c.height) << name;
    }
    EXPECT_EQ(form->Left(), c.left) << name;
    EXPECT_EQ(form->Top(), c.top) << name;
  }
  // A monitor left of the main one.
  Screen->DesktopLeft = -1280;
  Screen->DesktopWidth = 2560;
  Store("Left", {{"WIDTH", "500"}, {"HEIGHT", "400"}, {"LEFT", "-1000"}, {"TOP", "6"}});
  EXPECT_EQ(Open(poMainFormCenter, bsSizeable, "Left")->Left(), -1000);
  // A dialog neither reads nor writes.
  Open(poScreenCenter, bsDialog).reset();
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_LOCAL_MACHINE, Key()));
  // A write that fails loses only the placement, and the log says so.
  kst::registry::FailWrites(HKEY_LOCAL_MACHINE, Key());
  EXPECT_NO_THROW(Open().reset());
  const std::string lines = kst_test::LogText(dir_ / "kst.log");
  EXPECT_NE(lines.find("[ERROR][Kestrum::TBaseTemplateFrm::SaveBounds]the size and position of window ProbeFrm "
                       "could not be stored under " +
                       Key()),
            std::string::npos)
      << lines;
}

// InitData runs once, 50 ms after each Show: nothing at 49 ms, one run at 50 ms, and none more 500
// ms later.
TEST_F(BaseForm, InitDataRunsOnce50MsAfterEachShow) {
  auto form = Open();
  form->Show();
  EXPECT_EQ(form->init_runs, 0);
  kst::clock::Advance(49);
  EXPECT_EQ(form->init_runs, 0);
  kst::clock::Advance(1);
  EXPECT_EQ(form->init_runs, 1);
  kst::clock::Advance(500);
  EXPECT_EQ(form->init_runs, 1);
  form->Hide();
  form->Show();
  kst::clock::Advance(50);
  EXPECT_EQ(form->init_runs, 2);
  // A failing InitData is shown and the timer stays stopped.
  form->fail_init = true;
  form->Hide();
  form->Show();
  kst::clock::Advance(50);
  kst::clock::Advance(500);
  EXPECT_EQ(form->init_runs, 3);
  EXPECT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  EXPECT_TRUE(form->Visible());
}

// The form is freed after 20 ms; the clock advance after the free must not run InitData on a
// window that no longer exists.
TEST_F(BaseForm, AWindowFreedBeforeItsTimerNeverInitialises) {
  int runs = -1;
  {
    auto form = Open();
    form->Show();
    kst::clock::Advance(20);
    runs = form->init_runs;
  }
  kst::clock::Advance(100);
  EXPECT_EQ(runs, 0);
}

TEST_F(BaseForm, StatusTextIsLocalisedAndClears) {
  kst_client::txr::SetMessage(936, "KST0079", "sending");
  auto form = Open();
  form->ShowStatus("KST0079");
  EXPECT_EQ(form->StatusBar->SimpleText(), "sending");
  // A code with no message is shown as it stands.
  form->ShowStatus("QVZZ999");
  EXPECT_EQ(form->StatusBar->SimpleText(), "QVZZ999");
  form->ShowStatus("");
  EXPECT_EQ(form->StatusBar->SimpleText(), "");
  // Work that fails leaves no status behind, even when the language library
  // fails meanwhile (clearing must not throw from the guard's destructor).
  try {
    // ScopedStatus sets the text and clears it in its destructor, here while the exception
    // unwinds.
    ScopedStatus status(*form, "KST0079");
    EXPECT_EQ(form->StatusBar->SimpleText(), "sending");
    kst_client::txr::InjectedFaults().charset = true;
    throw std::runtime_error("the query failed");
  } catch (const std::runtime_error&) {
  }
  kst_client::txr::InjectedFaults().charset = false;
  EXPECT_EQ(form->StatusBar->SimpleText(), "");
}

TEST_F(BaseForm, BalloonDurations) {
  auto form = Open();
  form->Show();
  const struct {
    std::string text;
    const char* shown;
    int ms;
  } cases[] = {{"", "undefined error", 3450},
               {std::string(10, 'a'), nullptr, 3000},
               {std::string(11, 'a'), nullptr, 3330},
               {std::string(40, 'a'), nullptr, 4200},
               {std::string(100, 'a'), nullptr, 6000}};
  auto* edit = form->Designed<TQVEdit>("edSecond");
  for (const auto& c : cases) {
    form->Balloon()->ShowError(edit, c.text);
    const auto tip = kst::tooltips::State(form->Balloon()->TipWindow());
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->active);
    EXPECT_EQ(*tip->tool_text, c.shown ? c.shown : c.text);
    EXPECT_EQ(tip->icon, TTI_ERROR);
    EXPECT_EQ(form->Balloon()->Duration(), c.ms);
    EXPECT_EQ(kst::desktop::Balloons().back().hide_ms, c.ms);
  }
  const auto tip = *kst::tooltips::State(form->Balloon()->TipWindow());
  EXPECT_EQ(tip.style, WS_POPUP | TTS_BALLOON | TTS_CLOSE);
  EXPECT_EQ(tip.max_width, 200);
  // edSecond is 100 by 20, so the balloon points at its client centre, (50, 10).
  const TPoint centre = edit->ClientToScreen(TPoint{50, 10});
  EXPECT_EQ(tip.x, centre.x);
  EXPECT_EQ(tip.y, centre.y);
  EXPECT_EQ(kst::desktop::Balloons().back().control, "edSecond");
}

TEST_F(BaseForm, BalloonHidesOnceAndGoesWithItsWindow) {
  HWND tip = nullptr;
  {
    auto form = Open();
    form->Show();
    tip = form->Balloon()->TipWindow();
    kst_client::txr::SetMessage(936, "QVMF100", "bad date");
    // ShowErrorTip and ShowInfoTip localise a known code; an unknown one is shown unchanged.
    form->ShowErrorTip(form->Designed<TQVEdit>("edFirst"), "QVMF100");
    EXPECT_EQ(*kst::tooltips::State(tip)->tool_text, "bad date");
    form->ShowInfoTip(form->Designed<TQVEdit>("edSecond"), "QVZZ999");
    EXPECT_EQ(*kst::tooltips::State(tip)->tool_text, "QVZZ999");
    EXPECT_EQ(kst::tooltips::State(tip)->icon, TTI_INFO);
    // "QVZZ999" has 7 bytes, so the balloon lasts 3000 ms: still up at 2999 and gone at 3000.
    kst::clock::Advance(2999);
    EXPECT_TRUE(form->Balloon()->Shown());
    kst::clock::Advance(1);
    EXPECT_FALSE(form->Balloon()->Shown());
    EXPECT_FALSE(kst::tooltips::State(tip)->active);
    form->Balloon()->Hide();
    EXPECT_FALSE(form->Balloon()->Shown());
    // A control that cannot take the focus still gets the balloon.
    auto* disabled = form->Designed<TQVEdit>("edSecond");
    // A disabled edit cannot take the focus, so edFirst keeps it while the balloon still appears.
    disabled->SetEnabled(false);
    form->Designed<TQVEdit>("edFirst")->SetFocus();
    form->Balloon()->ShowInfo(disabled, "x");
    EXPECT_TRUE(form->Balloon()->Shown());
    EXPECT_EQ(form->ActiveControl(), form->Designed<TQVEdit>("edFirst"));
  }
  // Freeing the window destroys its tooltip, leaving no live tips.
  EXPECT_FALSE(kst::tooltips::State(tip));
  EXPECT_EQ(kst::tooltips::LiveTips(), 0);
}

TEST_F(BaseForm, OldSystemsGetAMessageBoxInstead) {
  // A minor version of 0 makes the reported version 500, below 510. The empty text reaches the box
  // unchanged, the info box has flags 0 and the error box 16, and no tool is ever added.
  kst::desktop::CurrentSettings().version_minor = 0;  // Windows 2000: 500
  BalloonTip tip;
  tip.Show("", "T", TTI_INFO, nullptr);
  tip.Show("bad", "T", TTI_ERROR, nullptr);
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 2u);
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].text, "");
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].flags, 0u);
  EXPECT_EQ(kst::desktop::MessageBoxes()[1].flags, 16u);
  EXPECT_FALSE(tip.Shown());
  EXPECT_FALSE(kst::tooltips::State(tip.TipWindow())->tool_text);
}

}  // namespace
