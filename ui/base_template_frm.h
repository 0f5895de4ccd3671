// TBaseTemplateFrm: the base form of every window of the module — its core,
// the window string templates.
//
// Every visible text of a window comes from the language library at run
// time. On creation (FormCreate, the window's OnCreate) the form builds its
// string template from the texts of every class of its class chain
// (BuildTemplate), applies it to itself and to every component it owns
// (SetComponetsStrings, one setter group per class, by the first row of a
// fixed 56-row class table the component is an instance of), and when a
// text was missing writes the window's error list to the log in one entry.
// The window opens all the same.
//
// A template is a QVIniPlus: one section per component (a form's section is
// named after its class, any other component's after its Name), one record
// {control, property, content} per text.
//
// Failures: a missing text is one line in ErrorList ("Control <Name>
// property <P> set failed.") and a false result; nothing is undone. A code
// page other than 437, 936 and 950 throws TException("Unsupported
// charset:<cp>") out of the walk at once, as does a failing code-page query
// of the language library; FormCreate catches neither: the form's creation
// hands it to the application's exception handling as the event
// "FormCreate" (the module's handler logs it and shows it in one box), and
// the window goes on with its design-time texts.
//
// Construction: TBaseTemplateFrm(owner, design), where design builds the
// designed components; make windows with Create<T>(...) (platform/vcl) so
// that OnCreate runs once the whole constructor chain is done. In order:
// the base form's own design (a dialog of client size 346 x 221, centred on
// the screen, keys previewed), the window's design, then InitForm (the
// balloon hint, the stored placement of a sizeable window, the client's
// context-help file "SYS:LOCALFILE:CSHELP", label alignment by
// "SYS:BASE:ALIGN"), then the derived constructors, then FormCreate. A host
// item that cannot be read throws out of the constructor.
//
// The form initialises COM (OleInitialize) in FormCreate for its lifetime
// and uninitialises it in FormDestroy, only when the initialisation
// succeeded, so every window leaves the thread's COM count as it found it.
//
// Placement (sizeable windows only): HKEY_LOCAL_MACHINE
// "SOFTWARE\ZRK\Quovan\Temp\" + Base64(Name + HelpContext), values WIDTH,
// HEIGHT, LEFT, TOP. Restored when the key holds at least four values and
// the stored width and height are positive: the size at most the desktop's,
// the position (not for a window centred on the screen) kept inside the
// virtual desktop. Saved when the window is destroyed; a write that fails
// loses only the placement, and is logged.
//
// Keys: with "SYS:BASE:SIMULATETAB" on, Enter moves to the next tab stop
// and the control never sees it. The caption gets the help-context suffix
// once, on the first show.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/qv_types.h"
#include "platform/vcl/forms.h"

class TFont;
class TStrings;
class TChart;
class TChartAxis;
class TChartSeries;
class TComboExItems;
class TListColumns;
class TOpenDialog;
struct TQVDataAware;
class TQVLabel;
class BalloonTip;

class TBaseTemplateFrm : public TForm {
  KST_VCL_CLASS(TBaseTemplateFrm)

  TBaseTemplateFrm(TComponent* AOwner, const TDesign& design);
  ~TBaseTemplateFrm() override;

  void InitForm();
  // The base form's own work on create, show and destroy; they run before
  // the window's OnCreate, OnShow and OnDestroy, whatever the window
  // assigns there.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormDestroy(TObject* Sender);
  // Enter as Tab (see above); the OnKeyPress handler unless the window
  // assigns its own, which then replaces it.
  void FormKeyPress(TObject* Sender, char& Key);

  // Every TQVLabel owned (at any depth) by the component, aligned by the
  // host setting "SYS:BASE:ALIGN": 0 centre, 1 left, 2 right, any other
  // value as designed. Labels that size themselves are left alone.
  void AlignLabels(TComponent* component);
  void AlignLabel(TQVLabel* label);

  // The text localised (information: flag 1, error: flag 0) in a balloon at
  // the control.
  void ShowInfoTip(TWinControl* control, const QVString& text);
  void ShowErrorTip(TWinControl* control, const QVString& text);
  BalloonTip* Balloon() const { return balloon_.get(); }

  // The payee editor's collecting walk (Common::GetControlsDataOfEditor).
  static bool GetControlsData(TComponent* container, QVProperty& record, bool check);

  void RestoreBounds();
  // The registry key of the window's placement.
  std::string PlacementKey() const;

  // --- building the template ---------------------------------------------
  // The component's class name, then its ancestors' up to (not including)
  // the first of "TBaseTemplateFrm", "TForm", "TFrame", "TObject"; an
  // instance of one of those four classes itself gives its own name alone.
  static std::vector<std::string> ClassChain(const TComponent& component);
  // The texts of the class chain, merged from the most basic class to the
  // component's own: a section new to the result is copied whole, otherwise
  // each fetched record replaces the first record of the same "property" in
  // place, or is appended.
  QVIniPlus BuildTemplate(const TComponent* component);
  // The one empty section, for a component the template has no texts for.
  // Read-only.
  static const QVPropertyVector& EmptySection();

  // --- reading the template ----------------------------------------------
  // The section of the component (a form's by class name, else by Name);
  // EmptySection when missing.
  static const QVPropertyVector& GetSection(const QVIniPlus& strings, const TComponent* component);
  // The "content" of the first record that has "property" and "content" and
  // whose "property" is the name; "" when none.
  static QVString GetContent(const QVPropertyVector& section, const std::string& property);
  static QVString GetPropertyContent(const QVIniPlus& strings, const TComponent* component,
                                     const std::string& property);
  // Every record with "property" and "content" whose property begins with
  // the prefix, as property -> content (a later record wins).
  static QVProperty GetPrefixedContents(const QVPropertyVector& section, const std::string& prefix);

  // --- applying the template ---------------------------------------------
  // The walk: the component's row of the class table, then, depth first,
  // every component it owns (a frame's with the frame's own template).
  bool SetComponetsStrings(const QVIniPlus& strings, TComponent* component);

  // Text setters: an empty current value is left alone (true); else a
  // non-empty template text is written (true); else an error line (false).
  // P names the property: Caption, Text, Hint, HelpKeyword, CtrlName, Title,
  // Filter, SimpleText, Str — as the component's class has it.
  bool SetTextProperty(const QVIniPlus& strings, TComponent* component, const std::string& P);
  // The dialogs' Filter; with accept_empty a missing text empties the filter.
  bool SetFilterProperty(const QVIniPlus& strings, TOpenDialog* dialog, bool accept_empty);
  // 936 -> 134, 950 -> 136, 437 -> 0 into the font's charset; else throws.
  bool SetFontCharset(TControl* control);
  // Size 9 under 437, 936 and 950; always true.
  bool SetFontSize(TControl* control);
  // The strict list: as many entries beginning with P as the list has
  // elements, and "P.i" for each; written in place.
  bool SetStringsProperty(const QVIniPlus& strings, TComponent* control, const std::string& P, TStrings* list);
  // "P.i" + suffix where present; never fails.
  bool SetItemCaptions(const QVIniPlus& strings, TComponent* control, const std::string& P,
                       const std::string& suffix, TComboExItems* items);
  bool SetItemCaptions(const QVIniPlus& strings, TComponent* control, const std::string& P,
                       const std::string& suffix, TListColumns* columns);
  // The combo boxes' current value from "Str" (both combo classes).
  template <class Combo>
  bool SetComboStr(const QVIniPlus& strings, Combo* combo) {
    if (combo->GetAnsiString().empty()) return true;
    const QVString content = GetContent(GetSection(strings, combo), "Str");
    if (!content.empty()) {
      combo->SetAnsiString(content);
      return true;
    }
    return Failed(combo, "Str");
  }
  // 936 -> 1, 950 -> 2, 437 -> 0; else throws.
  bool SetLanguage(TQVDataAware* control);
  bool ClearImeName(TWinControl* control);

  // --- charts ---------------------------------------------------------------
  bool SetChartStrings(const QVIniPlus& strings, TChart* chart);
  bool SetChartSeriesStrings(const QVIniPlus& strings, TChartSeries* series);
  bool SetChartAxisStrings(const QVIniPlus& strings, TChart* chart, const std::string& axis);
  // "TopAxis", "BottomAxis", "LeftAxis", "RightAxis"; null for any other.
  static TChartAxis* FindChartAxis(TChart* chart, const std::string& axis);
  bool SetChartFontCharset(TFont* font);
  bool SetSeriesTitle(const QVIniPlus& strings, TChartSeries* series);

  // The texts the template lacked, in the order of the walk.
  QVStringVector ErrorList;

 protected:
  void DoCreate() override;
  void DoShow() override;
  void DoDestroy() override;
  // Reported as the base form's FormCreate.
  void HandleCreateException(const std::exception& error) override;

 private:
  void SaveBounds();

  std::unique_ptr<BalloonTip> balloon_;
  bool com_initialised_ = false;
  bool caption_suffixed_ = false;

  // Appends the error line of P and answers false.
  bool Failed(const TComponent* component, const std::string& P);
  static void ApplyCharset(TFont& font);
};
