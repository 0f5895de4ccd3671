// Command 6, the payee book, through the shell.
#include <fcntl.h>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/chinese_literal.h"
#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

std::string U(const char* utf8) { return utf8; }

// Payees of each bank type added (the mainland picker asks for the
// branches, the local one for the RTGS banks), one amended in its agent
// bank only, one deleted, the list printed and saved: the next start-up
// shows the same book.
TEST_F(QuovanRun, TheBookKeepsWhatCommandSixDidAcrossStartUps) {
  const std::string hsbc_usd = "THE HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED, " + U("美元");
  WriteAll(root_ / "edit.txt",
           "window TReceiveInfoEditFrm\n"
           "  advance 50\n"
           "  click btnAdd\n"
           "  click btAutoMake\n"
           "  type edReceiveAccount 024-111-222\n"
           "  type redReceiverNameAddr WONG KA MING\n"
           "  choose cbxRecBank " +
               hsbc_usd +
               "\n"
               "  click btnOK\n"
               "  click btnAdd\n"
               "  type CrtSqnEd M000000001\n"
               "  type edReceiveAccount 1080123\n"
               "  type redReceiverNameAddr GUANGZHOU TRADING\n"
               "  choose cbxNameType " +
               U("本行内地分行") +
               "\n"
               "  choose cbxBankBranch " +
               U("广州分行") +
               "\n"
               "  click btnOK\n" +
               AddPayeeOfAnotherBank("O000000001", "GB29NWBK60161331926819", "ISLAND PARTS LTD", "BANK OF X, LONDON") +
               "  select lvRecvInfo 5\n"
               "  click btnAmend\n"
               "  type redCopreBankNameAddr CITIBANK NEW YORK\n"
               "  click btnOK\n"
               "  select lvRecvInfo 0\n"
               "  click btnDelete\n"
               "  click btnPrintCurrent\n"
               "  click btnSave\n"
               "  read lvRecvInfo\n"
               "  click btnExit\n"
               "end\n");
  ShellRun first = Quovan("--reset-bank --script '" + (root_ / "edit.txt").string() + "' 6");
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(Count(first.output, "bank: NTRTGLST"), 1u) << first.output;
  EXPECT_EQ(Count(first.output, "bank: NTDPTNBR"), 1u) << first.output;
  const std::string book = ReadOf(first.output, "lvRecvInfo");
  for (const std::string& row :
       {"ZRK0000006|024-111-222|WONG KA MING|" + hsbc_usd + "||" + U("香港本地银行") + "|",
        "M000000001|1080123|GUANGZHOU TRADING|" + U("广州分行") + "||" + U("本行内地分行") + "|",
        "O000000001|GB29NWBK60161331926819|ISLAND PARTS LTD|BANK OF X, LONDON||" + U("其他银行") + "|",
        "40212 DUESSELDORF|CITIBANK NEW YORK|" + U("其他银行") + "|"})
    EXPECT_TRUE(ShowsLine(book, row)) << row << "\n" << book;
  EXPECT_FALSE(Has(book, "ZRK0000001")) << "deleted";
  EXPECT_TRUE(ShowsLine(first.output, "[print] preview, template \"VIDOZE_RECVINFO\", 9 rows")) << first.output;
  EXPECT_TRUE(ShowsLine(first.output,
                        "AGNNDR= ;BNKNDR=BANK OF X, LONDON ;CRTACC=GB29NWBK60161331926819 ;CRTNDR=ISLAND "
                        "PARTS LTD ;CRTSQN=O000000001 ;C_BNKTYP=" +
                            U("其他银行")))
      << first.output;
  EXPECT_TRUE(Has(first.output, U("收方信息已保存。")));
  EXPECT_FALSE(Has(first.output, "window script:")) << first.output;

  ShellRun second = QuovanScript(kReadPayeeBook, "6");
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(Has(second.output, "local information: read from ")) << second.output;
  EXPECT_EQ(ReadOf(second.output, "lvRecvInfo"), book);
}

// A bank type without a picker, a save that fails, and a local information
// file that cannot be read: each is told, and nothing is lost.
TEST_F(QuovanRun, RefusalsOfThePayeeBookAreToldAndLoseNothing) {
  const fs::path profile = CopyOfDemoProfile();
  // An empty password for the local information file: every save fails.
  ReplaceLine(profile / "registry.txt", "LocalInfoPassword", "LocalInfoPassword =");
  const fs::path tables = profile / "kv" / "tables" / "SYS.PROP.SYSPARAM.ini";
  ReplaceLine(tables, "2=" + U("其他银行"), "2=" + U("其他银行") + "\n3=" + U("境外银行"));
  ShellRun run = QuovanScript(
      "window TReceiveInfoEditFrm\n"
      "  advance 50\n"
      "  click btnAdd\n"
      "  type CrtSqnEd X1\n"
      "  type edReceiveAccount 1\n"
      "  type redReceiverNameAddr NOBODY\n"
      "  choose cbxNameType " +
          U("境外银行") +
          "\n"
          "  click btnOK\n"
          "  click btnCancel\n"
          "  select lvRecvInfo 6\n"
          "  click btnDelete\n"
          "  answer yes\n"
          "  close\n"
          "  read lvRecvInfo\n"
          "  answer no\n"
          "  close\n"
          "end\n",
      "--profile '" + profile.string() + "' 6");
  EXPECT_EQ(run.status, 8) << run.output;  // a save refused: the book not written
  EXPECT_TRUE(Has(run.output,
                  "balloon at ReceiveInfoEditFrm.cbxNameType: " + U("该收款行类型没有收款行可选，请选择收款行类型。")))
      << run.output;
  EXPECT_EQ(Count(run.output, U("收方信息已修改，是否保存？")), 2u) << run.output;
  EXPECT_TRUE(ShowsLine(run.output, "[error box]")) << run.output;
  EXPECT_TRUE(Has(run.output, "LocalInfoPassword")) << "the reason of the failed save";
  EXPECT_TRUE(Has(ReadOf(run.output, "lvRecvInfo"), "ZRK0000007")) << "the editor stayed open";
  EXPECT_FALSE(Has(ReadOf(run.output, "lvRecvInfo"), "ZRK0000008"));
  EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
  EXPECT_FALSE(fs::exists(machine_ / "Data" / "localinfo.dat"));
  // A save that reached no file wrote no backup either.
  const fs::path backup = machine_ / "SysData" / "info-bak.einf";
  EXPECT_FALSE(fs::exists(backup));

  // A damaged local information file: the shell names it and starts nothing.
  WriteAll(machine_ / "Data" / "localinfo.dat", "not the finance library's file");
  ShellRun damaged = Quovan("6");
  EXPECT_EQ(damaged.status, 2) << damaged.output;
  EXPECT_TRUE(Has(damaged.output, (machine_ / "Data" / "localinfo.dat").string() + " cannot be read"))
      << damaged.output;
  EXPECT_FALSE(Has(damaged.output, "InitModule")) << damaged.output;
  EXPECT_TRUE(Has(damaged.output, "there is no backup of it (" + backup.string() + "): move the file away"))
      << damaged.output;
}

// A save in the editor that does not reach the store file (its folder
// replaced by a file while the editor is open) is told, and leaves the
// backup as it was: a store damaged later and restored from the backup
// gives back the payees the user deleted and dropped.
TEST_F(QuovanRun, ASaveThatDoesNotReachTheStoreLeavesItsBackupAsItWas) {
  ASSERT_EQ(QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n", "6").status,
            0);
  const fs::path data = machine_ / "Data";
  const fs::path backup = machine_ / "SysData" / "info-bak.einf";
  const std::string backedUp = ReadAll(backup);
  ASSERT_FALSE(backedUp.empty());

  LiveShell a(machine_, "6", root_);
  a.Send("advance 50\nselect lvRecvInfo 0,1,2\nclick btnDelete\nread lvRecvInfo\n");
  ASSERT_TRUE(a.WaitFor("TReceiveInfoEditFrm> ", 5));
  fs::rename(data, root_ / "Data.kept");
  WriteAll(data, "a file where the folder was");
  a.Send("answer ok\nclick btnSave\nanswer no\nclose\n");
  const ShellRun run = a.Finish();
  EXPECT_EQ(run.status, 8) << run.output;  // a save refused: the book not written
  EXPECT_EQ(Count(run.output, "[error box]"), 1u) << "closed answering No: " << run.output;
  EXPECT_TRUE(ShowsLine(run.output, "[error box]")) << run.output;
  EXPECT_TRUE(Has(run.output, U("收方信息未保存，本窗口的修改仍保留。文件 ") + (data / "localinfo.dat").string() +
                                  U(" 无法写入：其所在文件夹不存在或不是文件夹。该文件及其备份均保持原样。")))
      << run.output;
  EXPECT_FALSE(Has(run.output, U("收方信息已保存。"))) << run.output;
  EXPECT_EQ(ReadAll(backup), backedUp) << "the backup as it was";

  fs::remove(data);
  fs::rename(root_ / "Data.kept", data);
  WriteAll(data / "localinfo.dat", "damaged later");
  ShellRun restored = QuovanScript(kReadPayeeBook, "--restore-local-info 6");
  EXPECT_EQ(restored.status, 0) << restored.output;
  EXPECT_EQ(Count(ReadOf(restored.output, "lvRecvInfo"), "ZRK"), 7u) << "the payees deleted and dropped\n"
                                                                       << restored.output;
}

// Shell A has the editor open; shell B saves a payee; the store file is
// removed; A adds a payee and saves. A's save is refused (it would have
// written a book without B's payee, and its backup too), nothing is
// written, and A is told how to restore the store; the backup then gives
// B's payee back.
TEST_F(QuovanRun, AStoreRemovedUnderAnOpenEditorIsNotTakenForNobodysSave) {
  ASSERT_EQ(QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n", "6").status,
            0);
  const fs::path store = machine_ / "Data" / "localinfo.dat";
  const fs::path backup = machine_ / "SysData" / "info-bak.einf";
  LiveShell a(machine_, "6", root_);
  a.Send("advance 50\n");
  ASSERT_TRUE(a.WaitFor("TReceiveInfoEditFrm> ", 2));

  const ShellRun b = QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n" +
                                      AddPayeeOfAnotherBank("B000000002", "ACB2", "SHELL B", "BANK OF B") +
                                      "  click btnSave\n  click btnExit\nend\n",
                                  "6");
  ASSERT_EQ(b.status, 0) << b.output;
  ASSERT_TRUE(Has(b.output, U("收方信息已保存。"))) << b.output;
  const std::string backedUp = ReadAll(backup);
  fs::remove(store);

  std::string steps = AddPayeeOfAnotherBank("B000000003", "ACB3", "SHELL A", "BANK OF A");
  for (size_t at; (at = steps.find("  ")) != std::string::npos;) steps.erase(at, 2);
  a.Send(steps + "answer ok\nclick btnSave\nanswer no\nclose\n");
  const ShellRun run = a.Finish();
  EXPECT_EQ(run.status, 8) << run.output;  // a save refused: the book not written
  EXPECT_EQ(Count(run.output, "[error box]"), 1u) << "closed answering No: " << run.output;
  EXPECT_TRUE(Has(run.output, U("收方信息未保存，本窗口的修改仍保留。文件 ") + store.string() +
                                  U(" 在本窗口读取之后已被删除。为免丢失其他窗口可能已保存的内容，未写入任何内容。其备份 ") +
                                  backup.string() + U(" 可将其恢复：请以 --restore-local-info 启动客户端")))
      << run.output;
  EXPECT_FALSE(Has(run.output, U("收方信息已保存。"))) << run.output;
  EXPECT_FALSE(fs::exists(store)) << "nothing written";
  EXPECT_EQ(ReadAll(backup), backedUp) << "the backup of B's save kept";

  ShellRun restored = QuovanScript(kReadPayeeBook, "--restore-local-info 6");
  EXPECT_EQ(restored.status, 0) << restored.output;
  const std::string book = ReadOf(restored.output, "lvRecvInfo");
  EXPECT_TRUE(Has(book, "B000000002|ACB2|SHELL B")) << book;
  EXPECT_FALSE(Has(book, "B000000003")) << book;
}

// Shell S starts and waits at its prompt; shell B adds a payee and saves;
// the store is moved away; only then does S open the payee book, add a
// payee and save. S's save is refused, whether S started from that store
// (it went with B's save) or found none (B wrote one since, and it went):
// nothing is written, and the backup gives B's payee back.
TEST_F(QuovanRun, AStoreMovedAwayBeforeTheFirstWindowIsNotTakenForNone) {
  struct Row {
    const char* name;
    bool saved_before;  // S starts from a store
    std::string told;
  } rows[] = {
      {"S started from the store", true, U(" 在本窗口读取之后已被删除。为免丢失其他窗口可能已保存的内容，未写入任何内容。")},
      {"S found none", false, U(" 在本窗口未找到它之后由其他窗口写入，随后已被删除。为免丢失其他窗口已保存的内容，未写入任何内容。")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot(row.saved_before ? "saved" : "none");
    if (row.saved_before) {
      ASSERT_EQ(QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n", "6")
                    .status,
                0);
    }
    const fs::path store = machine_ / "Data" / "localinfo.dat";
    const fs::path backup = machine_ / "SysData" / "info-bak.einf";
    LiveShell s(machine_, "-i", root_);
    ASSERT_TRUE(s.WaitFor("command number (Enter to quit)> ", 1));
    EXPECT_EQ(Has(s.Output(), "local information: read from " + store.string()), row.saved_before) << s.Output();

    const ShellRun b = QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n" +
                                        AddPayeeOfAnotherBank("B000000002", "ACB2", "SHELL B", "BANK OF B") +
                                        "  click btnSave\n  click btnExit\nend\n",
                                    "6");
    ASSERT_TRUE(Has(b.output, U("收方信息已保存。"))) << b.output;
    const std::string backedUp = ReadAll(backup);
    fs::rename(store, root_ / "moved.dat");

    std::string steps = AddPayeeOfAnotherBank("B000000003", "ACB3", "SHELL S", "BANK OF S");
    for (size_t at; (at = steps.find("  ")) != std::string::npos;) steps.erase(at, 2);
    s.Send("6\nadvance 50\n" + steps + "answer ok\nclick btnSave\nanswer no\nclose\n\n");
    const ShellRun run = s.Finish();
    EXPECT_EQ(run.status, 8) << run.output;  // a save refused: the book not written
    EXPECT_TRUE(Has(run.output, U("收方信息未保存，本窗口的修改仍保留。文件 ") + store.string() + row.told +
                                    U("其备份 ") + backup.string() + U(" 可将其恢复")))
        << run.output;
    EXPECT_FALSE(Has(run.output, U("收方信息已保存。"))) << run.output;
    EXPECT_FALSE(fs::exists(store)) << "nothing written";
    EXPECT_EQ(ReadAll(backup), backedUp) << "the backup of B's save kept";

    const ShellRun restored = QuovanScript(kReadPayeeBook, "--restore-local-info 6");
    EXPECT_EQ(restored.status, 0) << restored.output;
    const std::string book = ReadOf(restored.output, "lvRecvInfo");
    EXPECT_TRUE(Has(book, "B000000002|ACB2|SHELL B")) << book;
    EXPECT_FALSE(Has(book, "B000000003")) << book;
  }
}

// The payee editor's steps that add a payee of another bank and save the
// book (reading the book first, with `read_first`).
std::string SavedWith(const std::string& number, bool read_first = false) {
  return "window TReceiveInfoEditFrm\n  advance 50\n" + std::string(read_first ? "  read lvRecvInfo\n" : "") +
         AddPayeeOfAnotherBank(number, "GB29NWBK6016133" + number.substr(4), "ISLAND PARTS LTD", "BANK OF X, LONDON") +
         "  click btnSave\n  click btnExit\nend\n";
}

// A store deleted after a save (a sync tool, a disk's fault) is no first
// run: the next start restores it from its backup and says so in the
// user's language, the demo book not taken. A backup that cannot be read
// is told, and the next save of the profile's book sets it aside, byte for
// byte, before it writes its own: no backup of a book is written over by
// the save of another.
TEST_F(QuovanRun, AStoreLostIsRestoredFromItsBackupAndNoBackupIsWrittenOverByAnotherBook) {
  ASSERT_EQ(QuovanScript(SavedWith("O000000001"), "6").status, 0);
  const fs::path store = machine_ / "Data" / "localinfo.dat";
  const fs::path backup = machine_ / "SysData" / "info-bak.einf";
  fs::remove(store);

  const std::string written = WrittenAt(backup);
  ShellRun restored = QuovanScript(SavedWith("O000000002"), "6");
  EXPECT_EQ(restored.status, 0) << restored.output;
  EXPECT_TRUE(ShowsLine(restored.output, U("本地信息文件 ") + store.string() + U(" 不存在，已从其备份 ") +
                                             backup.string() + U("（写入于 ") + written +
                                             U("）恢复，收方信息照旧。如要改用配置文件中的收方信息，请先将该备份和该"
                                               "文件移走，再启动客户端。")))
      << restored.output;
  EXPECT_TRUE(Has(restored.output, U("收方信息已保存。"))) << restored.output;
  // The backup holds both payees: lost again, the book comes back whole.
  fs::remove(store);
  ShellRun again = QuovanScript(kReadPayeeBook, "--charset 437 6");
  EXPECT_TRUE(Has(again.output, "The local information file " + store.string() +
                                    " is not there: it was restored from its backup " + backup.string()))
      << again.output;
  const std::string book = ReadOf(again.output, "lvRecvInfo");
  EXPECT_TRUE(Has(book, "O000000001|") && Has(book, "O000000002|")) << book;
  EXPECT_EQ(Count(book, "ZRK"), 7u) << book;

  // A backup that does not read: the run starts from the profile's book,
  // and its save keeps that backup aside as it was.
  fs::remove(store);
  WriteAll(backup, "a backup this key cannot read");
  const std::string damaged_at = WrittenAt(backup);
  ShellRun other = QuovanScript(SavedWith("O000000003", true), "6");
  EXPECT_EQ(other.status, 0) << other.output;
  EXPECT_TRUE(Has(other.output, "local information: there is no file " + store.string() + ", and its backup " +
                                    backup.string() + ", written " + damaged_at + ", cannot be read ("))
      << other.output;
  EXPECT_TRUE(Has(other.output, "this run starts from the profile's, and its next save sets that backup aside, "
                                "beside it, as info-bak-kept-<date>-<time>.einf before it writes its own\n"))
      << other.output;
  EXPECT_FALSE(Has(ReadOf(other.output, "lvRecvInfo"), "O000000001")) << other.output;
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(backup.parent_path()))
    if (entry.path().filename().string().starts_with("info-bak-kept-")) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].extension(), ".einf");
  EXPECT_EQ(ReadAll(kept[0]), "a backup this key cannot read");
  fs::remove(store);
  const std::string own = ReadOf(QuovanScript(kReadPayeeBook, "6").output, "lvRecvInfo");
  EXPECT_TRUE(Has(own, "O000000003|") && !Has(own, "O000000001|")) << "the backup is that save's: " << own;
}

// A save whose backup cannot be written (a folder in its place, as an
// immutable or read-only file would do) says so beside its own success; a
// later restore from the backup says it is older than the last save, and
// from when.
TEST_F(QuovanRun, ABackupThatCannotBeWrittenIsToldAndARestoreFromItSaysItIsOlder) {
  ASSERT_EQ(QuovanScript(SavedWith("O000000001"), "6").status, 0);
  const fs::path store = machine_ / "Data" / "localinfo.dat";
  const fs::path backup = machine_ / "SysData" / "info-bak.einf";
  const fs::path kept = root_ / "kept.einf";
  fs::rename(backup, kept);
  fs::create_directory(backup);

  ShellRun saved = QuovanScript(SavedWith("O000000002"), "6");
  EXPECT_EQ(saved.status, 0) << saved.output;
  EXPECT_TRUE(ShowsLine(saved.output, "[warning box]")) << saved.output;
  EXPECT_TRUE(ShowsLine(saved.output, U("本地信息已保存到文件 ") + store.string() + U("，但其备份 ") + backup.string() +
                                          U(" 未能写入：该位置是一个文件夹，而不是文件。文件损坏或丢失时，从备份恢复"
                                            "将缺少这次保存的修改。")))
      << saved.output;
  EXPECT_TRUE(Has(saved.output, U("收方信息已保存。"))) << "the book itself is saved: " << saved.output;
  const std::string saved_at = WrittenAt(store);

  fs::remove(backup);
  fs::rename(kept, backup);
  fs::remove(store);
  ShellRun restored = QuovanScript(kReadPayeeBook, "6");
  EXPECT_EQ(restored.status, 0) << restored.output;
  EXPECT_TRUE(Has(restored.output, U("再启动客户端。注意：该备份早于最后一次保存（") + saved_at +
                                       U(" 的保存未能写入备份），此后保存的内容不在其中。\n")))
      << restored.output;
  const std::string book = ReadOf(restored.output, "lvRecvInfo");
  EXPECT_TRUE(Has(book, "O000000001|") && !Has(book, "O000000002|")) << book;
  // Asked for, the restore says it in the shell's words.
  fs::remove(store);
  ShellRun asked = QuovanScript(kReadPayeeBook, "--restore-local-info 6");
  EXPECT_TRUE(Has(asked.output, "; the backup is older than the last save (of " + saved_at +
                                    ", whose backup could not be written): what was saved since is not in it\n"))
      << asked.output;
}

// Another program that holds the store's lock keeps a save waiting no
// longer than its bound: the save is then told why it wrote nothing, and
// goes through once the lock is let go.
TEST_F(QuovanRun, AStoresLockHeldElsewhereIsToldWithinItsBound) {
  ASSERT_EQ(QuovanScript(SavedWith("O000000001"), "6").status, 0);
  const fs::path lock_file = machine_ / "Data" / "localinfo.dat.lock";
  const int held = ::open(lock_file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  LiveShell a(machine_, "6", root_);
  a.Send("advance 50\nanswer ok\nclick btnSave\n");
  // The wait is told on the screen as it begins, naming the lock and this
  // program, and its end too.
  const std::string lock_named = "the payee book's lock (" + lock_file.string() + ")";
  const bool waiting = a.WaitFor("lock: waiting for " + lock_named + ": another shell of this folder holds it (process " +
                                     std::to_string(::getpid()) + "); waiting at most 5 s\n",
                                 1);
  const bool told = a.WaitFor(U("收方信息的锁文件 ") + lock_file.string() +
                                  U(" 无法打开或锁定：另一窗口或程序持有该锁，等待 5 秒后仍未释放。未写入任何内容。"),
                              1);
  const bool ended = a.WaitFor("lock: " + lock_named + ": still held after 5 s (process " +
                                   std::to_string(::getpid()) + "): not taken, nothing done under it\n",
                               1);
  ::close(held);
  a.Send("answer ok\nclick btnSave\nclick btnExit\n");
  const ShellRun run = a.Finish();
  EXPECT_TRUE(waiting) << run.output;
  EXPECT_TRUE(told);
  EXPECT_TRUE(ended) << run.output;
  EXPECT_EQ(run.status, 8) << run.output;  // a save refused: the book not written
  EXPECT_EQ(Count(run.output, U("收方信息已保存。")), 1u) << run.output;
}

// The editor, its three pickers and the import review in traditional
// Chinese and in English;
// a book saved under 950 comes back as it was, its Hong Kong local payees
// and its free-text banks unchanged.
TEST_F(QuovanRun, ThePayeeBookInTraditionalChineseAndEnglish) {
  struct Row {
    const char* charset;
    std::vector<std::string> shown;
  } rows[] = {
      {"950",
       {"TReceiveInfoEditFrm ReceiveInfoEditFrm \"" + U("收方資訊編輯") + "\"",
        "TQVLabel Label16 \"" + U("收款行(香港本地銀行):") + "\"",
        "TQVLabel Label16 \"" + U("收款行(內地泓瀾銀行):") + "\"", "TQVLabel Label6 \"" + U("收款行名稱及地址:") + "\"",
        "TQVBitBtn btnSaveAs <" + U("另存[&V]") + ">",
        "TImportRecvResultFrm ImportRecvResultFrm \"" + U("添加匯入結果") + "\"",
        "TQVLabel BaseLb \"" + U("以下是匯入收方資訊出錯情況") + "\""}},
      {"437",
       {"TReceiveInfoEditFrm ReceiveInfoEditFrm \"Payee Book\"", "TQVLabel Label16 \"Receiving bank (Hong Kong):\"",
        "TQVLabel Label16 \"Receiving bank (our mainland branch):\"",
        "TQVLabel Label6 \"Receiving bank, name and address:\"",
        "TImportRecvResultFrm ImportRecvResultFrm \"Payees Not Imported\"", "TQVBitBtn ImportBtn <Import[&I]>"}},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.charset);
    NewRoot("cp" + std::to_string(index++));
    WriteAll(root_ / "pickers.txt",
             "window TReceiveInfoEditFrm\n"
             "  advance 50\n"
             "  click btnAdd\n"
             "  choose cbxNameType #1\n"
             "  picture\n"
             "  choose cbxNameType #2\n"
             "  picture\n"
             "  click btnCancel\n"
             "  select lvRecvInfo 4\n"
             "  click btnDelete\n"
             "  click btnSave\n"
             "  read lvRecvInfo\n"
             "  click btnSaveAs\n"
             "  click btnLoad\n"
             "  click btnExit\n"
             "end\n"
             "window TImportRecvResultFrm\n"
             "  advance 50\n"
             "  picture\n"
             "  click btnExit\n"
             "end\n"
             "box ok\n"
             "file " +
                 (root_ / "book.txt").string() +
                 " 2\n"
                 "box ok\n"
                 "file " +
                 (root_ / "book.txt").string() + "\n");
    const std::string charset = std::string("--charset ") + row.charset + " ";
    ShellRun run = Quovan(charset + "--script '" + (root_ / "pickers.txt").string() + "' 6");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& line : row.shown) EXPECT_TRUE(ShowsLine(run.output, line)) << line << "\n" << run.output;
    EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
    EXPECT_FALSE(LogHas("SetComponetsStrings() failed"));

    ShellRun again = QuovanScript(kReadPayeeBook, charset + "6");
    const std::string book = ReadOf(again.output, "lvRecvInfo");
    EXPECT_EQ(book, ReadOf(run.output, "lvRecvInfo"));
    EXPECT_EQ(Count(book, "ZRK"), 6u) << book;
    EXPECT_TRUE(Has(book, "ZRK0000001|012-875-0-123456|")) << book;
    EXPECT_TRUE(Has(book, "40212 DUESSELDORF|DEUTSCHE BANK TRUST CO AMERICAS")) << book;
  }
}

// The demo's Hong Kong local payees in English and in simplified Chinese:
// the editor's picker shows each one's bank, an amend keeps it, and the
// remittance window takes them by number and offers them in its search.
TEST_F(QuovanRun, HongKongLocalPayeesInEnglishAndSimplifiedChinese) {
  const struct {
    const char* charset;
    std::string hkd;
  } rows[] = {{"437", "HKD"}, {"936", U("港币")}};
  const std::string boc = "BANK OF CHINA (HONG KONG) LIMITED";
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.charset);
    NewRoot("local" + std::to_string(index++));
    const std::string charset = std::string("--charset ") + row.charset + " ";
    ShellRun amend = QuovanScript(
        "window TReceiveInfoEditFrm\n  advance 50\n  select lvRecvInfo 0\n  read HKLocalBankNameFrm.cbxRecBank\n"
        "  click btnAmend\n  type redCopreBankNameAddr AGENT X\n  click btnOK\n  click btnSave\n"
        "  read lvRecvInfo\n  click btnExit\nend\n",
        charset + "6");
    EXPECT_EQ(amend.status, 0) << amend.output;
    EXPECT_EQ(ReadOf(amend.output, "HKLocalBankNameFrm.cbxRecBank"), boc + ", " + row.hkd) << amend.output;
    EXPECT_TRUE(Has(ReadOf(amend.output, "lvRecvInfo"), "|" + boc + ", " + row.hkd + "|AGENT X|")) << amend.output;

    ShellRun remit = QuovanScript(
        "window TRemitFrm\n  advance 50\n  advance 50\n  type CrtSqnEd ZRK0000001\n"
        "  read panelRemit.cbxRecBank\n  dblclick CrtSqnEd\n  read CrtSqnEd\n  read panelRemit.cbxRecBank\nend\n"
        "window TRecvInfoQryFrm\n  advance 50\n  read RecvLv\n  select RecvLv 0\n  click OkBtn\nend\n",
        charset + "5");
    EXPECT_EQ(remit.status, 0) << remit.output;
    EXPECT_FALSE(Has(remit.output, "window script:")) << remit.output;
    EXPECT_EQ(ReadOf(remit.output, "panelRemit.cbxRecBank"), boc) << remit.output;
    const std::string offered = ReadOf(remit.output, "RecvLv");
    EXPECT_TRUE(Has(offered, "ZRK0000001|") && Has(offered, "ZRK0000003|")) << offered;
    EXPECT_FALSE(Has(offered, "ZRK0000002|")) << "a payee in US dollars";
    // The amend put ZRK0000001 last.
    EXPECT_EQ(ReadOf(remit.output, "CrtSqnEd", 0), "ZRK0000003") << remit.output;
    EXPECT_EQ(ReadOf(remit.output, "panelRemit.cbxRecBank", 1), "STANDARD CHARTERED BANK (HONG KONG) LIMITED");
  }
}

// Every read of the list in a run, in order.
std::vector<std::string> ReadsOf(const std::string& output, const std::string& control) {
  std::vector<std::string> reads;
  for (size_t at = output.find("\n  read " + control + ":"); at != std::string::npos;
       at = output.find("\n  read " + control + ":", at + 1))
    reads.push_back(ReadOf(output.substr(at), control));
  return reads;
}

// The rows of the first worksheet as openpyxl (Debian's python3-openpyxl,
// scripts/setup) reads them: the cells that hold a value joined by "|", a
// line break inside a cell written "\n", the format's escapes undone.
std::vector<std::string> RowsByOpenpyxl(const fs::path& workbook) {
  const fs::path script = workbook.parent_path() / "rows.py";
  WriteAll(script, R"(import sys, openpyxl
from openpyxl.utils.escape import unescape
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in sheet.iter_rows():
    cells = [unescape(str(c.value)).replace('\n', '\\n') for c in row if c.value is not None]
    if cells: print('|'.join(cells))
)");
  std::vector<std::string> rows;
  FILE* out = ::popen(("/usr/bin/python3 '" + script.string() + "' '" + workbook.string() + "' 2>&1").c_str(), "r");
  if (!out) return rows;
  std::string line;
  for (int c; (c = std::fgetc(out)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
    } else {
      rows.push_back(line);
      line.clear();
    }
  }
  EXPECT_EQ(::pclose(out), 0) << "openpyxl could not read the file (is python3-openpyxl installed?)";
  return rows;
}

// The demo book exported to a workbook, a text file and an enciphered text
// file, and each opened again: the book comes back as it was, multi-line
// addresses included; a wrong password and a damaged workbook change
// nothing. The workbook reads the same with openpyxl, cell for cell.
TEST_F(QuovanRun, ThePayeeBookGoesToFilesAndComesBackFromThem) {
  const fs::path files = root_ / "files";
  fs::create_directories(files);
  WriteAll(files / "damaged.xlsx", "PK not a workbook");
  const std::string steps = "  click btnOpen\n  read lvRecvInfo\n";
  ShellRun run = QuovanScript(
      "window TReceiveInfoEditFrm\n"
      "  advance 50\n"
      "  read lvRecvInfo\n"
      "  click btnSaveAs\n  click btnSaveAs\n  click btnSaveAs\n" +
          steps + steps + steps + steps + steps +
          "  answer no\n"
          "  close\n"
          "end\n"
          "file " +
          (files / "book.xlsx").string() +
          " 1\n"
          "box ok\n"
          "file " +
          (files / "book.txt").string() +
          " 2\n"
          "box ok\n"
          "file " +
          (files / "book.etxt").string() +
          " 4\n"
          "text Pw-2027\ntext Pw-2027\n"
          "box ok\n"
          "file " +
          (files / "book.xlsx").string() +
          "\n"
          "file " +
          (files / "book.txt").string() +
          "\n"
          "file " +
          (files / "book.etxt").string() +
          "\ntext Pw-2027\n"
          "file " +
          (files / "book.etxt").string() +
          "\ntext Pw-2028\n"
          "box ok\nbox ok\n"
          "file " +
          (files / "damaged.xlsx").string() + "\n",
      "6");
  // Two imports failed (the wrong password, the damaged workbook).
  EXPECT_EQ(run.status, 8) << run.output;
  EXPECT_EQ(Count(run.output, "\nexit status 8: the import of "), 2u) << run.output;
  EXPECT_EQ(Count(run.output, U("收方信息已导出。")), 3u) << run.output;
  const std::vector<std::string> reads = ReadsOf(run.output, "lvRecvInfo");
  ASSERT_EQ(reads.size(), 6u) << run.output;
  EXPECT_EQ(Count(reads[0], "ZRK"), 7u) << reads[0];
  // A name and address of three lines, shown on three lines.
  EXPECT_TRUE(Has(reads[0], "\n      40212 DUESSELDORF, GERMANY|DEUTSCHE BANK AG")) << reads[0];
  for (size_t i = 1; i < reads.size(); ++i) EXPECT_EQ(reads[i], reads[0]) << "read " << i;
  // The wrong password and the damaged workbook: each told once, with the
  // import's own failure after the file tool's box.
  EXPECT_TRUE(Has(run.output, U("密码错!"))) << run.output;
  EXPECT_EQ(Count(run.output, "    " + U("导入收方信息失败。") + "\n"), 1u) << run.output;
  // The program's reason for not opening the damaged workbook, in the user's language.
  EXPECT_TRUE(Has(run.output, U("文件不是程序能读取的工作簿，或已损坏。"))) << run.output;
  EXPECT_TRUE(
      Has(run.output, "balloon at ReceiveInfoEditFrm.btnOpen: " + U("导入文件中的收方信息将替换现有的全部收方信息。")));
  EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
  EXPECT_FALSE(Has(run.output, "not used")) << run.output;

  const std::vector<std::string> rows = RowsByOpenpyxl(files / "book.xlsx");
  const std::vector<std::string> expected = {
      U("收款人编号|收款人帐号|收款人名称及地址|收款行名称及地址|收款行代理行名称及地址|收款行类型"),
      U("ZRK0000001|012-875-0-123456|陈大文\\n香港湾仔告士打道128号祥丰大厦15楼|BANK OF CHINA (HONG KONG) LIMITED, "
        "港币|香港本地银行"),
      U("ZRK0000002|004-512-345678-838|EASTERN ELECTRONIC COMPONENTS LTD\\n12TH FLOOR, 388 KWUN TONG ROAD\\nKOWLOON|THE "
        "HONGKONG AND SHANGHAI BANKING CORPORATION LIMITED, 美元|香港本地银行"),
      U("ZRK0000003|003-368-1-234567|李小明\\n香港九龙弥敦道650号|STANDARD CHARTERED BANK (HONG KONG) LIMITED, "
        "港币|香港本地银行"),
      U("ZRK0000004|755912345610001|深圳华南贸易有限公司\\n深圳市福田区深南大道6008号|深圳分行|本行内地分行"),
      U("ZRK0000005|021987654320018|上海申江物流有限公司\\n上海市浦东新区张杨路500号|上海分行|本行内地分行"),
      U("ZRK0000007|DE89370400440532013000|GLOBAL PARTS TRADING GMBH\\nKOENIGSALLEE 92\\n40212 DUESSELDORF, "
        "GERMANY|DEUTSCHE BANK AG\\nKOENIGSALLEE 45-47\\n40212 DUESSELDORF|DEUTSCHE BANK TRUST CO AMERICAS\\nNEW "
        "YORK|其他银行"),
      U("ZRK0000008|0200001509200123456|北京华信科技有限公司\\n北京市海淀区中关村大街27号|中国工商银行北京中关村支行|"
        "中国工商银行（亚洲）有限公司|其他银行"),
  };
  // After the logo's rows: the titles, then one row a payee.
  ASSERT_GE(rows.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(rows.end() - static_cast<long>(expected.size()), rows.end()), expected);
}

// The import review's script that reads the refused rows and leaves them.
const std::string kReadAndLeaveTheReview =
    "window TImportRecvResultFrm\n  advance 50\n  read lvRecvInfo\n  click btnExit\nend\n";

// A file of payees with a number the book holds, a payee the book holds, a
// bank type the table lacks and a number used twice, added to the book: the
// refused rows are mended (a new number, a bank type chosen) or dropped in
// the review, imported again, and join the book with the one good row.
TEST_F(QuovanRun, RefusedImportedPayeesAreMendedInTheReview) {
  WriteAll(root_ / "payees.txt", PayeeFileTitles() + "ZRK0000001,GB01,TAKEN NUMBER,BANK OF Z,," + GBK("其他银行") +
                                     "\r\n" + "N000000002,755912345610001,\"" + GBK("深圳华南贸易有限公司") + "\r\n" +
                                     GBK("深圳市福田区深南大道6008号") + "\"," + GBK("深圳分行") + ",," +
                                     GBK("本行内地分行") + "\r\n" + "N000000003,GB11,ABROAD PAYEE,BANK OF Q,," +
                                     GBK("境外银行") + "\r\n" + "N000000004,GB22,GOOD PAYEE,BANK OF R,," +
                                     GBK("其他银行") + "\r\n" + "N000000004,GB23,SAME NUMBER,BANK OF S,," +
                                     GBK("其他银行") + "\r\n");
  ShellRun run = QuovanScript(
      "window TReceiveInfoEditFrm\n"
      "  advance 50\n"
      "  click btnLoad\n"
      "  read lvRecvInfo\n"
      "  answer no\n"
      "  close\n"
      "end\n"
      "window TImportRecvResultFrm\n"
      "  advance 50\n"
      "  read lvRecvInfo\n"
      "  click ImportBtn\n"
      "  select lvRecvInfo 0\n"
      "  click ModifyBtn\n"
      "  click btAutoMake\n"
      "  click OkBtn\n"
      "  select lvRecvInfo 1\n"
      "  click DeleteBtn\n"
      "  select lvRecvInfo 1\n"
      "  click ModifyBtn\n"
      "  choose cbxNameType " +
          U("其他银行") +
          "\n"
          "  type redRecBankNameAddr BANK OF Q\n"
          "  click OkBtn\n"
          "  select lvRecvInfo 2\n"
          "  click ModifyBtn\n"
          "  type CrtSqnEd N000000005\n"
          "  click OkBtn\n"
          "  read lvRecvInfo\n"
          "  click ImportBtn\n"
          "end\n"
          "file " +
          (root_ / "payees.txt").string() + "\n",
      "6");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output,
                  "balloon at ReceiveInfoEditFrm.btnLoad: " + U("导入文件中的收方信息将添加到现有的收方信息之后。")));
  const std::vector<std::string> reads = ReadsOf(run.output, "lvRecvInfo");
  ASSERT_EQ(reads.size(), 3u) << run.output;
  // The review as it opened: four refused rows, each with its reason.
  for (const std::string& row :
       {"ZRK0000001|GB01|TAKEN NUMBER|BANK OF Z||" + U("其他银行|该收款人编号已在收款人簿中或在前面的行中使用。"),
        "N000000003|GB11|ABROAD PAYEE|BANK OF Q||" + U("境外银行|收款行类型不正确。"),
        "N000000004|GB23|SAME NUMBER|BANK OF S||" + U("其他银行|该收款人编号已在收款人簿中或在前面的行中使用。")})
    EXPECT_TRUE(ShowsLine(reads[0], row)) << row << "\n" << reads[0];
  EXPECT_TRUE(Has(reads[0],
                  U("该收款人（账号、名称及地址、收款行、收款行类型）与收款人簿中或前面行中的收款人ZRK0000004相同。")))
      << reads[0];
  // Mended: no reason left.
  for (const std::string& row : {"ZRK0000006|GB01|TAKEN NUMBER|BANK OF Z||" + U("其他银行|"),
                                 "N000000003|GB11|ABROAD PAYEE|BANK OF Q||" + U("其他银行|"),
                                 "N000000005|GB23|SAME NUMBER|BANK OF S||" + U("其他银行|")})
    EXPECT_TRUE(ShowsLine(reads[1], row)) << row << "\n" << reads[1];
  // The book: its seven payees, the good row, then the mended ones.
  EXPECT_EQ(Count(reads[2], "ZRK"), 8u) << reads[2];
  for (const char* number : {"N000000004|GB22", "ZRK0000006|GB01", "N000000003|GB11", "N000000005|GB23"})
    EXPECT_TRUE(Has(reads[2], number)) << number << "\n" << reads[2];
  EXPECT_FALSE(Has(reads[2], "N000000002")) << "dropped in the review";
  EXPECT_LT(reads[2].find("N000000004"), reads[2].find("ZRK0000006"));
  EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
}

// A payee file of other programs whose row holds the book's field
// separator: the row goes to the review with its reason, the clean rows are
// added (their outer blanks dropped), and after Save the next start-up
// lists the book as it was but for the accepted rows: ZRK0000001 once,
// with its own account, and no payee of account 999999999.
TEST_F(QuovanRun, AnImportedRowHoldingTheBooksSeparatorIsRefusedAndTheBookKeepsItsPayees) {
  const std::string other = GBK("其他银行");
  WriteAll(root_ / "payees.txt", PayeeFileTitles() +
                                     "N000000013,GB13,ACME LTD ;CRTACC=999999999,BANK OF X ;CRTSQN=ZRK0000001,," +
                                     other + "\r\nN000000014,GB14,ACME LTD,BANK OF X,," + other +
                                     "\r\n N000000015 ,GB15, ACME LTD ; UNIT 5 ,BANK OF X,," + other +
                                     "\r\n N000000016 , GB16 , WING ON ,BANK OF Y ,," + other + "\r\n");
  ShellRun run = QuovanScript(
      "window TReceiveInfoEditFrm\n"
      "  advance 50\n"
      "  read lvRecvInfo\n"
      "  click btnLoad\n"
      "  click btnSave\n"
      "  click btnExit\n"
      "end\n" +
          kReadAndLeaveTheReview + "file " + (root_ / "payees.txt").string() + "\n",
      "6");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::vector<std::string> reads = ReadsOf(run.output, "lvRecvInfo");
  ASSERT_EQ(reads.size(), 2u) << run.output;
  const std::string refused =
      U("收方信息无法按原样保存收款人名称及地址：其中含有空格后接分号、空字符（NUL），或收方信息自用的文字。请修改。");
  EXPECT_TRUE(ShowsLine(
      reads[1], "N000000013|GB13|ACME LTD ;CRTACC=999999999|BANK OF X ;CRTSQN=ZRK0000001||" + U("其他银行|") + refused))
      << reads[1];
  EXPECT_TRUE(ShowsLine(reads[1], "N000000015|GB15|ACME LTD ; UNIT 5|BANK OF X||" + U("其他银行|") + refused))
      << reads[1];
  EXPECT_TRUE(Has(run.output, U("收方信息已保存。"))) << run.output;

  ShellRun next = QuovanScript(kReadPayeeBook, "6");
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(ReadOf(next.output, "lvRecvInfo"), reads[0] + "    N000000014|GB14|ACME LTD|BANK OF X||" + U("其他银行|") +
                                                   "\n    N000000016|GB16|WING ON|BANK OF Y||" + U("其他银行|") + "\n");
  EXPECT_EQ(Count(ReadOf(next.output, "lvRecvInfo"), "ZRK0000001|012-875-0-123456|"), 1u);
  EXPECT_FALSE(Has(next.output, "999999999")) << next.output;
}

// Open (replace) with a file of which no row can be taken — an unclosed
// quote, rows a column short — reaches the review each time, and when the
// user leaves it the book, its store and the store's backup are byte for
// byte as they were, with the box saying the payees were not imported; no
// question at closing.
TEST_F(QuovanRun, AnOpenThatTakesNoRowLeavesTheBookAndItsStoreAsTheyWere) {
  const std::string other = GBK("其他银行");
  WriteAll(root_ / "quote.txt", PayeeFileTitles() + "N000000001,GB01,\"BROKEN NAME,BANK A,," + other +
                                    "\r\nN000000002,GB02,GOOD NAME,BANK B,," + other + "\r\n");
  WriteAll(root_ / "ragged.txt", PayeeFileTitles() + "N000000001,GB01,NAME ONE,BANK A," + other +
                                     "\r\nN000000002,GB02,NAME TWO,BANK B," + other + "\r\n");
  ShellRun saved =
      QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n  click btnSave\n  click btnExit\nend\n", "6");
  ASSERT_EQ(saved.status, 0) << saved.output;
  const fs::path store = machine_ / "Data" / "localinfo.dat";
  const fs::path backup = machine_ / "SysData" / "info-bak.einf";
  const std::string storeBytes = ReadAll(store);
  const std::string backupBytes = ReadAll(backup);
  ASSERT_FALSE(storeBytes.empty());
  ASSERT_FALSE(backupBytes.empty());

  ShellRun run = QuovanScript(
      "window TReceiveInfoEditFrm\n"
      "  advance 50\n"
      "  read lvRecvInfo\n"
      "  click btnOpen\n"
      "  click btnOpen\n"
      "  read lvRecvInfo\n"
      "  close\n"
      "end\n" +
          kReadAndLeaveTheReview + "file " + (root_ / "quote.txt").string() + "\nbox ok\nfile " +
          (root_ / "ragged.txt").string() + "\n",
      "6");
  EXPECT_EQ(run.status, 8) << run.output;  // the imports failed, and the run says so
  const std::vector<std::string> reads = ReadsOf(run.output, "lvRecvInfo");
  ASSERT_EQ(reads.size(), 4u) << run.output;
  EXPECT_EQ(Count(reads[0], "ZRK"), 7u) << reads[0];
  EXPECT_TRUE(Has(reads[1], "N000000001|GB01|BROKEN NAME")) << "the quote runs to the end: " << reads[1];
  EXPECT_TRUE(Has(reads[2], "N000000002|GB02|NAME TWO|BANK B|" + U("其他银行"))) << reads[2];
  EXPECT_EQ(reads[3], reads[0]) << "the list as it was";
  EXPECT_EQ(Count(run.output, "    " + U("导入收方信息失败。") + "\n"), 2u) << run.output;
  EXPECT_FALSE(Has(run.output, U("收方信息已修改，是否保存？"))) << run.output;
  EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
  EXPECT_EQ(ReadAll(store), storeBytes) << "the store as it was";
  EXPECT_EQ(ReadAll(backup), backupBytes) << "its backup as it was";
}

// Shells on one machine folder, each adding one payee of its own number and
// saving at the same moment, several rounds: every payee is in the book or
// its shell was told that its save was refused; no shell is told both.
TEST_F(QuovanRun, ShellsSavingTheBookAtOnceLoseNoPayeeWithoutSayingSo) {
  constexpr int kShells = 8;
  constexpr int kRounds = 5;
  const std::string savedText = U("收方信息已保存。");
  const std::string refusedText = U("收方信息已在另一窗口中修改，本次未保存。");
  // On a busy machine a save may find the store's lock held past its bound:
  // the store's own refusal, told as such.
  const std::string boundText = U("等待 5 秒后仍未释放。未写入任何内容。");
  // The machine folder made by one shell first, as a user's first start.
  ASSERT_EQ(QuovanScript("window TReceiveInfoEditFrm\n  advance 50\n  click btnExit\nend\n", "6").status, 0);
  struct Shell {
    std::string number;
    int status = -1;
    bool saved = false;
    bool refused = false;
    bool bound_passed = false;
  };
  std::vector<Shell> shells;
  for (int round = 1; round <= kRounds; ++round) {
    std::vector<std::thread> running;
    const size_t first = shells.size();
    for (int i = 0; i < kShells; ++i) {
      char number[32];
      std::snprintf(number, sizeof number, "S%d%08d", round, i + 1);
      shells.push_back({number});
      const fs::path script = root_ / (std::string(number) + ".txt");
      WriteAll(script,
               "window TReceiveInfoEditFrm\n"
               "  advance 50\n" +
                   AddPayeeOfAnotherBank(number, "AC" + std::string(number), "SHELL " + std::string(number),
                                         "BANK OF " + std::string(number)) +
                   "  click btnSave\n"
                   "  answer no\n"
                   "  close\n"
                   "end\n");
    }
    for (int i = 0; i < kShells; ++i) {
      running.emplace_back([this, &shells, &savedText, &refusedText, &boundText, at = first + i] {
        Shell& shell = shells[at];
        const ShellRun run = RunQuovan(machine_, "--script '" + (root_ / (shell.number + ".txt")).string() + "' 6",
                                       "/dev/null", root_ / (shell.number + ".out"));
        shell.status = run.status;
        shell.saved = Has(run.output, savedText);
        shell.bound_passed = Has(run.output, boundText);
        shell.refused = Has(run.output, refusedText) || shell.bound_passed;
      });
    }
    for (std::thread& thread : running) thread.join();
  }

  ShellRun last = QuovanScript(kReadPayeeBook, "6");
  ASSERT_EQ(last.status, 0) << last.output;
  const std::string book = ReadOf(last.output, "lvRecvInfo");
  int saved = 0, refused = 0, kept = 0;
  for (const Shell& shell : shells) {
    SCOPED_TRACE(shell.number);
    EXPECT_EQ(shell.status, shell.refused ? 8 : 0) << ReadAll(root_ / (shell.number + ".out"));
    EXPECT_NE(shell.saved, shell.refused) << "told one of the two: " << ReadAll(root_ / (shell.number + ".out"));
    const bool inBook = Has(book, shell.number + "|AC" + shell.number);
    EXPECT_TRUE(inBook || shell.refused) << "lost without a word";
    EXPECT_EQ(inBook, shell.saved);
    saved += shell.saved;
    refused += shell.refused;
    kept += inBook;
  }
  EXPECT_EQ(Count(book, "ZRK"), 7u) << "the demo's payees stay";
  std::printf("%d shells in %d rounds: %d saved, %d told the save was refused, %d payees in the book\n",
              kShells * kRounds, kRounds, saved, refused, kept);
}

}  // namespace
