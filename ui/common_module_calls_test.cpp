/*
 * Tests the calls the client makes into the Common module: the request text each command sends,
 * how values that could break the request record are held back, and how a date-picker reply fills
 * the date and hour edits. The fixture puts a recorder in place of the module that logs each
 * "command|request" pair in `sent` and answers with the fixture's `result` and `reply`. The last
 * two tests instead connect the module to KV and answer its prompts through the desktop's scripted
 * text dialogs.
 */
#include "ui/common_module_calls.h"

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

namespace {

namespace kv = kst_client::kv;

// Plays the host with the Common module already loaded; by default the
// module is a recorder that answers `reply` (or fails with `result`).
class CommonModuleCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
    kst_client::common::Register();
    PluginManager* manager = PluginManager::Instance();
    // The plugin goes into both the manager's cache and its order list, as a loaded plugin would.
    manager->m_Cache["Common"] = new PluginObject(LoadLibraryA("Common.dll"), "Common");
    manager->m_Order.push_back("Common");
    // Every call to the module lands here and is logged as "command|request", e.g.
    // "4|[data]\r\nDateTime=... ;Date=false" for the date picker.
    kv::SetModule("Common", [this](const std::string& command, const std::string& request) {
      sent.push_back(command + "|" + request);
      // A nonzero result comes with the error text "refused"; with result 0 the error text is
      // empty.
      return kv::ModuleAnswer{result, reply, result ? "refused" : ""};
    });
  }

  // Each request the module received, in call order.
  std::vector<std::string> sent;
  // Status the recorder answers; 0 is success, and the tests use -1 for a failed call.
  int result = 0;
  // Reply text, nullopt by default, so a call without a reply leaves the edits as they were.
  std::optional<std::string> reply;
};

// An edit holding a text, as the windows' date and hour edits do.
std::unique_ptr<TQVEdit> Edit(const std::string& text) {
  // No owner: the unique_ptr alone owns the edit.
  auto edit = std::make_unique<TQVEdit>(nullptr);
  edit->SetText(text);
  return edit;
}

// The request is always eight date digits, two hour digits and "0000". A date that is not exactly
// eight digits becomes zeros. The hour "9" is padded to "09" and "123" is cut to "12". An hour
// that is not all digits, or a missing hour edit, gives "00". Blanks and control characters around
// either value are dropped, so typed text cannot add a key.
TEST_F(CommonModuleCallsTest, DatePickerRequestCarriesOnlyDigits) {
  struct Case {
    const char* name;
    const char* date;
    std::optional<std::string> hour;  // nullopt: no hour edit
    const char* request;
  } cases[] = {
      {"empty date, hour 9", "", "9", "[data]\r\nDateTime=00000000090000 ;Date=false"},
      {"long hour is cut", "20240315", "123", "[data]\r\nDateTime=20240315120000 ;Date=false"},
      {"no hour edit", "20240315", std::nullopt, "[data]\r\nDateTime=20240315000000 ;Date=false"},
      {"blanks and control characters trimmed", " \t20240315\r\n", " 07 ",
       "[data]\r\nDateTime=20240315070000 ;Date=false"},
      {"typed key injection", "2011 ;Date=true", "9", "[data]\r\nDateTime=00000000090000 ;Date=false"},
      {"date not eight digits", "2024-03-15", "", "[data]\r\nDateTime=00000000000000 ;Date=false"},
      {"hour not digits", "20240315", "9;", "[data]\r\nDateTime=20240315000000 ;Date=false"},
  };
  for (const Case& c : cases) {
    sent.clear();
    // An hour edit is always made but is passed only when the case has one.
    auto date = Edit(c.date), hour = Edit(c.hour.value_or(""));
    Common::PickDateTime(date.get(), c.hour ? hour.get() : nullptr);
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0], std::string("4|") + c.request) << c.name;
    EXPECT_EQ(date->Text(), c.date) << c.name << ": no reply changes nothing";
  }
}

// The edits change only when the reply is at least ten characters: "2024031609" gives "20240316"
// and "09". Eight or nine characters set the date alone, and an empty, absent or failed reply
// changes neither edit.
TEST_F(CommonModuleCallsTest, ReplyFillsTheEditsWhenLongEnough) {
  struct Case {
    const char* name;
    int result;
    std::optional<std::string> reply;
    bool hour_edit;
    const char* date;
    const char* hour;
  } cases[] = {
      {"date and hour", 0, "2024031609", true, "20240316", "09"},
      {"exactly eight characters: date only", 0, "20240316", true, "20240316", "7"},
      {"nine characters: date only", 0, "202403160", true, "20240316", "7"},
      {"empty reply", 0, "", true, "20240315", "7"},
      {"no reply", 0, std::nullopt, true, "20240315", "7"},
      {"failed call", -1, std::nullopt, true, "20240315", "7"},
      {"no hour edit", 0, "2024031609", false, "20240316", "7"},
  };
  for (const Case& c : cases) {
    // Set before the call so the recorder answers with this case's status and reply.
    result = c.result;
    reply = c.reply;
    auto date = Edit("20240315"), hour = Edit("7");
    Common::PickDateTime(date.get(), c.hour_edit ? hour.get() : nullptr);
    EXPECT_EQ(date->Text(), c.date) << c.name;
    EXPECT_EQ(hour->Text(), c.hour) << c.name;
  }
}

// Commands 2 to 5 go out in this order. CallDatePicker's flag 1 shows as Date=true, and
// InputPassword(true, "") sends an empty caption with NeedCheck=true. The two calls that return a
// value hand back the reply as it came.
TEST_F(CommonModuleCallsTest, RequestsOfEveryCommandInTableOrder) {
  reply = "ignored";
  Common::ShowBusModInfo("N20010", "00001", "M");
  Common::ShowBusModLimit("N20010", "00001");
  EXPECT_EQ(Common::CallDatePicker("20240315000000", 1), "ignored");
  EXPECT_EQ(Common::InputPassword(true, ""), "ignored");
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "2|[data]\r\nBUSCOD=N20010 ;BUSMOD=00001 ;MODALS=M",
                      "3|[data]\r\nBUSCOD=N20010 ;BUSMOD=00001",
                      "4|[data]\r\nDateTime=20240315000000 ;Date=true",
                      "5|[data]\r\nCaption= ;NeedCheck=true",
                  }));
}

// A value holding " ;", CR, LF or NUL would start a new key or line in the request. None of the
// three calls sends anything then, and the password call returns "".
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
  for (const Case& c : cases) {
    Common::ShowBusModInfo("N20010", "00001", c.value);
    Common::ShowBusModLimit("N20010", c.value);
    EXPECT_EQ(Common::InputPassword(false, c.value), "") << c.name;
  }
  EXPECT_TRUE(sent.empty());
  Common::ShowBusModInfo("N20010", "00001", "A;B = C ");  // no blank before ";": harmless
  EXPECT_EQ(sent.size(), 1u);
}

// With NeedCheck true the prompt asks twice, for entry and confirmation, so two answers are
// queued. ClearPassword leaves the string empty.
TEST_F(CommonModuleCallsTest, PasswordComesFromTheCommonModulesPromptAndIsNeverRecorded) {
  kst_client::common::ConnectToKv();
  kst::desktop::AnswerText("Pa55word!");
  kst::desktop::AnswerText("Pa55word!");
  std::string password = Common::InputPassword(true, "");
  EXPECT_EQ(password, "Pa55word!");
  Common::ClearPassword(password);
  EXPECT_TRUE(password.empty());

  kst::desktop::CancelTextDialog();
  EXPECT_EQ(Common::InputPassword(false, ""), "") << "cancelled";

  // No field of any dialog may hold the password text.
  const auto dialogs = kst::desktop::TextDialogs();  // entry and confirmation, then the cancelled one
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].dialog, "InputPassword");
  EXPECT_TRUE(dialogs[1].given);
  EXPECT_FALSE(dialogs[2].given);
  for (const auto& dialog : dialogs)
    for (const auto& [key, value] : dialog.fields) EXPECT_EQ(value.find("Pa55"), std::string::npos);
  // Every KV buffer and reply of the three prompts has been released.
  EXPECT_EQ(kv::Buffers().live, 0);
  EXPECT_EQ(kst_client::common::GetReplyCounters().outstanding(), 0);
}

TEST_F(CommonModuleCallsTest, DatePickerThroughTheCommonModule) {
  kst_client::common::ConnectToKv();
  kst::desktop::AnswerText("2024031614");
  auto date = Edit(""), hour = Edit("9");
  Common::PickDateTime(date.get(), hour.get());
  EXPECT_EQ(date->Text(), "20240316");
  EXPECT_EQ(hour->Text(), "14");
  ASSERT_EQ(kst::desktop::TextDialogs().size(), 1u);
  // The empty date goes out as eight zeros before the hour "09"; the answer "2024031614" is then
  // split into date and hour.
  EXPECT_EQ(kst::desktop::TextDialogs()[0].fields[0].second, "00000000090000");
}

}  // namespace
