#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kst_client::zovuz;
using namespace kst_client::zovuz::test;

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

struct BankFile : BankTest {
  fs::path dir = fs::temp_directory_path() / ("kst-bank-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    BankTest::SetUp();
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

}  // namespace
