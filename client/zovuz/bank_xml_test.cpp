/*
 * Tests the bank host's XML reader and writer through their public calls. Reads are checked by
 * declared encoding and by the failures that must give a reason. Writes are checked by exact
 * bytes, by reading them back, and by what control bytes become.
 */
#include <gtest/gtest.h>

#include "client/zovuz/bank_xml.h"
#include "client/zovuz/zovuz_test_support.h"

namespace {

using namespace kst_client::zovuz;
using namespace kst_client::zovuz::test;

TEST(BankXml, ReadsPackagesByTheirDeclaredEncoding) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    std::string fields;
  };
  // `fields` is compared only when `ok` is true; a failing case instead needs a non-empty error.
  const Case cases[] = {
      {"GBK, chunks of a field joined", Package(Info("NTCURRAT") + "<X><A>a&amp;b<![CDATA[<c>]]></A></X>"), true,
       "INFO{DATTYP=2;FUNNAM=NTCURRAT;}X{A=a&b<c>;}"},
      {"GBK Chinese", Package("<X><A>\xBB\xE3</A></X>", "gbk"), true, "X{A=\xE6\xB1\x87;}"},
      {"Big5 Chinese", Package("<X><A>\xB6\xD7</A></X>", "BIG5"), true, "X{A=\xE5\x8C\xAF;}"},
      {"no declaration", "<ZRKSDKPGK><X/></ZRKSDKPGK>", false, ""},
      {"another encoding", Package("<X/>", "UTF-8"), false, ""},
      {"an element in a field", Package("<X><A><B/></A></X>"), false, ""},
      {"cut off", Package("<X><A>1</A>").substr(0, 60), false, ""},
      {"a lead byte without its second", Package("<X><A>\xBB</A></X>"), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = ReadPackage(c.bytes);
    // The error is streamed so a wrong outcome shows the reader's reason.
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (c.ok) {
      EXPECT_EQ(Fields(r.package), c.fields);
    } else {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

TEST(BankXml, WritesEscapedValuesInTheClientsCodePage) {
  // CR must come out as &#13;, since XML would read a literal CR back as LF. "]]>" only needs its
  // '>' escaped.
  const BankPackage p = {{"INFO", {{"RETCOD", "0"}}}, {"Z", {{"A", "x<y&z>]]>\r\n"}, {"B", "\xE6\xB1\x87"}}}};
  EXPECT_EQ(WritePackage(p, 936),
            "<?xml version=\"1.0\" encoding=\"GBK\"?><ZRKSDKPGK><INFO><RETCOD>0</RETCOD></INFO>"
            "<Z><A>x&lt;y&amp;z&gt;]]&gt;&#13;\n</A><B>\xBB\xE3</B></Z></ZRKSDKPGK>");
  const std::string big5 = WritePackage(p, 950);
  // 37 is the length of the Big5 declaration, which must open the text.
  EXPECT_EQ(big5.substr(0, 37), "<?xml version=\"1.0\" encoding=\"BIG5\"?>");
  EXPECT_NE(big5.find("<B>\xB6\xD7</B>"), std::string::npos);  // traditional form in Big5
  // Reading the Big5 reply back checks that every escape in A undoes to the original value.
  const ReadResult back = ReadPackage(big5);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.package[1].Get("A"), "x<y&z>]]>\r\n");
}

// A byte XML cannot carry, even as an entity, never reaches a reply: every
// control byte but TAB, LF and CR is written "?", and the reply reads.
TEST(BankXml, AControlByteInAValueIsWrittenSoThatTheReplyReads) {
  std::string value = "a";
  for (int c = 0; c < 0x20; ++c) value += static_cast<char>(c);
  value += "z";
  const std::string xml = WritePackage({{"Z", {{"CRTNDR", value}}}}, 936);
  const ReadResult back = ReadPackage(xml);
  ASSERT_TRUE(back.ok) << back.error;
  // Bytes 0x00–0x08 give nine '?', TAB and LF stay, 0x0B–0x0C give two '?', CR reads back as
  // itself, and 0x0E–0x1F give eighteen '?'.
  EXPECT_EQ(back.package[0].Get("CRTNDR"), "a?????????\t\n??\r??????????????????z");
}

}  // namespace
