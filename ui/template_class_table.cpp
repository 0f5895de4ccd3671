/*
 * Builds, once, the table of component classes and the setter groups that localise each class from
 * a window's string template, and walks a component tree applying it. Each group is a list of
 * Steps: small lambdas that call one TBaseTemplateFrm setter on the component, cast to the type
 * its row's class stands for. Row folds a group into one function that runs every step in order
 * and answers whether all succeeded. SetComponetsStrings takes the first row whose class the
 * component inherits from and runs its group. It then recurses into the components that component
 * owns, switching to a frame's own template for a frame's children.
 */
#include "ui/template_class_table.h"


#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/qvctl/qv_list_edit.h"
#include "platform/qvctl/qv_list_view.h"
#include "platform/teechart/chart.h"
#include "ui/base_template_frm.h"

namespace {

// One step of a group: a setter with its result, or ParentFont (no result).
using Step = std::function<bool(TBaseTemplateFrm&, const QVIniPlus&, TComponent*)>;

// Captures the property name pointer, not a copy. Every caller here passes a string literal, which
// lives for the whole program.
Step Text(const char* P) {
  return [P](TBaseTemplateFrm& f, const QVIniPlus& s, TComponent* c) { return f.SetTextProperty(s, c, P); };
}
Step Charset() {
  // The static_cast relies on the row's class being a control; the component's type is not checked
  // here.
  return [](TBaseTemplateFrm& f, const QVIniPlus&, TComponent* c) { return f.SetFontCharset(static_cast<TControl*>(c)); };
}
Step Size() {
  return [](TBaseTemplateFrm& f, const QVIniPlus&, TComponent* c) { return f.SetFontSize(static_cast<TControl*>(c)); };
}
// Always answers true. It only makes the control take its parent's font, so it can never fail a
// group.
Step ParentFont() {
  return [](TBaseTemplateFrm&, const QVIniPlus&, TComponent* c) {
    static_cast<TControl*>(c)->SetParentFont(true);
    return true;
  };
}
Step Language() {
  return [](TBaseTemplateFrm& f, const QVIniPlus&, TComponent* c) {
    // dynamic_cast gives null for a component not derived from TQVDataAware, and SetLanguage
    // receives that null as it is.
    return f.SetLanguage(dynamic_cast<TQVDataAware*>(c));
  };
}
Step Ime() {
  return [](TBaseTemplateFrm& f, const QVIniPlus&, TComponent* c) { return f.ClearImeName(static_cast<TWinControl*>(c)); };
}
template <class T>
Step Str() {
  // SetComboStr gets the component cast to T, so T must be the class named in the row that uses
  // this step.
  return [](TBaseTemplateFrm& f, const QVIniPlus& s, TComponent* c) { return f.SetComboStr(s, static_cast<T*>(c)); };
}
template <class T>
Step Items(const char* P) {
  return [P](TBaseTemplateFrm& f, const QVIniPlus& s, TComponent* c) {
    auto* control = static_cast<T*>(c);
    // Chosen at compile time: a type with a Lines() member fills that list, and any other type
    // fills its Items(). P only names the template entry.
    if constexpr (requires { control->Lines(); }) {
      return f.SetStringsProperty(s, c, P, control->Lines());
    } else {
      return f.SetStringsProperty(s, c, P, control->Items());
    }
  };
}
// accept_empty is passed straight to SetFilterProperty. The picture dialogs' rows pass true and
// the plain dialogs' rows pass false.
Step Filter(bool accept_empty) {
  return [accept_empty](TBaseTemplateFrm& f, const QVIniPlus& s, TComponent* c) {
    return f.SetFilterProperty(s, static_cast<TOpenDialog*>(c), accept_empty);
  };
}

template <class T>
TemplateClassRow Row(std::vector<Step> group) {
  // The group is copied into the lambda, so the row keeps its steps after BuildTable returns.
  return {T::StaticClass(), [group](TBaseTemplateFrm& f, const QVIniPlus& s, TComponent* c) {
            bool ok = true;
            // Writing step && ok keeps every step running after a failure. With steps giving true,
            // false, true, all three run and the group answers false.
            for (const Step& step : group) ok = step(f, s, c) && ok;
            return ok;
          }};
}

std::vector<TemplateClassRow> BuildTable() {
  // These Steps are copied into every group that names them, so the rows share the same setters
  // without sharing objects.
  const Step hint = Text("Hint"), help = Text("HelpKeyword"), caption = Text("Caption");
  const Step ctrl_name = Text("CtrlName"), text = Text("Text");
  // Returns a fresh {hint, help} list for each row that has only those two steps.
  auto hint_help = [&] { return std::vector<Step>{hint, help}; };
  // A row with an empty group still matches its class and answers true. Such a component changes
  // nothing, yet it stops the search at that row.
  std::vector<TemplateClassRow> table = {
      /* 1 */ Row<TForm>({Charset(), caption, hint, help, Size()}),
      /* 2 */ Row<TQVMainMenu>({}),
      /* 3 */ Row<TQVPopupMenu>({}),
      /* 4 */ Row<TMenuItem>({caption, hint}),
      /* 5 */ Row<TQVLabel>({Charset(), caption, ParentFont(), hint, help, Size()}),
      /* 6 */ Row<TQVEdit>({Language(), Charset(), hint, help, Size(), text, Ime(), ctrl_name}),
      /* 7 */ Row<TQVMemo>({Language(), Charset(), hint, help, Size(), Ime(), ctrl_name, Items<TQVMemo>("Lines")}),
      /* 8 */ Row<TQVButton>({ParentFont(), Charset(), Size(), caption, hint, help}),
      /* 9 */ Row<TQVCheckBox>({ParentFont(), Charset(), caption, hint, help, Size()}),
      /* 10 */ Row<TQVRadioButton>({ParentFont(), Charset(), caption, hint, help, Size()}),
      /* 11 */ Row<TQVListBox>({Charset(), Ime(), hint, help, Size(), Items<TQVListBox>("Items")}),
      /* 12 */
      Row<TQVComboBox>({Language(), Charset(), hint, help, Size(), Str<TQVComboBox>(), Ime(), ctrl_name,
                        Items<TQVComboBox>("Items")}),
      /* 13 */
      Row<TQVComboBoxEx>({Language(), Charset(), hint, help, Size(), Str<TQVComboBoxEx>(), Ime(), ctrl_name,
                          [](TBaseTemplateFrm& f, const QVIniPlus& s, TComponent* c) {
                            // Item captions come from the "ItemsEx" entries with the ".Caption"
                            // ending, where the list view row passes "Columns" with an empty
                            // ending.
                            return f.SetItemCaptions(s, c, "ItemsEx", ".Caption",
                                                     static_cast<TQVComboBoxEx*>(c)->ItemsEx());
                          }}),
      /* 14 */ Row<TQVLabeledEdit>({Language(), Charset(), hint, help, Size(), text, Ime(), ctrl_name}),
      /* 15 */ Row<TQVScrollBar>(hint_help()),
      /* 16 */ Row<TQVGroupBox>({Charset(), hint, Size(), help, caption, ParentFont()}),
      /* 17 */ Row<TQVRadioGroup>({Charset(), hint, Size(), help, caption, ParentFont(), Items<TQVRadioGroup>("Items")}),
      /* 18 */ Row<TQVPanel>({Charset(), hint, Size(), help, caption, ParentFont()}),
      /* 19 */ Row<TQVActionList>({}),
      /* 20 */ Row<TAction>({}),
      /* 21 */ Row<TQVTitle>({Charset(), caption}),
      /* 22 */ Row<TQVBitBtn>({Charset(), hint, help, caption, ParentFont(), Size()}),
      /* 23 */ Row<TQVSpeedButton>({Charset(), hint, help, caption, ParentFont(), Size()}),
      /* 24 */ Row<TQVStringGrid>({Charset(), hint, help, Size()}),
      /* 25 */ Row<TQVDrawGrid>({Charset(), hint, help, Size()}),
      /* 26 */ Row<TQVImage>(hint_help()),
      /* 27 */ Row<TQVShape>(hint_help()),
      /* 28 */ Row<TQVBevel>(hint_help()),
      /* 29 */ Row<TQVScrollBox>({Charset(), hint, help, Size()}),
      /* 30 */ Row<TQVCheckListBox>({Charset(), hint, help, Ime(), Size(), Items<TQVCheckListBox>("Items")}),
      /* 31 */ Row<TQVStaticText>({Charset(), hint, help, caption, ParentFont(), Size()}),
      /* 32 */ Row<TQVControlBar>(hint_help()),
      /* 33 */ Row<TQVPaintBox>(hint_help()),
      /* 34 */ Row<TQVSplitter>(hint_help()),
      /* 35 */
      Row<TChart>({[](TBaseTemplateFrm& f, const QVIniPlus& s, TComponent* c) {
        // The chart's whole group is SetChartStrings, which handles its own axes, fonts and texts
        // and joins their results.
        return f.SetChartStrings(s, static_cast<TChart*>(c));
      }}),
      /* 36 */
      Row<TChartSeries>({[](TBaseTemplateFrm& f, const QVIniPlus& s, TComponent* c) {
        return f.SetChartSeriesStrings(s, static_cast<TChartSeries*>(c));
      }}),
      /* 37 */ Row<TQVTabControl>({Charset(), hint, help, Size()}),
      /* 38 */ Row<TQVPageControl>({Charset(), hint, help, Size()}),
      /* 39 */
      Row<TQVRichEdit>({Language(), Charset(), hint, help, Ime(), Size(), ctrl_name, Items<TQVRichEdit>("Lines")}),
      /* 40 */ Row<TQVTrackBar>(hint_help()),
      /* 41 */ Row<TQVProgressBar>(hint_help()),
      /* 42 */ Row<TQVUpDown>(hint_help()),
      /* 43 */ Row<TQVDateTimePicker>({Charset(), hint, help, Ime(), Size()}),
      /* 44 */ Row<TQVMonthCalendar>({Charset(), hint, help, Ime(), Size()}),
      /* 45 */ Row<TQVTreeView>({hint, help, Size()}),
      /* 46 */
      Row<TQVListView>({Language(), Charset(), hint, help, Size(),
                        [](TBaseTemplateFrm& f, const QVIniPlus& s, TComponent* c) {
                          return f.SetItemCaptions(s, c, "Columns", "", static_cast<TQVListView*>(c)->Columns());
                        }}),
      /* 47 */ Row<TQVPageScroller>({Charset(), hint, help, Size()}),
      /* 48 */ Row<TQVStatusBar>({Charset(), hint, help, Text("SimpleText"), Size()}),
      /* 49 */ Row<TQVToolBar>({Charset(), hint, help, caption, ParentFont(), Size()}),
      /* 50 */ Row<TToolButton>({caption, hint}),
      /* 51 */ Row<TTabSheet>({Charset(), hint, help, caption, ParentFont(), Size()}),
      /* 52 */ Row<TQVOpenDialog>({Text("Title"), Filter(false)}),
      /* 53 */ Row<TQVSaveDialog>({Text("Title"), Filter(false)}),
      /* 54 */ Row<TQVOpenPictureDialog>({Text("Title"), Filter(true)}),
      /* 55 */ Row<TQVSavePictureDialog>({Text("Title"), Filter(true)}),
      // A list edit names itself in its own check's message as an edit does:
      // its CtrlName too is the language's.
      /* 56 */ Row<TQVListEdit>({Language(), Charset(), hint, help, Ime(), Size(), text, ctrl_name}),
  };
  return table;
}

}  // namespace

const std::vector<TemplateClassRow>& TemplateClassTable() {
  // Built on the first call and kept for the life of the program. A function-local static is
  // initialised once, even when first called from several threads at once.
  static const std::vector<TemplateClassRow> table = BuildTable();
  return table;
}

bool TBaseTemplateFrm::SetComponetsStrings(const QVIniPlus& strings, TComponent* component) {
  bool result = true;
  for (const TemplateClassRow& row : TemplateClassTable()) {
    // InheritsFrom also matches derived classes, so the first row for a base class claims its
    // descendants. A component that no row matches keeps result true.
    if (component->InheritsFrom(row.Class)) {
      result = row.Group(*this, strings, component);
      break;
    }
  }
  // A frame's components read the frame's own template, which lives while
  // they are walked (and goes with an exception too).
  QVIniPlus frame_strings;
  // A frame's children take the template BuildTemplate gives for the frame; the frame itself was
  // already set from the outer strings above.
  const bool is_frame = component->InheritsFrom(TFrame::StaticClass());
  if (is_frame) frame_strings = BuildTemplate(component);
  const QVIniPlus& inner = is_frame ? frame_strings : strings;
  // ComponentCount is read at every step. Each child's result joins through && result after the
  // call, so one failure never stops the walk.
  for (int i = 0; i < component->ComponentCount(); ++i)
    result = SetComponetsStrings(inner, component->Components(i)) && result;
  return result;
}
