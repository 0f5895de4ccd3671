/*
 * Tests the base window's string templates: class chains, merging the texts of a chain, the
 * readers, the text, list, filter, charset and language setters, the class table, the walk over a
 * whole window with frames, the handling of an unsupported code page, and charts. Each test binds
 * the host services and the language library under code page 936 and sends the log into a fresh
 * temporary directory. Texts are registered in the library per class with AddText, or a template
 * is built by hand from Record entries. TearDown checks that no library buffer is left
 * outstanding.
 */
#include "ui/base_template_frm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/t_exception.h"
#include "platform/desktop/desktop.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "platform/teechart/chart.h"
#include "platform/vcl/designed_component.h"
#include "tests/file_contents.h"
#include "tests/host_services_support.h"
#include "ui/application_exceptions.h"
#include "ui/template_class_table.h"
#include "ui/template_frm.h"

// Window classes as the module's windows stand on the base form.
class TTrialRemitFrm : public TTemplateFrm {
  // Derives from TTemplateFrm, so its chain is two classes long before the walk reaches the base
  // form.
  KST_VCL_CLASS(TTrialRemitFrm)
  TTrialRemitFrm(TComponent* owner, const TDesign& design) : TTemplateFrm(owner, design) {}
};
// A frame class of its own, so a frame's texts come from a template named after it and not from
// the window's.
class TPayeeFrame : public TFrame {
  KST_VCL_CLASS(TPayeeFrame)
  explicit TPayeeFrame(TComponent* owner) : TFrame(owner) {}
};
class TInnerFrame : public TFrame {
  KST_VCL_CLASS(TInnerFrame)
  explicit TInnerFrame(TComponent* owner) : TFrame(owner) {}
};
// A class below a table row, used to show that a derived control takes its ancestor's row.
class TMyButton : public TQVButton {
  KST_VCL_CLASS(TMyButton)
  explicit TMyButton(TComponent* owner) : TQVButton(owner) {}
};
KST_VCL_CLASS_INFO(TTrialRemitFrm, TTemplateFrm)
KST_VCL_CLASS_INFO(TPayeeFrame, TFrame)
KST_VCL_CLASS_INFO(TInnerFrame, TFrame)
KST_VCL_CLASS_INFO(TMyButton, TQVButton)

namespace {

namespace fs = std::filesystem;
using kst_client::txr::FormText;

// Registers one text for a class under a code page, 936 unless given.
void AddText(const std::string& cls, const std::string& control, const std::string& property,
             const std::string& content, int cp = 936) {
  kst_client::txr::AddFormText(cp, "Kestrum", cls, FormText{control, property, content});
}

// The control field is fixed, because the readers match only on property and content.
QVProperty Record(const std::string& property, const std::string& content) {
  return QVProperty{{"control", "c"}, {"property", property}, {"content", content}};
}

class WindowTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    // Code page 936 makes the charset setters give 134 and language 1 unless a test changes it.
    kst_test::BindHostServicesAndLanguage(936);
    char pattern[] = "/tmp/kst-tpl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The log goes to a file in the test's own directory, so Logged reads only this test's
    // entries.
    kst_test::SetWindowItems((dir_ / "kst.log").string());
  }
  void TearDown() override {
    // Every library buffer handed out during the test must have been returned, also after a throw.
    EXPECT_EQ(kst_client::txr::OutstandingBuffers(), 0);
    fs::remove_all(dir_);
  }

  // The log's lines, decoded, from "[ERROR]" on.
  std::vector<std::string> Logged() const {
    std::vector<std::string> lines;
    for (const std::string& line : kst_test::LogLines(dir_ / "kst.log"))
      lines.push_back(line.substr(line.find("[ERROR]")));
    return lines;
  }

  fs::path dir_;
};

// A bare window for the setters.
std::unique_ptr<TTrialRemitFrm> Window(const TCustomForm::TDesign& design = {}) {
  // Built with new and not with Create, so FormCreate never runs and the setters start from an
  // empty ErrorList.
  auto form = std::unique_ptr<TTrialRemitFrm>(new TTrialRemitFrm(nullptr, design));
  // Gives the form a Name, so failure lines name "RemitFrm".
  form->SetName("RemitFrm");
  return form;
}

TEST_F(WindowTemplates, ClassChainStopsBelowTheBaseFormFormFrameOrObject) {
  TTrialRemitFrm remit(nullptr, {});
  TTemplateFrm direct(nullptr, {});
  TBaseTemplateFrm base(nullptr, {});
  TFrame frame(nullptr);
  TPayeeFrame payee(nullptr);
  TComponent plain(nullptr);
  struct Case {
    const TComponent* component;
    std::vector<std::string> chain;
  } cases[] = {
      {&remit, {"TTrialRemitFrm", "TTemplateFrm"}}, {&direct, {"TTemplateFrm"}},     {&base, {"TBaseTemplateFrm"}},
      {&frame, {"TFrame"}},                     {&payee, {"TPayeeFrame"}},         {&plain, {"TComponent", "TPersistent"}},
  };
  // A plain TComponent climbs to TPersistent and stops below TObject. The base form, a bare TFrame
  // and TTemplateFrm stop at once or after their own name.
  for (const auto& c : cases) EXPECT_EQ(TBaseTemplateFrm::ClassChain(*c.component), c.chain) << c.chain[0];
}

TEST_F(WindowTemplates, MergeLetsTheDerivedClassReplaceInPlaceAndAppend) {
  AddText("TTemplateFrm", "StatusBar", "Hint", "base hint");
  AddText("TTrialRemitFrm", "StatusBar", "SimpleText", "derived text");
  AddText("TTrialRemitFrm", "StatusBar", "Hint", "derived hint");
  AddText("TTemplateFrm", "lbA", "Caption", "base caption");
  AddText("TTemplateFrm", "lbA", "Hint", "base hint A");
  // Matched by property alone, the empty record still replaces the base caption, so the merged lbA
  // section keeps "Hint" with no content.
  AddText("TTrialRemitFrm", "lbA", "Hint", "");  // an empty content still replaces
  AddText("TTemplateFrm", "OnlyBase", "Caption", "kept");
  AddText("TTrialRemitFrm", "OnlyDerived", "Caption", "one");
  AddText("TTrialRemitFrm", "OnlyDerived", "Caption", "two");  // copied whole, both kept
  AddText("TTemplateFrm", "Twice", "Caption", "base");
  AddText("TTrialRemitFrm", "Twice", "Caption", "first");
  AddText("TTrialRemitFrm", "Twice", "Caption", "second");  // found again and replaced
  auto form = Window();
  // The section names here are control names, merged from TTemplateFrm first and TTrialRemitFrm
  // second.
  const QVIniPlus strings = form->BuildTemplate(form.get());

  auto contents = [&](const char* section) {
    std::vector<std::string> out;
    for (const auto& r : strings.at(section)) out.push_back(r.GetValue("property") + "=" + r.GetValue("content"));
    return out;
  };
  EXPECT_EQ(contents("StatusBar"), (std::vector<std::string>{"Hint=derived hint", "SimpleText=derived text"}));
  EXPECT_EQ(contents("lbA"), (std::vector<std::string>{"Caption=base caption", "Hint="}));
  EXPECT_EQ(contents("OnlyBase"), (std::vector<std::string>{"Caption=kept"}));
  // OnlyDerived is new to the result, so its section is copied whole, both records included.
  EXPECT_EQ(contents("OnlyDerived"), (std::vector<std::string>{"Caption=one", "Caption=two"}));
  // Each derived record finds "Caption" again, so "first" replaces "base" and "second" replaces
  // "first".
  EXPECT_EQ(contents("Twice"), (std::vector<std::string>{"Caption=second"}));
  // The form's section is named TTrialRemitFrm, which no text here registers, so the lookup
  // answers from the empty section.
  EXPECT_EQ(TBaseTemplateFrm::GetPropertyContent(strings, form.get(), "Caption"), "");
}

TEST_F(WindowTemplates, ARecordWithoutPropertyMatchesTheFirstWithoutOne) {
  QVPropertyVector section = {QVProperty{{"property", "Hint"}}, QVProperty{{"content", "no property"}},
                              QVProperty{{"property", ""}, {"content", "empty"}}};
  // The second record has no property value, and the lookup for an empty property finds it before
  // the record whose property is empty.
  EXPECT_EQ(section.Find("property", ""), 1);
  EXPECT_EQ(section.Find("property", "Hint"), 0);
  EXPECT_EQ(section.Find("property", "hint"), -1);
  // GetContent needs both fields; GetPrefixedContents takes the prefix itself
  // and lets a later record win.
  EXPECT_EQ(TBaseTemplateFrm::GetContent(section, ""), "empty");
  // "Lines.0" appears twice, so the later "b" wins. "Line" is shorter than the prefix and stays
  // out.
  QVPropertyVector lines = {Record("Lines.0", "a"), Record("Lines", "bare"), Record("Lines.0", "b"),
                            Record("Line", "no")};
  EXPECT_EQ(TBaseTemplateFrm::GetPrefixedContents(lines, "Lines"),
            (QVProperty{{"Lines.0", "b"}, {"Lines", "bare"}}));
}

TEST_F(WindowTemplates, ALibraryThatFailsGivesAnEmptyTemplateAndACharsetFailurePropagates) {
  AddText("TTrialRemitFrm", "lbA", "Caption", "x");
  auto form = Window();
  // With the library's text query failing, the template is empty and nothing is thrown.
  kst_client::txr::InjectedFaults().vcl = true;
  EXPECT_TRUE(form->BuildTemplate(form.get()).empty());
  kst_client::txr::InjectedFaults().vcl = false;
  kst_client::txr::InjectedFaults().charset = true;
  // A failing code-page query throws out of BuildTemplate.
  EXPECT_THROW(form->BuildTemplate(form.get()), TException);
}

TEST_F(WindowTemplates, TextSetterCases) {
  struct Case {
    const char* name;
    const char* design;
    bool has_record;
    const char* content;
    bool result;
    const char* shown;
  } cases[] = {
      {"empty design value: nothing looked up", "", true, "x", true, ""},
      {"record with text", "Amount", true, "\xBD\xF0\xB6\xEE", true, "\xBD\xF0\xB6\xEE"},
      {"record with empty content", "Amount", true, "", false, "Amount"},
      {"no record", "Amount", false, "", false, "Amount"},
  };
  // Each case starts a new window, so ErrorList holds only that case's line.
  for (const auto& c : cases) {
    auto form = Window();
    auto* label = NewDesigned<TQVLabel>(*form, "lbAmount", form.get());
    label->SetText(c.design);
    QVIniPlus strings;
    // Records are filed under the label's Name, which is the section a non-form control reads.
    if (c.has_record) strings["lbAmount"].push_back(Record("Caption", c.content));
    EXPECT_EQ(form->SetTextProperty(strings, label, "Caption"), c.result) << c.name;
    EXPECT_EQ(label->Caption(), c.shown) << c.name;
    // An empty design value returns true without looking anything up. An empty content counts as
    // missing and keeps the design text.
    EXPECT_EQ(form->ErrorList.size(), c.result ? 0u : 1u) << c.name;
    if (!c.result) {
      EXPECT_EQ(form->ErrorList[0], "Control lbAmount property Caption set failed.");
    }
  }
  // The window's own line names its Name, not its class.
  auto form = Window();
  form->SetCaption("Remit");
  // The form's section is looked up by its class, but the failure line names it by Name.
  EXPECT_FALSE(form->SetTextProperty(QVIniPlus(), form.get(), "Caption"));
  EXPECT_EQ(form->ErrorList.at(0), "Control RemitFrm property Caption set failed.");
}

TEST_F(WindowTemplates, CharsetSizeAndLanguageByCodePage) {
  struct Case {
    int code_page;
    int charset;
    int language;
  } cases[] = {{437, 0, 0}, {936, 134, 1}, {950, 136, 2}};
  for (const auto& c : cases) {
    // The library's code page drives the charset, size and language of each case.
    kst_client::txr::SetCharset(c.code_page);
    auto form = Window();
    auto* edit = NewDesigned<TQVEdit>(*form, "edA", form.get());
    EXPECT_TRUE(form->SetFontCharset(edit));
    EXPECT_TRUE(form->SetFontSize(edit));
    EXPECT_TRUE(form->SetLanguage(edit));
    EXPECT_EQ(edit->Font()->Charset, c.charset);
    EXPECT_EQ(edit->Font()->Size, 9);
    EXPECT_EQ(edit->Language, c.language);
  }
  // An unsupported code page: the language and charset setters throw, while the size setter still
  // returns true.
  kst_client::txr::SetCharset(1252);
  auto form = Window();
  auto* edit = NewDesigned<TQVEdit>(*form, "edA", form.get());
  edit->Language = 7;
  try {
    form->SetLanguage(edit);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "Unsupported charset:1252");
  }
  EXPECT_THROW(form->SetFontCharset(edit), TException);
  EXPECT_TRUE(form->SetFontSize(edit));
  // Size 8 is the edit's design size, because 9 is set only under the three supported code pages.
  EXPECT_EQ(edit->Font()->Size, 8);
  // The throw left the designed language in place.
  EXPECT_EQ(edit->Language, 7);
}

TEST_F(WindowTemplates, StrictListCases) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    bool result;
    std::vector<std::string> items;
  } cases[] = {
      {"0,1,2", {"Items.0", "Items.1", "Items.2"}, true, {"t0", "t1", "t2"}},
      {"0,1", {"Items.0", "Items.1"}, false, {"a", "b", "c"}},
      {"0,2,3", {"Items.0", "Items.2", "Items.3"}, false, {"t0", "b", "c"}},
      {"0,1,2 and a bare Items", {"Items.0", "Items.1", "Items.2", "Items"}, false, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    auto form = Window();
    auto* list = NewDesigned<TQVListBox>(*form, "lbxA", form.get());
    for (const char* t : {"a", "b", "c"}) list->Items()->Add(t);
    QVIniPlus strings;
    // Each content is "t" plus the key's last character, so "Items.2" holds "t2".
    for (const auto& key : c.keys) strings["lbxA"].push_back(Record(key, "t" + key.substr(key.size() - 1)));
    // "0,1" has two entries for three items and changes nothing. "0,2,3" has the right count,
    // writes "t0" into item 0, then fails on "Items.1" without undoing it. A bare "Items" also
    // counts as an entry beginning with the prefix, so four entries fail.
    EXPECT_EQ(form->SetStringsProperty(strings, list, "Items", list->Items()), c.result) << c.name;
    std::vector<std::string> items;
    for (int i = 0; i < list->Items()->Count(); ++i) items.push_back(list->Items()->Strings(i));
    EXPECT_EQ(items, c.items) << c.name;
    if (!c.result) {
      EXPECT_EQ(form->ErrorList, QVStringVector{"Control lbxA property Items set failed."}) << c.name;
    }
  }
  auto form = Window();
  auto* empty = NewDesigned<TQVListBox>(*form, "lbxEmpty", form.get());
  // An empty list with no entries matches zero for zero and succeeds.
  EXPECT_TRUE(form->SetStringsProperty(QVIniPlus(), empty, "Items", empty->Items()));
  QVIniPlus one;
  one["lbxEmpty"].push_back(Record("Items.0", "x"));
  // One entry against zero elements fails.
  EXPECT_FALSE(form->SetStringsProperty(one, empty, "Items", empty->Items()));
}

TEST_F(WindowTemplates, CaptionsComboStrImeAndTheFilterVariants) {
  auto form = Window();
  auto* combo = NewDesigned<TQVComboBoxEx>(*form, "cbxA", form.get());
  combo->Init(std::vector<std::string>{"a", "b", "c", "d"});
  auto* view = NewDesigned<TQVListView>(*form, "lvA", form.get());
  view->SetColumns("x:1:L; y:1:L");
  combo->ImeName = "Chinese (Simplified) - Microsoft Pinyin";
  QVIniPlus strings;
  // Index 7 has no item, and the test expects it to be skipped without failure.
  strings["cbxA"] = {Record("ItemsEx.1.Caption", "B"), Record("ItemsEx.7.Caption", "far")};
  strings["lvA"] = {Record("Columns.1", "Y")};
  EXPECT_TRUE(form->SetItemCaptions(strings, combo, "ItemsEx", ".Caption", combo->ItemsEx()));
  // Column captions use the prefix with no suffix: "Columns.1" renames the second column.
  EXPECT_TRUE(form->SetItemCaptions(strings, view, "Columns", "", view->Columns()));
  EXPECT_EQ(combo->Items()->Strings(1), "B");
  EXPECT_EQ(combo->Items()->Strings(0), "a");
  EXPECT_EQ(view->Columns()->GetItem(0)->Caption(), "x");
  EXPECT_EQ(view->Columns()->GetItem(1)->Caption(), "Y");

  EXPECT_TRUE(form->SetComboStr(strings, combo));  // no value shown: not looked up
  combo->IndexStr("c");
  strings["cbxA"].push_back(Record("Str", ""));
  // Once a value is shown, "Str" is looked up. The empty content fails and the value stays "c".
  EXPECT_FALSE(form->SetComboStr(strings, combo));
  EXPECT_EQ(combo->GetAnsiString(), "c");
  EXPECT_TRUE(form->ClearImeName(combo));
  EXPECT_EQ(combo->ImeName, "");

  struct Case {
    bool picture;
    bool has_record;
    const char* filter;
    bool result;
    const char* after;
  } cases[] = {
      {false, false, "Text|*.txt", false, "Text|*.txt"},
      {false, true, "Text|*.txt", true, "T|*.txt"},
      {true, false, "Bitmaps|*.bmp", true, ""},
      {true, true, "Bitmaps|*.bmp", true, "T|*.txt"},
      {false, false, "", true, ""},
      {true, false, "", true, ""},
  };
  for (const auto& c : cases) {
    auto window = Window();
    // Both dialog kinds go through the full walk by their class-table rows. Only the picture
    // dialog accepts a missing text and empties its filter.
    TOpenDialog* dialog = c.picture ? static_cast<TOpenDialog*>(NewDesigned<TQVSavePictureDialog>(*window, "dlgA"))
                                    : NewDesigned<TQVOpenDialog>(*window, "dlgA");
    dialog->Filter = c.filter;
    QVIniPlus s;
    if (c.has_record) s["dlgA"].push_back(Record("Filter", "T|*.txt"));
    // An empty design filter is left alone for both kinds.
    EXPECT_EQ(window->SetComponetsStrings(s, dialog), c.result) << c.filter;
    EXPECT_EQ(dialog->Filter, c.after);
    EXPECT_EQ(window->ErrorList.size(), c.result ? 0u : 1u);
  }
}

TEST_F(WindowTemplates, TheClassTableHasFiftySixRowsInItsOrderAndTheFirstMatchWins) {
  const auto& table = TemplateClassTable();
  ASSERT_EQ(table.size(), 56u);
  const std::pair<int, const char*> rows[] = {{1, "TForm"},           {4, "TMenuItem"},      {6, "TQVEdit"},
                                              {13, "TQVComboBoxEx"},  {14, "TQVLabeledEdit"}, {21, "TQVTitle"},
                                              {35, "TChart"},         {36, "TChartSeries"},  {50, "TToolButton"},
                                              {51, "TTabSheet"},      {55, "TQVSavePictureDialog"},
                                              {56, "TQVListEdit"}};
  // Rows are counted from 1 in the test's list and from 0 in the table.
  for (const auto& [row, name] : rows) EXPECT_EQ(table[static_cast<size_t>(row - 1)].Class->ClassName(), name);

  // A class derived from row 8's takes row 8 only: ParentFont, charset, size,
  // Caption, Hint, HelpKeyword.
  auto form = Window();
  // TMyButton is not listed in the table, so the walk takes the first row its class is an instance
  // of.
  auto* button = NewDesigned<TMyButton>(*form, "btnA", form.get());
  button->SetText("OK");
  auto* list_edit = NewDesigned<TQVListEdit>(*form, "edList", form.get());
  list_edit->SetText("design");
  list_edit->SetCtrlName("design name");
  QVIniPlus strings;
  strings["btnA"] = {Record("Caption", "\xC8\xB7\xB6\xA8")};
  strings["edList"] = {Record("Text", "list"), Record("CtrlName", "Payee account")};
  // The button gets the parent's font and its caption, all from row 8.
  EXPECT_TRUE(form->SetComponetsStrings(strings, button));
  EXPECT_TRUE(button->ParentFont());
  EXPECT_EQ(button->Caption(), "\xC8\xB7\xB6\xA8");
  // Row 56 names the list edit in the language, as row 6 names an edit.
  EXPECT_TRUE(form->SetComponetsStrings(strings, list_edit));
  EXPECT_EQ(list_edit->Text(), "list");
  EXPECT_EQ(list_edit->CtrlName, "Payee account");
  EXPECT_TRUE(form->ErrorList.empty());
}

// The walk of a whole window: a label after its group shows the parent's
// font at size 9, frames read their own templates, the error list follows
// the walk.
void WalkDesign(TCustomForm& form) {
  form.SetCaption("design caption");
  form.Font()->Name = "SimSun";
  auto* label = NewDesigned<TQVLabel>(form, "lbA", &form);
  label->SetText("label");
  // The label's own font is designed differently from the form's, so the test can see that the
  // walk makes it take the parent's font.
  label->Font()->Name = "Arial";
  auto* frame = NewDesigned<TPayeeFrame>(form, "fmPayee", &form);
  NewDesigned<TQVEdit>(*frame, "edName", frame)->SetText("frame text");
  auto* inner = NewDesigned<TInnerFrame>(*frame, "fmInner", frame);
  NewDesigned<TQVLabel>(*inner, "lbInner", inner)->SetText("inner");
  // Registered with no text, this label gives the first failure line.
  NewDesigned<TQVLabel>(form, "lbAfter", &form)->SetText("after");
  auto* menu = NewDesigned<TQVMainMenu>(form, "mmMain");
  // The caption "-" is not empty, so it is looked up. No text is registered, which gives the
  // second failure line.
  auto* item = NewDesigned<TMenuItem>(form, "miFile");
  item->SetCaption("-");
  menu->Items()->Add(item);
}

TEST_F(WindowTemplates, TheWalkUsesFrameTemplatesAndListsFailuresInWalkOrder) {
  AddText("TTrialRemitFrm", "TTrialRemitFrm", "Caption", "window");
  AddText("TTrialRemitFrm", "lbA", "Caption", "A");
  // Ignored: a frame's components read only the frame's own template.
  AddText("TTrialRemitFrm", "edName", "Text", "not read: the frame has its own");
  AddText("TPayeeFrame", "edName", "Text", "frame's");
  AddText("TInnerFrame", "lbInner", "Caption", "inner's");
  // Create runs FormCreate once the constructors are done, so the template is applied by then.
  auto form = std::unique_ptr<TTrialRemitFrm>(Create<TTrialRemitFrm>(nullptr, WalkDesign));
  EXPECT_EQ(form->Caption(), "window");
  auto* label = form->Designed<TQVLabel>("lbA");
  EXPECT_EQ(label->Caption(), "A");
  EXPECT_EQ(label->Font()->Name, "SimSun");
  // Size 9 comes from the code page 936 set up by the fixture.
  EXPECT_EQ(label->Font()->Size, 9);
  auto* frame = form->Designed<TPayeeFrame>("fmPayee");
  EXPECT_EQ(static_cast<TQVEdit*>(frame->FindComponent("edName"))->Text(), "frame's");
  // The lines follow the walk: lbAfter before the menu item. The inner frame's label has its text
  // and adds no line.
  EXPECT_EQ(form->ErrorList,
            (QVStringVector{"Control lbAfter property Caption set failed.", "Control miFile property Caption set failed."}));
  const auto logged = Logged();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0],
            "[ERROR]Kestrum::TTrialRemitFrm::FormCreate::SetComponetsStrings() failed with message:\r\n"
            "Control lbAfter property Caption set failed.\r\nControl miFile property Caption set failed.\r\n\r\n"
            "Please use StrHarvest to collect the string resources!");
  // Missing texts are only logged, as one entry, and no box is shown.
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
}

TEST_F(WindowTemplates, AnUnsupportedCodePageChangesNothingIsShownOnceAndTheWindowStillOpens) {
  // The handler logs the creation exception and shows it in a box.
  Common::InstallApplicationExceptionHandler();
  AddText("TTrialRemitFrm", "TTrialRemitFrm", "Caption", "window");
  // Code page 1252 is unsupported, so the walk throws at its first charset step.
  kst_client::txr::SetCharset(1252);
  auto form = std::unique_ptr<TTrialRemitFrm>(Create<TTrialRemitFrm>(nullptr, WalkDesign));
  // The throw came before any text was set, so the caption, the font size and the error list stay
  // as designed.
  EXPECT_EQ(form->Caption(), "design caption");
  EXPECT_EQ(form->Font()->Size, 8);
  EXPECT_TRUE(form->ErrorList.empty());
  const auto boxes = kst::desktop::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unsupported charset:1252");
  const auto logged = Logged();
  ASSERT_EQ(logged.size(), 1u);
  // Logged once, under the event name passed to HandleCreateException.
  EXPECT_EQ(logged[0], "[ERROR][Kestrum::TTrialRemitFrm::FormCreate]Unsupported charset:1252");
  EXPECT_EQ(kst_client::txr::OutstandingBuffers(), 0);
}

TEST_F(WindowTemplates, ATemplateWithoutSectionsStillSetsFontsLanguageAndIme) {
  auto form = Window();
  auto* edit = NewDesigned<TQVEdit>(*form, "edA", form.get());
  edit->SetText("text");
  edit->Hint = "hint";
  edit->ImeName = "ime";
  auto* memo = NewDesigned<TQVRichEdit>(*form, "redA", form.get());
  memo->Lines()->Add("line");
  // The edit's charset, language and IME are still set although the template has no sections.
  EXPECT_FALSE(form->SetComponetsStrings(QVIniPlus(), form.get()));
  // Hint comes before Text, in the order the edit's setter group runs them. The rich edit has one
  // line and no entries, so its Lines fail.
  EXPECT_EQ(form->ErrorList, (QVStringVector{"Control edA property Hint set failed.",
                                             "Control edA property Text set failed.",
                                             "Control redA property Lines set failed."}));
  EXPECT_EQ(edit->Font()->Charset, 134);
  EXPECT_EQ(edit->Language, 1);
  EXPECT_EQ(edit->ImeName, "");
}

TEST_F(WindowTemplates, ChartsLocaliseAxesTitlesFootAndSeries) {
  auto form = Window();
  auto* chart = NewDesigned<TChart>(*form, "chtRates", form.get());
  // Only this axis has a caption, so only this axis is looked up.
  chart->LeftAxis()->Title()->SetCaption("Rate");
  chart->DepthAxis()->Title()->SetCaption("depth");
  chart->Foot()->Text()->Add("f0");
  chart->Foot()->Text()->Add("f1");
  chart->Legend()->Font()->Name = "Arial";
  auto* series = NewDesigned<TChartSeries>(*form, "serA");
  series->SetTitle("series");
  series->XValues()->Name = "X";

  // No section: the captioned axis fails silently, the foot with a message.
  EXPECT_FALSE(form->SetChartStrings(QVIniPlus(), chart));
  // The captioned axis fails without adding a line. Only the foot, which has lines but no entries,
  // is listed.
  EXPECT_EQ(form->ErrorList, QVStringVector{"Control chtRates property Foot.Text.Strings set failed."});
  EXPECT_EQ(chart->Legend()->Font()->Name, "Arial");
  // The axis title's font gets the 936 charset even without texts.
  EXPECT_EQ(chart->LeftAxis()->Title()->Font()->Charset, 134);

  QVIniPlus strings;
  strings["chtRates"] = {Record("LeftAxis.Title.Caption", "L"), Record("Foot.Text.Strings.0", "F0"),
                         Record("Foot.Text.Strings.1", "F1"), Record("Title.Text.Strings.0", "never the foot's"),
                         Record("Legend.Font.Name", "ignored"), Record("Lengend.Font.Name", "SimSun")};
  // Cleared by hand, because the form keeps collecting lines across calls.
  form->ErrorList.clear();
  EXPECT_FALSE(form->SetChartStrings(strings, chart));  // the title has no lines but one entry
  EXPECT_EQ(chart->LeftAxis()->Title()->Caption(), "L");
  EXPECT_EQ(chart->Foot()->Text()->Strings(1), "F1");
  EXPECT_EQ(chart->Legend()->Font()->Name, "SimSun");
  EXPECT_EQ(chart->DepthAxis()->Title()->Caption(), "depth");
  // Only the four named axes are looked up, so the depth axis keeps its caption.
  EXPECT_EQ(TBaseTemplateFrm::FindChartAxis(chart, "DepthAxis"), nullptr);
  EXPECT_EQ(form->ErrorList, QVStringVector{"Control chtRates property Title.Text.Strings set failed."});

  chart->Foot()->Text()->Delete(1);  // one line, two entries
  form->ErrorList.clear();
  // The surviving line keeps "F0" from the previous call, since the failing count check writes
  // nothing.
  EXPECT_FALSE(form->SetChartStrings(strings, chart));
  EXPECT_EQ(chart->Foot()->Text()->Strings(0), "F0");

  QVIniPlus series_strings;
  series_strings["serA"] = {Record("XValues.Name", "Date")};
  form->ErrorList.clear();
  // XValues.Name is set from its record, but the series has no Title text, which is the one
  // failure.
  EXPECT_FALSE(form->SetChartSeriesStrings(series_strings, series));
  EXPECT_EQ(series->XValues()->Name, "Date");
  EXPECT_EQ(form->ErrorList, QVStringVector{"Control serA property Title set failed."});
}

}  // namespace
