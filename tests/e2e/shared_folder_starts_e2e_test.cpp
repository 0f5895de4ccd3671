// Starts on a machine folder the users of a group share, as two real users
// run them (setpriv, as root; elsewhere these tests are skipped, saying so):
// two members starting at once never refuse each other; a member whose
// umask is 000 gives others no bit of anything; a restore raced by a
// rename-exchange copies no private file into the folder; a line another
// user writes into the list of temporaries removes nothing. And, for any
// user, a 2 GB sparse file at a file a start reads whole ends the start at
// once, refused naming it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/group_members.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

// As a group's folder usually is: its members write, everyone reads.
class SharedFolderStarts : public GroupMembers {
 protected:
  SharedFolderStarts() : GroupMembers(02775) {}

  // A folder of `user`'s own (0700) holding one private file; its path.
  fs::path PrivateFile(uid_t user, const std::string& name, const std::string& bytes) {
    const fs::path home = top_ / ("home-" + std::to_string(user)), own = home / "priv";
    fs::create_directories(own);
    const fs::path file = own / name;
    WriteAll(file, bytes);
    for (const fs::path& path : {home, own, file}) EXPECT_EQ(::chown(path.c_str(), user, user), 0);
    EXPECT_EQ(::chmod(home.c_str(), 0700), 0);
    EXPECT_EQ(::chmod(file.c_str(), 0600), 0);
    return file;
  }
};

// The lines a find(1) of `args` below `folder` prints.
std::string Found(const fs::path& folder, const std::string& args, const fs::path& output) {
  return RunCommand("find '" + folder.string() + "' " + args + " >'" + output.string() + "' 2>&1", output).output;
}

// Ten pairs of starts at once, each pair one member's and the other's
// (command 14, which writes the property files afresh), under umask 022,
// where a file made 0666 less the umask lacks the group's write until it is
// mended: none is refused, and neither is told of a file the group may not
// use (another's temporary still being written).
TEST_F(SharedFolderStarts, TenPairsOfStartsAtOnceRefuseNone) {
  int refused = 0;
  for (int pair = 0; pair < 10; ++pair) {
    ShellRun first, second;
    std::thread other([&] { second = As(kSecond, 022, "14", "", "second"); });
    first = As(kFirst, 022, "14", "", "first");
    other.join();
    std::printf("pair %d: statuses %d and %d\n", pair + 1, first.status, second.status);
    for (const ShellRun* run : {&first, &second}) {
      if (run->status != 0) ++refused;
      EXPECT_EQ(run->status, 0) << run->output;
      EXPECT_FALSE(Has(run->output, "may not use")) << run->output;
    }
  }
  EXPECT_EQ(refused, 0);
}

// A member makes the folder's lock files himself with flock(1) under umask
// 022, so that the group may only read them (0644): locking needs no write,
// so the other member's start is not refused, and her run takes the locks
// and saves the book.
TEST_F(SharedFolderStarts, ALockFileAMemberMadeWithFlockRefusesNoOthersStart) {
  ASSERT_EQ(As(kFirst, 022, "6", kSaveTheBook).status, 0);
  for (const char* name : {"registry.txt.lock", "Data/localinfo.dat.lock", "SysData/last-reference.txt.lock"}) {
    const fs::path lock = machine_ / name;
    fs::remove(lock);
    ASSERT_EQ(AsMember(kFirst, 022, "flock '" + lock.string() + "' true").status, 0) << name;
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0) << name;
    ASSERT_EQ(st.st_mode & 0777, 0644u) << name;
    ASSERT_EQ(st.st_uid, kFirst) << name;
    std::printf("%s: user %u's, mode %04o\n", lock.c_str(), st.st_uid, st.st_mode & 07777);
  }
  const ShellRun second = As(kSecond, 022, "6", kSaveTheBook);
  std::printf("the other member's start: status %d\n", second.status);
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_FALSE(Has(second.output, "may not use")) << second.output;
  EXPECT_TRUE(Has(second.output, Utf8(GBK("收方信息已保存。")))) << second.output;
}

// A member with umask 000 makes the group's machine folder, books, saves
// the payee book and has a request approved by the other: no file or
// folder below gives others any right, the ledger and the payee book
// included.
TEST_F(SharedFolderStarts, AMemberWithUmask000GivesOthersNoBitOfAnything) {
  const ShellRun first = As(kFirst, 000, "6", kSaveTheBook);
  ASSERT_EQ(first.status, 0) << first.output;
  const ShellRun second = As(kSecond, 000,
                             "--bank-query NTGRTKST:NTGRTKSTX.REQNBR=0000100004,NTGRTKSTX.GRTFLG=Y 6", kSaveTheBook);
  ASSERT_EQ(second.status, 0) << second.output;
  ASSERT_TRUE(fs::exists(machine_ / "bank" / "ledger.sqlite"));
  ASSERT_TRUE(fs::exists(machine_ / "Data" / "localinfo.dat"));
  const std::string writable = Found(machine_, "-perm -o+w", top_ / "find.txt");
  std::printf("find %s -perm -o+w: \"%s\"\n", machine_.c_str(), writable.c_str());
  EXPECT_EQ(writable, "");
  EXPECT_EQ(Found(machine_, "-perm /o=rwx", top_ / "find.txt"), "") << "no bit for others at all";
}

// Another member exchanges a damaged store and a link to the first
// member's private file (renameat2 RENAME_EXCHANGE, in a loop) while the
// first restores the store from its backup: whatever each run is told, no
// file of the group's folder holds the private bytes.
TEST_F(SharedFolderStarts, ARestoreRacedByALinkCopiesNoPrivateFile) {
  const std::string secret = "PRIVATE-BYTES-OF-THE-FIRST-MEMBER";
  const fs::path private_file = PrivateFile(kFirst, "secret.dat", secret + "\n");
  ASSERT_EQ(As(kFirst, 022, "6", kSaveTheBook).status, 0);
  const fs::path store = machine_ / "Data" / "localinfo.dat", link = machine_ / "Data" / "swap";
  constexpr int kRuns = 12;
  int copies = 0;
  long swaps = 0;
  for (int n = 0; n < kRuns; ++n) {
    fs::remove(store);
    fs::remove(link);
    WriteAll(store, "damaged\n");
    ASSERT_EQ(::chown(store.c_str(), kFirst, kGroup), 0);
    ASSERT_EQ(::chmod(store.c_str(), 0660), 0);
    fs::create_symlink(private_file, link);
    ASSERT_EQ(::lchown(link.c_str(), kSecond, kGroup), 0);
    std::atomic<bool> stop{false};
    std::atomic<long> swapped{0};
    std::thread swapper([&] {
      while (!stop) {
        if (::renameat2(AT_FDCWD, store.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) ++swapped;
        std::this_thread::yield();
      }
    });
    const ShellRun run = As(kFirst, 022, "--restore-local-info 14");
    stop = true;
    swapper.join();
    swaps += swapped;
    for (const auto& entry : fs::recursive_directory_iterator(machine_)) {
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      if (Has(ReadAll(entry.path()), secret)) {
        ++copies;
        ADD_FAILURE() << "the private bytes at " << entry.path() << "\n" << run.output;
      }
    }
  }
  std::printf("restore raced by %ld exchanges over %d runs: %d private copies\n", swaps, kRuns, copies);
  EXPECT_EQ(copies, 0);
  EXPECT_EQ(ReadAll(private_file), secret + "\n");
}

// Another member writes a line naming a temporary-like file of the first
// member's own (in a folder only he may open) into the list every member
// once shared, and puts a list of her own, naming it by its very device
// and inode, in the place of his: his next start removes nothing, and tells
// that list as not his alone.
TEST_F(SharedFolderStarts, ALineOfAnotherUserInTheListOfTemporariesRemovesNothing) {
  const fs::path budget = PrivateFile(kFirst, "budget.xlsx.tmpQ7w2Zk", "the budget\n");
  ASSERT_EQ(As(kFirst, 022, "14").status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(budget.c_str(), &st), 0);
  const fs::path shared = machine_ / "pending-temporaries.txt",
                 his = machine_ / ("pending-temporaries-" + std::to_string(kFirst) + ".txt");
  WriteAll(shared, budget.string() + "\n");
  WriteAll(his, std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + budget.string() + "\n");
  // The list every member wrote was the group's; the one in his list's
  // place is hers alone.
  for (const fs::path& list : {shared, his}) ASSERT_EQ(::chown(list.c_str(), kSecond, kGroup), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0660), 0);
  ASSERT_EQ(::chmod(his.c_str(), 0600), 0);
  const ShellRun run = As(kFirst, 022, "14");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(budget));
  EXPECT_EQ(ReadAll(budget), "the budget\n");
  EXPECT_FALSE(Has(run.output, "removed " + budget.string())) << run.output;
  EXPECT_TRUE(Has(run.output, "the list of this user's temporary files being written is not read: " + his.string() +
                                  " is user " + std::to_string(kSecond) + "'s, mode 0600, not this user's alone"))
      << run.output;
  const size_t told = run.output.find("the list of this user's");
  if (told != std::string::npos)
    std::printf("%s exists after the start: %s\n%s\n", budget.c_str(), fs::exists(budget) ? "yes" : "no",
                run.output.substr(told, run.output.find('\n', told) - told).c_str());
}

class SparseFiles : public QuovanRun {};

// A 2 GB sparse file (no disk used) at each file a start reads whole: the
// start ends, refusing it and naming it, without reading it; at the log,
// the log is moved aside whole, unread, and the run goes on.
TEST_F(SparseFiles, A2GBFileAtAFileReadWholeIsRefusedNamingIt) {
  const std::string list = "pending-temporaries-" + std::to_string(::geteuid()) + ".txt";
  const struct {
    const char* at;
    const char* words;  // after the path
  } rows[] = {
      {"registry.txt", " is larger than 16777216 bytes, more than a registry holds"},
      {"codepage.txt", " is larger than 4096 bytes"},
      {"clock.txt", " is larger than 4096 bytes"},
      {list.c_str(), " is larger than 1048576 bytes, more than a list of temporaries holds"},
      {"Log/kestrum.log", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at);
    fs::remove_all(machine_);
    ASSERT_EQ(Quovan("14").status, 0);
    const fs::path file = machine_ / row.at;
    fs::remove(file);
    WriteAll(file, "");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    fs::resize_file(file, std::uintmax_t{2} << 30);
    const ShellRun run = Quovan("14");
    if (row.words) {
      EXPECT_TRUE(Has(run.output, file.string() + row.words)) << run.output;
    } else {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(fs::file_size(file.string() + ".old"), std::uintmax_t{2} << 30) << "moved aside whole";
      EXPECT_LT(fs::file_size(file), std::uintmax_t{1} << 20) << "a new log";
    }
  }
}

}  // namespace
