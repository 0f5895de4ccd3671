// Stand-in: the headless desktop. Whatever the module shows the user goes
// through here: it is recorded, and answered by the desktop's script.
//
// The record: every thing shown, in order (message boxes, open and save
// dialogs, shell calls, the text dialogs of other modules, balloon hints,
// windows; each kind is one alternative of `Shown`). Tests read it with
// Record() or the per-kind views MessageBoxes() / FileDialogs() /
// ShellCalls() / TextDialogs() / Balloons() / Windows(). Texts are
// kept as the raw bytes the program passed (GBK, Big5 or ASCII).
//
// The script: one queue of answers, taken in order. A box takes the front
// answer when it is a BoxAnswer naming one of its buttons, a file dialog
// when it is a DialogAnswer, a text dialog when it is a TextAnswer that can
// be given (TextAnswer::cannot empty). Any other front answer is taken and
// refused: a button the box does not have, an answer of another kind (a
// file for a box, a text for a file dialog ...), a text that cannot be
// given. A refusal of the script's answer
// stops the run (StopRun): the item gets the choice that changes nothing,
// the refusal is recorded with it (`refused`) and told to the refusal
// listener. An answer the person typed at the terminal (queued with
// AnsweredBy::Answerer) that the item refuses is a mistake, not the
// script's: it is dropped, recorded with the item (`mistaken`), and the
// item is asked on (the next answer queued, else the interactive
// answerer). Shell calls take no answer: the desktop opens what it is
// given (it records the call and reports success; an empty file is not
// found). Windows are driven, per window class, by the scripts of
// window_driver.h.
//
// An answer given in a window (AnswerOrigin::window) belongs to it: when the
// window has closed (DropAnswersOf), what of them is still queued is dropped
// and told to the dropped listener, so that it never answers a box of a
// later window.
//
// A save dialog's answer that names no file type (filter index 0) takes the
// type whose extension the file's name ends in, when the dialog lists one;
// else the type the program proposed.
//
// With the queue empty, an installed interactive answerer is asked (the host
// shell installs one that asks on the terminal); when there is none, or it
// declines or fails, the default answers: a box its default button (the first
// unless MB_DEFBUTTON2/3 says otherwise: OK, Yes, Retry, Abort), a file or
// text dialog Cancel. An answerer that stops the run while it is asked (its
// input ended) leaves the item the choice that changes nothing.
//
// Once the run is stopped (StopRun: a step of the script could not be done,
// an answer was refused, or the terminal's input ended), neither the queue
// nor the answerer is asked again: every box gets the choice that changes
// nothing (Cancel, else No, else Abort, else its only OK), every file or
// text dialog Cancel, recorded as AnsweredBy::RunStopped. While a window
// that nothing drives any more is closed as cancelled (ClosingAsCancelled),
// every item gets that choice as well, recorded as AnsweredBy::Cancelled.
//
// What is typed into a text dialog may be a password: it is handed to the
// dialog's caller and never recorded; an answer left in the queue is wiped
// by Reset(), and one taken from the queue is wiped there.
//
// Reset() (run before every test) empties the record and the queue, lets
// the run go on again and removes the interactive answerer and the hooks.
//
// The desktop is the screen of the system calls (platform/win32/screen.h):
// it installs itself when the platform is loaded, so every box, dialog,
// shell call and balloon of the process comes here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/win32/screen.h"
#include "platform/win32/win_types.h"

namespace kst::desktop {

// How an item was answered. Answerer: by the person at the terminal, asked
// or typed ahead in a window. RunStopped: the run had stopped, and the item
// got the choice that changes nothing. Cancelled: its window was being
// closed as cancelled, and the item got the choice that changes nothing.
// Unanswered: a question whose default would act found no answer where every
// answer must be given (SetUnansweredListener): it got the choice that
// changes nothing, and the run stopped.
enum class AnsweredBy { Script, Answerer, Default, RunStopped, Cancelled, Unanswered };

// What was asked (as the screen's requests hold it, platform/win32/screen.h)
// and how it was answered.
struct MessageBoxShown : win32::MessageBoxRequest {
  int result = 0;  // IDOK, IDCANCEL, IDYES ...
  AnsweredBy answered_by = AnsweredBy::Default;
  // Why the script's answer was refused, "" when none was: "has no button
  // yes; its buttons: ok", "takes a button, not a file chosen".
  std::string refused{};
  // Answers typed ahead at the terminal that the item could not take, one
  // line each ("the button ok: has no button ok; its buttons: yes no"),
  // before it was asked on.
  std::string mistaken{};
};

struct FileDialogShown : win32::FileDialogRequest {
  // The answer: chosen or cancelled; the buffer written back (folder NUL name
  // NUL name ... for several files) and the chosen filter pair.
  bool chosen = false;
  std::string result;
  DWORD result_filter_index = 0;
  AnsweredBy answered_by = AnsweredBy::Default;
  std::string refused{};   // as MessageBoxShown::refused
  std::string mistaken{};  // as MessageBoxShown::mistaken
};

// ShellExecuteA; `result` is what the call returned (above 32: success).
struct ShellCallShown : win32::ShellCallRequest {
  std::intptr_t result = 0;
};

// A dialog of another module that asks for one text (the Common module's
// date picker "DatePicker" and password prompt "InputPassword"), with the
// fields of the request that opened it. Only whether a text was given is
// kept, never the text.
struct TextDialogShown {
  std::string dialog;
  std::vector<std::pair<std::string, std::string>> fields;
  bool given = false;  // false: cancelled
  AnsweredBy answered_by = AnsweredBy::Default;
  std::string refused{};   // as MessageBoxShown::refused; never the text
  std::string mistaken{};  // as MessageBoxShown::mistaken
};

// A balloon hint at a control of a window (the data-aware controls' own
// checks show one). One per window: a later one replaces it on the screen;
// all are recorded. It hides itself after hide_ms.
struct BalloonShown : win32::BalloonRequest {};

// A window whose modal loop started, as it looked then
// (platform/desktop/window_driver.h).
struct WindowShown {
  std::string class_name;
  std::string name;
  std::string picture;  // WindowPicture, in the window's code-page bytes
};

using Shown =
    std::variant<MessageBoxShown, FileDialogShown, ShellCallShown, TextDialogShown, BalloonShown, WindowShown>;

struct BoxAnswer {
  int result = 1;
};

struct DialogAnswer {
  bool chosen = false;
  std::string file;        // the buffer content the dialog hands back
  DWORD filter_index = 0;  // 0 keeps the pair the program proposed
};

struct TextAnswer {
  bool given = false;  // false: the user cancels
  std::string text;
  // Set by whoever queued it when the text cannot be given as written (a
  // character the code page has no code for): the dialog refuses the
  // answer for this reason.
  std::string cannot{};
};

using Answer = std::variant<BoxAnswer, DialogAnswer, TextAnswer>;

// --- the script ---------------------------------------------------------
// Who queued an answer, and where: the script (by Script) or the person at
// the terminal (by Answerer), in a window (`window`, any address that tells
// it apart while it is open, and its class) or for the run (null).
struct AnswerOrigin {
  AnsweredBy by = AnsweredBy::Script;
  const void* window = nullptr;
  std::string window_class{};
};
// Every answer queued since Reset has its index: its place among them (0:
// the first), which the refusal and dropped listeners name.
void PushAnswer(Answer answer, AnswerOrigin origin = {});
void AnswerBox(int result);
// One file chosen: its full path.
void ChooseFile(std::string path, DWORD filter_index = 0);
// Several files chosen in a multi-select dialog: folder NUL a NUL b NUL.
// With one name the dialog hands back the full path instead, as the home
// platform does.
void ChooseFiles(const std::string& folder, const std::vector<std::string>& names, DWORD filter_index = 0);
void CancelDialog();
// The next text dialog: the text typed (or chosen) and confirmed; or Cancel.
void AnswerText(std::string text);
void CancelTextDialog();
std::size_t PendingAnswers();
// The indexes of the answers still queued, in order.
std::vector<std::size_t> PendingAnswerIndexes();
// Drops the answers queued in this window (AnswerOrigin::window), which has
// closed: each is told to the dropped listener, in order.
void DropAnswersOf(const void* window);
struct DroppedAnswer {
  Answer answer;  // a text wiped
  AnswerOrigin origin;
  std::size_t index = 0;
};
void SetDroppedListener(std::function<void(const DroppedAnswer&)> listener);
// While one is alive, a window is closed as cancelled: every item gets the
// choice that changes nothing (AnsweredBy::Cancelled).
class ClosingAsCancelled {
 public:
  ClosingAsCancelled();
  ~ClosingAsCancelled();
  ClosingAsCancelled(const ClosingAsCancelled&) = delete;
  ClosingAsCancelled& operator=(const ClosingAsCancelled&) = delete;
};
// The file types a dialog's filter lists ("text\0pattern\0..." or
// "text|pattern|..."), each pattern's extensions in lower case ("*.etxt" ->
// "etxt"; "*.*" names none).
struct FileType {
  std::string text;
  std::vector<std::string> extensions;
};
std::vector<FileType> FileTypes(const std::string& filter);
// The type (from 1) whose extensions hold the one the file's name ends in;
// 0 when none does.
DWORD FileTypeOfName(const std::vector<FileType>& types, const std::string& file);
// A box button by its name ("ok", "cancel", "yes", "no", "abort", "retry",
// "ignore"), or 0.
int ButtonId(const std::string& name);
// The name of a box button, "?" for an id that is none.
const char* ButtonName(int id);
// The buttons a box of these flags shows, in their order.
std::vector<int> BoxButtons(UINT flags);

// Stops the run: from now on every item gets the choice that changes
// nothing, and no answer is taken from the queue or the answerer.
void StopRun();
bool RunStopped();
// The button of a box of these flags that Enter presses: the first, unless
// MB_DEFBUTTON2/3 names another.
int DefaultButton(UINT flags);
// The button of a box of these flags that changes nothing: Cancel (beside
// it a No acts), else No, else Abort, else its only button, OK.
int ButtonThatChangesNothing(UINT flags);

// Told when a scripted answer is refused, once the item is recorded: the
// item, and the answer's index (PushAnswer).
using RefusalListener = std::function<void(const Shown& item, std::size_t answer_index)>;
void SetRefusalListener(RefusalListener listener);

// Once set, a run asks every question that would act to be answered: a box
// whose default button is not the one that changes nothing, finding no
// answer queued for it and no interactive answerer, gets the choice that
// changes nothing instead of its default, the run stops (StopRun), and the
// listener is told the box as recorded (AnsweredBy::Unanswered). Without
// it, such a box takes its default.
void SetUnansweredListener(std::function<void(const Shown&)> listener);

// The modal loops that run (window_driver.h tells them): an answer queued
// in a window (AnswerOrigin::window) is taken only by an item shown while
// that window is the innermost one, never by one of a window opened from
// it, whose questions are asked or answered on their own.
void WindowOpened(const void* window);
void WindowClosed(const void* window);

// Called before each item is recorded (a box, a dialog, a shell call, a
// balloon, a window): what was shown before it, such as a print preview
// another library keeps, is printed before it.
void SetBeforeShown(std::function<void()> hook);

// Asked when the queue is empty. Returning nothing (or an answer of the
// wrong kind) falls back to the default; an exception is swallowed likewise.
using InteractiveAnswerer = std::function<std::optional<Answer>(const Shown&)>;
void SetInteractiveAnswerer(InteractiveAnswerer answerer);

// --- the record ---------------------------------------------------------
const std::vector<Shown>& Record();
std::vector<MessageBoxShown> MessageBoxes();
// The texts of the message boxes shown, in their order.
std::vector<std::string> MessageBoxTexts();
std::vector<FileDialogShown> FileDialogs();
std::vector<ShellCallShown> ShellCalls();
std::vector<TextDialogShown> TextDialogs();
std::vector<BalloonShown> Balloons();
std::vector<WindowShown> Windows();
void ClearRecord();

// --- for the stand-ins that show things ----------------------------------
// Fills in the answer (result / chosen, result, result_filter_index,
// answered_by), records the item and returns the recorded copy.
MessageBoxShown ShowMessageBox(MessageBoxShown box);
FileDialogShown ShowFileDialog(FileDialogShown dialog);
// Records the call with its result: 42 (success), or 2 (file not found)
// for an empty file.
ShellCallShown ShellExecute(ShellCallShown call);
// Fills in given and answered_by, records the dialog and returns the text
// given (nullopt: cancelled). The caller owns the text and wipes it when it
// is a secret.
std::optional<std::string> ShowTextDialog(TextDialogShown dialog);
// Records a balloon. A hide time the caller set is kept; without one it is
// 3000 ms plus 30 ms for every byte of text beyond 10 (never below 3000).
BalloonShown ShowBalloon(BalloonShown balloon);
void RecordWindow(WindowShown window);

void Reset();

}  // namespace kst::desktop
