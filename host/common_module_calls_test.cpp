/*
 * Checks that each Common module call sends its record in the documented form, that a value able
 * to break the record stops the call before anything is sent, and that the password prompt's
 * answer comes back without being kept. The first two tests read `sent`, where each request shows
 * as command, "|", record, in call order, and set `reply`, which is what every call gets back. The
 * third test goes through kst_client::common::ConnectToKv and answers the prompts with the
 * kst::desktop helpers instead.
 */
#include "host/common_module_calls.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/common/common_kv_link.h"
#include "client/common/common_module.h"
#include "client/kv/kv.h"
#include "host/kv.h"
#include "host/plugin_manager.h"
#include "platform/desktop/desktop.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/win32/libraries.h"
#include "tests/common_module_support.h"

namespace {

namespace kv = kst_client::kv;
using kst_test::CommonModuleCallsTest;

TEST_F(CommonModuleCallsTest, RequestsOfEveryCommandInTableOrder) {
  // Every call gets "ignored" back; only the date picker and the password prompt return it, and
  // the two mode dialogs drop it.
  reply = "ignored";
  Common::ShowBusModInfo("N20010", "00001", "M");
  Common::ShowBusModLimit("N20010", "00001");
  EXPECT_EQ(Common::CallDatePicker("20240315000000", 1), "ignored");
  // An empty caption is still sent as a pair, "Caption=" with nothing before the " ;".
  EXPECT_EQ(Common::InputPassword(true, ""), "ignored");
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "2|[data]\r\nBUSCOD=N20010 ;BUSMOD=00001 ;MODALS=M",
                      "3|[data]\r\nBUSCOD=N20010 ;BUSMOD=00001",
                      "4|[data]\r\nDateTime=20240315000000 ;Date=true",
                      "5|[data]\r\nCaption= ;NeedCheck=true",
                  }));
}

TEST_F(CommonModuleCallsTest, ValueThatWouldBreakTheRecordIsNotSent) {
  reply = "pw";
  struct Case {
    const char* name;
    std::string value;
  } cases[] = {
      {"pair separator", "A ;BUSCOD=X"},
      {"carriage return", "A\rB"},
      {"line feed", "A\nB"},
      {"NUL", std::string("A\0B", 3)},
  };
  // Each bad value is tried as the last pair of both mode calls and as the first pair of the
  // password prompt.
  for (const Case& c : cases) {
    Common::ShowBusModInfo("N20010", "00001", c.value);
    Common::ShowBusModLimit("N20010", c.value);
    // The reply "pw" never comes back: a call that is not made returns "", the same as a failed
    // one.
    EXPECT_EQ(Common::InputPassword(false, c.value), "") << c.name;
  }
  EXPECT_TRUE(sent.empty());
  // Only the two bytes " ;" separate pairs, so a ";" after a non-blank, an "=" or a trailing blank
  // goes through and the record is sent.
  Common::ShowBusModInfo("N20010", "00001", "A;B = C ");  // no blank before ";": harmless
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(CommonModuleCallsTest, PasswordComesFromTheCommonModulesPromptAndIsNeverRecorded) {
  kst_client::common::ConnectToKv();
  // Two answers: one for the entry and one for the confirmation that NeedCheck true asks for.
  kst::desktop::AnswerText("Pa55word!");
  kst::desktop::AnswerText("Pa55word!");
  std::string password = Common::InputPassword(true, "");
  EXPECT_EQ(password, "Pa55word!");
  Common::ClearPassword(password);
  EXPECT_TRUE(password.empty());

  kst::desktop::CancelTextDialog();
  EXPECT_EQ(Common::InputPassword(false, ""), "") << "cancelled";

  const auto dialogs = kst::desktop::TextDialogs();  // entry and confirmation, then the cancelled one
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].dialog, "InputPassword");
  EXPECT_TRUE(dialogs[1].given);
  EXPECT_FALSE(dialogs[2].given);
  // No field of any recorded dialog holds even the password's first four bytes.
  for (const auto& dialog : dialogs)
    for (const auto& [key, value] : dialog.fields) EXPECT_EQ(value.find("Pa55"), std::string::npos);
  // Once the calls are over, no kv buffer is still alive and no reply is still outstanding.
  EXPECT_EQ(kv::Buffers().live, 0);
  EXPECT_EQ(kst_client::common::GetReplyCounters().outstanding(), 0);
}

}  // namespace
