// Test support of the end-to-end runs: the host shell run as the user runs
// it, on a machine folder of its own, and what a test reads of a run.
//
// A window is checked by the lines of the controls that matter, whatever
// their indentation (ShowsLine), so a button moved to another panel
// changes no test while nothing a user sees changed.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/vudivod/vudivod_crypto.h"
#include "core/chinese_literal.h"
#include "platform/files/native_path.h"
#include "tests/file_contents.h"

namespace kst_e2e {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path) { return kst_test::ReadFile(path); }

inline void WriteAll(const fs::path& path, const std::string& text) {
  ASSERT_TRUE(kst::WriteFileAtomic(path.string(), text));
}

// What the nth "read CONTROL" step printed (the first when nth is 0): a
// one-line text without its quotes, or the lines of a longer one as printed
// (indented), each with its line end; "<not read>" when there is
// no such step.
inline std::string ReadOf(const std::string& output, const std::string& control, size_t nth = 0) {
  const std::string text = "\n" + output;
  const std::string heading = "\n  read " + control + ":";
  size_t at = text.find(heading);
  for (size_t i = 0; i < nth && at != std::string::npos; ++i) at = text.find(heading, at + 1);
  if (at == std::string::npos) return "<not read>";
  at += heading.size();
  if (text.compare(at, 2, " \"") == 0) {
    const size_t start = at + 2;
    return text.substr(start, text.find("\"\n", start) - start);
  }
  std::string lines;
  for (at = text.find('\n', at); at != std::string::npos && text.compare(at + 1, 4, "    ") == 0;) {
    const size_t end = text.find('\n', at + 1);
    lines += text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1) + "\n";
    at = end;
  }
  return lines;
}

inline std::string Utf8(const std::string& gbk) {
  const std::u8string text = kst::literal::ToUtf8(936, gbk);
  return std::string(text.begin(), text.end());
}

// Replaces the line of `file` that starts with `start` by `line` ("" drops it).
inline void ReplaceLine(const fs::path& file, const std::string& start, const std::string& line) {
  std::string text = ReadAll(file);
  const auto at = text.find("\n" + start);
  ASSERT_NE(at, std::string::npos) << start;
  const auto end = text.find('\n', at + 1);
  text.replace(at + 1, end - at, line.empty() ? "" : line + "\n");
  WriteAll(file, text);
}

struct ShellRun {
  int status = -1;
  std::string output;
};

// The shell on `machine` as the user calls it from `folder`, reading
// `input`, its output written to `output` and read back. It touches no other
// file of the test, so shells may run at once from several threads, each
// with its own output.
// A command line run by the system's shell, its exit status and the output
// it wrote to `output`, read back once it has ended.
inline ShellRun RunCommand(const std::string& command, const fs::path& output) {
  ShellRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = ReadAll(output);
  return run;
}

// The shell takes each single-value option once: `machine` is named only
// when `args` names no --machine of its own.
inline ShellRun RunQuovan(const fs::path& machine, const std::string& args, const fs::path& input,
                          const fs::path& output, const fs::path& folder = "/") {
  const std::string own_machine =
      args.find("--machine") == std::string::npos ? "--machine '" + machine.string() + "' " : "";
  return RunCommand("cd '" + folder.string() + "' && '" + std::string(QUOVAN_PATH) + "' " + own_machine + args + " <'" +
                        input.string() + "' >'" + output.string() + "' 2>&1",
                    output);
}

class QuovanRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kst-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top_ = root_ = pattern;
    machine_ = root_ / "machine";
  }

  // A fresh folder (and machine folder) inside this test's, for one row of a
  // table.
  void NewRoot(const std::string& name) {
    root_ = top_ / name;
    fs::create_directories(root_);
    machine_ = root_ / "machine";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(top_, ec);
  }

  // The demo profile, copied so a test can change it.
  fs::path CopyOfDemoProfile() {
    fs::path profile = root_ / "profile";
    fs::copy(fs::path(KST_SOURCE_DIR) / "profiles" / "demo", profile, fs::copy_options::recursive);
    return profile;
  }

  // A copy of the demo profile for runs at the given local time: every later
  // run of the test (Quovan, QuovanScript) gives "--clock" at it unless its
  // arguments give their own, so the machine folder lives on a set clock,
  // which the bank and the module's server both read (the profile's offset
  // is left at the demo's 0: it would move the module's server clock only).
  // Called again, the same copy, and the runs after it at the new time (a
  // later run of the same profile on another day). The clock stands still
  // but for the steps' advances.
  fs::path ProfileAt(int year, int month, int day, int hour, int minute) {
    const fs::path profile = fs::exists(root_ / "profile") ? root_ / "profile" : CopyOfDemoProfile();
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d00", year, month, day, hour, minute);
    clock_ = text;
    return profile;
  }
  // The same at the hour and minute of today.
  fs::path ProfileAt(int hour, int minute) {
    const std::time_t now = std::time(nullptr);
    const std::tm today = *std::localtime(&now);
    return ProfileAt(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, hour, minute);
  }
  // The option that sets the clock of the last ProfileAt ("--clock TIME "),
  // for a run started otherwise than by Quovan; "" before any.
  std::string ClockOption() const { return clock_.empty() ? "" : "--clock " + clock_ + " "; }

  // Drops a host item's line from a profile's items.
  static void RemoveItem(const fs::path& profile, const std::string& key) {
    std::string items = ReadAll(profile / "kv" / "items.txt");
    const auto line = items.find(key + " =");
    ASSERT_NE(line, std::string::npos) << key;
    items.erase(line, items.find('\n', line) - line);
    WriteAll(profile / "kv" / "items.txt", items);
  }

  // The shell as the user calls it: with this test's machine folder (unless
  // args names another), from `folder`, reading `input`.
  ShellRun Quovan(const std::string& args, const std::string& input = "", const fs::path& folder = "/") {
    const fs::path stdin_file = root_ / "input.txt";
    WriteAll(stdin_file, input);
    const std::string clock = args.find("--clock") == std::string::npos ? ClockOption() : "";
    return RunQuovan(machine_, clock + args, stdin_file, root_ / "output.txt", folder);
  }

  // The same answering from `script`, written to this test's folder first.
  ShellRun QuovanScript(const std::string& script, const std::string& args) {
    const fs::path file = root_ / "script.txt";
    WriteAll(file, script);
    return Quovan("--script '" + file.string() + "' " + args);
  }

  // The module's log, each line decoded from its Base64 form (the demo
  // configures no password, so the lines are not enciphered).
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::istringstream stored(ReadAll(machine_ / "Log" / "kestrum.log"));
    std::string line;
    while (std::getline(stored, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto decoded = kst_client::vudivod::FromBase64(line);
      lines.push_back(decoded ? *decoded : "<not Base64: " + line + ">");
    }
    return lines;
  }

  bool LogHas(const std::string& text) {
    for (const auto& line : LogLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  fs::path top_, root_, machine_;
  // The local time of the last ProfileAt, yyyymmddhhnnss; "" before any.
  std::string clock_;
};

// Tomorrow's date, yyyymmdd: an instruction expected then at 10:00 is
// taken at any hour.
inline std::string Tomorrow() {
  const std::time_t then = std::time(nullptr) + 24 * 60 * 60;
  std::tm local{};
  localtime_r(&then, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

inline bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

inline size_t Count(const std::string& output, const std::string& text) {
  size_t n = 0;
  for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
  return n;
}

// Whether a line of the output, its leading blanks aside, is exactly `line`
// (a control's line of a window picture: "TQVBitBtn btSave <Save[&S]> (disabled)").
inline bool ShowsLine(const std::string& output, const std::string& line) {
  std::istringstream lines(output);
  for (std::string shown; std::getline(lines, shown);) {
    const size_t text = shown.find_first_not_of(' ');
    if (text != std::string::npos && shown.compare(text, std::string::npos, line) == 0) return true;
  }
  return false;
}

// Whether the output shows the bank's answer to an instruction it holds
// already (waiting for approval) as a line of its own: the request that
// holds the reference, and when ("2027-01-05 10:45:00") and by which login
// it was entered, this run's, or another's named by eight hexadecimal
// digits of its number, which a test cannot know beforehand.
inline bool ShowsHeld(const std::string& output, const std::string& reference, const std::string& number,
                      const std::string& entered, bool this_login) {
  const std::string start = Utf8(GBK("业务参考号")) + reference + Utf8(GBK("已被请求")) + number +
                            Utf8(GBK("使用，等待审批，")) + entered + Utf8(GBK("由"));
  const std::string end = Utf8(GBK("提交：未再次入账；如确需再次提交相同的指令，请使用新的业务参考号"));
  const std::string other = Utf8(GBK("另一登录（")), close = Utf8(GBK("）"));
  std::istringstream lines(output);
  for (std::string shown; std::getline(lines, shown);) {
    const size_t text = shown.find_first_not_of(' ');
    if (text == std::string::npos) continue;
    const std::string line = shown.substr(text);
    if (!line.starts_with(start) || !line.ends_with(end) || line.size() < start.size() + end.size()) continue;
    const std::string login = line.substr(start.size(), line.size() - start.size() - end.size());
    if (this_login) {
      if (login == Utf8(GBK("本登录"))) return true;
      continue;
    }
    if (login.size() == other.size() + 8 + close.size() && login.starts_with(other) && login.ends_with(close) &&
        login.substr(other.size(), 8).find_first_not_of("0123456789abcdef") == std::string::npos)
      return true;
  }
  return false;
}

// When a file was last written, as the shell names it: local time, to the
// minute ("2026-12-15 10:02").
inline std::string WrittenAt(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
  std::tm local{};
  localtime_r(&status.st_mtime, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The payee editor's script that reads the book and closes.
inline const std::string kReadPayeeBook =
    "window TReceiveInfoEditFrm\n  advance 50\n  read lvRecvInfo\n  click btnExit\nend\n";

// The payee file's title line in simplified Chinese, as the editor writes
// it under 936 (and as every export wrote it before exports took the
// user's language).
inline std::string PayeeFileTitles() {
  return GBK("收款人编号,收款人帐号,收款人名称及地址,收款行名称及地址,收款行代理行名称及地址,收款行类型") + "\r\n";
}

// The payee editor's steps that add a payee of another bank, its bank typed.
inline std::string AddPayeeOfAnotherBank(const std::string& number, const std::string& account, const std::string& name,
                                         const std::string& bank) {
  return "  click btnAdd\n  type CrtSqnEd " + number + "\n  type edReceiveAccount " + account +
         "\n  type redReceiverNameAddr " + name + "\n  choose cbxNameType " + Utf8(GBK("其他银行")) +
         "\n  type redRecBankNameAddr " + bank + "\n  click btnOK\n";
}

// A shell that reads its input as the test writes it, through a named pipe,
// so that a test acts between two of its steps (another shell's save, a
// file moved) once the output shows the steps before have run: the shell
// prints each prompt when the step before it is done.
class LiveShell {
 public:
  // The pipe and the output are `folder`'s "live-input" and "live-output.txt".
  LiveShell(const fs::path& machine, const std::string& args, const fs::path& folder)
      : input_(folder / "live-input"), output_(folder / "live-output.txt") {
    // A shell that ended early must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(::mkfifo(input_.c_str(), 0600), 0) << input_;
    running_ = std::thread([this, machine, args] { run_ = RunQuovan(machine, args, input_, output_); });
    fd_ = ::open(input_.c_str(), O_WRONLY);  // once the shell opens its end
    EXPECT_GE(fd_, 0) << input_;
  }
  LiveShell(const LiveShell&) = delete;
  LiveShell& operator=(const LiveShell&) = delete;
  ~LiveShell() { Finish(); }

  void Send(const std::string& lines) {
    for (size_t sent = 0; fd_ >= 0 && sent < lines.size();) {
      const ssize_t n = ::write(fd_, lines.data() + sent, lines.size() - sent);
      if (n <= 0) {
        ADD_FAILURE() << "the shell took no more input";
        return;
      }
      sent += static_cast<size_t>(n);
    }
  }
  // Waits until the output holds `text` `count` times; only a shell that
  // has hung past ten minutes, however busy the machine, fails it.
  bool WaitFor(const std::string& text, size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (std::chrono::steady_clock::now() < until) {
      if (Count(ReadAll(output_), text) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "\"" << text << "\" not shown " << count << " times:\n" << ReadAll(output_);
    return false;
  }
  std::string Output() const { return ReadAll(output_); }
  // Ends the input; the run once the shell has ended.
  ShellRun Finish() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (running_.joinable()) running_.join();
    return run_;
  }

 private:
  fs::path input_, output_;
  int fd_ = -1;
  ShellRun run_;
  std::thread running_;
};

// What the nth "read CONTROL" step (the first when nth is 0) printed in a
// window of `window_class` driven from the input (the shell echoes the
// step, then prints the text on its own line); "<not read>" when there is
// no such step.
inline std::string LiveRead(const std::string& output, const std::string& window_class, const std::string& control,
                            size_t nth = 0) {
  const std::string step = window_class + "> read " + control + "\n  ";
  size_t at = output.find(step);
  for (size_t i = 0; i < nth && at != std::string::npos; ++i) at = output.find(step, at + 1);
  if (at == std::string::npos) return "<not read>";
  const size_t value = at + step.size();
  return output.substr(value, output.find('\n', value) - value);
}

// The GBK text (a literal of the module's) as the shell prints it: UTF-8.
inline std::string Utf8Of(int code_page, const std::string& bytes) {
  const std::u8string text = kst::literal::ToUtf8(code_page, bytes);
  return std::string(text.begin(), text.end());
}

}  // namespace kst_e2e
