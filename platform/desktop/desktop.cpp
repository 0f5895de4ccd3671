#include "platform/desktop/desktop.h"

#include <algorithm>
#include <deque>
#include <type_traits>
#include <utility>

#include "platform/process_state.h"
#include "platform/win32/message_box.h"

namespace kst::desktop {
namespace {

struct State {
  std::vector<Shown> record;
  std::deque<Answer> script;
  std::size_t taken = 0;  // answers taken from the front of the queue
  bool stopped = false;
  InteractiveAnswerer answerer;
  RefusalListener refused;
  std::function<void()> before_shown;
};

State& Desktop() {
  static State state;
  return state;
}

const bool registered = RegisterReset("desktop", [] { Reset(); });

// The default button is the one Enter presses.
int DefaultButton(UINT flags) {
  const std::vector<int> buttons = BoxButtons(flags);
  size_t index = (flags & MB_DEFMASK) >> 8;
  return buttons[index < buttons.size() ? index : 0];
}

// A typed text may be a password: its bytes are overwritten before the
// memory goes back, in a way the compiler may not drop.
void Wipe(std::string& text) {
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

void Wipe(Answer& answer) {
  if (auto* text = std::get_if<TextAnswer>(&answer)) Wipe(text->text);
}

// A scripted answer in words, for the refusal of an item it does not fit.
std::string AnswerInWords(const Answer& answer) {
  if (const auto* box = std::get_if<BoxAnswer>(&answer)) return std::string("the button ") + ButtonName(box->result);
  if (const auto* dialog = std::get_if<DialogAnswer>(&answer))
    return dialog->chosen ? "a file chosen" : "a file dialog's cancel";
  return std::get<TextAnswer>(answer).given ? "a text" : "a text dialog's cancel";
}

// What an item of each kind takes, for the same refusal.
template <class Want>
const char* Takes() {
  if constexpr (std::is_same_v<Want, BoxAnswer>) return "takes a button";
  if constexpr (std::is_same_v<Want, DialogAnswer>) return "takes a file or a cancel";
  return "takes a text or a cancel";
}

// The answer of the wanted kind, if any: scripted, or the interactive
// answerer's. A scripted answer of another kind is taken and refused (the
// reason in *refused): the run stops.
template <class Want>
std::optional<Want> NextAnswer(const Shown& shown, AnsweredBy& by, std::string* refused) {
  auto& st = Desktop();
  if (st.stopped) {
    by = AnsweredBy::RunStopped;
    return std::nullopt;
  }
  if (!st.script.empty()) {
    Answer front = std::move(st.script.front());
    st.script.pop_front();
    ++st.taken;
    std::optional<Want> taken;
    if (auto* answer = std::get_if<Want>(&front)) {
      taken = *answer;
      by = AnsweredBy::Script;
    } else {
      *refused = std::string(Takes<Want>()) + ", not " + AnswerInWords(front);
      st.stopped = true;
      by = AnsweredBy::RunStopped;
    }
    Wipe(front);
    return taken;
  }
  if (st.answerer) {
    try {
      if (auto answer = st.answerer(shown)) {
        std::optional<Want> taken;
        if (auto* wanted = std::get_if<Want>(&*answer)) {
          by = AnsweredBy::Answerer;
          taken = *wanted;
        }
        Wipe(*answer);
        if (taken) return taken;
      }
    } catch (...) {
      // An answerer that fails leaves the item to the default answer.
    }
  }
  by = AnsweredBy::Default;
  return std::nullopt;
}

// An answer the item refused stops the run: the item gets the choice that
// changes nothing.
void Refuse(std::string& refused_field, std::string why, AnsweredBy& by) {
  refused_field = std::move(why);
  Desktop().stopped = true;
  by = AnsweredBy::RunStopped;
}

// Records the item; tells the refusal listener of an answer it refused.
template <class Item>
Item Recorded(Item item) {
  auto& st = Desktop();
  st.record.push_back(item);
  if (!item.refused.empty() && st.refused) {
    RefusalListener tell = st.refused;
    tell(st.record.back(), st.taken - 1);
  }
  return item;
}

void BeforeShown() {
  if (Desktop().before_shown) {
    std::function<void()> hook = Desktop().before_shown;
    hook();
  }
}

// The requests of the system calls, shown here.
class DesktopScreen final : public win32::Screen {
 public:
  int MessageBox(const win32::MessageBoxRequest& request) override {
    MessageBoxShown box;
    static_cast<win32::MessageBoxRequest&>(box) = request;
    return ShowMessageBox(std::move(box)).result;
  }
  win32::FileDialogAnswer FileDialog(const win32::FileDialogRequest& request) override {
    FileDialogShown dialog;
    static_cast<win32::FileDialogRequest&>(dialog) = request;
    dialog = ShowFileDialog(std::move(dialog));
    return {dialog.chosen, dialog.result, dialog.result_filter_index};
  }
  std::intptr_t ShellExecute(const win32::ShellCallRequest& request) override {
    ShellCallShown call;
    static_cast<win32::ShellCallRequest&>(call) = request;
    return desktop::ShellExecute(std::move(call)).result;
  }
  void Balloon(const win32::BalloonRequest& request) override { ShowBalloon(BalloonShown{request}); }
};

constinit DesktopScreen screen;
const bool installed = (win32::InstallScreen(&screen), true);

template <class Kind>
std::vector<Kind> RecordOf() {
  std::vector<Kind> items;
  for (const auto& shown : Desktop().record)
    if (auto* item = std::get_if<Kind>(&shown)) items.push_back(*item);
  return items;
}

}  // namespace

std::vector<int> BoxButtons(UINT flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

void PushAnswer(Answer answer) { Desktop().script.push_back(std::move(answer)); }

void AnswerBox(int result) { PushAnswer(BoxAnswer{result}); }

void ChooseFile(std::string path, DWORD filter_index) { PushAnswer(DialogAnswer{true, std::move(path), filter_index}); }

void ChooseFiles(const std::string& folder, const std::vector<std::string>& names, DWORD filter_index) {
  if (names.size() == 1) {
    const bool has_separator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    ChooseFile(folder + (has_separator ? "" : "\\") + names[0], filter_index);
    return;
  }
  std::string buffer = folder;
  buffer += '\0';
  for (const auto& name : names) {
    buffer += name;
    buffer += '\0';
  }
  PushAnswer(DialogAnswer{true, std::move(buffer), filter_index});
}

void CancelDialog() { PushAnswer(DialogAnswer{}); }

void AnswerText(std::string text) { PushAnswer(TextAnswer{true, std::move(text)}); }

void CancelTextDialog() { PushAnswer(TextAnswer{}); }

std::size_t PendingAnswers() { return Desktop().script.size(); }

namespace {
const std::pair<const char*, int> kButtonNames[] = {{"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT},
                                                    {"retry", IDRETRY},   {"ignore", IDIGNORE}, {"yes", IDYES},
                                                    {"no", IDNO}};
}  // namespace

int ButtonId(const std::string& name) {
  for (const auto& [button, id] : kButtonNames)
    if (name == button) return id;
  return 0;
}

const char* ButtonName(int id) {
  for (const auto& [button, button_id] : kButtonNames)
    if (id == button_id) return button;
  return "?";
}

void SetInteractiveAnswerer(InteractiveAnswerer answerer) { Desktop().answerer = std::move(answerer); }

void StopRun() { Desktop().stopped = true; }

bool RunStopped() { return Desktop().stopped; }

int ButtonThatChangesNothing(UINT flags) {
  const std::vector<int> buttons = BoxButtons(flags);
  for (int button : {IDNO, IDCANCEL, IDABORT})
    if (std::find(buttons.begin(), buttons.end(), button) != buttons.end()) return button;
  return buttons.front();
}

void SetRefusalListener(RefusalListener listener) { Desktop().refused = std::move(listener); }

void SetBeforeShown(std::function<void()> hook) { Desktop().before_shown = std::move(hook); }

const std::vector<Shown>& Record() { return Desktop().record; }

std::vector<MessageBoxShown> MessageBoxes() { return RecordOf<MessageBoxShown>(); }

std::vector<std::string> MessageBoxTexts() {
  std::vector<std::string> texts;
  for (const auto& box : RecordOf<MessageBoxShown>()) texts.push_back(box.text);
  return texts;
}

std::vector<FileDialogShown> FileDialogs() { return RecordOf<FileDialogShown>(); }

std::vector<ShellCallShown> ShellCalls() { return RecordOf<ShellCallShown>(); }

std::vector<TextDialogShown> TextDialogs() { return RecordOf<TextDialogShown>(); }

std::vector<BalloonShown> Balloons() { return RecordOf<BalloonShown>(); }

std::vector<WindowShown> Windows() { return RecordOf<WindowShown>(); }

void ClearRecord() { Desktop().record.clear(); }

MessageBoxShown ShowMessageBox(MessageBoxShown box) {
  BeforeShown();
  auto answer = NextAnswer<BoxAnswer>(box, box.answered_by, &box.refused);
  // No one can press a button the box does not show.
  const std::vector<int> buttons = BoxButtons(box.flags);
  if (answer && box.answered_by == AnsweredBy::Script &&
      std::find(buttons.begin(), buttons.end(), answer->result) == buttons.end()) {
    std::string why = std::string("has no button ") + ButtonName(answer->result) + "; its buttons:";
    for (int button : buttons) why += std::string(" ") + ButtonName(button);
    Refuse(box.refused, why, box.answered_by);
    answer.reset();
  }
  box.result = box.answered_by == AnsweredBy::RunStopped ? ButtonThatChangesNothing(box.flags)
               : answer                                  ? answer->result
                                                         : DefaultButton(box.flags);
  return Recorded(std::move(box));
}

FileDialogShown ShowFileDialog(FileDialogShown dialog) {
  BeforeShown();
  auto answer = NextAnswer<DialogAnswer>(dialog, dialog.answered_by, &dialog.refused);
  if (answer && answer->chosen) {
    dialog.chosen = true;
    dialog.result = answer->file;
    dialog.result_filter_index = answer->filter_index ? answer->filter_index : dialog.filter_index;
  }
  return Recorded(std::move(dialog));
}

ShellCallShown ShellExecute(ShellCallShown call) {
  BeforeShown();
  call.result = call.file.empty() ? 2 : 42;
  Desktop().record.push_back(call);
  return call;
}

std::optional<std::string> ShowTextDialog(TextDialogShown dialog) {
  BeforeShown();
  auto answer = NextAnswer<TextAnswer>(dialog, dialog.answered_by, &dialog.refused);
  if (answer && !answer->cannot.empty()) {
    Refuse(dialog.refused, "cannot be given the text: " + answer->cannot, dialog.answered_by);
    Wipe(answer->text);
    answer.reset();
  }
  dialog.given = answer && answer->given;
  std::optional<std::string> text;
  if (dialog.given) text = answer->text;
  if (answer) Wipe(answer->text);
  Recorded(std::move(dialog));
  return text;
}

BalloonShown ShowBalloon(BalloonShown balloon) {
  BeforeShown();
  if (balloon.hide_ms <= 0) {
    const int extra = static_cast<int>(balloon.text.size()) - 10;
    balloon.hide_ms = 3000 + (extra > 0 ? 30 * extra : 0);
  }
  Desktop().record.push_back(balloon);
  return balloon;
}

void RecordWindow(WindowShown window) {
  BeforeShown();
  Desktop().record.push_back(std::move(window));
}

void Reset() {
  for (Answer& answer : Desktop().script) Wipe(answer);
  Desktop() = State{};
}

}  // namespace kst::desktop
