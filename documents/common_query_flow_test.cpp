#include "documents/common_query_flow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz.h"
#include "comm/query_fixture_test.h"
#include "core/chinese_literal.h"
#include "host/sys_property.h"
#include "platform/browser/cpp_web_browser.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/files/machine_folder.h"
#include "tests/host_services_support.h"
#include "ui/base_template_frm.h"

namespace {

namespace fs = std::filesystem;

// The approval history of the demo bank's first request: three steps.
class QueryFlow : public kst_test::QueryRoad {
 protected:
  void SetUp() override {
    QueryRoad::SetUp();
    kst::SetMachineFolder(dir_.string());
    auto& kv = kst_client::kv::Data();
    kv.SetIni("SYS:PROP:HOSTPARAM", "[NCOPRCHN]\r\n1=" + GBK("网上企业银行") + "\r\n");
    kv.SetRecordField("SYS:CORP:PROPCORPS", "0000012345", GBK("环球贸易有限公司"));
    g_SysProperty = &props_;
    // The demo's day: its first request still waits (a request waiting past
    // its expected day ends with a step of the bank's).
    ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 15, 10, 45, 0));
    // Another user's opinion, hostile.
    kst_client::zovuz::Bank().Execute(
        "UPDATE HISTORY SET NOTE = ? WHERE REQNBR = '0000100001' AND SEQNBR = '2'",
        {"<script>alert('x')</script> & <b>"});
  }
  void TearDown() override {
    g_SysProperty = nullptr;
    QueryRoad::TearDown();
  }
  TSysProperty props_{"Quovan"};
};

TEST_F(QueryFlow, ThreeStepsBecomeThreeDisplayRecords) {
  QVPropertyVector rows{QVProperty{{"OLD", "1"}}};
  ASSERT_TRUE(Common::QueryFlow("0000100001", rows));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].GetValue("LGNNAM"), "OPR001");
  EXPECT_EQ(rows[1].GetValue("LGNNAM"), "OPR002");
  EXPECT_EQ(rows[0].GetValue("C_USRREL"), GBK("环球贸易有限公司"));
  EXPECT_EQ(rows[0].GetValue("C_OPRCHN"), GBK("网上企业银行"));
  EXPECT_EQ(rows[1].GetValue("OPRNAR"), "<script>alert('x')</script> & <b>");
  EXPECT_FALSE(rows[0].GetValue("C_OPRDAT").empty());
  EXPECT_FALSE(rows[0].ContainsKey("GRTDSP"));
  for (const QVProperty& row : rows) EXPECT_EQ(row.size(), 11u);
}

// What users wrote -- an opinion, an operator's name -- is shown as they
// wrote it, never taken for a message code or a text of the language's
// catalogues, in any code page; the bank's name of the step is the bank's.
TEST_F(QueryFlow, AUsersTextIsShownAsTheyWroteIt) {
  const struct {
    int charset;
    std::string text;
  } rows[] = {
      {936, "KST0009"},   {437, "KST0009"},   {936, "QVMF132 ok"},    {437, "QVMF132 ok"},
      {936, GBK("否决")}, {437, GBK("否决")}, {437, GBK("等待审批")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.charset) + " " + row.text);
    kst_client::txr::SetCharset(row.charset);
    // The bank keeps what the user typed, in the Chinese code page.
    const std::u8string utf8 = kst::literal::ToUtf8(936, row.text);
    const std::string kept(utf8.begin(), utf8.end());
    kst_client::zovuz::Bank().Execute("UPDATE HISTORY SET NOTE = ? WHERE REQNBR = '0000100001' AND SEQNBR = '2'",
                                      {kept});
    kst_client::zovuz::Bank().Execute("UPDATE OPERATOR SET OPRNAM = ? WHERE OPRNBR = 'OPR002'", {kept});
    QVPropertyVector steps;
    ASSERT_TRUE(Common::QueryFlow("0000100001", steps));
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].GetValue("OPRNAR"), row.text);
    EXPECT_EQ(steps[1].GetValue("USRNAM"), row.text);
    EXPECT_EQ(steps[1].GetValue("LGNNAM"), "OPR002");
    EXPECT_EQ(steps[1].GetValue("OPRALS"), row.charset == 437 ? "Returned" : GBK("退回"));
  }
  kst_client::txr::SetCharset(936);
}

TEST_F(QueryFlow, TheHistoryPageEscapesWhatUsersWrote) {
  kst_test::SetWindowItems((dir_ / "kestrum.log").string());
  std::unique_ptr<TBaseTemplateFrm> window(Create<TBaseTemplateFrm>(nullptr, TCustomForm::TDesign{}));
  auto* browser = new TCppWebBrowser(window.get());
  browser->SetParent(window.get());
  // A person can look at the page: KST_PAGE_OUT names a folder for it.
  if (const char* out = std::getenv("KST_PAGE_OUT")) kst::browser::SetOutputFolder(out);
  Common::ShowQueryFlow("0000100001", browser);
  ASSERT_NE(browser->Document(), nullptr);
  const std::string page = browser->Document()->Source();
  std::size_t rules = 0;
  for (std::size_t at = page.find("<hr>"); at != std::string::npos; at = page.find("<hr>", at + 1)) ++rules;
  EXPECT_EQ(rules, 3u);
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &lt;b&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("charset=gb2312"), std::string::npos);
}

TEST_F(QueryFlow, FailuresLeaveRowsAndBrowserAsTheyWere) {
  QVPropertyVector rows{QVProperty{{"OLD", "1"}}};
  EXPECT_FALSE(Common::QueryFlow("0000999999", rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetValue("OLD"), "1");

  // The channel names cannot be read: the work stops at the first step.
  kst_client::kv::FailOrdinal(308, std::string("kv: no channel names"));
  kst::desktop::ClearRecord();
  EXPECT_FALSE(Common::QueryFlow("0000100001", rows));
  kst_client::kv::ClearFailures();
  EXPECT_TRUE(rows.empty());
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxes()[0].caption, "");
  EXPECT_NE(kst::desktop::MessageBoxes()[0].text.find("kv: no channel names"), std::string::npos);
  bool logged = false;
  for (const std::string& line : LogLines()) logged |= line.find("[ERROR][Common::QueryFlow]") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
