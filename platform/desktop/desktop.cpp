#include "platform/desktop/desktop.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <iterator>
#include <type_traits>
#include <utility>

#include "platform/process_state.h"
#include "platform/win32/message_box.h"

namespace kst::desktop {
namespace {

struct Queued {
  Answer answer;
  AnswerOrigin origin;
  std::size_t index = 0;
};

struct State {
  std::vector<Shown> record;
  std::deque<Queued> script;
  std::size_t pushed = 0;         // answers queued since Reset
  std::size_t refused_index = 0;  // the index of the last answer refused
  bool stopped = false;
  int cancelling = 0;  // windows being closed as cancelled
  InteractiveAnswerer answerer;
  RefusalListener refused;
  std::function<void(const DroppedAnswer&)> dropped;
  std::function<void()> before_shown;
  std::function<void(const Shown&)> unanswered;
  std::vector<const void*> windows;  // the windows whose loops run, innermost last
};

State& Desktop() {
  static State state;
  return state;
}

const bool registered = RegisterReset("desktop", [] { Reset(); });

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

// Why the item refuses an answer of its kind, "" when it takes it.
template <class Want>
using Fits = std::function<std::string(const Want&)>;

// The answer of the wanted kind, if any: queued, or the interactive
// answerer's. A queued answer the item refuses (of another kind, or one
// `fits` refuses) is the script's mistake, which stops the run (the reason
// in item.refused), or one typed ahead at the terminal, which is told with
// the item (item.mistaken) while the item is asked on.
template <class Want, class Item>
std::optional<Want> NextAnswer(Item& item, const Fits<Want>& fits = nullptr) {
  auto& st = Desktop();
  AnsweredBy& by = item.answered_by;
  if (st.stopped) {
    by = AnsweredBy::RunStopped;
    return std::nullopt;
  }
  if (st.cancelling) {
    by = AnsweredBy::Cancelled;
    return std::nullopt;
  }
  // An answer given in a window is for that window's own questions, not for
  // those of a window opened from it; and it answers the window's next
  // question before any answer given for the run, which was queued earlier
  // and meant for a question no window answer waits for.
  const void* innermost = st.windows.empty() ? nullptr : st.windows.back();
  const auto next = [&st, innermost] {
    if (innermost != nullptr) {
      const auto own = std::find_if(st.script.begin(), st.script.end(),
                                    [innermost](const Queued& q) { return q.origin.window == innermost; });
      if (own != st.script.end()) return own;
    }
    return std::find_if(st.script.begin(), st.script.end(),
                        [](const Queued& q) { return q.origin.window == nullptr; });
  };
  for (auto it = next(); it != st.script.end(); it = next()) {
    Queued front = std::move(*it);
    st.script.erase(it);
    std::optional<Want> taken;
    std::string why;
    if (auto* answer = std::get_if<Want>(&front.answer)) {
      why = fits ? fits(*answer) : "";
      if (why.empty()) taken = *answer;
    } else {
      why = std::string(Takes<Want>()) + ", not " + AnswerInWords(front.answer);
    }
    Wipe(front.answer);
    if (taken) {
      by = front.origin.by;
      return taken;
    }
    if (front.origin.by == AnsweredBy::Answerer) {
      item.mistaken += AnswerInWords(front.answer) + ": it " + why + "\n";
      continue;
    }
    item.refused = why;
    st.stopped = true;
    st.refused_index = front.index;
    by = AnsweredBy::RunStopped;
    return std::nullopt;
  }
  if (st.answerer) {
    try {
      if (auto answer = st.answerer(Shown{item})) {
        std::optional<Want> taken;
        if (auto* wanted = std::get_if<Want>(&*answer)) {
          by = AnsweredBy::Answerer;
          taken = *wanted;
        }
        Wipe(*answer);
        if (taken && !st.stopped) return taken;
        if constexpr (std::is_same_v<Want, TextAnswer>)
          if (taken) Wipe(taken->text);
      }
    } catch (...) {
      // An answerer that fails leaves the item to the default answer.
    }
    // Its input ended while it was asked: no one answered.
    if (st.stopped) {
      by = AnsweredBy::RunStopped;
      return std::nullopt;
    }
  }
  by = AnsweredBy::Default;
  return std::nullopt;
}

// Records the item; tells the refusal listener of an answer it refused.
template <class Item>
Item Recorded(Item item) {
  auto& st = Desktop();
  st.record.push_back(item);
  if (!item.refused.empty() && st.refused) {
    RefusalListener tell = st.refused;
    tell(st.record.back(), st.refused_index);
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

void PushAnswer(Answer answer, AnswerOrigin origin) {
  auto& st = Desktop();
  st.script.push_back({std::move(answer), std::move(origin), st.pushed++});
}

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

std::vector<std::size_t> PendingAnswerIndexes() {
  std::vector<std::size_t> indexes;
  for (const Queued& queued : Desktop().script) indexes.push_back(queued.index);
  return indexes;
}

void DropAnswersOf(const void* window) {
  if (window == nullptr) return;
  auto& st = Desktop();
  std::vector<DroppedAnswer> dropped;
  for (auto it = st.script.begin(); it != st.script.end();) {
    if (it->origin.window != window) {
      ++it;
      continue;
    }
    Wipe(it->answer);
    dropped.push_back({std::move(it->answer), std::move(it->origin), it->index});
    it = st.script.erase(it);
  }
  if (!st.dropped) return;
  const auto tell = st.dropped;
  for (const DroppedAnswer& answer : dropped) tell(answer);
}

void SetDroppedListener(std::function<void(const DroppedAnswer&)> listener) {
  Desktop().dropped = std::move(listener);
}

ClosingAsCancelled::ClosingAsCancelled() { ++Desktop().cancelling; }
ClosingAsCancelled::~ClosingAsCancelled() { --Desktop().cancelling; }

std::vector<FileType> FileTypes(const std::string& filter) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : filter) {
    if (c == '\0' || c == '|') {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  std::vector<FileType> types;
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    if (pieces[i].empty() && pieces[i + 1].empty()) break;
    FileType type{pieces[i], {}};
    std::size_t start = 0;
    const std::string& patterns = pieces[i + 1];
    while (start <= patterns.size()) {
      const std::size_t end = std::min(patterns.find(';', start), patterns.size());
      const std::string pattern = patterns.substr(start, end - start);
      const std::size_t dot = pattern.rfind('.');
      std::string extension = dot == std::string::npos ? "" : pattern.substr(dot + 1);
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!extension.empty() && extension.find_first_of("*?") == std::string::npos)
        type.extensions.push_back(extension);
      start = end + 1;
    }
    types.push_back(std::move(type));
  }
  return types;
}

DWORD FileTypeOfName(const std::vector<FileType>& types, const std::string& file) {
  const std::size_t slash = file.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return 0;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t i = 0; i < types.size(); ++i)
    for (const std::string& known : types[i].extensions)
      if (known == extension) return static_cast<DWORD>(i + 1);
  return 0;
}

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

int DefaultButton(UINT flags) {
  const std::vector<int> buttons = BoxButtons(flags);
  size_t index = (flags & MB_DEFMASK) >> 8;
  return buttons[index < buttons.size() ? index : 0];
}

int ButtonThatChangesNothing(UINT flags) {
  const std::vector<int> buttons = BoxButtons(flags);
  // Cancel, else No, else Abort, else OK: where a box offers Cancel beside
  // No, its No does something (reads a file as Big5, closes without
  // saving), and only Cancel leaves all as it was.
  for (int button : {IDCANCEL, IDNO, IDABORT})
    if (std::find(buttons.begin(), buttons.end(), button) != buttons.end()) return button;
  return buttons.front();
}

void SetRefusalListener(RefusalListener listener) { Desktop().refused = std::move(listener); }

void SetUnansweredListener(std::function<void(const Shown&)> listener) {
  Desktop().unanswered = std::move(listener);
}

void WindowOpened(const void* window) { Desktop().windows.push_back(window); }

void WindowClosed(const void* window) {
  auto& windows = Desktop().windows;
  const auto at = std::find(windows.rbegin(), windows.rend(), window);
  if (at != windows.rend()) windows.erase(std::next(at).base());
}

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
  // No one can press a button the box does not show.
  const std::vector<int> buttons = BoxButtons(box.flags);
  auto answer = NextAnswer<BoxAnswer>(box, Fits<BoxAnswer>([&buttons](const BoxAnswer& answer) {
    if (std::find(buttons.begin(), buttons.end(), answer.result) != buttons.end()) return std::string();
    std::string why = std::string("has no button ") + ButtonName(answer.result) + "; its buttons:";
    for (int button : buttons) why += std::string(" ") + ButtonName(button);
    return why;
  }));
  // A question whose default would act is not agreed to for want of an
  // answer, where the run asks for every answer to be given.
  const bool unanswered = !answer && box.answered_by == AnsweredBy::Default && Desktop().unanswered &&
                          DefaultButton(box.flags) != ButtonThatChangesNothing(box.flags);
  if (unanswered) {
    box.answered_by = AnsweredBy::Unanswered;
    Desktop().stopped = true;
  }
  const bool changes_nothing = box.answered_by == AnsweredBy::RunStopped ||
                               box.answered_by == AnsweredBy::Cancelled || unanswered;
  box.result = changes_nothing ? ButtonThatChangesNothing(box.flags)
               : answer        ? answer->result
                               : DefaultButton(box.flags);
  MessageBoxShown recorded = Recorded(std::move(box));
  if (unanswered) {
    const auto tell = Desktop().unanswered;
    tell(Desktop().record.back());
  }
  return recorded;
}

FileDialogShown ShowFileDialog(FileDialogShown dialog) {
  BeforeShown();
  const std::vector<FileType> types = FileTypes(dialog.filter);
  auto answer = NextAnswer<DialogAnswer>(dialog);
  if (answer && answer->chosen) {
    dialog.chosen = true;
    dialog.result = answer->file;
    // A name that ends in a type's extension, given no type, is saved in
    // that type, not in the one proposed: x.etxt enciphered, never a plain
    // workbook x.etxt.xlsx.
    DWORD index = answer->filter_index;
    if (index == 0 && dialog.save) index = FileTypeOfName(types, answer->file);
    dialog.result_filter_index = index ? index : dialog.filter_index;
    // As the home platform's dialog does for a program that names a default
    // extension: a name typed without one is given that of the type chosen,
    // so the name answered (and told) is the file written.
    const std::size_t slash = dialog.result.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? dialog.result : dialog.result.substr(slash + 1);
    const DWORD type = dialog.result_filter_index;
    if (dialog.save && dialog.default_ext && !name.empty() && name.find('.') == std::string::npos && type >= 1 &&
        type <= types.size() && !types[type - 1].extensions.empty())
      dialog.result += "." + types[type - 1].extensions.front();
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
  auto answer = NextAnswer<TextAnswer>(dialog, Fits<TextAnswer>([](const TextAnswer& answer) {
    return answer.cannot.empty() ? std::string() : "cannot be given the text: " + answer.cannot;
  }));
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
  for (Queued& queued : Desktop().script) Wipe(queued.answer);
  Desktop() = State{};
}

}  // namespace kst::desktop
