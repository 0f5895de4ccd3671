#include "platform/desktop/window_picture.h"

#include <sstream>

#include "platform/browser/cpp_web_browser.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/memo.h"

namespace kst::desktop {
namespace {

std::string Cells(const TListItem& item) {
  std::string row = item.Caption;
  for (int i = 0; i < item.SubItems()->Count(); ++i) row += "|" + item.SubItems()->Strings(i);
  return row;
}

// A picture's line as written, each line break of a value in it (LF, CR
// LF or CR) followed by `indent`: no text a window holds can begin a line
// of its own, which a reader would take for the picture's or the shell's.
std::string Continued(const std::string& line, std::size_t indent) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c != '\n' && c != '\r') {
      out += c;
      continue;
    }
    if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n') ++i;
    out += '\n';
    out.append(indent, ' ');
  }
  return out;
}

}  // namespace

std::string ShownValue(const TComponent& c) {
  if (auto* box = dynamic_cast<const TCheckBox*>(&c)) return box->Checked() ? "1" : "0";
  if (auto* radio = dynamic_cast<const TRadioButton*>(&c)) return radio->Checked() ? "1" : "0";
  if (auto* bar = dynamic_cast<const TCustomStatusBar*>(&c)) return bar->SimpleText();
  if (auto* picker = dynamic_cast<const TDateTimePicker*>(&c)) return picker->Date;
  if (auto* group = dynamic_cast<const TRadioGroup*>(&c))
    return group->ItemIndex() < 0 ? "" : group->Items()->Strings(group->ItemIndex());
  if (auto* view = dynamic_cast<const TListView*>(&c)) {
    // A row a line; a cell's later lines indented, as the picture shows
    // them, so no cell reads as a row of its own.
    std::string rows;
    for (int i = 0; i < view->Items()->Count(); ++i) {
      if (i) rows += '\n';
      rows += Continued(Cells(*view->Items()->Item(i)), 2);
    }
    return rows;
  }
  if (auto* item = dynamic_cast<const TMenuItem*>(&c)) return item->Caption();
  if (auto* browser = dynamic_cast<const TCppWebBrowser*>(&c))
    return browser->Document() ? browser->Document()->Text() : "";
  if (auto* control = dynamic_cast<const TControl*>(&c)) return control->Text();
  return "";
}

namespace {

void Picture(const TControl& control, int depth, std::ostringstream& whole) {
  std::ostringstream rows;  // a list view's, under its line
  std::ostringstream out;   // the control's line
  const std::size_t indent = static_cast<size_t>(depth) * 2;
  out << std::string(indent, ' ') << control.ClassName() << " " << control.Name();
  if (dynamic_cast<const TCheckBox*>(&control) || dynamic_cast<const TRadioButton*>(&control)) {
    out << " [" << (ShownValue(control) == "1" ? "x" : " ") << "] " << control.Caption();
  } else if (auto* button = dynamic_cast<const TButton*>(&control)) {
    out << " <" << button->Caption() << ">";
  } else if (auto* combo = dynamic_cast<const TCustomComboBox*>(&control)) {
    out << " [" << combo->Text() << "] {";
    for (int i = 0; i < combo->Items()->Count(); ++i) out << (i ? " | " : "") << combo->Items()->Strings(i);
    out << "}";
  } else if (auto* view = dynamic_cast<const TListView*>(&control)) {
    out << " columns:";
    for (int i = 0; i < view->Columns()->Count(); ++i)
      out << (i ? " | " : " ") << view->Columns()->GetItem(i)->Caption();
    for (int i = 0; i < view->Items()->Count(); ++i) {
      const TListItem* item = view->Items()->Item(i);
      rows << std::string(indent + 2, ' ') << (item->Selected() ? "> " : "  ") << Continued(Cells(*item), indent + 6)
           << "\n";
    }
  } else if (dynamic_cast<const TCustomEdit*>(&control)) {
    out << " [" << control.Text() << "]";
  } else if (auto* bar = dynamic_cast<const TCustomStatusBar*>(&control)) {
    out << " \"" << bar->SimpleText() << "\"";
  } else if (auto* group = dynamic_cast<const TRadioGroup*>(&control)) {
    out << " \"" << control.Caption() << "\" {";
    for (int i = 0; i < group->Items()->Count(); ++i)
      out << (i ? " | " : "") << (i == group->ItemIndex() ? "(o) " : "( ) ") << group->Items()->Strings(i);
    out << "}";
  } else if (!control.Caption().empty()) {
    out << " \"" << control.Caption() << "\"";
  }
  if (!control.Visible()) out << " (hidden)";
  if (!control.Enabled()) out << " (disabled)";
  // A field shown but taking no keys looks like any other in a picture.
  if (auto* edit = dynamic_cast<const TCustomEdit*>(&control); edit && edit->ReadOnly) out << " (read-only)";
  if (auto* win = dynamic_cast<const TWinControl*>(&control); win && win->Focused()) out << " (focused)";
  whole << Continued(out.str(), indent + 4) << "\n" << rows.str();
  if (auto* win = dynamic_cast<const TWinControl*>(&control))
    for (int i = 0; i < win->ControlCount(); ++i) Picture(*win->Controls(i), depth + 1, whole);
}

}  // namespace

std::string WindowPicture(const TCustomForm& form) {
  std::ostringstream out;
  out << Continued(form.ClassName() + " " + form.Name() + " \"" + form.Caption() + "\"", 4) << "\n";
  for (int i = 0; i < form.ControlCount(); ++i) Picture(*form.Controls(i), 1, out);
  return out.str();
}

}  // namespace kst::desktop
