/*
 * Checks the page language through its public functions, each test a table of cases reported by
 * name on failure. ExpandTemplate cases cover fields, message codes, the head's title and style,
 * double-byte text, conditionals and escaping. RowBlocks builds framed multi-row pages and
 * compares only what follows the body tag. The last two tests cover the default table, the frame
 * chosen by "_format" and "_css", and how hostile values and "_markup" are handled.
 */
#include "documents/ie_page_template.h"

#include <gtest/gtest.h>

#include "core/chinese_literal.h"
#include "host/common_message_text.h"
#include "tests/host_services_support.h"

namespace {

class PageTemplate : public ::testing::Test {
 protected:
  // Bound before every test, because the {CODE} expectations come from the same message lookup
  // that the expansion uses.
  void SetUp() override { kst_test::BindHostServicesAndLanguage(); }
  // The true flag matches the header's GetMessageText(CODE, 1), so the expected text is exactly
  // what a {CODE} element inserts.
  static std::string Text(const char* code) { return Common::GetMessageText(code, true); }
};

TEST_F(PageTemplate, ExpandTemplate) {
  // B holds CR LF to show that only the LF becomes "<br>". E is empty and Z is absent, so
  // conditionals on them print nothing.
  const QVProperty fields{{"A", "1"}, {"B", "a\r\nb"}, {"C", "x"}, {"FEE", "5"}, {"REMARK", "r"}, {"E", ""}};
  const std::string title = Text("QVFR013");
  // Worked case: "<@Fee: |FEE>" prints "Fee: " because FEE is "5", $FEE$ adds "5", and the
  // conditionals on the empty E and the missing Z add nothing, giving "Fee: 5".
  const struct {
    const char* name;
    std::string source;
    std::string expected;
  } cases[] = {
      {"field and missing field", "[$A$][$Z$]", "[1][]"},
      {"unclosed $ takes the rest as a name", "a$A", "a1"},
      {"unclosed { looks up the rest", "a{QVFR013", "a" + title},
      {"CR LF as CR and <br>", "$B$", "a\r<br>b"},
      {"braces in the first style copied, in a second looked up",
       "<style>TR{x}</style><style>{QVFR013}</style>", "<style>TR{x}</style><style>" + title + "</style>"},
      {"in the head a meta is copied, the title expanded",
       "<head><meta content=\"$A$\"><title>$A$</title></head>$A$",
       "<head><meta content=\"$A$\"><title>1</title></head>1"},
      {"<head without </head>: the rest is copied", "$A$<head>$A$", "1<head>$A$"},
      {"<title without </title>: open to the end", "<head><title>$A$</head>$A$", "<head><title>1</head>1"},
      {"a double-byte trail { starts nothing", "\x81{QVFR013}", "\x81{QVFR013}"},
      {"conditional with a bar", "<@Fee: |FEE>$FEE$<@Fee: |E><@Fee: |Z>", "Fee: 5"},
      {"conditional without a bar", "<@REMARK><@E>", "REMARK"},
      {"values are escaped once, then breaks", "$V$", "&lt;b&gt;&amp;amp;&quot;&#39;<br>"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh copy. V holds markup, an entity, both quotes and an LF, so "&amp;"
    // must come out as "&amp;amp;": escaped once, never decoded.
    QVProperty with = fields;
    with["V"] = "<b>&amp;\"'\n";
    EXPECT_EQ(IE::ExpandTemplate(c.source, with), c.expected) << c.name;
  }
}

TEST_F(PageTemplate, RowBlocks) {
  // The second row's "<2>" shows that row values are escaped like header values.
  const QVPropertyVector rows{QVProperty{{"N", "1"}}, QVProperty{{"N", "<2>"}}};
  // "_format" is replaced by each case's source. Its presence is what gives the page its frame.
  const QVProperty header{{"_format", "x"}, {"H", "h"}};
  const struct {
    const char* name;
    std::string source;
    QVPropertyVector rows;
    std::string expected;
  } cases[] = {
      {"block per row, header outside", "$H$<%VP%>[$N$]<%VP:END%>$H$", rows, "h[1][&lt;2&gt;]h"},
      {"no rows: blocks vanish", "a<%VP%>[$N$]<%VP:END%>!![$N$]!b", {}, "ab"},
      {"unmatched <%VP%> stays as text", "<%VP%>$H$", {}, "<%VP%>h"},
      {"!! without ! takes the rest", "a!![$N$]", rows, "a[1][&lt;2&gt;]"},
      {"what a row inserts is not scanned again", "!!$N$!<%VP%>$N$<%VP:END%>",
       {QVProperty{{"N", "$H${QVFR013}"}}}, "$H${QVFR013}$H${QVFR013}"},
      // Nor when the block stands inside a conditional, whose ">" and "|"
      // come after the block's own.
      {"a row block inside a conditional's field", "<@L|H!!<td>$N$</td>!>", {QVProperty{{"N", "row $H$ {QVFR013}"}}},
       ""},
      {"row blocks as conditionals' labels", "<@!!<td>$N$</td>!|H><@!!$N$!|E><@<%VP%>$N$<%VP:END%>|H>",
       {QVProperty{{"N", "row $H$ {QVFR013} |E"}}}, "<td>row $H$ {QVFR013} |E</td>row $H$ {QVFR013} |E"},
      // Nor when an element left open before the block would reach into it,
      // nor when the rows' own text ends the head the block stands in.
      {"an element open before a block ends at it", "x{Q!!$N$!}a$!!$N$!$", {QVProperty{{"N", "$H$"}}},
       "xQ$H$}a$H$"},
      {"a block in the head", "<head>!!</head>$N$!</head>", {QVProperty{{"N", "$H$"}}}, "<head></head>$H$</head>"},
  };
  for (const auto& c : cases) {
    QVProperty h = header;
    h["_format"] = c.source;
    std::string page = IE::BuildMultiRowPage(h, c.rows);
    const std::string body = "<body leftmargin=\"30\">";
    // Everything up to and including the body tag is cut, leaving the expanded body followed by
    // the frame's closing tags.
    page = page.substr(page.find(body) + body.size());
    EXPECT_EQ(page, c.expected + "</body></html>") << c.name;
  }
  // A single-row page shows the block raw, markers dropped.
  EXPECT_EQ(IE::ExpandTemplate("a<%VP%>$N$<%VP:END%>b", {}), "a$N$b");
}

TEST_F(PageTemplate, DefaultTableAndFrame) {
  // The expected text puts two cells in each row, and the second cell's label has no colon. A
  // third field starts a new row.
  EXPECT_EQ(IE::DefaultTable({{"A", "1"}, {"B", "2"}, {"C", "3"}}),
            "<table><tr><td><b>A:</b><u>1</u></td><td><b>B</b><u>2</u></td></tr><tr><td><b>C:</b><u>3</u></td>"
            "</tr></table>");
  // An empty record still gives the bare table.
  EXPECT_EQ(IE::DefaultTable({}), "<table></table>");
  // Names are escaped as well as values.
  EXPECT_EQ(IE::DefaultTable({{"<N>", "a&b"}}), "<table><tr><td><b>&lt;N&gt;:</b><u>a&amp;b</u></td></tr></table>");
  // No "_format": no frame, whatever the style keys say.
  EXPECT_EQ(IE::BuildSingleRowPage({{"_css", "<style/>"}, {"A", "1"}}),
            "<table><tr><td><b>A:</b><u>1</u></td><td><b>_css</b><u>&lt;style/&gt;</u></td></tr></table>");
  // The frame's title is the message text, so this expectation follows the bound language.
  const std::string frame = "<html><head><title>" + Text("QVFR013") + "</title>";
  // Without any style key, the default style block is written.
  EXPECT_EQ(IE::BuildSingleRowPage({{"_format", "$A$"}, {"A", "1"}}),
            frame + "<style type=\"text/css\">TR{font-size:13}\tTD{width:300}</style></head><body leftmargin=\"30\">1"
                    "</body></html>");
  // "_css" replaces the default style and is copied as given.
  EXPECT_EQ(IE::BuildSingleRowPage({{"_format", "$A$"}, {"_css", "<style>b{}</style>"}, {"A", "1"}}),
            frame + "<style>b{}</style></head><body leftmargin=\"30\">1</body></html>");
}

// Markup the module builds itself goes in as it stands; only the fields it
// names are trusted, and host data in them is escaped by their builder.
TEST_F(PageTemplate, HostileValuesArriveEscaped) {
  // CRTNAM mixes double-byte characters with a script tag and an ampersand. DETAIL is listed in
  // "_markup", and its host part is escaped by HtmlEscape before it goes in.
  const QVProperty fields{{"_format", "<p>$CRTNAM$</p><p>$DETAIL$</p>"},
                          {"_markup", "DETAIL"},
                          {"CRTNAM", GBK("张<script>alert(1)</script>&公司")},
                          {"DETAIL", "a&nbsp;&nbsp;" + IE::HtmlEscape("<i>")}};
  const std::string page = IE::BuildSingleRowPage(fields);
  // The double-byte characters pass through whole while the markup around them is escaped.
  EXPECT_NE(page.find("<p>" + GBK("张&lt;script&gt;alert(1)&lt;/script&gt;&amp;公司") + "</p>"), std::string::npos);
  EXPECT_NE(page.find("<p>a&nbsp;&nbsp;&lt;i&gt;</p>"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  // A field without a name is never markup, whatever the list holds.
  for (const char* list : {"", "DETAIL,", ",DETAIL"}) {
    // Each list, once split on commas, may yield an empty name; the empty field name must still be
    // escaped.
    const QVProperty nameless{{"", "<b>"}, {"_markup", list}};
    EXPECT_EQ(IE::FieldHtml(nameless, ""), "&lt;b&gt;") << list;
  }
}

}  // namespace
