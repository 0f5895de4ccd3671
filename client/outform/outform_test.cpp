/*
 * Registers the library, resolves Preview through LoadLibraryA and GetProcAddress as the client
 * does, and checks the recorded jobs: texts kept as received, pairs read back with escapes undone,
 * and refusals answered with false and their message in the error buffer.
 */
#include "client/outform/outform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace {

namespace outform = kst_client::outform;
using PreviewFn = bool (*)(const char*, const char*, const char*, char*);

class OutformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    outform::Register();
    lib_ = LoadLibraryA("outform.dll");
    ASSERT_NE(lib_, nullptr);
    // The GetProcAddress result is cast through a plain function pointer type before taking the
    // Preview signature.
    preview_ = reinterpret_cast<PreviewFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib_, "Preview")));
    ASSERT_NE(preview_, nullptr);
  }
  HMODULE lib_ = nullptr;
  PreviewFn preview_ = nullptr;
};

TEST_F(OutformTest, RecordsTheJobAsReceivedAndReadBack) {
  ASSERT_NE(GetProcAddress(lib_, "Setup"), nullptr);
  const char* rows = "CRTACC=001 ;CRTNDR=A B\r\nCRTACC=002 ;CRTNDR=\r\nNOTE=x<+Nx7Ytsc/>y\r\n";
  const char* header = "CORPNAME=Acme ;COUNT=3 ;GROUPNAME= ;MAKEDATE=20240102-03:04:05 ;TITLE=One<+Rx7Ytsc/>Two";
  char error[256];
  std::memset(error, 0, sizeof error);
  // The error buffer is zeroed first so the final check can show that success leaves it untouched.
  ASSERT_TRUE(preview_(rows, header, "VIDOZE_RECVINFO", error));

  ASSERT_EQ(outform::Jobs().size(), 1u);
  const outform::PrintJob& job = outform::Jobs()[0];
  EXPECT_TRUE(job.ok);
  EXPECT_EQ(job.rows_text, rows);
  EXPECT_EQ(job.header_text, header);
  EXPECT_EQ(job.template_name, "VIDOZE_RECVINFO");
  ASSERT_EQ(job.rows.size(), 3u);
  EXPECT_EQ(job.rows[0], (outform::Pairs{{"CRTACC", "001"}, {"CRTNDR", "A B"}}));
  EXPECT_EQ(job.rows[1], (outform::Pairs{{"CRTACC", "002"}, {"CRTNDR", ""}}));
  EXPECT_EQ(job.rows[2], (outform::Pairs{{"NOTE", "x\ny"}}));
  ASSERT_EQ(job.header.size(), 5u);
  EXPECT_EQ(job.header[2], (std::pair<std::string, std::string>{"GROUPNAME", ""}));
  EXPECT_EQ(job.header[4].second, "One\r\nTwo");
  EXPECT_EQ(error[0], '\0');
  // Setup resolves, but Preview never calls it, so its count stays 0.
  EXPECT_EQ(outform::SetupCalls(), 0);
}

TEST_F(OutformTest, EmptyRowsTextIsAJobWithoutRows) {
  char error[256] = {};
  ASSERT_TRUE(preview_("", "COUNT=0", "VIDOZE_FXRATE", error));
  // Jobs()[0] is this call's job only when the job list starts empty for the test.
  EXPECT_TRUE(outform::Jobs()[0].rows.empty());
}

TEST_F(OutformTest, UnreadableTextsAndScriptedFailuresAnswerFalseWithTheirMessage) {
  struct Case {
    const char* name;
    const char* rows;
    const char* header;
    const char* scripted;  // null: no scripted failure
    const char* message;
  } cases[] = {
      {"pair without equals in a row", "A=1 ;B\r\n", "T=x", nullptr, "cannot read the rows"},
      {"last row without line end", "A=1\r\nB=2", "T=x", nullptr, "cannot read the rows"},
      {"header with a line break", "A=1\r\n", "T=x\r\nU=y", nullptr, "cannot read the header"},
      {"scripted failure with a message", "A=1\r\n", "T=x", "printer offline", "printer offline"},
      {"scripted failure without a message", "A=1\r\n", "T=x", "", ""},
  };
  for (const Case& c : cases) {
    // Each case starts from fresh state and registers again, so Jobs() holds only this case's job.
    kst::ResetProcessState();
    outform::Register();
    HMODULE lib = LoadLibraryA("Outform.Dll");
    auto preview = reinterpret_cast<PreviewFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "Preview")));
    // An empty scripted message still fails the job, with an empty error text.
    if (c.scripted) outform::FailPreview(c.scripted);
    char error[256];
    // Filled with 'x' so the check sees the message and its terminating NUL written over it.
    std::memset(error, 'x', sizeof error);
    EXPECT_FALSE(preview(c.rows, c.header, "VIDOZE_HANDLE", error)) << c.name;
    EXPECT_STREQ(error, c.message) << c.name;
    ASSERT_EQ(outform::Jobs().size(), 1u) << c.name;
    EXPECT_FALSE(outform::Jobs()[0].ok) << c.name;
  }
}

}  // namespace
