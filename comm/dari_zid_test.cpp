/*
 * Checks how DariZid decides on each kind of library or host answer, how it completes INFO, its
 * refusal of illegal bytes, the section wrappers, the Big5 road and missing entry points, all
 * against the ZOVUZ stub of QueryRoad. FailNext makes the next exchange for a function fail in a
 * chosen way. Requests records each package sent, and Buffers counts reply buffers handed out and
 * given back. Boxes and log lines show what the user sees and what only the developer sees.
 */
#include "comm/dari_zid.h"

#include <gtest/gtest.h>

#include "comm/query_fixture_test.h"
#include "core/chinese_literal.h"
#include "core/t_exception.h"
#include "platform/desktop/desktop.h"

namespace {

using kst_client::zovuz::Failure;
using kst_client::zovuz::Fault;
namespace zovuz = kst_client::zovuz;

// One decision-table row. If inject is false, the stub answers normally. box is the one text
// expected, or none. released is 0 where the library gave a nonzero result or a null reply, since
// only a non-null result-0 reply goes back through SDKFreeBuffer. reply_info is INFO record 0
// serialized.
struct Row {
  const char* name;
  bool inject;
  Failure failure;
  DariZid::Outcome outcome;
  std::string box;  // "" = no box
  int released;     // reply buffers given back
  std::string reply_info;
};

std::vector<std::string> Boxes() {
  std::vector<std::string> texts;
  for (const auto& b : kst::desktop::MessageBoxes()) texts.push_back(b.text);
  return texts;
}

// The developer's words that must appear in the log exactly when a reply is lost.
const std::string& Unmarshal4() {
  return GBK("Unmarshal报错，请检查字段定义里中文字段是否没被标记，或者检查主机返回包的section名是否带有$等非法符合");
}

std::vector<Row> Rows() {
  constexpr auto kAnswered = DariZid::Outcome::kAnswered, kFailed = DariZid::Outcome::kFailed,
                 kLost = DariZid::Outcome::kReplyLost;
  // -7 counts as success with nothing read and no buffer. The truncated and short-length rows are
  // lost even though the reader had already filled INFO record 0 before stopping. A null reply is
  // lost with no buffer to return.
  return {
      {"answered", false, {}, kAnswered, "", 1, "DATTYP=2 ;ERRMSG= ;FUNNAM=NTCURRAT ;RETCOD=0"},
      {"-7: success without reply", true, {Fault::kLibraryResult, -7, "", ""}, kAnswered, "", 0, ""},
      {"result 3", true, {Fault::kLibraryResult, 3, "", ""}, kFailed, GBK("Unmarshal其它报错，代码：") + "3", 0, ""},
      {"result 4 of the library", true, {Fault::kLibraryResult, 4, "", ""}, kLost, "", 0, ""},
      {"negative with a text", true, {Fault::kLibraryResult, -2, "", "host busy"}, kFailed, "host busy", 0, ""},
      {"negative without a text", true, {Fault::kLibraryResult, -5, "", ""}, kFailed,
       GBK("与银行主机通讯失败，代码：-5"), 0, ""},
      {"transport", true, {Fault::kTransport, 0, "", "link down"}, kFailed, "link down", 0, ""},
      {"refusal", true, {Fault::kRefusal, 0, "E01", "no money"}, kFailed, "no money", 1,
       "DATTYP=2 ;ERRMSG=no money ;FUNNAM=NTCURRAT ;RETCOD=E01"},
      {"RETCOD E01 with an empty ERRMSG", true, {Fault::kRefusal, 0, "E01", ""}, kFailed,
       GBK("银行主机拒绝了请求，返回码：E01"), 1, "DATTYP=2 ;ERRMSG= ;FUNNAM=NTCURRAT ;RETCOD=E01"},
      {"no RETCOD with an ERRMSG", true, {Fault::kErrmsgOnly, 0, "", "why"}, kFailed, "why", 1,
       "DATTYP=2 ;ERRMSG=why ;FUNNAM=NTCURRAT"},
      {"empty reply", true, {Fault::kEmpty, 0, "", ""}, kLost, "", 1, ""},
      {"malformed reply", true, {Fault::kMalformed, 0, "", ""}, kLost, "", 1, ""},
      {"truncated reply", true, {Fault::kTruncated, 0, "", ""}, kLost, "", 1, "DATTYP=2 ;ERRMSG= ;FUNNAM=NTCURRAT ;RETCOD=0"},
      {"0 with a null pointer", true, {Fault::kNullReply, 0, "", ""}, kLost, "", 0, ""},
      {"0 with a short length", true, {Fault::kShortLength, 0, "", ""}, kLost, "", 1,
       "DATTYP=2 ;ERRMSG= ;FUNNAM=NTCURRAT ;RETCOD=0"},
  };
}

class DecisionTable : public kst_test::QueryRoad, public ::testing::WithParamInterface<Row> {};

// A lost reply shows no box here (its caller tells what it means), only
// the log has the reader's words for a developer.
TEST_P(DecisionTable, OneBoxPerFailureAndEveryBufferBackOnce) {
  const Row& row = GetParam();
  if (row.inject) zovuz::FailNext("NTCURRAT", row.failure);
  QVIniPlus request, reply;
  EXPECT_EQ(DariZid::Send("NTCURRAT", request, reply), row.outcome);
  EXPECT_EQ(Boxes(), row.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.box});
  bool logged = false;
  for (const std::string& line : LogLines()) logged = logged || line.find(Unmarshal4()) != std::string::npos;
  // The reader's words are logged for kReplyLost only, never for another failure.
  EXPECT_EQ(logged, row.outcome == DariZid::Outcome::kReplyLost);
  for (const auto& b : kst::desktop::MessageBoxes()) EXPECT_EQ(b.caption, "");
  const auto buffers = zovuz::Buffers();
  EXPECT_EQ(buffers.released, row.released);
  // With no buffer outstanding and no bad release, each buffer handed out went back exactly once,
  // on every path.
  EXPECT_EQ(buffers.outstanding(), 0);
  EXPECT_EQ(buffers.bad_releases, 0);
  // INFO must exist even after a failure that read nothing, because Send looks it up through
  // operator[] on the reply.
  ASSERT_TRUE(reply.IsSectionExist("INFO"));
  const QVPropertyVector& info = reply.at("INFO");
  EXPECT_EQ(info.empty() ? "" : info[0].Serialize(), row.reply_info);
  if (row.name == std::string("answered")) {
    EXPECT_EQ(reply.GetSectionSize("NTCURRATZ"), 11);
  }
}

// The row name keeps only its letters and digits, so "-7: success without reply" becomes
// "7successwithoutreply".
INSTANTIATE_TEST_SUITE_P(Query, DecisionTable, ::testing::ValuesIn(Rows()), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.name))
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
});

using Query = kst_test::QueryRoad;

// A reply the module cannot read is told to the user on the query road in
// one box of the user's own words; the reader's words for a developer are
// in the log only.
TEST_F(Query, AnUnreadableReplyIsToldInTheUsersWords) {
  // Unlike Send, Query shows the lost-reply box itself, once per query. The log gets the reader's
  // words tagged with the function, giving two matching lines after two queries.
  for (const Fault fault : {Fault::kMalformed, Fault::kEmpty}) {
    kst::desktop::Reset();
    zovuz::FailNext("NTCURRAT", {fault, 0, "", ""});
    QVIniPlus request, reply;
    EXPECT_FALSE(DariZid::Query("NTCURRAT", request, reply));
    EXPECT_EQ(Boxes(), std::vector<std::string>{GBK("未能读取银行主机的回复，请稍后重试。")});
  }
  std::size_t logged = 0;
  for (const std::string& line : LogLines())
    if (line.find(Unmarshal4()) != std::string::npos && line.find("NTCURRAT") != std::string::npos) ++logged;
  EXPECT_EQ(logged, 2u);
}

TEST_F(Query, AnEarlierErrorTextIsNeverShownAgain) {
  QVIniPlus request, reply;
  // XmlComm clears the error text before each call. The second failure writes none, so it falls
  // back to its code's text instead of showing "first" again.
  zovuz::FailNext("", {Fault::kLibraryResult, -2, "", "first"});
  // The library writes no text for the second failure.
  zovuz::FailNext("", {Fault::kLibraryResult, -3, "", ""});
  EXPECT_FALSE(DariZid::Query("NTCURRAT", request, reply));
  EXPECT_FALSE(DariZid::Query("NTCURRAT", request, reply));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"first", GBK("与银行主机通讯失败，代码：-3")}));
}

TEST_F(Query, InfoIsCompletedAndTheRestKept) {
  // Without INFO, a record holding only DATTYP and FUNNAM is made. With one, record 0 has DATTYP
  // overwritten to 2, FUNNAM added and OPRNBR kept, while record 1 is sent untouched.
  const struct {
    const char* name;
    QVIniPlus request;
    std::string sent_info;
  } cases[] = {
      {"no INFO", QVIniPlus(), "<INFO><DATTYP>2</DATTYP><FUNNAM>NTCURRAT</FUNNAM></INFO><"},
      {"two INFO records, an earlier DATTYP 0", [] {
         QVIniPlus r;
         r.PutField("INFO", "DATTYP", "0", 0);
         r.PutField("INFO", "OPRNBR", "OPR001", 0);
         r.PutField("INFO", "X", "second", 1);
         return r;
       }(),
       "<INFO><DATTYP>2</DATTYP><FUNNAM>NTCURRAT</FUNNAM><OPRNBR>OPR001</OPRNBR></INFO><INFO><X>second</X></INFO>"},
  };
  // By value, because Query completes the request it is given and each case checks its own copy
  // afterwards.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    QVIniPlus reply;
    EXPECT_TRUE(DariZid::Query("NTCURRAT", c.request, reply));
    EXPECT_NE(zovuz::Requests().back().request.find(c.sent_info), std::string::npos)
        << zovuz::Requests().back().request;
    EXPECT_EQ(c.request.GetField("INFO", "FUNNAM", 0), "NTCURRAT");
  }
}

TEST_F(Query, IllegalBytesAreNeverSent) {
  const struct {
    const char* name;
    QVString value;
    bool refused;
  } cases[] = {{"0x01", "a\x01", true},        {"lone 0x80", "a\x80", true},  {"form feed", "a\fb", true},
               {"lead byte last", "a\xB0", true}, {"TAB CR LF", "a\t\r\nb", false}, {"GBK", GBK("汇款"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kst::desktop::Reset();
    const std::size_t sent = zovuz::Requests().size();
    QVProperty record;
    record["CCYNBR"] = c.value;
    QVIniPlus reply;
    EXPECT_EQ(DariZid::QueryWithRecord("NTINTRAT", "NTINTRATX", record, reply), !c.refused);
    EXPECT_EQ(zovuz::Requests().size(), sent + (c.refused ? 0 : 1));
    if (c.refused) {
      EXPECT_EQ(Boxes(), std::vector<std::string>{GBK("请求消息包含非法字符！")});
      // QueryWithRecord clears the reply before the refusal, so nothing from an earlier call is
      // left.
      EXPECT_TRUE(reply.empty());
    }
  }
}

TEST_F(Query, TheWrappersCutTheReply) {
  QVPropertyVector rows;
  // With empty sections, the request carries INFO alone and no rows are taken.
  EXPECT_TRUE(DariZid::QuerySection("NTCURRAT", "", "", QVProperty(), rows));
  EXPECT_TRUE(rows.empty());
  EXPECT_NE(zovuz::Requests().back().request.find("<INFO><DATTYP>2</DATTYP><FUNNAM>NTCURRAT</FUNNAM></INFO></ZRK"),
            std::string::npos);

  QVProperty record, first;
  record["BUSCOD"] = "N20010";
  record["BUSMOD"] = "00001";
  EXPECT_TRUE(DariZid::QueryRecord("NTQPYCTL", "NTBUSMODY", "NTQPYACCZ", record, first));
  EXPECT_EQ(first.GetValue("ACCNBR"), "812345678901");
  EXPECT_EQ(first.GetValue("ACCNAM"), GBK("环球贸易有限公司"));
  EXPECT_TRUE(DariZid::QuerySection("NTQPYCTL", "NTBUSMODY", "NTQPYACCZ", record, rows));
  EXPECT_EQ(rows.size(), 3u);

  // A failed query that still carries the section hands its rows back.
  QVProperty pair;
  pair["APPCCY"] = "21";
  pair["CRTCCY"] = "99";  // a currency the bank does not know
  // The stub fails this pair with one box. QueryRecord clears first at entry, and first stays
  // empty.
  EXPECT_FALSE(DariZid::QueryRecord("NTCCYCUR", "NTCCYCURX", "NTCCYCURZ", pair, first));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(Query, UnderBig5TheBankAnswersInBig5) {
  // Code page 950 makes XmlComm marshal for Big5: the package opens with the BIG5 declaration and
  // the stub answers in Big5.
  kst_client::txr::SetCharset(950);
  QVProperty record, first;
  record["BUSCOD"] = "N20010";
  record["BUSMOD"] = "00001";
  EXPECT_TRUE(DariZid::QueryRecord("NTQPYCTL", "NTBUSMODY", "NTQPYACCZ", record, first));
  EXPECT_EQ(first.GetValue("ACCNAM"), BIG5("環球貿易有限公司"));
  EXPECT_EQ(zovuz::Requests().back().request.rfind("<?xml version=\"1.0\" encoding=\"BIG5\"?>", 0), 0u);
}

TEST_F(Query, AMissingEntryStopsBeforeAnythingIsSent) {
  // Query looks up both entries before sending, so a missing FreeBuffer throws with no request
  // recorded.
  EasyCom::EntryPoints().SDKFreeBuffer = nullptr;
  QVIniPlus request, reply;
  try {
    DariZid::Query("NTCURRAT", request, reply);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "Get function address failed for FreeBuffer in SDK.");
  }
  EXPECT_TRUE(zovuz::Requests().empty());
  // With both missing, the XmlComm message comes first, since XmlComm looks up the exchange entry
  // before the release entry.
  EasyCom::EntryPoints().SDKXmlComm = nullptr;
  try {
    DariZid::XmlComm(request, reply);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "Get function address failed for XmlComm in SDK.");
  }
}

}  // namespace
