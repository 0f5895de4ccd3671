// Stand-in: the desktop's hands on the windows. When a form's modal loop
// starts (TCustomForm::ShowModal runs RunModalLoop), the desktop records the window (a
// WindowShown with its text picture) and drives it:
//   1. with the script registered for the form's class, if any;
//   2. then, while the loop has not ended, with the interactive driver (the
//      host shell's terminal), if one is installed;
//   3. a loop still open after that (its steps ran out) is closed as
//      cancelled (TCustomForm::CloseAsCancelled: ModalResult mrCancel, an
//      OnClose that refuses overruled, as nobody is left to close the window
//      otherwise), every question it asks on the way answered with the
//      choice that changes nothing (desktop.h, ClosingAsCancelled);
//   4. the answers given in the window that no box took are dropped
//      (DropAnswersOf): they were meant for it.
// Loops nest: a form opened from an action runs its own class's script
// before the action returns.
//
// A script acts as a user would: each action of the WindowDriver finds the
// control by Name — anywhere among the components the form owns (frames and
// their components included) and among the controls it holds (a form docked
// into one of its panels, and that form's own) — and raises
// EInvalidOperation when it is not there, is not of a kind the action fits,
// cannot take the action (hidden or disabled), or when the loop has ended.
// A name two docked forms share is refused with the candidates: write it
// qualified, each part looked for below the one before it
// ("panelRemit.redReceiverNameAddr"). An exception that one of the
// window's event handlers lets out is the application's: it is shown in the
// application's exception box and the script goes on. After every action a
// ModalResult that is not mrNone ends the loop (CloseModal; OnClose with
// caNone keeps it going).
//
// The same actions as text, for the host shell's script files and its
// terminal ("type edName some text"), are the step language of
// window_steps.h; what a window shows as text is window_picture.h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/desktop.h"

class TComponent;
class TCustomForm;

namespace kst::desktop {

class WindowDriver {
 public:
  explicit WindowDriver(TCustomForm& form) : form_(form) {}

  TCustomForm& Form() const { return form_; }
  bool Ended() const { return ended_; }

  // Focuses the control (OnEnter) and types: an edit, memo or combo box gets
  // the text as typed (MaxLength applies), a date picker the date. A
  // read-only edit is refused, as it takes nothing. Answers what a user
  // would see at once when the control did not take all of the text (an
  // edit that cut it at its MaxLength: what it kept), else "".
  std::string Type(const std::string& control, const std::string& text);
  // A user's choice of an item of a combo box or radio group, a tab of a page
  // control, or a row of a list edit's drop-down: by its text, or "#n" for
  // the n-th (from 0).
  void Choose(const std::string& control, const std::string& item);
  // Ticks (or clears) a check box; ticks a radio button.
  void Tick(const std::string& control, bool on = true);
  // Exactly these rows of a list view end up selected; a row the list does
  // not have is refused, naming the rows it has.
  void SelectRows(const std::string& control, const std::vector<int>& rows);
  // Clicks a control (focusing it first when it takes the focus) or a menu
  // item.
  void Click(const std::string& control);
  // Double-clicks a control (focusing it first when it can): OnDblClick.
  void DoubleClick(const std::string& control);
  // A key typed on the form (Enter "\r", Esc "\x1b", or a character).
  void Key(char key);
  // The Tab key: the focus moves to the next control in tab order (OnExit of
  // the one that had it, OnEnter of the next), as the home platform's dialog
  // keys do; the window's OnKeyPress never sees it.
  void Tab();
  // The answer of the next message box (queued after those already queued),
  // given in this window: dropped when it closes untaken. `by`: the script
  // (AnsweredBy::Script) or the person at the terminal (Answerer).
  void AnswerBox(int result, AnsweredBy by = AnsweredBy::Script);
  // Refused when the step would take the clock past its latest time
  // (kst::clock::SetLatest), naming the most it may advance.
  void AdvanceClock(long long milliseconds);
  // What the control shows: its text; a check box "1"/"0"; a list view its
  // rows, one per line, cells joined by "|"; a status bar its SimpleText; a
  // browser the text of its page.
  std::string Read(const std::string& control) const;
  // Closes the window as its close box does.
  void Close();

 private:
  TComponent& Find(const std::string& name) const;
  // Runs a user's action; what a handler lets out is reported as the event
  // of the sender.
  template <class Action>
  void Act(Action action, TComponent* sender, const std::string& event);

  TCustomForm& form_;
  bool ended_ = false;
};

using WindowScript = std::function<void(WindowDriver&)>;

// The text as a whole decimal number of no sign ("#n" of an item, the
// steps' milliseconds); nothing for any other text.
std::optional<long long> WholeNumber(std::string_view text);

// The script run whenever a window of the class starts its loop (replaces
// an earlier one; an empty script removes it).
void SetWindowScript(const std::string& class_name, WindowScript script);
void SetInteractiveWindowDriver(WindowScript driver);

// The desktop's modal loop, installed into the class library when the
// platform is loaded (kst::vcl::InstallModalLoop): TCustomForm::ShowModal
// runs it after OnShow.
void RunModalLoop(TCustomForm& form);

}  // namespace kst::desktop
