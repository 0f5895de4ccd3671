/*
 * Drives the Common module through the exports that LoadLibraryA and GetProcAddress find for
 * "Common.dll", the way the host services library reaches it. Each test queues the user's answers
 * through dialog_answers.h and runs a command. It then checks the reply, the dialogs recorded by
 * ShownDialogs or the desktop's TextDialogs, and the reply counters. Table-driven tests call
 * kst::ResetProcessState and then Bind again for every case, so each case starts with no recorded
 * dialogs, no queued answers and fresh counters.
 */
#include "client/common/common_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>

#include "client/common/dialog_answers.h"
#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "platform/desktop/desktop.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace {

namespace common = kst_client::common;
using CallCommandFn = int (*)(const char*, const char*, char**, char*);
using FreeReplyFn = void (*)(char*);

// Calls the module through its exports, as the host services library does.
class CommonModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { Bind(); }

  // Registers the module, then resolves both entries by name from the loaded library, so every
  // call below goes through the exported functions rather than the header's declarations.
  void Bind() {
    common::Register();
    HMODULE lib = LoadLibraryA("Common.dll");
    ASSERT_NE(lib, nullptr);
    // GetProcAddress gives a generic procedure pointer; the cast goes through void (*)() before
    // reaching the exact signature.
    call_ = reinterpret_cast<CallCommandFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "CallCommand")));
    free_ = reinterpret_cast<FreeReplyFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "FreeReply")));
    ASSERT_NE(call_, nullptr);
    ASSERT_NE(free_, nullptr);
  }

  // Runs a command that must succeed; answers its reply (released), or
  // nullopt when the module gave none.
  std::optional<std::string> Call(const char* command, const std::string& request) {
    char* reply = nullptr;
    // Zeroed so that the message streamed after a successful call is empty rather than whatever
    // the stack held.
    char error[256] = {};
    // A failure is reported with the module's own error text and then read as no reply, since a
    // failed call leaves *reply at null.
    EXPECT_EQ(call_(command, request.c_str(), &reply, error), 0) << error;
    // nullopt keeps "no reply" apart from an empty reply, which is what a cancelled dialog gives.
    if (!reply) return std::nullopt;
    std::string text = reply;
    // Each reply is given back, so the outstanding count the tests check returns to zero.
    free_(reply);
    return text;
  }

  CallCommandFn call_ = nullptr;
  FreeReplyFn free_ = nullptr;
};

TEST_F(CommonModuleTest, DatePickerRepliesWithTheChosenDateAndHour) {
  struct Case {
    const char* name;
    const char* request;
    std::vector<std::string> answers;
    std::string reply;
  } cases[] = {
      {"date and hour", "[data]\r\nDateTime=00000000090000 ;Date=false", {"2024031509"}, "2024031509"},
      {"date only", "[data]\r\nDateTime=20240315000000 ;Date=true", {"2024031509"}, "20240315"},
      {"a short answer passes as chosen", "[data]\r\nDateTime=20240315000000 ;Date=false", {"20240316"}, "20240316"},
      {"cancelled", "[data]\r\nDateTime=20240315120000 ;Date=false", {}, ""},
  };
  // A case with no answers leaves the script empty, so the dialog is cancelled and the reply is
  // the empty text. "date only" shows the answer cut to its first eight characters: "2024031509"
  // becomes "20240315". "20240316" under Date=false comes back unchanged.
  for (const Case& c : cases) {
    kst::ResetProcessState();
    Bind();
    for (const std::string& a : c.answers) common::QueueAnswer(a);
    EXPECT_EQ(Call("4", c.request), c.reply) << c.name;
    ASSERT_EQ(common::ShownDialogs().size(), 1u) << c.name;
    // The recorded fields keep request order, so the first is always DateTime.
    EXPECT_EQ(common::ShownDialogs()[0].fields[0].first, "DateTime") << c.name;
    EXPECT_EQ(common::GetReplyCounters().outstanding(), 0) << c.name;
  }
}

TEST_F(CommonModuleTest, PasswordDialogConfirmsWhenAskedAndNeverRecordsTheAnswer) {
  struct Case {
    const char* name;
    const char* need_check;
    std::vector<std::string> answers;
    std::string reply;
  } cases[] = {
      {"entered once", "false", {"s3cret!"}, "s3cret!"},
      {"confirmed", "true", {"s3cret!", "s3cret!"}, "s3cret!"},
      {"confirmation differs", "true", {"s3cret!", "s3cret?"}, ""},
      {"confirmation cancelled", "true", {"s3cret!"}, ""},
      {"cancelled", "false", {}, ""},
  };
  // With NeedCheck=true the password is asked twice. When the two entries differ the dialog asks
  // again, and with the script then empty that asking is cancelled, so the reply is the empty
  // text. A single queued answer leaves the confirmation cancelled the same way.
  for (const Case& c : cases) {
    kst::ResetProcessState();
    Bind();
    for (const std::string& a : c.answers) common::QueueAnswer(a);
    EXPECT_EQ(Call("5", std::string("[data]\r\nCaption= ;NeedCheck=") + c.need_check), c.reply) << c.name;
    ASSERT_EQ(common::ShownDialogs().size(), 1u);
    // No recorded field may contain the password, however the case ended.
    for (const auto& [key, value] : common::ShownDialogs()[0].fields)
      EXPECT_EQ(value.find("s3cret"), std::string::npos) << c.name;
    // Every queued answer was taken, so no password is left waiting in the desktop's script.
    EXPECT_EQ(common::PendingAnswers(), 0u) << c.name;
  }
}

// The password's bound is 20 bytes of the code page, 10 Chinese characters
// under GBK: 20 are taken, 21 refused; an empty entry is refused like a
// mismatch. Each refusal is said in the dialog asked again, in the client's
// language; the second entry is asked as the confirmation.
TEST_F(CommonModuleTest, PasswordDialogRefusesWhatItCannotTakeAndAsksAgain) {
  // Ten GBK characters take two bytes each: exactly the 20-byte bound, the same size as twenty.
  const std::string ten = GBK("一二三四五六七八九十"), twenty(20, 'p');
  struct Case {
    const char* name;
    int charset;
    std::vector<std::string> answers;
    std::string reply;
    std::string refused;  // the reason a dialog asked again shows; "" when none
  } cases[] = {
      {"20 ASCII bytes", 936, {twenty, twenty}, twenty, ""},
      {"21 ASCII bytes", 936, {twenty + "p", twenty, twenty}, twenty, GBK("密码超过20个字节（10个汉字），请输入较短的密码。")},
      {"10 Chinese characters", 936, {ten, ten}, ten, ""},
      {"10 Chinese characters and a letter", 936, {ten + "p", ten, ten}, ten,
       GBK("密码超过20个字节（10个汉字），请输入较短的密码。")},
      {"empty", 936, {"", "s3cret!", "s3cret!"}, "s3cret!", GBK("密码不能为空，请输入密码。")},
      {"a mismatch under 936", 936, {"s3cret!", "s3cret?", "s3cret!", "s3cret!"}, "s3cret!",
       GBK("两次输入的密码不一致，请重新输入两次。")},
      {"a mismatch under 950", 950, {"s3cret!", "s3cret?", "s3cret!", "s3cret!"}, "s3cret!",
       BIG5("兩次輸入的密碼不一致，請重新輸入兩次。")},
      {"a mismatch under 437", 437, {"s3cret!", "s3cret?", "s3cret!", "s3cret!"}, "s3cret!",
       "the two entries differ; type the password again, twice"},
  };
  for (const Case& c : cases) {
    kst::ResetProcessState();
    Bind();
    // The charset picks the language of the refusal text: GBK under 936, Big5 under 950, and
    // English under 437.
    kst_client::txr::SetCharset(c.charset);
    for (const std::string& a : c.answers) common::QueueAnswer(a);
    // Traced through "21 ASCII bytes": the 21-byte entry is refused and the dialog is shown again
    // with a Refused field. The two twenty-byte entries then match, so three dialogs are shown and
    // the reply is twenty.
    EXPECT_EQ(Call("5", "[data]\r\nCaption= ;NeedCheck=true"), c.reply) << c.name;
    EXPECT_EQ(common::PendingAnswers(), 0u) << c.name;
    const auto dialogs = kst::desktop::TextDialogs();
    // Every case shows at least an entry and its confirmation.
    ASSERT_GE(dialogs.size(), 2u) << c.name;
    const auto field = [](const kst::desktop::TextDialogShown& dialog, const std::string& key) {
      for (const auto& [k, v] : dialog.fields)
        if (k == key) return v;
      return std::string();
    };
    // Only the first Refused field found counts; a dialog without one gives the empty text and the
    // search moves on.
    std::string refused;
    for (const auto& dialog : dialogs)
      if (refused.empty()) refused = field(dialog, "Refused");
    EXPECT_EQ(refused, c.refused) << c.name;
    // The last dialog shown is the confirmation, marked Confirm=true, while the first entry
    // carries no Confirm field at all.
    EXPECT_EQ(field(dialogs.back(), "Confirm"), "true") << c.name;
    EXPECT_EQ(field(dialogs[0], "Confirm"), "") << c.name;
  }
}

TEST_F(CommonModuleTest, InteractiveAnswererAnswersWhenTheScriptHasNone) {
  // Filled by the answerer to show it saw the dialog's name and the value of the first request
  // field.
  std::string asked;
  common::SetInteractiveAnswerer(
      [&](std::string_view dialog, const common::DialogFields& fields) -> std::optional<std::string> {
        asked = std::string(dialog) + ":" + fields[0].second;
        return "2024031509";
      });
  // The script is empty, so the desktop turns to the interactive answerer, whose text becomes the
  // chosen date.
  EXPECT_EQ(Call("4", "[data]\r\nDateTime=20240315120000 ;Date=false"), "2024031509");
  EXPECT_EQ(asked, "DatePicker:20240315120000");

  // A throwing answerer: the password call must still succeed, replying with the empty text as a
  // cancel does.
  common::SetInteractiveAnswerer([](std::string_view, const common::DialogFields&) -> std::optional<std::string> {
    throw std::runtime_error("terminal closed");
  });
  EXPECT_EQ(Call("5", "[data]\r\nCaption= ;NeedCheck=false"), "") << "a failing answerer cancels";
}

TEST_F(CommonModuleTest, BusinessModeDialogsRecordTheirFieldsInOrderAndGiveNoReply) {
  // Business-mode commands give no reply, so Call answers nullopt rather than an empty string.
  EXPECT_EQ(Call("2", "[data]\r\nBUSCOD=N20010 ;BUSMOD=00001 ;MODALS=Mode A"), std::nullopt);
  EXPECT_EQ(Call("3", "[data]\r\nBUSCOD=N20010 ;BUSMOD=00001"), std::nullopt);
  // Both dialogs are recorded, each with its command and its fields in request order.
  ASSERT_EQ(common::ShownDialogs().size(), 2u);
  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(common::ShownDialogs()[0].command, "2");
  EXPECT_EQ(common::ShownDialogs()[0].fields,
            (Fields{{"BUSCOD", "N20010"}, {"BUSMOD", "00001"}, {"MODALS", "Mode A"}}));
  EXPECT_EQ(common::ShownDialogs()[1].fields, (Fields{{"BUSCOD", "N20010"}, {"BUSMOD", "00001"}}));
}

TEST_F(CommonModuleTest, UnreadableRequestsAreRefusedAndShowNothing) {
  struct Case {
    const char* name;
    const char* command;
    const char* request;
  } cases[] = {
      {"unknown command", "6", "[data]\r\nA=1"},
      {"no section line", "3", "BUSCOD=N20010 ;BUSMOD=1"},
      {"line end after the last pair", "3", "[data]\r\nBUSCOD=N20010 ;BUSMOD=1\r\n"},
      {"key injected through a value", "4", "[data]\r\nDateTime=2011 ;Date=true ;Date=false"},
      {"missing key", "2", "[data]\r\nBUSCOD=N20010 ;BUSMOD=1"},
      {"unknown key", "3", "[data]\r\nBUSCOD=N20010 ;MODE=1"},
      {"pair without equals", "3", "[data]\r\nBUSCOD=N20010 ;BUSMOD"},
      {"date not fourteen digits", "4", "[data]\r\nDateTime=2011010109 ;Date=false"},
      {"date flag not a flag", "4", "[data]\r\nDateTime=20110101090000 ;Date=yes"},
      {"check flag not a flag", "5", "[data]\r\nCaption= ;NeedCheck=1"},
  };
  // reply starts at this address; a refused request must leave it there, because failure leaves
  // *reply untouched.
  char sentinel = 0;
  for (const Case& c : cases) {
    char* reply = &sentinel;
    char error[256] = {};
    EXPECT_EQ(call_(c.command, c.request, &reply, error), -1) << c.name;
    // Each refusal writes a message into the error buffer.
    EXPECT_NE(error[0], '\0') << c.name;
    EXPECT_EQ(reply, &sentinel) << c.name;
  }
  // No refused request, whatever its reason, shows a dialog.
  EXPECT_TRUE(common::ShownDialogs().empty());
}

TEST_F(CommonModuleTest, AReplyReleasedTwiceOrAForeignPointerIsCountedNotFreed) {
  // The answer for the password dialog, whose reply is the one buffer handed out in this test.
  common::QueueAnswer("pw");
  char* reply = nullptr;
  char error[256] = {};
  ASSERT_EQ(call_("5", "[data]\r\nCaption= ;NeedCheck=false", &reply, error), 0);
  // One reply handed out and not yet released.
  EXPECT_EQ(common::GetReplyCounters().outstanding(), 1);
  free_(reply);
  // The second release of the same pointer and the release of a buffer never handed out both go to
  // bad_releases; only the first release counts as released.
  free_(reply);
  char foreign[3] = "pw";
  free_(foreign);
  EXPECT_EQ(common::GetReplyCounters().released, 1);
  EXPECT_EQ(common::GetReplyCounters().bad_releases, 2);
}

}  // namespace
