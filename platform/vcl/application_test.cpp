/*
 * Checks that a component left owned by Application is deleted by the process reset, and that the
 * reset clears the application's handle; Window records its deletion through a referenced flag.
 */
#include "platform/vcl/application.h"

#include <gtest/gtest.h>

#include "platform/process_state.h"

namespace {

class Window : public TComponent {
 public:
  Window(TComponent* owner, bool& deleted) : TComponent(owner), deleted_(deleted) {}
  ~Window() override { deleted_ = true; }

 private:
  bool& deleted_;
};

TEST(VclApplication, OwnsTheWindowsLeftOverUntilTheReset) {
  bool deleted = false;
  new Window(Application, deleted);
  Application->Handle = reinterpret_cast<HWND>(0x10);
  ASSERT_EQ(Application->ComponentCount(), 1);

  kst::ResetProcessState();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(Application->ComponentCount(), 0);
  EXPECT_EQ(Application->Handle, nullptr);
}

}  // namespace
