// A machine folder the users of a group share, through the shell as two
// real users run it (setpriv, as root; elsewhere these tests are skipped,
// saying so): what one member's shell makes serves the other whatever
// either's umask; a link a member plants at the ledger or its journal is
// refused, never opened; an export put in place of another owner's file
// takes a new file's mode.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/group_members.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

// The approval of the demo's request 0000100004, which OPR002 entered: the
// profile's own user, OPR001, may make it, and the bank books it, on the
// demo's day (the bank expires a request left waiting past its day).
const char kApprove[] = " --bank-query NTGRTKST:NTGRTKSTX.REQNBR=0000100004,NTGRTKSTX.GRTFLG=Y";

// The members reach the test's folder, and only the group its own.
class GroupFolder : public GroupMembers {
 protected:
  GroupFolder() : GroupMembers(02770) {}
};

// A word for sh -c: in single quotes.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Mode(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "<none>";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
  return text;
}

// The first member prepares the folder, books and saves; the second, in
// her own runs after, books and saves with no chmod of anyone's: under
// umask 022, 002 and 077 alike. Every file and folder the shells made has
// the folder's group and the group's read and write.
TEST_F(GroupFolder, EveryMemberBooksAndSavesWhateverTheUmask) {
  for (const mode_t mask : {022, 002, 077}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    fs::remove_all(machine_);
    const ShellRun first = As(kFirst, mask, "6", kSaveTheBook);
    ASSERT_EQ(first.status, 0) << first.output;
    const ShellRun second = As(kSecond, mask, std::string(kApprove).substr(1) + " 6", kSaveTheBook);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(Has(second.output, "REQNBR=0000100004 ERRCOD=SUC0000 ERRTXT= REQSTS=FIN")) << second.output;
    EXPECT_TRUE(Has(second.output, Utf8(GBK("收方信息已保存。")))) << second.output;
    for (const char* told : {"Permission denied", "cannot be", "cannot write", "bank: the bank's ledger"})
      EXPECT_FALSE(Has(second.output, told)) << told << "\n" << second.output;
    // And the first again, after her.
    const ShellRun again = As(kFirst, mask, "6", kSaveTheBook);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_FALSE(Has(again.output, "Permission denied")) << again.output;

    for (const auto& entry : fs::recursive_directory_iterator(machine_)) {
      struct stat st {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
      const mode_t wanted = S_ISDIR(st.st_mode) ? S_IRWXG | S_ISGID : S_IRGRP | S_IWGRP;
      EXPECT_EQ(st.st_gid, kGroup) << entry.path();
      EXPECT_EQ(st.st_mode & wanted, wanted) << entry.path() << " " << Mode(entry.path());
    }
    EXPECT_EQ(Mode(machine_ / "registry.txt"), "0660") << "the registry: the group's, never the others'";
  }
}

// A file the second member may not read (one an earlier shell left as its
// owner's own) is told with its owner, its mode and the chmod that lets
// her in, not only "Permission denied".
TEST_F(GroupFolder, AFileAMemberMayNotReadIsToldWithItsOwnerModeAndMend) {
  ASSERT_EQ(As(kFirst, 022, "14").status, 0);
  ASSERT_EQ(::chmod((machine_ / "registry.txt").c_str(), 0600), 0);
  const ShellRun second = As(kSecond, 022, "14");
  EXPECT_NE(second.status, 0) << second.output;
  const std::string file = (machine_ / "registry.txt").string();
  // Told at the start, with every other file the group may not use.
  EXPECT_TRUE(Has(second.output, "may not use 1 file or folder of it")) << second.output;
  EXPECT_TRUE(Has(second.output, "\n  " + file + " (user " + std::to_string(kFirst) + "'s, mode 0600)\nuser " +
                                     std::to_string(kFirst) +
                                     " (or an administrator) gives the group its rights back, all at once, with:\n"
                                     "  chmod g+rwX '" + file + "'\n"))
      << second.output;
}

// A user outside the folder's group is told so, naming the group and who
// may add them; no advice hands the folder, or a file of it, to another
// group or opens its mode.
TEST_F(GroupFolder, AUserOutsideTheGroupIsToldSoAndGivenNoChgrpOrChmod) {
  ASSERT_EQ(As(kFirst, 022, "14").status, 0);
  ASSERT_EQ(::chmod(machine_.c_str(), 02770), 0);
  // The outsider reaches the machine folder's name, not into it.
  ASSERT_EQ(::chmod(group_.c_str(), 02775), 0);
  constexpr uid_t kOutsider = 65533;
  const ShellRun run = AsIn(machine_, kOutsider, 022, "14", "", kOutsider);
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "this user is not of its group " + std::to_string(kGroup) +
                                  ", whose members share it; an administrator adds user " +
                                  std::to_string(kOutsider) + " to the group"))
      << run.output;
  EXPECT_FALSE(Has(run.output, "chgrp")) << run.output;
  EXPECT_FALSE(Has(run.output, "chmod")) << run.output;
}

// A member copies the group's folder with "cp -r" under umask 022, which
// loses the group's write: the other member's first start tells every file
// and folder she may not use, with the one command that mends them all;
// once its owner has run it, her next run books and saves.
TEST_F(GroupFolder, AFolderCopiedWithoutItsModesIsToldWholeAtTheFirstStart) {
  ASSERT_EQ(As(kFirst, 022, "6", kSaveTheBook).status, 0);
  const fs::path copy = group_ / "copy";
  const auto as_first = [&](const std::string& command) { return AsMember(kFirst, 022, "sh -c " + command, group_); };
  ASSERT_EQ(as_first("'cp -r machine copy'").status, 0);
  // What the copy lost: the folders' and files' group write.
  std::vector<std::string> lost;
  std::vector<fs::path> all{copy};
  for (const auto& entry : fs::recursive_directory_iterator(copy)) all.push_back(entry.path());
  for (const fs::path& path : all) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    // A lock file is only locked: it needs no write.
    if ((S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) && !(st.st_mode & S_IWGRP) && path.extension() != ".lock")
      lost.push_back(path);
  }
  ASSERT_GT(lost.size(), 3u) << "cp -r kept the group's write";

  const ShellRun first = AsIn(copy, kSecond, 022, "6", kSaveTheBook);
  EXPECT_NE(first.status, 0) << first.output;
  EXPECT_TRUE(Has(first.output, "the machine folder " + copy.string() + " cannot be used: its group " +
                                    std::to_string(kGroup) + " may not use " + std::to_string(lost.size()) +
                                    " files and folders of it"))
      << first.output;
  for (const std::string& path : lost) EXPECT_TRUE(Has(first.output, "\n  " + path + " (")) << path;
  EXPECT_FALSE(Has(first.output, Utf8(GBK("收方信息已保存。")))) << first.output;
  // The one command, run by the copy's owner, mends them all.
  const size_t at = first.output.find("\n  chmod g+rwX ");
  ASSERT_NE(at, std::string::npos) << first.output;
  const std::string command = first.output.substr(at + 3, first.output.find('\n', at + 3) - at - 3);
  ASSERT_EQ(as_first(Quoted(command)).status, 0) << command;

  const ShellRun second = AsIn(copy, kSecond, 022, "6", kSaveTheBook);
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(Has(second.output, Utf8(GBK("收方信息已保存。")))) << second.output;
  EXPECT_FALSE(Has(second.output, "cannot be")) << second.output;
}

// A member plants a link at the ledger's name, or at its write-ahead
// journal's, in the bank's folder the group may write: the other's next
// run refuses to open the ledger through it, naming the link; what needs
// no bank still runs, and nothing is made, or changed, where the link
// points.
TEST_F(GroupFolder, ALinkPlantedAtTheLedgerOrItsJournalIsRefused) {
  const struct {
    const char* name;
    const char* at;      // the name in the bank's folder
    bool target_there;   // the member's own file at the link's target
  } rows[] = {
      {"the ledger, to a name that is not there", "ledger.sqlite", false},
      {"the ledger, to the planting member's file", "ledger.sqlite", true},
      {"the write-ahead journal", "ledger.sqlite-wal", false},
  };
  const fs::path home = top_ / "home-of-the-second";
  fs::create_directories(home);
  ASSERT_EQ(::chown(home.c_str(), kSecond, kSecond), 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(machine_);
    ASSERT_EQ(As(kFirst, 022, "14").status, 0);
    const fs::path bank = machine_ / "bank", link = bank / row.at, target = home / "where-it-points";
    fs::remove(target);
    if (row.target_there) {
      WriteAll(target, "the member's own\n");
      ASSERT_EQ(::chown(target.c_str(), kSecond, kSecond), 0);
    }
    if (std::string(row.at) == "ledger.sqlite") fs::remove(link);
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), kSecond, kGroup), 0);

    const ShellRun run = As(kFirst, 022, std::string(kApprove).substr(1) + " 14");
    // What needs no bank still runs; the query the bank could not answer
    // gives the run its status.
    EXPECT_EQ(run.status, 9) << run.output;
    EXPECT_TRUE(Has(run.output, "bank: the bank's ledger " + (bank / "ledger.sqlite").string() +
                                    " cannot be opened: " + link.string() + " is a symbolic link to " +
                                    target.string() + ", in the bank's folder " + bank.string() +
                                    ", which other users may write"))
        << run.output;
    EXPECT_TRUE(Has(run.output, "CallFunc(\"14\")")) << run.output;
    EXPECT_FALSE(Has(run.output, "ERRCOD=SUC0000")) << run.output;
    EXPECT_TRUE(fs::is_symlink(link));
    if (row.target_there)
      EXPECT_EQ(ReadAll(target), "the member's own\n");
    else
      EXPECT_FALSE(fs::exists(target)) << "made where the link points";
  }
}

// An export put in place of a file another owner left at its name, open
// to everyone (0666), in a folder others may write: the payee list is this
// user's, with a new file's mode under her umask (077: 0600), never the
// planted file's; in a folder a group shares, with the group's read and
// write.
TEST_F(GroupFolder, AnExportInPlaceOfAnotherOwnersFileTakesANewFilesMode) {
  const struct {
    const char* name;
    mode_t folder;
    gid_t group;
    const char* mode;
  } rows[] = {
      {"a folder everyone may write", 0777, 0, "0600"},
      {"a folder the group shares", 02770, kGroup, "0660"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(machine_);
    const fs::path shared = top_ / ("exports-" + std::to_string(&row - rows));
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, row.group), 0);
    ASSERT_EQ(::chmod(shared.c_str(), row.folder), 0);
    const fs::path file = shared / "payees.txt";
    WriteAll(file, "planted\n");
    ASSERT_EQ(::chown(file.c_str(), kSecond, kSecond), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);

    const ShellRun run =
        As(kFirst, 077, "6",
           "window TReceiveInfoEditFrm\n  advance 50\n  click btnSaveAs\n  click btnExit\nend\nfile " + file.string() +
               " 2\nbox ok\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has(run.output, Utf8(GBK("收方信息已导出。")))) << run.output;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kFirst);
    EXPECT_EQ(Mode(file), row.mode);
    EXPECT_EQ(st.st_gid, row.group ? kGroup : kFirst);
    EXPECT_EQ(ReadAll(file).rfind(PayeeFileTitles(), 0), 0u);
  }
}


// Every file below `folder`, by its path, with a digest of its bytes (and
// its mode): what a run made or changed there shows.
std::map<std::string, std::string> Digests(const fs::path& folder) {
  std::map<std::string, std::string> digests;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = ReadAll(entry.path());
    digests[entry.path().string()] = std::to_string(std::hash<std::string>{}(bytes)) + " " + Mode(entry.path());
  }
  return digests;
}

// A member's own machine folder (0700, of his own), where he saved his
// book, has a ledger, a backup and a log; the other member replaces a
// folder of the group's machine folder by a link to it, or (with no store)
// the backup by a link to his. His next run on the group's folder is
// refused, naming the link and where it points, and nothing of his own
// folder is read into the group's or changed.
TEST_F(GroupFolder, ALinkAtAFolderOrAtTheBackupReachesNoMembersOwnFolder) {
  const fs::path home = top_ / "home-of-the-first", own = home / "kestrum";
  fs::create_directories(home);
  ASSERT_EQ(::chown(home.c_str(), kFirst, kFirst), 0);
  ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
  const ShellRun mine = AsIn(own, kFirst, 077, "6", kSaveTheBook);
  ASSERT_EQ(mine.status, 0) << mine.output;
  ASSERT_TRUE(fs::exists(own / "SysData" / "info-bak.einf"));
  const std::map<std::string, std::string> before = Digests(own);
  const struct {
    const char* at;  // in the group's machine folder
    bool without_store;
  } rows[] = {{"Data", false}, {"SysData", false}, {"bank", false}, {"Prop", false},
              {"SysData/info-bak.einf", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at);
    fs::remove_all(machine_);
    ASSERT_EQ(As(kFirst, 022, "6", kSaveTheBook).status, 0);
    const fs::path link = machine_ / row.at, to = own / row.at;
    fs::remove_all(link);
    if (row.without_store) fs::remove(machine_ / "Data" / "localinfo.dat");
    fs::create_symlink(to, link);
    ASSERT_EQ(::lchown(link.c_str(), kSecond, kGroup), 0);

    const ShellRun run = As(kFirst, 022, "6", kSaveTheBook);
    EXPECT_TRUE(Has(run.output, link.string() + " is a symbolic link to " + to.string() + ", in the folder " +
                                    link.parent_path().string() + ", which other users may write"))
        << run.output;
    EXPECT_FALSE(Has(run.output, Utf8(GBK("收方信息已保存。")))) << run.output;
    if (!row.without_store) {
      EXPECT_NE(run.status, 0) << run.output;
    }
    EXPECT_EQ(Digests(own), before) << "the member's own folder changed";
    const size_t told = run.output.find(link.string() + " is a symbolic link");
    const size_t from = told == std::string::npos ? 0 : run.output.rfind('\n', told) + 1;
    std::printf("%s: status %d, the member's %zu files unchanged: %s\n", row.at, run.status, before.size(),
                run.output.substr(from, run.output.find('\n', told) - from).c_str());
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

// Another member swaps the ledger's name and a link to a member's own
// ledger, again and again, while that member books transfers on the
// group's folder: whatever each run is told, no booking goes to his own
// ledger, and every booking told done is in the group's.
TEST_F(GroupFolder, ALedgerSwappedForALinkMeanwhileBooksNothingOutsideTheGroupsLedger) {
  const fs::path home = top_ / "home-of-the-first", own = home / "kestrum";
  fs::create_directories(home);
  ASSERT_EQ(::chown(home.c_str(), kFirst, kFirst), 0);
  ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
  ASSERT_EQ(AsIn(own, kFirst, 077, "--bank-query NTKSTTRS").status, 0);
  ASSERT_TRUE(fs::exists(own / "bank" / "ledger.sqlite"));
  ASSERT_EQ(As(kFirst, 022, "--bank-query NTKSTTRS").status, 0);
  const fs::path ledger = machine_ / "bank" / "ledger.sqlite", swap = machine_ / "bank" / "swap";
  fs::create_symlink(own / "bank" / "ledger.sqlite", swap);

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      if (::renameat2(AT_FDCWD, ledger.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
      std::this_thread::yield();
    }
  });
  constexpr int kRuns = 16;
  int told_done = 0, refused = 0;
  std::vector<std::string> done;
  for (int n = 0; n < kRuns; ++n) {
    const std::string reference = "SWAP-" + std::to_string(n);
    const ShellRun run = As(kFirst, 022,
                            "--bank-query NTKSTOPR:NTOPRMODX.BUSMOD=00001,NTOPRKSTX.ACCNBR=812345678901,"
                            "NTOPRKSTX.APPAMT=10.00,NTOPRKSTX.EPTDAT=20991231,NTOPRKSTX.EPTTIM=100000,"
                            "NTOPRKSTX.YURREF=" +
                                reference);
    if (Has(run.output, "ERRCOD=SUC0000")) {
      ++told_done;
      done.push_back(reference);
    } else {
      ++refused;
    }
  }
  stop = true;
  swapper.join();
  if (fs::is_symlink(ledger)) {
    ASSERT_EQ(::renameat2(AT_FDCWD, ledger.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE), 0);
  }
  std::printf("ledger swapped %ld times over %d runs: %d told done, %d refused\n", swaps.load(), kRuns, told_done,
              refused);
  const ShellRun groups = As(kFirst, 022, "--bank-query NTKSTTRS");
  const ShellRun owns = AsIn(own, kFirst, 077, "--bank-query NTKSTTRS");
  ASSERT_EQ(owns.status, 0) << owns.output;
  EXPECT_FALSE(Has(owns.output, "YURREF=SWAP-")) << owns.output;
  for (const std::string& reference : done) EXPECT_TRUE(Has(groups.output, "YURREF=" + reference + " ")) << reference;
  EXPECT_GT(swaps.load(), 0);
}


class MachineFifo : public QuovanRun {};

// A named pipe another user put at the registry's, the log's or the
// ledger's name holds no shell waiting for a writer or a reader: each is
// refused, naming it, and the run ends (the test waits for the shell's end,
// which a pipe waited on would never bring).
TEST_F(MachineFifo, ANamedPipeAtAFilesNameIsRefusedNamingIt) {
  const struct {
    const char* at;
    const char* told;  // before the path
  } rows[] = {
      {"registry.txt", ""},
      {"Log/kestrum.log", "log: the module's log "},
      {"bank/ledger.sqlite", "bank: the bank's ledger "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at);
    fs::remove_all(machine_);
    ASSERT_EQ(Quovan("--bank-query NTKSTTRS").status, 0);
    const fs::path fifo = machine_ / row.at;
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const ShellRun run = Quovan("--bank-query NTKSTTRS");
    EXPECT_TRUE(Has(run.output, row.told + fifo.string())) << run.output;
    EXPECT_TRUE(Has(run.output, "it is a named pipe (FIFO), not a plain file")) << run.output;
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
}


class KeptCopies : public QuovanRun {};

// Thirty resets that each take away a booking, and thirty starts whose
// save sets a backup that does not read aside: the newest ten ledgers and
// the newest ten backups kept aside stay, none with a mode wider than the
// file it copies, and the closing line of a reset names what it removed.
TEST_F(KeptCopies, ThirtyResetsAndThirtyBackupsSetAsideLeaveTenOfEach) {
  const fs::path bank = machine_ / "bank", sysdata = machine_ / "SysData";
  ASSERT_EQ(Quovan("--bank-query NTKSTTRS").status, 0);
  ASSERT_EQ(::chmod((bank / "ledger.sqlite").c_str(), 0600), 0);
  std::string last;
  for (int n = 0; n < 31; ++n) {
    const ShellRun run = Quovan(std::string(n ? "--reset-bank " : "") +
                                "--bank-query NTKSTOPR:NTOPRMODX.BUSMOD=00001,NTOPRKSTX.ACCNBR=812345678901,"
                                "NTOPRKSTX.APPAMT=10.00,NTOPRKSTX.EPTDAT=20991231,NTOPRKSTX.EPTTIM=100000,"
                                "NTOPRKSTX.YURREF=KEPT-" +
                                std::to_string(n));
    ASSERT_EQ(run.status, 0) << run.output;
    last = run.output;
  }
  EXPECT_TRUE(Has(last, "(only the newest 10 copies are kept; removed: " + (bank / "ledger-before-reset-").string()))
      << last;
  WriteAll(root_ / "save.txt", kSaveTheBook);
  for (int n = 0; n < 30; ++n) {
    fs::remove(machine_ / "Data" / "localinfo.dat");
    WriteAll(sysdata / "info-bak.einf", "not a backup\n");
    ASSERT_EQ(::chmod((sysdata / "info-bak.einf").c_str(), 0600), 0);
    const ShellRun run = Quovan("--script '" + (root_ / "save.txt").string() + "' 6");
    ASSERT_EQ(run.status, 0) << run.output;
  }
  const auto kept = [](const fs::path& folder, const std::string& start) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind(start, 0) == 0) files.push_back(entry.path());
    return files;
  };
  const std::vector<fs::path> ledgers = kept(bank, "ledger-before-reset-"), backups = kept(sysdata, "info-bak-kept-");
  EXPECT_EQ(ledgers.size(), 10u);
  EXPECT_EQ(backups.size(), 10u);
  std::printf("kept: %zu ledgers, %zu backups\n", ledgers.size(), backups.size());
  for (const fs::path& file : ledgers) {
    EXPECT_EQ(Mode(file), "0600") << file;
    std::printf("  %s %s\n", Mode(file).c_str(), file.filename().c_str());
  }
  for (const fs::path& file : backups) {
    EXPECT_EQ(Mode(file), "0600") << file;
    std::printf("  %s %s\n", Mode(file).c_str(), file.filename().c_str());
  }
}

}  // namespace
