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

// The terminal's modes while a secret is read without echo: a signal that
// ends the shell meanwhile gives them back first, so the terminal the user
// is left with echoes again.
volatile std::sig_atomic_t echo_hidden = 0;
termios modes_before_hiding{};

void RestoreModesAndEnd(int signal) {
  if (echo_hidden) tcsetattr(STDIN_FILENO, TCSANOW, &modes_before_hiding);
  // Once this returns, the signal, raised again, ends the shell as it would
  // have without this handler.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// The prompt of the hidden entry, asked again after a stop (Ctrl-Z, then
// fg): what was typed before the stop the terminal has dropped.
char hidden_prompt[128] = {};
struct sigaction stop_handler {};

// Ctrl-Z: the terminal echoes again while the shell is stopped; once it
// goes on, the echo is off again and the prompt is asked again.
void RestoreModesAndStop(int) {
  const int saved_errno = errno;
  if (echo_hidden) tcsetattr(STDIN_FILENO, TCSANOW, &modes_before_hiding);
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
  if (echo_hidden) {
    termios quiet = modes_before_hiding;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    const ssize_t written = write(STDOUT_FILENO, hidden_prompt, std::strlen(hidden_prompt));
    (void)written;
  }
  errno = saved_errno;
}

// The echo off for one read, and the handlers that give it back, until it
// goes.
class HiddenEcho {
 public:
  explicit HiddenEcho(const std::string& prompt) {
    if (tcgetattr(STDIN_FILENO, &modes_before_hiding) != 0) return;
    struct sigaction restore {};
    restore.sa_handler = RestoreModesAndEnd;
    sigemptyset(&restore.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &restore, &before_[i]);
    std::snprintf(hidden_prompt, sizeof hidden_prompt, "%s", prompt.c_str());
    stop_handler = {};
    stop_handler.sa_handler = RestoreModesAndStop;
    sigemptyset(&stop_handler.sa_mask);
    // The read goes on after the stop: the line typed then is the answer.
    stop_handler.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop_handler, &before_stop_);
    termios quiet = modes_before_hiding;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    echo_hidden = 1;
    hidden_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
  }
  ~HiddenEcho() {
    if (hidden_) tcsetattr(STDIN_FILENO, TCSANOW, &modes_before_hiding);
    echo_hidden = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &before_[i], nullptr);
    sigaction(SIGTSTP, &before_stop_, nullptr);
  }
  HiddenEcho(const HiddenEcho&) = delete;
  HiddenEcho& operator=(const HiddenEcho&) = delete;
  bool Hidden() const { return hidden_; }

 private:
  struct sigaction before_[std::size(kEndingSignals)] {};
  struct sigaction before_stop_ {};
  bool hidden_ = false;
};

// Discards what was typed on the terminal and not read yet: what the
// stream holds, and what the terminal holds (tcflush); answers how much.
std::size_t DropTypedAhead(std::istream& in) {
  int pending = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &pending) != 0 || pending < 0) pending = 0;
  std::size_t dropped = static_cast<std::size_t>(pending);
  const std::streamsize held = in.rdbuf() ? in.rdbuf()->in_avail() : 0;
  if (held > 0) {
    in.ignore(held);
    dropped += static_cast<std::size_t>(held);
  }
  tcflush(STDIN_FILENO, TCIFLUSH);
  return dropped;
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

}  // namespace

std::optional<std::string> TerminalAnswerer::ReadLine(bool secret, const std::string& prompt) {
  std::optional<HiddenEcho> hidden;
  if (secret && in_is_terminal_) hidden.emplace(prompt);
  const bool hide = hidden && hidden->Hidden();
  // Asked only once the echo is off: a key typed at the prompt is never shown.
  if (!prompt.empty()) out_ << prompt << std::flush;
  std::string line;
  const bool got = static_cast<bool>(std::getline(in_, line));
  hidden.reset();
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
    // key pressed after it answers a question of several buttons.
    if (buttons.size() > 1 && in_is_terminal_) {
      const std::size_t dropped = DropTypedAhead(in_);
      if (dropped)
        out_ << "  typed before this question was shown, dropped unread (" << dropped
             << (dropped == 1 ? " character" : " characters") << "): answer it now\n";
    }
    for (;;) {
      out_ << "  answer (a button, Enter for " << ButtonName(kst::desktop::DefaultButton(box->flags)) << ")> "
           << std::flush;
      auto line = ReadLine(false);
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
    const char* const prompt = secret ? "  password (Enter to cancel)> " : "  text (Enter to cancel)> ";
    for (;;) {
      auto line = ReadLine(secret, prompt);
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
  for (;;) {
    out_ << (types.size() > 1 ? "  file (PATH [TYPE], Enter to cancel)> " : "  file (Enter to cancel)> ") << std::flush;
    auto line = ReadLine(false);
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
    while (chosen == 0) {
      const DWORD proposed = dialog.filter_index >= 1 && dialog.filter_index <= types.size() ? dialog.filter_index : 1;
      out_ << "  type of " << Visible(path, false) << " (1 to " << count << ", Enter for " << proposed << ")> "
           << std::flush;
      auto answer = ReadLine(false);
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
