#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/txr/txr.h"
#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_xml.h"
#include "client/zovuz/zovuz.h"
#include "client/zovuz/zovuz_test_support.h"
#include "platform/desktop/clock.h"

namespace {

namespace fs = std::filesystem;
using namespace kst_client::zovuz;
using namespace kst_client::zovuz::test;

struct Zovuz : ::testing::Test {
  void SetUp() override { kst_client::RegisterZovuz(); }
};

std::string Fields(const BankPackage& package) {
  std::string out;
  for (const BankRecord& r : package) {
    out += r.section + "{";
    for (const auto& [k, v] : r.fields) out += k + "=" + v + ";";
    out += "}";
  }
  return out;
}

TEST(BankXml, ReadsPackagesByTheirDeclaredEncoding) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    std::string fields;
  };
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
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (c.ok) {
      EXPECT_EQ(Fields(r.package), c.fields);
    } else {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

TEST(BankXml, WritesEscapedValuesInTheClientsCodePage) {
  const BankPackage p = {{"INFO", {{"RETCOD", "0"}}}, {"Z", {{"A", "x<y&z>]]>\r\n"}, {"B", "\xE6\xB1\x87"}}}};
  EXPECT_EQ(WritePackage(p, 936),
            "<?xml version=\"1.0\" encoding=\"GBK\"?><ZRKSDKPGK><INFO><RETCOD>0</RETCOD></INFO>"
            "<Z><A>x&lt;y&amp;z&gt;]]&gt;&#13;\n</A><B>\xBB\xE3</B></Z></ZRKSDKPGK>");
  const std::string big5 = WritePackage(p, 950);
  EXPECT_EQ(big5.substr(0, 37), "<?xml version=\"1.0\" encoding=\"BIG5\"?>");
  EXPECT_NE(big5.find("<B>\xB6\xD7</B>"), std::string::npos);  // traditional form in Big5
  const ReadResult back = ReadPackage(big5);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.package[1].Get("A"), "x<y&z>]]>\r\n");
}

TEST(BankLedger, AmountsAreWholeCents) {
  const struct {
    const char* text;
    bool ok;
    long long cents;
  } cases[] = {{"1250000.00", true, 125000000},
               {"0.5", true, 50},
               {"-3", true, -300},
               {"", false, 0},
               {"1.234", false, 0},
               {"1e3", false, 0},
               {"12a", false, 0}};
  for (const auto& c : cases) {
    long long cents = 0;
    EXPECT_EQ(ParseCents(c.text, &cents), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(cents, c.cents) << c.text;
    }
  }
  EXPECT_EQ(FormatCents(125000000), "1250000.00");
  EXPECT_EQ(FormatCents(-5), "-0.05");
}

struct BankFile : Zovuz {
  fs::path dir = fs::temp_directory_path() / ("kst-bank-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    Zovuz::SetUp();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(BankFile, TheLedgerFileOutlivesItsOpenerAndResetsToTheProfile) {
  const std::string file = BankFileIn(dir.string());
  SetBankFile(file);
  Bank().Execute("UPDATE FXRATE SET BUYRAT = '9.9' WHERE CCYNBR = '32' AND MRKTYP = '0'");
  SetBankFile(":memory:");
  EXPECT_EQ(Bank().Select("SELECT BUYRAT FROM FXRATE WHERE CCYNBR = '32' AND MRKTYP = '0'")[0][0].second, "7.7500000");
  SetBankFile(file);
  EXPECT_EQ(Bank().Select("SELECT BUYRAT FROM FXRATE WHERE CCYNBR = '32' AND MRKTYP = '0'")[0][0].second, "9.9");
  // A ledger made before a table or a column existed gains it when it is
  // opened, its rows kept.
  Bank().Execute("DROP TABLE REQFIELD");
  Bank().Execute("ALTER TABLE ACCOUNT DROP COLUMN INTRAT");
  SetBankFile(":memory:");
  Bank();
  SetBankFile(file);
  EXPECT_TRUE(Bank().Select("SELECT * FROM REQFIELD").empty());
  EXPECT_EQ(Bank().Select("SELECT COALESCE(INTRAT, '-') FROM ACCOUNT WHERE ACCNBR = '812345678901'")[0][0].second,
            "-");
  ResetBank();
  EXPECT_EQ(Bank().Select("SELECT BUYRAT FROM FXRATE WHERE CCYNBR = '32' AND MRKTYP = '0'")[0][0].second, "7.7500000");
  EXPECT_EQ(Bank().Select("SELECT BALANCE FROM ACCOUNT WHERE ACCNBR = '812345678901'")[0][0].second, "125000000");
  for (const auto& entry : fs::directory_iterator(dir / "bank"))
    EXPECT_EQ(entry.path().filename(), "ledger.sqlite");  // no temporary file left
}

TEST_F(BankFile, BankDataFaultsAreRefusedWithTheirLine) {
  const struct {
    const char* name;
    const char* text;
    const char* reason;
  } cases[] = {
      {"unknown table", "[NOSUCH]\n", "unknown table"},
      {"unknown field", "[FXRATE]\nCCYNBR=1 ;DROP=x\n", "unknown field DROP"},
      {"bad amount", "# c\n[ACCOUNT]\nACCNBR=1 ;BALANCE=1.234\n", ":3: not an amount"},
      {"record before table", "CCYNBR=1\n", "before the first table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(dir / "bank");
    std::ofstream(dir / "bank" / "ledger.txt", std::ios::trunc) << c.text;
    try {
      ReadBankData(dir.string());
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST_F(Zovuz, TheBankAnswersItsQueries) {
  const struct {
    const char* name;
    std::string body;
    std::string reply_part;
  } cases[] = {
      {"exchange rates", Info("NTCURRAT"),
       "<NTCURRATZ><CCYNBR>10</CCYNBR><MRKTYP>0</MRKTYP><BUYRAT>1.0650000</BUYRAT><SELRAT>1.0950000</SELRAT>"
       "</NTCURRATZ>"},
      {"interest rates of a currency", Info("NTINTRAT") + "<NTINTRATX><CCYNBR>32</CCYNBR></NTINTRATX>",
       "<NTINTRATZ><DPSTXT>M01</DPSTXT><AMTAMT>9999999999999.99</AMTAMT><INTRAT>3.9000</INTRAT></NTINTRATZ>"
       "<NTINTRATZ><DPSTXT>M06</DPSTXT>"},
      {"rate of a pair", Info("NTCCYCUR") + "<NTCCYCURX><APPCCY>21</APPCCY><CRTCCY>32</CRTCCY></NTCCYCURX>",
       "<NTCCYCURZ><CURRAT>0.1279000</CURRAT></NTCCYCURZ>"},
      {"payer accounts, closed ones left out",
       Info("NTQPYCTL") + "<NTBUSMODY><BUSCOD>N20010</BUSCOD><BUSMOD>00001</BUSMOD></NTBUSMODY>",
       "<NTQPYACCZ><BBKNBR>81</BBKNBR><ACCNBR>812346000101</ACCNBR><CCYNBR>21</CCYNBR><ACCNAM>\xBB\xB7\xC7\xF2"},
      {"approval history in step order", Info("NTQBSHST") + "<NTQBSHSTX><REQNBR>0000100001</REQNBR></NTQBSHSTX>",
       "<NTQBSHSTZ><LGNNAM>OPR001</LGNNAM><USRNAM>\xD1\xDD\xCA\xBE\xBE\xAD\xB0\xEC</USRNAM><USRREL>0000012345"
       "</USRREL><OPRDAT>20261210</OPRDAT><OPRTIM>093012</OPRTIM><OPRCHN>1</OPRCHN><OPRALS>SUBMIT</OPRALS><OPRNAR>"
       "</OPRNAR></NTQBSHSTZ><NTQBSHSTZ><LGNNAM>OPR002</LGNNAM>"},
      {"an account's record, its branch named",
       Info("NTHKAINF") + "<NTQACINFX><BBKNBR>81</BBKNBR><ACCNBR>812345678901</ACCNBR></NTQACINFX>",
       "<STSCOD>A</STSCOD><ACCNBR>812345678901</ACCNBR><BBKNBR>81</BBKNBR><CCYNBR>21</CCYNBR><RELNBR>0000012345"
       "</RELNBR><ONLBLV>1250000.00</ONLBLV><HLDBLV>12000.00</HLDBLV><C_HLDBLV>12000.00</C_HLDBLV><OPNDAT>20150312"
       "</OPNDAT>"},
      {"an account of another branch is refused",
       Info("NTHKAINF") + "<NTQACINFX><BBKNBR>10</BBKNBR><ACCNBR>812345678901</ACCNBR></NTQACINFX>",
       "<RETCOD>E05</RETCOD>"},
      {"history of an unknown request is refused",
       Info("NTQBSHST") + "<NTQBSHSTX><REQNBR>0000999999</REQNBR></NTQBSHSTX>", "<RETCOD>E06</RETCOD>"},
      {"a missing field is refused", Info("NTINTRAT"), "<RETCOD>E03</RETCOD><ERRMSG>"},
      {"an unknown pair is refused", Info("NTCCYCUR") + "<NTCCYCURX><APPCCY>21</APPCCY><CRTCCY>65</CRTCCY></NTCCYCURX>",
       "<RETCOD>E05</RETCOD>"},
      {"an unknown transaction is refused", Info("NTNOSUCH"), "<RETCOD>E01</RETCOD>"},
      {"a request without INFO is refused", "<X><A>1</A></X>", "<RETCOD>E02</RETCOD>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchanged e = Exchange(Package(c.body));
    EXPECT_EQ(e.result, 0);
    EXPECT_NE(e.reply.find(c.reply_part), std::string::npos) << e.reply;
    EXPECT_EQ(e.reply.find("812346000199"), std::string::npos);
  }
  EXPECT_EQ(Requests().size(), std::size(cases));
  EXPECT_EQ(Requests()[1].funnam, "NTINTRAT");
  const auto b = Buffers();
  EXPECT_EQ(b.handed_out, static_cast<int>(std::size(cases)));
  EXPECT_EQ(b.released, b.handed_out);
  EXPECT_EQ(b.outstanding(), 0);
}

TEST_F(Zovuz, TheOperatorsRightsDecide) {
  SetOperator("OPR009");
  EXPECT_NE(Exchange(Package(Info("NTCURRAT"))).reply.find("<RETCOD>0</RETCOD>"), std::string::npos);
  const Exchanged e = Exchange(Package(Info("NTINTRAT") + "<NTINTRATX><CCYNBR>21</CCYNBR></NTINTRATX>"));
  EXPECT_NE(e.reply.find("<RETCOD>E04</RETCOD>"), std::string::npos);
  EXPECT_EQ(e.reply.find("NTINTRATZ"), std::string::npos);
}

// The bank acts for the logged-in user, known by the id-card number.
TEST_F(Zovuz, TheBankKnowsTheOperatorByTheUsersIdNumber) {
  const std::string rates = Package(Info("NTINTRAT") + "<NTINTRATX><CCYNBR>21</CCYNBR></NTINTRATX>");
  const struct {
    const char* name;
    const char* icno;
    bool known;
    const char* retcod;
  } rows[] = {
      {"the demo operator", "110101198001010011", true, "<RETCOD>0</RETCOD>"},
      {"the read-only operator", "110101199009090099", true, "<RETCOD>E04</RETCOD>"},
      {"a user the bank does not know", "999999999999999999", false, "<RETCOD>E04</RETCOD>"},
      {"no id number", "", false, "<RETCOD>E04</RETCOD>"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SetOperatorOfUser(row.icno), row.known) << row.name;
    EXPECT_NE(Exchange(rates).reply.find(row.retcod), std::string::npos) << row.name;
  }
}

TEST_F(Zovuz, RepliesComeInBig5UnderCharset950) {
  kst_client::txr::SetCharset(950);
  const Exchanged e = Exchange(
      Package(Info("NTQPYCTL") + "<NTBUSMODY><BUSCOD>N20010</BUSCOD><BUSMOD>00001</BUSMOD></NTBUSMODY>", "BIG5"));
  EXPECT_EQ(e.reply.substr(0, 37), "<?xml version=\"1.0\" encoding=\"BIG5\"?>");
  EXPECT_NE(e.reply.find("<ACCNAM>\xC0\xF4\xB2\x79"), std::string::npos);  // Big5 of the traditional form
}

TEST_F(Zovuz, EveryFailureTheModuleMustSurvive) {
  const std::string request = Package(Info("NTCURRAT"));
  const struct {
    const char* name;
    Failure failure;
    int result;
    bool null_reply;
    std::string error;
    std::string reply_part;  // "" = no reply
  } cases[] = {
      {"result 3", {Fault::kLibraryResult, 3, "", ""}, 3, true, "", ""},
      {"result 4", {Fault::kLibraryResult, 4, "", ""}, 4, true, "", ""},
      {"-7", {Fault::kLibraryResult, -7, "", ""}, -7, true, "", ""},
      {"negative with text", {Fault::kLibraryResult, -2, "", "busy"}, -2, true, "busy", ""},
      {"negative without text", {Fault::kLibraryResult, -5, "", ""}, -5, true, "", ""},
      {"transport", {Fault::kTransport, 0, "", "down"}, -3, true, "down", ""},
      {"refusal", {Fault::kRefusal, 0, "E01", "no"}, 0, false, "", "<RETCOD>E01</RETCOD><ERRMSG>no</ERRMSG>"},
      {"refusal without text", {Fault::kRefusal, 0, "E01", ""}, 0, false, "", "<RETCOD>E01</RETCOD><ERRMSG></ERRMSG>"},
      {"ERRMSG without RETCOD", {Fault::kErrmsgOnly, 0, "", "why"}, 0, false, "", "<DATTYP>2</DATTYP><ERRMSG>why"},
      {"empty", {Fault::kEmpty, 0, "", ""}, 0, false, "", ""},
      {"malformed", {Fault::kMalformed, 0, "", ""}, 0, false, "", "<RETCOD>0</INFO>"},
      {"null reply", {Fault::kNullReply, 0, "", ""}, 0, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailNext("NTCURRAT", c.failure);
    const Exchanged e = Exchange(request);
    EXPECT_EQ(e.result, c.result);
    EXPECT_EQ(e.null_reply, c.null_reply);
    EXPECT_EQ(e.error, c.error);
    if (c.reply_part.empty()) {
      EXPECT_EQ(e.reply, "");
    } else {
      EXPECT_NE(e.reply.find(c.reply_part), std::string::npos) << e.reply;
    }
    // The fault is used up: the next call is answered.
    EXPECT_NE(Exchange(request).reply.find("NTCURRATZ"), std::string::npos);
  }
  EXPECT_EQ(Buffers().outstanding(), 0);
}

TEST_F(Zovuz, ACutReplyAndAShortLengthKeepTheirBytesInTheBuffer) {
  const std::string request = Package(Info("NTCURRAT"));
  const std::string whole = Exchange(request).reply;
  FailNext("", {Fault::kTruncated, 0, "", ""});
  EXPECT_EQ(Exchange(request).reply, whole.substr(0, whole.size() / 2));

  FailNext("", {Fault::kShortLength, 0, "", ""});
  char* reply = nullptr;
  int length = 0;
  char error[256] = {};
  ASSERT_EQ(Bind<XmlCommFn>(3000)(request.c_str(), &reply, &length, error), 0);
  EXPECT_EQ(std::string(reply), whole);
  EXPECT_EQ(length, static_cast<int>(whole.size() / 2));
  EXPECT_EQ(Bind<FreeBufferFn>(2000)(reply, error), 0);
}

TEST_F(Zovuz, OnlyItsOwnBuffersAreReleasedAndOnlyOnce) {
  char* reply = nullptr;
  int length = 0;
  char error[256] = {};
  ASSERT_EQ(Bind<XmlCommFn>(3000)(Package(Info("NTCURRAT")).c_str(), &reply, &length, error), 0);
  char other[4] = {};
  EXPECT_EQ(Bind<FreeBufferFn>(2000)(other, error), -1);
  EXPECT_EQ(Bind<FreeBufferFn>(2000)(nullptr, error), -1);
  EXPECT_EQ(Bind<FreeBufferFn>(2000)(reply, error), 0);
  EXPECT_EQ(Bind<FreeBufferFn>(2000)(reply, error), -1);
  const auto b = Buffers();
  EXPECT_EQ(b.released, 1);
  EXPECT_EQ(b.bad_releases, 2);
  EXPECT_EQ(b.null_releases, 1);
}

TEST_F(Zovuz, AnUnreadableRequestIsRefusedByTheHost) {
  const Exchanged e = Exchange("<ZRKSDKPGK><INFO>");
  EXPECT_EQ(e.result, 0);
  EXPECT_NE(e.reply.find("<RETCOD>E02</RETCOD>"), std::string::npos);
  EXPECT_EQ(Requests().back().funnam, "");
}

TEST_F(Zovuz, EveryOrdinalTheModuleBindsIsThere) {
  const int ordinals[] = {1,   100, 110, 200, 201, 210, 211, 220, 230, 300,  310,  320,  330,  400,  410,  420,
                          430, 500, 510, 520, 530, 540, 550, 560, 600, 1000, 1100, 1200, 1300, 1400, 2000, 3000};
  HMODULE h = LoadLibraryA("ZOVUZ.dll");
  for (int o : ordinals) EXPECT_NE(GetProcAddress(h, MAKEINTRESOURCEA(o)), nullptr) << o;
  EXPECT_NE(GetProcAddress(h, "SDKXmlComm"), nullptr);
}

}  // namespace

namespace instruction {

BankPackage Order(const std::string& busmod, BankFields fields) {
  BankFields order = {{"TRSCOD", "TRSF"},    {"ACCBBK", "81"},         {"ACCNBR", "812345678901"},
                      {"APPAMT", "1000.00"}, {"EPTDAT", "20270105"},   {"EPTTIM", "100000"},
                      {"YURREF", "REF-1"},   {"C_APPAMT", "1,000.00"}, {"M_ACCNBR", "any display text"}};
  for (auto& [name, value] : fields)
    for (auto& [n, v] : order)
      if (n == name) v = value;
  return {
      {"INFO", {{"FUNNAM", "NTKSTOPR"}, {"DATTYP", "2"}}}, {"NTOPRMODX", {{"BUSMOD", busmod}}}, {"NTOPRKSTX", order}};
}

std::string Answer(const BankPackage& reply) {
  for (const BankRecord& r : reply)
    if (r.section == "NTKSTRTNZ") return r.Get("ERRCOD");
  return "no NTKSTRTNZ";
}

}  // namespace instruction

TEST_F(Zovuz, AnInstructionBecomesARequestWaitingForApprovalOrIsRefused) {
  using instruction::Answer;
  using instruction::Order;
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const struct {
    const char* name;
    std::string busmod;
    BankFields fields;
    std::string errcod;
  } cases[] = {
      {"no right for the mode", "00002", {}, "HKB0001"},
      {"an account of another company", "00001", {{"ACCNBR", "999999999999"}}, "HKB0002"},
      {"the account under another branch", "00001", {{"ACCBBK", "82"}}, "HKB0002"},
      {"a closed account", "00001", {{"ACCNBR", "812346000199"}}, "HKB0002"},
      {"before nine", "00001", {{"EPTTIM", "085900"}}, "HKB0003"},
      {"after four", "00001", {{"EPTTIM", "160001"}}, "HKB0003"},
      {"an hour that has passed", "00001", {{"EPTTIM", "090000"}}, "HKB0004"},
      {"yesterday", "00001", {{"EPTDAT", "20270104"}}, "HKB0004"},
      {"over the balance", "00001", {{"APPAMT", "1250000.01"}}, "HKB0005"},
      {"a used reference", "00001", {{"YURREF", "20261210093000"}}, "HKB0006"},
      {"the current hour, display fields and all", "00001", {}, "SUC0000"},
      {"the same reference again", "00001", {}, "HKB0006"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order(c.busmod, c.fields))), c.errcod);
  }
  const auto stored =
      Bank().Select("SELECT REQNBR, ACCNBR, AMOUNT, REQSTS, OPRNBR FROM REQUEST WHERE YURREF = 'REF-1'");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][0].second, "0000100003");
  EXPECT_EQ(stored[0][2].second, "100000");
  EXPECT_EQ(stored[0][3].second, "AUT");
  EXPECT_EQ(stored[0][4].second, "OPR001");
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST").size(), 3u);
}

TEST_F(Zovuz, AnInstructionsOwnTextsComeBackInItsDetail) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const std::string payee = "<script>alert(1)</script>\r\nA & B \"x\"";
  BankPackage order = instruction::Order("00001", {{"TRSCOD", "RMTO"}, {"EPTTIM", "110000"}});
  BankFields& fields = order.back().fields;
  fields.insert(fields.end(), {{"CRTNDR", payee},
                               {"PYMDEL", "Invoice 7 ;line 2"},
                               {"ATHFLG", "N"},
                               {"REQNBR", "9999999999"},
                               {"CCYNBR", "65"},
                               {"REQSTS", "FIN"}});
  const BankPackage submitted = AnswerRequest(Bank(), "OPR001", order);
  ASSERT_EQ(instruction::Answer(submitted), "SUC0000");

  const BankPackage reply =
      AnswerRequest(Bank(), "OPR002",
                    {{"INFO", {{"FUNNAM", "NTWHKLST"}, {"DATTYP", "2"}}}, {"NTWHKLSTX", {{"REQNBR", "0000100003"}}}});
  const BankRecord* common = nullptr;
  const BankRecord* detail = nullptr;
  for (const BankRecord& r : reply) {
    if (r.section == "NTWHKLSTZ") common = &r;
    if (r.section == "NTRMTLSTZ") detail = &r;
  }
  ASSERT_TRUE(common && detail) << Fields(reply);
  EXPECT_EQ(common->Get("REQSTS"), "AUT");
  EXPECT_EQ(common->Get("ATHFLG"), "Y");
  // The bank's own number, amount and currency come first and win.
  ASSERT_GE(detail->fields.size(), 3u);
  EXPECT_EQ(detail->fields[0], (std::pair<std::string, std::string>{"REQNBR", "0000100003"}));
  EXPECT_EQ(detail->fields[1], (std::pair<std::string, std::string>{"APPAMT", "1000.00"}));
  EXPECT_EQ(detail->fields[2], (std::pair<std::string, std::string>{"CCYNBR", "21"}));
  const std::pair<const char*, std::string> kept[] = {
      {"CRTNDR", payee}, {"PYMDEL", "Invoice 7 ;line 2"},  {"BUSCOD", "N20010"}, {"EPTTIM", "110000"},
      {"ACCBBK", "81"},  {"M_ACCNBR", "any display text"}, {"ATHFLG", ""},       {"REQSTS", ""}};
  for (const auto& [name, value] : kept) EXPECT_EQ(detail->Get(name), value) << name;
  int numbers = 0;
  for (const auto& [name, value] : detail->fields) numbers += name == "REQNBR";
  EXPECT_EQ(numbers, 1);
}
