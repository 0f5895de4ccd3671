// What a start meets in the machine folder that it did not make itself (a
// first run killed half-way, a link another user put there, a disk full or
// read-only, a path too long for the ledger): each told by its real cause,
// and the owner never locked out for good.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

// A run of the shell in a mount namespace of its own, where `mount` (a
// command line) first mounts what the run needs; nobody else sees it, and
// it goes with the run.
std::string InOwnMountNamespace(const std::string& script) {
  const std::string unshare = ::geteuid() == 0 ? "unshare --mount --propagation private"
                                               : "unshare --map-root-user --mount --propagation private";
  return unshare + " sh -c '" + script + "'";
}

// Whether this machine lets a test mount a tmpfs in a namespace of its own
// (a container may not): where it does not, the rows that need one are left
// out, and said so.
bool CanMountATmpfs() {
  static const bool can =
      std::system((InOwnMountNamespace("mount -t tmpfs -o size=1m tmpfs /mnt") + " >/dev/null 2>&1").c_str()) == 0;
  return can;
}

TEST_F(QuovanRun, ACodePageAFirstRunLeftEmptyDoesNotLockTheOwnerOut) {
  fs::create_directories(machine_);
  WriteAll(machine_ / "codepage.txt", "");
  const ShellRun run = Quovan("14");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "the machine folder's code page " + (machine_ / "codepage.txt").string() +
                                  " was left without its line by a first run that was stopped before it wrote it: the "
                                  "folder is prepared again\n"))
      << run.output;
  EXPECT_EQ(ReadAll(machine_ / "codepage.txt"), "936\n");
  EXPECT_EQ(Quovan("14").status, 0) << "and every start after it";
}

// A used Big5 folder whose code page file is found empty (a copy cut short,
// a crash of its file system) is refused, naming the file, the texts it
// holds and how to write it: never finished with this run's code page,
// which would show its payees misread. Its book is as it was, and reads
// again once the file is written by hand.
TEST_F(QuovanRun, AUsedFolderWhoseCodePageIsEmptiedIsRefusedNeverGuessed) {
  const std::string save = "window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n";
  ASSERT_EQ(QuovanScript(save, "--charset 950 6").status, 0);
  const fs::path book = machine_ / "Data" / "localinfo.dat", backup = machine_ / "SysData" / "info-bak.einf";
  const std::string saved = ReadAll(book), backed = ReadAll(backup), registry = ReadAll(machine_ / "registry.txt");
  ASSERT_FALSE(backed.empty());
  WriteAll(machine_ / "codepage.txt", "");
  const ShellRun run = QuovanScript(kReadPayeeBook, "6");
  EXPECT_NE(run.status, 0) << run.output;
  const std::string file = (machine_ / "codepage.txt").string();
  EXPECT_TRUE(Has(run.output, file + " (the code page of the machine folder's texts) is empty, and the folder holds "
                                     "texts in that code page (the registry's values, " +
                                  (machine_ / "registry.txt").string() + ", " + book.string() + " and " +
                                  backup.string() + "): which it is is never guessed"))
      << run.output;
  EXPECT_TRUE(Has(run.output, "950 for one prepared with --charset 950 (Big5) (printf '950\\n' > '" + file + "')"))
      << run.output;
  EXPECT_FALSE(Has(run.output, "prepared again")) << run.output;
  EXPECT_EQ(ReadAll(machine_ / "codepage.txt"), "");
  EXPECT_EQ(ReadAll(book), saved);
  EXPECT_EQ(ReadAll(backup), backed);
  EXPECT_EQ(ReadAll(machine_ / "registry.txt"), registry);

  WriteAll(machine_ / "codepage.txt", "950\n");
  const ShellRun mended = QuovanScript(kReadPayeeBook, "--charset 950 6");
  EXPECT_EQ(mended.status, 0) << mended.output;
  EXPECT_TRUE(Has(ReadOf(mended.output, "lvRecvInfo"), Utf8Of(950, BIG5("陳大文")))) << mended.output;
}

// A link another user of the folder put at the log's name is refused,
// named; the file it points at (the owner's, mode 600) is not added to,
// and one it names that is not there is not made.
TEST_F(QuovanRun, ALinkPlantedAtTheLogIsRefusedNamingIt) {
  ASSERT_EQ(Quovan("14").status, 0);
  const fs::path log = machine_ / "Log" / "kestrum.log";
  fs::permissions(machine_ / "Log", static_cast<fs::perms>(0777));
  const fs::path owners = root_ / "owners-secret.txt";
  WriteAll(owners, "the owner's own\n");
  fs::permissions(owners, static_cast<fs::perms>(0600));
  for (const fs::path& target : {owners, root_ / "made-by-the-link.txt"}) {
    SCOPED_TRACE(target.string());
    fs::remove(log);
    fs::create_symlink(target, log);
    const ShellRun run = Quovan("14");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has(run.output, "log: the module's log " + log.string() + " cannot be written (" + log.string() +
                                    " is a symbolic link to " + target.string() + ", in the folder " +
                                    log.parent_path().string() +
                                    ", which other users may write: nothing there is reached through a link, which "
                                    "another user may have put in the place of a folder or a file; remove the link, "
                                    "and see who put it there): this run logs nothing\n"))
        << run.output;
    EXPECT_TRUE(fs::is_symlink(log));
  }
  EXPECT_EQ(ReadAll(owners), "the owner's own\n");
  EXPECT_FALSE(fs::exists(root_ / "made-by-the-link.txt"));
}

// A machine registry cut in the middle of a line (a copy cut short, a
// disk's fault) is refused by its last line, naming the registry, and left
// as it is: a cut password is never taken, nor written back.
TEST_F(QuovanRun, AMachineRegistryCutShortIsRefusedNamingIt) {
  ASSERT_EQ(Quovan("14").status, 0);
  const fs::path registry = machine_ / "registry.txt";
  const std::string whole = ReadAll(registry);
  const size_t value = whole.find("value LocalInfoPassword 1 ");
  ASSERT_NE(value, std::string::npos) << whole;
  // The rest of the file goes with the cut: the password's line is the last.
  const std::string cut = whole.substr(0, value + std::string("value LocalInfoPassword 1 ").size() + 2);
  WriteAll(registry, cut);
  const size_t line = static_cast<size_t>(std::count(cut.begin(), cut.end(), '\n')) + 1;

  const ShellRun run = Quovan("6");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_TRUE(Has(run.output, "quovan: the registry file " + registry.string() + " cannot be read (line " +
                                  std::to_string(line) +
                                  ": the last line needs its line end (it may have been cut off, or an editor left it "
                                  "out): check that the line is whole and end it); it is left as it is\n"))
      << run.output;
  EXPECT_FALSE(Has(run.output, "InitModule")) << run.output;
  EXPECT_EQ(ReadAll(registry), cut);
}

// A first run whose disk fills up while it makes the bank's ledger is told
// the disk is full, in the bank's words, whatever step of the making met
// it: what needs no bank still runs, and the next run on a disk with room
// makes the ledger.
TEST_F(QuovanRun, AFirstRunOnAFullDiskIsToldTheDiskIsFull) {
  if (!CanMountATmpfs()) {
    std::cout << "left out, this machine mounts no file system for a test: a disk full\n";
    return;
  }
  const fs::path ledger = machine_ / "bank" / "ledger.sqlite";
  const std::string quovan = "\"" + std::string(QUOVAN_PATH) + "\" --machine \"" + machine_.string() + "\" 14";
  int full = 0;
  // Disks that fill up at each step of the making: the tables, the rows,
  // the indexes, the journal files of the first read.
  for (int kilobytes = 16; kilobytes <= 256; kilobytes += 16) {
    SCOPED_TRACE(std::to_string(kilobytes) + " KB");
    fs::remove_all(machine_);
    fs::create_directories(machine_ / "bank");
    const ShellRun run = RunCommand(
        "cd '" + root_.string() + "' && " +
            InOwnMountNamespace("mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs \"" +
                                (machine_ / "bank").string() + "\" && exec " + quovan) +
            " >output.txt 2>&1",
        root_ / "output.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has(run.output, "[shell] open https://")) << run.output;
    EXPECT_FALSE(Has(run.output, "disk I/O error") || Has(run.output, "database or disk is full")) << run.output;
    if (Has(run.output, "bank: the disk that holds the bank's ledger " + ledger.string() +
                            " is full (no space left on device): free some space on it, then start again; what needs "
                            "no bank still runs\n"))
      ++full;
  }
  EXPECT_GT(full, 0) << "no disk was small enough to fill up";
}

TEST_F(QuovanRun, AStartFailureIsToldByItsRealCause) {
  // A machine folder that is a link to nothing.
  fs::create_symlink(root_ / "gone", machine_);
  ShellRun run = Quovan("14");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_TRUE(Has(run.output, "quovan: cannot create the machine folder " + machine_.string() +
                                  ": it is a symbolic link to " + (root_ / "gone").string() +
                                  ", which is not there: make that folder, or remove the link\n"))
      << run.output;
  fs::remove(machine_);

  // A machine folder whose ledger's path SQLite would not open: what needs
  // no bank still runs.
  fs::path deep = root_;
  while (deep.string().size() < 520) deep /= std::string(100, 'd');
  run = Quovan("--machine '" + deep.string() + "' 14");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "bank: the path of the bank's ledger " + (deep / "bank" / "ledger.sqlite").string() +
                                  " is " + std::to_string((deep / "bank" / "ledger.sqlite").string().size()) +
                                  " bytes long, and the ledger's database library opens none longer than 504 (512 "
                                  "with its journal's name): give a --machine folder with a shorter path; what needs "
                                  "no bank still runs\n"))
      << run.output;
  EXPECT_TRUE(Has(run.output, "[shell] open https://")) << run.output;

  if (!CanMountATmpfs()) {
    std::cout << "left out, this machine mounts no file system for a test: a disk full, a read-only file system\n";
    return;
  }
  const std::string quovan = "\"" + std::string(QUOVAN_PATH) + "\" --machine \"" + machine_.string() + "\" 14";
  // A disk filled up after the first run, by `fill` (a path): the next
  // run's output.
  const auto on_a_full_disk = [&](const fs::path& mounted, const fs::path& fill) {
    fs::create_directories(mounted);
    return RunCommand("cd '" + root_.string() + "' && " +
                          InOwnMountNamespace("mount -t tmpfs -o size=8m tmpfs \"" + mounted.string() + "\" && " +
                                              quovan + " >/dev/null 2>&1 && (dd if=/dev/zero of=\"" + fill.string() +
                                              "\" bs=64k >/dev/null 2>&1; exec " + quovan + ")") +
                          " >output.txt 2>&1",
                      root_ / "output.txt");
  };
  // The bank's folder on a disk that is full: the bank says so, and what
  // needs no bank still runs.
  run = on_a_full_disk(machine_ / "bank", machine_ / "bank" / "fill");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "bank: the disk that holds the bank's ledger " +
                                  (machine_ / "bank" / "ledger.sqlite").string() +
                                  " is full (no space left on device): free some space on it, then start again; what "
                                  "needs no bank still runs\n"))
      << run.output;
  EXPECT_TRUE(Has(run.output, "[shell] open https://")) << run.output;
  EXPECT_FALSE(Has(run.output, "disk I/O error")) << run.output;
  // The whole machine folder full: the start stops at the first file it
  // must write, naming it and the disk full.
  run = on_a_full_disk(machine_, machine_ / "fill");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_TRUE(Has(run.output, "quovan: cannot write property file " + (machine_ / "Prop" / "flddef.ini").string() +
                                  ": No space left on device\n"))
      << run.output;
  EXPECT_FALSE(Has(run.output, "disk I/O error")) << run.output;
  // A read-only file system, which the user (its owner) could not mend by
  // any right to the folder.
  run = RunCommand("cd '" + root_.string() + "' && " +
                       InOwnMountNamespace("mount -t tmpfs -o size=8m tmpfs \"" + machine_.string() + "\" && " +
                                           quovan + " >/dev/null 2>&1 && mount -o remount,ro \"" + machine_.string() +
                                           "\" && exec " + quovan) +
                       " >output.txt 2>&1",
                   root_ / "output.txt");
  EXPECT_TRUE(Has(run.output, "bank: the bank's folder " + (machine_ / "bank").string() +
                                  " is on a read-only file system, where its ledger " +
                                  (machine_ / "bank" / "ledger.sqlite").string() + " keeps its journal files"))
      << run.output;
  EXPECT_FALSE(Has(run.output, "let this user write")) << run.output;
  EXPECT_TRUE(Has(run.output, "quovan: cannot write property file " + (machine_ / "Prop" / "flddef.ini").string() +
                                  ": Read-only file system\n"))
      << run.output;
}

}  // namespace
