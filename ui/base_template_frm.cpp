/*
 * Implements the base window. The constructor lays the base design under the window's own, then
 * InitForm attaches the balloon hint, restores a sizeable window's stored placement, sets the help
 * file and aligns the labels. DoCreate, DoShow and DoDestroy run FormCreate, FormShow and
 * FormDestroy around the window's own handlers. FormCreate initialises COM, merges the texts of
 * the class chain into one template and applies it, then logs every failed text as a single entry.
 * The read helpers find a component's section and the records in it by their "property" and
 * "content" keys.
 */
#include "ui/base_template_frm.h"

#include <algorithm>

#include "core/base64.h"
#include "core/string_util.h"
#include "core/utility_date.h"
#include "host/common_message_text.h"
#include "host/log.h"
#include "host/sys_info.h"
#include "host/txr.h"
#include "platform/com/class_factories.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/vcl/application.h"
#include "platform/win32/registry.h"
#include "ui/balloon_tip.h"
#include "ui/controls_binding.h"

// Names TForm as the parent class, and ClassChain walks up from that parent through ClassParent.
KST_VCL_CLASS_INFO(TBaseTemplateFrm, TForm)

namespace {

// The record keys the merge matches on and the readers return, as in a record {control, property,
// content}.
const char kProperty[] = "property";
const char kContent[] = "content";

// The classes whose texts never join a chain: the base form and the framework classes above it.
bool StopsTheChain(const std::string& name) {
  return name == "TBaseTemplateFrm" || name == "TForm" || name == "TFrame" || name == "TObject";
}

// SysInfo's parts hold no state of their own: reading through fresh ones is
// reading through g_SysInfo, also before start-up has made it.
bool SimulateTab() { return g_SysInfo ? g_SysInfo->BaseInfo.IsSimulateTab() : TBaseInfo().IsSimulateTab(); }
// 0, 1 and 2 select an alignment in AlignLabel, and any other value leaves the designed alignment.
int LabelAlignment() { return g_SysInfo ? g_SysInfo->BaseInfo.GetAlign() : TBaseInfo().GetAlign(); }
std::string CsHelp() { return g_SysInfo ? g_SysInfo->LocalFile.GetCsHelp() : TLocalFile().GetCsHelp(); }

// The base form's own design; a window's design changes what it needs.
void BaseDesign(TCustomForm& form) {
  form.SetName("BaseTemplateFrm");
  form.BorderStyle = bsDialog;
  form.SetClientWidth(346);
  form.SetClientHeight(221);
  form.KeyPreview = true;
  form.Position = poScreenCenter;
}

// The base design runs first, so a window's design can overwrite any of its settings. An empty
// design leaves the base design alone.
TCustomForm::TDesign WithBaseDesign(const TCustomForm::TDesign& design) {
  return [design](TCustomForm& form) {
    BaseDesign(form);
    if (design) design(form);
  };
}

const char kPlacementRoot[] = "SOFTWARE\\ZRK\\Quovan\\Temp\\";

}  // namespace

TBaseTemplateFrm::TBaseTemplateFrm(TComponent* AOwner, const TDesign& design)
    : TForm(AOwner, WithBaseDesign(design)) {
  // Assigned before InitForm and before the derived constructors, so a window that sets its own
  // OnKeyPress later replaces this one.
  OnKeyPress = TKeyPressEvent(this, &TBaseTemplateFrm::FormKeyPress);
  InitForm();
}

TBaseTemplateFrm::~TBaseTemplateFrm() {
  balloon_.reset();
  SaveBounds();
}

void TBaseTemplateFrm::InitForm() {
  balloon_ = std::make_unique<BalloonTip>();
  RestoreBounds();
  HelpFile = CsHelp();
  AlignLabels(this);
}

void TBaseTemplateFrm::FormShow(TObject*) {
  // Once: a window shown again keeps its caption.
  if (caption_suffixed_) return;
  caption_suffixed_ = true;
  // A zero HelpContext gives an empty suffix, and the caption is left as designed.
  std::string suffix = HelpContext != 0 ? std::to_string(HelpContext) : std::string();
  if (suffix.size() >= 6) suffix = " (" + suffix.substr(0, 6) + ")";
  if (!suffix.empty()) SetCaption(Caption() + suffix);
}

void TBaseTemplateFrm::FormDestroy(TObject*) {
  // The flag keeps a second FormDestroy from uninitialising COM a second time.
  if (!com_initialised_) return;
  com_initialised_ = false;
  OleUninitialize();
}

void TBaseTemplateFrm::FormKeyPress(TObject*, char& Key) {
  if (Key != '\r' || !SimulateTab()) return;
  // Zeroing the key swallows Enter before the control sees it. SelectNext then moves forward to
  // the next control that is a tab stop.
  Key = 0;
  SelectNext(ActiveControl(), true, true);
}

void TBaseTemplateFrm::AlignLabels(TComponent* component) {
  if (auto* label = dynamic_cast<TQVLabel*>(component)) AlignLabel(label);
  // Recurses through Components, so labels owned by owned components, such as a frame's, are
  // aligned too.
  for (int i = 0; i < component->ComponentCount(); ++i) AlignLabels(component->Components(i));
}

void TBaseTemplateFrm::AlignLabel(TQVLabel* label) {
  if (label->AutoSize) return;
  switch (LabelAlignment()) {
    case 0: label->Alignment = taCenter; break;
    case 1: label->Alignment = taLeftJustify; break;
    case 2: label->Alignment = taRightJustify; break;
    default: break;
  }
}

void TBaseTemplateFrm::ShowInfoTip(TWinControl* control, const QVString& text) {
  balloon_->ShowInfo(control, Common::GetMessageText(text, true));
}

void TBaseTemplateFrm::ShowErrorTip(TWinControl* control, const QVString& text) {
  balloon_->ShowError(control, Common::GetMessageText(text, false));
}

bool TBaseTemplateFrm::GetControlsData(TComponent* container, QVProperty& record, bool check) {
  return Common::GetControlsDataOfEditor(container, record, check);
}

std::string TBaseTemplateFrm::PlacementKey() const {
  // Base64 output never contains a backslash, so the encoded name stays a single key below the
  // root, one for each Name and HelpContext pair.
  return kPlacementRoot + Base64::Encode(Name() + std::to_string(HelpContext));
}

void TBaseTemplateFrm::RestoreBounds() {
  if (BorderStyle != bsSizeable) return;
  Property values;
  Utility::ReadRegistryValues(HKEY_LOCAL_MACHINE, PlacementKey(), values);
  // Fewer than four values counts as no record, and the window keeps its designed bounds.
  if (values.size() < 4) return;
  auto read = [&values](const char* name) {
    auto it = values.find(name);
    // A missing value reads as 0, which the size check below rejects.
    return it == values.end() ? 0 : StringUtil::StrToInt(it->second);
  };
  // A record from another program or a damaged one must not leave the
  // window without a size or out of reach.
  const int width = std::min(read("WIDTH"), Screen->DesktopWidth);
  const int height = std::min(read("HEIGHT"), Screen->DesktopHeight);
  if (width <= 0 || height <= 0) return;
  SetWidth(width);
  SetHeight(height);
  if (Position == poScreenCenter) return;
  // width is at most DesktopWidth, so right is never below DesktopLeft and clamp always has a
  // valid range. Example: desktop 0..1920, stored width 2500 gives width 1920, right 0, and the
  // window is placed at left 0.
  const int right = Screen->DesktopLeft + Screen->DesktopWidth - width;
  const int bottom = Screen->DesktopTop + Screen->DesktopHeight - height;
  SetLeft(std::clamp(read("LEFT"), Screen->DesktopLeft, right));
  SetTop(std::clamp(read("TOP"), Screen->DesktopTop, bottom));
}

void TBaseTemplateFrm::SaveBounds() {
  if (BorderStyle != bsSizeable) return;
  const Property values{{"WIDTH", std::to_string(Width())},
                        {"HEIGHT", std::to_string(Height())},
                        {"LEFT", std::to_string(Left())},
                        {"TOP", std::to_string(Top())}};
  // Only the next opening's placement is lost, but the log should say so.
  // Run from the destructor: the class is already the base's, the name is
  // still the window's.
  if (!Utility::WriteRegistryValues(HKEY_LOCAL_MACHINE, PlacementKey(), values))
    Log::Error("the size and position of window " + Name() + " could not be stored under " + PlacementKey(),
               "Kestrum::TBaseTemplateFrm::SaveBounds");
}

void TBaseTemplateFrm::FormCreate(TObject*) {
  // Balanced in FormDestroy only when it took: S_OK, or S_FALSE when the
  // thread already had COM.
  com_initialised_ = SUCCEEDED(OleInitialize(nullptr));
  const QVIniPlus strings = BuildTemplate(this);
  // A false result means at least one text failed. Every setter has already run, so the error list
  // below is complete.
  if (SetComponetsStrings(strings, this)) return;
  std::string entry = "Kestrum::" + ClassName() + "::FormCreate::SetComponetsStrings() failed with message:\r\n";
  // One entry carries every line, each ended by CRLF, in the order of the walk.
  for (const auto& line : ErrorList) entry += line + "\r\n";
  entry += "\r\nPlease use StrHarvest to collect the string resources!";
  Log::Error(entry);
}

void TBaseTemplateFrm::DoCreate() {
  // Runs before TForm::DoCreate, so the template is applied before the window's OnCreate sees the
  // form.
  FormCreate(this);
  TForm::DoCreate();
}

void TBaseTemplateFrm::DoShow() {
  // Before TForm::DoShow: the caption suffix is in place when the window's OnShow runs.
  FormShow(this);
  TForm::DoShow();
}

void TBaseTemplateFrm::DoDestroy() {
  // The window's OnDestroy first: it may still use what the base releases.
  TForm::DoDestroy();
  FormDestroy(this);
}

void TBaseTemplateFrm::HandleCreateException(const std::exception& error) {
  // The event is reported under the name "FormCreate", and the log line shows it as
  // ClassName::FormCreate.
  Application->HandleException(this, error, "FormCreate");
}

std::vector<std::string> TBaseTemplateFrm::ClassChain(const TComponent& component) {
  std::vector<std::string> chain{component.ClassName()};
  // A bare stopping class (a TFrame as it is) is its own whole chain.
  if (StopsTheChain(chain[0])) return chain;
  // The walk stops at the first stopping class or at a class with no parent. A plain TComponent
  // yields TComponent and TPersistent.
  for (TClass parent = component.ClassParent(); parent != nullptr; parent = parent->ClassParent()) {
    if (StopsTheChain(parent->ClassName())) break;
    chain.push_back(parent->ClassName());
  }
  return chain;
}

QVIniPlus TBaseTemplateFrm::BuildTemplate(const TComponent* component) {
  const std::vector<std::string> chain = ClassChain(*component);
  QVIniPlus result;
  // From the most basic class to the component's own, so a derived class's text always overwrites
  // an inherited one.
  for (auto name = chain.rbegin(); name != chain.rend(); ++name) {
    QVIniPlus fetched;
    TXR::GetVCLStrings(fetched, *name);
    for (const auto& [section_name, records] : fetched) {
      auto existing = result.find(section_name);
      if (existing == result.end()) {
        // A section new to the result is copied with every record it has, duplicates included.
        result[section_name] = records;
        continue;
      }
      QVPropertyVector& section = existing->second;
      for (const QVProperty& record : records) {
        // Looks up the first record with the same "property". Example: the base has StatusBar
        // {Hint}, the derived class adds SimpleText and then Hint; Hint is replaced in place and
        // SimpleText appended, giving {Hint, SimpleText}.
        const int at = section.Find(kProperty, record.GetValue(kProperty));
        if (at >= 0) {
          section[static_cast<size_t>(at)] = record;
        } else {
          section.push_back(record);
        }
      }
    }
  }
  return result;
}

const QVPropertyVector& TBaseTemplateFrm::EmptySection() {
  // A function-local static, so the reference GetSection returns for a missing section stays
  // valid.
  static const QVPropertyVector empty;
  return empty;
}

const QVPropertyVector& TBaseTemplateFrm::GetSection(const QVIniPlus& strings, const TComponent* component) {
  const std::string name =
      dynamic_cast<const TCustomForm*>(component) != nullptr ? component->ClassName() : component->Name();
  auto it = strings.find(name);
  return it == strings.end() ? EmptySection() : it->second;
}

QVString TBaseTemplateFrm::GetContent(const QVPropertyVector& section, const std::string& property) {
  for (const QVProperty& record : section) {
    // Records missing either key are skipped, so a record without "content" can never answer a
    // lookup.
    if (!record.ContainsKey(kProperty) || !record.ContainsKey(kContent)) continue;
    if (record.GetValue(kProperty) == property) return record.GetValue(kContent);
  }
  return QVString();
}

QVString TBaseTemplateFrm::GetPropertyContent(const QVIniPlus& strings, const TComponent* component,
                                              const std::string& property) {
  return GetContent(GetSection(strings, component), property);
}

QVProperty TBaseTemplateFrm::GetPrefixedContents(const QVPropertyVector& section, const std::string& prefix) {
  QVProperty found;
  for (const QVProperty& record : section) {
    if (!record.ContainsKey(kProperty) || !record.ContainsKey(kContent)) continue;
    const QVString property = record.GetValue(kProperty);
    // compare fails when the property is shorter than the prefix. With prefix "Lines", the
    // properties "Lines.0" and "Lines" match and "Line" does not.
    if (property.compare(0, prefix.size(), prefix) == 0 && property.size() >= prefix.size())
      found[property] = record.GetValue(kContent);
  }
  return found;
}

bool TBaseTemplateFrm::Failed(const TComponent* component, const std::string& P) {
  // Returns false so that a setter can end with return Failed(...). Nothing is rolled back.
  ErrorList.push_back(QVString("Control " + component->Name() + " property " + P + " set failed."));
  return false;
}
