// From an operator's instruction to an approver's decision, as two runs of
// the host shell on one machine folder have it: the module starts for the
// demo company's operator, who submits a transfer; the process ends; the
// module starts afresh for the company's approver, who finds the transfer,
// reads its detail page and approves it. The bank's ledger file in the
// machine folder is all that carries over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/quovan/host_setup.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz.h"
#include "core/chinese_literal.h"
#include "core/qv_ini_plus.h"
#include "documents/common_query_flow.h"
#include "hk/services/hk_detail_page.h"
#include "hk/services/hk_operation_submit.h"
#include "hk/services/hk_pending_requests.h"
#include "module/exports.h"
#include "module/init_dll.h"
#include "platform/browser/cpp_web_browser.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/files/machine_folder.h"
#include "platform/process_state.h"
#include "platform/qvctl/qv_list_view.h"
#include "ui/base_template_frm.h"

namespace {

namespace fs = std::filesystem;

// Free texts another user typed, as they reach the approver's page.
const char kHostileName[] = "<script>alert('x')</script> Chan & Co";
const char kHostileDetails[] = "<img src=x onerror=alert(1)>\ninvoice 2027-001";

class ApprovalFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kst_flow_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    EndRun();
    fs::remove_all(root_);
  }

  // The host shell's start-up for `user` ("" the profile's own), then the
  // module's, on the one machine folder; the server's clock at 10:45.
  void StartRun(const std::string& user) {
    const std::string profile = std::string(KST_SOURCE_DIR) + "/profiles/demo";
    std::string error;
    ASSERT_EQ(quovan::CheckProfile(profile, user, &error), 936) << error;
    ASSERT_TRUE(quovan::PrepareMachine(profile, (root_ / "machine").string(), 936, out_, &error)) << error;
    ASSERT_TRUE(quovan::RegisterClientLibraries(profile, user, 936, out_, &error)) << error;
    ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
    host_ = std::make_unique<quovan::HostWindow>(out_);
    ASSERT_EQ(InitModule(quovan::PublishHandles(*host_)), 0) << out_.str();
    running_ = true;
  }

  // The module's unload, then everything else the process held.
  void EndRun() {
    if (!running_) return;
    running_ = false;
    InitDll::HandleDllReason(nullptr, InitDll::kProcessDetach);
    host_.reset();
    kst::ResetProcessState();
  }

  fs::path root_;
  std::ostringstream out_;
  std::unique_ptr<quovan::HostWindow> host_;
  bool running_ = false;
};

TEST_F(ApprovalFlow, TheOperatorsTransferIsFoundDetailedAndApprovedByTheApproverInALaterRun) {
  // The operator's run: a transfer to a payee whose texts are hostile.
  StartRun("");
  QVProperty order{{"TRSCOD", "TRSF"},       {"BUSCOD", "N20010"},       {"ACCNBR", "812345678901"},
                   {"APPAMT", "2345.60"},    {"CCYNBR", "21"},           {"EPTDAT", "20270105"},
                   {"EPTTIM", "110000"},     {"YURREF", "FLOW20270105"}, {"CRTACC", "60012345"},
                   {"CRTNDR", kHostileName}, {"PYMDEL", kHostileDetails}};
  QVIniPlus request;
  request.PutProperty("NTOPRMODX", QVProperty{{"BUSMOD", "00001"}}, 0);
  request.PutProperty("NTOPRKSTX", order, 0);
  ASSERT_TRUE(HKCommon::SubmitOperation(request)) << ::testing::PrintToString(kst::desktop::MessageBoxTexts());
  const auto submitted = kst_client::zovuz::Bank().Select("SELECT REQNBR FROM REQUEST WHERE YURREF = 'FLOW20270105'");
  ASSERT_EQ(submitted.size(), 1u);
  const std::string number = submitted[0][0].second;

  // The maker may not decide on the own request: the bank refuses, one box.
  const std::size_t before = kst::desktop::MessageBoxTexts().size();
  EXPECT_FALSE(HKCommon::ApproveRequests({QVProperty{{"REQNBR", number}, {"GRTFLG", "Y"}, {"GRTDSP", ""}}}));
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), before + 1);
  EXPECT_NE(kst::desktop::MessageBoxTexts().back().find(number), std::string::npos)
      << kst::desktop::MessageBoxTexts().back();
  EndRun();

  // The approver's run, a new start-up of the module on the same machine.
  StartRun("approver");
  EXPECT_EQ(out_.str().find("the bank knows no operator"), std::string::npos) << out_.str();
  TForm owner(nullptr);
  TQVListView list(&owner);
  QVPropertyVector waiting;
  ASSERT_TRUE(HKCommon::QueryRequests(QVProperty{{"OPRLGN", std::string(30, '*')}}, 0, list, waiting));
  const QVProperty* found = nullptr;
  for (const QVProperty& row : waiting)
    if (row.GetValue("REQNBR") == number) found = &row;
  ASSERT_NE(found, nullptr) << number;

  QVProperty detail;
  ASSERT_TRUE(HKCommon::QueryRequestDetail(*found, detail));
  EXPECT_EQ(detail.GetValue("CRTNDR"), kHostileName);
  std::unique_ptr<TBaseTemplateFrm> window(Create<TBaseTemplateFrm>(nullptr, TCustomForm::TDesign{}));
  auto* browser = new TCppWebBrowser(window.get());
  browser->SetParent(window.get());
  HKCommon::PrepareDetailPage(detail, browser);
  EXPECT_EQ(detail.GetValue("_formatfile"), "KST_TRANSFER.html");
  const std::string page = browser->Document()->Source();
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; Chan &amp; Co"), std::string::npos) << page;
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<img src=x"), std::string::npos);
  // The page shows the bank's logo from the machine's image folder.
  EXPECT_NE(page.find(detail.GetValue("LOGODIR")), std::string::npos) << page;
  EXPECT_TRUE(fs::exists(root_ / "machine" / "Image" / "logo.jpg"));

  ASSERT_TRUE(HKCommon::ApproveRequests({QVProperty{{"REQNBR", number}, {"GRTFLG", "Y"}, {"GRTDSP", "ok"}}}))
      << ::testing::PrintToString(kst::desktop::MessageBoxTexts());
  QVPropertyVector steps;
  ASSERT_TRUE(Common::QueryFlow(number, steps));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].GetValue("LGNNAM"), "OPR001");
  EXPECT_EQ(steps[1].GetValue("LGNNAM"), "OPR002");
  EXPECT_EQ(steps[1].GetValue("OPRNAR"), "ok");
  EndRun();
}

}  // namespace
