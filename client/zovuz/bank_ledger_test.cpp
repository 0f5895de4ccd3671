#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz_test_support.h"
#include "platform/desktop/clock.h"
#include "tests/ordinary_user.h"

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

TEST(BankLedger, DecimalsAreUnitsOfTheLastPlace) {
  const struct {
    const char* text;
    int decimals;
    bool ok;
    long long units;
  } cases[] = {{"2.25", 4, true, 22500},       {"0.1279000", 7, true, 1279000}, {"00001279000", 0, true, 1279000},
               {".5", 7, false, 0},            {"0.12790001", 7, false, 0},     {"922337203685", 7, false, 0},
               {"900000000000", 7, true, 9'000'000'000'000'000'000LL}};
  for (const auto& c : cases) {
    long long units = 0;
    EXPECT_EQ(ParseFixed(c.text, c.decimals, &units), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(units, c.units) << c.text;
    }
  }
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
  // Closed, it leaves no temporary, journal or lock file.
  SetBankFile(":memory:");
  Bank();
  for (const auto& entry : fs::directory_iterator(dir / "bank")) EXPECT_EQ(entry.path().filename(), "ledger.sqlite");
}

// A ledger the bank made before it kept the login of each request gains
// the table, empty, when opened: an instruction booked then and sent again
// by a shell of today is told held, never booked twice, and a different
// instruction under its reference is refused, as in a ledger of today.
TEST_F(BankFile, ALedgerMadeBeforeLoginsWereKeptHoldsAnInstructionSentAgain) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const std::string file = BankFileIn(dir.string());
  SetBankFile(file);
  ASSERT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001"), "the shell before the upgrade")), "SUC0000");
  Bank().Execute("DROP TABLE REQLOGIN");
  SetBankFile(":memory:");
  Bank();
  SetBankFile(file);
  EXPECT_TRUE(Bank().Select("SELECT * FROM REQLOGIN").empty());
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001"), "a shell after it")), "HKB0006");
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001", {{"APPAMT", "2000.00"}}), "a shell after it")),
            "HKB0019");
  EXPECT_EQ(Bank().Select("SELECT 1 FROM REQUEST WHERE YURREF = 'REF-1'").size(), 1u);
}

// A ledger made before the bank kept its other customers' accounts takes
// them from the bank data when it is next opened: a transfer within the bank
// to one is booked, as in a new ledger.
TEST_F(BankFile, ALedgerMadeBeforeOtherCustomersWereKeptTakesThemFromTheBankData) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const std::string file = BankFileIn(dir.string());
  SetBankFile(file);
  Bank().Execute("DROP TABLE OTHERACCOUNT");
  SetBankFile(":memory:");
  Bank();
  SetBankFile(file);
  EXPECT_FALSE(Bank().Select("SELECT 1 FROM OTHERACCOUNT WHERE ACCNBR = '8123500024680001'").empty());
  EXPECT_EQ(Answer(AnswerRequest(Bank(), "OPR001", Order("00001", {{"CRTACC", "8123500024680001"}}), "a shell")),
            "SUC0000");
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A file SQLite made with the statements given.
void MakeDatabase(const fs::path& file, const char* sql) {
  fs::create_directories(file.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// In a bank's folder another user may write (everyone, or its group: 0770,
// 0775), the ledger and its journal files are never opened through a link
// planted at their names: the open and the reset refuse, naming the link,
// and nothing is made or changed where it points. A link in a folder only
// this user writes is this user's own doing, and is followed.
TEST_F(BankFile, ALinkPlantedAtTheLedgerOrAJournalIsNeverOpened) {
  const fs::path file = BankFileIn(dir.string()), target = dir / "elsewhere.sqlite";
  for (const mode_t mode : {0777, 0775, 0770}) {
    for (const char* name : {"", "-wal", "-shm", "-journal"}) {
      SCOPED_TRACE(std::to_string(mode) + " " + name);
      fs::remove_all(file.parent_path());
      fs::remove(target);
      if (*name) Ledger(file.string(), ProfileFolder());  // the ledger is there, its journal linked
      fs::create_directories(file.parent_path());
      fs::permissions(file.parent_path(), static_cast<fs::perms>(mode));
      const fs::path link = file.string() + name;
      fs::create_symlink(target, link);
      for (const bool reset : {false, true}) {
        try {
          std::string aside;
          if (reset)
            Ledger::Reset(file.string(), ProfileFolder(), &aside);
          else
            Ledger(file.string(), ProfileFolder());
          ADD_FAILURE() << "opened through the link";
        } catch (const LedgerUnopenable& e) {
          EXPECT_NE(std::string(e.what()).find(link.string() + " is a symbolic link to " + target.string() +
                                               ", in the bank's folder " + file.parent_path().string() +
                                               ", which other users may write"),
                    std::string::npos)
              << e.what();
        }
      }
      EXPECT_FALSE(fs::exists(target)) << "made where the link points";
      EXPECT_TRUE(fs::is_symlink(link));
    }
  }
  fs::remove_all(file.parent_path());
  fs::create_directories(file.parent_path());
  fs::permissions(file.parent_path(), static_cast<fs::perms>(0755));
  fs::create_symlink(target, file);
  EXPECT_EQ(Ledger(file.string(), ProfileFolder()).Select("SELECT 1 FROM ACCOUNT").size(), 5u);
  EXPECT_TRUE(fs::exists(target));
}

// In a bank's folder other users may write, what is at a journal file's
// name that is no plain file of one name (a named pipe, a socket, a hard
// link to a private file of this user's) is never waited on, written or
// removed: the open and the reset end, naming it, and a private file
// linked in is as it was, its mode too.
TEST_F(BankFile, WhatIsNoPlainFileOfOneNameAtAJournalsNameIsRefusedNamingIt) {
  const fs::path file = BankFileIn(dir.string()), bank = file.parent_path();
  const fs::path own = dir / "private", secret = own / "budget.sqlite-wal";
  const auto socket_at = [](const fs::path& at) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << at;
    ::close(fd);
  };
  const struct {
    const char* name;
    const char* kind;
    std::function<void(const fs::path&)> plant;
  } rows[] = {
      {"-journal", "is a named pipe (FIFO), not a plain file", [](const fs::path& at) { ::mkfifo(at.c_str(), 0666); }},
      {"-wal", "is a named pipe (FIFO), not a plain file", [](const fs::path& at) { ::mkfifo(at.c_str(), 0666); }},
      {"-shm", "is a named pipe (FIFO), not a plain file", [](const fs::path& at) { ::mkfifo(at.c_str(), 0666); }},
      {"-shm", "is a socket, not a plain file", socket_at},
      {"-wal", "is a file with 2 names (a hard link)", [&](const fs::path& at) { fs::create_hard_link(secret, at); }},
      {"-shm", "is a file with 2 names (a hard link)", [&](const fs::path& at) { fs::create_hard_link(secret, at); }},
  };
  for (const auto& row : rows) {
    for (const bool reset : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + " " + row.kind + (reset ? " (reset)" : ""));
      fs::remove_all(bank);
      fs::remove_all(own);
      fs::create_directories(own);
      WriteAll(secret, "private bytes");
      fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
      // A ledger with a booking, closed: in the write-ahead journal.
      Ledger(file.string(), ProfileFolder()).Execute("UPDATE ACCOUNT SET BALANCE = BALANCE + 1");
      fs::permissions(bank, static_cast<fs::perms>(0775));
      const fs::path at = file.string() + row.name;
      row.plant(at);
      try {
        std::string aside;
        if (reset)
          Ledger::Reset(file.string(), ProfileFolder(), &aside);
        else
          Ledger(file.string(), ProfileFolder()).Select("SELECT 1 FROM ACCOUNT");
        ADD_FAILURE() << "used";
      } catch (const LedgerUnopenable& e) {
        EXPECT_NE(std::string(e.what()).find(at.string() + " " + row.kind), std::string::npos) << e.what();
      }
      struct stat st {};
      EXPECT_EQ(::lstat(at.c_str(), &st), 0) << "left where it was";
      EXPECT_EQ(ReadAll(secret), "private bytes");
      EXPECT_EQ(::stat(secret.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
  }
}

// A ledger that is damaged or not the bank's is refused with its file named
// and the way out, and left as it was; the reset keeps it aside and makes a
// fresh one.
TEST_F(BankFile, ALedgerItWillNotUseIsRefusedUntouchedAndSetAsideByTheReset) {
  const fs::path file = BankFileIn(dir.string());
  std::string good;
  {
    Ledger made(file.string(), ProfileFolder());
    good = ReadAll(file);
  }
  const struct {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } rows[] = {
      {"random bytes", [&] { WriteAll(file, std::string(8192, '\x5A')); }, "is damaged"},
      {"cut in half", [&] { WriteAll(file, good.substr(0, good.size() / 2)); }, "is damaged"},
      // Every page reads, but the check an open that mends the ledger makes
      // first finds a row its table's rule forbids.
      {"an integrity check that does not answer ok, in a ledger to mend",
       [&] {
         WriteAll(file, good);
         MakeDatabase(file, "DROP INDEX REQUEST_BY_REFERENCE;");
         MakeDatabase(file,
                      "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '\"ACCNBR\" TEXT', "
                      "'\"ACCNBR\" TEXT CHECK (\"ACCNBR\" = ''none'')') WHERE name = 'ACCOUNT';");
       },
       "is damaged (CHECK constraint failed in ACCOUNT)"},
      {"another program's database",
       [&] { MakeDatabase(file, "CREATE TABLE notes (id INTEGER, body TEXT); INSERT INTO notes VALUES (1, 'x');"); },
       "is not a ledger of this bank"},
      {"another program's table among the bank's",
       [&] { MakeDatabase(file, "CREATE TABLE ACCOUNT (ACCNBR TEXT); CREATE TABLE REQUEST (REQNBR TEXT); "
                                "CREATE TABLE notes (id INTEGER);"); },
       "is not a ledger of this bank"},
      {"a folder", [&] { WriteAll(file / "kept.txt", "kept"); }, "is a folder, not a file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir / "bank");
    row.make();
    const std::string before = fs::is_directory(file) ? ReadAll(file / "kept.txt") : ReadAll(file);
    try {
      Ledger refused(file.string(), ProfileFolder());
      ADD_FAILURE() << "opened";
    } catch (const LedgerRefused& e) {
      EXPECT_NE(std::string(e.what()).find(file.string() + " " + row.reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("--reset-bank puts the profile's data back"), std::string::npos);
    }
    const bool folder = fs::is_directory(file);
    EXPECT_EQ(folder ? ReadAll(file / "kept.txt") : ReadAll(file), before);

    std::string aside;
    std::unique_ptr<Ledger> fresh = Ledger::Reset(file.string(), ProfileFolder(), &aside);
    EXPECT_EQ(fs::path(aside).parent_path(), file.parent_path());
    EXPECT_EQ(fs::path(aside).filename().string().rfind("ledger-damaged-", 0), 0u) << aside;
    EXPECT_EQ(folder ? ReadAll(fs::path(aside) / "kept.txt") : ReadAll(aside), before);
    EXPECT_EQ(fresh->Select("SELECT 1 FROM ACCOUNT").size(), 5u);
  }
}

// An empty file is a ledger still to be made; one this program made before
// its ledgers were marked keeps its rows and gets the mark.
TEST_F(BankFile, AnEmptyFileIsMadeAndAnUnmarkedLedgerOfOursIsAdopted) {
  const fs::path file = BankFileIn(dir.string());
  WriteAll(file, "");
  EXPECT_EQ(Ledger(file.string(), ProfileFolder()).Select("SELECT 1 FROM ACCOUNT").size(), 5u);

  fs::remove_all(dir / "bank");
  MakeDatabase(file, "CREATE TABLE ACCOUNT (ACCNBR TEXT, BALANCE INTEGER); CREATE TABLE REQUEST (REQNBR TEXT); "
                     "INSERT INTO ACCOUNT VALUES ('1', 5);");
  {
    Ledger adopted(file.string(), ProfileFolder());
    EXPECT_EQ(adopted.Select("SELECT ACCNBR, BALANCE, COALESCE(STATUS, '-') FROM ACCOUNT").at(0),
              (BankFields{{"ACCNBR", "1"}, {"BALANCE", "5"}, {"COALESCE(STATUS, '-')", "-"}}));
    EXPECT_EQ(adopted.Select("PRAGMA application_id").at(0).at(0).second, std::to_string(0x4B53544C));
  }
  std::string aside;
  Ledger::Reset(file.string(), ProfileFolder(), &aside);
  EXPECT_EQ(aside, "");
}

// Shells that start together on a new machine folder: four processes each
// make or open the ledger and submit one instruction, ten times over.
// Every instruction is accepted and in the ledger; none waits in vain.
TEST_F(BankFile, FourShellsStartingTogetherMakeOneLedgerAndLoseNoInstruction) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  constexpr int kShells = 4;
  for (int round = 0; round < 10; ++round) {
    const fs::path machine = dir / ("round" + std::to_string(round));
    const std::string file = BankFileIn(machine.string());
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t shells[kShells];
    for (int n = 0; n < kShells; ++n) {
      shells[n] = ::fork();
      ASSERT_GE(shells[n], 0);
      if (shells[n] == 0) {
        ::close(start[1]);
        char go;
        (void)::read(start[0], &go, 1);  // all start when the parent closes the pipe
        int status = 3;
        try {
          Ledger ledger(file, ProfileFolder());
          const std::string answer =
              Answer(AnswerRequest(ledger, "OPR001", Order("00001", {{"YURREF", "SHELL-" + std::to_string(n)}})));
          status = answer == "SUC0000" ? 0 : 1;
        } catch (...) {
          status = 2;
        }
        ::_exit(status);
      }
    }
    ::close(start[0]);
    ::close(start[1]);
    for (int n = 0; n < kShells; ++n) {
      int status = -1;
      ASSERT_EQ(::waitpid(shells[n], &status, 0), shells[n]);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round << ", shell " << n;
    }
    Ledger ledger(file, ProfileFolder());
    for (int n = 0; n < kShells; ++n)
      EXPECT_EQ(ledger.Select("SELECT 1 FROM REQUEST WHERE YURREF = ?", {"SHELL-" + std::to_string(n)}).size(), 1u)
          << "round " << round << ", shell " << n;
    EXPECT_EQ(ledger.Select("SELECT 1 FROM ACCOUNT").size(), 5u);
  }
}

// The ledger is made only under the folder's exclusive lock: while another
// holds even a shared one for longer than the bank waits, nothing is made
// and the open is busy; once it lets go, the ledger is made.
TEST_F(BankFile, TheLedgerIsMadeUnderTheFoldersExclusiveLock) {
  const fs::path file = BankFileIn(dir.string());
  fs::create_directories(file.parent_path());
  const int held = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  EXPECT_THROW(Ledger(file.string(), ProfileFolder(), 50), LedgerBusy);
  EXPECT_FALSE(fs::exists(file)) << "made while another held the folder";
  ::close(held);
  EXPECT_EQ(Ledger(file.string(), ProfileFolder(), 50).Select("SELECT 1 FROM ACCOUNT").size(), 5u);
}

// A connection of another shell holding a write transaction of the ledger.
struct HeldWrite {
  sqlite3* db = nullptr;
  explicit HeldWrite(const fs::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  }
  ~HeldWrite() {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

// An open that finds a ledger of this bank as it should be reads it and
// writes nothing: neither a shell holding a write nor one holding the
// folder's lock keeps it waiting. One that must mend the ledger (an index
// made since) writes, so it waits, and is busy when the writer holds on
// for longer than the bank waits.
TEST_F(BankFile, AnOpenOfALedgerAsItShouldBeWaitsForNoWriter) {
  const fs::path file = BankFileIn(dir.string());
  { Ledger made(file.string(), ProfileFolder()); }
  {
    const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    HeldWrite writer(file);
    Ledger opened(file.string(), ProfileFolder(), 50);
    EXPECT_EQ(opened.Select("SELECT 1 FROM ACCOUNT").size(), 5u);
    EXPECT_EQ(opened.ReadOnly(), "");
    ::close(folder);
  }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP INDEX REQUEST_BY_REFERENCE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  {
    HeldWrite writer(file);
    EXPECT_THROW(Ledger(file.string(), ProfileFolder(), 50), LedgerBusy);
  }
  Ledger mended(file.string(), ProfileFolder(), 50);
  EXPECT_EQ(mended.Select("SELECT 1 FROM sqlite_master WHERE name = 'REQUEST_BY_REFERENCE'").size(), 1u);
}

// A ledger made before the bank kept indexes gains them when it is opened:
// nothing the bank looks up by scans a table of requests or of their rows.
TEST_F(BankFile, ALedgerMadeWithoutIndexesGainsThemWhenOpened) {
  const fs::path file = BankFileIn(dir.string());
  { Ledger made(file.string(), ProfileFolder()); }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::vector<std::string> drops;
    sqlite3_exec(
        db, "SELECT 'DROP INDEX \"' || name || '\"' FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL",
        [](void* out, int, char** values, char**) {
          static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
          return 0;
        },
        &drops, nullptr);
    for (const std::string& drop : drops)
      EXPECT_EQ(sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_FALSE(drops.empty());
  }
  Ledger opened(file.string(), ProfileFolder());
  const struct {
    const char* lookup;
    const char* sql;
  } lookups[] = {
      {"a request by its number", "SELECT REQSTS FROM REQUEST WHERE REQNBR = '1'"},
      {"the waiting requests in order", "SELECT REQNBR FROM REQUEST WHERE REQSTS = 'AUT' ORDER BY REQNBR"},
      {"a request by its reference", "SELECT REQNBR FROM REQUEST WHERE YURREF = 'R'"},
      {"the last request number", "SELECT MAX(CAST(REQNBR AS INTEGER)) FROM REQUEST"},
      {"a field of a request",
       "SELECT VALUE FROM REQFIELD WHERE REQNBR = '1' AND NAME = 'N' ORDER BY rowid DESC LIMIT 1"},
      {"a request's history", "SELECT STAMP FROM HISTORY WHERE REQNBR = '1'"},
      {"the latest stamp", "SELECT MAX(STAMP) FROM HISTORY"},
      {"a request's attachments", "SELECT 1 FROM ATTACHMENT WHERE REQNBR = '1'"},
      {"what a request holds", "SELECT AMOUNT FROM HOLD WHERE REQNBR = '1'"},
  };
  for (const auto& l : lookups) {
    std::string plan;
    for (const BankFields& step : opened.Select(std::string("EXPLAIN QUERY PLAN ") + l.sql))
      plan += BankRecord{"", step}.Get("detail") + "; ";
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << l.lookup << ": " << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << l.lookup << ": " << plan;
  }
}

// What a shell of a user who cannot write the ledger finds, as one text:
// why the bank only reads it, what it reads, what a write is told, and the
// files of the bank's folder afterwards (name and owner's number); or why
// it cannot open.
std::string AsReader(const fs::path& file) {
  std::string seen;
  try {
    Ledger ledger(file.string(), ProfileFolder(), 50);
    seen = "reads only: " + ledger.ReadOnly() + "\n";
    seen += "balance: " + ledger.Select("SELECT BALANCE FROM ACCOUNT WHERE ACCNBR = '812345678901'").at(0).at(0).second;
    try {
      ledger.InTransaction([&] { ledger.Execute("UPDATE ACCOUNT SET BALANCE = 0"); });
      seen += "\nwritten";
    } catch (const LedgerReadOnly& e) {
      seen += std::string("\nwrite refused: ") + e.what();
    }
  } catch (const std::exception& e) {
    seen = std::string("not opened: ") + e.what();
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    struct stat st {};
    ::stat(entry.path().c_str(), &st);
    files.push_back(entry.path().filename().string() + " (" + std::to_string(st.st_uid) + ")");
  }
  std::sort(files.begin(), files.end());
  seen += "\nfiles:";
  for (const std::string& name : files) seen += " " + name;
  return seen;
}

// A user's name as the system knows it, else their number.
std::string UserName(uid_t user) {
  const passwd* entry = ::getpwuid(user);
  return entry ? entry->pw_name : std::to_string(user);
}

// A process of root's that reads the ledger as SQLite opens a file it may
// only read: it leaves the journal files it made behind, root's.
void LeaveJournalFilesOfRoot(const fs::path& file) {
  const pid_t reader = ::fork();
  if (reader == 0) {
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file.string() + "?mode=ro";
    sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_exec(db, "SELECT COUNT(*) FROM ACCOUNT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ::_exit(0);
  }
  ::waitpid(reader, nullptr, 0);
}

// A shell of root's that has the ledger open, reading, until it is killed;
// its journal files are root's.
pid_t HoldOpenAsRoot(const fs::path& file) {
  int opened[2];
  if (::pipe(opened) != 0) return -1;
  const pid_t shell = ::fork();
  if (shell == 0) {
    ::close(opened[0]);
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file.string() + "?mode=ro";
    sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_exec(db, "SELECT COUNT(*) FROM ACCOUNT", nullptr, nullptr, nullptr);
    (void)!::write(opened[1], "o", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(opened[1]);
  char held = 0;
  (void)!::read(opened[0], &held, 1);
  ::close(opened[0]);
  return shell;
}

// A user who may read but not write the ledger (another user's, in a folder
// everyone may write; theirs, in a folder they may not write; theirs, while
// another user's shell has it open with journal files of its own) reads it
// as it stands and is told which file they cannot write, whose it is and
// what mends it; a write is refused in those words, and nothing is left
// beside the ledger that would stop its owner: the owner's next start
// books. Journal files such a shell left when it went keep nobody out. Where the ledger must
// first be made or brought up to date, or reset, or cannot be read at all,
// the user is told so before anything changes; a file that is no ledger of
// this bank is refused as the owner's start refuses it.
TEST_F(BankFile, AUserWhoCannotWriteTheLedgerReadsItAndLeavesNothingBehind) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  if (::geteuid() != 0) GTEST_SKIP() << "another user's files need root to make";
  using kst_test::kNobody;
  using kst_test::kOtherUser;
  const fs::path bank = dir / "bank";
  const fs::path file = BankFileIn(dir.string());
  const std::string f = file.string(), b = bank.string();
  const std::string other = std::to_string(kOtherUser), nobody = std::to_string(kNobody);
  const std::string books = ": the bank answers from the ledger as it stood at this start and books nothing; to book, ";
  const std::string ledger_mend =
      "have its owner or an administrator let this user write it, or start as the user it belongs to";
  const std::string folder_mend =
      "have its owner or an administrator let this user write the folder, or start as the user it belongs to";
  const std::string journal_mend =
      "have their owner or an administrator let this user write them, or start as the user they belong to";
  const std::string not_ledger =
      "this user cannot write the bank's ledger " + f + " (" + UserName(kOtherUser) + "'s, mode 644)";
  const std::string not_folder = "this user cannot write the bank's folder " + b + " (root's, mode 755), where its "
                                 "ledger " + f + " keeps its journal files";
  const std::string not_journal = "this user cannot write the journal files " + f + "-wal (root's, mode 644) and " + f +
                                  "-shm (root's, mode 644) beside the bank's ledger " + f;
  const std::string answers_nothing = ": the bank answers nothing; ";
  const auto owned_by_other = [&] {
    fs::permissions(bank, static_cast<fs::perms>(0777));
    fs::permissions(file, static_cast<fs::perms>(0644));
    ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0);
  };
  const std::string others_file = "\nfiles: ledger.sqlite (" + other + ")";
  pid_t holder = -1;  // a shell that has the ledger open through a row, ended after it
  struct Row {
    const char* name;
    std::function<void()> make;  // as root, before the user's shell
    std::vector<fs::path> left_to_root;
    std::function<std::string()> run;  // as the user
    std::string seen;
    bool owner_books = false;  // the other user, the ledger's owner, starts next
    bool written = false;      // the user's write goes into the ledger
  } rows[] = {
      {"another user's ledger, in a folder everyone may write", owned_by_other, {bank, file},
       [&] { return AsReader(file); },
       "reads only: " + not_ledger + books + ledger_mend + "\nbalance: 125000000\nwrite refused: " + not_ledger +
           books + ledger_mend + "\nfiles: ledger.sqlite (" + other + ")",
       true},
      {"their ledger, in a folder they may not write", [&] { fs::permissions(bank, static_cast<fs::perms>(0755)); },
       {bank}, [&] { return AsReader(file); },
       "reads only: " + not_folder + books + folder_mend + "\nbalance: 125000000\nwrite refused: " + not_folder +
           books + folder_mend + "\nfiles: ledger.sqlite (" + nobody + ")"},
      {"their ledger, while another user's shell has it open with journal files of its own",
       [&] {
         fs::permissions(file, static_cast<fs::perms>(0644));
         holder = HoldOpenAsRoot(file);
       },
       {fs::path(f + "-wal"), fs::path(f + "-shm")}, [&] { return AsReader(file); },
       "reads only: " + not_journal + books + journal_mend + "\nbalance: 125000000\nwrite refused: " + not_journal +
           books + journal_mend + "\nfiles: ledger.sqlite (" + nobody + ") ledger.sqlite-shm (0) ledger.sqlite-wal (0)"},
      // With no shell left that has the ledger open, the journal files are
      // taken over, what they hold kept.
      {"their ledger, with journal files another user's shell left behind",
       [&] {
         fs::permissions(file, static_cast<fs::perms>(0644));
         LeaveJournalFilesOfRoot(file);
       },
       {fs::path(f + "-wal"), fs::path(f + "-shm")}, [&] { return AsReader(file); },
       "reads only: \nbalance: 125000000\nwritten\nfiles: ledger.sqlite (" + nobody + ")", false, true},
      {"no ledger yet, in a folder they may not write",
       [&] {
         fs::remove(file);
         fs::permissions(bank, static_cast<fs::perms>(0755));
       },
       {bank}, [&] { return AsReader(file); },
       "not opened: the bank's ledger " + f + " cannot be made or brought up to date: " + not_folder + ": " +
           folder_mend + "\nfiles:"},
      {"another user's ledger they may not read",
       [&] {
         owned_by_other();
         fs::permissions(file, static_cast<fs::perms>(0600));
       },
       {bank, file}, [&] { return AsReader(file); },
       "not opened: this user cannot read the bank's ledger " + f + " (" + UserName(kOtherUser) + "'s, mode 600)" +
           answers_nothing + "have its owner or an administrator let this user read it, or start as the user it "
           "belongs to" + others_file,
       true},
      {"their ledger, with journal files another user left that they may not read",
       [&] {
         fs::permissions(file, static_cast<fs::perms>(0644));
         LeaveJournalFilesOfRoot(file);
         fs::permissions(f + "-wal", static_cast<fs::perms>(0600));
         fs::permissions(f + "-shm", static_cast<fs::perms>(0600));
       },
       {fs::path(f + "-wal"), fs::path(f + "-shm")}, [&] { return AsReader(file); },
       "not opened: this user cannot read the journal files " + f + "-wal (root's, mode 600) and " + f +
           "-shm (root's, mode 600) beside the bank's ledger " + f + answers_nothing +
           "have their owner or an administrator let this user read them, or start as the user they belong to" +
           "\nfiles: ledger.sqlite (" + nobody + ") ledger.sqlite-shm (0) ledger.sqlite-wal (0)"},
      {"another user's ledger to bring up to date",
       [&] {
         MakeDatabase(file, "DROP INDEX REQUEST_BY_REFERENCE;");
         owned_by_other();
       },
       {bank, file}, [&] { return AsReader(file); },
       "not opened: the bank's ledger " + f + " must be made or brought up to date before the bank can use it, and " +
           not_ledger + ": " + ledger_mend + others_file,
       true},
      {"another user's database of another program",
       [&] {
         fs::remove(file);
         MakeDatabase(file, "CREATE TABLE notes (id INTEGER, body TEXT); INSERT INTO notes VALUES (1, 'x');");
         owned_by_other();
       },
       {bank, file}, [&] { return AsReader(file); },
       "not opened: the bank's ledger " + f + " is not a ledger of this bank; --reset-bank puts the profile's data "
           "back" + others_file},
      {"another user's ledger, reset", owned_by_other, {bank, file},
       [&] {
         std::string aside;
         try {
           Ledger::Reset(f, ProfileFolder(), &aside, 50);
           return std::string("reset");
         } catch (const LedgerReadOnly& e) {
           return std::string("not reset: ") + e.what();
         }
       },
       "not reset: " + not_ledger + "; nothing was changed: " + ledger_mend},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir);
    { Ledger made(f, ProfileFolder()); }
    row.make();
    const std::string before = fs::exists(file) ? ReadAll(file) : "";
    EXPECT_EQ(kst_test::AsOrdinaryUser(dir, [] {}, row.run, row.left_to_root), row.seen);
    if (holder > 0) {
      ::kill(holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);
      holder = -1;
    }
    if (!row.written) {
      EXPECT_EQ(fs::exists(file) ? ReadAll(file) : "", before) << "the ledger as it was";
    }
    if (!row.owner_books) continue;
    const std::string booked = kst_test::AsUser(kOtherUser, {}, [] {}, [&] {
      try {
        Ledger owner(f, ProfileFolder(), 50);
        return owner.ReadOnly() + Answer(AnswerRequest(owner, "OPR001", Order("00001", {{"YURREF", "OWNER"}})));
      } catch (const std::exception& e) {
        return std::string(e.what());
      }
    });
    EXPECT_EQ(booked, "SUC0000") << "the owner's next start";
  }
}

// While the owner's shell has the ledger open with a booking not yet in the
// file (in its write-ahead journal), a user who cannot write it reads that
// booking through the owner's journal files, and makes none of their own.
TEST_F(BankFile, AUserWhoCannotWriteTheLedgerReadsWhatItsOwnerHasOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's files need root to make";
  const fs::path file = BankFileIn(dir.string());
  { Ledger made(file.string(), ProfileFolder()); }
  fs::permissions(file.parent_path(), static_cast<fs::perms>(0777));
  fs::permissions(file, static_cast<fs::perms>(0644));
  int booked[2], done[2];
  ASSERT_EQ(::pipe(booked), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t owner = ::fork();
  if (owner == 0) {
    ::close(booked[0]);
    ::close(done[1]);
    Ledger ledger(file.string(), ProfileFolder());
    ledger.InTransaction([&] { ledger.Execute("UPDATE ACCOUNT SET BALANCE = 77 WHERE ACCNBR = '812345678901'"); });
    (void)!::write(booked[1], "b", 1);
    char end;
    (void)!::read(done[0], &end, 1);
    ::_exit(0);
  }
  ::close(booked[1]);
  ::close(done[0]);
  char go;
  ASSERT_EQ(::read(booked[0], &go, 1), 1);
  const std::string seen =
      kst_test::AsOrdinaryUser(dir, [] {}, [&] { return AsReader(file); },
                               {file.parent_path(), file, file.string() + "-wal", file.string() + "-shm"});
  ::close(done[1]);
  ::waitpid(owner, nullptr, 0);
  EXPECT_NE(seen.find("\nbalance: 77\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("files: ledger.sqlite (0) ledger.sqlite-shm (0) ledger.sqlite-wal (0)"), std::string::npos)
      << seen;
}

// The owner's last shell closes between a reader's look at the journal
// files and its open, so SQLite removes them and makes them anew for the
// reader, the reader's own: the reader reads the ledger whole all the same,
// and leaves nothing behind that would stop the owner's next start.
TEST_F(BankFile, AReaderWhoseOpenMadeTheJournalFilesLeavesNoneBehind) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's files need root to make";
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  using kst_test::kOtherUser;
  const fs::path file = BankFileIn(dir.string());
  const std::string f = file.string();
  { Ledger made(f, ProfileFolder()); }
  fs::permissions(file.parent_path(), static_cast<fs::perms>(0777));
  fs::permissions(file, static_cast<fs::perms>(0644));
  ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0);
  int booked[2], close_now[2], closed[2];
  ASSERT_EQ(::pipe(booked), 0);
  ASSERT_EQ(::pipe(close_now), 0);
  ASSERT_EQ(::pipe(closed), 0);
  const pid_t owner = ::fork();
  if (owner == 0) {
    {
      Ledger ledger(f, ProfileFolder());
      ledger.InTransaction([&] { ledger.Execute("UPDATE ACCOUNT SET BALANCE = 99999900 WHERE ACCNBR = '812345678901'"); });
      (void)!::write(booked[1], "b", 1);
      char go;
      (void)!::read(close_now[0], &go, 1);
    }  // the last shell's close: the booking goes into the file, the journal files away
    (void)!::write(closed[1], "c", 1);
    ::_exit(0);
  }
  char go;
  ASSERT_EQ(::read(booked[0], &go, 1), 1);
  ASSERT_TRUE(fs::exists(f + "-wal") && fs::exists(f + "-shm"));
  const std::string seen = kst_test::AsOrdinaryUser(
      dir,
      [&] {
        SetBeforeTheReadersOpenForTests([&] {
          (void)!::write(close_now[1], "x", 1);
          char done;
          (void)!::read(closed[0], &done, 1);
        });
      },
      [&] { return AsReader(file); }, {file.parent_path(), file, f + "-wal", f + "-shm"});
  ::waitpid(owner, nullptr, 0);
  EXPECT_NE(seen.find("\nbalance: 99999900\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\nfiles: ledger.sqlite (" + std::to_string(kOtherUser) + ")"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("ledger.sqlite-"), std::string::npos) << seen;
  const std::string next = kst_test::AsUser(kOtherUser, {}, [] {}, [&] {
    try {
      Ledger ledger(f, ProfileFolder(), 50);
      return ledger.ReadOnly() + Answer(AnswerRequest(ledger, "OPR001", Order("00001", {{"YURREF", "OWNER"}})));
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  });
  EXPECT_EQ(next, "SUC0000") << "the owner's next start";
}

// While one shell holds a read of the ledger open (a long list), another
// opens the ledger, reads it and books an instruction; the reader goes on
// seeing the ledger as its read began. The other shell waits next to
// nothing for a busy ledger, so one kept waiting by the read fails at once
// instead of taking longer.
TEST_F(BankFile, AReadHeldOpenKeepsNoOtherShellFromOpeningReadingOrWriting) {
  ASSERT_TRUE(kst::clock::SetLocal(2027, 1, 5, 10, 45, 0));
  const std::string file = BankFileIn(dir.string());
  { Ledger made(file, ProfileFolder()); }
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ::close(start[1]);
    char go;
    (void)::read(start[0], &go, 1);
    int status = 3;
    try {
      Ledger ledger(file, ProfileFolder(), 50);
      const bool read = ledger.Select("SELECT 1 FROM REQUEST").size() == 4u;
      const bool wrote =
          Answer(AnswerRequest(ledger, "OPR001", Order("00001", {{"YURREF", "WHILE-READ"}}))) == "SUC0000";
      status = read && wrote ? 0 : 1;
    } catch (...) {
      status = 2;
    }
    ::_exit(status);
  }
  ::close(start[0]);
  Ledger reader(file, ProfileFolder());
  int status = -1;
  reader.InReadTransaction([&] {
    EXPECT_EQ(reader.Select("SELECT 1 FROM REQUEST").size(), 4u);
    ::close(start[1]);  // the other shell starts while the read is open
    int exit = 0;
    ::waitpid(other, &exit, 0);
    status = WIFEXITED(exit) ? WEXITSTATUS(exit) : -1;
    EXPECT_TRUE(reader.Select("SELECT 1 FROM REQUEST WHERE YURREF = 'WHILE-READ'").empty());
  });
  EXPECT_EQ(status, 0) << "0: opened, read and wrote; 1: refused; 2: failed (kept waiting by the read)";
  EXPECT_EQ(reader.Select("SELECT 1 FROM REQUEST WHERE YURREF = 'WHILE-READ'").size(), 1u);
}

// While another shell writes, the bank answers every query and list at
// once; only the transactions that write wait for their turn (here longer
// than the bank was told to wait).
TEST_F(BankFile, AWritingShellKeepsNoQueryOrListWaiting) {
  const std::string file = BankFileIn(dir.string());
  SetBankFile(file);
  Bank().SetBusyWait(50);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::vector<std::string> waiting;
  for (const std::string& funnam : TransactionNames()) {
    try {
      AnswerRequest(Bank(), "OPR001", {{"INFO", {{"FUNNAM", funnam}, {"DATTYP", "2"}}}});
    } catch (const LedgerBusy&) {
      waiting.push_back(funnam);
    }
  }
  std::sort(waiting.begin(), waiting.end());
  EXPECT_EQ(waiting, (std::vector<std::string>{"NTCCLKST", "NTGRTKST", "NTKSTOPR"}));
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
}

// A shell killed in the middle of a write, after much of it has reached the
// disk, leaves the ledger whole and as it stood before that write.
TEST_F(BankFile, AShellKilledInTheMiddleOfAWriteLeavesTheLedgerAsItWas) {
  const std::string file = BankFileIn(dir.string());
  {
    // More rows than the page cache holds, so the write below changes pages
    // that have to go out to the files before it is done.
    Ledger made(file, ProfileFolder());
    made.InTransaction([&] {
      for (int n = 0; n < 20000; ++n)
        made.Execute("INSERT INTO REQFIELD (REQNBR, NAME, VALUE) VALUES ('0000100001', ?, ?)",
                     {"KEPT" + std::to_string(n), std::string(400, 'k')});
    });
  }
  int written[2];
  ASSERT_EQ(::pipe(written), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(written[0]);
    try {
      Ledger ledger(file, ProfileFolder());
      ledger.InTransaction([&] {
        ledger.Execute("UPDATE REQFIELD SET VALUE = 'CHANGED'");
        ledger.Execute("UPDATE ACCOUNT SET BALANCE = 0");
        (void)::write(written[1], "w", 1);
        ::pause();
      });
    } catch (...) {
    }
    ::_exit(2);
  }
  ::close(written[1]);
  char done = 0;
  ASSERT_EQ(::read(written[0], &done, 1), 1);
  ::kill(writer, SIGKILL);
  int status = 0;
  ::waitpid(writer, &status, 0);
  ::close(written[0]);
  Ledger after(file, ProfileFolder());
  EXPECT_EQ(after.Select("PRAGMA integrity_check").at(0).at(0).second, "ok");
  const auto kept =
      after.Select("SELECT COUNT(*) FROM REQFIELD WHERE NAME LIKE 'KEPT%' AND VALUE = ?", {std::string(400, 'k')});
  EXPECT_EQ(kept.at(0).at(0).second, "20000");
  EXPECT_EQ(after.Select("SELECT BALANCE FROM ACCOUNT WHERE ACCNBR = '812345678901'").at(0).at(0).second, "125000000");
}

// A ledger whose first making fails (the profile's data is faulty) leaves
// no file behind: the next start makes it whole.
TEST_F(BankFile, AHalfMadeLedgerIsRemovedWhenItsFirstMakingFails) {
  const fs::path file = BankFileIn((dir / "machine").string());
  WriteAll(dir / "faulty" / "bank" / "ledger.txt", "[ACCOUNT]\nACCNBR=1 ;BALANCE=1\n[NOSUCH]\nA=1\n");
  EXPECT_THROW(Ledger(file.string(), (dir / "faulty").string()), std::runtime_error);
  EXPECT_TRUE(fs::is_empty(file.parent_path())) << "left: " << fs::directory_iterator(file.parent_path())->path();
  EXPECT_EQ(Ledger(file.string(), ProfileFolder()).Select("SELECT 1 FROM ACCOUNT").size(), 5u);
}

// A request the bank data may hold.
const char kRequest[] = "REQNBR=0000100009 ;TRSCOD=TRSF ;ACCNBR=8 ;CCYNBR=21 ;AMOUNT=1 ;REQSTS=AUT ;OPRNBR=OPR001";

// A fault of the bank data is told with the file, the line and the reason,
// the same by the check the shell makes first, by a private bank's load and
// by the making of a ledger file; a file cut short is told so before any
// fault of its lines.
TEST_F(BankFile, BankDataFaultsAreRefusedWithTheirLine) {
  const std::string file = (dir / "bank" / "ledger.txt").string();
  const std::string cut =
      ": the last line needs its line end (an editor may have left it out): check that the line is whole and end it";
  const std::string kUnpriced = "REQNBR=0000100009 ;TRSCOD=TRSF ;ACCNBR=8 ;CCYNBR=21 ;REQSTS=AUT ;OPRNBR=OPR001";
  std::string long_file = "[CURRENCY]\n";
  for (int n = 0; n < 5000; ++n)
    long_file += "CCYNBR=" + std::to_string(n) + " ;CCYNAM=currency " + std::to_string(n) + "\n";
  const struct {
    const char* name;
    std::string text;
    std::string reason;
  } cases[] = {
      {"unknown table", "[NOSUCH]\n", file + ":1: unknown table [NOSUCH]"},
      {"unknown field", "[FXRATE]\nCCYNBR=1 ;DROP=x\n", file + ":2: unknown field DROP of FXRATE"},
      {"bad amount", "# c\n[ACCOUNT]\nACCNBR=1 ;BALANCE=1.234\n",
       file + ":3: BALANCE is not an amount (a number with at most two decimals): \"1.234\""},
      {"an empty amount", "[ACCOUNT]\nACCNBR=1 ;CCYNBR=21 ;BALANCE=1 ;FROZEN=\n",
       file + ":2: FROZEN is not an amount (a number with at most two decimals): \"\""},
      {"record before table", "CCYNBR=1\n", file + ":1: a record before the first table"},
      {"a tier's bound with three decimals", "[INTRATE]\nCCYNBR=21 ;DPSTXT=M01 ;AMTAMT=100000.001 ;INTRAT=1\n",
       file + ":2: AMTAMT is not an amount (a number with at most two decimals): \"100000.001\""},
      {"a tier's bound with thousands parted", "[INTRATE]\nCCYNBR=21 ;DPSTXT=M01 ;AMTAMT=100,000.00 ;INTRAT=1\n",
       file + ":2: AMTAMT is not an amount (a number with at most two decimals): \"100,000.00\""},
      {"a rate in words", "[CROSSRATE]\nAPPCCY=21 ;CRTCCY=32 ;CURRAT=abc\n",
       file + ":2: CURRAT is not a rate (a decimal number above zero with at most 7 decimals, without a sign, a "
              "blank or a unit such as %): \"abc\""},
      {"a negative rate", "[CROSSRATE]\nAPPCCY=21 ;CRTCCY=32 ;CURRAT=-0.1279591\n",
       file + ":2: CURRAT is not a rate (a decimal number above zero with at most 7 decimals, without a sign, a "
              "blank or a unit such as %): \"-0.1279591\""},
      {"a rate of nought", "[CROSSRATE]\nAPPCCY=21 ;CRTCCY=32 ;CURRAT=0\n",
       file + ":2: CURRAT is not a rate (a decimal number above zero with at most 7 decimals, without a sign, a "
              "blank or a unit such as %): \"0\""},
      {"a buying rate with a blank inside", "[FXRATE]\nCCYNBR=32 ;MRKTYP=0 ;BUYRAT=7.75 00\n",
       file + ":2: BUYRAT is not a rate (a decimal number above zero with at most 7 decimals, without a sign, a "
              "blank or a unit such as %): \"7.75 00\""},
      {"an interest rate in percent", "[INTRATE]\nCCYNBR=21 ;DPSTXT=M01 ;AMTAMT=100000.00 ;INTRAT=1.2%\n",
       file + ":2: INTRAT is not a rate (a decimal number above zero with at most 4 decimals, without a sign, a "
              "blank or a unit such as %): \"1.2%\""},
      {"a deposit's rate of nought", "[DEPOSIT]\nDPTNBR=FD1 ;ACCNBR=1 ;CCYNBR=21 ;AMOUNT=5 ;INTRAT=0.0000\n",
       file + ":2: INTRAT is not a rate (a decimal number above zero with at most 4 decimals, without a sign, a "
              "blank or a unit such as %): \"0.0000\""},
      {"an account's rate in percent", "[ACCOUNT]\nACCNBR=1 ;CCYNBR=21 ;BALANCE=1 ;INTRAT=0.01%\n",
       file + ":2: INTRAT is not a rate (a decimal number above zero with at most 4 decimals, without a sign, a "
              "blank or a unit such as %): \"0.01%\""},
      {"a request of a negative amount", "[REQUEST]\n" + kUnpriced + " ;AMOUNT=-5000.00\n",
       file + ":2: REQUEST with AMOUNT not above zero: \"-5000.00\""},
      {"a hold of nothing", "[HOLD]\nREQNBR=1 ;ACCNBR=8 ;AMOUNT=0\n", file + ":2: HOLD with AMOUNT not above zero: \"0\""},
      {"a freeze below zero", "[ACCOUNT]\nACCNBR=1 ;CCYNBR=21 ;BALANCE=1250000.00 ;FROZEN=-1000000.00\n",
       file + ":2: FROZEN below zero: a freeze holds back, never adds: \"-1000000.00\""},
      {"a freeze above the balance", "[ACCOUNT]\nACCNBR=1 ;CCYNBR=21 ;BALANCE=100.00 ;FROZEN=100.01\n",
       file + ":2: FROZEN above the account's BALANCE: the bank would hold back more than the account has: "
              "\"100.01\" of \"100.00\""},
      {"a deposit of a negative amount", "[DEPOSIT]\nDPTNBR=FD1 ;ACCNBR=1 ;CCYNBR=21 ;AMOUNT=-0.01\n",
       file + ":2: DEPOSIT with AMOUNT not above zero: \"-0.01\""},
      {"an amount beyond the windows' largest",
       "[REQUEST]\n" + kUnpriced + " ;AMOUNT=10000000000000.00\n",
       file + ":2: AMOUNT is beyond the largest amount the windows take, 9999999999999.99: \"10000000000000.00\""},
      {"an expected day that is no day", "[REQUEST]\n" + std::string(kRequest) + " ;EPTDAT=20261345\n",
       file + ":2: EPTDAT is not a day of the calendar (yyyymmdd), nor days from the day the ledger is made (+1, -5, +1+6m): \"20261345\""},
      {"an expected day in words", "[REQUEST]\n" + std::string(kRequest) + " ;EPTDAT=tomorrow\n",
       file + ":2: EPTDAT is not a day of the calendar (yyyymmdd), nor days from the day the ledger is made (+1, -5, +1+6m): \"tomorrow\""},
      {"an opening day that is no day", "[ACCOUNT]\nACCNBR=1 ;CCYNBR=21 ;BALANCE=1 ;OPNDAT=20151345\n",
       file + ":2: OPNDAT is not a day of the calendar (yyyymmdd), nor days from the day the ledger is made (+1, -5, +1+6m): \"20151345\""},
      {"a maturity on 30 February", "[DEPOSIT]\nDPTNBR=FD1 ;ACCNBR=1 ;CCYNBR=21 ;AMOUNT=5 ;MATDAT=20270230\n",
       file + ":2: MATDAT is not a day of the calendar (yyyymmdd), nor days from the day the ledger is made (+1, -5, +1+6m): \"20270230\""},
      {"a stamp of another form", "[HISTORY]\nREQNBR=1 ;SEQNBR=1 ;ACTION=SUBMIT ;STAMP=2026-12-10 09:30\n",
       file + ":2: STAMP is not a day and time of the calendar (yyyymmddhhnnss), nor days from the day the ledger is made and a time (-5T093012): \"2026-12-10 09:30\""},
      {"a stamp at 24 o'clock", "[HISTORY]\nREQNBR=1 ;SEQNBR=1 ;ACTION=SUBMIT ;STAMP=20261210240000\n",
       file + ":2: STAMP is not a day and time of the calendar (yyyymmddhhnnss), nor days from the day the ledger is made and a time (-5T093012): \"20261210240000\""},
      {"a field given twice", "[CURRENCY]\nCCYNBR=10 ;CCYNAM=x ;CCYNAM=y\n",
       file + ":2: the field CCYNAM given twice in one record"},
      {"a NUL byte", std::string("[REQFIELD]\nREQNBR=1 ;NAME=PYMDEL ;VALUE=a\0b\n", 44),
       file + ":2: a NUL byte in VALUE, which no value of the bank data holds"},
      {"a control byte", "[CURRENCY]\nCCYNBR=10 ;CCYNAM=a\x0b" "b\n",
       file + ":2: a control byte 0x0B in CCYNAM, which no value of the bank data holds"},
      {"a byte-order mark", "\xEF\xBB\xBF[CURRENCY]\nCCYNBR=10 ;CCYNAM=x\n",
       file + ":1: a byte-order mark (EF BB BF) at the start of the file: the bank data is UTF-8 without one; save it "
              "without"},
      {"empty", "", "bank data: " + file + " holds no records"},
      {"tables without records", "# none yet\n[ACCOUNT]\n\n[FXRATE]\n", "bank data: " + file + " holds no records"},
      {"a field without =", "[CURRENCY]\nCCYNBR=10 ;CCYNAM\n", file + ":2: a field without \"=\": CCYNAM"},
      {"lines ending CR LF", "[CURRENCY]\r\nCCYNBR=10 ;NOPE=1\r\n", file + ":2: unknown field NOPE of CURRENCY"},
      {"a fault after thousands of good lines", long_file + "CCYNBR=1 ;CCYNAM=x ;X=1\n",
       file + ":5002: unknown field X of CURRENCY"},
      {"cut within a record", "[CURRENCY]\nCCYNBR=10 ;CCYNAM=x\nCCYNBR=2", file + ":3" + cut},
      {"cut after a table's name", "[CURRENCY]\nCCYNBR=10 ;CCYNAM=x\n[ACCOUNT]", file + ":3" + cut},
      {"cut within a comment", "[CURRENCY]\nCCYNBR=10 ;CCYNAM=x\n# the acc", file + ":3" + cut},
      {"cut between CR and LF", "[CURRENCY]\r\nCCYNBR=10 ;CCYNAM=x\r", file + ":2" + cut},
      {"blanks after the last line end", "[CURRENCY]\nCCYNBR=10 ;CCYNAM=x\n  ", file + ":3" + cut},
      {"cut, with a fault on an earlier line", "[NOSUCH]\nA=1", file + ":2" + cut},
      {"cut after thousands of good lines", long_file + "CCYNBR=1", file + ":5002" + cut},
      {"a request without its amount",
       "[REQUEST]\nREQNBR=1 ;TRSCOD=TRSF ;ACCNBR=8 ;CCYNBR=21 ;REQSTS=AUT ;OPRNBR=OPR001\n",
       file + ":2: REQUEST without AMOUNT, which the bank needs in every record of the table"},
      {"an account without its number", "[ACCOUNT]\nACCNBR= ;CCYNBR=21 ;BALANCE=1\n",
       file + ":2: ACCOUNT with ACCNBR empty, which the bank needs in every record of the table"},
      {"a request number given twice",
       "[REQUEST]\n" + std::string(kRequest) + "\n# again\n" + kRequest + " ;YURREF=other\n",
       file + ":4: request number 0000100009 already given on line 2"},
      {"an account number given twice",
       "[ACCOUNT]\nACCNBR=1 ;CCYNBR=21 ;BALANCE=1\nACCNBR=2 ;CCYNBR=21 ;BALANCE=1\nACCNBR=1 ;CCYNBR=32 ;BALANCE=5\n",
       file + ":4: account number 1 already given on line 2"},
      {"a deposit number given twice",
       "[DEPOSIT]\nDPTNBR=FD1 ;ACCNBR=1 ;CCYNBR=21 ;AMOUNT=5\n[DEPOSIT]\nDPTNBR=FD1 ;ACCNBR=2 ;CCYNBR=21 ;AMOUNT=6\n",
       file + ":4: deposit number FD1 already given on line 2"},
      {"bytes that are not UTF-8", "[CURRENCY]\nCCYNBR=10 ;CCYNAM=\xC8\xCB\xC3\xF1\xB1\xD2\n",
       file + ":2: bytes that are not UTF-8 (the bank data is UTF-8 text)"},
      {"a line longer than any record",
       "[CURRENCY]\nCCYNBR=10 ;CCYNAM=" + std::string(3 << 20, 'x') + "\n",
       file + ":2: a line of more than 1048576 bytes, longer than any record of the bank data"},
  };
  const auto refusal = [](const std::function<void()>& read) {
    try {
      read();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no refusal");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(file, c.text);
    EXPECT_EQ(CheckBankData(dir.string()), c.reason);
    EXPECT_EQ(refusal([&] { Ledger(":memory:", dir.string()); }), c.reason);
    EXPECT_EQ(refusal([&] { Ledger(BankFileIn((dir / "machine").string()), dir.string()); }), c.reason);
  }
}

// A later start whose bank data is the file the ledger was made from takes
// it unread: a fault planted in the middle of the file, its size, its time
// and both its ends kept, goes unseen while the file stands so, and nothing
// is written beside the ledger. Data that changed (another time, another
// size), a ledger made before it kept the stamp and no ledger are checked
// whole; a reset keeps the stamp of the file it read.
TEST_F(BankFile, UnchangedBankDataIsTakenUnreadAndChangedDataIsCheckedWhole) {
  const fs::path profile = dir / "profile";
  const fs::path data = profile / "bank" / "ledger.txt";
  const std::string demo = ReadAll(fs::path(ProfileFolder()) / "bank" / "ledger.txt");
  // 200 KB of comment in the middle, past the 64 KB of either end.
  const std::string filler = "# " + std::string(98, '-') + "\n";
  std::string text = demo.substr(0, demo.find("[FXRATE]"));
  for (int i = 0; i < 2000; ++i) text += filler;
  text += demo.substr(demo.find("[FXRATE]"));
  WriteAll(data, text);
  const std::string ledger = BankFileIn((dir / "machine").string());
  { Ledger made(ledger, profile.string()); }
  EXPECT_TRUE(MadeFromBankData(ledger, profile.string()));
  EXPECT_EQ(CheckBankData(profile.string(), ledger), "");

  const auto written = fs::last_write_time(data);
  // One byte changed within the first or the last 64 KB, size and time
  // kept: the digest tells it, and the data is checked whole.
  const struct {
    const char* name;
    std::size_t at;  // the first byte of a line of the filler
  } changed_ends[] = {
      {"in the first 64 KB", text.find(filler) + 10 * filler.size()},
      {"in the last 64 KB", text.find(filler) + 1999 * filler.size()},
  };
  for (const auto& row : changed_ends) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.at < 65536 || row.at >= text.size() - 65536);
    std::string one_byte = text;
    one_byte[row.at] = 'X';
    WriteAll(data, one_byte);
    fs::last_write_time(data, written);
    EXPECT_FALSE(MadeFromBankData(ledger, profile.string()));
    EXPECT_EQ(CheckBankData(profile.string(), ledger),
              data.string() + ":" + std::to_string(std::count(text.begin(), text.begin() + row.at, '\n') + 1) +
                  ": a field without \"=\": X " + std::string(98, '-'));
  }

  const std::size_t middle = text.find(filler) + 1000 * filler.size();
  const std::string planted = "[NOSUCH]" + std::string(filler.size() - 9, ' ') + "\n";
  WriteAll(data, text.substr(0, middle) + planted + text.substr(middle + filler.size()));
  fs::last_write_time(data, written);
  const std::string reason = data.string() + ":" + std::to_string(std::count(text.begin(), text.begin() + middle, '\n') + 1) +
                             ": unknown table [NOSUCH]";
  EXPECT_EQ(CheckBankData(profile.string()), reason);
  EXPECT_EQ(CheckBankData(profile.string(), ledger), "");  // not read
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "machine" / "bank"), fs::directory_iterator()), 1);

  // Written again: another time.
  fs::last_write_time(data, written + std::chrono::seconds(1));
  EXPECT_FALSE(MadeFromBankData(ledger, profile.string()));
  EXPECT_EQ(CheckBankData(profile.string(), ledger), reason);
  // Another size at the same time.
  WriteAll(data, text + "# one more line\n");
  fs::last_write_time(data, written);
  EXPECT_FALSE(MadeFromBankData(ledger, profile.string()));

  // The reset reads the file and keeps its stamp, in the ledger's file
  // itself also while another shell keeps the ledger (and its write-ahead
  // journal) open.
  std::string aside;
  {
    Ledger other(ledger, profile.string());
    Ledger::Reset(ledger, profile.string(), &aside);
    EXPECT_TRUE(MadeFromBankData(ledger, profile.string()));
  }
  // A ledger without the stamp (made before it was kept) gains it only at
  // a reset: the starts before it check the data whole. No ledger.
  MakeDatabase(ledger, "DROP TABLE BANKDATA;");
  EXPECT_FALSE(MadeFromBankData(ledger, profile.string()));
  { Ledger later(ledger, profile.string()); }
  EXPECT_FALSE(MadeFromBankData(ledger, profile.string()));
  Ledger::Reset(ledger, profile.string(), &aside);
  EXPECT_TRUE(MadeFromBankData(ledger, profile.string()));
  fs::remove(ledger);
  EXPECT_FALSE(MadeFromBankData(ledger, profile.string()));
}

// The check a caller makes before touching anything: the same reasons, and
// nothing written.
TEST_F(BankFile, BankDataIsCheckedWithoutWritingAnything) {
  EXPECT_EQ(CheckBankData(ProfileFolder()), "");
  fs::create_directories(dir / "bank" / "ledger.txt");
  EXPECT_NE(CheckBankData(dir.string()).find("ledger.txt is a folder, not a file"), std::string::npos)
      << CheckBankData(dir.string());
  fs::remove_all(dir / "bank");
  WriteAll(dir / "bank" / "ledger.txt", "[ACCOUNT]\nACCNBR=1 ;FROZEN=0.125\n");
  EXPECT_NE(CheckBankData(dir.string()).find(":2: FROZEN is not an amount (a number with at most two decimals): \"0.125\""),
            std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "bank"), fs::directory_iterator()), 1);
}

}  // namespace

namespace {

// What `body` answers, run in a child as `user` (its own primary group of
// the same id) who is also a member of `group`, with umask 002, as the
// users of a group that share a machine folder start their shells. The ids
// are used as they are: no user or group is made on the machine.
std::string AsMemberOf(gid_t group, uid_t user, const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    if (::setgroups(1, &group) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
      ::_exit(2);
    ::umask(002);
    const std::string answer = body();
    (void)!::write(ends[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "<no answer>";
}

}  // namespace

// Two users of one group share the bank's folder (the ledger theirs, mode
// 664): a member's shell that has the ledger open, one killed with it open,
// and journal files such a shell left in its own primary group keep the
// owner from booking at no time.
TEST_F(BankFile, TheUsersOfAGroupBookWhileAndAfterAMembersShellHasTheLedgerOpen) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "two users of one group need root to act as (their ids are used as they are; none is made)";
  constexpr gid_t kShared = 65530;
  const uid_t owner = kst_test::kNobody, member = kst_test::kOtherUser;
  const fs::path file = BankFileIn(dir.string());
  const std::string f = file.string();
  { Ledger made(f, ProfileFolder()); }
  ASSERT_EQ(::chown(dir.c_str(), owner, kShared), 0);
  ASSERT_EQ(::chown(file.parent_path().c_str(), owner, kShared), 0);
  ASSERT_EQ(::chown(f.c_str(), owner, kShared), 0);
  fs::permissions(dir, static_cast<fs::perms>(0775));
  fs::permissions(file.parent_path(), static_cast<fs::perms>(0775));
  fs::permissions(file, static_cast<fs::perms>(0664));
  auto books = [&](const std::string& reference) {
    return AsMemberOf(kShared, owner, [&] {
      try {
        Ledger ledger(f, ProfileFolder(), 50);
        return ledger.ReadOnly() + Answer(AnswerRequest(ledger, "OPR001", Order("00001", {{"YURREF", reference}})));
      } catch (const std::exception& e) {
        return std::string(e.what());
      }
    });
  };
  // The member's shell: the ledger open, read, until it is killed.
  auto members_shell = [&] {
    int opened[2];
    EXPECT_EQ(::pipe(opened), 0);
    const pid_t shell = ::fork();
    if (shell == 0) {
      ::close(opened[0]);
      if (::setgroups(1, &kShared) != 0 || ::setresgid(member, member, member) != 0 ||
          ::setresuid(member, member, member) != 0)
        ::_exit(2);
      ::umask(002);
      try {
        Ledger ledger(f, ProfileFolder(), 50);
        ledger.Select("SELECT 1 FROM ACCOUNT");
        (void)!::write(opened[1], "o", 1);
        ::pause();
      } catch (...) {
      }
      ::_exit(3);
    }
    ::close(opened[1]);
    char held = 0;
    EXPECT_EQ(::read(opened[0], &held, 1), 1);
    ::close(opened[0]);
    return shell;
  };
  auto kill_shell = [](pid_t shell) {
    ::kill(shell, SIGKILL);
    ::waitpid(shell, nullptr, 0);
  };

  pid_t shell = members_shell();
  EXPECT_EQ(books("WHILE"), "SUC0000") << "while the member's shell has the ledger open";
  kill_shell(shell);
  EXPECT_EQ(books("AFTER"), "SUC0000") << "after it was killed";

  shell = members_shell();
  kill_shell(shell);
  // As a shell that did not give them the ledger's group left them.
  for (const char* companion : {"-wal", "-shm"}) {
    ASSERT_TRUE(fs::exists(f + companion)) << companion;
    ASSERT_EQ(::chown((f + companion).c_str(), member, member), 0);
  }
  EXPECT_EQ(books("LEFT"), "SUC0000") << "over journal files a gone shell left in its own group";
}
