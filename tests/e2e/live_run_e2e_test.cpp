// The shell driven from its input, as a person drives it: the clock keeps
// running between the steps, and shells on one machine folder share the
// bank's history in time order.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

// A window left open reads the time it is, not the time of its last step:
// the fixed deposit window's new reference (the PC clock to the second),
// taken before and after a pause of more than a second.
TEST_F(QuovanRun, ALiveRunsClockMovesOnAfterAnAdvance) {
  LiveShell shell(machine_, "1", root_);
  shell.Send("advance 50\nclick btnAdd\nread edReferenceID\n");
  ASSERT_TRUE(shell.WaitFor("TFixedDepositeFrm> ", 4));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // The window closed by an empty line: the end of the input in a window
  // would be no answer.
  shell.Send("click btnCancel\nclick btnAdd\nread edReferenceID\nclick btnCancel\n\n");
  const ShellRun run = shell.Finish();
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string before = LiveRead(run.output, "TFixedDepositeFrm", "edReferenceID");
  const std::string after = LiveRead(run.output, "TFixedDepositeFrm", "edReferenceID", 1);
  ASSERT_EQ(before.size(), 14u) << run.output;
  ASSERT_EQ(after.size(), 14u) << run.output;
  EXPECT_GT(after, before) << run.output;
}

// The steps of a request's history the bank answers, each as its date and
// time (yyyymmddhhnnss) and its action.
std::vector<std::pair<std::string, std::string>> HistorySteps(const std::string& output) {
  std::vector<std::pair<std::string, std::string>> steps;
  std::istringstream lines(output);
  const auto field = [](const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return std::string();
    const size_t from = at + name.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
  };
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("  NTQBSHSTZ:", 0) == 0)
      steps.emplace_back(field(line, "OPRDAT") + field(line, "OPRTIM"), field(line, "OPRALS"));
  return steps;
}

// The approver's window opens first and stays open while the operator, in
// another shell, submits a transfer; the approver then approves it. The
// bank's history holds the submission, then the approval, in time order. On
// this machine's clock, which runs while the window waits: the transfer is
// expected at 10:00 tomorrow, which the window and the bank take at any hour.
TEST_F(QuovanRun, AnApprovalInAWindowOpenedBeforeTheSubmissionIsStampedAfterIt) {
  const std::string profile = "--profile '" + CopyOfDemoProfile().string() + "' ";
  LiveShell approver(machine_, profile + "--user approver 11", root_);
  approver.Send("advance 50\n");
  ASSERT_TRUE(approver.WaitFor("THKHandleFrm> ", 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));

  const ShellRun op = QuovanScript(
      "window TRemitFrm\n  advance 50\n  advance 50\n  type edRecAccount 60012345\n  click btAutoMake\n"
      "  type edRemAmount 2345.60\n  type panelRemit.redReceiverNameAddr CHAN TAI MAN\n  type edExpectDay " +
          Tomorrow() + "\n  type edExpectTime 10\n  click btOperation\n  click btExit\nend\n",
      profile + "2");
  ASSERT_EQ(Count(op.output, "bank: NTKSTOPR -> 0"), 1u) << op.output;

  approver.Send(
      "click btnQueryAdv\nadvance 50\ntype edMinAmt 2345.60\ntype edMaxAmt 2345.60\nclick OkBtn\n"
      "select lvList 0\nanswer yes\nclick btnOk\n\nclick btnExit\n");
  const ShellRun approved = approver.Finish();
  EXPECT_EQ(approved.status, 0) << approved.output;
  EXPECT_EQ(Count(approved.output, "bank: NTGRTKST -> 0"), 1u) << approved.output;

  const ShellRun history = Quovan(profile + "--bank-query NTQBSHST:NTQBSHSTX.REQNBR=0000100005");
  const auto steps = HistorySteps(history.output);
  ASSERT_EQ(steps.size(), 2u) << history.output;
  EXPECT_EQ(steps[0].second, Utf8(GBK("提交")));
  EXPECT_EQ(steps[1].second, Utf8(GBK("批准")));
  EXPECT_LE(steps[0].first, steps[1].first) << history.output;
}

}  // namespace
