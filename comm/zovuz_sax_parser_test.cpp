/*
 * Checks both directions of the reply XML: Marshal's package and RESPONSE layouts, and Unmarshal's
 * reading of replies through the SAX reader and the handlers. Content and Record build section and
 * record literals. The Marshal tests compare exact output strings. The Unmarshal tests run on the
 * QueryRoad fixture, whose log lines, directory and COM setup they use, and read replies made by
 * Marshal or written by hand. Several Unmarshal tests count log lines and live COM objects, so
 * each expects a fresh fixture.
 */
#include "comm/zovuz_sax_parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "comm/query_fixture_test.h"
#include "comm/zovuz_sax_handler.h"
#include "core/chinese_literal.h"
#include "core/t_exception.h"
#include "platform/com/sax_xml_reader.h"
#include "platform/desktop/desktop_settings.h"

namespace {

using kst_test::QueryRoad;

// Appends each record to its section in list order, so a repeated section name yields several
// records.
QVIniPlus Content(std::initializer_list<std::tuple<QVString, QVProperty>> records) {
  QVIniPlus content;
  for (const auto& [section, record] : records) content[section].push_back(record);
  return content;
}

QVProperty Record(std::initializer_list<std::pair<const QVString, QVString>> fields) {
  QVProperty r;
  for (const auto& [k, v] : fields) r[k] = v;
  return r;
}

// DATTYP "2" makes Marshal write the package layout.
const QVProperty kInfo = Record({{"DATTYP", "2"}, {"FUNNAM", "NTKSTOPR"}});

TEST(Marshal, GoldenPackage) {
  const QVIniPlus content = Content({{"INFO", kInfo},
                                     {"NTOPRMODX", Record({{"BUSMOD", "00001"}})},
                                     {"NTOPRKSTX", Record({{"CCYNBR", "10"},
                                                           {"NUSAGE", "A&B"},
                                                           {"TRSCOD", "DPST"},
                                                           {"YURREF", ""}})}});
  // Sections after INFO come out in byte order (NTOPRKSTX before NTOPRMODX), as do fields; "A&B"
  // goes into CDATA, and an empty value gives an empty element.
  EXPECT_EQ(ZOVUZSaxParser::Marshal(content, false),
            "<?xml version=\"1.0\" encoding=\"GBK\"?><ZRKSDKPGK><INFO><DATTYP>2</DATTYP><FUNNAM>NTKSTOPR</FUNNAM>"
            "</INFO><NTOPRKSTX><CCYNBR>10</CCYNBR><NUSAGE><![CDATA[A&B]]></NUSAGE><TRSCOD>DPST</TRSCOD><YURREF>"
            "</YURREF></NTOPRKSTX><NTOPRMODX><BUSMOD>00001</BUSMOD></NTOPRMODX></ZRKSDKPGK>");
}

TEST(Marshal, WhatIsWrittenAndWhatIsSkipped) {
  QVIniPlus content = Content({{"INFO", kInfo},
                               {"INFO", Record({{"X", "1"}})},
                               {"B", Record({{"F", "b"}})},
                               {"A", Record({{" ID", "a"}, {" ", "skipped"}})},
                               {"$TMP$", Record({{"F", "t"}})},
                               {" ", Record({{"F", "blank"}})},
                               {"$TMP", Record({{"F", "d"}})}});
  // A section created with no records writes nothing.
  content["C"];
  // Both INFO records come first; "$TMP$" and the blank section are dropped, but "$TMP" ends with
  // no '$' and is kept, sorting before "A"; field " " is blank and dropped while " ID" is written
  // as stored.
  EXPECT_EQ(ZOVUZSaxParser::Marshal(content, false),
            "<?xml version=\"1.0\" encoding=\"GBK\"?><ZRKSDKPGK><INFO><DATTYP>2</DATTYP><FUNNAM>NTKSTOPR</FUNNAM>"
            "</INFO><INFO><X>1</X></INFO><$TMP><F>d</F></$TMP><A>< ID>a</ ID></A><B><F>b</F></B></ZRKSDKPGK>");

  struct {
    const char* name;
    QVIniPlus content;
  } empty_cases[] = {
      {"no INFO", Content({{"A", Record({{"F", "1"}})}})},
      {"DATTYP 3", Content({{"INFO", Record({{"DATTYP", "3"}})}})},
  };
  for (const auto& c : empty_cases) EXPECT_EQ(ZOVUZSaxParser::Marshal(c.content, false), "") << c.name;
}

// CR alone is not in the trigger set, so "a\rb" stays plain; in the last case each "]]>" is
// rewritten so the first section ends at "]]" and the ">" opens a new one.
TEST(Marshal, ValuesThatNeedCData) {
  const struct {
    QVString value;
    QVString written;
  } cases[] = {
      {"a<b", "<![CDATA[a<b]]>"},   {"a>b", "<![CDATA[a>b]]>"},   {"a&b", "<![CDATA[a&b]]>"},
      {"a\"b", "<![CDATA[a\"b]]>"}, {"a'b", "<![CDATA[a'b]]>"},   {"a\nb", "<![CDATA[a\nb]]>"},
      {"a\r\nb", "<![CDATA[a\r\nb]]>"}, {"a\rb", "a\rb"},         {"plain", "plain"},
      {"x]]></NUSAGE><TRSAMT>9", "<![CDATA[x]]]]><![CDATA[></NUSAGE><TRSAMT>9]]>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZOVUZSaxParser::ToCData(c.value), c.written) << c.value;
}

TEST(Marshal, DeclarationAndCodePageByFlagAndSystem) {
  const struct {
    bool big5;
    LANGID system;
    QVString value;
    QVString declaration;
    QVString written;
  } cases[] = {
      {false, 2052, GBK("汇款"), "GBK", GBK("汇款")},
      {true, 2052, GBK("汇款"), "BIG5", BIG5("匯款")},
      {true, 1028, BIG5("匯款"), "BIG5", BIG5("匯款")},
      {false, 1028, BIG5("匯款"), "GBK", GBK("汇款")},
  };
  for (const auto& c : cases) {
    // Sets the system language each case runs under. The cases show that 1028 counts as
    // traditional and 2052 does not: with 2052 and the flag set the body is converted to Big5, and
    // with 1028 and the flag clear it is converted to GB.
    kst::desktop::CurrentSettings().system_lang_id = c.system;
    const QVString xml =
        ZOVUZSaxParser::Marshal(Content({{"INFO", kInfo}, {"X", Record({{"V", c.value}})}}), c.big5);
    // rfind at position 0 answers 0 only when the text starts with the declaration.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"" + c.declaration + "\"?>", 0), 0u) << xml;
    EXPECT_NE(xml.find("<V>" + c.written + "</V>"), std::string::npos) << c.declaration << " " << c.system;
  }
}


QVIniPlus ResponseContent(const char* type) {
  return Content({{"INFO", Record({{"DATTYP", type}, {"FUNNAM", "NTCURRAT"}, {"RETCOD", "0"}})},
                  {"SUMMARY", Record({{"CCYNBR", "10"}, {"CRTACC", "A&B"}})},
                  {"DETAIL", Record({{"CCYNBR", "10"}})},
                  {"DETAIL", Record({{"CCYNBR", "21"}, {"CRTACC", "X"}})}});
}

// The head shared by both RESPONSE layouts, up to the DATTYP value.
const std::string kResponseHead = "<?xml version=\"1.0\" encoding=\"GBK\"?><RESPONSE><INFO><DATTYP>";

TEST(Marshal, GoldenResponseLayouts) {
  // Layout 0 writes each section as record text; SUMMARY holds '&' and DETAIL holds LF between
  // rows, so both go into CDATA, and every DETAIL row ends in CR LF.
  EXPECT_EQ(ZOVUZSaxParser::Marshal(ResponseContent("0"), false),
            kResponseHead +
                "0</DATTYP><FUNNAM>NTCURRAT</FUNNAM><RETCOD>0</RETCOD></INFO><SUMMARY><![CDATA[CCYNBR=10 ;CRTACC=A&B]]>"
                "</SUMMARY><DETAIL><![CDATA[CCYNBR=10\r\nCCYNBR=21 ;CRTACC=X\r\n]]></DETAIL></RESPONSE>");
  EXPECT_EQ(ZOVUZSaxParser::Marshal(ResponseContent("1"), false),
            kResponseHead +
                "1</DATTYP><FUNNAM>NTCURRAT</FUNNAM><RETCOD>0</RETCOD></INFO><SUMMARY><CCYNBR>10</CCYNBR><CRTACC>"
                "<![CDATA[A&B]]></CRTACC></SUMMARY><DETAIL><RECORD><CCYNBR>10</CCYNBR></RECORD><RECORD><CCYNBR>21"
                "</CCYNBR><CRTACC>X</CRTACC></RECORD></DETAIL></RESPONSE>");
}

// Each case runs under both RESPONSE layouts: a SUMMARY section with no records writes nothing,
// while an existing DETAIL section always writes its element, even when empty.
TEST(Marshal, ResponseSectionsPresentOrNot) {
  const struct {
    const char* name;
    bool summary;
    bool summary_records;
    bool detail;
    bool detail_records;
    std::string layout0;  // what follows </INFO>
    std::string layout1;
  } cases[] = {
      {"neither", false, false, false, false, "</RESPONSE>", "</RESPONSE>"},
      {"SUMMARY without records", true, false, false, false, "</RESPONSE>", "</RESPONSE>"},
      {"DETAIL without records", false, false, true, false, "<DETAIL></DETAIL></RESPONSE>",
       "<DETAIL></DETAIL></RESPONSE>"},
      {"plain SUMMARY, hostile DETAIL", true, true, true, true,
       "<SUMMARY>K=v</SUMMARY><DETAIL><![CDATA[K=x]]]]><![CDATA[>y<+Rx7Ytsc/>z\r\n]]></DETAIL></RESPONSE>",
       "<SUMMARY><K>v</K></SUMMARY><DETAIL><RECORD><K><![CDATA[x]]]]><![CDATA[>y\r\nz]]></K></RECORD></DETAIL>"
       "</RESPONSE>"},
  };
  for (const auto& c : cases) {
    for (const char* type : {"0", "1"}) {
      QVIniPlus content = Content({{"INFO", Record({{"DATTYP", type}})}});
      if (c.summary) content["SUMMARY"];
      // With a plain value SUMMARY needs no CDATA, while the DETAIL value's "]]>" is split over
      // two sections in both layouts.
      if (c.summary_records) content["SUMMARY"].push_back(Record({{"K", "v"}}));
      if (c.detail) content["DETAIL"];
      if (c.detail_records) content["DETAIL"].push_back(Record({{"K", "x]]>y\r\nz"}}));
      EXPECT_EQ(ZOVUZSaxParser::Marshal(content, false),
                kResponseHead + type + "</DATTYP></INFO>" + (*type == '0' ? c.layout0 : c.layout1))
          << c.name << " layout " << type;
    }
  }
}

TEST(Marshal, SectionNamesInByteOrder) {
  // Names sort by unsigned byte: "B" (0x42) before "b" (0x62) before a name whose first byte is
  // 0xB0.
  const QVStringVector names = ZOVUZSaxParser::SectionNames(Content({{"b", {}}, {"B", {}}, {"\xB0\xA1", {}}}));
  EXPECT_EQ(std::vector<QVString>(names.begin(), names.end()), (std::vector<QVString>{"B", "b", "\xB0\xA1"}));
}

TEST(SaxHandler, NullContentIsRefused) {
  try {
    ZOVUZSaxHandler handler(nullptr);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "Content QVIniPlus can't be null.");
  }
}

using Unmarshal = QueryRoad;

// Wraps a body in the package's declaration and root.
QVString Reply(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"GBK\"?><ZRKSDKPGK>" + body + "</ZRKSDKPGK>";
}

TEST_F(Unmarshal, RoundTripFromTheWriter) {
  const QVIniPlus request =
      Content({{"INFO", Record({{"DATTYP", "2"}, {"FUNNAM", "  NTX  "}, {"ERRMSG", "line1\nline2"}})},
               {"NTAZ", Record({{"V", "  inner  blanks "}, {"E", ""}, {"C", "\r\nA&B\nC\r\n"}, {"Q", "x]]>y"},
                                {"G", GBK("汇款")}})},
               {"NTAZ", Record({{"V", "2"}})},
               {"$TMP$", Record({{"V", "3"}})}});
  QVIniPlus reply;
  // The reply is Marshal's own output, read back under DATTYP "2", so INFO goes through the outer
  // handler and NTAZ through the delegate.
  ASSERT_TRUE(ZOVUZSaxParser::Unmarshal(ZOVUZSaxParser::Marshal(request, false), reply));
  // INFO is read by the outer level: trimmed, chunks joined with plain LF.
  EXPECT_EQ(reply.GetField("INFO", "FUNNAM", 0), "NTX");
  EXPECT_EQ(reply.GetField("INFO", "ERRMSG", 0), "line1\nline2");
  // Later sections: inner blanks kept, CR/LF stripped at both ends, inner LF as CR LF.
  EXPECT_EQ(reply.GetField("NTAZ", "V", 0), "  inner  blanks ");
  // The value starts and ends with line breaks that are stripped; its inner LF comes back as CR
  // LF.
  EXPECT_EQ(reply.GetField("NTAZ", "C", 0), "A&B\r\nC");
  EXPECT_EQ(reply.GetField("NTAZ", "Q", 0), "x]]>y");
  EXPECT_EQ(reply.GetField("NTAZ", "G", 0), GBK("汇款"));
  // An empty field is still kept as a key with no value.
  EXPECT_TRUE(reply.at("NTAZ")[0].ContainsKey("E"));
  EXPECT_EQ(reply.GetSectionSize("NTAZ"), 2);
  EXPECT_FALSE(reply.IsSectionExist("$TMP$"));
}

TEST_F(Unmarshal, Big5RoundTripGivesTheTraditionalText) {
  // The client's charset is set to 950 so that the Big5 package is read back as traditional text.
  kst_client::txr::SetCharset(950);
  const QVIniPlus request = Content({{"INFO", kInfo}, {"X", Record({{"G", GBK("汇款")}})}});
  QVIniPlus reply;
  ASSERT_TRUE(ZOVUZSaxParser::Unmarshal(ZOVUZSaxParser::Marshal(request, true), reply));
  EXPECT_EQ(reply.GetField("X", "G", 0), BIG5("匯款"));
}

// The expected text lists sections in byte order, so "[A]" comes before "[INFO]" whatever their
// order in the reply.
TEST_F(Unmarshal, ReplyShapes) {
  const struct {
    const char* name;
    std::string body;
    std::string expected;  // the content's record text
  } cases[] = {
      {"two records, entities and CDATA joined",
       "<INFO><DATTYP>2</DATTYP><RETCOD>0</RETCOD></INFO><NTQPYACCZ><ACCNBR>A&amp;B</ACCNBR></NTQPYACCZ>"
       "<NTQPYACCZ><ACCNBR><![CDATA[<1>]]></ACCNBR></NTQPYACCZ>",
       "[INFO]\r\nDATTYP=2 ;RETCOD=0\r\n[NTQPYACCZ]\r\nACCNBR=A&B\r\nACCNBR=<1>\r\n"},
      {"attributes and prefixes change nothing",
       "<INFO a=\"1\"><DATTYP>2</DATTYP></INFO><p:NTZ xmlns:p=\"u\"><p:F k=\"v\">1</p:F></p:NTZ>",
       "[INFO]\r\nDATTYP=2\r\n[NTZ]\r\nF=1\r\n"},
      {"without DATTYP read section by section",
       "<A><F> 1 </F></A><B><F>2</F></B><A><F>3</F></A>", "[A]\r\nF=1\r\nF=3\r\n[B]\r\nF=2\r\n"},
      {"a later DATTYP still makes the delegate",
       "<A><F>1</F></A><INFO><DATTYP>2</DATTYP></INFO><B><F>x\ny</F></B>",
       "[A]\r\nF=1\r\n[B]\r\nF=x<+Rx7Ytsc/>y\r\n[INFO]\r\nDATTYP=2\r\n"},
      {"too deep: only that subtree is skipped",
       "<INFO><DATTYP>2</DATTYP><RETCOD>0<X>skip</X></RETCOD></INFO><A><F>1<Y><Z>no</Z></Y>2</F><G>3</G></A>",
       "[A]\r\nF=12 ;G=3\r\n[INFO]\r\nDATTYP=2 ;RETCOD=0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVIniPlus reply;
    EXPECT_TRUE(ZOVUZSaxParser::Unmarshal(Reply(c.body), reply));
    EXPECT_EQ(reply.Serialize(), c.expected);
  }
}

// The records of the sink's section go to it, in order, as the content
// would hold them, and only they: every other section is kept as ever,
// whichever handler reads the section (before or after the DATTYP record,
// a row that names a layout itself).
TEST_F(Unmarshal, ARowSinkTakesTheRecordsTheContentWouldHold) {
  // Z is placed after DATTYP, before any DATTYP, around a DATTYP, and in a row that itself holds
  // DATTYP "2", so each of the two handlers feeds the sink.
  const std::string bodies[] = {
      "<INFO><DATTYP>2</DATTYP><RETCOD>0</RETCOD></INFO><Z><A> 1 </A><E></E></Z><Y><F>x</F></Y>"
      "<Z><B>x\ny</B><A>2</A><A>3</A></Z><Z></Z>",
      "<Z><F> 1 </F></Z><Y><F>2</F></Y><Z><G>3</G></Z>",
      "<Z><F>1</F></Z><INFO><DATTYP>2</DATTYP></INFO><Z><F>\r\n2\r\n</F><G>" + GBK("汇款") + "</G></Z>",
      "<Z><DATTYP>2</DATTYP><F>1</F></Z><Z><F>2</F></Z>",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    QVIniPlus whole;
    // The first read has no sink and gives the reference content for comparison.
    ASSERT_TRUE(ZOVUZSaxParser::Unmarshal(Reply(body), whole));
    QVPropertyVector taken;
    const ZOVUZSaxParser::RowSink sink{"Z", [&taken](QVProperty&& row) { taken.push_back(std::move(row)); }};
    QVIniPlus rest;
    ASSERT_TRUE(ZOVUZSaxParser::Unmarshal(Reply(body), rest, &sink));
    // The sink must receive Z's records in the content's order and count, and the second content
    // must equal the first without Z.
    EXPECT_EQ(taken.Serialize(), whole.at("Z").Serialize());
    EXPECT_EQ(taken.size(), whole.at("Z").size());
    whole.erase("Z");
    EXPECT_EQ(rest.Serialize(), whole.Serialize());
  }
}

// Both RESPONSE layouts must read back the content they were written from, including a row holding
// GBK text, CR LF and "]]>".
TEST_F(Unmarshal, ResponseRoundTripInBothLayouts) {
  for (const char* type : {"0", "1"}) {
    SCOPED_TRACE(type);
    QVIniPlus content = ResponseContent(type);
    content["DETAIL"].push_back(Record({{"G", GBK("汇款")}, {"L", "a\r\nb\nc"}, {"Q", "x]]>y"}}));
    QVIniPlus reply;
    ASSERT_TRUE(ZOVUZSaxParser::Unmarshal(ZOVUZSaxParser::Marshal(content, false), reply));
    // Layout 1 carries CR LF as XML text, which the reader gives back as LF.
    if (*type == '1') content["DETAIL"].back()["L"] = "a\nb\nc";
    EXPECT_EQ(reply.Serialize(), content.Serialize());
  }
}

// What a RESPONSE reply of the layout with this body leaves, INFO aside.
std::string ResponseRead(const std::string& type, const std::string& body) {
  QVIniPlus reply;
  // Every body is wrapped in the RESPONSE root after an INFO that holds only DATTYP; the erase
  // below leaves the sections the layout read.
  if (!ZOVUZSaxParser::Unmarshal("<?xml version=\"1.0\" encoding=\"GBK\"?><RESPONSE><INFO><DATTYP>" + type +
                                     "</DATTYP></INFO>" + body + "</RESPONSE>",
                                 reply))
    return "(not read)";
  reply.erase("INFO");
  return reply.Serialize();
}

// Under layout 0 a repeated SUMMARY or DETAIL replaces the earlier one, a section's text is
// trimmed before parsing, the line starting with '#' is expected to be absent, and a differently
// cased section name is skipped.
TEST_F(Unmarshal, ResponseLayoutZero) {
  const char* type = "0";
  const struct {
    const char* name;
    std::string body;
    std::string expected;
  } cases[] = {
      {"empty SUMMARY is one empty record, empty DETAIL no rows", "<SUMMARY/><DETAIL></DETAIL>",
       "[DETAIL]\r\n[SUMMARY]\r\n\r\n"},
      {"a second SUMMARY or DETAIL replaces the first",
       "<SUMMARY>A=1</SUMMARY><DETAIL>B=1\nB=2</DETAIL><SUMMARY>A=2</SUMMARY><DETAIL>B=3</DETAIL>",
       "[DETAIL]\r\nB=3\r\n[SUMMARY]\r\nA=2\r\n"},
      {"trims, comment line, escapes undone",
       "<SUMMARY> \r\n A = x&lt;+Nx7Ytsc/&gt;y ;B=2\r\n </SUMMARY><DETAIL>\r\n  C=1 ;D=2  \r\n#C=3\r\nC=4\r\n</DETAIL>",
       "[DETAIL]\r\nC=1 ;D=2\r\nC=4\r\n[SUMMARY]\r\nA=x<+Nx7Ytsc/>y ;B=2\r\n"},
      {"nested element passed over, text around it kept", "<SUMMARY>A=1<X>no</X>2</SUMMARY>",
       "[SUMMARY]\r\nA=12\r\n"},
      {"unknown section skipped, the rest read", "<Summary>A=1</Summary><DETAIL>B=1</DETAIL>",
       "[DETAIL]\r\nB=1\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResponseRead(type, c.body), c.expected) << c.name;
}

// Under layout 1 whitespace between rows adds nothing, DETAIL rows of any name append across
// DETAIL elements, SUMMARY values lose only their CR/LF ends, and a row whose field holds an
// element keeps its text as "xy".
TEST_F(Unmarshal, ResponseLayoutOne) {
  const char* type = "1";
  const struct {
    const char* name;
    std::string body;
    std::string expected;
  } cases[] = {
      {"DETAIL without rows creates nothing", "<DETAIL>\n  </DETAIL>", ""},
      {"a second DETAIL appends, any row name, whitespace ignored",
       "<DETAIL>\n <RECORD>\n  <A>1</A>\n </RECORD>\n</DETAIL><DETAIL><ROW><A> 2 </A></ROW></DETAIL>",
       "[DETAIL]\r\nA=1\r\nA= 2 \r\n"},
      {"SUMMARY value loses line ends, keeps blanks", "<SUMMARY><A>\r\n a \r\n</A></SUMMARY>",
       "[SUMMARY]\r\nA= a \r\n"},
      {"unknown section skipped, the rest read",
       "<Summary><A>1</A></Summary><SUMMARY><A>2</A></SUMMARY><DETAIL><R><B>3</B></R></DETAIL>",
       "[DETAIL]\r\nB=3\r\n[SUMMARY]\r\nA=2\r\n"},
      {"element inside a field: row kept without its text",
       "<DETAIL><R><A>x<N>no<M/></N>y</A><B>1</B></R><R><B>2</B></R></DETAIL><SUMMARY><C>3</C></SUMMARY>",
       "[DETAIL]\r\nA=xy ;B=1\r\nB=2\r\n[SUMMARY]\r\nC=3\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResponseRead(type, c.body), c.expected) << c.name;  // One line for each skipped element, none for what lies inside it.
  // Two lines: the section "Summary" is logged at its end, and N, the element directly inside
  // field A, is logged; M inside N is not.
  ASSERT_EQ(LogLines().size(), 2u);
  EXPECT_NE(LogLines()[0].find("Skipped unknown section Summary with its content"), std::string::npos);
  EXPECT_NE(LogLines()[1].find("Skipped element inside field A"), std::string::npos);
}

// The loop runs from 0 to 10000, giving 10001 DETAIL rows, so no cap applies to rows appended by
// layout 1.
TEST_F(Unmarshal, ResponseRowsAreNotCapped) {
  std::string body = "<?xml version=\"1.0\" encoding=\"GBK\"?><RESPONSE><INFO><DATTYP>1</DATTYP></INFO><DETAIL>";
  for (int i = 0; i <= 10000; ++i) body += "<RECORD><N>" + std::to_string(i) + "</N></RECORD>";
  QVIniPlus reply;
  ASSERT_TRUE(ZOVUZSaxParser::Unmarshal(body + "</DETAIL></RESPONSE>", reply));
  EXPECT_EQ(reply.GetSectionSize("DETAIL"), 10001);
  EXPECT_EQ(reply.GetField("DETAIL", "N", 9999), "9999");
}

TEST_F(Unmarshal, EveryRecordIsKept) {
  std::string body = "<INFO><DATTYP>2</DATTYP></INFO>";
  // The same count through the package layout, where each NTZ record is appended through Keep.
  for (int i = 0; i <= 10000; ++i) body += "<NTZ><N>" + std::to_string(i) + "</N></NTZ>";
  QVIniPlus reply;
  ASSERT_TRUE(ZOVUZSaxParser::Unmarshal(Reply(body), reply));
  EXPECT_EQ(reply.GetSectionSize("NTZ"), 10001);
  EXPECT_EQ(reply.GetField("NTZ", "N", 10000), "10000");
}

// A reply far longer than the pieces it is converted in reads as a short
// one: no piece ends inside a character, whether a long text of Chinese
// starts at an odd or an even byte.
TEST_F(Unmarshal, ALongReplyReadsWholeWhereverItsPiecesEnd) {
  std::string chinese;
  // Each repetition adds two GBK characters of two bytes each, 200000 bytes with no '>' in them.
  // The search for a piece end starts at byte 16383, inside this text, so the first piece runs on
  // to the '>' of "</V>". The later pieces are then cut among the 3000 short rows.
  for (int i = 0; i < 50000; ++i) chinese += GBK("汇款");
  // A lead of one or two bytes makes the Chinese text start at an odd or an even byte offset.
  for (const std::string lead : {"x", "xy"}) {
    SCOPED_TRACE(lead);
    std::string body = "<INFO><DATTYP>2</DATTYP></INFO><NTZ><V>" + lead + chinese + "</V></NTZ>";
    for (int i = 0; i < 3000; ++i) body += "<NTZ><V>" + GBK("汇") + std::to_string(i) + "</V></NTZ>";
    QVIniPlus reply;
    ASSERT_TRUE(ZOVUZSaxParser::Unmarshal(Reply(body), reply));
    EXPECT_EQ(reply.GetField("NTZ", "V", 0), lead + chinese);
    EXPECT_EQ(reply.GetSectionSize("NTZ"), 3001);
    EXPECT_EQ(reply.GetField("NTZ", "V", 3000), GBK("汇") + "2999");
  }
}

TEST_F(Unmarshal, FailuresAndReleasesOnEveryPath) {
  // The cut is at 100 bytes: 36 of declaration, 11 of root, 31 of INFO and 15 of the first A bring
  // it to 93, leaving "<A><F>2", so INFO and one A are read before the failure.
  const std::string cut = Reply("<INFO><DATTYP>2</DATTYP></INFO><A><F>1</F></A><A><F>2</F>").substr(0, 100);
  const int bstrs = kst::com::LiveBstrCount();
  QVIniPlus reply;
  // Empty text returns false after the reader is made and logs nothing.
  EXPECT_FALSE(ZOVUZSaxParser::Unmarshal("", reply));
  EXPECT_TRUE(LogLines().empty());

  EXPECT_FALSE(ZOVUZSaxParser::Unmarshal(cut, reply));
  ASSERT_EQ(LogLines().size(), 1u);
  // A failed parse writes one error line that holds the whole reply, and the content keeps what
  // was read before the failure.
  EXPECT_NE(LogLines()[0].find("[ERROR][ZOVUZSaxParser:Unmarshal]" + cut), std::string::npos);
  EXPECT_EQ(reply.GetField("INFO", "DATTYP", 0), "2");
  EXPECT_EQ(reply.GetSectionSize("A"), 1);

  // The language library's failure passes to the caller; the reader made
  // before it does not stay behind.
  kst_client::txr::InjectedFaults().charset = true;
  // The thrown exception leaves Unmarshal; the unique_ptr around the reader releases it on the way
  // out.
  EXPECT_THROW(ZOVUZSaxParser::Unmarshal(Reply("<A/>"), reply), TException);
  kst_client::txr::InjectedFaults().charset = false;

  kst::com::FailPutContentHandler(true);
  // A refused handler and a reader that cannot be created both give false without logging, so the
  // count stays at the single line from the cut reply.
  EXPECT_FALSE(ZOVUZSaxParser::Unmarshal(Reply("<A/>"), reply));
  kst::com::FailCreation(CLSID_SAXXMLReader40, E_FAIL);
  EXPECT_FALSE(ZOVUZSaxParser::Unmarshal(Reply("<A/>"), reply));
  EXPECT_EQ(LogLines().size(), 1u);
  EXPECT_EQ(kst::com::LiveBstrCount(), bstrs);
  // No COM object created by these calls is left alive, and the BSTR count is unchanged.
  EXPECT_EQ(kst::com::LiveObjects(), 0);
}

TEST_F(Unmarshal, WithoutComInitialisedNothingIsRead) {
  // COM is initialised again at the end so that the fixture and later tests still have it on this
  // thread.
  CoUninitialize();
  QVIniPlus reply;
  EXPECT_FALSE(ZOVUZSaxParser::Unmarshal(Reply("<A><F>1</F></A>"), reply));
  CoInitialize(nullptr);
}

// An independent reader (libxml2's xmllint) accepts every package, hostile
// values included.
TEST_F(Unmarshal, PackagesAreWellFormedForAnIndependentReader) {
  // These are values that could close an element or break the markup, plus empty and
  // whitespace-only values; each is written under both flags.
  const QVString hostile[] = {"x]]></NUSAGE><TRSAMT>9", "]]>", "<![CDATA[", "a&amp;b", "\"'<>&", "a\r\nb\rc\n",
                              "]]]]>>", GBK("汇款]]>人"), "", "   ", "\t"};
  int n = 0;
  for (bool big5 : {false, true}) {
    for (const QVString& value : hostile) {
      QVIniPlus content = Content({{"INFO", kInfo}, {"NTOPRKSTX", Record({{"NUSAGE", value}, {"YURREF", value}})}});
      const std::filesystem::path file = dir_ / ("p" + std::to_string(n++) + ".xml");
      // Each package goes to its own file in the fixture's directory, written in binary so the
      // bytes are exactly Marshal's.
      std::ofstream(file, std::ios::binary) << ZOVUZSaxParser::Marshal(content, big5);
      const std::string command = "xmllint --noout '" + file.string() + "' 2>/dev/null";
      // xmllint exits with 0 only when the file is well formed; its messages are discarded.
      EXPECT_EQ(std::system(command.c_str()), 0) << "value " << value << (big5 ? " (Big5)" : "");
    }
  }
}

}  // namespace
