#include "platform/desktop/window_driver.h"

#include <charconv>
#include <cstdlib>
#include <exception>
#include <map>
#include <sstream>
#include <string_view>

#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/process_state.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_list_edit.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/memo.h"
#include "platform/win32/message_box.h"

namespace kst::desktop {
namespace {

struct State {
  std::map<std::string, WindowScript> scripts;
  WindowScript interactive;
};

State& Scripts() {
  static State state;
  return state;
}

const bool registered = RegisterReset("desktop windows", [] { Scripts() = State{}; });

[[noreturn]] void Refuse(const std::string& what) { throw EInvalidOperation(what); }

TComponent* FindIn(const TComponent& owner, const std::string& name) {
  if (TComponent* found = owner.FindComponent(name)) return found;
  for (int i = 0; i < owner.ComponentCount(); ++i)
    if (TComponent* found = FindIn(*owner.Components(i), name)) return found;
  return nullptr;
}

template <class T>
T& As(TComponent& component, const char* action) {
  if (auto* wanted = dynamic_cast<T*>(&component)) return *wanted;
  Refuse(std::string("cannot ") + action + " " + component.Name() + " (" + component.ClassName() + ")");
}

// A user reaches a control only when it and its parents are shown and
// enabled.
void CheckReachable(const TComponent& component) {
  for (auto* c = dynamic_cast<const TControl*>(&component); c != nullptr; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) Refuse(component.Name() + " is hidden or disabled");
}

// The text as a whole decimal number of no sign; nothing for any other text.
std::optional<long long> WholeNumber(std::string_view text) {
  long long n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || text[0] == '-' || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// The rows of a "select" value: whole numbers joined by ",".
std::optional<std::vector<int>> RowList(const std::string& value) {
  std::vector<int> rows;
  std::istringstream list(value);
  for (std::string row; std::getline(list, row, ',');) {
    const auto n = WholeNumber(row);
    if (!n || *n > 0x7FFFFFFF) return std::nullopt;
    rows.push_back(static_cast<int>(*n));
  }
  if (rows.empty() || value.back() == ',') return std::nullopt;
  return rows;
}

// "#n" or a text among count items; -1 when none fits.
int ItemIndex(const std::string& item, int count, const std::function<std::string(int)>& text) {
  if (item.size() > 1 && item[0] == '#') {
    const auto n = WholeNumber(std::string_view(item).substr(1));
    return n && *n < count ? static_cast<int>(*n) : -1;
  }
  for (int i = 0; i < count; ++i)
    if (text(i) == item) return i;
  return -1;
}

std::string Cells(const TListItem& item) {
  std::string row = item.Caption;
  for (int i = 0; i < item.SubItems()->Count(); ++i) row += "|" + item.SubItems()->Strings(i);
  return row;
}

std::string ValueOf(const TComponent& c) {
  if (auto* box = dynamic_cast<const TCheckBox*>(&c)) return box->Checked() ? "1" : "0";
  if (auto* radio = dynamic_cast<const TRadioButton*>(&c)) return radio->Checked() ? "1" : "0";
  if (auto* bar = dynamic_cast<const TCustomStatusBar*>(&c)) return bar->SimpleText();
  if (auto* picker = dynamic_cast<const TDateTimePicker*>(&c)) return picker->Date;
  if (auto* group = dynamic_cast<const TRadioGroup*>(&c))
    return group->ItemIndex() < 0 ? "" : group->Items()->Strings(group->ItemIndex());
  if (auto* view = dynamic_cast<const TListView*>(&c)) {
    std::string rows;
    for (int i = 0; i < view->Items()->Count(); ++i) rows += (i ? "\n" : "") + Cells(*view->Items()->Item(i));
    return rows;
  }
  if (auto* item = dynamic_cast<const TMenuItem*>(&c)) return item->Caption();
  if (auto* control = dynamic_cast<const TControl*>(&c)) return control->Text();
  return "";
}

void Picture(const TControl& control, int depth, std::ostringstream& out) {
  std::ostringstream rows;  // a list view's, under its line
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << control.ClassName() << " " << control.Name();
  if (dynamic_cast<const TCheckBox*>(&control) || dynamic_cast<const TRadioButton*>(&control)) {
    out << " [" << (ValueOf(control) == "1" ? "x" : " ") << "] " << control.Caption();
  } else if (auto* button = dynamic_cast<const TButton*>(&control)) {
    out << " <" << button->Caption() << ">";
  } else if (auto* combo = dynamic_cast<const TCustomComboBox*>(&control)) {
    out << " [" << combo->Text() << "] {";
    for (int i = 0; i < combo->Items()->Count(); ++i) out << (i ? " | " : "") << combo->Items()->Strings(i);
    out << "}";
  } else if (auto* view = dynamic_cast<const TListView*>(&control)) {
    out << " columns:";
    for (int i = 0; i < view->Columns()->Count(); ++i) out << (i ? " | " : " ") << view->Columns()->GetItem(i)->Caption();
    for (int i = 0; i < view->Items()->Count(); ++i) {
      const TListItem* item = view->Items()->Item(i);
      rows << std::string(static_cast<size_t>(depth) * 2 + 2, ' ') << (item->Selected() ? "> " : "  ") << Cells(*item)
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
  if (auto* win = dynamic_cast<const TWinControl*>(&control); win && win->Focused()) out << " (focused)";
  out << "\n" << rows.str();
  if (auto* win = dynamic_cast<const TWinControl*>(&control))
    for (int i = 0; i < win->ControlCount(); ++i) Picture(*win->Controls(i), depth + 1, out);
}

}  // namespace

TComponent& WindowDriver::Find(const std::string& name) const {
  if (ended_) Refuse("the window " + form_.ClassName() + " is closed");
  TComponent* found = FindIn(form_, name);
  if (found == nullptr) Refuse("the window " + form_.ClassName() + " has no " + name);
  return *found;
}

template <class Action>
void WindowDriver::Act(Action action) {
  // What the window's handlers let out is the application's, as in the home
  // platform's message loop.
  Application->RunHandler(action, "a window event");
  if (form_.ModalResult != mrNone) form_.CloseModal();
  ended_ = form_.ModalResult != mrNone;
}

void WindowDriver::Type(const std::string& name, const std::string& text) {
  TComponent& c = Find(name);
  CheckReachable(c);
  auto* win = dynamic_cast<TWinControl*>(&c);
  if (win == nullptr || !win->CanFocus()) Refuse("cannot type into " + name);
  if (auto* edit = dynamic_cast<TCustomEdit*>(&c)) return Act([&] {
      win->SetFocus();
      edit->UserType(text);
    });
  if (auto* combo = dynamic_cast<TCustomComboBox*>(&c)) return Act([&] {
      win->SetFocus();
      combo->UserType(text);
    });
  auto& picker = As<TDateTimePicker>(c, "type into");
  Act([&] {
    win->SetFocus();
    picker.UserPick(text);
  });
}

void WindowDriver::Choose(const std::string& name, const std::string& item) {
  TComponent& c = Find(name);
  CheckReachable(c);
  if (auto* combo = dynamic_cast<TCustomComboBox*>(&c)) {
    int i = ItemIndex(item, combo->Items()->Count(), [&](int n) { return combo->Items()->Strings(n); });
    if (i < 0) Refuse(name + " has no item " + item);
    return Act([&] {
      if (combo->CanFocus()) combo->SetFocus();
      combo->UserSelect(i);
    });
  }
  if (auto* group = dynamic_cast<TRadioGroup*>(&c)) {
    int i = ItemIndex(item, group->Items()->Count(), [&](int n) { return group->Items()->Strings(n); });
    if (i < 0) Refuse(name + " has no item " + item);
    return Act([&] { group->UserSelect(i); });
  }
  if (auto* pages = dynamic_cast<TPageControl*>(&c)) {
    int i = ItemIndex(item, pages->PageCount(), [&](int n) {
      return pages->Pages(n)->Caption().empty() ? pages->Pages(n)->Name() : pages->Pages(n)->Caption();
    });
    if (i < 0 || !pages->Pages(i)->TabVisible) Refuse(name + " has no tab " + item);
    return Act([&] { pages->UserSelectPage(i); });
  }
  auto& list = As<TQVListEdit>(c, "choose in");
  int i = ItemIndex(item, list.RowCount(), [&](int n) { return list.Row(n).empty() ? "" : list.Row(n)[0]; });
  if (i < 0) Refuse(name + " has no row " + item);
  Act([&] { list.UserPickRow(i); });
}

void WindowDriver::Tick(const std::string& name, bool on) {
  TComponent& c = Find(name);
  CheckReachable(c);
  if (auto* box = dynamic_cast<TCheckBox*>(&c)) {
    if (box->Checked() != on) Act([&] {
        if (box->CanFocus()) box->SetFocus();
        box->UserClick();
      });
    return;
  }
  auto& radio = As<TRadioButton>(c, "tick");
  if (!on) Refuse("a radio button is cleared by ticking another: " + name);
  if (!radio.Checked()) Act([&] {
      if (radio.CanFocus()) radio.SetFocus();
      radio.UserClick();
    });
}

void WindowDriver::SelectRows(const std::string& name, const std::vector<int>& rows) {
  TComponent& c = Find(name);
  CheckReachable(c);
  auto& view = As<TListView>(c, "select rows of");
  Act([&] {
    if (view.CanFocus()) view.SetFocus();
    view.UserSelectRows(rows);
  });
}

void WindowDriver::Click(const std::string& name) {
  TComponent& c = Find(name);
  if (auto* item = dynamic_cast<TMenuItem*>(&c)) {
    if (!item->Enabled || !item->Visible) Refuse(name + " is hidden or disabled");
    return Act([&] { item->UserClick(); });
  }
  CheckReachable(c);
  auto& control = As<TControl>(c, "click");
  Act([&] {
    if (auto* win = dynamic_cast<TWinControl*>(&control); win && win->TabStop && win->CanFocus()) win->SetFocus();
    control.UserClick();
  });
}

void WindowDriver::Key(char key) {
  if (ended_) Refuse("the window " + form_.ClassName() + " is closed");
  Act([&] { form_.PressKey(key); });
}

void WindowDriver::AnswerBox(int result) { kst::desktop::AnswerBox(result); }

void WindowDriver::AdvanceClock(long long milliseconds) {
  if (ended_) Refuse("the window " + form_.ClassName() + " is closed");
  Act([&] { kst::clock::Advance(milliseconds); });
}

std::string WindowDriver::Read(const std::string& name) const { return ValueOf(Find(name)); }

void WindowDriver::Close() {
  if (ended_) Refuse("the window " + form_.ClassName() + " is closed");
  Act([&] { form_.Close(); });
}

void SetWindowScript(const std::string& class_name, WindowScript script) {
  if (script) {
    Scripts().scripts[class_name] = std::move(script);
  } else {
    Scripts().scripts.erase(class_name);
  }
}

void SetInteractiveWindowDriver(WindowScript driver) { Scripts().interactive = std::move(driver); }

std::optional<WindowStep> ParseWindowStep(const std::string& line, std::string* error) {
  std::istringstream in(line);
  WindowStep step;
  in >> step.action;
  auto rest = [&] {
    std::string value;
    std::getline(in, value);
    const size_t first = value.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : value.substr(first);
  };
  static const std::map<std::string, int> kArguments = {
      {"type", 2}, {"choose", 2}, {"tick", 1}, {"select", 2}, {"click", 1}, {"key", 0},
      {"answer", 0}, {"advance", 0}, {"read", 1}, {"picture", -1}, {"close", -1}};
  auto known = kArguments.find(step.action);
  if (known == kArguments.end()) {
    *error = "unknown action \"" + step.action + "\"";
    return std::nullopt;
  }
  if (known->second >= 1) in >> step.control;
  if (known->second != -1) step.value = rest();
  const bool needs_control = known->second >= 1;
  const bool needs_value = known->second == 0 || step.action == "choose" || step.action == "select";
  if ((needs_control && step.control.empty()) || (needs_value && step.value.empty())) {
    *error = step.action + " needs " + (needs_control ? "a control" : "a value") + (needs_value ? " and a value" : "");
    return std::nullopt;
  }
  if (step.action == "answer" && ButtonId(step.value) == 0) {
    *error = "no box button \"" + step.value + "\"";
    return std::nullopt;
  }
  if (step.action == "advance" && !WholeNumber(step.value)) {
    *error = "advance takes milliseconds, not \"" + step.value + "\"";
    return std::nullopt;
  }
  if (step.action == "select" && !RowList(step.value)) {
    *error = "select takes row numbers joined by \",\", not \"" + step.value + "\"";
    return std::nullopt;
  }
  if (step.action == "key" && step.value != "enter" && step.value != "esc" && step.value.size() != 1) {
    *error = "key takes enter, esc or one character, not \"" + step.value + "\"";
    return std::nullopt;
  }
  return step;
}

std::string Perform(WindowDriver& driver, const WindowStep& step) {
  const std::string& a = step.action;
  if (a == "type") driver.Type(step.control, step.value);
  if (a == "choose") driver.Choose(step.control, step.value);
  if (a == "tick") driver.Tick(step.control, step.value != "off");
  if (a == "click") driver.Click(step.control);
  if (a == "close") driver.Close();
  if (a == "answer") driver.AnswerBox(ButtonId(step.value));
  if (a == "advance") driver.AdvanceClock(WholeNumber(step.value).value_or(0));
  if (a == "key") driver.Key(step.value == "enter" ? '\r' : step.value == "esc" ? '\x1b' : step.value[0]);
  if (a == "select") driver.SelectRows(step.control, RowList(step.value).value_or(std::vector<int>{}));
  if (a == "picture") return WindowPicture(driver.Form());
  return a == "read" ? driver.Read(step.control) : "";
}

WindowScript StepScript(std::vector<WindowStep> steps, std::vector<std::string>* errors, StepOutput output) {
  return [steps = std::move(steps), errors, output](WindowDriver& driver) {
    for (const WindowStep& step : steps) {
      if (driver.Ended()) return;
      try {
        const std::string text = Perform(driver, step);
        if (output && (step.action == "read" || step.action == "picture")) output(driver, step, text);
      } catch (const std::exception& e) {
        if (errors) errors->push_back(driver.Form().ClassName() + ": " + step.action + " " + step.control + ": " + e.what());
        return;
      }
    }
  };
}

std::string WindowPicture(const TCustomForm& form) {
  std::ostringstream out;
  out << form.ClassName() << " " << form.Name() << " \"" << form.Caption() << "\"\n";
  for (int i = 0; i < form.ControlCount(); ++i) Picture(*form.Controls(i), 1, out);
  return out.str();
}

void RunModalLoop(TCustomForm& form) {
  RecordWindow({form.ClassName(), form.Name(), WindowPicture(form)});
  WindowDriver driver(form);
  // Copies: a script may register scripts (or open windows) itself.
  auto script = Scripts().scripts.find(form.ClassName());
  if (script != Scripts().scripts.end()) {
    WindowScript run = script->second;
    run(driver);
  }
  if (!driver.Ended() && form.ModalResult == mrNone && Scripts().interactive) {
    WindowScript run = Scripts().interactive;
    run(driver);
  }
}

namespace {
const bool installed = (vcl::InstallModalLoop(&RunModalLoop), true);
}  // namespace

}  // namespace kst::desktop
