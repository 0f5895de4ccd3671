#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "client/txr/txr.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz.h"
#include "client/zovuz/zovuz_test_support.h"
#include "core/chinese_literal.h"
#include "tests/damaged_ledger.h"
#include "tests/ordinary_user.h"

namespace {

using namespace kst_client::zovuz;
using namespace kst_client::zovuz::test;

using Zovuz = BankTest;

TEST_F(Zovuz, TheBankAnswersItsQueries) {
  OnTheDemosDay();  // the day the demo's requests take their days from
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
       "<NTCCYCURZ><CURRAT>0.1279591</CURRAT></NTCCYCURZ>"},
      // The exchange rates quote yen for 100 yen; the pairs quote one unit
      // of the paying currency in the receiving one, yen alike.
      {"yen for 100 yen", Info("NTCURRAT"),
       "<NTCURRATZ><CCYNBR>65</CCYNBR><MRKTYP>1</MRKTYP><BUYRAT>5.2000000</BUYRAT><SELRAT>5.4500000</SELRAT>"},
      {"yen for a dollar", Info("NTCCYCUR") + "<NTCCYCURX><APPCCY>21</APPCCY><CRTCCY>65</CRTCCY></NTCCYCURX>",
       "<NTCCYCURZ><CURRAT>18.3486239</CURRAT></NTCCYCURZ>"},
      {"dollars for a yen", Info("NTCCYCUR") + "<NTCCYCURX><APPCCY>65</APPCCY><CRTCCY>21</CRTCCY></NTCCYCURX>",
       "<NTCCYCURZ><CURRAT>0.0520000</CURRAT></NTCCYCURZ>"},
      {"payer accounts, closed ones left out",
       Info("NTQPYCTL") + "<NTBUSMODY><BUSCOD>N20010</BUSCOD><BUSMOD>00001</BUSMOD></NTBUSMODY>",
       "<NTQPYACCZ><BBKNBR>81</BBKNBR><ACCNBR>812346000101</ACCNBR><CCYNBR>21</CCYNBR><ACCNAM>\xBB\xB7\xC7\xF2"},
      {"approval history in step order", Info("NTQBSHST") + "<NTQBSHSTX><REQNBR>0000100001</REQNBR></NTQBSHSTX>",
       "<NTQBSHSTZ><LGNNAM>OPR001</LGNNAM><USRNAM>\xD1\xDD\xCA\xBE\xBE\xAD\xB0\xEC</USRNAM><USRREL>0000012345"
       "</USRREL><OPRDAT>20261210</OPRDAT><OPRTIM>093012</OPRTIM><OPRCHN>1</OPRCHN><OPRALS>\xCC\xE1\xBD\xBB</OPRALS><OPRNAR>"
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
      {"an unknown pair is refused", Info("NTCCYCUR") + "<NTCCYCURX><APPCCY>21</APPCCY><CRTCCY>99</CRTCCY></NTCCYCURX>",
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

// The stand-in's own texts come in the client's language and code page.
TEST_F(Zovuz, ItsOwnTextsComeInTheClientsLanguage) {
  const struct {
    int charset;
    std::string transport_error;
    std::string refusal;
  } rows[] = {
      {936, "\xD3\xEB\xD2\xF8\xD0\xD0\xD6\xF7\xBB\xFA\xB5\xC4\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC\xA1\xA3",
       "<ERRMSG>\xD6\xF7\xBB\xFA"},
      {950, "\xBB\x50\xBB\xC8\xA6\xE6\xA5\x44\xBE\xF7\xAA\xBA\xB3\x73\xB1\xB5\xA5\xA2\xB1\xD1\xA1\x43",
       "<ERRMSG>\xA5\x44\xBE\xF7"},
      {437, "The connection to the bank's host failed.", "<ERRMSG>The host does not answer the transaction NTNOSUCH"},
  };
  for (const auto& row : rows) {
    kst_client::txr::SetCharset(row.charset);
    FailNext("", {Fault::kTransport, 0, "", ""});
    EXPECT_EQ(Exchange(Package(Info("NTCURRAT"))).error, row.transport_error) << row.charset;
    EXPECT_NE(Exchange(Package(Info("NTNOSUCH"))).reply.find(row.refusal), std::string::npos) << row.charset;
  }
}

// An internal error of the bank is told in the bank's words, never in the
// program's: a ledger that lost a table the lists read (a value the bank
// cannot read is named instead, bank_money.h) fails the list, and the log
// says why.
TEST_F(Zovuz, AnInternalErrorIsToldInTheBanksWordsAndItsReasonLogged) {
  OnTheDemosDay();
  Bank().Execute("DROP TABLE ATTACHMENT");
  const struct {
    int charset;
    std::string text;
  } rows[] = {
      {936, GBK("银行主机内部错误，交易未执行。")},
      {437, "Internal error of the bank's host: the transaction was not carried out."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.charset);
    kst_client::txr::SetCharset(row.charset);
    const Exchanged e = Exchange(Package(Info("NTWAUKST")));
    EXPECT_EQ(e.result, -2);
    EXPECT_TRUE(e.null_reply);
    EXPECT_EQ(e.error, row.text);
    EXPECT_NE(Requests().back().error.find("no such table: ATTACHMENT"), std::string::npos)
        << Requests().back().error;
  }
}

// A list's rows are written into the reply as the bank reads them: the
// reply is the one its package would write, in either code page, also
// where a row names a value the bank cannot read.
TEST_F(Zovuz, AListIsWrittenAsItsPackageWouldBeAndADamagedRowIsNamedInIt) {
  OnTheDemosDay();
  const std::string lists[] = {
      Info("NTWAUKST"),
      Info("NTKSTTRS") + "<NTKSTTRSX><AUTSTR>AUTFIN</AUTSTR><MINAMT>100</MINAMT></NTKSTTRSX>",
      Info("NTWAUKST") + "<NTWAUKSTX><MINAMT>99999999</MINAMT></NTWAUKSTX>",
  };
  for (const int charset : {936, 950}) {
    kst_client::txr::SetCharset(charset);
    for (const std::string& body : lists) {
      SCOPED_TRACE(body);
      const std::string request = Package(body, charset == 950 ? "BIG5" : "GBK");
      const std::string written = Exchange(request).reply;
      EXPECT_EQ(written, WritePackage(AnswerRequest(Bank(), "", ReadPackage(request).package), charset));
    }
  }
  kst_client::txr::SetCharset(936);
  EXPECT_NE(Exchange(Package(Info("NTWAUKST"))).reply.find("<NTWAUKSTZ>"), std::string::npos);
  // A request the bank cannot read is written in its place, named, and the
  // rows after it follow.
  Bank().Execute("UPDATE REQUEST SET AMOUNT = '12.5x' WHERE REQNBR = '0000100003'");
  const std::string request = Package(Info("NTWAUKST"));
  const std::string named = Exchange(request).reply;
  EXPECT_EQ(named, WritePackage(AnswerRequest(Bank(), "", ReadPackage(request).package), 936));
  EXPECT_NE(named.find("<RETCOD>0</RETCOD>"), std::string::npos) << named;
  EXPECT_NE(named.find("\"12.5x\""), std::string::npos) << named;
  EXPECT_NE(named.find("<ERRMSG>", named.find("<REQNBR>0000100003</REQNBR>")), std::string::npos) << named;
  EXPECT_NE(named.find("<REQNBR>0000100004</REQNBR>"), std::string::npos) << named;
}

// Another shell keeps the ledger busy for longer than the bank waits: the
// bank answers that it is busy and to try again, in the client's language,
// as it words its other refusals; SQLite's words go to its log. Asked again
// once the ledger is free, the same instruction goes through.
TEST_F(Zovuz, ABusyLedgerIsToldInWordsAndItsReasonLogged) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kst-busy-bank-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  SetBankFile(BankFileIn(dir.string()));
  Bank().SetBusyWait(50);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(BankFileIn(dir.string()).c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string order = Package(
      Info("NTKSTOPR") +
      "<NTOPRMODX><BUSMOD>00001</BUSMOD></NTOPRMODX><NTOPRKSTX><TRSCOD>TRSF</TRSCOD><ACCNBR>812345678901</ACCNBR>"
      "<APPAMT>10.00</APPAMT><EPTDAT>20991231</EPTDAT><EPTTIM>100000</EPTTIM><YURREF>BUSY-1</YURREF>"
      "<CRTACC>60012345</CRTACC></NTOPRKSTX>");
  const struct {
    int charset;
    std::string text;
  } rows[] = {
      {936, GBK("银行主机繁忙，请稍后再试。")},
      {950, BIG5("銀行主機繁忙，請稍後再試。")},
      {437, "The bank's host is busy; please try again later."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.charset);
    kst_client::txr::SetCharset(row.charset);
    const Exchanged e = Exchange(order);
    EXPECT_EQ(e.result, 0);
    EXPECT_NE(e.reply.find("<RETCOD>E08</RETCOD><ERRMSG>" + row.text + "</ERRMSG>"), std::string::npos) << e.reply;
    EXPECT_EQ(e.reply.find("locked"), std::string::npos);
    EXPECT_EQ(Requests().back().error, "bank ledger: BEGIN IMMEDIATE: database is locked");
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  const Exchanged again = Exchange(order);
  EXPECT_NE(again.reply.find("<ERRCOD>SUC0000</ERRCOD>"), std::string::npos) << again.reply;
  EXPECT_EQ(Requests().back().error, "");
  SetBankFile(":memory:");
  Bank();
  std::filesystem::remove_all(dir);
}

// An instruction the demo bank takes as it stands, but for its reference.
std::string Instruction(const std::string& reference) {
  return Package(
      Info("NTKSTOPR") +
      "<NTOPRMODX><BUSMOD>00001</BUSMOD></NTOPRMODX><NTOPRKSTX><TRSCOD>TRSF</TRSCOD><ACCNBR>812345678901</ACCNBR>"
      "<APPAMT>10.00</APPAMT><EPTDAT>20991231</EPTDAT><EPTTIM>100000</EPTTIM><YURREF>" +
      reference + "</YURREF><CRTACC>60012345</CRTACC></NTOPRKSTX>");
}

// A disk that fills up while the bank writes is told as a full disk, in
// the client's language, with what mends it, never as an internal error;
// SQLite's words go to the log, and nothing is booked. The ledger sits on a
// small file system of its own, filled up once the ledger is open.
TEST_F(Zovuz, AFullDiskMidRunIsToldAsAFullDiskInTheClientsLanguage) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kst-full-bank-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m") != 0) {
    const std::string why = std::strerror(errno);
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << why << "; it needs root): the full disk goes untried";
  }
  struct Unmount {
    std::filesystem::path dir;
    ~Unmount() {
      SetBankFile(":memory:");
      Bank();
      ::umount2(dir.c_str(), MNT_DETACH);
      std::filesystem::remove_all(dir);
    }
  } unmount{dir};
  SetBankFile(BankFileIn(dir.string()));
  ASSERT_EQ(Exchange(Instruction("ROOM-1")).reply.find("<ERRCOD>SUC0000</ERRCOD>") != std::string::npos, true);
  {
    // Every block left, taken.
    std::ofstream filler(dir / "filler", std::ios::binary);
    const std::string block(1 << 16, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  const struct {
    int charset;
    std::string text;
  } rows[] = {
      {936, GBK("银行账簿所在的磁盘已满，交易未执行：请在该磁盘上释放空间后重试。")},
      {950, BIG5("銀行賬簿所在的磁盤已滿，交易未執行：請在該磁盤上釋放空間後重試。")},
      {437, "The disk that holds the bank's ledger is full: the transaction was not carried out. Free some space on "
            "that disk, then try again."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.charset);
    kst_client::txr::SetCharset(row.charset);
    const Exchanged e = Exchange(Instruction("FULL-" + std::to_string(row.charset)));
    EXPECT_EQ(e.result, 0);
    EXPECT_NE(e.reply.find("<RETCOD>E13</RETCOD><ERRMSG>" + row.text + "</ERRMSG>"), std::string::npos) << e.reply;
    EXPECT_NE(Requests().back().error.find("full"), std::string::npos) << Requests().back().error;
  }
  kst_client::txr::SetCharset(936);
  EXPECT_TRUE(Bank().Select("SELECT 1 FROM REQUEST WHERE YURREF LIKE 'FULL-%'").empty());
}

// A ledger file of its own, in a folder of the test's, closed again (its
// write-ahead journal carried into the file) when the test ends.
struct ZovuzOnFile : BankTest {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("kst-bank-file-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string file = BankFileIn(dir.string());
  void SetUp() override {
    BankTest::SetUp();
    std::filesystem::remove_all(dir);
  }
  void TearDown() override {
    SetBankFile(":memory:");
    Bank();
    std::filesystem::remove_all(dir);
  }
  // The ledger made from the profile and closed.
  void MakeLedger() {
    SetBankFile(file);
    Bank();
    SetBankFile(":memory:");
    Bank();
  }
};

// The open reads only the ledger's schema: a ledger with a damaged page of
// its requests opens, and a list or an instruction that reaches the page is
// refused as the open refuses a damaged ledger, naming the file and the way
// out (--reset-bank), never as an internal error without a name.
TEST_F(ZovuzOnFile, ALedgerDamagedBelowItsSchemaIsRefusedByNameWhereAQueryFindsIt) {
  MakeLedger();
  kst_test::DamageFirstPageOf(file, "REQUEST");
  SetBankFile(file);
  ASSERT_NO_THROW(Bank());
  kst_client::txr::SetCharset(437);
  const std::string damaged =
      "the bank's ledger " + file + " is damaged (database disk image is malformed); --reset-bank puts the profile's "
      "data back";
  for (const std::string& request : {Package(Info("NTWAUKST")), Instruction("DAMAGED-1")}) {
    const Exchanged e = Exchange(request);
    EXPECT_EQ(e.result, -2);
    EXPECT_EQ(e.error, "Internal error of the bank's host: " + damaged);
    EXPECT_EQ(Requests().back().error, damaged);
  }
  // What does not reach the page is answered.
  EXPECT_NE(Exchange(Package(Info("NTCURRAT"))).reply.find("<NTCURRATZ>"), std::string::npos);
  // The operator of the shell's user is looked up outside any transaction,
  // at start: refused alike, which the start tells and goes on.
  SetBankFile(":memory:");
  Bank();
  kst_test::DamageFirstPageOf(file, "OPERATOR");
  SetBankFile(file);
  try {
    SetOperatorOfUser("110101198001010011");
    ADD_FAILURE() << "the damaged operators were read";
  } catch (const LedgerRefused& e) {
    EXPECT_EQ(std::string(e.what()), damaged);
  }
}

// What the bank answers, as "RETCOD: ERRMSG" (RETCOD "0" with the first
// record after INFO for an answer).
std::string Answered(const Exchanged& e) {
  const auto field = [&](const std::string& name) {
    const std::size_t start = e.reply.find("<" + name + ">");
    if (start == std::string::npos) return std::string("-");
    const std::size_t from = start + name.size() + 2;
    return e.reply.substr(from, e.reply.find("</" + name + ">", from) - from);
  };
  if (e.result != 0) return "result " + std::to_string(e.result) + ": " + e.error;
  const std::string code = field("RETCOD");
  if (code != "0") return code + ": " + field("ERRMSG");
  const std::size_t after_info = e.reply.find("</INFO><") + 8;
  return "0: " + e.reply.substr(after_info, e.reply.find('>', after_info) - after_info);
}

// A user who may not write the ledger: the bank answers queries from it and
// refuses an instruction (E09); with no ledger to answer from at all (one
// this user may not read, or one that must first be made, which this user
// may not do) it answers nothing, and says so (E10).
TEST_F(ZovuzOnFile, ABankThatOnlyReadsOrCannotOpenItsLedgerSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's files need root to make";
  const std::string reads_only =
      "E09: This user may not write the bank's ledger: the bank answers queries only; nothing was done.";
  const std::string answers_nothing =
      "E10: This user cannot open the bank's ledger: the bank answers nothing; nothing was done.";
  const struct {
    const char* name;
    mode_t folder, ledger;  // ledger 0: none
    std::string query, instruction;
  } rows[] = {
      {"another user's ledger they may read", 0777, 0644, "0: NTCURRATZ", reads_only},
      {"another user's ledger they may not read", 0777, 0600, answers_nothing, answers_nothing},
      {"no ledger yet, in a folder they may not write", 0755, 0, answers_nothing, answers_nothing},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(dir);
    MakeLedger();
    if (row.ledger) {
      ASSERT_EQ(::chown(file.c_str(), kst_test::kOtherUser, kst_test::kOtherUser), 0);
      ASSERT_EQ(::chmod(file.c_str(), row.ledger), 0);
    } else {
      std::filesystem::remove(file);
    }
    ASSERT_EQ(::chmod((dir / "bank").c_str(), row.folder), 0);
    const std::string seen = kst_test::AsOrdinaryUser(
        dir, [] { kst_client::txr::SetCharset(437); },
        [&] {
          SetBankFile(file);
          return Answered(Exchange(Package(Info("NTCURRAT")))) + "\n" + Answered(Exchange(Instruction("READER-1")));
        },
        {dir / "bank", file});
    EXPECT_EQ(seen, row.query + "\n" + row.instruction);
  }
  // In the client's language.
  kst_client::txr::SetCharset(936);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(std::filesystem::create_directories(dir / "bank"));
  ASSERT_EQ(::chmod((dir / "bank").c_str(), 0755), 0);
  EXPECT_EQ(kst_test::AsOrdinaryUser(dir, [] {}, [&] {
              SetBankFile(file);
              return Answered(Exchange(Package(Info("NTCURRAT"))));
            }, {dir / "bank"}),
            "E10: " + GBK("当前用户无法打开银行的账簿：银行不回答任何交易，未做任何处理。"));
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

