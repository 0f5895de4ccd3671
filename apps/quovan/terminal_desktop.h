// The host shell's face of the headless desktop: what the module shows is
// printed on the terminal, and the user answers there.
//
// Texts the module shows are bytes of the desktop's ANSI code page: Big5
// under character set 950, else GBK. Under 437 the language library's texts
// are plain ASCII, but the module's own fixed texts, a file name or a value
// typed still come in GBK. ForTerminal turns such bytes into UTF-8 and
// FromTerminal what the user types back into them; both take the character
// set. ForTerminal shows every control character but a tab and a line break
// as a visible escape ("\x1B"), so a text the module holds never drives the
// terminal (Visible does the same for any UTF-8 text). A text typed into a
// window or a dialog is converted whole or refused (FromTerminalWhole).
// DescribeShown writes one item (a message box, a file dialog ...) with its
// answer as a few indented lines.
//
// TerminalAnswerer is the desktop's interactive answerer: it prints the item,
// asks for an answer on `in` and gives nothing (the item's default, which
// the prompt names: "Enter for yes") on an empty line; the streams must
// outlive it. On a terminal, what was typed ahead when a box of several
// buttons opens is dropped (and said): only a key pressed after the
// question is shown answers it (question_prompt.cpp). The text dialogs of the Common
// module are asked the same way; a password is read without echo when `in`
// is the terminal and is never printed, nor is a character of it that is
// refused. A file dialog takes "PATH [TYPE]". The end of the input while
// an item or a window waits is no answer: the run stops (the item gets the
// choice that changes nothing, InputEnded tells it after).
//
// The terminal also drives the windows that have no script: it prints the
// window's text picture and takes window steps (window_driver.h) line by
// line, printing the picture again after each; an empty line closes the
// window, as its close box would; the end of input closes it as the run
// stops. An "answer" typed there is the person's, queued in that window
// (kst::desktop::AnsweredBy::Answerer). A script's "read" and "picture"
// steps are printed with DescribeStepOutput.
//
// RecordPrinter prints the items recorded since its last call: in full those
// the terminal has not shown (answered by the script or by default, or
// taking no answer, such as shell calls); for one the terminal showed but
// left to its default, only that answer. Then the print library's previews
// made since (template, header, rows), the help pages opened (topic and
// page) and the Common module's information dialogs (its business mode and
// limits), which ask nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <streambuf>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_driver.h"
#include "platform/desktop/window_steps.h"

namespace quovan {

// UTF-8 text with each control character but a tab shown as "\xNN" (C1
// controls as "\u0085"), and so each byte that is no part of a UTF-8
// character (an 8-bit terminal would take 0x9B for an escape); line breaks
// (LF, CR LF) kept when asked.
std::string Visible(std::string_view utf8, bool line_breaks);

// Visible, a byte at a time: a character or a CR LF may come in pieces.
class ControlEscaper {
 public:
  explicit ControlEscaper(bool line_breaks) : line_breaks_(line_breaks) {}
  void Put(char byte, std::string& out);
  // What is held back (a character begun, a CR) as it stands.
  void Finish(std::string& out);

 private:
  static void EscapeBytes(const std::string& bytes, std::string& out);
  bool line_breaks_;
  bool cr_ = false;
  std::string pending_;
  std::size_t want_ = 0;
};

// A stream whose every byte reaches `target` through the one escaping
// (Visible, line breaks kept): whatever the shell prints, a control
// character in it never reaches the terminal raw. What it holds is passed
// on at each flush and when it goes.
class VisibleOutput : public std::ostream {
 public:
  explicit VisibleOutput(std::ostream& target);
  ~VisibleOutput() override;

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::ostream& target) : target_(target) {}
    void Finish();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

   private:
    void Send();
    std::ostream& target_;
    ControlEscaper escaper_{true};
    std::string shown_;
  };
  Buffer buffer_;
};
std::string ForTerminal(const std::string& bytes, int charset);
// The first line of a text the module showed, as the terminal shows it.
std::string FirstTextLine(const std::string& bytes, int charset);
std::string FromTerminal(const std::string& utf8, int charset);
// What the user typed for a window (or a dialog: `taker`), whole in the
// module's bytes; nullopt, with *why naming each character the character
// set's code page has no code for (a simplified-only character under 950:
// "U+7B80"), when it cannot be: the window would get "?" in its place. *why
// is ASCII, so it reads alike in any code page.
// A `secret` (a password, or a text that may be one) is refused without
// naming its characters, which would show part of it on the screen.
std::optional<std::string> FromTerminalWhole(const std::string& utf8, int charset, std::string* why,
                                             const std::string& taker = "window", bool secret = false);

std::string DescribeShown(const kst::desktop::Shown& shown, int code_page);
// An item as it is asked on the terminal: without its answer, with the
// answers typed ahead that it could not take.
std::string DescribeAsked(const kst::desktop::Shown& shown, int code_page);
// A scripted answer an item refused (its `refused`), as a mistake of the
// script: the item (a box by its first line), and why ("has no button yes;
// its buttons: ok").
std::string DescribeRefusal(const kst::desktop::Shown& item, int code_page);

// What a scripted "read" (the control's text, in quotes or, over several
// lines, under it) or "picture" step (the window's text picture as it is
// now) gave.
std::string DescribeStepOutput(const std::string& class_name, const kst::desktop::WindowStep& step,
                               const std::string& text, int code_page);

class TerminalAnswerer {
 public:
  TerminalAnswerer(std::istream& in, std::ostream& out, int code_page, bool in_is_terminal)
      : in_(in), out_(out), code_page_(code_page), in_is_terminal_(in_is_terminal) {}

  std::optional<kst::desktop::Answer> Answer(const kst::desktop::Shown& shown);
  void DriveWindow(kst::desktop::WindowDriver& driver);

  // Makes this the desktop's interactive answerer and window driver.
  void Install();
  // A command number typed at the shell's prompt, read as the questions
  // read theirs (on a terminal a byte at a time, so nothing typed ahead
  // hides in a buffer); nullopt at the end of the input, and for a line
  // the end of the input cut short (told).
  std::optional<std::string> ReadCommandLine();
  // Run after each window step taken on the terminal (the shell prints
  // there what the step recorded).
  void AfterEachStep(std::function<void()> after) { after_step_ = std::move(after); }

  // Whether the item at this index of the desktop's record was printed here
  // when it was asked.
  bool Showed(std::size_t record_index) const { return showed_.count(record_index) > 0; }

  // Whether the input ended while a question or a window waited for it:
  // nobody answered, so the run stopped (kst::desktop::StopRun).
  bool InputEnded() const { return input_ended_; }
  // Run once, when the input ends so.
  void WhenInputEnds(std::function<void()> then) { input_ends_ = std::move(then); }

 private:
  // A secret is read without echo on a terminal; the terminal's modes come
  // back when it is read, and when a signal (SIGINT, SIGTERM, SIGQUIT,
  // SIGHUP) ends the shell meanwhile.
  // `prompt`, when given, is printed once a secret entry's echo is off.
  // The prompt of a `question` first drops (and tells) what was typed
  // before it was shown. Only a whole line is an answer: one the end of the
  // input cut short is told and answers nothing (nullopt, as the end).
  std::optional<std::string> ReadLine(bool secret, const std::string& prompt = "", bool question = false);
  // On a terminal, drops what was typed and not read yet, and says so.
  void DropTypedAheadAndTell();
  // The end of the input where an answer was awaited: said once, and the
  // run stops.
  void EndOfInput();
  // "PATH [TYPE]"; a save dialog of several types takes the type the
  // name's extension names, or asks for one; a type the name gainsays is
  // refused and asked again.
  std::optional<kst::desktop::Answer> AnswerFileDialog(const kst::desktop::FileDialogShown& dialog);

  std::istream& in_;
  std::ostream& out_;
  int code_page_;
  bool in_is_terminal_;
  std::set<std::size_t> showed_;
  std::function<void()> after_step_;
  bool input_ended_ = false;
  std::function<void()> input_ends_;
};

class RecordPrinter {
 public:
  // `terminal` (may be null) tells which items it has printed already.
  RecordPrinter(int code_page, const TerminalAnswerer* terminal) : code_page_(code_page), terminal_(terminal) {}
  void PrintNew(std::ostream& out);

 private:
  int code_page_;
  const TerminalAnswerer* terminal_;
  std::size_t seen_ = 0;
  std::size_t previews_seen_ = 0;
  std::size_t pages_printed_ = 0;
  std::size_t help_seen_ = 0;
  std::size_t common_seen_ = 0;
};

}  // namespace quovan
