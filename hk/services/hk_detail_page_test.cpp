#include "hk/services/hk_detail_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/txr/txr.h"
#include "core/t_exception.h"
#include "tests/browser_window_support.h"

namespace {

namespace fs = std::filesystem;

class DetailPage : public kst_test::BrowserWindow {
 protected:
  DetailPage() : BrowserWindow("detail_page_") {}
  void SetUp() override {
    BrowserWindow::SetUp();
    auto& kv = kst_client::kv::Data();
    kv.SetItem("SYS:LOCALFILE:IMGDIR", "C:\\Quovan\\img");
    kv.SetRecordLines("SYS:USER:VPAUTY", {"BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=Remit mode ;OPRSTP=BUSOPR"});
    for (const char* code : {"KST0069", "KST0113", "KST0114"})
      kst_client::txr::SetMessage(936, code, std::string("text ") + code);
    kst_client::txr::SetMessage(936, "QVCB099", "Honglan Bank");
    for (const char* page : {"KST_DEPOSIT.html", "KST_TRANSFER.html", "KST_REMIT.html"})
      WriteTemplate(page, std::string("<html><head><title>") + page +
                              "</title></head><body>$CRTNDR$|$ERRTXT$|$LOGODIR$</body></html>");
  }
};

TEST(JoinLinesForHtml, IndentsEveryContinuationLine) {
  const std::string n19 = [] {
    std::string s;
    for (int i = 0; i < 19; ++i) s += "&nbsp;";
    return s;
  }();
  struct Case {
    std::string text;
    int count;
    std::string joined;
  } cases[] = {
      {"A\r\nB", 19, "A\r\n" + n19 + "B"},
      {"one line", 19, "one line"},
      {"A\r\n", 19, "A\r\n" + n19},
      {"A\n\nB", 19, "A\n" + n19 + "\n" + n19 + "B"},
      {"A\nB", 0, "A\nB"},
      {"A\nB", -3, "A\nB"},
      {"A\nB", 1, "A\n&nbsp;B"},
  };
  for (const Case& c : cases) {
    QVString text = c.text;
    HKCommon::JoinLinesForHtml(text, c.count);
    EXPECT_EQ(text, c.joined) << c.text << " " << c.count;
  }
}

TEST(TrimRateForPage, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"3.50%", "3.5%"}, {"3.000%", "3%"}, {"10.0%", "10%"}, {"0.50%", "0.5%"}, {"7.25%", "7.25%"},
      {"0.00%", ""},     {"0%", ""},       {"%", ""},        {"5%", "5%"},      {"50%", "50%"},
      {"", ""},          {"100%", "100%"}, {"3.5x", "3.5%"},
  };
  for (const auto& [rate, shown] : cases) EXPECT_EQ(HKCommon::TrimRateForPage(rate), shown) << rate;
}

TEST_F(DetailPage, CompletesTheRecordForTheTemplate) {
  struct Case {
    QVProperty in;
    QVProperty expected;  // the fields checked after the call
  } cases[] = {
      {{{"RSTFLG", "A"}, {"C_REQSTS", "Waiting"}, {"C_RTNFLG", "Rejected"}, {"C_CRTAMT", "0.00"},
        {"C_INTAMT", "1,000.00"}, {"C_INTRAT", "3.50%"}, {"BUSCOD", "N20010"}, {"BUSMOD", "00001"},
        {"C_BUSCOD", "Remit"}, {"TRSCOD", "DPST"}, {"EPTDAT", "20261214"}, {"EPTTIM", "093000"}},
       {{"C_RSTFLG", "text KST0069"}, {"C_REQSTS", "Waiting(Rejected)"}, {"C_CRTAMT", ""},
        {"C_INTAMT", "1,000.00"}, {"C_INTRAT", "3.5%"}, {"C_BUSCOD", "Remit(N20010)"}, {"MODALS", "Remit mode"},
        {"_formatfile", "KST_DEPOSIT.html"}, {"C_EPTDAT", "2026-12-14"}, {"C_EPTTIM", "09:30:00"},
        {"C_VALDAT", ""}, {"LOGODIR", "C:\\Quovan\\img\\logo.jpg"}, {"BNKNAM", "Honglan Bank"}}},
      {{{"RSTFLG", "B"}, {"C_REQSTS", "Waiting"}, {"C_CRTAMT", "0"}, {"C_INTAMT", "0.00"}, {"TRSCOD", "TRSF"}},
       {{"C_RSTFLG", "text KST0113"}, {"C_REQSTS", "Waiting"}, {"C_CRTAMT", "0"}, {"C_INTAMT", ""},
        {"C_BUSCOD", "()"}, {"MODALS", ""}, {"_formatfile", "KST_TRANSFER.html"}}},
      {{{"RSTFLG", "C"}, {"C_CRTAMT", "0.000"}, {"TRSCOD", "RMTO"}},
       {{"C_RSTFLG", "text KST0114"}, {"C_CRTAMT", "0.000"}, {"_formatfile", "KST_REMIT.html"}}},
      {{{"RSTFLG", "AB"}, {"C_RSTFLG", "kept"}, {"TRSCOD", "dpst"}},
       {{"C_RSTFLG", "kept"}, {"_formatfile", "KST_REMIT.html"}}},
  };
  for (Case& c : cases) {
    HKCommon::PrepareDetailPage(c.in, browser_);
    for (const auto& [field, value] : c.expected) EXPECT_EQ(c.in.GetValue(field), value) << field;
  }
  // Flags without a text add no C_RSTFLG.
  for (const char* flag : {"a", "D", ""}) {
    QVProperty record{{"RSTFLG", flag}};
    HKCommon::PrepareDetailPage(record, browser_);
    EXPECT_FALSE(record.ContainsKey("C_RSTFLG")) << flag;
    EXPECT_EQ(record.GetValue("_formatfile"), "KST_REMIT.html");
  }
}

TEST_F(DetailPage, TheLogoFolderGetsOneSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\img", "C:\\img\\logo.jpg"}, {"C:\\img\\", "C:\\img\\logo.jpg"}, {"/opt/img/", "/opt/img/logo.jpg"},
      {"", "logo.jpg"}};
  for (const auto& [folder, logo] : cases) {
    kst_client::kv::Data().SetItem("SYS:LOCALFILE:IMGDIR", folder);
    QVProperty record;
    HKCommon::PrepareDetailPage(record, browser_);
    EXPECT_EQ(record.GetValue("LOGODIR"), logo) << folder;
  }
}

TEST_F(DetailPage, HostileTextsAreEscapedOnceAndIndented) {
  QVProperty record{{"CRTNDR", "<script>alert(1)</script>\nA & B"}, {"ERRTXT", "<b>\"x\"</b>"}, {"TRSCOD", "RMTI"}};
  HKCommon::PrepareDetailPage(record, browser_);
  std::string indent;
  for (int i = 0; i < 19; ++i) indent += "&nbsp;";
  const std::string page = browser_->Document()->Source();
  EXPECT_NE(page.find("<title>KST_REMIT.html</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;<br>" + indent + "A &amp; B|"), std::string::npos)
      << page;
  EXPECT_NE(page.find("|&lt;b&gt;&quot;x&quot;&lt;/b&gt;|"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script>"), std::string::npos);
}

TEST_F(DetailPage, AMissingTemplateLeavesTheBrowserAlone) {
  fs::remove(dir_ / "formats" / "KST_TRANSFER.html");
  QVProperty record{{"TRSCOD", "TRSF"}, {"C_CRTAMT", "0.00"}};
  EXPECT_THROW(HKCommon::PrepareDetailPage(record, browser_), TException);
  EXPECT_TRUE(browser_->Navigations().empty());
  EXPECT_EQ(record.GetValue("C_CRTAMT"), "");
}

}  // namespace
