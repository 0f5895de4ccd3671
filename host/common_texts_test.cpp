/*
 * Checks the host's shared text services under the demo profile tables: the parameter tables'
 * accessor with no tables, how GetRequestStatusText builds a status line from a request record,
 * how account texts are split, and how help topics and shell requests are handed on.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "core/t_exception.h"
#include "host/account_texts.h"
#include "host/common_shell.h"
#include "host/parameter_tables.h"
#include "host/request_status_text.h"
#include "host/sys_property.h"
#include "platform/desktop/desktop.h"
#include "platform/win32/html_help.h"
#include "platform/win32/tool_tips.h"
#include "tests/host_services_support.h"

namespace {

class CommonServices : public kst_test::DemoProfileTables {};

TEST(ParameterTables, WithoutTablesTheAccessorSaysSo) {
  // With g_SysProperty null, the accessor throws a TException carrying this fixed English text.
  g_SysProperty = nullptr;
  try {
    Common::ParameterTables();
    FAIL() << "no exception";
  } catch (const TException& e) {
    EXPECT_EQ(std::string(e.what()), "The system parameter tables are not loaded.");
  }
}

TEST_F(CommonServices, RequestStatusTexts) {
  // Each lead-in code is given itself as its text in code page 936, so an expected line shows the
  // code where the lead-in goes.
  for (const char* code : {"QVMF142", "QVMF143", "QVMF144"}) kst_client::txr::SetMessage(936, code, code);
  kst_client::txr::SetMessage(936, "ERR0001", "bad account");
  kst_client::txr::SetMessage(936, "EXT0001", "+extra");
  const std::string waiting = GBK("等待审批");
  const std::string done = GBK("完成");
  const std::string failed = GBK("失败");
  // As the expected texts show, QVMF143 leads a success. QVMF142 leads a failure, followed without
  // a colon by ERRCOD's catalogue text or else ERRTXT. CANCEL takes QVMF144, and an empty kind
  // falls back to OPRSQN. QUERY and OTHER get no lead-in. REQSTS wins over REQSTA, OPRALS or the
  // RTNFLG result goes in brackets, and the extra code's text is added only after a shown state.
  const struct {
    QVProperty record;
    const char* extra;
    const char* kind;
    std::string expected;
  } cases[] = {
      {{{"ERRCOD", "SUC0000"}, {"ERRTXT", "ignored"}, {"REQSTA", "AUT"}}, "", "OPR", "QVMF143:" + waiting},
      {{{"ERRTXT", "no funds"}, {"REQSTA", "AUT"}}, "EXT0001", "OPR", "QVMF142no funds"},
      {{{"ERRCOD", "ERR0001"}}, "", "CANCEL", "QVMF142bad account"},
      {{{"ERRCOD", "ERR0001"}}, "", "OTHER", "bad account"},
      {{{"ERRCOD", "SUC0000"}}, "EXT0001", "OPR", "QVMF143"},
      {{}, "", "OPR", "QVMF143"},
      {{{"REQSTA", "AUT"}}, "", "QUERY", waiting},
      {{{"REQSTA", "AUT"}, {"OPRALS", "Ann"}}, "EXT0001", "OPR", "QVMF143:" + waiting + "(Ann)+extra"},
      {{{"REQSTA", "AUT"}, {"REQSTS", "FIN"}, {"RTNFLG", "F"}}, "", "CANCEL", "QVMF144:" + done + "(" + failed + ")"},
      {{{"REQSTA", "FIN"}}, "", "OPR", "QVMF143:" + done},
      {{{"REQSTA", "OPR"}, {"OPRALS", "Ann"}, {"RTNFLG", "F"}}, "", "", GBK("数据接收中")},
      {{{"REQSTA", "AUT"}, {"OPRSQN", "CANCEL"}}, "", "", "QVMF144:" + waiting},
  };
  int n = 0;
  // Each case is copied, and n numbers the case that fails.
  for (auto c : cases) {
    EXPECT_EQ(Common::GetRequestStatusText(c.record, c.extra, c.kind), c.expected) << n++;
  }
  // Shows that the call writes ERRCOD's catalogue text back into the record's ERRTXT.
  QVProperty coded{{"ERRCOD", "ERR0001"}};
  Common::GetRequestStatusText(coded, "", "OPR");
  EXPECT_EQ(coded.GetValue("ERRTXT"), "bad account");
}

// In English a blank parts the lead-in's colon from the state, and the
// state from the bracket of its result or alias.
TEST(RequestStatusTextInEnglish, TheStateFollowsTheLeadInAfterABlank) {
  // Code page 437 selects the English texts, which put a blank after the colon and before a
  // bracket.
  kst_test::BindHostServicesAndLanguage(437, true);
  // Made for this test alone and deleted at its end, so later tests find none.
  g_SysProperty = new TSysProperty("Kestrum");
  const struct {
    const char* kind;
    const char* state;
    std::string expected;
    QVProperty more = {};
  } cases[] = {
      {"OPR", "AUT", "The transaction was submitted: Waiting for approval"},
      {"CANCEL", "FIN", "The request was cancelled: Completed"},
      {"CANCEL", "FIN", "The request was cancelled: Completed (Succeeded)", {{"RTNFLG", "S"}}},
      {"OPR", "AUT", "The transaction was submitted: Waiting for approval (Ann)", {{"OPRALS", "Ann"}}},
      // An operator's name is the user's text: never a message code or a
      // catalogue text.
      {"OPR", "AUT", "The transaction was submitted: Waiting for approval (KST0009)", {{"OPRALS", "KST0009"}}},
      {"OPR",
       "AUT",
       "The transaction was submitted: Waiting for approval (" + GBK("否决") + ")",
       {{"OPRALS", GBK("否决")}}},
  };
  for (const auto& c : cases) {
    // Every record is a success, so only the state from REQSTS follows the lead-in.
    QVProperty record{{"ERRCOD", "SUC0000"}, {"REQSTS", c.state}};
    for (const auto& [field, value] : c.more) record[field] = value;
    EXPECT_EQ(Common::GetRequestStatusText(record, "", c.kind), c.expected) << c.kind;
  }
  delete g_SysProperty;
  g_SysProperty = nullptr;
}

TEST_F(CommonServices, AccountTextsAreTakenApart) {
  const std::string sep = ", ";
  const std::string branch = GBK("广州分行");
  const std::string hkd = GBK("港币");
  // Under the demo tables the first item, a branch name, gives 20, and the third, a currency name,
  // gives 21; the second is the account as written. Only ", " splits, so a bare comma does not.
  // RemoveEmptyItems drops blank items: "A, , B" becomes "A, B".
  const struct {
    std::string text;
    const char* bbk;
    const char* acc;
    const char* ccy;
    std::string compact;
  } cases[] = {
      {branch + ", 12345, " + hkd + ", extra", "20", "12345", "21", branch + ", 12345, " + hkd + ", extra"},
      {branch, "20", "", "", branch},
      {"A, , B", "", "", "", "A, B"},
      {", A, ", "", "A", "", "A"},
      {branch + ",12345", "", "", "", branch + ",12345"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Common::SplitBbkNbr(c.text, sep), c.bbk) << c.text;
    EXPECT_EQ(Common::SplitAccNbr(c.text, sep), c.acc) << c.text;
    EXPECT_EQ(Common::SplitCcyNbr(c.text, sep), c.ccy) << c.text;
    EXPECT_EQ(Common::RemoveEmptyItems(c.text, sep), c.compact) << c.text;
  }
}

TEST_F(CommonServices, HelpTopicsAndShellCalls) {
  // The help file's path is read from this client setting.
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:HELPFILE", "C:\\Help\\Quovan.chm");
  Common::ShowHelpTopic(std::string(Common::kHelpFolder) + "Heip_Page12");
  ASSERT_EQ(kst::help::Calls().size(), 1u);
  // The topic gets the .htm extension and a path inside the compiled help file, after its "::"
  // separator.
  EXPECT_EQ(kst::help::Calls()[0].file, "C:\\Help\\Quovan.chm::/HTML/Services/ZRKHK-HELP-HTML/Heip_Page12.htm");
  EXPECT_EQ(kst::help::Calls()[0].caller, GetDesktopWindow());
  EXPECT_EQ(kst::help::Calls()[0].command, 0u);

  Common::ShellOpen("https://bank.example/rates");
  Common::OpenDocument("C:\\Temp\\7-a.pdf");
  const auto calls = kst::desktop::ShellCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].verb, "open");
  EXPECT_EQ(calls[0].show, 1);
  // OpenDocument passes no verb, so the file's default action runs.
  EXPECT_FALSE(calls[1].verb.has_value());
  EXPECT_EQ(calls[1].file, "C:\\Temp\\7-a.pdf");
  EXPECT_EQ(calls[1].show, 1);
  EXPECT_EQ(calls[1].owner, nullptr);
}

}  // namespace
