/*
 * Tests PrepareDetailPage and its two helpers. JoinLinesForHtml and TrimRateForPage are checked by
 * tables. The completed record, the logo path, escaping and dropped page options are checked
 * against a browser window with three small templates written in SetUp. DemoDetailPage instead
 * writes the installation's three templates from the demo profile and submits a remittance through
 * SubmitOperation. It then reads three waiting requests back with QueryRequestDetail and checks
 * that each fills the template its TRSCOD selects, and that every marker in that template has a
 * field or catalogue text. Each fixture's SetUp must run first, because the templates, texts and
 * image folder come from it.
 */
#include "hk/services/hk_detail_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "client/kv/kv_property_files.h"
#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "core/t_exception.h"
#include "documents/ie_page_template.h"
#include "hk/services/hk_operation_submit.h"
#include "hk/services/hk_pending_requests.h"
#include "host/common_format_file.h"
#include "host/common_message_text.h"
#include "platform/desktop/clock.h"
#include "tests/browser_window_support.h"

namespace {

namespace fs = std::filesystem;

class DetailPage : public kst_test::BrowserWindow {
 protected:
  DetailPage() : BrowserWindow("detail_page_") {}
  void SetUp() override {
    BrowserWindow::SetUp();
    auto& kv = kst_client::kv::Data();
    // LOGODIR is built from this image folder. TheLogoFolderGetsOneSeparator overwrites it for
    // each of its cases.
    kv.SetItem("SYS:LOCALFILE:IMGDIR", "C:\\Quovan\\img");
    // The only rights record maps BUSCOD N20010 with BUSMOD 00001 to the mode name that MODALS
    // must show. A record without that pair gets an empty MODALS.
    kv.SetRecordLines("SYS:USER:VPAUTY", {"BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=Remit mode ;OPRSTP=BUSOPR"});
    // Each text under code page 936 is "text " plus its code, so C_RSTFLG shows which code was
    // chosen.
    for (const char* code : {"KST0069", "KST0113", "KST0114"})
      kst_client::txr::SetMessage(936, code, std::string("text ") + code);
    kst_client::txr::SetMessage(936, "QVCB099", "Honglan Bank");
    // Each template carries its own file name in the title, so a test can tell which one was
    // loaded. CRTNDR, ERRTXT and LOGODIR sit between bars.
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
  // The indent follows every LF, including the LF of a CRLF and one at the very end. A count of
  // zero or below, or a text without an LF, leaves the text as it was.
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
  // The last character is dropped whatever it is, so "3.5x" gives "3.5%". "10.0%" gives the body
  // "10.0", whose ".0" is cut, giving "10%". An empty body or one of only zeros and points, as in
  // "%" or "0.00%", gives "".
  const std::pair<const char*, const char*> cases[] = {
      {"3.50%", "3.5%"}, {"3.000%", "3%"}, {"10.0%", "10%"}, {"0.50%", "0.5%"}, {"7.25%", "7.25%"},
      {"0.00%", ""},     {"0%", ""},       {"%", ""},        {"5%", "5%"},      {"50%", "50%"},
      {"", ""},          {"100%", "100%"}, {"3.5x", "3.5%"},
  };
  for (const auto& [rate, shown] : cases) EXPECT_EQ(HKCommon::TrimRateForPage(rate), shown) << rate;
}

TEST_F(DetailPage, CompletesTheRecordForTheTemplate) {
  // Only the listed fields are checked, and GetValue reads an absent field as "". So with no
  // BUSCOD, C_BUSCOD becomes "()". "0.000" stays, because only "0.00" and "0" are blanked. "AB"
  // matches no flag and "dpst" no TRSCOD, so C_RSTFLG keeps "kept" and the remit template is used.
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
      // Nothing in yen, shown in whole yen, is none either.
      {{{"RSTFLG", "B"}, {"C_REQSTS", "Waiting"}, {"C_CRTAMT", "0"}, {"C_INTAMT", "0.00"}, {"TRSCOD", "TRSF"}},
       {{"C_RSTFLG", "text KST0113"}, {"C_REQSTS", "Waiting"}, {"C_CRTAMT", ""}, {"C_INTAMT", ""},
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
  // In English a blank stands before each bracket; in Chinese none.
  for (const auto& [code_page, state, business] :
       {std::tuple{936, "Waiting(Rejected)", "Remit(N20010)"}, {437, "Waiting (Rejected)", "Remit (N20010)"}}) {
    // The bracket opener is the message text of kAsideOpen, so its form follows the character set
    // set before the call.
    kst_client::txr::SetCharset(code_page);
    QVProperty record{{"C_REQSTS", "Waiting"}, {"C_RTNFLG", "Rejected"}, {"C_BUSCOD", "Remit"}, {"BUSCOD", "N20010"}};
    HKCommon::PrepareDetailPage(record, browser_);
    EXPECT_EQ(record.GetValue("C_REQSTS"), state) << code_page;
    EXPECT_EQ(record.GetValue("C_BUSCOD"), business) << code_page;
  }
  // The character set goes back to 936 because the texts used below were set under 936.
  kst_client::txr::SetCharset(936);
  // Flags without a text add no C_RSTFLG.
  for (const char* flag : {"a", "D", ""}) {
    // Flag matching is exact and case-sensitive, so "a", "D" and "" match no code and C_RSTFLG is
    // never written.
    QVProperty record{{"RSTFLG", flag}};
    HKCommon::PrepareDetailPage(record, browser_);
    EXPECT_FALSE(record.ContainsKey("C_RSTFLG")) << flag;
    EXPECT_EQ(record.GetValue("_formatfile"), "KST_REMIT.html");
  }
}

TEST_F(DetailPage, TheLogoFolderGetsOneSeparator) {
  // A "\" is added only when the folder is filled and ends in neither separator. An empty folder
  // gives the bare file name.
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
  // CRTNDR is one of the indented fields and is escaped by PrepareDetailPage itself before its 19
  // indents go in. ERRTXT is not, so the page service escapes it.
  QVProperty record{{"CRTNDR", "<script>alert(1)</script>\nA & B"}, {"ERRTXT", "<b>\"x\"</b>"}, {"TRSCOD", "RMTI"}};
  HKCommon::PrepareDetailPage(record, browser_);
  std::string indent;
  for (int i = 0; i < 19; ++i) indent += "&nbsp;";
  const std::string page = browser_->Document()->Source();
  EXPECT_NE(page.find("<title>KST_REMIT.html</title>"), std::string::npos) << page;
  // The LF shows as <br>, and the "&nbsp;" runs must arrive unescaped. They do so only because
  // CRTNDR is named in _markup while its text was escaped once already.
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;<br>" + indent + "A &amp; B|"), std::string::npos)
      << page;
  EXPECT_NE(page.find("|&lt;b&gt;&quot;x&quot;&lt;/b&gt;|"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script>"), std::string::npos);
}

TEST_F(DetailPage, PageOptionsInTheRequestAreNotTheRequestsToChoose) {
  // These page options are planted in the request. DropPageOptions must remove them, so the
  // template still follows TRSCOD and the planted markup never reaches the page.
  QVProperty record{{"CRTNDR", "x"}, {"TRSCOD", "TRSF"}, {"_format", "<b>other page</b>"}, {"_cssfile", "evil.css"},
                    {"_css", "body{}"}};
  HKCommon::PrepareDetailPage(record, browser_);
  for (const char* option : {"_format", "_cssfile", "_css"}) EXPECT_FALSE(record.ContainsKey(option)) << option;
  EXPECT_EQ(record.GetValue("_formatfile"), "KST_TRANSFER.html");
  EXPECT_EQ(browser_->Document()->Source().find("other page"), std::string::npos);
}

TEST_F(DetailPage, AMissingTemplateLeavesTheBrowserAlone) {
  // With one template removed the page service throws. The browser must not navigate, and
  // C_CRTAMT, blanked before the throw, must stay blanked.
  fs::remove(dir_ / "formats" / "KST_TRANSFER.html");
  QVProperty record{{"TRSCOD", "TRSF"}, {"C_CRTAMT", "0.00"}};
  EXPECT_THROW(HKCommon::PrepareDetailPage(record, browser_), TException);
  EXPECT_TRUE(browser_->Navigations().empty());
  EXPECT_EQ(record.GetValue("C_CRTAMT"), "");
}

// The installation's own templates, enciphered from the demo profile, over
// the detail records the demo bank answers.
class DemoDetailPage : public kst_test::BrowserWindow {
 protected:
  DemoDetailPage() : BrowserWindow("demo_detail_page_", true) {}
  void SetUp() override {
    BrowserWindow::SetUp();
    // Exactly three templates must be written, one for each page that TemplateFor can choose.
    ASSERT_EQ(kst_client::kv::WriteFormatFiles(kst_client::txr::ProfileFolder(), dir_.string()), 3);
    // A person can look at the pages: KST_PAGE_OUT names a folder for them.
    if (const char* out = std::getenv("KST_PAGE_OUT")) kst::browser::SetOutputFolder(out);
  }

  // A remittance abroad as the remittance window sends it, on the demo's
  // day (its requests still wait); answers its number.
  static std::string SubmitRemittance(const std::string& payee, const std::string& message) {
    EXPECT_TRUE(kst::clock::SetLocal(2026, 12, 15, 10, 45, 0));
    const QVProperty order{{"TRSCOD", "RMTO"},
                           {"ATHFLG", "N"},
                           {"CHGTYP", "SHA"},
                           {"BUSMOD", "00001"},
                           {"YURREF", "20270105104501"},
                           {"ACCBBK", "81"},
                           {"ACCNBR", "812345678901"},
                           {"ACCNAM", GBK("环球贸易有限公司")},
                           {"CCYNBR", "21"},
                           {"C_APPAMT", "2,000.00"},
                           {"APPAMT", "2000.00"},
                           {"EPTDAT", "20270105"},
                           {"EPTTIM", "110000"},
                           {"CRTSQN", "ZRK0000007"},
                           {"CRTACC", "DE89370400440532013000"},
                           {"CRTNDR", payee},
                           {"BNKNDR", "DEUTSCHE BANK AG\r\nKOENIGSALLEE 45-47, 40212 DUESSELDORF"},
                           {"AGNNDR", "DEUTSCHE BANK TRUST COMPANY AMERICAS\r\nNEW YORK"},
                           {"BNKTYP", "2"},
                           {"CRTCCY", "32"},
                           {"CRTAMT", "255.80"},
                           {"PYMDEL", message}};
    QVIniPlus request;
    // The mode goes in NTOPRMODX and the order in NTOPRKSTX, each at index 0.
    request.PutProperty("NTOPRMODX", QVProperty{{"BUSMOD", "00001"}}, 0);
    request.PutProperty("NTOPRKSTX", order, 0);
    EXPECT_TRUE(HKCommon::SubmitOperation(request));
    // The number is a constant, not read from the submission, so the test relies on the demo store
    // giving this request that number.
    return "0000100005";
  }

  // The names a template refers to by one kind of marker.
  static std::set<std::string> Markers(const std::string& text, const char* pattern) {
    std::set<std::string> names;
    // Capture group 1 is the name collected, and the set folds repeated markers into one.
    const std::regex marker(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), marker); it != std::sregex_iterator(); ++it)
      names.insert((*it)[1]);
    return names;
  }
};

// Gives n copies of "&nbsp;", the run that JoinLinesForHtml adds after each line break.
std::string Indent(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "&nbsp;";
  return text;
}

TEST_F(DemoDetailPage, EachKindOfRequestFillsItsOwnTemplate) {
  // A hostile payee and payment message, so the remit page must show both escaped.
  const std::string number = SubmitRemittance("<script>alert(1)</script>\r\nA & B", "<img src=x onerror=alert(2)>");
  // Two requests already in the demo store and the one just submitted. The expected texts include
  // the continuation indents: 19 for CRTNDR and BNKNDR, 25 for AGNNDR and 17 for PYMDEL.
  const struct {
    std::string number;
    const char* page;
    std::vector<std::string> shown;
  } cases[] = {
      {"0000100001",
       "KST_TRANSFER.html",
       {GBK("<h1>行内转账</h1>"), GBK("等待审批"), GBK("香港账户业务(N20010)"), "2026-12-15 10:00:00", "15,000.00",
        "8123500024680001", GBK("泓澜银行有限公司香港分行"), GBK("<th>收款人账号</th>"),
        GBK("东方电子元件有限公司\r<br>") + Indent(19) + GBK("香港九龙"), "\r<br>" + Indent(17) + GBK("十二月八日发货"),
        GBK("<tr class=\"opt\"><th>收款人编号</th>")}},
      {"0000100002",
       "KST_DEPOSIT.html",
       {GBK("<h1>定期存款</h1>"), "5,000.00", GBK("六个月"), "4.1%", "102.22", "2026-12-16", "2027-06-16",
        GBK("到期本金和利息转入指定账户"), GBK("<tr class=\"opton\"><th>本息转入账号</th><td>812345678902</td>"),
        GBK("<tr class=\"opt\"><th>利息转入账号</th>")}},
      {number,
       "KST_REMIT.html",
       // Waiting, its US dollars are those its approval would book: HKD
       // 2,000.00 at today's 0.1279591, not the 255.80 the window sent.
       {GBK("<h1>境外汇款</h1>"), "2,000.00", "255.92", GBK("双方分担"), GBK("其他银行"),
        "&lt;script&gt;alert(1)&lt;/script&gt;\r<br>" + Indent(19) + "A &amp; B",
        "DEUTSCHE BANK AG\r<br>" + Indent(19) + "KOENIGSALLEE", "AMERICAS\r<br>" + Indent(25) + "NEW YORK",
        "&lt;img src=x onerror=alert(2)&gt;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    QVProperty record;
    ASSERT_TRUE(HKCommon::QueryRequestDetail(QVProperty{{"REQNBR", c.number}}, record));
    HKCommon::PrepareDetailPage(record, browser_);
    ASSERT_EQ(record.GetValue("_formatfile"), c.page);
    const std::string page = browser_->Document()->Source();
    const std::string body = page.substr(page.find("<body"));
    // A "$" left anywhere means a $FIELD$ marker was not filled.
    EXPECT_EQ(page.find('$'), std::string::npos) << page;
    // A "{" left in the body means a {CODE} text marker was not replaced. The head is not checked,
    // so braces there are allowed.
    EXPECT_EQ(body.find('{'), std::string::npos) << body;
    EXPECT_EQ(body.find("<script"), std::string::npos);
    EXPECT_EQ(body.find("<img src=x"), std::string::npos);
    ASSERT_FALSE(record.GetValue("BNKNAM").empty());
    EXPECT_NE(page.find("<td class=\"bank\">" + record.GetValue("BNKNAM") + "</td>"), std::string::npos);
    // The logo path sits HTML-escaped in the src attribute, so the expected text is escaped the
    // same way.
    EXPECT_NE(page.find("src=\"" + IE::HtmlEscape(record.GetValue("LOGODIR")) + "\""), std::string::npos);
    for (const std::string& text : c.shown) EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;

    // Every marker of the template names a field of the record or a text of
    // the catalogue: a misspelt one would show an empty row.
    const std::string source = Common::ReadFormatFile(c.page);
    // Fields are named by two marker forms, $NAME$ and <@...|NAME>. A {CODE} marker names a
    // catalogue text of seven capitals or digits.
    std::set<std::string> fields = Markers(source, R"(\$([A-Z_]+)\$)");
    fields.merge(Markers(source, R"(<@[^|>]*\|([A-Z_]+)>)"));
    // Requiring more than 15 fields catches a pattern that matches nothing, which would otherwise
    // let the loop below pass vacuously.
    ASSERT_GT(fields.size(), 15u);
    for (const std::string& field : fields) EXPECT_TRUE(record.ContainsKey(field)) << field;
    for (const std::string& code : Markers(source, R"(\{([A-Z0-9]{7})\})")) {
      const std::string text = Common::GetMessageText(code, true);
      // A text that is empty, or that equals its own code, counts as missing from the catalogue.
      EXPECT_FALSE(text.empty() || text == code) << code;
    }
  }
}

}  // namespace
