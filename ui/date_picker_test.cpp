/*
 * Tests Common::PickDateTime on the CommonModuleCallsTest fixture. The fixture's sent list records
 * each request made to the Common module, and its result and reply members set the answer. The
 * first test checks the 14-digit request built from typed text, the second checks which reply
 * lengths fill which edits, and the third goes through the connected module to a text dialog that
 * the desktop answers.
 */
#include "ui/date_picker.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/common/common_kv_link.h"
#include "client/common/common_module.h"
#include "platform/desktop/desktop.h"
#include "platform/qvctl/qv_edit.h"
#include "tests/common_module_support.h"

namespace {

using kst_test::CommonModuleCallsTest;

// An edit holding a text, as the windows' date and hour edits do.
std::unique_ptr<TQVEdit> Edit(const std::string& text) {
  // The edit has no owner, so the unique_ptr frees it when each loop pass ends.
  auto edit = std::make_unique<TQVEdit>(nullptr);
  edit->SetText(text);
  return edit;
}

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
  // Each case clears sent first, so the size check counts only this case's one request.
  for (const Case& c : cases) {
    sent.clear();
    auto date = Edit(c.date), hour = Edit(c.hour.value_or(""));
    // Passing null for the hour edit sends "00" as the hour. In "no hour edit" that gives
    // 20240315, then 00, then 0000.
    Common::PickDateTime(date.get(), c.hour ? hour.get() : nullptr);
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0], std::string("4|") + c.request) << c.name;
    // No reply is set in these cases, so the date edit keeps its typed text, even the rejected
    // "2011 ;Date=true".
    EXPECT_EQ(date->Text(), c.date) << c.name << ": no reply changes nothing";
  }
}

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
  // Every case starts from date "20240315" and hour "7", so an edit that is left alone still shows
  // those texts.
  for (const Case& c : cases) {
    result = c.result;
    reply = c.reply;
    auto date = Edit("20240315"), hour = Edit("7");
    // A 9-character reply is short of the 10 the hour needs, so only the date is taken:
    // "202403160" gives "20240316" and the hour stays "7".
    Common::PickDateTime(date.get(), c.hour_edit ? hour.get() : nullptr);
    EXPECT_EQ(date->Text(), c.date) << c.name;
    // The hour edit is checked even when it was not passed, which shows that a null hour edit
    // leaves it untouched.
    EXPECT_EQ(hour->Text(), c.hour) << c.name;
  }
}

TEST_F(CommonModuleCallsTest, DatePickerThroughTheCommonModule) {
  kst_client::common::ConnectToKv();
  // The desktop's text dialog answers "2024031614": the first 8 characters go to the date edit and
  // the next 2 to the hour edit.
  kst::desktop::AnswerText("2024031614");
  auto date = Edit(""), hour = Edit("9");
  Common::PickDateTime(date.get(), hour.get());
  EXPECT_EQ(date->Text(), "20240316");
  EXPECT_EQ(hour->Text(), "14");
  ASSERT_EQ(kst::desktop::TextDialogs().size(), 1u);
  // The dialog's first field holds the 14 digits sent: the empty date becomes 00000000, hour "9"
  // becomes "09", then "0000" follows.
  EXPECT_EQ(kst::desktop::TextDialogs()[0].fields[0].second, "00000000090000");
}

}  // namespace
