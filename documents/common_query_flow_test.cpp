#include "documents/common_query_flow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "client/kv/kv.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz.h"
#include "comm/query_fixture_test.h"
#include "core/chinese_literal.h"
#include "tests/host_services_support.h"
#include "host/sys_property.h"
#include "platform/browser/cpp_web_browser.h"
#include "platform/desktop/desktop.h"
#include "platform/files/machine_folder.h"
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
