#include "apps/quovan/closing_lines.h"

#include <map>

#include "apps/quovan/status_table.h"
#include "client/zovuz/zovuz.h"
#include "platform/desktop/desktop.h"

namespace quovan {
namespace {

// What the run asked for and did not get to use: window blocks that served
// no window (each fails the run, like a step that cannot be done),
// --fail-next failures no call of the transaction took, answers no box or
// dialog took (one may wait for a box that does not always come, so they
// leave the status alone). Answers whether a block served no window.
bool PrintUnused(const ParsedScript& script, const ScriptRun* run, const ShellOptions& options, std::ostream& out) {
  bool block_unused = false;
  std::map<std::string, int> opened;
  for (const auto& window : kst::desktop::Windows()) ++opened[window.class_name];
  for (std::size_t b = 0; run && b < script.windows.size(); ++b) {
    if (run->served[b] != 0) continue;
    const WindowScriptText& window = script.windows[b];
    const int times = opened[window.class_name];
    out << "window script: " << options.script << " line " << window.line << ": "
        << (times == 0 ? "no window " + window.class_name + " opened" +
                             (run->failed_line ? std::string(" before the run stopped") : std::string())
                       : std::to_string(times) + " window" + (times == 1 ? "" : "s") + " " + window.class_name +
                             " opened, each served by an earlier block")
        << "; its " << window.steps.size() << " step" << (window.steps.size() == 1 ? " was" : "s were")
        << " not used\n";
    block_unused = true;
  }
  std::map<std::string, int> asked, failing;
  for (const auto& request : kst_client::zovuz::Requests()) ++asked[request.funnam];
  for (const std::string& value : options.fail_next) {
    const std::string funnam = value.substr(0, value.find(':'));
    // Failures of one transaction are taken in the order given.
    if (++failing[funnam] > asked[funnam])
      out << "--fail-next " << value << " not used: the bank got no call of " << funnam << " for it\n";
  }
  if (run) {
    // An answer after a failure was not taken, whatever it would have
    // answered: its item got the choice that changes nothing.
    const std::vector<ScriptLine> unused = UnusedAnswers(*run);
    const char* them = unused.size() == 1 ? "it" : "them";
    if (!unused.empty())
      out << unused.size() << " answer" << (unused.size() == 1 ? "" : "s") << " of the script not used ("
          << (run->failed_line ? "the run had stopped before " + std::string(them)
                               : "no box or dialog took " + std::string(them))
          << "):\n";
    for (const ScriptLine& line : unused)
      out << "  " << options.script << " line " << line.number << ": " << line.text << "\n";
  }
  return block_unused;
}

}  // namespace

int CloseRun(const RunEnd& end, const ShellOptions& options, RunOutcome& outcome, std::ostream& out) {
  const bool block_unused = PrintUnused(end.script, end.script_run, options, out);
  const int failed_line = end.script_run ? end.script_run->failed_line : 0;
  if (failed_line)
    out << "script: " << options.script << ": 1 step could not be done (line " << failed_line
        << ", told above); no later step of the run was done\n";
  for (const std::string& line : end.answers_taken) out << line << "\n";
  // Said once the run is over: what the files hold comes before what the
  // run met, which the one table tells.
  for (const std::string& line : outcome.StoreLines()) out << line << "\n";
  StatusTable& table = outcome.Table();
  StatusTable run;
  if (!end.started) run.Add(Happened::kStartFailed, "");
  if (!end.left.empty()) run.Add(Happened::kUncleanUnload, "");
  // A status of its own closing line, as every other.
  if (failed_line)
    run.Add(Happened::kScriptStepFailed, "line " + std::to_string(failed_line) + " of the script " + options.script +
                                             " could not be done; no later step of the run was done");
  if (block_unused)
    run.Add(Happened::kScriptStepFailed, "a window block of the script " + options.script +
                                             " served no window (named above)");
  if (!end.unanswered.empty())
    run.Add(Happened::kScriptStepFailed, "the script has no answer for the question \"" + end.unanswered +
                                             "\": it got the choice that changes nothing, and no later step of the "
                                             "run was done");
  if (end.input_ended)
    run.Add(Happened::kInputEnded, "the input ended while a question or a window waited for an answer");
  for (const Met& met : table.Events()) run.Add(met.what, met.line);
  for (const std::string& line : run.Lines()) out << line << "\n";
  out << std::flush;
  return run.Status();
}

}  // namespace quovan
