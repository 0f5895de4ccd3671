// The main of every test binary: each test starts from a freshly reset
// process (desktop, registry, libraries, clock, the module's globals).
#include <gtest/gtest.h>

#include "platform/process_state.h"

namespace {
class ResetListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { kst::ResetProcessState(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
  return RUN_ALL_TESTS();
}
