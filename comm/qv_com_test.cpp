/*
 * Exercises TQVCom against the revav library that SetUp registers afresh for each test. A test
 * either queues a result for an entry ordinal or installs a comm handler, then calls one TQVCom
 * method. It then checks the arguments the library recorded, the buffers released, the caller's
 * outputs and any TException text. TearDown adds the same two checks to every test: no buffer left
 * outstanding and no recorded fault. The cases cover binding by ordinal, request checks, reply
 * parsing, URL completion, the speed figure, error texts bounded by their buffers, outputs that
 * keep NUL bytes and the creating thread's id.
 */
#include "comm/qv_com.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "client/revav/revav.h"
#include "core/chinese_literal.h"
#include "core/qv_ini_plus.h"
#include "core/t_exception.h"
#include "core/t_ini.h"
#include "core/t_ini_plus.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"
#include "platform/win32/threads.h"

namespace {

namespace revav = kst_client::revav;
using Args = std::vector<std::string>;

// Every test ends with each buffer given back once, through the right entry,
// and with no breach of the library's calling contract.
class QVComTest : public ::testing::Test {
 protected:
  // Register takes the ordinals to leave out. SetUp registers with none left out, and a test may
  // register again with its own list before it loads the library.
  void SetUp() override { revav::Register(); }
  void TearDown() override {
    // Checked after every test body, so a method that keeps a reply buffer fails the test here
    // even when all its own expectations pass.
    EXPECT_EQ(revav::Outstanding(), 0);
    EXPECT_EQ(revav::Faults(), Args{});
  }
  // Every TQVCom in these tests is built from this handle, and the binding test shows its
  // constructor is where absent entries are detected.
  static HMODULE Library() { return LoadLibraryA(revav::kFileName); }
  // Expects exactly one recorded call to the entry. With none it returns an empty list, so the
  // caller's comparison fails instead of indexing an empty vector.
  static Args OnlyCall(int ordinal) {
    auto calls = revav::CallsOf(ordinal);
    EXPECT_EQ(calls.size(), 1u) << "entry " << ordinal;
    return calls.empty() ? Args{} : calls[0].args;
  }
};

// Runs the call and returns the message of the TException it throws. When nothing is thrown it
// records a failure and returns "", so the caller's comparison fails too. Other exception types
// are not caught.
std::string ThrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (const TException& e) {
    return e.Message;
  }
  ADD_FAILURE() << "no TException";
  return {};
}

// Entries 7, 20, 30 and 31 may be absent together and binding still succeeds. Leaving out 24, 5 or
// 32 makes the constructor throw "QVFR036", and so does a null module.
TEST_F(QVComTest, BindingRefusesOnlyAMissingRequiredEntry) {
  struct Case {
    const char* name;
    std::vector<int> missing;
    bool binds;
  };
  const Case cases[] = {
      {"none missing", {}, true},
      {"31 alone", {31}, true},
      {"7", {7}, true},
      {"20", {20}, true},
      {"30", {30}, true},
      {"all four optional", {7, 20, 30, 31}, true},
      {"24, never called", {24}, false},
      {"5, the release", {5}, false},
      {"32, the last bound", {32}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a reset process state and registers its own absent entries before
    // loading, so no case sees the previous case's binding.
    kst::ResetProcessState();
    revav::Register(c.missing);
    if (c.binds) {
      EXPECT_NO_THROW(TQVCom com(Library()));
    } else {
      // The TQVCom is built inside the lambda so that ThrownText sees the constructor's throw.
      EXPECT_EQ(ThrownText([] { TQVCom com(Library()); }), "QVFR036");
    }
  }
  // A null module is refused with the same text as a missing required entry.
  EXPECT_EQ(ThrownText([] { TQVCom com(nullptr); }), "QVFR036");
}

TEST_F(QVComTest, MissingOptionalEntriesAnswerWithoutACall) {
  revav::Register({7, 20, 30, 31});
  TQVCom com(Library());
  // The seeded values show which outputs the missing entries leave untouched.
  std::string first = "1", second = "2", third = "3", reply = "r", error;
  EXPECT_FALSE(com.GetDoubleCert("me", first, second, third));
  EXPECT_EQ(first + second + third, "123");
  EXPECT_EQ(com.NeedRenewCert("me"), "");
  EXPECT_FALSE(com.TestCom("http://bank"));
  EXPECT_FALSE(com.HttpCom("a", "b", "c", reply, error));
  EXPECT_EQ(reply, "r");
  // HttpCom alone reports the absence in its error text, and it still returns false without
  // throwing.
  EXPECT_NE(error, "");
  // None of the four methods reached the library.
  EXPECT_TRUE(revav::Calls().empty());
}

TEST_F(QVComTest, CommSendsTheRequestTextAndLoadsTheReply) {
  std::string seen;
  // Records the request text Comm sent and answers with a one-section reply; returning true means
  // the exchange succeeded.
  revav::SetCommHandler([&](const revav::CommRequest& r, std::string& reply, std::string&) {
    seen = r.request;
    reply = "[NTFILDTAY]\r\nFILNAM=a.pdf ;SIZE=12 ;\r\n";
    return true;
  });
  TQVCom com(Library());
  TIniPlus request, reply;
  request.PutField("NTRCVIFSX", "FILNBR", "F001", 0);
  // The CRLF in MEMO is sent in escaped form, as the expected request text shows.
  request.PutField("NTRCVIFSX", "MEMO", "a\r\nb", 0);
  com.Comm(2002, "NTRCVIFS", request, reply);

  // The code, name, request text and flag all arrive as strings, and the flag defaults to "0". The
  // text equals ToStream's output, per the next check, so the escaping comes from the record's own
  // serialisation.
  EXPECT_EQ(OnlyCall(22), (Args{"2002", "NTRCVIFS", "[NTRCVIFSX]\r\nFILNBR=F001 ;MEMO=a<+Rx7Ytsc/>b ;\r\n", "0"}));
  EXPECT_EQ(seen, request.ToStream());
  EXPECT_EQ(reply.GetField("NTFILDTAY", "FILNAM", 0), "a.pdf");
  EXPECT_EQ(reply.GetField("NTFILDTAY", "SIZE", 0), "12");
  // The single reply buffer is given back once, through entry 5.
  ASSERT_EQ(revav::Releases().size(), 1u);
  EXPECT_EQ(revav::Releases()[0].ordinal, 5);
  EXPECT_TRUE(revav::CallsOf(21).empty()) << "an exchange reads no speed";
}

// A control byte in a record value, or a NUL inside the text overload's request, throws the GBK
// message before any library call, and the caller's reply keeps its old contents.
TEST_F(QVComTest, CommRefusesAnIllegalByteBeforeTheCall) {
  revav::SetCommHandler([](const revav::CommRequest&, std::string& reply, std::string&) { return true; });
  TQVCom com(Library());
  TIniPlus request, reply;
  reply.PutField("OLD", "K", "kept", 0);
  request.PutField("NTRCVIFSX", "MEMO", std::string("x\x01y"), 0);
  EXPECT_EQ(ThrownText([&] { com.Comm(2002, "NTRCVIFS", request, reply); }), GBK("请求消息包含非法字符！"));
  EXPECT_TRUE(revav::Calls().empty());
  EXPECT_EQ(reply.GetField("OLD", "K", 0), "kept");

  // The QVString overload checks its request text as well: the three bytes "a\0b" are refused
  // whole, not cut at the NUL.
  QVString text_reply = "kept";
  EXPECT_EQ(ThrownText([&] { com.Comm(1, QVString("N"), QVString(std::string("a\0b", 3)), text_reply, false); }),
            GBK("请求消息包含非法字符！"));
  EXPECT_EQ(text_reply, "kept");
  EXPECT_TRUE(revav::Calls().empty());
}

// A false return from the handler makes Comm throw the library's error text verbatim. The reply
// record is left as it was and nothing is released.
TEST_F(QVComTest, CommFailureThrowsTheLibraryTextAndReleasesNothing) {
  revav::SetCommHandler([](const revav::CommRequest&, std::string&, std::string& error) {
    error = "E042 host unreachable";
    return false;
  });
  TQVCom com(Library());
  TIniPlus request, reply;
  reply.PutField("OLD", "K", "kept", 0);
  request.PutField("NTRCVIFSX", "FILNBR", "F001", 0);
  EXPECT_EQ(ThrownText([&] { com.Comm(2002, "NTRCVIFS", request, reply); }), "E042 host unreachable");
  EXPECT_EQ(reply.GetField("OLD", "K", 0), "kept");
  EXPECT_TRUE(revav::Releases().empty());
}

TEST_F(QVComTest, CommOverloadsPassTheirTextAndFlag) {
  revav::SetCommHandler([](const revav::CommRequest& r, std::string& reply, std::string&) {
    // With the flag set, the reply puts a raw line break inside X. Without it, the reply is 25
    // bytes: the 12-byte section A, a NUL, then the 12-byte section B.
    reply = r.flag ? "[A]\r\nX=line1\r\nline2 ;\r\n" : std::string("[A]\r\nX=1 ;\r\n\0[B]\r\nY=2 ;\r\n", 25);
    return true;
  });
  TQVCom com(Library());

  QVString text_reply;
  // The text overload sends its flag as "1" and returns the reply text whole, line break included.
  com.Comm(7, QVString("TXT"), QVString("K=v ;"), text_reply, true);
  EXPECT_EQ(revav::Calls().back().args, (Args{"7", "TXT", "K=v ;", "1"}));
  EXPECT_EQ(text_reply, "[A]\r\nX=line1\r\nline2 ;\r\n");

  // The raw-breaks flag reaches the reader too.
  TIniPlus request, reply;
  // The record overload passes its raw-breaks flag on to the reply reader, so X keeps
  // "line1\r\nline2" instead of being split.
  com.Comm(8, "RAW", request, reply, true);
  EXPECT_EQ(reply.GetField("A", "X", 0), "line1\r\nline2");

  // The reply ends at its first NUL.
  QVIniPlus qv_request, qv_reply;
  qv_request.PutField("REQX", "K", "v", 0);
  // The QVIniPlus overload sends its Serialize() text with the flag "0". Parsing stops at the NUL,
  // so section B never appears.
  com.Comm(9, QVString("QV"), qv_request, qv_reply);
  EXPECT_EQ(revav::Calls().back().args, (Args{"9", "QV", qv_request.Serialize(), "0"}));
  EXPECT_EQ(qv_reply.GetField("A", "X", 0), "1");
  EXPECT_FALSE(qv_reply.IsSectionExist("B"));
  // Three successful exchanges, each releasing its reply buffer once.
  EXPECT_EQ(revav::Releases().size(), 3u);
}

TEST_F(QVComTest, RequestUrlCompletesTheAddress) {
  struct Case {
    const char* url;
    const char* sent;
  };
  const Case cases[] = {
      {"HTTPS://x", "HTTPS://x"},
      {"Http://Bank/Path", "Http://Bank/Path"},
      {"h:443/a:443", "https://h/a"},
      {"host", "http://host"},
      {"ht", "http://ht"},
  };
  TQVCom com(Library());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Entry 33 is the one RequestUrl calls; one result is queued per case.
    revav::Queue(33, revav::Success({"page"}));
    std::string reply;
    EXPECT_TRUE(com.RequestUrl(c.url, "q=1", reply));
    // The library receives the completed URL and the body.
    EXPECT_EQ(revav::Calls().back().args, (Args{c.sent, "q=1"}));
    EXPECT_EQ(reply, "page");
  }
}

// RequestUrl returns true only when the code is 0 and a buffer came back. A non-zero code with a
// buffer still copies the text into reply. With no buffer, reply keeps "old".
TEST_F(QVComTest, RequestUrlResultNeedsABufferAndZero) {
  struct Case {
    const char* name;
    int32_t code;
    std::vector<std::string> buffers;
    bool result;
    const char* reply;
  };
  const Case cases[] = {
      {"0 without a buffer", 0, {}, false, "old"},
      {"non-zero with a buffer", 5, {"partial"}, false, "partial"},
      {"0 with a buffer", 0, {"page"}, true, "page"},
  };
  TQVCom com(Library());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    revav::Queue(33, revav::Result(c.code, c.buffers));
    std::string reply = "old";
    EXPECT_EQ(com.RequestUrl("https://bank", "", reply), c.result);
    EXPECT_EQ(reply, c.reply);
  }
  // Only the two cases that returned a buffer released one.
  EXPECT_EQ(revav::Releases().size(), 2u);
}

// The figure divided by 1000 is shown with one decimal and truncated, not rounded: 12345 gives
// "12.3KB" and 999 gives "0.9KB". A negative figure shows "", as does reading before any transfer.
TEST_F(QVComTest, GetSpeedShowsTheLastFigure) {
  struct Case {
    int32_t figure;
    const char* text;
  };
  const Case cases[] = {{12345, "12.3KB"}, {999, "0.9KB"}, {0, "0.0KB"}, {100, "0.1KB"}, {1000, "1.0KB"}, {-1, ""}};
  TQVCom com(Library());
  EXPECT_EQ(com.GetSpeed(), "") << "no transfer yet";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.figure);
    revav::SetSpeed(c.figure);
    // TestCom is one of the calls that read the figure after succeeding, so it refreshes GetSpeed
    // for each case.
    revav::Queue(7, revav::Success());
    ASSERT_TRUE(com.TestCom("http://bank"));
    EXPECT_EQ(com.GetSpeed(), c.text);
  }
}

// Which operations read the speed figure after success, and that a failure
// leaves the last figure alone.
TEST_F(QVComTest, OnlyTransfersReadTheSpeed) {
  revav::SetCommHandler([](const revav::CommRequest&, std::string&, std::string&) { return true; });
  TQVCom com(Library());
  std::string s, s2, s3;
  TIniPlus ini_request, ini_reply;
  QVIniPlus qv_request, qv_reply;
  TIni ini;
  struct Case {
    const char* name;
    int ordinal;
    std::function<void()> call;
    bool reads;
  };
  const Case cases[] = {
      {"TestCom", 7, [&] { com.TestCom("u"); }, true},
      {"HttpCom", 20, [&] { com.HttpCom("a", "b", "c", s, s2); }, true},
      {"GetIni", 11, [&] { com.GetIni("a.ini", ini); }, true},
      {"GetFile", 11, [&] { com.GetFile("a", s, true); }, true},
      {"Com", 13, [&] { com.Com(1, "n", "d", s); }, true},
      {"CofaceCom", 25, [&] { com.CofaceCom(1, "a", ini_request, "b", ini_reply); }, true},
      {"CofaceCom QV", 25, [&] { com.CofaceCom(1, QVString("a"), qv_request, QVString("b"), qv_reply); }, true},
      {"CommString", 26, [&] { com.CommString(1, "a", "b", s); }, true},
      {"Comm", 0, [&] { com.Comm(1, "n", ini_request, ini_reply); }, false},
      {"GetCert", 14, [&] { com.GetCert("me"); }, false},
      {"GetDoubleCert", 31, [&] { com.GetDoubleCert("me", s, s2, s3); }, false},
      {"CertLogin", 15, [&] { com.CertLogin("a", "b", ini_request, ini_reply); }, false},
      {"SetCertRelation", 16, [&] { com.SetCertRelation("a", "b", ini_request, ini_reply); }, false},
      {"NeedRenewCert", 30, [&] { com.NeedRenewCert("me"); }, false},
      {"InitThreadGlobalData", 29, [&] { com.InitThreadGlobalData(); }, false},
  };
  // Each case raises the figure, for example 1001 * 1000 giving "1001.0KB". A figure that is not
  // refreshed is then told apart from the previous case's.
  int figure = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before = com.GetSpeed();
    revav::SetSpeed(++figure * 1000);
    // Ordinal 0 marks Comm, whose result comes from the comm handler rather than the queue.
    if (c.ordinal) revav::Queue(c.ordinal, revav::Success());
    c.call();
    EXPECT_EQ(com.GetSpeed(), c.reads ? std::to_string(figure) + ".0KB" : before);
    if (c.reads) {
      // A failed transfer keeps the figure.
      revav::SetSpeed(1);
      revav::Queue(c.ordinal, revav::Failure("down"));
      // The throwing methods are caught here; TestCom and HttpCom return false instead of
      // throwing.
      try {
        c.call();
      } catch (const TException&) {
      }
      EXPECT_EQ(com.GetSpeed(), std::to_string(figure) + ".0KB");
    }
  }
}

// Every operation that throws: the library's text, no release, outputs kept,
// also when the failed call leaves pointers in its out slots.
TEST_F(QVComTest, LibraryFailuresThrowTheirTextAndKeepOutputs) {
  TQVCom com(Library());
  std::string out = "kept", out2 = "kept", out3 = "kept";
  TIniPlus ini_request, ini_reply;
  ini_reply.PutField("OLD", "K", "kept", 0);
  QVIniPlus qv_request, qv_reply;
  qv_reply.PutField("OLD", "K", "kept", 0);
  TIni ini;
  ini.WriteProperty("OLD", "K", "kept");
  std::vector<std::string> names{"a"}, contents{"kept"};
  struct Case {
    const char* name;
    int ordinal;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"GetIni", 11, [&] { com.GetIni("a.ini", ini); }},
      {"GetFile", 11, [&] { com.GetFile("a", out, false); }},
      {"Com", 13, [&] { com.Com(1, "n", "d", out); }},
      {"GetCert", 14, [&] { out = com.GetCert("me"); }},
      {"GetDoubleCert", 31, [&] { com.GetDoubleCert("me", out, out2, out3); }},
      {"CertLogin", 15, [&] { com.CertLogin("a", "b", ini_request, ini_reply); }},
      {"SetCertRelation", 16, [&] { com.SetCertRelation("a", "b", ini_request, ini_reply); }},
      {"CofaceCom", 25, [&] { com.CofaceCom(1, "a", ini_request, "b", ini_reply); }},
      {"CofaceCom QV", 25, [&] { com.CofaceCom(1, QVString("a"), qv_request, QVString("b"), qv_reply); }},
      {"ReadSvrFiles", 27, [&] { com.ReadSvrFiles(names, contents); }},
      {"NeedRenewCert", 30, [&] { out = com.NeedRenewCert("me"); }},
      {"InitThreadGlobalData", 29, [&] { com.InitThreadGlobalData(7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each failure also leaves "left" in up to three output slots. The method must copy outputs
    // only on success, so all the values seeded above survive every case.
    revav::Queue(c.ordinal, revav::FailureLeaving(std::string("failed: ") + c.name, {"left", "left", "left"}));
    EXPECT_EQ(ThrownText(c.call), std::string("failed: ") + c.name);
  }
  EXPECT_EQ(out + out2 + out3, "keptkeptkept");
  EXPECT_EQ(ini.GetProperty("OLD", "K"), "kept");
  EXPECT_EQ(ini_reply.GetField("OLD", "K", 0), "kept");
  EXPECT_EQ(qv_reply.GetField("OLD", "K", 0), "kept");
  EXPECT_EQ(contents, Args{"kept"});
  // Pointers left behind by a failed call are not passed to a release entry.
  EXPECT_TRUE(revav::Releases().empty());

  // CommString empties its reply first.
  revav::Queue(26, revav::Failure("down"));
  EXPECT_EQ(ThrownText([&] { com.CommString(1, "a", "b", out); }), "down");
  EXPECT_EQ(out, "");
}

// A library message that fills its whole buffer is read no further.
TEST_F(QVComTest, ErrorTextIsReadWithinItsBuffer) {
  TQVCom com(Library());
  revav::Queue(29, revav::Failure(std::string(300, 'x'), true));
  EXPECT_EQ(ThrownText([&] { com.InitThreadGlobalData(); }), std::string(128, 'x'));
  revav::Queue(14, revav::Failure(std::string(300, 'y'), true));
  EXPECT_EQ(ThrownText([&] { com.GetCert("me"); }), std::string(256, 'y'));
  std::string reply, error;
  revav::Queue(20, revav::Failure(std::string(300, 'z'), true));
  EXPECT_FALSE(com.HttpCom("a", "b", "c", reply, error));
  EXPECT_EQ(error, std::string(256, 'z'));
}

// Outputs are copied by length, so the NUL bytes inside "PK\0\x03\0" survive each method.
TEST_F(QVComTest, OutputsByLengthKeepNulBytes) {
  TQVCom com(Library());
  const std::string bytes("PK\0\x03\0", 5);
  std::string content, reply;
  revav::Queue(11, revav::Success({bytes}));
  com.GetFile("att.zip", content, true);
  EXPECT_EQ(content, bytes);
  // GetFile sends its flag as "1" when true.
  EXPECT_EQ(OnlyCall(11), (Args{"att.zip", "1"}));

  revav::Queue(13, revav::Success({bytes}));
  com.Com(3001, "NAME", std::string("d\0t", 3), reply);
  EXPECT_EQ(reply, bytes);
  // Com sends the data length ("3", counting the inner NUL) after the data.
  EXPECT_EQ(OnlyCall(13), (Args{"3001", "NAME", std::string("d\0t", 3), "3"}));

  revav::Queue(14, revav::Success({bytes}));
  EXPECT_EQ(com.GetCert("me"), bytes);

  revav::Queue(26, revav::Success({bytes}));
  EXPECT_TRUE(com.CommString(4, "one", "two", reply));
  EXPECT_EQ(reply, bytes);
  EXPECT_EQ(OnlyCall(26), (Args{"4", "one", "two"}));
  EXPECT_EQ(revav::Releases().size(), 4u);
}

// GetIni calls the same entry as GetFile with the flag "0" and loads the returned text into the
// TIni.
TEST_F(QVComTest, GetIniLoadsTheFileWithTheFlagClear) {
  TQVCom com(Library());
  TIni ini;
  revav::Queue(11, revav::Success({"[FILETRANSFER]\r\nHOST=10.0.0.1\r\n"}));
  com.GetIni("sys.ini", ini);
  EXPECT_EQ(ini.GetProperty("FILETRANSFER", "HOST"), "10.0.0.1");
  EXPECT_EQ(OnlyCall(11), (Args{"sys.ini", "0"}));
}

// Three buffers fill a, b and c in order and are released in that same order; the middle one keeps
// its NUL.
TEST_F(QVComTest, GetDoubleCertFillsAndReleasesInOrder) {
  TQVCom com(Library());
  std::string a, b, c;
  revav::Queue(31, revav::Success({"one", std::string("t\0o", 3), "three"}));
  EXPECT_TRUE(com.GetDoubleCert("me", a, b, c));
  EXPECT_EQ(a, "one");
  EXPECT_EQ(b, std::string("t\0o", 3));
  EXPECT_EQ(c, "three");
  ASSERT_EQ(revav::Releases().size(), 3u);
  EXPECT_EQ(revav::Releases()[0].content, "one");
  EXPECT_EQ(revav::Releases()[1].content, b);
  EXPECT_EQ(revav::Releases()[2].content, "three");
}

// CertLogin sends cert, password, the fixed "9" and the request text; SetCertRelation sends "1" in
// that slot.
TEST_F(QVComTest, CertCallsSendTheRecordTextAndLoadTheReply) {
  TQVCom com(Library());
  TIniPlus request, reply;
  request.PutField("LOGIN", "USER", "u1", 0);
  revav::Queue(15, revav::Success({"[RESULT]\r\nOK=Y ;\r\n"}));
  com.CertLogin("cert", "pass word", request, reply);
  EXPECT_EQ(OnlyCall(15), (Args{"cert", "pass word", "9", "[LOGIN]\r\nUSER=u1 ;\r\n"}));
  EXPECT_EQ(reply.GetField("RESULT", "OK", 0), "Y");

  TIniPlus relation_reply;
  revav::Queue(16, revav::Success({"[REL]\r\nCORP=7 ;\r\n"}));
  com.SetCertRelation("c", "s", request, relation_reply);
  EXPECT_EQ(OnlyCall(16), (Args{"c", "s", "1", "[LOGIN]\r\nUSER=u1 ;\r\n"}));
  EXPECT_EQ(relation_reply.GetField("REL", "CORP", 0), "7");
}

// CofaceCom places the request text between its two strings, after the code.
TEST_F(QVComTest, CofaceComPassesBothTextsAroundTheRequest) {
  TQVCom com(Library());
  TIniPlus request, reply;
  request.PutField("Q", "K", "v", 0);
  revav::Queue(25, revav::Success({"[Z]\r\nR=1 ;\r\n"}));
  com.CofaceCom(55, "first", request, "second", reply);
  EXPECT_EQ(OnlyCall(25), (Args{"55", "first", "[Q]\r\nK=v ;\r\n", "second"}));
  EXPECT_EQ(reply.GetField("Z", "R", 0), "1");
}

// HttpCom sends "1" and its third argument first, then the first and second, then "0" twice. The
// error stays "none" on success and takes the library's text on failure.
TEST_F(QVComTest, HttpComPassesItsTextsInTheLibrarysOrder) {
  TQVCom com(Library());
  std::string reply, error = "none";
  revav::Queue(20, revav::Success({std::string("<a>\0</a>", 8)}));
  EXPECT_TRUE(com.HttpCom("first", "second", "third", reply, error));
  EXPECT_EQ(OnlyCall(20), (Args{"1", "third", "first", "second", "0", "0"}));
  EXPECT_EQ(reply, std::string("<a>\0</a>", 8));
  EXPECT_EQ(error, "none");

  revav::Queue(20, revav::Failure("no route"));
  EXPECT_FALSE(com.HttpCom("first", "second", "third", reply, error));
  EXPECT_EQ(error, "no route");
}

// TestCom sends the URL with "11" and turns a failure into false, dropping the message.
TEST_F(QVComTest, TestComDropsTheErrorText) {
  TQVCom com(Library());
  revav::Queue(7, revav::Failure("timeout"));
  EXPECT_FALSE(com.TestCom("http://bank"));
  EXPECT_EQ(OnlyCall(7), (Args{"http://bank", "11"}));
}

// A failed call leaves the record as it was. A successful one replaces it with the parsed fields,
// so OLD disappears and the escaped break in B comes back as "\n".
TEST_F(QVComTest, DataToPropertyParsesWhateverCameBack) {
  TQVCom com(Library());
  std::map<std::string, std::string> record{{"OLD", "x"}};
  revav::Queue(23, revav::Failure(""));
  EXPECT_FALSE(com.DataToProperty("first", "second", record));
  EXPECT_EQ(record, (std::map<std::string, std::string>{{"OLD", "x"}}));
  EXPECT_EQ(OnlyCall(23), (Args{"first", "5", "second"}));

  revav::Queue(23, revav::Result(0, {"A=1 ;B=x<+Nx7Ytsc/>y ;"}));
  EXPECT_TRUE(com.DataToProperty("first", "second", record));
  EXPECT_EQ(record, (std::map<std::string, std::string>{{"A", "1"}, {"B", "x\ny"}}));
  EXPECT_EQ(revav::Releases().size(), 1u);
}

// An empty name list returns false without calling. Otherwise the names are joined with " ;" and a
// newline in a name is escaped. The texts are appended after the existing contents, and the one
// release goes through entry 28 with count 2.
TEST_F(QVComTest, ReadSvrFilesAppendsOneTextPerName) {
  TQVCom com(Library());
  std::vector<std::string> names, contents{"old"};
  EXPECT_FALSE(com.ReadSvrFiles(names, contents));
  EXPECT_TRUE(revav::Calls().empty());

  names = {"a.txt", "b\nc"};
  revav::Queue(27, revav::Success({"A", "B"}));
  EXPECT_TRUE(com.ReadSvrFiles(names, contents));
  EXPECT_EQ(OnlyCall(27), Args{"a.txt ;b<+Nx7Ytsc/>c"});
  EXPECT_EQ(contents, (Args{"old", "A", "B"}));
  ASSERT_EQ(revav::Releases().size(), 1u);
  EXPECT_EQ(revav::Releases()[0].ordinal, 28);
  EXPECT_EQ(revav::Releases()[0].count, 2);
}

// A name the library would not find again in the joined text is refused
// before anything is sent; names that only border on the separator pass.
TEST_F(QVComTest, ReadSvrFilesRefusesNamesTheLibraryWouldSplitOtherwise) {
  struct Case {
    const char* name;
    Args names;
    bool refused;
  } cases[] = {
      {"NUL inside a name", {"a.txt", std::string("b\0c", 3)}, true},
      {"separator inside a name", {"a ;b"}, true},
      {"separator at a name's end", {"a", "b ;"}, true},
      {"blank before, semicolon after the separator", {"a ", ";b"}, false},
      {"lone semicolon and blank", {";", " "}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh process state and registration so that refused cases show no
    // recorded calls.
    kst::ResetProcessState();
    revav::Register();
    TQVCom com(Library());
    Args names = c.names, contents{"old"};
    if (c.refused) {
      EXPECT_EQ(ThrownText([&] { com.ReadSvrFiles(names, contents); }),
                "A server file name may not hold a NUL byte or \" ;\".");
      EXPECT_TRUE(revav::Calls().empty());
      EXPECT_EQ(contents, Args{"old"});
      continue;
    }
    revav::Queue(27, revav::Success({"1", "2"}));
    EXPECT_TRUE(com.ReadSvrFiles(names, contents));
    EXPECT_EQ(contents, (Args{"old", "1", "2"}));
    ASSERT_EQ(revav::Releases().size(), 1u);
    EXPECT_EQ(revav::Releases()[0].count, 2);
  }
}

// NeedRenewCert sends the name, "" and "0", and reads at most 255 bytes of the result buffer.
TEST_F(QVComTest, NeedRenewCertReadsTheResultBuffer) {
  TQVCom com(Library());
  revav::Queue(30, revav::Success({"RENEW"}));
  EXPECT_EQ(com.NeedRenewCert("me"), "RENEW");
  EXPECT_EQ(OnlyCall(30), (Args{"me", "", "0"}));
  revav::Queue(30, revav::Success({std::string(300, 'r')}));
  EXPECT_EQ(com.NeedRenewCert("me"), std::string(255, 'r'));
}

// With no argument, InitThreadGlobalData passes the id of the thread that built the TQVCom, not
// the caller's; an explicit id is passed through unchanged.
TEST_F(QVComTest, InitThreadGlobalDataPassesTheCreatingThread) {
  DWORD creator = 0;
  std::unique_ptr<TQVCom> com;
  std::thread([&] {
    creator = GetCurrentThreadId();
    com = std::make_unique<TQVCom>(Library());
  }).join();
  ASSERT_NE(creator, GetCurrentThreadId());
  revav::Queue(29, revav::Success());
  revav::Queue(29, revav::Success());
  com->InitThreadGlobalData();
  com->InitThreadGlobalData(4242);
  ASSERT_EQ(revav::CallsOf(29).size(), 2u);
  EXPECT_EQ(revav::CallsOf(29)[0].args, Args{std::to_string(creator)});
  EXPECT_EQ(revav::CallsOf(29)[1].args, Args{"4242"});
}

}  // namespace
