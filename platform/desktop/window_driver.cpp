#include "platform/desktop/window_driver.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <vector>

#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_picture.h"
#include "platform/process_state.h"
#include "platform/qvctl/qv_combo_box_ex.h"
#include "platform/qvctl/qv_controls.h"
#include "platform/qvctl/qv_list_edit.h"
#include "platform/text/ascii_case.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/list_view.h"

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

// Every component named `name` below `root`: those it owns, at any depth,
// and those of the controls it holds — a form docked into a panel is held
// there, not owned, and its controls are the form's own.
void Collect(const TComponent& root, const std::string& name, std::vector<TComponent*>& found,
             std::set<const TComponent*>& seen) {
  if (!seen.insert(&root).second) return;
  auto visit = [&](TComponent* c) {
    // A component found is seen before it is visited again.
    if (!seen.count(c) && kst::text::SameAsciiText(c->Name(), name)) found.push_back(c);
    Collect(*c, name, found, seen);
  };
  for (int i = 0; i < root.ComponentCount(); ++i) visit(root.Components(i));
  if (auto* win = dynamic_cast<const TWinControl*>(&root))
    for (int i = 0; i < win->ControlCount(); ++i) visit(win->Controls(i));
}

std::vector<TComponent*> FindAll(const TComponent& root, const std::string& name) {
  std::vector<TComponent*> found;
  std::set<const TComponent*> seen;
  Collect(root, name, found, seen);
  return found;
}

// The names from the window down to the component, through its parents (or
// its owners, for a component that is no control), dot-joined: the name
// that reaches it whatever else shares its own.
std::string QualifiedName(const TComponent& component, const TComponent& window) {
  std::string path = component.Name();
  auto up = [](const TComponent* c) -> const TComponent* {
    if (auto* control = dynamic_cast<const TControl*>(c); control && control->Parent()) return control->Parent();
    return c->Owner();
  };
  for (const TComponent* c = up(&component); c != nullptr && c != &window; c = up(c))
    if (!c->Name().empty()) path = c->Name() + "." + path;
  return path;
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

}  // namespace

std::optional<long long> WholeNumber(std::string_view text) {
  long long n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || text[0] == '-' || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

TComponent& WindowDriver::Find(const std::string& name) const {
  if (ended_) Refuse("the window " + form_.ClassName() + " is closed");
  // "panelRemit.redReceiverNameAddr": each part is looked for below the one
  // before it.
  const TComponent* within = &form_;
  TComponent* found = nullptr;
  for (size_t start = 0; start <= name.size();) {
    const size_t dot = std::min(name.find('.', start), name.size());
    const std::string part = name.substr(start, dot - start);
    std::vector<TComponent*> candidates = FindAll(*within, part);
    if (candidates.empty()) Refuse("the window " + form_.ClassName() + " has no " + name);
    // The name alone reaches the one whose qualified name it is (the
    // window's own status bar, not that of a form docked in a panel); the
    // others go by theirs.
    if (candidates.size() > 1) {
      std::vector<TComponent*> own;
      for (TComponent* c : candidates)
        if (QualifiedName(*c, *within) == c->Name()) own.push_back(c);
      if (own.size() == 1) candidates = own;
    }
    if (candidates.size() > 1) {
      std::string names;
      for (const TComponent* c : candidates) names += (names.empty() ? "" : ", ") + QualifiedName(*c, form_);
      Refuse("the window " + form_.ClassName() + " has more than one " + part + ": " + names);
    }
    found = candidates[0];
    within = found;
    start = dot + 1;
  }
  return *found;
}

template <class Action>
void WindowDriver::Act(Action action, TComponent* sender, const std::string& event) {
  // What the window's handlers let out is the application's, as in the home
  // platform's message loop.
  Application->RunHandler(action, sender, event);
  if (form_.ModalResult != mrNone) form_.CloseModal();
  ended_ = form_.ModalResult != mrNone;
}

std::string WindowDriver::Type(const std::string& name, const std::string& text) {
  TComponent& c = Find(name);
  CheckReachable(c);
  auto* win = dynamic_cast<TWinControl*>(&c);
  if (win == nullptr || !win->CanFocus()) Refuse("cannot type into " + name);
  if (auto* edit = dynamic_cast<TCustomEdit*>(&c)) {
    if (edit->ReadOnly) Refuse("cannot type into " + name + ": it is read-only");
    // A user sees at once that the field stopped taking keys; a script
    // would not, and the window would go on with a value nobody typed.
    const std::string kept = edit->KeptOfTyped(text);
    Act(
        [&] {
          win->SetFocus();
          edit->UserType(text);
        },
        &c, "OnChange");
    if (kept.size() == text.size()) return "";
    // The limit counts bytes: a Chinese character takes two of them.
    const bool double_byte =
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return name + " takes at most " + std::to_string(edit->MaxLength) +
           (double_byte ? " bytes, two for each Chinese character" : " characters") + ": it took only \"" + kept + "\"";
  }
  if (auto* combo = dynamic_cast<TCustomComboBox*>(&c)) {
    Act(
        [&] {
          win->SetFocus();
          combo->UserType(text);
        },
        &c, "OnChange");
    return "";
  }
  auto& picker = As<TDateTimePicker>(c, "type into");
  Act(
      [&] {
        win->SetFocus();
        picker.UserPick(text);
      },
      &c, "OnChange");
  return "";
}

void WindowDriver::Choose(const std::string& name, const std::string& item) {
  TComponent& c = Find(name);
  CheckReachable(c);
  if (auto* combo = dynamic_cast<TCustomComboBox*>(&c)) {
    int i = ItemIndex(item, combo->Items()->Count(), [&](int n) { return combo->Items()->Strings(n); });
    if (i < 0) Refuse(name + " has no item " + item);
    return Act(
        [&] {
          if (combo->CanFocus()) combo->SetFocus();
          combo->UserSelect(i);
        },
        &c, "OnChange");
  }
  if (auto* group = dynamic_cast<TRadioGroup*>(&c)) {
    int i = ItemIndex(item, group->Items()->Count(), [&](int n) { return group->Items()->Strings(n); });
    if (i < 0) Refuse(name + " has no item " + item);
    return Act([&] { group->UserSelect(i); }, &c, "OnClick");
  }
  if (auto* pages = dynamic_cast<TPageControl*>(&c)) {
    int i = ItemIndex(item, pages->PageCount(), [&](int n) {
      return pages->Pages(n)->Caption().empty() ? pages->Pages(n)->Name() : pages->Pages(n)->Caption();
    });
    if (i < 0 || !pages->Pages(i)->TabVisible) Refuse(name + " has no tab " + item);
    return Act([&] { pages->UserSelectPage(i); }, &c, "OnChange");
  }
  auto& list = As<TQVListEdit>(c, "choose in");
  int i = ItemIndex(item, list.RowCount(), [&](int n) { return list.Row(n).empty() ? "" : list.Row(n)[0]; });
  if (i < 0) Refuse(name + " has no row " + item);
  Act([&] { list.UserPickRow(i); }, &c, "OnRowSelect");
}

void WindowDriver::Tick(const std::string& name, bool on) {
  TComponent& c = Find(name);
  CheckReachable(c);
  if (auto* box = dynamic_cast<TCheckBox*>(&c)) {
    if (box->Checked() != on)
      Act(
          [&] {
            if (box->CanFocus()) box->SetFocus();
            box->UserClick();
          },
          &c, "OnClick");
    return;
  }
  auto& radio = As<TRadioButton>(c, "tick");
  if (!on) Refuse("a radio button is cleared by ticking another: " + name);
  if (!radio.Checked())
    Act(
        [&] {
          if (radio.CanFocus()) radio.SetFocus();
          radio.UserClick();
        },
        &c, "OnClick");
}

void WindowDriver::SelectRows(const std::string& name, const std::vector<int>& rows) {
  TComponent& c = Find(name);
  CheckReachable(c);
  auto& view = As<TListView>(c, "select rows of");
  const int count = view.Items()->Count();
  for (int row : rows) {
    if (row < count) continue;
    Refuse(name + " has no row " + std::to_string(row) + ": " +
           (count == 0   ? std::string("it has no rows")
            : count == 1 ? std::string("it has 1 row, row 0")
                         : "it has " + std::to_string(count) + " rows, 0 to " + std::to_string(count - 1)));
  }
  Act(
      [&] {
        if (view.CanFocus()) view.SetFocus();
        view.UserSelectRows(rows);
      },
      &c, "OnSelectItem");
}

void WindowDriver::Click(const std::string& name) {
  TComponent& c = Find(name);
  if (auto* item = dynamic_cast<TMenuItem*>(&c)) {
    if (!item->Enabled || !item->Visible) Refuse(name + " is hidden or disabled");
    return Act([&] { item->UserClick(); }, &c, "OnClick");
  }
  CheckReachable(c);
  auto& control = As<TControl>(c, "click");
  Act(
      [&] {
        if (auto* win = dynamic_cast<TWinControl*>(&control); win && win->TabStop && win->CanFocus()) win->SetFocus();
        control.UserClick();
      },
      &c, "OnClick");
}

void WindowDriver::DoubleClick(const std::string& name) {
  TComponent& c = Find(name);
  CheckReachable(c);
  auto& control = As<TControl>(c, "double-click");
  Act(
      [&] {
        if (auto* win = dynamic_cast<TWinControl*>(&control); win && win->CanFocus()) win->SetFocus();
        control.UserDoubleClick();
      },
      &c, "OnDblClick");
}

void WindowDriver::Key(char key) {
  if (ended_) Refuse("the window " + form_.ClassName() + " is closed");
  Act([&] { form_.PressKey(key); }, &form_, "OnKeyPress");
}

void WindowDriver::Tab() {
  if (ended_) Refuse("the window " + form_.ClassName() + " is closed");
  Act([&] { form_.SelectNext(form_.ActiveControl(), true, true); }, &form_, "Tab");
}

void WindowDriver::AnswerBox(int result, AnsweredBy by) {
  PushAnswer(BoxAnswer{result}, AnswerOrigin{by, &form_, form_.ClassName()});
}

void WindowDriver::AdvanceClock(long long milliseconds) {
  if (ended_) Refuse("the window " + form_.ClassName() + " is closed");
  if (const std::int64_t most = kst::clock::MostAdvance(); milliseconds > most) {
    const std::string why = kst::clock::WhyLatest();
    Refuse("it takes the clock past the latest time it may show" + (why.empty() ? "" : " (" + why + ")") +
           ": it may advance at most " + std::to_string(most) + " ms now");
  }
  Act([&] { kst::clock::Advance(milliseconds); }, nullptr, "a timer");
}

std::string WindowDriver::Read(const std::string& name) const { return ShownValue(Find(name)); }

void WindowDriver::Close() {
  if (ended_) Refuse("the window " + form_.ClassName() + " is closed");
  Act([&] { form_.Close(); }, &form_, "OnClose");
}

void SetWindowScript(const std::string& class_name, WindowScript script) {
  if (script) {
    Scripts().scripts[class_name] = std::move(script);
  } else {
    Scripts().scripts.erase(class_name);
  }
}

void SetInteractiveWindowDriver(WindowScript driver) { Scripts().interactive = std::move(driver); }

void RunModalLoop(TCustomForm& form) {
  RecordWindow({form.ClassName(), form.Name(), WindowPicture(form)});
  WindowOpened(&form);
  struct Leave {
    const void* window;
    ~Leave() { WindowClosed(window); }
  } leave{&form};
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
  // Nothing drives the window further: a user who walks away from it has
  // decided nothing, so nothing it asks on the way out is agreed to.
  if (form.ModalResult == mrNone) {
    ClosingAsCancelled cancelling;
    form.CloseAsCancelled();
  }
  DropAnswersOf(&form);
}

namespace {
const bool installed = (vcl::InstallModalLoop(&RunModalLoop), true);
}  // namespace

}  // namespace kst::desktop
