/*
 * Turns what the module shows into terminal text: boxes, file and text dialogs, windows, balloons
 * and shell calls, along with print, browser, help and Common-module records. Text is converted
 * between the client's code page and UTF-8. ControlEscaper makes any byte stream printable by
 * escaping control bytes and invalid UTF-8; Visible applies it to a string and VisibleOutput to a
 * whole ostream. TerminalAnswerer drives a window from lines read at the terminal and marks what
 * it showed. RecordPrinter then prints, once each, the records that appeared since its last call,
 * skipping what the terminal already put on screen.
 */
#include "apps/quovan/terminal_desktop.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iterator>
#include <utility>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "apps/quovan/host_setup.h"
#include "client/common/common_module.h"
#include "client/outform/outform.h"
#include "client/support/code_page_text.h"
#include "client/txr/txr_text.h"
#include "platform/browser/cpp_web_browser.h"
#include "platform/vcl/forms.h"
#include "platform/win32/html_help.h"
#include "platform/win32/message_box.h"

namespace quovan {
namespace {

using kst::desktop::AnsweredBy;
using kst::desktop::FileDialogShown;
using kst::desktop::MessageBoxShown;
using kst::desktop::ShellCallShown;
using kst::desktop::Shown;
using kst::desktop::TextDialogShown;

using kst::desktop::BoxButtons;
using kst::desktop::ButtonName;

// Only the icon bits count. With MB_YESNO | MB_ICONQUESTION, the button bits fall away under the
// 0xF0 mask, leaving MB_ICONQUESTION, so the box is a "question".
const char* KindOf(UINT flags) {
  switch (flags & 0xF0) {
    case MB_ICONERROR: return "error";
    case MB_ICONQUESTION: return "question";
    case MB_ICONWARNING: return "warning";
    case MB_ICONINFORMATION: return "information";
    default: return "message";
  }
}

// The label after an answer. The three ways with no real answer each say the choice changes
// nothing; Unanswered also says the run stops.
const char* By(AnsweredBy by) {
  switch (by) {
    case AnsweredBy::Script: return "script";
    case AnsweredBy::Answerer: return "terminal";
    case AnsweredBy::RunStopped: return "the run had stopped: the choice that changes nothing";
    case AnsweredBy::Cancelled: return "its window was closed as cancelled: the choice that changes nothing";
    case AnsweredBy::Unanswered:
      return "the script has no answer for this question: the choice that changes nothing; the run stops";
    default: return "default";
  }
}

// The script's answer the item refused, before the answer it got instead.
std::string RefusedLine(const std::string& refused) {
  // Empty when no answer was refused, so the box or dialog gets no line for it.
  return refused.empty() ? "" : "    the script's answer refused: it " + refused + "\n";
}

// Answers typed ahead at the terminal that the item could not take: each a
// mistake, told before the item is asked.
std::string MistakenLines(const std::string& mistaken) {
  std::string out;
  std::istringstream lines(mistaken);
  // Each line is one answer that was typed ahead. It is shown with control bytes escaped and line
  // breaks not kept, so one answer stays on one line.
  for (std::string line; std::getline(lines, line);)
    out += "    typed ahead, not taken: " + Visible(line, false) + "; answer it here\n";
  return out;
}

// Every line of a text indented, so a box reads as one block.
std::string Indented(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // ForTerminal turns CR LF into "\r\n", and getline splits at the LF, so the CR is dropped here
    // to keep stray CRs off the terminal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += "    " + line + "\n";
  }
  return out;
}

// Without the answer, the box shows what was typed ahead and refused, for the question still to
// come. With the answer, it shows the refused script answer and the button chosen, after the fact.
std::string DescribeBox(const MessageBoxShown& box, int code_page, bool with_answer) {
  std::string out = std::string("  [") + KindOf(box.flags) + " box]";
  if (!box.caption.empty()) out.append(" ").append(ForTerminal(box.caption, code_page));
  out += "\n";
  out += Indented(ForTerminal(box.text, code_page));
  out += "    buttons:";
  for (int button : BoxButtons(box.flags)) out += std::string(" ") + ButtonName(button);
  out += "\n";
  if (!with_answer) out += MistakenLines(box.mistaken);
  if (with_answer)
    out += RefusedLine(box.refused) + "    -> " + ButtonName(box.result) + " (" + By(box.answered_by) + ")\n";
  return out;
}

// The filter's pairs "text|pattern" as the dialog lists them.
std::string Filters(const std::string& filter, int code_page) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : filter) {
    if (c == '\0') {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  std::string out;
  for (size_t i = 0; i + 1 < pieces.size(); i += 2)
    out += "      " + std::to_string(i / 2 + 1) + ". " + ForTerminal(pieces[i], code_page) + "  " +
           ForTerminal(pieces[i + 1], code_page) + "\n";
  return out;
}

std::string DescribeDialog(const FileDialogShown& dialog, int code_page, bool with_answer) {
  std::string out = std::string("  [") + (dialog.save ? "save" : "open") + " dialog]";
  if (dialog.title) out.append(" ").append(ForTerminal(*dialog.title, code_page));
  out += "\n";
  if (!dialog.file.empty()) out += "    file: " + ForTerminal(dialog.file, code_page) + "\n";
  if (dialog.initial_dir) out += "    folder: " + ForTerminal(*dialog.initial_dir, code_page) + "\n";
  if (!dialog.filter.empty()) out += "    types:\n" + Filters(dialog.filter, code_page);
  if (!with_answer) out += MistakenLines(dialog.mistaken);
  if (with_answer) {
    std::string result = dialog.result;
    // NULs inside the result become spaces, so several names read as one line instead of as "\x00"
    // escapes.
    for (char& c : result)
      if (c == '\0') c = ' ';
    // The type a save is written in: its name alone may not tell it.
    const bool typed = dialog.save && dialog.chosen && !kst::desktop::FileTypes(dialog.filter).empty();
    // A cancelled dialog reads "cancel". The filter index is added only for a save that has file
    // types and a chosen file.
    out += RefusedLine(dialog.refused) + "    -> " + (dialog.chosen ? Visible(result, false) : std::string("cancel")) +
           (typed ? " (type " + std::to_string(dialog.result_filter_index) + ")" : std::string()) + " (" +
           By(dialog.answered_by) + ")\n";
  }
  return out;
}

std::string DescribeTextDialog(const TextDialogShown& dialog, int code_page, bool with_answer) {
  std::string out = "  [" + dialog.dialog + " dialog of the Common module]\n";
  for (const auto& [key, value] : dialog.fields)
    out += "    " + ForTerminal(key, code_page) + " = " + ForTerminal(value, code_page) + "\n";
  if (!with_answer) out += MistakenLines(dialog.mistaken);
  // Only whether a text was given: it may be a password.
  if (with_answer)
    out += RefusedLine(dialog.refused) + "    -> " + (dialog.given ? "a text was given" : "cancel") + " (" +
           By(dialog.answered_by) + ")\n";
  return out;
}

// A call without a verb is told as "(default verb)". Its show value and result are printed as raw
// numbers.
std::string DescribeShellCall(const ShellCallShown& call, int code_page) {
  std::string out = "  [shell] " + (call.verb ? ForTerminal(*call.verb, code_page) : std::string("(default verb)")) +
                    " " + ForTerminal(call.file, code_page);
  if (call.parameters) out.append(" ").append(ForTerminal(*call.parameters, code_page));
  out += "  (show " + std::to_string(call.show) + ", result " + std::to_string(call.result) + ")\n";
  return out;
}

}  // namespace

void ControlEscaper::Put(char byte, std::string& out) {
  const auto c = static_cast<unsigned char>(byte);
  if (cr_) {
    cr_ = false;
    if (c == '\n') {
      out += "\r\n";
      return;
    }
    out += "\\x0D";
  }
  if (!pending_.empty()) {
    if (c >= 0x80 && c <= 0xBF) {
      pending_ += byte;
      // The sequence is not complete yet; for example E2 82 AC waits for its third byte.
      if (pending_.size() < want_) return;
      const auto lead = static_cast<unsigned char>(pending_[0]);
      const auto second = static_cast<unsigned char>(pending_[1]);
      // Overlong forms, surrogates and what lies past U+10FFFF are no
      // characters: their bytes are shown one by one.
      const bool valid = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second > 0x9F) &&
                         !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second > 0x8F);
      if (!valid) {
        EscapeBytes(pending_, out);
      } else if (lead == 0xC2 && second <= 0x9F) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", second);
        out += escape;
      } else {
        out += pending_;
      }
      pending_.clear();
      return;
    }
    EscapeBytes(pending_, out);
    pending_.clear();
  }
  if (c < 0x80) {
    if (c == '\r' && line_breaks_) {
      cr_ = true;
    } else if ((c < 0x20 && c != '\t' && !(c == '\n' && line_breaks_)) || c == 0x7F) {
      EscapeBytes(std::string(1, byte), out);
    } else {
      out += byte;
    }
    return;
  }
  // C0, C1 and F5 to FF never lead a valid sequence, so they fall to the escape below.
  if (c >= 0xC2 && c <= 0xF4) {
    pending_ = std::string(1, byte);
    // C2 to DF lead 2 bytes, E0 to EF lead 3, and F0 to F4 lead 4.
    want_ = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return;
  }
  EscapeBytes(std::string(1, byte), out);
}

// Must be called at the end of the stream; otherwise a trailing lone CR or an unfinished sequence
// would be lost.
void ControlEscaper::Finish(std::string& out) {
  if (cr_) out += "\\x0D";
  cr_ = false;
  EscapeBytes(pending_, out);
  pending_.clear();
}

// Each byte becomes "\xHH" in uppercase hex; the 8-byte buffer holds the 4 characters and the NUL.
void ControlEscaper::EscapeBytes(const std::string& bytes, std::string& out) {
  for (const char byte : bytes) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(byte));
    out += escape;
  }
}

std::string Visible(std::string_view utf8, bool line_breaks) {
  ControlEscaper escaper(line_breaks);
  std::string out;
  for (const char c : utf8) escaper.Put(c, out);
  escaper.Finish(out);
  return out;
}

// The base class is built before buffer_, so the stream starts with no buffer and is given buffer_
// once buffer_ exists.
VisibleOutput::VisibleOutput(std::ostream& target) : std::ostream(nullptr), buffer_(target) { rdbuf(&buffer_); }

// Flushes what the escaper still holds, such as a last CR or a cut-off sequence, then syncs the
// target.
VisibleOutput::~VisibleOutput() { buffer_.Finish(); }

// An EOF passes as success without writing anything. Escaped text collects in shown_ and goes to
// the target once it reaches 4096 bytes or on sync.
VisibleOutput::Buffer::int_type VisibleOutput::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  escaper_.Put(traits_type::to_char_type(c), shown_);
  if (shown_.size() >= 4096) Send();
  return c;
}

std::streamsize VisibleOutput::Buffer::xsputn(const char* text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) escaper_.Put(text[i], shown_);
  if (shown_.size() >= 4096) Send();
  return count;
}

// Reports failure (-1) when the target stream is in a failed state after the flush.
int VisibleOutput::Buffer::sync() {
  Send();
  target_.flush();
  return target_ ? 0 : -1;
}

void VisibleOutput::Buffer::Send() {
  target_.write(shown_.data(), static_cast<std::streamsize>(shown_.size()));
  shown_.clear();
}

void VisibleOutput::Buffer::Finish() {
  escaper_.Finish(shown_);
  sync();
}

// Line breaks are kept. A CR LF from the module reaches the terminal as "\r\n", and a lone CR as
// "\x0D".
std::string ForTerminal(const std::string& bytes, int charset) {
  return Visible(kst_client::txr::ToUtf8(AnsiCodePage(charset), bytes), true);
}

std::string FirstTextLine(const std::string& bytes, int charset) {
  const std::string text = ForTerminal(bytes, charset);
  // Since a lone CR is already escaped, only a real line end cuts the text.
  return text.substr(0, text.find_first_of("\r\n"));
}

std::string FromTerminal(const std::string& utf8, int charset) {
  return kst_client::txr::FromUtf8(AnsiCodePage(charset), utf8);
}

// Unlike FromTerminal, refuses a text that does not convert whole and explains why, so the taker
// never gets "?" in place of a character.
std::optional<std::string> FromTerminalWhole(const std::string& utf8, int charset, std::string* why,
                                             const std::string& taker, bool secret) {
  namespace support = kst_client::support;
  const int code_page = AnsiCodePage(charset);
  try {
    return support::Utf8ToCodePage(code_page, utf8);
  } catch (const support::CodePageError&) {
  }
  const std::string page = code_page == 950 ? "950 (Big5)" : "936 (GBK)";
  // A secret text names none of its characters in the message.
  if (secret) {
    *why = "the " + taker + "'s code page " + page +
           " has no code for a character of the text (not named: it may be a password): the " + taker +
           " would get \"?\" in its place";
    return std::nullopt;
  }
  std::vector<std::string> missing;
  for (const support::PieceWithoutCode& piece : support::PiecesWithoutCode(code_page, utf8))
    missing.push_back(piece.name);
  std::string list;
  for (size_t i = 0; i < missing.size(); ++i)
    list += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
  *why = "the " + taker + "'s code page " + page + " has no code for the character" + (missing.size() == 1 ? " " : "s ") + list + " of the text: the " + taker +
         " would get \"?\" in " + (missing.size() == 1 ? "its" : "their") + " place";
  return std::nullopt;
}

// One line naming the refused item, such as a box by the first line of its text or a dialog by its
// kind and title, followed by the reason stored with it.
std::string DescribeRefusal(const Shown& item, int code_page) {
  if (const auto* box = std::get_if<MessageBoxShown>(&item)) {
    std::string text = ForTerminal(box->text, code_page);
    return "the box \"" + text.substr(0, text.find_first_of("\r\n")) + "\" " + box->refused;
  }
  if (const auto* dialog = std::get_if<FileDialogShown>(&item))
    return std::string("the ") + (dialog->save ? "save" : "open") + " dialog" +
           (dialog->title ? " \"" + ForTerminal(*dialog->title, code_page) + "\"" : std::string()) + " " +
           dialog->refused;
  if (const auto* dialog = std::get_if<TextDialogShown>(&item))
    return "the " + dialog->dialog + " dialog of the Common module " + dialog->refused;
  return "it was refused";
}

std::string DescribeBalloon(const kst::desktop::BalloonShown& balloon, int code_page) {
  return "balloon at " + balloon.window + "." + balloon.control + ": " + ForTerminal(balloon.text, code_page) + "\n";
}

// A heading, then the text's lines indented. The module ends lines with CR
// LF; the terminal gets plain line ends.
std::string Indented(const std::string& heading, const std::string& text, const char* indent) {
  std::string out = heading + "\n";
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += indent + line + "\n";
  }
  return out;
}

std::string DescribeWindow(const kst::desktop::WindowShown& window, int code_page) {
  return Indented("window " + window.class_name + " opened:", ForTerminal(window.picture, code_page), "  ");
}

// "picture" reprints the whole window. A one-line read is quoted on its own line; a longer read is
// indented one level deeper under its heading.
std::string DescribeStepOutput(const std::string& class_name, const kst::desktop::WindowStep& step,
                               const std::string& text, int code_page) {
  if (step.action == "picture") return Indented("window " + class_name + " now:", ForTerminal(text, code_page), "  ");
  if (text.find('\n') == std::string::npos)
    return "  read " + step.control + ": \"" + ForTerminal(text, code_page) + "\"\n";
  return Indented("  read " + step.control + ":", ForTerminal(text, code_page), "    ");
}

// For the moment before an answer: boxes and dialogs are shown without a result, and anything else
// is shown as it was recorded.
std::string DescribeAsked(const Shown& shown, int code_page) {
  if (const auto* box = std::get_if<MessageBoxShown>(&shown)) return DescribeBox(*box, code_page, false);
  if (const auto* dialog = std::get_if<FileDialogShown>(&shown)) return DescribeDialog(*dialog, code_page, false);
  if (const auto* dialog = std::get_if<TextDialogShown>(&shown)) return DescribeTextDialog(*dialog, code_page, false);
  return DescribeShown(shown, code_page);
}

std::string DescribeShown(const Shown& shown, int code_page) {
  if (const auto* balloon = std::get_if<kst::desktop::BalloonShown>(&shown))
    return DescribeBalloon(*balloon, code_page);
  if (const auto* window = std::get_if<kst::desktop::WindowShown>(&shown)) return DescribeWindow(*window, code_page);
  if (const auto* box = std::get_if<MessageBoxShown>(&shown)) return DescribeBox(*box, code_page, true);
  if (const auto* dialog = std::get_if<FileDialogShown>(&shown)) return DescribeDialog(*dialog, code_page, true);
  if (const auto* dialog = std::get_if<TextDialogShown>(&shown)) return DescribeTextDialog(*dialog, code_page, true);
  if (const auto* call = std::get_if<ShellCallShown>(&shown)) return DescribeShellCall(*call, code_page);
  return "  [something the shell does not know how to show]\n";
}

// The lambdas keep this, so the answerer must live as long as it stays installed.
void TerminalAnswerer::Install() {
  kst::desktop::SetInteractiveAnswerer([this](const Shown& shown) { return Answer(shown); });
  kst::desktop::SetInteractiveWindowDriver([this](kst::desktop::WindowDriver& driver) { DriveWindow(driver); });
}

void TerminalAnswerer::DriveWindow(kst::desktop::WindowDriver& driver) {
  // The window was recorded as its loop started: it is the last item.
  showed_.insert(kst::desktop::Record().size() - 1);
  const std::string name = driver.Form().ClassName();
  out_ << "window " << name << " opened:\n"
       << ForTerminal(kst::desktop::WindowPicture(driver.Form()), code_page_)
       << "  steps: type NAME TEXT, choose NAME ITEM, tick NAME [on|off], select NAME ROWS, click NAME,\n"
          "         dblclick NAME, key enter|esc|tab|CHAR, answer BUTTON, advance MS, read NAME, picture,\n"
          "         close (Enter closes)\n";
  while (!driver.Ended()) {
    // A question asked during an earlier step may have met the end of the input; the window is
    // then closed without reading more.
    if (input_ended_) {
      driver.Close();
      break;
    }
    auto line = ReadLine(false, "  " + name + "> ");
    if (!line) {
      // Nobody closed it: it closes as the run stops, saving nothing.
      EndOfInput();
      driver.Close();
      break;
    }
    if (line->empty()) {
      // Enter closes the window as a "close" step does, seen as one: what
      // its close question saves, or fails to, is judged as theirs.
      try {
        kst::desktop::Perform(driver, kst::desktop::WindowStep{"close", "", "", "", true});
      } catch (const std::exception& e) {
        out_ << "  " << ForTerminal(e.what(), code_page_) << "\n";
      }
      continue;
    }
    std::string error;
    auto step = kst::desktop::ParseWindowStep(*line, &error);
    if (!step) {
      // A line that does not parse is told, and the window stays open for the next line.
      out_ << "  " << error << "\n";
      continue;
    }
    step->typed = true;
    // Typed and chosen text goes to the module in its code page. It is refused whole, and not
    // sent, if any character has no code there.
    if (step->action == "type" || step->action == "choose") {
      std::string why;
      const std::optional<std::string> bytes = FromTerminalWhole(step->value, code_page_, &why);
      if (!bytes) {
        out_ << "  " << why << "\n";
        continue;
      }
      step->value = *bytes;
    }
    try {
      const std::string read = kst::desktop::Perform(driver, *step);
      // What a read gave, or what a type tells (a text the field cut):
      // every line indented, so no text of the window begins a line, where
      // it would read as the shell's own.
      if (step->action == "read" || !read.empty()) {
        std::string shown = ForTerminal(read, code_page_);
        // Example: "a\nb\nc" gets two spaces after the first LF, giving "a\n  b\nc". The next
        // search starts at at + 3, just past the inserted spaces, and finds the second LF.
        for (std::size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at + 3))
          shown.insert(at + 1, "  ");
        out_ << "  " << shown << "\n";
      }
    } catch (const std::exception& e) {
      // It may name the item typed, in the module's bytes.
      out_ << "  " << ForTerminal(e.what(), code_page_) << "\n";
      // Runs after a failed step too, since the step may have shown something before it failed.
      if (after_step_) after_step_();
      continue;
    }
    // What the step made that asked nothing (a print preview, a page
    // opened) shows here, not when the window has closed.
    if (after_step_) after_step_();
    // The window is reprinted after each step except a read, and not once it has ended or the
    // input has run out.
    if (!driver.Ended() && !input_ended_ && step->action != "read")
      out_ << ForTerminal(kst::desktop::WindowPicture(driver.Form()), code_page_);
  }
  out_ << "  window " << name << " closed\n";
}

// Each source keeps its own count of what was printed, so each call prints only what is new, and
// every item once.
void RecordPrinter::PrintNew(std::ostream& out) {
  const auto& record = kst::desktop::Record();
  for (; seen_ < record.size(); ++seen_) {
    const Shown& shown = record[seen_];
    // Items the terminal did not show get their full description. Items it did show print only
    // their answer line, and nothing when the answer was typed at the terminal. A window it drove
    // prints nothing here.
    if (!terminal_ || !terminal_->Showed(seen_)) {
      out << DescribeShown(shown, code_page_);
      continue;
    }
    // Shown when asked; what the user typed is on the screen already.
    std::visit(
        [&](const auto& item) {
          if constexpr (requires { item.answered_by; }) {
            if (item.answered_by == AnsweredBy::Answerer) return;
            const std::string full = DescribeShown(shown, code_page_);
            // Takes the description from its last answer line to the end.
            const auto answer = full.rfind("    -> ");
            if (answer != std::string::npos) out << full.substr(answer);
          }
        },
        shown);
  }
  // The print library's previews: the template, the header and the rows as
  // the library received them.
  const auto& jobs = kst_client::outform::Jobs();
  for (; previews_seen_ < jobs.size(); ++previews_seen_) {
    const auto& job = jobs[previews_seen_];
    out << "  [print] preview, template \"" << job.template_name << "\"";
    if (!job.ok) {
      out << ": failed (" << ForTerminal(job.error, code_page_) << ")\n";
      continue;
    }
    out << ", " << job.rows.size() << " row" << (job.rows.size() == 1 ? "" : "s")
        << "\n    header: " << ForTerminal(job.header_text, code_page_) << "\n";
    std::istringstream rows(ForTerminal(job.rows_text, code_page_));
    for (std::string row; std::getline(rows, row);) {
      if (!row.empty() && row.back() == '\r') row.pop_back();
      out << "    " << row << "\n";
    }
  }
  // The browser's prints: which page, and how each element with an id was
  // shown in it (what only the paper shows, the page on screen hides).
  const auto& pages = kst::browser::PrintJobs();
  for (; pages_printed_ < pages.size(); ++pages_printed_) {
    const auto& page = pages[pages_printed_];
    out << "  [browser] " << (page.command == 6 ? "print" : "print preview") << " of " << page.browser;
    if (page.displays.empty()) out << ", no element with an id";
    for (const auto& [id, display] : page.displays)
      out << ", " << id << " " << (display.empty() ? "shown as designed" : "display " + display);
    out << "\n";
  }
  // Help pages ("file.chm::/HTML/<topic>.htm"): the topic and its help
  // file's name, and that none is shown. The file's path is the home
  // platform's, no place on this machine.
  const auto& help = kst::help::Calls();
  for (; help_seen_ < help.size(); ++help_seen_) {
    const std::string& page = help[help_seen_].file;
    const std::size_t at = page.find("::/HTML/");
    // Example: "guide.chm::/HTML/payee.htm" gives the topic "payee" and the file "guide.chm".
    // Without "::/HTML/", the whole text is the topic and the file is empty.
    std::string topic = at == std::string::npos ? page : page.substr(at + 8);
    if (topic.ends_with(".htm")) topic.resize(topic.size() - 4);
    std::string file = at == std::string::npos ? std::string() : page.substr(0, at);
    // Keeps only the file's name: everything up to its last slash or backslash is cut. With no
    // slash, npos + 1 is 0 and nothing is cut.
    file.erase(0, file.find_last_of("\\/") + 1);
    out << "  [help] topic " << ForTerminal(topic, code_page_)
        << (file.empty() ? "" : " of " + ForTerminal(file, code_page_))
        << ": no help on this machine (it has no help viewer)\n";
  }
  // The Common module's information dialogs (its text dialogs are shown
  // above, as they ask).
  const auto& dialogs = kst_client::common::ShownDialogs();
  for (; common_seen_ < dialogs.size(); ++common_seen_) {
    const auto& dialog = dialogs[common_seen_];
    // Only these two commands are printed. Other dialogs still advance the count, so they are
    // passed over only once.
    if (dialog.command != "2" && dialog.command != "3") continue;
    out << "  [" << (dialog.command == "2" ? "business-mode information" : "business-mode limits")
        << " of the Common module]";
    for (const auto& [key, value] : dialog.fields) out << " " << key << "=" << ForTerminal(value, code_page_);
    out << "\n";
  }
  // Flushed so everything printed so far appears before the run asks anything more.
  out << std::flush;
}

}  // namespace quovan
