#include "apps/quovan/shell_run.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "apps/quovan/answer_script.h"
#include "apps/quovan/bank_query.h"
#include "apps/quovan/host_setup.h"
#include "apps/quovan/module_library.h"
#include "apps/quovan/terminal_desktop.h"
#include "client/common/common_module.h"
#include "client/kv/kv.h"
#include "client/revav/revav.h"
#include "client/tally/tally.h"
#include "client/txr/txr.h"
#include "client/vudivod/vudivod.h"
#include "client/zovuz/zovuz.h"
#include "platform/win32/libraries.h"

#ifndef KST_SOURCE_DIR
#define KST_SOURCE_DIR "."
#endif

namespace quovan {
namespace {

namespace fs = std::filesystem;

enum ExitStatus { kOk = 0, kStartFailed = 1, kCannotRun = 2, kUncleanUnload = 3 };

std::string DefaultModulePath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ((ec ? fs::path(".") : self.parent_path()) / "libkestrum.so").string();
}

// The number the module reads from a command text: "0x"/"0X" hexadecimal,
// else decimal with leading blanks and a sign; only for the shell's note.
long CommandNumber(const std::string& text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return std::strtol(text.c_str() + 2, nullptr, 16);
  return std::strtol(text.c_str(), nullptr, 10);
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

void RunCommand(ModuleLibrary& module, const std::string& command, RecordPrinter& printer, std::ostream& out) {
  const long number = CommandNumber(command);
  out << "CallFunc(\"" << command << "\")";
  if (!CommandIsBuilt(static_cast<int>(number)))
    out << (number >= 1 && number <= 13 && number != 9 && number != 10
                ? "  (its window is not in this build: the module does nothing yet)"
                : "  (no such command)");
  out << "\n" << std::flush;
  const int result = module.CallFunc(command.c_str(), 0, 0, 0);
  printer.PrintNew(out);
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
  count("ZOVUZ.dll replies not given back", sdk.live);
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

bool LoadScript(const std::string& file, int charset, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "cannot read the script " + file;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  ParsedScript script = ParseAnswerScript(text.str());
  if (!script.error.empty()) {
    *error = file + " " + script.error;
    return false;
  }
  QueueScript(script.answers, charset);
  return true;
}

// The bank's side of the run: what --reset-bank and --fail-next asked for.
bool PrepareBank(const ShellOptions& options, std::ostream& out, std::string* error) {
  namespace zovuz = kst_client::zovuz;
  try {
    if (options.reset_bank) {
      zovuz::ResetBank();
      out << "bank: reset to the profile's bank data\n";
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
    if (kind == "refusal") failure = {zovuz::Fault::kRefusal, 0, "E99", "The bank refuses this request (--fail-next)."};
    if (kind == "empty") failure.kind = zovuz::Fault::kEmpty;
    if (kind == "malformed") failure.kind = zovuz::Fault::kMalformed;
    if (kind == "truncated") failure.kind = zovuz::Fault::kTruncated;
    zovuz::FailNext(funnam, failure);
    out << "bank: the next " << funnam << " fails (" << kind << ")\n";
  }
  return true;
}

// Every request the bank received, with the result the library gave.
void PrintBankLog(std::ostream& out) {
  for (const auto& r : kst_client::zovuz::Requests())
    out << "bank: " << (r.funnam.empty() ? "(unreadable request)" : r.funnam) << " -> " << r.result
        << (r.result == 0 ? ", " + std::to_string(r.reply.size()) + " bytes answered" : "") << "\n";
}

}  // namespace

int RunShell(const ShellOptions& options, std::istream& in, std::ostream& out, std::ostream& err, bool in_is_terminal) {
  const std::string profile =
      options.profile.empty() ? std::string(KST_SOURCE_DIR) + "/profiles/demo" : options.profile;
  const int charset = options.charset ? options.charset : ProfileCharset(profile);
  std::string error;
  if (!PrepareMachine(profile, options.machine, charset, out, &error) ||
      !RegisterClientLibraries(profile, charset, out, &error)) {
    err << "quovan: " << error << "\n";
    return kCannotRun;
  }
  out << "profile " << profile << ", character set " << charset << "\n";
  if (!PrepareBank(options, out, &error)) {
    err << "quovan: " << error << "\n";
    return kCannotRun;
  }
  for (const std::string& query : options.bank_queries) {
    if (!RunBankQuery(query, charset, out, &error)) {
      err << "quovan: " << error << "\n";
      return kCannotRun;
    }
  }

  TerminalAnswerer answerer(in, out, charset, in_is_terminal);
  if (!options.script.empty()) {
    if (!LoadScript(options.script, charset, &error)) {
      err << "quovan: " << error << "\n";
      return kCannotRun;
    }
  } else {
    answerer.Install();
  }

  HostWindow window(out);
  HMODULE kv = PublishHandles(window);

  ModuleLibrary module;
  const std::string module_path = options.module.empty() ? DefaultModulePath() : options.module;
  if (!module.Load(module_path, &error)) {
    err << "quovan: " << error << "\n";
    return kCannotRun;
  }
  out << "loaded " << module_path << "\n";
  RecordPrinter printer(charset, options.script.empty() ? &answerer : nullptr);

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
    for (const std::string& command : options.commands) RunCommand(module, command, printer, out);
    if (options.commands.empty() && in_is_terminal && options.script.empty()) {
      for (;;) {
        out << "command number (Enter to quit)> " << std::flush;
        std::string line;
        if (!std::getline(in, line) || line.empty()) break;
        RunCommand(module, line, printer, out);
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
  const size_t unused = kst::desktop::PendingAnswers();
  if (unused) out << unused << " answer" << (unused == 1 ? "" : "s") << " of the script not used\n";
  out << std::flush;
  if (started != 0) return kStartFailed;
  return left.empty() ? kOk : kUncleanUnload;
}

}  // namespace quovan
