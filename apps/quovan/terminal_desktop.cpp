#include "apps/quovan/terminal_desktop.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "apps/quovan/host_setup.h"
#include "client/outform/outform.h"
#include "client/support/code_page_text.h"
#include "client/txr/txr_text.h"
#include "platform/browser/cpp_web_browser.h"
#include "platform/vcl/forms.h"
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

const char* KindOf(UINT flags) {
  switch (flags & 0xF0) {
    case MB_ICONERROR: return "error";
    case MB_ICONQUESTION: return "question";
    case MB_ICONWARNING: return "warning";
    case MB_ICONINFORMATION: return "information";
    default: return "message";
  }
}

const char* By(AnsweredBy by) {
  switch (by) {
    case AnsweredBy::Script: return "script";
    case AnsweredBy::Answerer: return "terminal";
    case AnsweredBy::RunStopped: return "the run had stopped: the choice that changes nothing";
    default: return "default";
  }
}

// The script's answer the item refused, before the answer it got instead.
std::string RefusedLine(const std::string& refused) {
  return refused.empty() ? "" : "    the script's answer refused: it " + refused + "\n";
}

// Every line of a text indented, so a box reads as one block.
std::string Indented(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += "    " + line + "\n";
  }
  return out;
}

std::string DescribeBox(const MessageBoxShown& box, int code_page, bool with_answer) {
  std::string out = std::string("  [") + KindOf(box.flags) + " box]";
  if (!box.caption.empty()) out.append(" ").append(ForTerminal(box.caption, code_page));
  out += "\n";
  out += Indented(ForTerminal(box.text, code_page));
  out += "    buttons:";
  for (int button : BoxButtons(box.flags)) out += std::string(" ") + ButtonName(button);
  out += "\n";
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
  if (with_answer) {
    std::string result = dialog.result;
    for (char& c : result)
      if (c == '\0') c = ' ';
    out += RefusedLine(dialog.refused) + "    -> " + (dialog.chosen ? result : std::string("cancel")) + " (" +
           By(dialog.answered_by) + ")\n";
  }
  return out;
}

std::string DescribeTextDialog(const TextDialogShown& dialog, int code_page, bool with_answer) {
  std::string out = "  [" + dialog.dialog + " dialog of the Common module]\n";
  for (const auto& [key, value] : dialog.fields)
    out += "    " + ForTerminal(key, code_page) + " = " + ForTerminal(value, code_page) + "\n";
  // Only whether a text was given: it may be a password.
  if (with_answer)
    out += RefusedLine(dialog.refused) + "    -> " + (dialog.given ? "a text was given" : "cancel") + " (" +
           By(dialog.answered_by) + ")\n";
  return out;
}

std::string DescribeShellCall(const ShellCallShown& call, int code_page) {
  std::string out = "  [shell] " + (call.verb ? ForTerminal(*call.verb, code_page) : std::string("(default verb)")) +
                    " " + ForTerminal(call.file, code_page);
  if (call.parameters) out.append(" ").append(ForTerminal(*call.parameters, code_page));
  out += "  (show " + std::to_string(call.show) + ", result " + std::to_string(call.result) + ")\n";
  return out;
}

}  // namespace

std::string Visible(std::string_view utf8, bool line_breaks) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const bool next_is_lf = i + 1 < utf8.size() && utf8[i + 1] == '\n';
    const bool c1 = c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F &&
                    static_cast<unsigned char>(utf8[i + 1]) >= 0x80;
    const bool control = (c < 0x20 && c != '\t') || c == 0x7F;
    const bool kept_break = line_breaks && (c == '\n' || (c == '\r' && next_is_lf));
    char escape[8];
    if (c1) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(utf8[++i]));
      out += escape;
    } else if (control && !kept_break) {
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string ForTerminal(const std::string& bytes, int charset) {
  return Visible(kst_client::txr::ToUtf8(AnsiCodePage(charset), bytes), true);
}

std::string FromTerminal(const std::string& utf8, int charset) {
  return kst_client::txr::FromUtf8(AnsiCodePage(charset), utf8);
}

std::optional<std::string> FromTerminalWhole(const std::string& utf8, int charset, std::string* why,
                                             const std::string& taker) {
  namespace support = kst_client::support;
  const int code_page = AnsiCodePage(charset);
  try {
    return support::Utf8ToCodePage(code_page, utf8);
  } catch (const support::CodePageError&) {
  }
  std::vector<std::string> missing;
  for (const support::PieceWithoutCode& piece : support::PiecesWithoutCode(code_page, utf8))
    missing.push_back(piece.name);
  std::string list;
  for (size_t i = 0; i < missing.size(); ++i)
    list += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
  *why = "the " + taker + "'s code page " + std::string(code_page == 950 ? "950 (Big5)" : "936 (GBK)") +
         " has no code for the character" + (missing.size() == 1 ? " " : "s ") + list + " of the text: the " + taker +
         " would get \"?\" in " + (missing.size() == 1 ? "its" : "their") + " place";
  return std::nullopt;
}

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

std::string DescribeStepOutput(const std::string& class_name, const kst::desktop::WindowStep& step,
                               const std::string& text, int code_page) {
  if (step.action == "picture") return Indented("window " + class_name + " now:", ForTerminal(text, code_page), "  ");
  if (text.find('\n') == std::string::npos)
    return "  read " + step.control + ": \"" + ForTerminal(text, code_page) + "\"\n";
  return Indented("  read " + step.control + ":", ForTerminal(text, code_page), "    ");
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

std::optional<std::string> TerminalAnswerer::ReadLine(bool secret) {
  termios saved{};
  const bool hide = secret && in_is_terminal_ && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (hide) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(in_, line));
  if (hide) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  // The terminal echoes what is typed, except a hidden entry; input from a
  // pipe is echoed here so the transcript reads the same (a secret never).
  if (!got || hide)
    out_ << "\n";
  else if (!in_is_terminal_)
    out_ << (secret ? "" : Visible(line, false)) << "\n";
  if (!got) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<kst::desktop::Answer> TerminalAnswerer::Answer(const Shown& shown) {
  // The desktop records the item once it is answered: it takes the next index.
  showed_.insert(kst::desktop::Record().size());
  if (const auto* box = std::get_if<MessageBoxShown>(&shown)) {
    out_ << DescribeBox(*box, code_page_, false);
    const std::vector<int> buttons = BoxButtons(box->flags);
    for (;;) {
      out_ << "  answer (a button, Enter for the default)> " << std::flush;
      auto line = ReadLine(false);
      if (!line || line->empty()) return std::nullopt;
      for (int button : buttons)
        if (*line == ButtonName(button)) return kst::desktop::Answer{kst::desktop::BoxAnswer{button}};
      out_ << "  not a button of this box\n";
    }
  }
  if (const auto* dialog = std::get_if<FileDialogShown>(&shown)) {
    out_ << DescribeDialog(*dialog, code_page_, false);
    out_ << "  file (Enter to cancel)> " << std::flush;
    auto line = ReadLine(false);
    if (!line || line->empty()) return kst::desktop::Answer{kst::desktop::DialogAnswer{}};
    return kst::desktop::Answer{kst::desktop::DialogAnswer{true, *line, 0}};
  }
  if (const auto* dialog = std::get_if<TextDialogShown>(&shown)) {
    const bool secret = dialog->dialog == "InputPassword";
    out_ << DescribeTextDialog(*dialog, code_page_, false);
    out_ << (secret ? "  password (Enter to cancel)> " : "  text (Enter to cancel)> ") << std::flush;
    for (;;) {
      auto line = ReadLine(secret);
      if (!line || line->empty()) return kst::desktop::Answer{kst::desktop::TextAnswer{}};
      // A password changed in silence would lock the file it guards.
      std::string why;
      std::optional<std::string> bytes = FromTerminalWhole(*line, code_page_, &why, "dialog");
      std::fill(line->begin(), line->end(), '\0');
      if (bytes) {
        kst::desktop::Answer answer{kst::desktop::TextAnswer{true, *bytes}};
        std::fill(bytes->begin(), bytes->end(), '\0');
        return answer;
      }
      out_ << "  " << why << "\n"
           << (secret ? "  password (Enter to cancel)> " : "  text (Enter to cancel)> ") << std::flush;
    }
  }
  out_ << DescribeShown(shown, code_page_);
  return std::nullopt;
}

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
    out_ << "  " << name << "> " << std::flush;
    auto line = ReadLine(false);
    if (!line || line->empty()) {
      driver.Close();
      if (!line) return;
      continue;
    }
    std::string error;
    auto step = kst::desktop::ParseWindowStep(*line, &error);
    if (!step) {
      out_ << "  " << error << "\n";
      continue;
    }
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
      // What a read gave, or what a type tells (a text the field cut).
      if (step->action == "read" || !read.empty()) out_ << "  " << ForTerminal(read, code_page_) << "\n";
    } catch (const std::exception& e) {
      // It may name the item typed, in the module's bytes.
      out_ << "  " << ForTerminal(e.what(), code_page_) << "\n";
      if (after_step_) after_step_();
      continue;
    }
    // What the step made that asked nothing (a print preview, a page
    // opened) shows here, not when the window has closed.
    if (after_step_) after_step_();
    if (!driver.Ended() && step->action != "read")
      out_ << ForTerminal(kst::desktop::WindowPicture(driver.Form()), code_page_);
  }
  out_ << "  window " << name << " closed\n";
}

void RecordPrinter::PrintNew(std::ostream& out) {
  const auto& record = kst::desktop::Record();
  for (; seen_ < record.size(); ++seen_) {
    const Shown& shown = record[seen_];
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
  out << std::flush;
}

}  // namespace quovan
