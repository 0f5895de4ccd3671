// A profile part that is there but lacks what a run needs of it (emptied,
// cut short, or not what it claims) is refused before anything is written,
// naming the file and what it lacks; every such part in one refusal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/quovan_run.h"

namespace {

using namespace kst_e2e;

void Empty(const fs::path& file) { WriteAll(file, ""); }

void CutInHalf(const fs::path& file) {
  const std::string text = ReadAll(file);
  WriteAll(file, text.substr(0, text.size() / 2));
}

void WithByteOrderMark(const fs::path& file) { WriteAll(file, "\xEF\xBB\xBF" + ReadAll(file)); }

// Cut right after the first `text` of a file, as a copy cut short there.
void CutAfter(const fs::path& file, const std::string& text) {
  const std::string whole = ReadAll(file);
  const size_t at = whole.find(text);
  ASSERT_NE(at, std::string::npos) << text;
  WriteAll(file, whole.substr(0, at + text.size()));
}

// Without its last `bytes` bytes.
void CutLast(const fs::path& file, size_t bytes) {
  const std::string whole = ReadAll(file);
  WriteAll(file, whole.substr(0, whole.size() - bytes));
}

const std::string kNeedsItsEnd =
    "the last line needs its line end (an editor may have left it out): check that the line is whole and end it\n";

// Drops the last `count` lines of a file: one cut short inside its last
// section keeps that section's header.
void DropLastLines(const fs::path& file, int count) {
  std::string text = ReadAll(file);
  for (int i = 0; i < count; ++i) text.erase(text.find_last_of('\n', text.size() - 2) + 1);
  WriteAll(file, text);
}

// The source tree's demo profile, the shell's default profile.
const fs::path kDemo = fs::path(KST_SOURCE_DIR) / "profiles" / "demo";

// The number of the last line of one of the demo profile's files, which
// grows with every message the module gains.
std::string LastLineOfTheDemos(const fs::path& part) {
  const std::string whole = ReadAll(kDemo / part);
  return std::to_string(std::count(whole.begin(), whole.end(), '\n'));
}

// The shell given no --profile, run from `root` with `profile` in place of
// the demo profile (a bind mount in a mount namespace of the run's own,
// which no other process sees), so that its default profile is the one
// under check.
std::string Unshare() {
  return ::geteuid() == 0 ? "unshare --mount --propagation private"
                          : "unshare --map-root-user --mount --propagation private";
}

// Whether this machine lets a test make a mount namespace of its own (a
// container may not): where it does not, the rows that need one are left out.
bool CanMountOverTheDemo() {
  static const bool can =
      std::system((Unshare() + " sh -c \"mount --bind '" + kDemo.string() + "' '" + kDemo.string() +
                   "'\" >/dev/null 2>&1")
                      .c_str()) == 0;
  return can;
}

ShellRun QuovanOnTheDemoProfileAs(const fs::path& profile, const fs::path& root, const std::string& args) {
  const std::string unshare = Unshare();
  return RunCommand("cd '" + root.string() + "' && " + unshare + " sh -c \"mount --bind '" + profile.string() + "' '" +
                        kDemo.string() + "' && exec '" + QUOVAN_PATH + "' --machine machine " + args +
                        "\" </dev/null >output.txt 2>&1",
                    root / "output.txt");
}

TEST_F(QuovanRun, AProfilePartEmptiedOrCutShortIsRefusedNamingTheFileAndWhatItLacks) {
  const struct {
    const char* name;
    std::string charset;
    std::function<void(const fs::path& profile)> spoil;
    std::vector<std::string> told;  // a line of the refusal each
    // The spoilt copy stands in for the demo profile, the default one, in
    // the run: what a run needs is never taken from the profile under check.
    bool as_the_default = false;
    std::string user = "";  // --user
  } rows[] = {
      {"the message texts emptied",
       "936",
       [](const fs::path& p) { Empty(p / "txr" / "messages.936.txt"); },
       {"  txr/messages.936.txt (the message texts of character set 936): lacks "}},
      // Every part missing is named in the one refusal, the bank data too.
      {"the host's items, the message texts and the bank data missing",
       "936",
       [](const fs::path& p) {
         for (const char* part : {"kv/items.txt", "txr/messages.936.txt", "bank/ledger.txt"}) fs::remove(p / part);
       },
       {"  kv/items.txt (the host's items of the profile): No such file or directory\n",
        "  txr/messages.936.txt (the message texts of character set 936): No such file or directory\n",
        "  bank/ledger.txt (the bank data of the profile): No such file or directory\n"}},
      {"the windows' texts emptied",
       "936",
       [](const fs::path& p) { Empty(p / "txr" / "forms.936.txt"); },
       {"  txr/forms.936.txt (the windows' texts of character set 936): lacks "}},
      {"the host parameters cut in half",
       "936",
       [](const fs::path& p) { CutInHalf(p / "kv" / "tables" / "SYS.PROP.HOSTPARAM.ini"); },
       {"  kv/tables/SYS.PROP.HOSTPARAM.ini (the parameter table SYS:PROP:HOSTPARAM, hostparam.ini of the property "
        "folder): line "}},
      // A part cut mid-line (a copy cut short) is refused by its last line,
      // never taken with what is left of it.
      {"the payee book cut after an account number",
       "936",
       [](const fs::path& p) { CutAfter(p / "kv" / "texts" / "SYS.LOCALFILE.LOCALINFODATA.txt", "CRTACC=02000015"); },
       {"  kv/texts/SYS.LOCALFILE.LOCALINFODATA.txt: line 8: " + kNeedsItsEnd}},
      {"the registry missing its last 20 bytes",
       "936",
       [](const fs::path& p) { CutLast(p / "registry.txt", 20); },
       {"  registry.txt (the registry's values: the keys the module and the client's libraries read): line 33: " +
        kNeedsItsEnd}},
      {"the currencies cut in half",
       "950",
       [](const fs::path& p) { CutInHalf(p / "kv" / "texts" / "SYS.PROP.LC.txt"); },
       {"  kv/texts/SYS.PROP.LC.txt (the parameter table SYS:PROP:LC, "}},
      {"the message texts cut mid-line",
       "950",
       [](const fs::path& p) { CutLast(p / "txr" / "messages.950.txt", 3); },
       {"  txr/messages.950.txt (the message texts of character set 950): line " +
        LastLineOfTheDemos(fs::path("txr") / "messages.950.txt") + ": " + kNeedsItsEnd}},
      {"the approver's rights missing",
       "936",
       [](const fs::path& p) { fs::remove(p / "users" / "approver" / "kv" / "recordlists.txt"); },
       {"  users/approver/kv/recordlists.txt (the rights of the user approver, which make the menu): No such file or "
        "directory\n"},
       false,
       "approver"},
      {"the approver's rights emptied",
       "950",
       [](const fs::path& p) { Empty(p / "users" / "approver" / "kv" / "recordlists.txt"); },
       {"  users/approver/kv/recordlists.txt (the rights of the user approver, which make the menu): lacks 1 of the 1 "
        "record lists (the user's rights, which make the menu) a run needs: [SYS:USER:VPAUTY]\n"},
       false,
       "approver"},
      {"the approver's rights only a comment",
       "936",
       [](const fs::path& p) { WriteAll(p / "users" / "approver" / "kv" / "recordlists.txt", "# rights\n"); },
       {"  users/approver/kv/recordlists.txt (the rights of the user approver, which make the menu): lacks 1 of the 1 "},
       false,
       "approver"},
      {"the approver's rights cut mid-line",
       "936",
       [](const fs::path& p) { CutLast(p / "users" / "approver" / "kv" / "recordlists.txt", 4); },
       {"  users/approver/kv/recordlists.txt (the rights of the user approver, which make the menu): line 4: " +
        kNeedsItsEnd},
       false,
       "approver"},
      // Every refused part of a profile in one refusal, whatever the first
      // one's fault.
      {"four parts at once, each refused",
       "936",
       [](const fs::path& p) {
         WithByteOrderMark(p / "kv" / "items.txt");
         Empty(p / "registry.txt");
         fs::remove(p / "image" / "logo.jpg");
         WithByteOrderMark(p / "formats" / "KST_REMIT.html");
       },
       {"  registry.txt (the registry's values: the keys the module and the client's libraries read): lacks 7 of the 7 "
        "values a run needs: ",
        "  kv/items.txt (the host's items of the profile): line 1: the file starts with a byte-order mark: save it "
        "without one, as plain UTF-8\n",
        "  formats/KST_REMIT.html (the detail page of a remittance): line 1: the file starts with a byte-order mark",
        "  image/logo.jpg (the bank's logo of printed detail pages and exported workbooks): No such file or "
        "directory\n"}},
      // One refused part hides no fault of another: five parts, each at
      // fault in its own way, are named in the one refusal of one run.
      {"five parts at once, each with a fault of its own",
       "936",
       [](const fs::path& p) {
         CutLast(p / "registry.txt", 20);
         ReplaceLine(p / "kv" / "items.txt", "SYS:LOCALFILE:PROPDIR", "");
         ReplaceLine(p / "kv" / "records.txt", "MAXSIZE", "MAXSIZE = plenty");
         CutLast(p / "kv" / "lists.txt", 1);
         CutLast(p / "txr" / "messages.936.txt", 3);
       },
       {"  registry.txt (the registry's values: the keys the module and the client's libraries read): line 33: " +
            kNeedsItsEnd,
        "  kv/items.txt (the host's items of the profile): no SYS:LOCALFILE:PROPDIR, the folder the shell fills before "
        "the module starts\n",
        "  kv/records.txt (the host's record items: the log's configuration, the company): MAXSIZE=plenty of "
        "SYS:BASE:LOGCFG is not a size in bytes",
        "  kv/lists.txt (the host's list items): line " + LastLineOfTheDemos(fs::path("kv") / "lists.txt") + ": " +
            kNeedsItsEnd,
        "  txr/messages.936.txt (the message texts of character set 936): line " +
            LastLineOfTheDemos(fs::path("txr") / "messages.936.txt") + ": " + kNeedsItsEnd}},
      // A file that is no plain file is refused before it is opened: a named
      // pipe would hold the start for good.
      {"named pipes for a part and for a page template",
       "936",
       [](const fs::path& p) {
         for (const fs::path& part : {p / "kv" / "lists.txt", p / "formats" / "KST_REMIT.html"}) {
           fs::remove(part);
           ASSERT_EQ(::mkfifo(part.c_str(), 0600), 0) << part;
         }
       },
       {"  kv/lists.txt (the host's list items): it is a named pipe (FIFO), not a plain file\n",
        "  formats/KST_REMIT.html (the detail page of a remittance): it is a named pipe (FIFO), not a plain file\n"}},
      // The files a desktop leaves in a folder are told by their kind.
      {"a Thumbs.db among the page templates, a UTF-16 desktop.ini among the tables",
       "936",
       [](const fs::path& p) {
         WriteAll(p / "formats" / "Thumbs.db", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12));
         WriteAll(p / "kv" / "tables" / "desktop.ini",
                  std::string("\xFF\xFE[\0.\0S\0h\0e\0l\0l\0C\0l\0a\0s\0s\0I\0n\0f\0o\0]\0\r\0\n\0", 40));
       },
       {"  formats/Thumbs.db: not a text file (it holds NUL bytes, as a program's own file such as Thumbs.db or a text "
        "saved as UTF-16 does): save it as plain UTF-8 text, or move it out of the profile\n",
        "  kv/tables/desktop.ini: not a text file (it holds NUL bytes"}},
      {"a message text of no UTF-8 beside a registry cut short",
       "936",
       [](const fs::path& p) {
         WriteAll(p / "txr" / "messages.936.txt", ReadAll(p / "txr" / "messages.936.txt") + "KSTX001=\xC0\n");
         CutLast(p / "registry.txt", 1);
       },
       {"  registry.txt (", "  txr/messages.936.txt (the message texts of character set 936): line "}},
      {"the host parameters cut short inside their last section",
       "936",
       [](const fs::path& p) { DropLastLines(p / "kv" / "tables" / "SYS.PROP.HOSTPARAM.ini", 2); },
       {"  kv/tables/SYS.PROP.HOSTPARAM.ini (the parameter table SYS:PROP:HOSTPARAM, hostparam.ini of the property "
        "folder): lacks 2 of the 92 keys a run needs: [LOGRTTYP.4] 41, [LOGRTTYP.4] 42\n"}},
      {"a key dropped inside a section of the system parameters",
       "950",
       [](const fs::path& p) { ReplaceLine(p / "kv" / "tables" / "SYS.PROP.SYSPARAM.ini", "CERT_RENEW_DAYS", ""); },
       {"  kv/tables/SYS.PROP.SYSPARAM.ini (the parameter table SYS:PROP:SYSPARAM, sysparam.ini of the property "
        "folder): lacks 1 of the 102 keys a run needs: [OTHER] CERT_RENEW_DAYS\n"}},
      {"the record lists emptied",
       "936",
       [](const fs::path& p) { Empty(p / "kv" / "recordlists.txt"); },
       {"  kv/recordlists.txt (the host's record lists: the user's rights): lacks 1 of the 1 record lists (the "
        "user's rights, which make the menu) a run needs: [SYS:USER:VPAUTY]\n"}},
      {"the record items emptied",
       "936",
       [](const fs::path& p) { Empty(p / "kv" / "records.txt"); },
       {"  kv/records.txt (the host's record items: the log's configuration, the company): lacks 2 of the 2 record "
        "items a run needs: [SYS:BASE:LOGCFG], [SYS:CORP:PROPCORPS]\n"}},
      {"the registry's values emptied",
       "936",
       [](const fs::path& p) { Empty(p / "registry.txt"); },
       {"  registry.txt (the registry's values: the keys the module and the client's libraries read): lacks 7 of the "
        "7 values a run needs: HKEY_LOCAL_MACHINE\\SOFTWARE\\ZRK\\Kestrum TextKey, "}},
      {"a page template with a byte-order mark",
       "950",
       [](const fs::path& p) { WithByteOrderMark(p / "formats" / "KST_REMIT.html"); },
       {"  formats/KST_REMIT.html (the detail page of a remittance): line 1: the file starts with a byte-order mark: "
        "save it without one, as plain UTF-8\n"}},
      {"the names of Chinese texts emptied, under 950",
       "950",
       [](const fs::path& p) { Empty(p / "txr" / "mapped.437.txt"); },
       {"  txr/mapped.437.txt (the names of the module's Chinese texts under character set 950): lacks "}},
      {"three parts at once, in one refusal",
       "950",
       [](const fs::path& p) {
         Empty(p / "txr" / "messages.950.txt");
         Empty(p / "kv" / "records.txt");
         Empty(p / "registry.txt");
       },
       {"  registry.txt (", "  kv/records.txt (", "  txr/messages.950.txt ("}},
      {"the demo profile's own message texts emptied",
       "936",
       [](const fs::path& p) { Empty(p / "txr" / "messages.936.txt"); },
       {"  txr/messages.936.txt (the message texts of character set 936): lacks 309 of the 309 message texts a run "
        "needs: "},
       true},
      {"the demo profile's own registry values emptied",
       "950",
       [](const fs::path& p) { Empty(p / "registry.txt"); },
       {"  registry.txt (the registry's values: the keys the module and the client's libraries read): lacks 7 of the "
        "7 values a run needs: HKEY_LOCAL_MACHINE\\SOFTWARE\\ZRK\\Kestrum TextKey, "},
       true},
      {"the demo profile's own host parameters cut short inside their last section",
       "936",
       [](const fs::path& p) { DropLastLines(p / "kv" / "tables" / "SYS.PROP.HOSTPARAM.ini", 2); },
       {"  kv/tables/SYS.PROP.HOSTPARAM.ini (the parameter table SYS:PROP:HOSTPARAM, hostparam.ini of the property "
        "folder): lacks 2 of the 92 keys a run needs: [LOGRTTYP.4] 41, [LOGRTTYP.4] 42\n"},
       true},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.as_the_default && !CanMountOverTheDemo()) {
      std::cout << "left out, this machine makes no mount namespace for a test: " << row.name << "\n";
      continue;
    }
    NewRoot("part-" + std::to_string(index++));
    const fs::path profile = CopyOfDemoProfile();
    row.spoil(profile);
    ShellRun run = row.as_the_default
                       ? QuovanOnTheDemoProfileAs(profile, root_, "--charset " + row.charset + " 14")
                       : Quovan("--profile '" + profile.string() + "' --charset " + row.charset +
                                (row.user.empty() ? "" : " --user " + row.user) + " 14");
    EXPECT_EQ(run.status, 2) << run.output;
    const fs::path named = row.as_the_default ? kDemo : profile;
    EXPECT_TRUE(
        Has(run.output, "quovan: the profile " + named.string() + " lacks what a run needs; nothing was written:\n"))
        << run.output;
    size_t at = 0;
    for (const std::string& line : row.told) {
      const size_t next = run.output.find(line, at);
      EXPECT_NE(next, std::string::npos) << line << "\n" << run.output;
      at = next == std::string::npos ? at : next;
    }
    EXPECT_EQ(Count(run.output, "\n  "), row.told.size()) << run.output;
    EXPECT_FALSE(fs::exists(machine_)) << run.output;
  }
}

// A registry.txt with a byte-order mark, on a new machine folder under
// 950, is refused before the folder is prepared, naming the mark: the next
// run, under 936 with a sound profile, starts on that folder.
TEST_F(QuovanRun, ARegistryWithAByteOrderMarkWritesNothingAndTheNextRunStarts) {
  const fs::path profile = CopyOfDemoProfile();
  WithByteOrderMark(profile / "registry.txt");
  ShellRun refused = Quovan("--profile '" + profile.string() + "' --charset 950 14");
  EXPECT_EQ(refused.status, 2) << refused.output;
  EXPECT_TRUE(Has(refused.output,
                  "  registry.txt (the registry's values: the keys the module and the client's "
                  "libraries read): line 1: the file starts with a byte-order mark: save it without "
                  "one, as plain UTF-8\n"))
      << refused.output;
  EXPECT_FALSE(fs::exists(machine_));
  ShellRun next = Quovan("14");
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_TRUE(Has(next.output, "[shell] open https://")) << next.output;
}

// A log the module cannot write is told at the start, and the hint of a
// page command that opened nothing says so instead of naming the log.
TEST_F(QuovanRun, ALogThatCannotBeWrittenIsToldAtTheStart) {
  const fs::path profile = CopyOfDemoProfile();
  ReplaceLine(profile / "kv" / "tables" / "SYS.PROP.SYSPARAM.ini", "DEPOSIT", "");
  fs::create_directories(machine_);
  WriteAll(machine_ / "Log", "a file where the log's folder goes\n");
  ShellRun run = Quovan("--profile '" + profile.string() + "' 14");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "log: the module's log " + (machine_ / "Log" / "kestrum.log").string() +
                                  " cannot be written (its folder " + (machine_ / "Log").string() +
                                  ": it is not a folder): this run logs nothing\n"))
      << run.output;
  EXPECT_LT(run.output.find("log: the module's log"), run.output.find("InitModule")) << run.output;
  EXPECT_TRUE(Has(run.output,
                  "(the module opened nothing; its log, which would say why, cannot be written: see the "
                  "start of the run)\n"))
      << run.output;
  EXPECT_FALSE(Has(run.output, "--read-log")) << run.output;
}

}  // namespace
