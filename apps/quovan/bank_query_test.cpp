#include "apps/quovan/bank_query.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "apps/quovan/host_setup.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz.h"
#include "platform/desktop/clock.h"
#include "platform/process_state.h"

namespace quovan {
namespace {

// Another shell holds a write on the ledger for longer than the bank waits:
// the shell's line of that request names the ledger's reason, in SQLite's
// words, after what the bank answered (that it is busy).
TEST(BankQuery, TheBankLineOfARequestTheLedgerFailedNamesItsReason) {
  namespace zovuz = kst_client::zovuz;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kst-bank-line-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  kst_client::RegisterZovuz();
  zovuz::SetProfileFolder(ProfileFolder(""));
  zovuz::SetBankFile(zovuz::BankFileIn(dir.string()));
  zovuz::Bank().SetBusyWait(50);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(zovuz::BankFileIn(dir.string()).c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::ostringstream out;
  std::string error;
  EXPECT_TRUE(
      RunBankQuery("NTKSTOPR:NTOPRMODX.BUSMOD=00001,NTOPRKSTX.ACCNBR=812345678901,NTOPRKSTX.APPAMT=10.00,"
                   "NTOPRKSTX.EPTDAT=20991231,NTOPRKSTX.EPTTIM=100000,NTOPRKSTX.YURREF=HELD-1",
                   936, out, &error))
      << error;
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_NE(out.str().find("RETCOD=E08"), std::string::npos) << out.str();
  std::ostringstream lines;
  PrintBankLog(lines);
  const std::string line = lines.str();
  EXPECT_EQ(line.rfind("bank: NTKSTOPR -> 0, ", 0), 0u) << line;
  EXPECT_NE(line.find(" bytes answered (ledger: bank ledger: BEGIN IMMEDIATE: database is locked)\n"),
            std::string::npos)
      << line;
  zovuz::SetBankFile(":memory:");
  std::filesystem::remove_all(dir);
}

// A value the run's code page has no code for would reach the bank as "?",
// which it would keep as sent: the query is refused, naming the field and
// the character, and nothing goes to the bank. Under 950 a simplified
// character goes in its traditional form, as the exchange writes it.
TEST(BankQuery, AValueTheCodePageCannotCarryIsNotSent) {
  namespace zovuz = kst_client::zovuz;
  kst::ResetProcessState();
  kst_client::RegisterZovuz();
  zovuz::SetProfileFolder(ProfileFolder(""));
  zovuz::SetOperator("OPR002");
  // The demo's day: its first request, expected on it, still waits.
  ASSERT_TRUE(kst::clock::SetLocal(2026, 12, 15, 10, 45, 0));
  const std::string approve = "NTGRTKST:NTGRTKSTX.REQNBR=0000100001,NTGRTKSTX.GRTFLG=Y,NTGRTKSTX.GRTDSP=";
  for (const int charset : {936, 950}) {
    SCOPED_TRACE(charset);
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(RunBankQuery(approve + "\xF0\x9F\x98\x80\xE4\xB8\xAD\xE6\x96\x87", charset, out, &error));
    EXPECT_NE(error.find("(NTGRTKSTX.GRTDSP: U+1F600)"), std::string::npos) << error;
    EXPECT_NE(error.find("nothing was sent"), std::string::npos) << error;
    EXPECT_TRUE(zovuz::Requests().empty());
  }
  EXPECT_EQ(zovuz::Bank().Select("SELECT REQSTS FROM REQUEST WHERE REQNBR = '0000100001'")[0][0].second, "AUT");
  // 审批 is simplified only: Big5 writes it 審批.
  std::ostringstream out;
  std::string error;
  EXPECT_TRUE(RunBankQuery(approve + "\xE5\xAE\xA1\xE6\x89\xB9", 950, out, &error)) << error;
  EXPECT_NE(out.str().find("ERRCOD=SUC0000"), std::string::npos) << out.str();
}

// A value that is no UTF-8 (typed on a terminal of another code page, Big5
// or GBK) is refused before anything converts it, under every character
// set, naming the field and its bytes, the question shown with them
// escaped; nothing goes to the bank. Under 950 the traditional forms were
// looked up first, and OpenCC threw at such a value.
TEST(BankQuery, AValueThatIsNoUtf8IsRefusedNamingItsField) {
  namespace zovuz = kst_client::zovuz;
  kst::ResetProcessState();
  kst_client::RegisterZovuz();
  zovuz::SetProfileFolder(ProfileFolder(""));
  const std::string question = "NTGRTKST:NTGRTKSTX.REQNBR=0000100001,NTGRTKSTX.GRTFLG=Y,NTGRTKSTX.GRTDSP=\xBC\xD0";
  for (const int charset : {950, 936, 437}) {
    SCOPED_TRACE(charset);
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(CheckBankQuery(question, charset, &error));
    EXPECT_EQ(error,
              "--bank-query NTGRTKST:NTGRTKSTX.REQNBR=0000100001,NTGRTKSTX.GRTFLG=Y,NTGRTKSTX.GRTDSP=\\xBC\\xD0: a "
              "value is not UTF-8, the text the shell takes (NTGRTKSTX.GRTDSP: the byte 0xBC, which is no UTF-8); "
              "nothing was sent");
    error.clear();
    EXPECT_FALSE(RunBankQuery(question, charset, out, &error));
    EXPECT_NE(error.find("NTGRTKSTX.GRTDSP: the byte 0xBC"), std::string::npos) << error;
    EXPECT_TRUE(zovuz::Requests().empty());
  }
}

}  // namespace
}  // namespace quovan
