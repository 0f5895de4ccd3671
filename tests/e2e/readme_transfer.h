// The README's transfer, sent by the operator and found by the approver:
// the runs that judge an approver's answers and verdicts start from it.
#pragma once

#include <string>

#include "tests/e2e/quovan_run.h"

namespace kst_e2e {

// The operator's script: request 0000100005 waits for the approver.
inline std::string ReadmeTransferScript() {
  return "window TRemitFrm\n  advance 50\n  advance 50\n  type edRecAccount 60012345\n  click btAutoMake\n"
         "  type edRemAmount 2345.60\n  type panelRemit.redReceiverNameAddr CHAN TAI MAN\n  type edExpectDay " +
         Tomorrow() + "\n  type edExpectTime 10\n  click btOperation\n  click btExit\nend\n";
}

// The approver's window with the transfer found by its amount and
// selected, `then` done after.
inline std::string FindTheTransferThen(const std::string& then) {
  return "window THKHandleFrm\n  advance 50\n  click btnQueryAdv\n  select lvList 0\n" + then +
         "  click btnExit\nend\nwindow THandleHighQuryFrm\n  advance 50\n  type edMinAmt 2345.60\n"
         "  type edMaxAmt 2345.60\n  click OkBtn\nend\n";
}

class ReadmeTransferRun : public QuovanRun {
 protected:
  void SendTheTransfer() {
    ShellRun sent = QuovanScript(ReadmeTransferScript(), "--reset-bank 2");
    ASSERT_EQ(sent.status, 0) << sent.output;
  }
};

}  // namespace kst_e2e
