#include "apps/quovan/shell_run.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include "apps/quovan/answer_script.h"
#include "apps/quovan/bank_query.h"
#include "apps/quovan/closing_lines.h"
#include "apps/quovan/host_setup.h"
#include "apps/quovan/log_reader.h"
#include "apps/quovan/machine_clock.h"
#include "apps/quovan/module_library.h"
#include "apps/quovan/path_check.h"
#include "apps/quovan/profile_check.h"
#include "apps/quovan/reset_words.h"
#include "apps/quovan/run_outcome.h"
#include "apps/quovan/server_years.h"
#include "apps/quovan/terminal_desktop.h"
#include "client/common/common_module.h"
#include "client/kv/kv.h"
#include "client/revav/revav.h"
#include "client/tally/tally.h"
#include "client/txr/txr.h"
#include "client/vudivod/vudivod.h"
#include "client/zovuz/zovuz.h"
#include "platform/desktop/clock.h"
#include "platform/files/bounded_lock.h"
#include "platform/files/machine_folder.h"
#include "platform/files/native_path.h"
#include "platform/vcl/forms.h"
#include "platform/win32/libraries.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

std::string DefaultModulePath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ((ec ? fs::path(".") : self.parent_path()) / "libkestrum.so").string();
}

// The commands the user's menu offers ("COMMAND=n" of its lines): the module
// runs exactly these for this user.
std::set<std::int32_t> MenuCommands(const std::string& menu) {
  std::set<std::int32_t> commands;
  static const std::string kField = "COMMAND=";
  for (size_t at = menu.find(kField); at != std::string::npos; at = menu.find(kField, at + 1)) {
    const size_t from = at + kField.size();
    const std::string value = menu.substr(from, menu.find_first_of(" ;\r\n", from) - from);
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) continue;
    if (auto number = CommandNumber(value)) commands.insert(*number);
  }
  return commands;
}

// The configuration text: GBK lines ending in CR LF, shown as UTF-8.
void PrintMenu(const std::string& menu, std::ostream& out) {
  std::istringstream lines(ForTerminal(menu, 936));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out << "  " << line << "\n";
  }
}

// A word of a command line as the system's shell reads it back: in single
// quotes when it holds anything but letters, digits and "/._-+,:=@%".
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:=@%") ==
                           std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command that reads this run's log: the log is in the machine folder,
// where and how it is written the profile says, and its texts are in the
// character set's code page.
std::string ReadLogCommand(const ShellOptions& options) {
  std::string command = "quovan --read-log";
  if (!options.machine.empty()) command += " --machine " + ShellWord(options.machine);
  if (!options.profile.empty()) command += " --profile " + ShellWord(options.profile);
  if (options.charset) command += " --charset " + std::to_string(options.charset);
  return command;
}

// The latest time the desktop's clock may show: the server's clock, this one
// plus the profile's offset, stays within the years a date shows.
void HoldClockToTheServersYears() {
  long long offset = 0;
  if (const auto item = kst_client::kv::Data().Item("SYS:BASE:SERVERTIMEDIFFERENT"))
    offset = std::strtoll(item->c_str(), nullptr, 10);
  std::tm first_after{};
  first_after.tm_year = static_cast<int>(kLastServerYear + 1 - 1900);
  first_after.tm_mday = 1;
  first_after.tm_isdst = -1;
  const std::time_t end = std::mktime(&first_after);
  if (end == static_cast<std::time_t>(-1)) return;
  kst::clock::SetLatest(static_cast<std::int64_t>(end) * 1000 - 1 - offset,
                        "the server's clock, this one plus the profile's offset, stays within the year " +
                            std::to_string(kLastServerYear) + ", the last a date shows");
}

void RunCommand(ModuleLibrary& module, const std::string& command, const std::set<std::int32_t>& allowed,
                const ShellOptions& options, bool log_written, RecordPrinter& printer, std::ostream& out,
                const std::string& stopped, RunOutcome& outcome) {
  // A command after the run stopped would act on what the script (or the
  // person, whose input ended) did not mean it to.
  if (!stopped.empty()) {
    out << "CallFunc(\"" << Visible(command, false) << "\") not run: " << stopped << "\n";
    return;
  }
  std::string why;
  const std::optional<std::int32_t> number = CommandNumber(command, &why);
  if (!number) {
    out << "\"" << Visible(command, false) << "\": no such command (" << why << "); not passed to the module\n";
    outcome.CommandRefused("\"" + Visible(command, false) + "\": no such command");
    return;
  }
  out << "CallFunc(\"" << command << "\")";
  const bool runs = CommandIsKnown(*number) && allowed.count(*number);
  if (!CommandIsKnown(*number)) {
    out << "  (no such command)";
    outcome.CommandRefused("command " + command + ": no such command");
  } else if (!runs) {
    out << "  (refused: the user's rights do not allow it; it is not in this user's menu)";
    outcome.CommandRefused("command " + command + ": refused, not in this user's menu");
  }
  out << "\n" << std::flush;
  const size_t opened_before = kst::desktop::ShellCalls().size();
  const size_t windows_before = kst::desktop::Windows().size();
  const int result = module.CallFunc(command.c_str(), 0, 0, 0);
  printer.PrintNew(out);
  const bool no_window = kst::desktop::Windows().size() == windows_before;
  if (runs && (CommandOpensWindow(*number) ? no_window : kst::desktop::ShellCalls().size() == opened_before))
    out << (log_written ? "  (the module opened nothing; its log says why: " + ReadLogCommand(options) + ")\n"
                        : std::string("  (the module opened nothing; its log, which would say why, cannot be written: "
                                      "see the start of the run)\n"));
  out << "  -> " << result << "\n";
}

// What the module should have given back by the time it is unloaded.
std::vector<std::string> LeftBehind() {
  std::vector<std::string> left;
  auto count = [&left](const char* what, long n) {
    if (n != 0) left.push_back(std::string(what) + ": " + std::to_string(n));
  };
  count("ZOVUZ.dll still loaded (references)", kst::libraries::ReferenceCount("ZOVUZ.dll"));
  count("txr.dll still loaded (references)", kst::libraries::ReferenceCount("txr.dll"));
  const auto kv = kst_client::kv::Buffers();
  const auto sdk = kst_client::zovuz::Buffers();
  count("ZOVUZ.dll replies not given back", sdk.outstanding());
  count("ZOVUZ.dll replies given back wrongly", sdk.bad_releases);
  count("kv.dll buffers not given back", kv.live);
  count("kv.dll buffers given back wrongly", kv.bad_releases);
  count("txr.dll buffers not given back", kst_client::txr::OutstandingBuffers());
  count("VUDivod.Dll buffers not given back", kst_client::vudivod::OutstandingBuffers());
  count("REVav.Dll buffers not given back", kst_client::revav::Outstanding());
  count("Tally.Dll buffers not given back", kst_client::tally::GetCounters().outstanding());
  count("Common module replies not given back", kst_client::common::GetReplyCounters().outstanding());
  return left;
}

bool ReadScript(const std::string& file, ParsedScript* parsed, std::string* error) {
  std::string text, why;
  if (!ReadWholeFile(file, &text, &why)) {
    *error = "the script " + file + ": " + why;
    return false;
  }
  ParsedScript script = ParseAnswerScript(text);
  if (!script.error.empty()) {
    *error = "the script " + file + ": " + script.error;
    return false;
  }
  *parsed = std::move(script);
  return true;
}

// The bank's side of the run: what --reset-bank and --fail-next asked for.
bool PrepareBank(const ShellOptions& options, std::ostream& out, std::string* error) {
  namespace zovuz = kst_client::zovuz;
  try {
    if (options.reset_bank) {
      const zovuz::BankReset reset = zovuz::ResetBank();
      if (!reset.refused_aside.empty()) out << "bank: the refused ledger is kept as " << reset.refused_aside << "\n";
      out << "bank: reset to the profile's bank data\n";
      // What the bank had since its data is named, and kept.
      const zovuz::ResetDiscards& gone = reset.discarded;
      if (!gone.kept.empty()) {
        out << "bank: the reset took away what the bank did since its data: " << ResetTakenAway(gone)
            << " not as the bank data has them; the ledger as it was is kept as " << gone.kept;
        if (!gone.pruned.empty()) {
          out << " (only the newest " << kst::kKeptAside << " copies are kept; removed:";
          for (const std::string& file : gone.pruned) out << " " << file;
          out << ")";
        }
        out << "\n";
      }
    }
  } catch (const std::exception& e) {
    *error = std::string("the bank cannot be reset: ") + e.what();
    return false;
  }
  for (const std::string& value : options.fail_next) {
    const std::size_t colon = value.find(':');
    const std::string funnam = value.substr(0, colon);
    const std::string kind = value.substr(colon + 1);
    zovuz::Failure failure{zovuz::Fault::kTransport, 0, "", ""};
    if (kind == "refusal") failure = zovuz::AskedRefusal();
    if (kind == "empty") failure.kind = zovuz::Fault::kEmpty;
    if (kind == "malformed") failure.kind = zovuz::Fault::kMalformed;
    if (kind == "truncated") failure.kind = zovuz::Fault::kTruncated;
    zovuz::FailNext(funnam, failure);
    out << "bank: the next " << funnam << " fails (" << kind << ")\n";
  }
  return true;
}

bool CheckModuleFile(const std::string& file, std::string* error) {
  std::string why = WhyNotReadableFile(file);
  if (why.empty()) {
    char magic[4] = {};
    std::ifstream(file, std::ios::binary).read(magic, sizeof magic);
    if (std::string(magic, sizeof magic) !=
        "\x7F"
        "ELF")
      why = "it is not a shared library";
  }
  // A library of another machine, one missing a library it needs or one of
  // the four exports is found now, before the machine folder is written.
  if (why.empty() && !ProbeModule(file, &why)) why = "it does not load: " + why;
  if (!why.empty()) *error = "the module library " + file + ": " + why;
  return why.empty();
}

int ReadLog(const ShellOptions& options, std::ostream& out, std::ostream& err) {
  const std::string profile = ProfileFolder(options.profile);
  std::string error;
  ChooseMachineFolder(options.machine);
  const int profile_charset = CheckProfile(profile, "", &error);
  if (!profile_charset) {
    err << "quovan: " << error << "\n";
    return kCannotRun;
  }
  // The module writes its log in the code page of the folder's texts, which
  // every run on the folder keeps: that, not this run's character set,
  // reads it back.
  int code_page = MachineCodePage(&error);
  if (code_page < 0) {
    err << "quovan: " << error << "\n";
    return kCannotRun;
  }
  if (code_page == 0) code_page = AnsiCodePage(options.charset ? options.charset : profile_charset);
  const LogConfig log = ProfileLogConfig(profile, code_page);
  if (log.path.empty()) {
    err << "quovan: the profile " << profile << " configures no log (LOGPATH of SYS:BASE:LOGCFG)\n";
    return kCannotRun;
  }
  return PrintLog(log.path, log.password, code_page, out, err);
}

}  // namespace

int RunShell(const ShellOptions& options, std::istream& in, std::ostream& raw_out, std::ostream& raw_err,
             bool in_is_terminal) {
  // Whatever the run prints, of the module, the bank, the user's files or
  // the user's own words, reaches the terminal through the one escaping.
  VisibleOutput out(raw_out), err(raw_err);
  // What the run told before a refusal comes before it.
  err.tie(&out);
  // A wait for another shell's lock longer than a moment, and its end, are
  // told here, naming the lock and its holder.
  struct LockWaitsTold {
    kst::LockWaitTeller before;
    ~LockWaitsTold() { kst::SetLockWaitTeller(std::move(before)); }
  } lock_waits{kst::SetLockWaitTeller([&out](const kst::LockWait& wait) {
    out << "lock: " << kst::LockWaitLine(wait) << "\n" << std::flush;
  })};
  if (options.read_log) return ReadLog(options, out, err);
  const std::string profile = ProfileFolder(options.profile);
  std::string error;
  auto cannot_run = [&err, &error] {
    err << "quovan: " << error << "\n";
    return kCannotRun;
  };
  // The bank lives on the machine folder's one time (KeepClockKind): this
  // machine's clock, or the one every run of the folder sets. The profile's
  // server offset moves only the module's server clock; in the bank it
  // would move the day by which every waiting request ends.
  kst_client::zovuz::SetBankTakesServerOffset(false);
  // Named before the profile's check, touched only later: the check of the
  // bank data reads the folder's ledger.
  ChooseMachineFolder(options.machine);
  // The bank reckons in its folder's zone, whatever this shell's is; a set
  // clock is that zone's time.
  std::string zone;
  if (!FolderBankZone(&zone, &error)) return cannot_run();
  kst_client::zovuz::SetBankTimeZone(zone);
  // Before anything reads the clock, the profile's check of the server's
  // offset too: the bank's, the server's and every window's time follow it.
  if (!options.clock.empty() && !SetClockInZone(options.clock, zone, &error)) return cannot_run();
  const int profile_charset = CheckProfile(profile, options.user, &error, options.charset);
  if (!profile_charset) return cannot_run();
  const int charset = options.charset ? options.charset : profile_charset;
  // What the user named is checked before the machine folder is touched.
  for (const std::string& query : options.bank_queries)
    if (!CheckBankQuery(query, charset, &error)) return cannot_run();
  ParsedScript script;
  if (!options.script.empty() && !ReadScript(options.script, &script, &error)) return cannot_run();
  const std::string module_path = options.module.empty() ? DefaultModulePath() : options.module;
  if (!CheckModuleFile(module_path, &error) || !CheckBankData(profile, &error)) return cannot_run();

  // What the folder's preparing tells is told once the folder is known to
  // live on this run's kind of clock: a run refused for it starts nothing.
  std::ostringstream prepared;
  const bool folder_made = PrepareMachine(profile, options.machine, charset, prepared, &error);
  const bool machine_ready =
      folder_made && KeepClockKind(!options.clock.empty(), &error) && KeepBankZone(zone, &error);
  if (!folder_made || machine_ready) out << prepared.str();
  if (!machine_ready || !RegisterClientLibraries(profile, options.user, charset, out, &error, options.restore_local_info))
    return cannot_run();
  out << "profile " << profile << (options.user.empty() ? "" : ", user " + options.user) << ", character set "
      << charset << "\n";
  // The module drops what it cannot log without a word.
  const std::string log_unwritable = WhyLogCannotBeWritten();
  if (!log_unwritable.empty()) out << "log: " << log_unwritable << ": this run logs nothing\n";
  if (!PrepareBank(options, out, &error) ||
      (!options.clock.empty() && !ClockNotBeforeLastStep(options.clock, &error)))
    return cannot_run();
  HoldClockToTheServersYears();
  RunOutcome outcome(charset, PayeeBookFile(kst_client::kv::Data()), PayeeBookBackup(kst_client::kv::Data()));
  for (const std::string& query : options.bank_queries) {
    BankAnswer answer;
    if (!RunBankQuery(query, charset, out, &error, &answer)) return cannot_run();
    if (answer.retcod != "0") outcome.BankQueryRefused(query, answer.retcod, answer.errmsg);
  }
  outcome.BankQueriesDone();

  TerminalAnswerer answerer(in, out, charset, in_is_terminal);
  RecordPrinter printer(charset, options.script.empty() ? &answerer : nullptr);
  // The desktop outlives this run: its hooks, which print here, do not.
  struct HooksOfThisRun {
    ~HooksOfThisRun() {
      kst::desktop::SetBeforeShown(nullptr);
      kst::desktop::SetRefusalListener(nullptr);
      kst::desktop::SetDroppedListener(nullptr);
      kst::desktop::SetUnansweredListener(nullptr);
    }
  } hooks;
  // What was shown before a box or a window (a print preview, which the
  // print library keeps apart) is printed before it.
  kst::desktop::SetBeforeShown([&] { printer.PrintNew(out); });
  std::shared_ptr<const ScriptRun> script_run;
  // Why no later command runs, "" while the run goes on: a step of the
  // script that could not be done, or the end of the input while a question
  // or a window waited.
  // The question of the script that found no answer and stopped the run
  // ("" while none did).
  std::string unanswered;
  // The lines of the script's answers an item refused: not taken by it.
  std::set<int> refused_lines;
  auto stopped = [&]() -> std::string {
    if (!unanswered.empty()) return "the script has no answer for the question \"" + unanswered + "\"";
    if (script_run && script_run->failed_line)
      return "line " + std::to_string(script_run->failed_line) + " of the script " + options.script +
             " could not be done";
    if (answerer.InputEnded()) return "the input ended while a question or a window waited for an answer";
    return "";
  };
  // An answer given in a window that closed before a box took it: it was
  // meant for that window, and is dropped.
  kst::desktop::SetDroppedListener([&](const kst::desktop::DroppedAnswer& dropped) {
    printer.PrintNew(out);
    const auto* box = std::get_if<kst::desktop::BoxAnswer>(&dropped.answer);
    const std::string answer = std::string("answer ") + (box ? kst::desktop::ButtonName(box->result) : "?");
    if (dropped.origin.by == kst::desktop::AnsweredBy::Answerer || !script_run) {
      out << "  the " << answer << " typed in the window " << dropped.origin.window_class
          << " was not used: no box took it before the window closed; it is dropped\n";
      return;
    }
    const ScriptLine line =
        dropped.index < script_run->queued.size() ? script_run->queued[dropped.index] : ScriptLine{0, answer};
    out << "window script: " << options.script << " line " << line.number << ": not used: " << line.text
        << ": no box took it before the window " << dropped.origin.window_class << " closed\n";
  });
  if (!options.script.empty()) {
    // A question that would act is never agreed to by its default: the
    // script names every decision it takes.
    kst::desktop::SetUnansweredListener([&](const kst::desktop::Shown& item) {
      outcome.StopSeen();
      printer.PrintNew(out);
      const auto& box = std::get<kst::desktop::MessageBoxShown>(item);
      unanswered = FirstTextLine(box.text, charset);
      out << "script: " << options.script << ": no answer for the question \"" << unanswered
          << "\"; it got " << kst::desktop::ButtonName(box.result)
          << ", the choice that changes nothing, and the run stops here\n"
          << std::flush;
    });
    // What a window's steps show, and where its script stops, comes after
    // what the module showed before them, while the window is still open.
    script_run = QueueScript(
        script, charset,
        [&](const ScriptStop& stop) {
          outcome.StopSeen();
          printer.PrintNew(out);
          out << DescribeStop(options.script, stop, charset) << std::flush;
        },
        [&](const kst::desktop::WindowDriver& driver, std::size_t, const kst::desktop::WindowStep& step,
            const std::string& text) {
          printer.PrintNew(out);
          out << DescribeStepOutput(driver.Form().ClassName(), step, text, charset);
        },
        [&](const ScriptLine& line, const kst::desktop::Shown& item) {
          refused_lines.insert(line.number);
          outcome.StopSeen();
          printer.PrintNew(out);
          out << "script: " << options.script << " line " << line.number << ": cannot be done: " << line.text
              << ": " << DescribeRefusal(item, charset) << "\n"
              << std::flush;
        });
  } else {
    answerer.Install();
    answerer.WhenInputEnds([&] { outcome.StopSeen(); });
    answerer.AfterEachStep([&] { printer.PrintNew(out); });
    // A person drives the windows: one left open for minutes reads the time
    // it is, not the time of its last step, and an advance only adds to it.
    // A script's run keeps the stopped clock its steps decide alone.
    kst::clock::KeepRunning(true);
  }

  std::vector<std::pair<std::string, ScriptLine>> answers_taken;
  int commands_run = 0;
  HostWindow window(out);
  HMODULE kv = PublishHandles(window);

  ModuleLibrary module;
  if (!module.Load(module_path, &error)) return cannot_run();
  out << "loaded " << module_path << "\n";

  out << "InitModule\n" << std::flush;
  const int started = module.InitModule(kv);
  printer.PrintNew(out);
  out << "  -> " << started << "\n";

  if (started == 0) {
    char* menu = nullptr;
    module.GetConfig(&menu);
    printer.PrintNew(out);
    if (menu && *menu) {
      out << "GetConfig: the menu\n";
      PrintMenu(menu, out);
    } else if (menu) {
      out << "GetConfig: an empty menu (no entry for this user)\n";
    } else {
      out << "GetConfig: no menu for this user\n";
    }
    const std::set<std::int32_t> allowed = MenuCommands(menu ? menu : "");
    auto run_command = [&](const std::string& command) {
      const std::vector<std::size_t> pending = kst::desktop::PendingAnswerIndexes();
      RunCommand(module, command, allowed, options, log_unwritable.empty(), printer, out, stopped(), outcome);
      // The script's own answers (not a window's) that this command's
      // questions took: with several commands, one meant for another
      // command's question may be taken here, so each is named.
      const std::vector<std::size_t> left_over = kst::desktop::PendingAnswerIndexes();
      for (const std::size_t index : pending)
        if (index < script.answer_lines.size() &&
            std::find(left_over.begin(), left_over.end(), index) == left_over.end())
          answers_taken.push_back({command, script.answer_lines[index]});
      ++commands_run;
      outcome.JudgeFiles();
      if (!stopped().empty()) outcome.StopSeen();
    };
    for (const std::string& command : options.commands) run_command(command);
    if (!stopped().empty() && options.interactive)
      out << "no further command is asked for: " << stopped() << "\n";
    if (stopped().empty() &&
        (options.interactive || (options.commands.empty() && in_is_terminal && options.script.empty()))) {
      for (;;) {
        out << "command number (Enter to quit)> " << std::flush;
        const std::optional<std::string> line = answerer.ReadCommandLine();
        if (!line || line->empty()) break;
        run_command(*line);
        if (!stopped().empty()) {
          out << "no further command is asked for: " << stopped() << "\n";
          break;
        }
      }
    }
    if (menu) {
      module.FreeBuffer(menu);
      out << "FreeBuffer: the menu given back\n";
    }
  } else {
    out << "InitModule failed: no menu, no commands\n";
  }

  PrintBankLog(out);
  const bool unloaded = module.Unload();
  printer.PrintNew(out);
  std::vector<std::string> left = LeftBehind();
  if (!unloaded) left.insert(left.begin(), "the module is still mapped after dlclose");
  if (left.empty()) {
    out << "unloaded: the module is gone, the SDK and language libraries and every buffer were given back\n";
  } else {
    out << "unloaded, but:\n";
    for (const auto& what : left) out << "  " << what << "\n";
  }
  std::vector<std::string> taken_lines;
  if (commands_run > 1)
    for (const auto& [command, line] : answers_taken)
      if (!refused_lines.count(line.number))
        taken_lines.push_back("script: " + options.script + " line " + std::to_string(line.number) + ": " + line.text +
                            ": taken by a question of command " + command);
  return CloseRun({started == 0, std::move(left), script, script_run.get(), answerer.InputEnded(), unanswered,
                   std::move(taken_lines)},
                  options, outcome, out);
}

}  // namespace quovan
