// The questions the terminal asks for the desktop: a box, a file dialog or
// a text dialog of the Common module is shown, and the person's answer read
// back line by line (a password with the echo off). See TerminalAnswerer in
// terminal_desktop.h for the contract.
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "apps/quovan/terminal_desktop.h"
#include "platform/win32/message_box.h"

namespace quovan {

using kst::desktop::ButtonName;
using kst::desktop::BoxButtons;
using kst::desktop::FileDialogShown;
using kst::desktop::MessageBoxShown;
using kst::desktop::Shown;
using kst::desktop::TextDialogShown;

namespace {

// The terminal's modes while a line is read: the shell reads the keys
// itself, a byte at a time and without the terminal's echo, and echoes
// only what it reads (nothing of a secret). So a key typed ahead of a
// question is never echoed, nor read as part of the line before it: it
// waits with the terminal until the question drops it. A signal that ends
// the shell meanwhile gives the modes back first, so the terminal the user
// is left with echoes again.
volatile std::sig_atomic_t modes_changed = 0;
termios modes_before_reading{};
termios modes_while_reading{};

void RestoreModesAndEnd(int signal) {
  if (modes_changed) tcsetattr(STDIN_FILENO, TCSANOW, &modes_before_reading);
  // Once this returns, the signal, raised again, ends the shell as it would
  // have without this handler.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// The prompt of the line read, asked again after a stop (Ctrl-Z, then fg):
// what was typed of the line before the stop is dropped.
char reading_prompt[256] = {};
volatile std::sig_atomic_t stopped_meanwhile = 0;
struct sigaction stop_handler {};

// Ctrl-Z: the terminal's own modes while the shell is stopped; once it
// goes on, the shell's again, and the prompt asked again.
void RestoreModesAndStop(int) {
  const int saved_errno = errno;
  if (modes_changed) tcsetattr(STDIN_FILENO, TCSANOW, &modes_before_reading);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  raise(SIGTSTP);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  // The stop takes effect here, and the shell goes on from here.
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &stop_handler, nullptr);
  if (modes_changed) {
    tcsetattr(STDIN_FILENO, TCSANOW, &modes_while_reading);
    stopped_meanwhile = 1;
    const ssize_t written = write(STDOUT_FILENO, reading_prompt, std::strlen(reading_prompt));
    (void)written;
  }
  errno = saved_errno;
}

// The shell's modes for one line read, and the handlers that give the
// terminal's back, until it goes.
class ReadingModes {
 public:
  explicit ReadingModes(const std::string& prompt) {
    if (tcgetattr(STDIN_FILENO, &modes_before_reading) != 0) return;
    struct sigaction restore {};
    restore.sa_handler = RestoreModesAndEnd;
    sigemptyset(&restore.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &restore, &before_[i]);
    std::snprintf(reading_prompt, sizeof reading_prompt, "%s", prompt.c_str());
    stopped_meanwhile = 0;
    stop_handler = {};
    stop_handler.sa_handler = RestoreModesAndStop;
    sigemptyset(&stop_handler.sa_mask);
    // The read goes on after the stop: the line typed then is the answer.
    stop_handler.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop_handler, &before_stop_);
    modes_while_reading = modes_before_reading;
    modes_while_reading.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes_while_reading.c_cc[VMIN] = 1;
    modes_while_reading.c_cc[VTIME] = 0;
    modes_changed = 1;
    own_ = tcsetattr(STDIN_FILENO, TCSANOW, &modes_while_reading) == 0;
    if (!own_) modes_changed = 0;
  }
  ~ReadingModes() {
    if (own_) tcsetattr(STDIN_FILENO, TCSANOW, &modes_before_reading);
    modes_changed = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &before_[i], nullptr);
    sigaction(SIGTSTP, &before_stop_, nullptr);
  }
  ReadingModes(const ReadingModes&) = delete;
  ReadingModes& operator=(const ReadingModes&) = delete;
  // Whether the shell reads the keys itself (and echoes them).
  bool Own() const { return own_; }
  const termios& Before() const { return modes_before_reading; }

 private:
  struct sigaction before_[std::size(kEndingSignals)] {};
  struct sigaction before_stop_ {};
  bool own_ = false;
};

void Echo(const std::string& text) {
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + sent, text.size() - sent);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// What was typed on the terminal and not read yet, discarded: its
// characters, and whether the last line of it was not ended.
struct Dropped {
  std::size_t characters = 0;
  bool partial_line = false;
};

// Discards what was typed on the terminal and not read yet. A canonical
// terminal counts only whole lines as readable: for a moment it reads
// without lines, so a line begun is counted (and told) too. The shell reads
// the terminal a byte at a time (ReadTerminalLine), so nothing typed ahead
// waits in a buffer of its own.
Dropped DropTypedAhead() {
  Dropped dropped;
  termios modes{};
  const bool canonical = tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & ICANON);
  if (canonical) {
    termios raw = modes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return dropped;
  }
  int pending = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &pending) != 0 || pending < 0) pending = 0;
  char last = '\n';
  for (int left = pending; left > 0;) {
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(left)));
    if (n <= 0) break;
    dropped.characters += static_cast<std::size_t>(n);
    last = buffer[n - 1];
    // It may be a password typed ahead.
    std::memset(buffer, 0, sizeof buffer);
    left -= static_cast<int>(n);
  }
  dropped.partial_line = dropped.characters > 0 && last != '\n' && last != '\r';
  tcflush(STDIN_FILENO, TCIFLUSH);
  if (canonical) tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  return dropped;
}

// One line of the terminal, read a byte at a time so that what follows it
// stays with the terminal (DropTypedAhead finds it there). False at the
// end of the input; `whole` false when the end of the input cut the line
// short (Ctrl-D after some characters, then Ctrl-D again). Where the shell
// reads the keys itself (`modes`), it edits the line as the terminal would
// (erase, kill, end of file) and echoes it, but a `secret`.
bool ReadTerminalLine(std::string& line, bool& whole, const ReadingModes* modes, bool secret) {
  line.clear();
  whole = false;
  const bool own = modes && modes->Own();
  const cc_t erase = own ? modes->Before().c_cc[VERASE] : 0, kill = own ? modes->Before().c_cc[VKILL] : 0,
             end = own ? modes->Before().c_cc[VEOF] : 0;
  bool end_once = false;
  for (;;) {
    char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !line.empty();
    if (stopped_meanwhile) {
      // Stopped and continued: the prompt is asked again, the line begun
      // before is gone.
      stopped_meanwhile = 0;
      std::fill(line.begin(), line.end(), '\0');
      line.clear();
      end_once = false;
    }
    if (!own) {
      if (c == '\n') return whole = true;
      line += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      Echo("\n");
      return whole = true;
    }
    if (byte == end && end != 0) {
      if (line.empty()) return false;
      // A line begun, then the end of the input twice: cut short.
      if (end_once) {
        Echo("\n");
        return true;
      }
      end_once = true;
      continue;
    }
    end_once = false;
    if ((byte == erase && erase != 0) || byte == 0x7F || c == '\b') {
      if (line.empty()) continue;
      std::size_t at = line.size() - 1;
      while (at > 0 && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) --at;
      const bool wide = static_cast<unsigned char>(line[at]) >= 0xE0;
      std::fill(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(), '\0');
      line.resize(at);
      if (!secret) Echo(wide ? "\b\b  \b\b" : "\b \b");
      continue;
    }
    if (byte == kill && kill != 0) {
      if (!secret)
        for (const char k : line)
          if ((static_cast<unsigned char>(k) & 0xC0) != 0x80) Echo("\b \b");
      std::fill(line.begin(), line.end(), '\0');
      line.clear();
      continue;
    }
    line += c;
    if (secret) continue;
    // A control key is shown as the terminal shows it (^[), never sent raw.
    if (byte < 0x20 && c != '\t')
      Echo(std::string("^") + static_cast<char>(byte + 0x40));
    else
      Echo(std::string(1, c));
  }
}

// "PATH [TYPE]": the path, and the type when the last word is a number.
std::pair<std::string, std::optional<long long>> PathAndType(const std::string& line) {
  std::string text = line;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  const std::size_t blank = text.find_last_of(" \t");
  if (blank != std::string::npos) {
    const std::string last = text.substr(blank + 1);
    if (last.size() <= 5 && last.find_first_not_of("0123456789") == std::string::npos) {
      std::string path = text.substr(0, blank);
      while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.pop_back();
      if (!path.empty()) return {path, std::stoll(last)};
    }
  }
  return {text, std::nullopt};
}

// The prompt of a text dialog: which of the password's two entries is
// asked, when the dialog asks it twice.
std::string TextPrompt(const TextDialogShown& dialog) {
  if (dialog.dialog != "InputPassword") return "  text (Enter to cancel)> ";
  for (const auto& [key, value] : dialog.fields)
    if (key == "Confirm" && value == "true") return "  the same password again, to confirm (Enter to cancel)> ";
  return "  password (Enter to cancel)> ";
}

}  // namespace

std::optional<std::string> TerminalAnswerer::ReadCommandLine() {
  std::string line;
  bool got = false, whole = false;
  if (in_is_terminal_) {
    ReadingModes modes("command number (Enter to quit)> ");
    got = ReadTerminalLine(line, whole, &modes, false);
  } else {
    got = static_cast<bool>(std::getline(in_, line));
    whole = got && !in_.eof();
  }
  if (!got) return std::nullopt;
  if (!in_is_terminal_) out_ << Visible(line, false) << "\n";
  if (!whole) {
    out_ << "  the input ended within a line: a line not ended by Enter runs no command\n";
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void TerminalAnswerer::DropTypedAheadAndTell() {
  if (!in_is_terminal_) return;
  const Dropped dropped = DropTypedAhead();
  if (dropped.characters == 0) return;
  out_ << "  typed before this question was shown, dropped unread (" << dropped.characters
       << (dropped.characters == 1 ? " character" : " characters")
       << (dropped.partial_line ? ", a line not ended among them" : "") << "): answer it now\n";
}

std::optional<std::string> TerminalAnswerer::ReadLine(bool secret, const std::string& prompt, bool question) {
  std::optional<ReadingModes> modes;
  if (in_is_terminal_) {
    out_ << std::flush;
    modes.emplace(prompt);
  }
  // Only a key pressed after a question is shown answers it; and what was
  // typed ahead is dropped with the echo off already, so none of it shows.
  if (question) DropTypedAheadAndTell();
  if (!prompt.empty()) out_ << prompt;
  out_ << std::flush;
  std::string line;
  bool got = false, whole = false;
  if (in_is_terminal_) {
    got = ReadTerminalLine(line, whole, modes ? &*modes : nullptr, secret);
  } else {
    got = static_cast<bool>(std::getline(in_, line));
    whole = got && !in_.eof();
  }
  const bool echoed = modes && modes->Own();
  modes.reset();
  // The terminal (or the shell, for it) echoes what is typed, except a
  // secret; input from a pipe is echoed here so the transcript reads the
  // same (a secret never).
  if (!got || (in_is_terminal_ && !echoed && (secret || !whole)))
    out_ << "\n";
  else if (!in_is_terminal_)
    out_ << (secret ? "" : Visible(line, false)) << "\n";
  if (!got) return std::nullopt;
  if (!whole) {
    // A line the end of the input cut short was not given: "yes" then
    // Ctrl-D twice agrees to nothing.
    std::fill(line.begin(), line.end(), '\0');
    out_ << "  the input ended within a line: a line not ended by Enter answers nothing\n";
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void TerminalAnswerer::EndOfInput() {
  if (input_ended_) return;
  input_ended_ = true;
  out_ << "  the input ended: no answer. The run stops here: every question still open gets the choice that "
          "changes nothing, every window still open closes without saving or sending, and no later command runs\n"
       << std::flush;
  kst::desktop::StopRun();
  if (input_ends_) input_ends_();
}

std::optional<kst::desktop::Answer> TerminalAnswerer::Answer(const Shown& shown) {
  // The desktop records the item once it is answered: it takes the next index.
  showed_.insert(kst::desktop::Record().size());
  if (input_ended_) return std::nullopt;
  if (const auto* box = std::get_if<MessageBoxShown>(&shown)) {
    out_ << DescribeAsked(shown, code_page_);
    const std::vector<int> buttons = BoxButtons(box->flags);
    // Keys pressed before the question was on the screen (a pasted step's
    // blank line, an Enter typed with a path) were not meant for it: only a
    // key pressed after it answers it; so at every prompt of a question.
    for (bool first = true;; first = false) {
      const std::string prompt =
          std::string("  answer (a button, Enter for ") + ButtonName(kst::desktop::DefaultButton(box->flags)) + ")> ";
      auto line = ReadLine(false, prompt, first);
      if (!line) {
        EndOfInput();
        return std::nullopt;
      }
      if (line->empty()) return std::nullopt;
      for (int button : buttons)
        if (*line == ButtonName(button)) return kst::desktop::Answer{kst::desktop::BoxAnswer{button}};
      out_ << "  not a button of this box\n";
    }
  }
  if (const auto* dialog = std::get_if<FileDialogShown>(&shown)) {
    out_ << DescribeAsked(shown, code_page_);
    return AnswerFileDialog(*dialog);
  }
  if (const auto* dialog = std::get_if<TextDialogShown>(&shown)) {
    const bool secret = dialog->dialog == "InputPassword";
    out_ << DescribeAsked(shown, code_page_);
    const std::string prompt = TextPrompt(*dialog);
    for (bool first = true;; first = false) {
      auto line = ReadLine(secret, prompt, first);
      if (!line) {
        EndOfInput();
        return std::nullopt;
      }
      if (line->empty()) return kst::desktop::Answer{kst::desktop::TextAnswer{}};
      // A password changed in silence would lock the file it guards.
      std::string why;
      std::optional<std::string> bytes = FromTerminalWhole(*line, code_page_, &why, "dialog", secret);
      std::fill(line->begin(), line->end(), '\0');
      if (bytes) {
        kst::desktop::Answer answer{kst::desktop::TextAnswer{true, *bytes}};
        std::fill(bytes->begin(), bytes->end(), '\0');
        return answer;
      }
      out_ << "  " << why << "\n";
    }
  }
  out_ << DescribeShown(shown, code_page_);
  return std::nullopt;
}

std::optional<kst::desktop::Answer> TerminalAnswerer::AnswerFileDialog(const FileDialogShown& dialog) {
  const std::vector<kst::desktop::FileType> types = dialog.save ? kst::desktop::FileTypes(dialog.filter)
                                                                : std::vector<kst::desktop::FileType>{};
  const std::string count = std::to_string(types.size());
  for (bool first = true;; first = false) {
    auto line = ReadLine(false, types.size() > 1 ? "  file (PATH [TYPE], Enter to cancel)> " : "  file (Enter to cancel)> ",
                         first);
    if (!line) {
      EndOfInput();
      return std::nullopt;
    }
    if (line->empty()) return kst::desktop::Answer{kst::desktop::DialogAnswer{}};
    if (types.empty()) return kst::desktop::Answer{kst::desktop::DialogAnswer{true, *line, 0}};
    auto [path, type] = PathAndType(*line);
    const DWORD named = kst::desktop::FileTypeOfName(types, path);
    if (type && (*type < 1 || *type > static_cast<long long>(types.size()))) {
      out_ << "  no type " << *type << ": the types are 1 to " << count << "\n";
      continue;
    }
    if (type && named && static_cast<DWORD>(*type) != named) {
      // Saved as another type, the file would be written in that type's
      // form under a name that promises this one's (an enciphered name over
      // plain text).
      out_ << "  " << Visible(path, false) << " ends in the extension of type " << named << " ("
           << ForTerminal(types[named - 1].text, code_page_) << "), not of type " << *type
           << ": give it as type " << named << ", or name it otherwise\n";
      continue;
    }
    DWORD chosen = type ? static_cast<DWORD>(*type) : named;
    for (bool first_type = true; chosen == 0; first_type = false) {
      const DWORD proposed = dialog.filter_index >= 1 && dialog.filter_index <= types.size() ? dialog.filter_index : 1;
      auto answer = ReadLine(false,
                             "  type of " + Visible(path, false) + " (1 to " + count + ", Enter for " +
                                 std::to_string(proposed) + ")> ",
                             first_type);
      if (!answer) {
        EndOfInput();
        return std::nullopt;
      }
      if (answer->empty()) {
        chosen = proposed;
      } else if (answer->size() <= 5 && answer->find_first_not_of("0123456789") == std::string::npos &&
                 std::stoll(*answer) >= 1 && std::stoll(*answer) <= static_cast<long long>(types.size())) {
        chosen = static_cast<DWORD>(std::stoll(*answer));
      } else {
        out_ << "  not a type of this dialog: the types are 1 to " << count << "\n";
      }
    }
    return kst::desktop::Answer{kst::desktop::DialogAnswer{true, path, chosen}};
  }
}


}  // namespace quovan
