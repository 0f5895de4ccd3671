// The host shell run as the user runs it, on a machine folder of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>
#include <filesystem>
#include <sstream>
#include <thread>

#include "client/vudivod/vudivod_crypto.h"
#include "core/chinese_literal.h"
#include "platform/files/native_path.h"
#include "tests/damaged_ledger.h"
#include "tests/e2e/quovan_run.h"
#include "tests/file_contents.h"

namespace {

using namespace kst_e2e;

// Command 14 alone, with no profile or user option. The run starts the module, prints the menu,
// opens the deposit page and unloads. Status 0 means every one of those steps succeeded.
TEST_F(QuovanRun, DemoStartsShowsTheMenuOpensTheDepositPageAndUnloads) {
  ShellRun run = Quovan("14");
  EXPECT_EQ(run.status, 0) << run.output;
  // The module's start result is printed indented after "->". A 0 here is the start the shell
  // accepts; the failing-start test below expects -1 in the same place.
  EXPECT_TRUE(Has(run.output, "InitModule\n  -> 0\n")) << run.output;
  // LogHas searches the log in the machine folder. This INFO entry is expected after a good start,
  // and the failing-start test expects the same entry, so it alone does not tell success from
  // failure.
  EXPECT_TRUE(LogHas("[INFO]Kestrum.InitModule Done"));
  // The demo user may operate and authorise: the whole menu, in UTF-8.
  EXPECT_TRUE(Has(run.output, "GetConfig: the menu\n  [INFO]\n  MODULE_NAME=Kestrum\n  [ONLINE-MENU]\n")) << run.output;
  // Utf8(GBK(...)) turns the module's GBK menu text into UTF-8, the form the shell prints in
  // whatever the character set (see the UTF-8 test further down).
  EXPECT_TRUE(Has(run.output, "  MENU=" + Utf8(GBK("香港帐户业务")) + "[&K] ;STATUS=ENABLED\n"));
  // Command 11 is the one carrying the N20010Auth key. Its ENABLED line and that key are also what
  // the approver test expects, while the operate commands are what differ between the two users.
  EXPECT_TRUE(Has(run.output, "COMMAND=11 ;STATUS=ENABLED\n"));
  EXPECT_TRUE(Has(run.output, "  KEY=N20010Auth ;COMMAND=11\n"));
  // Command 14 opens the deposit terms on the bank's site, shown normally.
  EXPECT_TRUE(Has(run.output, "CallFunc(\"14\")\n  [shell] open https://")) << run.output;
  // After its open line, the shell reports how the page was shown and the result of opening it.
  // The call's own return of 0 must follow straight after.
  EXPECT_TRUE(Has(run.output, "(show 1, result 42)\n  -> 0\n"));
  // The menu buffer given back at the end of the run.
  EXPECT_TRUE(Has(run.output, "FreeBuffer: the menu given back\n"));
  // The unload report must appear even on a run where everything went well.
  EXPECT_TRUE(Has(run.output,
                  "unloaded: the module is gone, the SDK and language libraries and every buffer were "
                  "given back\n"));

  // A second start on the same machine keeps its registry and adds nothing.
  ASSERT_TRUE(fs::exists(machine_ / "registry.txt"));
  // An empty argument string runs no command, yet the shell still starts and unloads on the folder
  // the first run made.
  ShellRun again = Quovan("");
  EXPECT_EQ(again.status, 0) << again.output;
  // The registry was filled by the first run, so this run must report adding 0 values from the
  // profile.
  EXPECT_TRUE(Has(again.output, "(registry: 0 values added from the profile)")) << again.output;
}

// Dropping SYS:BASE:APPNAM from a copy of the demo profile makes InitModule fail. The script
// answers the error box with ok, and the run ends with status 1.
TEST_F(QuovanRun, StartUpFailureIsShownLoggedAndStillUnloadsCleanly) {
  const fs::path profile = CopyOfDemoProfile();
  RemoveItem(profile, "SYS:BASE:APPNAM");
  // QuovanScript takes the script text first and the arguments second. The single "box ok" answers
  // the one error box the failing start shows.
  ShellRun run = QuovanScript("# the start-up error\nbox ok\n", "--profile '" + profile.string() + "' 14");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Has(run.output, "[error box]")) << run.output;
  // The box's answer comes from the script, and the start's -1 follows it directly, in that order.
  EXPECT_TRUE(Has(run.output, "-> ok (script)\n  -> -1\n")) << run.output;
  EXPECT_TRUE(Has(run.output, "InitModule failed: no menu, no commands\n"));
  // No "[shell]" line anywhere: with no menu, command 14 never reaches the page opening.
  EXPECT_FALSE(Has(run.output, "[shell]"));
  // The INFO entry is logged although the start failed, so only the printed -1 tells this run from
  // a good one.
  EXPECT_TRUE(LogHas("[INFO]Kestrum.InitModule Done"));
  // Unloading still happens after a failed start.
  EXPECT_TRUE(Has(run.output, "unloaded: the module is gone")) << run.output;
}

// The user's rights come from the profile copy's recordlists.txt, rewritten below.
TEST_F(QuovanRun, UserWithoutTheBusinessGetsNoMenuAndCannotOpenThePage) {
  const fs::path profile = CopyOfDemoProfile();
  // The only business granted is N30020, not the N20010 that the menu lines of the demo carry, so
  // the menu comes out empty.
  WriteAll(profile / "kv" / "recordlists.txt",
           "[SYS:USER:VPAUTY]\nBUSCOD=N30020 ;BUSMOD=00001 ;MODALS=x ;OPRSTP=BUSOPR\n");

  // The copy's path is quoted for the shell the argument string is parsed by, so a path with
  // blanks would still be one argument.
  ShellRun run = Quovan("--profile '" + profile.string() + "' 14");
  // Status 2 comes from the refused command. The call itself is still reported as returning 0,
  // with the refusal in parentheses.
  EXPECT_EQ(run.status, 2) << run.output;  // 14 is not in the menu
  EXPECT_TRUE(Has(run.output,
                  "GetConfig: an empty menu (no entry for this user)\nCallFunc(\"14\")  (refused: the user's rights "
                  "do not allow it; it is not in this user's menu)\n  -> 0\n"))
      << run.output;
  // Nothing was opened, since the refused command never reached the module's page code.
  EXPECT_FALSE(Has(run.output, "[shell]"));
  // The module is still unloaded after a refusal.
  EXPECT_TRUE(Has(run.output, "unloaded: the module is gone")) << run.output;
}

// --user approver selects the profile's users/approver folder, as the user-name rows of the
// mistakes test show.
TEST_F(QuovanRun, TheApproverOfTheDemoCompanyApprovesAndDoesNotOperate) {
  // Only the user option, so the command list is empty and the run just starts, prints the menu
  // and unloads.
  ShellRun run = Quovan("--user approver");
  // An approver's start must succeed like the operator's.
  EXPECT_EQ(run.status, 0) << run.output;
  // The start line names the user and character set 936, which is what a run without --charset
  // uses.
  EXPECT_TRUE(Has(run.output, ", user approver, character set 936\n")) << run.output;
  // The approver is no operator, yet the bank must not complain of knowing none.
  EXPECT_FALSE(Has(run.output, "the bank knows no operator")) << run.output;
  // Approval, cancellation and the enquiry; no instruction windows.
  EXPECT_TRUE(Has(run.output, "  KEY=N20010Auth ;COMMAND=11\n")) << run.output;
  // The authorisation line is enabled for the approver too.
  EXPECT_TRUE(Has(run.output, "COMMAND=11 ;STATUS=ENABLED\n"));
  // The trailing " ;" keeps "COMMAND=1 ;" from matching "COMMAND=11 ;", so only lines for commands
  // 1 and 4 themselves fail. No status is searched, so even a disabled line for them fails.
  for (const char* operate : {"COMMAND=1 ;", "COMMAND=4 ;"})
    EXPECT_FALSE(Has(run.output, operate)) << operate << "\n" << run.output;
  // The operator's run on the same machine folder still has the whole menu.
  ShellRun operator_run = Quovan("");
  // A run without --user on the same machine folder gets the whole menu again, so the approver run
  // left nothing there that narrows a later run.
  EXPECT_TRUE(Has(operator_run.output, "COMMAND=1 ;STATUS=ENABLED\n")) << operator_run.output;
}


// Four commands in one run, each expected to open its own page.
TEST_F(QuovanRun, EachWebCommandOpensThePageItsMenuLineNames) {
  // Each command is checked with its open line directly after its CallFunc line. A command that
  // opened another command's page would fail its own check.
  ShellRun run = Quovan("14 15 16 17");
  EXPECT_EQ(run.status, 0) << run.output;
  // The menu lines: terms of the fixed-deposit service, terms of the
  // remittance service, the online banking agreement, the fees.
  for (const char* page : {"CallFunc(\"14\")\n  [shell] open https://www.bank.example/hk/corporate/deposits/fixed-deposit-terms.html",
                           "CallFunc(\"15\")\n  [shell] open https://www.bank.example/hk/corporate/remittance/remittance-terms.html",
                           "CallFunc(\"16\")\n  [shell] open https://www.bank.example/hk/corporate/netbanking/online-banking-agreement.html",
                           "CallFunc(\"17\")\n  [shell] open https://www.bank.example/hk/corporate/fees-and-charges.html"})
    EXPECT_TRUE(Has(run.output, page)) << page << "\n" << run.output;
}

// What a new user runs into: each row a call of the shell, what it must
// say, and what the module's log must hold.
TEST_F(QuovanRun, ANewUsersMistakesAreToldPlainly) {
  // 300 bytes, more than the 255 bytes a single folder name may have, which the rows below expect
  // to be named as "File name too long".
  const std::string long_name(300, 'n');
  // The profile-relative path of the table that holds the page addresses. Rows edit it, and the
  // garbled-table row captures it by reference, which is valid because the loop runs while it is
  // alive.
  const std::string addresses = "kv/tables/SYS.PROP.SYSPARAM.ini";
  // The line of the demo's bank data that starts so, as the refusals name it.
  const auto bank_line = [](const std::string& start) {
    // Reads the source tree's demo ledger, not the row's copy. The request rows replace a line
    // rather than add one, so the copy keeps the same numbering.
    std::istringstream lines(ReadAll(fs::path(KST_SOURCE_DIR) / "profiles" / "demo" / "bank" / "ledger.txt"));
    // Line numbers start at 1, as the shell's messages count them.
    int n = 1;
    // rfind(start, 0) == 0 is a starts-with test. n goes up once per line passed, so a match on
    // the third line leaves n at 3; with no match, n ends one past the last line.
    for (std::string line; std::getline(lines, line) && line.rfind(start, 0) != 0;) ++n;
    // Returned as text, ready to be put into the expected messages.
    return std::to_string(n);
  };
  // The line of request 0000100001, named both by the missing-amount row and as the earlier line
  // in the duplicate-number row.
  const std::string request1 = bank_line("REQNBR=0000100001 ;TRSCOD");
  // The line of request 0000100002, which the duplicate-number row turns into a second 0000100001.
  const std::string request2 = bank_line("REQNBR=0000100002 ;TRSCOD");
  // One line replacement in the row's profile copy, applied with ReplaceLine before any prepare
  // step.
  struct Edit {
    std::string file;         // in the profile
    std::string start, line;  // the line that starts so becomes `line` ("": dropped)
  };
  // One call of the shell and what it must show. The designated initialisers in the rows set only
  // what differs from these defaults: command 14, status 0, machine folder "machine".
  struct Row {
    // The row's name, printed with every failure so the failing row can be found.
    const char* name;
    // The shell's arguments after the machine and profile options the loop adds.
    std::string args = "14";
    // Applied in order to the row's profile copy.
    std::vector<Edit> edits = {};
    // Anything else the row needs in its folder (`root`, where the shell
    // runs) or its copy of the profile.
    std::function<void(const fs::path& root, const fs::path& profile)> prepare = nullptr;
    // The expected exit status. When it is 2 and `started` is false, the loop also requires that
    // the machine folder was never made.
    int status = 0;
    // Each text must appear somewhere in the output, with "PROFILE" replaced by the copy's path.
    std::vector<std::string> shown = {};
    // Each text must be found in the module's log in the row's machine folder.
    std::vector<std::string> logged = {};
    // When set, this text must appear nowhere in the output.
    std::string not_shown = "";  // "": no such check
    // Where the shell makes its machine folder, relative to `root`.
    std::string machine = "machine";
    // Status 2 for a command refused after the start, not for a refused call.
    bool started = false;
  } rows[] = {
      {.name = "relative --machine and --script are read from the caller's folder",
       .args = "--machine here --script answers.txt 14",
       .prepare = [](const fs::path& root, const fs::path&) { WriteAll(root / "answers.txt", "box ok\n"); },
       .shown = {"[shell] open https://", "1 answer of the script not used"},
       .machine = "here"},
      {.name = "a backslash in --machine is refused, not split into two folders",
       .args = "--machine 'a\\b' 14",
       .status = 2,
       .shown = {"--machine takes a folder written with /, not \\: \"a\\b\""}},
      {.name = "an empty address section: nothing opens, the log says why",
       .edits = {{addresses, "DEPOSIT", ""},
                 {addresses, "REMIT", ""},
                 {addresses, "NETBANK", ""},
                 {addresses, "FEE", ""},
                 {addresses, "AMOUNT", ""},
                 {addresses, "TIME", ""},
                 {addresses, "PERSONAL", ""}},
       .shown = {"CallFunc(\"14\")\n  (the module opened nothing; its log says why: quovan --read-log --machine machine "
                 "--profile PROFILE)\n  -> 0\n"},
       .logged = {"[ERROR][HKCommon::OpenBankWebPage]no page opened for DEPOSIT: SYS:PROP:SYSPARAM has no addresses "
                  "in [VIDOZEURL]"}},
      {.name = "a garbled address table is refused, naming the line it cannot read",
       .prepare =
           [&addresses](const fs::path&, const fs::path& profile) {
             // Garbled, yet text, its line ended: a file that is no UTF-8
             // stops kv.dll's load, one cut short or holding a NUL is
             // refused for that.
             WriteAll(profile / addresses, "\x01\x7f[[=garbage\n");
           },
       .status = 2,
       .shown = {"  kv/tables/SYS.PROP.SYSPARAM.ini (the parameter table SYS:PROP:SYSPARAM, sysparam.ini of the "
                 "property folder): line 1: a line before the first header \"[KEY]\": it belongs to nothing\n"}},
      {.name = "a missing key: nothing opens, the log names the key",
       .edits = {{addresses, "DEPOSIT", ""}},
       .shown = {"(the module opened nothing; its log says why"},
       .logged = {"[ERROR][HKCommon::OpenBankWebPage]no page opened: [VIDOZEURL] of SYS:PROP:SYSPARAM has no key "
                  "DEPOSIT"}},
      {.name = "an address that is not a web address: not opened, logged",
       .edits = {{addresses, "DEPOSIT", "DEPOSIT=C:\\Windows\\calc.exe"}},
       .shown = {"(the module opened nothing; its log says why"},
       .logged = {"[ERROR][Common::ShellOpen]not a web address, not opened: C:\\Windows\\calc.exe"}},
      {.name = "a command the user's rights do not allow is told as a refusal",
       .args = "11 12",
       .prepare =
           [](const fs::path&, const fs::path& profile) {
             // An operator who may not authorise.
             WriteAll(profile / "kv" / "recordlists.txt",
                      "[SYS:USER:VPAUTY]\nBUSCOD=N20010 ;BUSMOD=00001 ;MODALS=x ;OPRSTP=BUSOPR\n");
           },
       .status = 2,  // the refused command; the window of 12 then finds the input at its end (5)
       .shown = {"CallFunc(\"11\")  (refused: the user's rights do not allow it; it is not in this user's menu)\n"
                 "  -> 0\n",
                 "CallFunc(\"12\")\nwindow THKHandleFrm opened:"},
       .logged = {"[ERROR][CallFunc]Command 11 refused: the user's rights do not allow it."},
       .not_shown = "CallFunc(\"11\")  (its window",
       .started = true},
      {.name = "a number beyond 32 bits is no command, not wrapped onto 14",
       .args = "14 4294967310",
       .status = 2,
       .shown = {"\"4294967310\": no such command (the number does not fit in 32 bits); nothing was run\n"}},
      {.name = "a number with letters after it is no command, not 14",
       .args = "14abc",
       .status = 2,
       .shown = {"\"14abc\": no such command (a command is a whole number, as quovan --help lists them); nothing was "
                 "run\n"}},
      {.name = "two numbers in one word are no command",
       .args = "'14 15'",
       .status = 2,
       .shown = {"\"14 15\": no such command (a command is a whole number"}},
      {.name = "a hexadecimal number is no command",
       .args = "0x0E",
       .status = 2,
       .shown = {"\"0x0E\": no such command (a command is a whole number"}},
      {.name = "a user the profile does not have is refused, naming those it has",
       .args = "--user nobody 14",
       .status = 2,
       .shown = {"has no user \"nobody\" (its users: approver)\n"}},
      {.name = "a user name that leads out of the profile's users is no user's name",
       .args = "--user ../approver 14",
       .status = 2,
       .shown = {"quovan: \"../approver\" is not a name a user of the profile may have: a user's name, that of the "
                 "folder users/NAME of the profile, is one to 64 letters, digits, \"-\" and \"_\" (no blank)\n"}},
      // A folder the profile has, whose name is none a user may have, is
      // told as such, never as a user the profile lacks.
      {.name = "a user folder whose name holds a blank is told so",
       .args = "--user '审批 人' 14",
       .prepare =
           [](const fs::path&, const fs::path& profile) {
             // Copies the existing approver folder under a name with a blank. The folder is there,
             // so the shell must refuse the name itself rather than report a user the profile
             // lacks.
             fs::copy(profile / "users" / "approver", profile / "users" / "审批 人", fs::copy_options::recursive);
           },
       .status = 2,
       .shown = {"is not a name a user of the profile may have: ", "(no blank); rename the folder ",
                 "/users/审批 人 to such a name, and start with that --user\n"},
       .not_shown = "has no user"},
      {.name = "a missing kv/items.txt is named, with the reason",
       .prepare = [](const fs::path&, const fs::path& profile) { fs::remove(profile / "kv" / "items.txt"); },
       .status = 2,
       .shown = {"kv/items.txt (the host's items of the profile): No such file or directory\n"},
       .not_shown = "PROPDIR"},
      {.name = "an unreadable profile file is named, with the system's reason",
       .prepare =
           [](const fs::path&, const fs::path& profile) {
             // The records file is removed first so a link can take its place.
             fs::remove(profile / "kv" / "records.txt");
             // A symbolic link to a path that does not exist. The directory entry is there, yet
             // opening it fails with "No such file or directory", which the row expects named.
             fs::create_symlink(profile / "nowhere", profile / "kv" / "records.txt");
           },
       .status = 2,
       .shown = {"kv/records.txt (the host's record items: the log's configuration, the company): No such file or "
                 "directory\n"}},
      {.name = "a machine folder name over 255 bytes: the folder and the reason",
       .args = "--machine " + long_name + " 14",
       .status = 2,
       .shown = {"cannot create the machine folder /", long_name + ": File name too long\n"},
       .not_shown = "filesystem error"},
      {.name = "a --machine that names a file: said to be a file, not \"File exists\"",
       .args = "--machine taken.txt 14",
       .prepare = [](const fs::path& root, const fs::path&) { WriteAll(root / "taken.txt", "a file"); },
       .status = 2,
       .shown = {"cannot create the machine folder ", "taken.txt: it is a file, not a folder: give --machine a folder, "
                 "or a name nothing holds yet\n"},
       .not_shown = "File exists"},
      {.name = "a profile name over 255 bytes: the folder and the reason",
       .args = "--profile /tmp/" + long_name + " 14",
       .status = 2,
       .shown = {"the profile folder /tmp/" + long_name + ": File name too long\n"},
       .not_shown = "filesystem error"},
      {.name = "a character set the language library lacks is refused",
       .edits = {{"txr/settings.txt", "Charset", "Charset=12345"}},
       .status = 2,
       .shown = {"txr/settings.txt: Charset=12345 is not 936, 950 or 437\n"}},
      {.name = "a log size that is no number is refused",
       .edits = {{"kv/records.txt", "MAXSIZE", "MAXSIZE = abc"}},
       .status = 2,
       .shown = {"kv/records.txt (the host's record items: the log's configuration, the company): MAXSIZE=abc of "
                 "SYS:BASE:LOGCFG is not a size in bytes"}},
      {.name = "a log size of 0 is refused",
       .edits = {{"kv/records.txt", "MAXSIZE", "MAXSIZE = 0"}},
       .status = 2,
       .shown = {"kv/records.txt (the host's record items: the log's configuration, the company): MAXSIZE=0 of "
                 "SYS:BASE:LOGCFG is not a size in bytes"}},
      {.name = "--script naming a folder is refused before the machine folder is touched",
       .args = "--script . 14",
       .status = 2,
       .shown = {"the script .: it is a folder, not a file\n"}},
      {.name = "a script that starts with a byte-order mark is told so, not by its first word",
       .args = "--script bom.txt 14",
       .prepare = [](const fs::path& root, const fs::path&) { WriteAll(root / "bom.txt", "\xEF\xBB\xBF" "box ok\n"); },
       .status = 2,
       .shown = {"the script bom.txt: line 1: the file starts with a byte-order mark: save it without one, as plain "
                 "UTF-8\n"},
       .not_shown = "unknown answer"},
      {.name = "a missing --script is refused before the machine folder is touched",
       .args = "--script none.txt 14",
       .status = 2,
       .shown = {"the script none.txt: No such file or directory\n"}},
      {.name = "a missing --module is refused before the machine folder is touched",
       .args = "--module none.so 14",
       .status = 2,
       .shown = {"the module library none.so: No such file or directory\n"}},
      {.name = "a --module that is no library is refused before the machine folder is touched",
       .args = "--module text.so 14",
       .prepare = [](const fs::path& root, const fs::path&) { WriteAll(root / "text.so", "not a library"); },
       .status = 2,
       .shown = {"the module library text.so: it is not a shared library\n"}},
      {.name = "a --module that does not load is refused before the machine folder is touched",
       .args = "--module cut.so 14",
       .prepare = [](const fs::path& root, const fs::path&) { WriteAll(root / "cut.so", "\x7F" "ELF, cut short"); },
       .status = 2,
       .shown = {"the module library cut.so: it does not load: ./cut.so: "}},
      {.name = "a --module without the module's exports is refused before the machine folder is touched",
       .args = "--module '" + (fs::path(QUOVAN_PATH).parent_path() / "libkstplatform.so").string() + "' 14",
       .status = 2,
       .shown = {"libkstplatform.so: it does not load: ", "lacks one of InitModule, GetConfig, CallFunc, FreeBuffer\n"}},
      {.name = "a --module named without a folder is the file in the current folder",
       .args = "--module mine.so 14",
       .prepare =
           [](const fs::path& root, const fs::path&) {
             // The built module library is copied under a bare name into root_, where the row
             // runs. The shell must load that file from the current folder.
             fs::copy_file(fs::path(QUOVAN_PATH).parent_path() / "libkestrum.so", root / "mine.so");
           },
       .shown = {"loaded mine.so\n", "[shell] open https://"}},
      {.name = "bank data the bank cannot read is refused before the machine folder is touched",
       .edits = {{"bank/ledger.txt", "CCYNBR=10 ;CCYNAM", "CCYNBR=10 ;CCYNAMX=x"}},
       .status = 2,
       .shown = {"bank/ledger.txt:9: unknown field CCYNAMX of CURRENCY\n"}},
      {.name = "bank data that is a folder is refused before the machine folder is touched",
       .prepare =
           [](const fs::path&, const fs::path& profile) {
             // The ledger file is removed so a directory can be made under the same name.
             fs::remove(profile / "bank" / "ledger.txt");
             // A directory in the ledger's place, which the shell must name as a folder.
             fs::create_directory(profile / "bank" / "ledger.txt");
           },
       .status = 2,
       .shown = {"bank/ledger.txt (the bank data of the profile): it is a folder, not a file\n"}},
      {.name = "bank data cut short within a record is refused with its last line",
       .prepare =
           [](const fs::path&, const fs::path& profile) {
             // The row's copy of the bank data, read whole.
             const std::string data = ReadAll(profile / "bank" / "ledger.txt");
             // Keeps the text up to 13 bytes into "CCYNBR=32 ;CCYNAM", so the file ends in
             // "CCYNBR=32 ;CC" with no line end. The last line is cut within its field.
             WriteAll(profile / "bank" / "ledger.txt", data.substr(0, data.find("CCYNBR=32 ;CCYNAM") + 13));
           },
       .status = 2,
       .shown = {"bank/ledger.txt:11: the last line needs its line end (an editor may have left it out): check that "
                 "the line is whole and end it\n"}},
      {.name = "a field of the bank data without \"=\" is refused with its line",
       .edits = {{"bank/ledger.txt", "CCYNBR=10 ;CCYNAM", "CCYNBR=10 ;CCYNAM"}},
       .status = 2,
       .shown = {"bank/ledger.txt:9: a field without \"=\": CCYNAM\n"}},
      {.name = "a request of the bank data without its amount is refused with its line",
       .edits = {{"bank/ledger.txt", "REQNBR=0000100001 ;TRSCOD",
                  "REQNBR=0000100001 ;TRSCOD=TRSF ;BUSMOD=00001 ;ACCNBR=812345678901 ;CCYNBR=21 "
                  ";YURREF=20261210093000 ;REQSTS=AUT ;OPRNBR=OPR001 ;EPTDAT=20261215"}},
       .status = 2,
       .shown = {"bank/ledger.txt:" + request1 +
                 ": REQUEST without AMOUNT, which the bank needs in every record of the table\n"}},
      {.name = "a request number the bank data gives twice is refused with both lines",
       .edits = {{"bank/ledger.txt", "REQNBR=0000100002 ;TRSCOD",
                  "REQNBR=0000100001 ;TRSCOD=DPST ;BUSMOD=00001 ;ACCNBR=812345678902 ;CCYNBR=32 ;AMOUNT=5000.00 "
                  ";YURREF=20261211101500 ;REQSTS=AUT ;OPRNBR=OPR001 ;EPTDAT=20261216"}},
       .status = 2,
       .shown = {"bank/ledger.txt:" + request2 + ": request number 0000100001 already given on line " + request1 +
                 "\n"}},
      {.name = "bank data with bytes that are not UTF-8 is refused with their line",
       .edits = {{"bank/ledger.txt", "CCYNBR=10 ;CCYNAM", "CCYNBR=10 ;CCYNAM=\xC8\xCB\xC3\xF1\xB1\xD2"}},
       .status = 2,
       .shown = {"bank/ledger.txt:9: bytes that are not UTF-8 (the bank data is UTF-8 text)\n"}},
      {.name = "a line of the bank data longer than any record is refused unread",
       .edits = {{"bank/ledger.txt", "CCYNBR=10 ;CCYNAM", "CCYNBR=10 ;CCYNAM=" + std::string(3 << 20, 'x')}},
       .status = 2,
       .shown = {"bank/ledger.txt:9: a line of more than 1048576 bytes, longer than any record of the bank data\n"}},
      {.name = "kv/items.txt cut short is refused with its last line before the machine folder is touched",
       .prepare =
           [](const fs::path&, const fs::path& profile) {
             // The profile copy's items file, read whole before it is cut.
             const std::string items = ReadAll(profile / "kv" / "items.txt");
             // Keeps 10 bytes of "SYS:LOCALFILE:PROPDIR", ending in "SYS:LOCALF". The unfinished
             // last line must be what the shell reports, not the missing key (the row's
             // not_shown).
             WriteAll(profile / "kv" / "items.txt", items.substr(0, items.find("SYS:LOCALFILE:PROPDIR") + 10));
           },
       .status = 2,
       .shown = {"kv/items.txt (the host's items of the profile): line 28: the last line needs its line end (an "
                 "editor may have left it out): check that the line is whole and end it\n"},
       .not_shown = "profile has no"},
      {.name = "kv/items.txt with a byte-order mark is refused, asking for it saved without one",
       .prepare =
           [](const fs::path&, const fs::path& profile) {
             // Puts the three bytes of a UTF-8 byte-order mark in front of the otherwise unchanged
             // file. The row expects it named as a mark, never as the code point U+FEFF.
             WriteAll(profile / "kv" / "items.txt", "\xEF\xBB\xBF" + ReadAll(profile / "kv" / "items.txt"));
           },
       .status = 2,
       .shown = {"kv/items.txt (the host's items of the profile): line 1: the file starts with a byte-order mark: "
                 "save it without one, as plain UTF-8\n"},
       .not_shown = "U+FEFF"},
      {.name = "kv/items.txt without the property folder names the file and the key",
       .edits = {{"kv/items.txt", "SYS:LOCALFILE:PROPDIR", ""}},
       .status = 2,
       .shown = {"kv/items.txt (the host's items of the profile): no SYS:LOCALFILE:PROPDIR, the folder the shell "
                 "fills before the module starts\n"},
       .not_shown = "profile has no"},
      {.name = "a profile without registry.txt is refused before the machine folder is touched",
       .prepare = [](const fs::path&, const fs::path& profile) { fs::remove(profile / "registry.txt"); },
       .status = 2,
       .shown = {"the profile PROFILE lacks what a run needs; nothing was written:\n  registry.txt (the registry's "
                 "values: the keys the module and the client's libraries read): No such file or directory\n"},
       .not_shown = "FormatKey"},
      {.name = "a profile without txr/ names the texts of the run's character set",
       .prepare = [](const fs::path&, const fs::path& profile) { fs::remove_all(profile / "txr"); },
       .status = 2,
       .shown = {"  txr/messages.936.txt (the message texts of character set 936): No such file or directory\n"
                 "  txr/forms.936.txt (the windows' texts of character set 936): No such file or directory\n"}},
      {.name = "a profile without the English names of Chinese texts, under 437",
       .args = "--charset 437 14",
       .prepare = [](const fs::path&, const fs::path& profile) { fs::remove(profile / "txr" / "mapped.437.txt"); },
       .status = 2,
       .shown = {"  txr/mapped.437.txt (the names of the module's Chinese texts under character set 437): "}},
      {.name = "a profile without the names of Chinese texts, under 950",
       .args = "--charset 950 14",
       .prepare = [](const fs::path&, const fs::path& profile) { fs::remove(profile / "txr" / "mapped.437.txt"); },
       .status = 2,
       .shown = {"  txr/mapped.437.txt (the names of the module's Chinese texts under character set 950): "}},
      {.name = "a profile without formats/ names each page template",
       .prepare = [](const fs::path&, const fs::path& profile) { fs::remove_all(profile / "formats"); },
       .status = 2,
       .shown = {"  formats/KST_DEPOSIT.html (the detail page of a fixed deposit): No such file or directory\n",
                 "  formats/KST_REMIT.html (the detail page of a remittance): No such file or directory\n"}},
      {.name = "a parameter table that is a folder is named with the reason",
       .prepare =
           [](const fs::path&, const fs::path& profile) {
             // The city table is removed so a directory can take its place.
             fs::remove(profile / "kv" / "tables" / "SYS.PROP.CITY.ini");
             // The directory under the table's file name must be named "a folder, not a file",
             // with the table's description.
             fs::create_directory(profile / "kv" / "tables" / "SYS.PROP.CITY.ini");
           },
       .status = 2,
       .shown = {"  kv/tables/SYS.PROP.CITY.ini (the parameter table SYS:PROP:CITY, city.ini of the property folder): "
                 "it is a folder, not a file\n"}},
      {.name = "a server clock offset that is no number is refused with its file and line",
       .edits = {{"kv/items.txt", "SYS:BASE:SERVERTIMEDIFFERENT", "SYS:BASE:SERVERTIMEDIFFERENT = abc"}},
       .status = 2,
       .shown = {"kv/items.txt (the host's items of the profile): line 8: SYS:BASE:SERVERTIMEDIFFERENT = abc is not a "
                 "number of milliseconds "}},
      {.name = "a server clock offset with more after its number is refused",
       .edits = {{"kv/items.txt", "SYS:BASE:SERVERTIMEDIFFERENT", "SYS:BASE:SERVERTIMEDIFFERENT = 3600000ms"}},
       .status = 2,
       .shown = {"kv/items.txt (the host's items of the profile): line 8: SYS:BASE:SERVERTIMEDIFFERENT = 3600000ms is "
                 "not a number of milliseconds "}},
      {.name = "a user's own server clock offset is judged in the user's file",
       .args = "--user approver 14",
       .prepare =
           [](const fs::path&, const fs::path& profile) {
             // The approver's own items file, inside the profile copy's users folder.
             const fs::path items = profile / "users" / "approver" / "kv" / "items.txt";
             // Appends an offset of a lone "-", a sign with no digits. The refusal must name
             // users/approver/kv/items.txt, not the profile's shared file.
             WriteAll(items, ReadAll(items) + "SYS:BASE:SERVERTIMEDIFFERENT = -\n");
           },
       .status = 2,
       .shown = {"users/approver/kv/items.txt (", ": SYS:BASE:SERVERTIMEDIFFERENT = - is not a number of milliseconds "}},
      {.name = "a negative server clock offset is a number",
       .edits = {{"kv/items.txt", "SYS:BASE:SERVERTIMEDIFFERENT", "SYS:BASE:SERVERTIMEDIFFERENT = -3600000"}},
       .shown = {"[shell] open https://"}},
      {.name = "a server clock offset with its sign written is a number",
       .edits = {{"kv/items.txt", "SYS:BASE:SERVERTIMEDIFFERENT", "SYS:BASE:SERVERTIMEDIFFERENT = +3600000"}},
       .shown = {"[shell] open https://"}},
      // The module's clock shows the years 1970 to 3000: a thousand years
      // on, or eleven hundred back, is no date it can show.
      {.name = "a server clock offset of a thousand years is refused",
       .edits = {{"kv/items.txt", "SYS:BASE:SERVERTIMEDIFFERENT",
                  "SYS:BASE:SERVERTIMEDIFFERENT = +31557600000000"}},
       .status = 2,
       .shown = {"kv/items.txt (the host's items of the profile): line 8: SYS:BASE:SERVERTIMEDIFFERENT = +31557600000000 "
                 "puts the server's date in "
                 "the year 30", ", outside what a date shows (the years 1970 to 3000): the windows would show wrong "
                 "dates"}},
      {.name = "a server clock offset of ten thousand years is refused",
       .edits = {{"kv/items.txt", "SYS:BASE:SERVERTIMEDIFFERENT",
                  "SYS:BASE:SERVERTIMEDIFFERENT = +315576000000000"}},
       .status = 2,
       .shown = {"kv/items.txt (the host's items of the profile): line 8: SYS:BASE:SERVERTIMEDIFFERENT = +315576000000000 "
                 "puts the server's date in "
                 "the year 120"}},
      {.name = "a server clock offset of eleven hundred years back is refused",
       .edits = {{"kv/items.txt", "SYS:BASE:SERVERTIMEDIFFERENT",
                  "SYS:BASE:SERVERTIMEDIFFERENT = -34713360000000"}},
       .status = 2,
       .shown = {"kv/items.txt (the host's items of the profile): line 8: SYS:BASE:SERVERTIMEDIFFERENT = -34713360000000 "
                 "puts the server's date in "
                 "the year 9"}},
      {.name = "a server clock offset beyond any year is refused",
       .edits = {{"kv/items.txt", "SYS:BASE:SERVERTIMEDIFFERENT",
                  "SYS:BASE:SERVERTIMEDIFFERENT = 999999999999999999"}},
       .status = 2,
       .shown = {"SYS:BASE:SERVERTIMEDIFFERENT = 999999999999999999 puts the server's date in the year "}},
      // The options as a new user writes them.
      {.name = "a single-value option given twice is refused, naming both",
       .args = "--script s1.txt --script s2.txt 14",
       .status = 2,
       .shown = {"quovan: --script is given twice, \"s1.txt\" and \"s2.txt\": it takes one value; give it once\n"}},
      {.name = "an option's value that is an option is a missing value",
       .args = "--profile --machine X 14",
       .status = 2,
       .shown = {"quovan: --profile needs a value (\"--machine\" that follows it is an option of its own)\n"},
       .not_shown = "no such command"},
      {.name = "an option written --name=value is taken",
       .args = "--machine=here --charset=950 14",
       .shown = {"/here (registry: ", "character set 950\n", "[shell] open https://"},
       .machine = "here"},
      {.name = "a flag given a value is refused",
       .args = "--reset-bank=yes 14",
       .status = 2,
       .shown = {"quovan: --reset-bank takes no value, not \"yes\"\n"}},
      {.name = "a failure of a transaction the bank does not have is refused, naming those it has",
       .args = "--fail-next FOO:malformed 14",
       .status = 2,
       .shown = {"quovan: --fail-next FOO:malformed: the bank has no transaction FOO; it answers ", " NTCURRAT, "}},
      {.name = "a bank query's value typed on a Big5 terminal is refused under 950, naming its field",
       .args = "--charset 950 --bank-query 'NTGRTKST:NTGRTKSTX.REQNBR=0000100001,NTGRTKSTX.GRTDSP=\xBC\xD0' 14",
       .status = 2,
       .shown = {"quovan: --bank-query NTGRTKST:NTGRTKSTX.REQNBR=0000100001,NTGRTKSTX.GRTDSP=\\xBC\\xD0: a value "
                 "is not UTF-8, the text the shell takes (NTGRTKSTX.GRTDSP: the byte 0xBC, which is no UTF-8); "
                 "nothing was sent\n"},
       .not_shown = "terminate called"},
      {.name = "a failure of a transaction named in small letters is the bank's transaction",
       .args = "--fail-next ntcurrat:malformed --bank-query NTCURRAT 14",
       .status = 9,  // the query got no answer it could read
       .shown = {"bank: the next NTCURRAT fails (malformed)\n", "bank query NTCURRAT -> 0\n"},
       .not_shown = "not used"},
  };
  // Numbers each row's folder row0, row1 and so on.
  int index = 0;
  // Rows run one after another, each with its own folder.
  for (const Row& row : rows) {
    // A fresh root per row, so one row's files and machine folder never reach the next.
    NewRoot("row" + std::to_string(index++));
    // A fresh copy of the demo profile per row, so the edits never build up across rows.
    const fs::path profile = CopyOfDemoProfile();
    // Edits come before prepare, so a row using both has its prepare see the edited copy.
    for (const Edit& edit : row.edits) ReplaceLine(profile / edit.file, edit.start, edit.line);
    // Rows without a prepare step leave it null and skip it.
    if (row.prepare) row.prepare(root_, profile);
    // machine_ follows this row's folder, so LogHas and the final exists check look where this
    // row's shell writes.
    machine_ = root_ / row.machine;
    // A --machine or --profile of the row's own replaces the test's.
    const std::string machine = Has(row.args, "--machine") ? "" : "--machine machine ";
    // The same for --profile, so the long-name row keeps its own path under /tmp.
    const std::string own_profile = Has(row.args, "--profile") ? "" : "--profile '" + profile.string() + "' ";
    // No standard input, run from root_, so relative paths in the row's arguments resolve against
    // the row's folder.
    ShellRun run = Quovan(machine + own_profile + row.args, "", root_);
    // The row's name goes with every failure message, so the failing row can be found.
    EXPECT_EQ(run.status, row.status) << row.name << "\n" << run.output;
    for (std::string text : row.shown) {
      // Only the first "PROFILE" (7 characters) in a text is replaced, which is all any row's text
      // holds.
      if (const size_t at = text.find("PROFILE"); at != std::string::npos) text.replace(at, 7, profile.string());
      // Each expected text is checked on its own, so a failure names the text that was missing.
      EXPECT_TRUE(Has(run.output, text)) << row.name << ": " << text << "\n" << run.output;
    }
    // An empty not_shown means no absence check for the row.
    if (!row.not_shown.empty()) {
      EXPECT_FALSE(Has(run.output, row.not_shown)) << row.name << "\n" << run.output;
    }
    // Each logged text is searched in the log of machine_, the row's own folder set above.
    for (const std::string& text : row.logged) EXPECT_TRUE(LogHas(text)) << row.name << ": " << text;
    // A refused call leaves the machine folder untouched.
    EXPECT_EQ(fs::exists(machine_), row.status != 2 || row.started) << row.name;
  }
}

// Setting PASSWORD in the records file makes the module encipher its log.
TEST_F(QuovanRun, TheLogReadsBackAsTextEvenEnciphered) {
  const fs::path profile = CopyOfDemoProfile();
  // The log key is given in the profile copy's records file.
  ReplaceLine(profile / "kv" / "records.txt", "PASSWORD", "PASSWORD = demo-log-key");
  // A demo run on that profile must still succeed.
  ASSERT_EQ(Quovan("--profile '" + profile.string() + "' 14").status, 0);
  // Stored enciphered: the plain Base64 reading finds nothing.
  EXPECT_FALSE(LogHas("Kestrum.InitModule Done"));
  // --read-log with the same profile deciphers the log with the profile's key.
  ShellRun log = Quovan("--profile '" + profile.string() + "' --read-log");
  // Reading the log is a run of its own and must succeed.
  EXPECT_EQ(log.status, 0) << log.output;
  // The entry is read back as plain text, user "demo" and level INFO included, ending in "\n".
  EXPECT_TRUE(Has(log.output, "][demo][INFO]Kestrum.InitModule Done\n")) << log.output;
}

// The module writes its log in the code page of the machine folder's texts:
// a folder prepared in Big5 is read back in Big5, whatever character set
// --read-log is given.
TEST_F(QuovanRun, TheLogIsReadInTheCodePageOfItsMachineFolder) {
  // A Big5 run first makes the machine folder in code page 950.
  ASSERT_EQ(Quovan("--charset 950 14").status, 0);
  // A log entry made up in Big5, with the same error level and bracket form as the module's own
  // entries.
  const std::string entry = "[ERROR][Finance::SaveLocalInfo]" + BIG5("本地資訊未儲存。");
  // Appended by hand in the log's line form: the entry's Base64 followed by CR LF, the form the
  // damaged-log row below decodes.
  ASSERT_TRUE(kst::AppendToFile((machine_ / "Log" / "kestrum.log").string(),
                                kst_client::vudivod::ToBase64(entry) + "\r\n"));
  // Once without --charset (936 by default) and once with 936 given, so the run's character set is
  // ruled out either way.
  for (const char* args : {"--read-log", "--charset 936 --read-log"}) {
    // Names which of the two runs a failure comes from.
    SCOPED_TRACE(args);
    // The log is read from the folder the Big5 run made.
    ShellRun log = Quovan(args);
    // Reading the log must succeed in both runs.
    EXPECT_EQ(log.status, 0) << log.output;
    // Utf8Of(950, ...) converts the Big5 entry to UTF-8. Matching it means the folder's code page,
    // not the run's, was used to read the log.
    EXPECT_TRUE(Has(log.output, Utf8Of(950, entry) + "\n")) << log.output;
  }
}

// The hint of a page command that opened nothing is the command that reads
// this run's log: its machine folder and profile, written for the system's
// shell; run as printed, from the same folder, it shows why.
TEST_F(QuovanRun, TheHintToReadTheLogNamesThisRunsMachineFolderAndProfile) {
  // A profile copy to drop one page address from.
  const fs::path profile = CopyOfDemoProfile();
  // Dropping the DEPOSIT key makes command 14 open nothing and print the hint.
  ReplaceLine(profile / "kv" / "tables" / "SYS.PROP.SYSPARAM.ini", "DEPOSIT", "");
  // The machine folder's name holds a blank, so the hint must quote it for the system's shell to
  // read it back as one argument.
  ShellRun run = Quovan("--machine 'my machine' --profile '" + profile.string() + "' 14", "", root_);
  // Opening nothing is no failure of the run.
  EXPECT_EQ(run.status, 0) << run.output;
  // The text that comes right before the hint's command.
  const std::string lead = "(the module opened nothing; its log says why: ";
  // Where the hint starts in the output.
  const size_t at = run.output.find(lead);
  // The hint must be shown at all.
  ASSERT_NE(at, std::string::npos) << run.output;
  // The command runs from just after the lead to the ")\n" that closes it. The search starts at
  // `at`, so an earlier ")\n" in the output is not taken.
  std::string command = run.output.substr(at + lead.size(), run.output.find(")\n", at) - at - lead.size());
  // The machine folder is quoted as it was given; the profile path follows as printed.
  EXPECT_EQ(command, "quovan --read-log --machine 'my machine' --profile " + profile.string());
  // Replaces the leading "quovan" (6 characters) with the quoted path of the built shell, so the
  // hint runs whether or not the bare name is on PATH.
  command.replace(0, 6, "'" + std::string(QUOVAN_PATH) + "'");
  // Runs the hint through the system's shell from root_, the folder the first run used, so the
  // relative 'my machine' finds the same folder. The output goes to log.txt, which RunCommand is
  // given to read back.
  ShellRun log = RunCommand("cd '" + root_.string() + "' && " + command + " >'" + (root_ / "log.txt").string() + "' 2>&1",
                            root_ / "log.txt");
  // The hint's command must run as printed.
  EXPECT_EQ(log.status, 0) << log.output;
  // The log read through the hint names the missing DEPOSIT key.
  EXPECT_TRUE(Has(log.output, "no page opened: [VIDOZEURL] of SYS:PROP:SYSPARAM has no key DEPOSIT")) << log.output;
}

// With -i, command 15 runs first, then the prompt reads the lines given as standard input.
TEST_F(QuovanRun, InteractivePromptRunsTheCommandsTyped) {
  // Typed lines in order: 17, "14abc", "0x0E", 98, an empty line, then 14.
  ShellRun run = Quovan("-i 15", "17\n14abc\n0x0E\n98\n\n14\n");
  // Only 98 reaches the module as a command; the two malformed entries are just asked again.
  EXPECT_EQ(run.status, 2) << run.output;  // 98: no such command
  // A text that is no whole number is asked again, never run as the number
  // it starts with.
  EXPECT_TRUE(Has(run.output, "command number (Enter to quit)> 14abc\n\"14abc\": no such command (a command is a "
                              "whole number, as quovan --help lists them); not passed to the module\n"))
      << run.output;
  // A hexadecimal entry is refused like one with letters after its digits.
  EXPECT_TRUE(Has(run.output, "> 0x0E\n\"0x0E\": no such command (a command is a whole number")) << run.output;
  // 15 from the command line runs before the prompt.
  EXPECT_TRUE(Has(run.output, "CallFunc(\"15\")\n  [shell] open ")) << run.output;
  // Each typed command is echoed after the prompt, with its CallFunc on the next line.
  EXPECT_TRUE(Has(run.output, "command number (Enter to quit)> 17\nCallFunc(\"17\")\n  [shell] open ")) << run.output;
  // 98 is passed to the module, which knows no such command.
  EXPECT_TRUE(Has(run.output, "command number (Enter to quit)> 98\nCallFunc(\"98\")  (no such command)\n"));
  // An empty line ends the prompt: 14 is never run.
  EXPECT_FALSE(Has(run.output, "CallFunc(\"14\")")) << run.output;
}


}  // namespace

namespace {

// The bank keeps its ledger in the machine folder between runs; --reset-bank
// puts the profile's bank data back. The shell's own queries show the bank's
// answers and its refusal on request.
TEST_F(QuovanRun, TheBankAnswersKeepsItsLedgerAndResetsToTheProfile) {
  // One profile copy shared by all three runs, so the ledger change below is seen by the later
  // runs.
  const fs::path profile = CopyOfDemoProfile();
  // An empty script: no answers at all.
  WriteAll(root_ / "no-answers.txt", "");
  // Every run of this test starts from these same options.
  const std::string base = "--profile '" + profile.string() + "' --script '" + (root_ / "no-answers.txt").string() + "' ";
  // Four queries in one run. The --fail-next placed just before the third makes that NTCCYCUR
  // query get a refusal.
  ShellRun first = Quovan(base +
                          "--bank-query NTCURRAT --bank-query NTINTRAT:NTINTRATX.CCYNBR=32 "
                          "--fail-next NTCCYCUR:refusal "
                          "--bank-query NTCCYCUR:NTCCYCURX.APPCCY=21,NTCCYCURX.CRTCCY=32 "
                          "--bank-query NTQPYCTL:NTBUSMODY.BUSCOD=N20010,NTBUSMODY.BUSMOD=00001");
  // The refusal the run asked for is told by the status all the same.
  EXPECT_EQ(first.status, 9) << first.output;
  // In the run's language, as the bank's other words.
  const std::string refused = Utf8(GBK("银行拒绝了此请求（--fail-next）。"));
  // The closing line names exit status 9 and the refused query, with RETCOD E99 and the message in
  // the run's language (GBK by default).
  EXPECT_TRUE(Has(first.output, "\nexit status 9: --bank-query NTCCYCUR:NTCCYCURX.APPCCY=21,NTCCYCURX.CRTCCY=32: the "
                                "bank answered RETCOD E99 (" + refused + ")\n"))
      << first.output;
  // The first query's status 0 is printed.
  EXPECT_TRUE(Has(first.output, "bank query NTCURRAT -> 0")) << first.output;
  // The buying and selling rates of currency 32 for market type 0, as the profile's ledger holds
  // them.
  EXPECT_TRUE(Has(first.output, "NTCURRATZ: CCYNBR=32 MRKTYP=0 BUYRAT=7.7500000 SELRAT=7.8300000"));
  // The interest rate query, filtered to currency 32.
  EXPECT_TRUE(Has(first.output, "NTINTRATZ: DPSTXT=M06 AMTAMT=9999999999999.99 INTRAT=4.1000"));
  // The planned failure is announced when it is armed.
  EXPECT_TRUE(Has(first.output, "bank: the next NTCCYCUR fails (refusal)"));
  // The refusal carries the same GBK message in its ERRMSG field.
  EXPECT_TRUE(Has(first.output, "RETCOD=E99 ERRMSG=" + refused));
  // The account name is converted from GBK to UTF-8 for the comparison.
  EXPECT_TRUE(Has(first.output, "ACCNAM=" + Utf8(GBK("环球贸易有限公司")))) << first.output;
  // The business-mode query returns 0.
  EXPECT_TRUE(Has(first.output, "bank: NTQPYCTL -> 0,"));
  // The first run leaves the bank's ledger as a database file in the machine folder.
  EXPECT_TRUE(fs::exists(machine_ / "bank" / "ledger.sqlite"));

  // The profile changes; the bank keeps what it has until it is reset.
  std::string ledger = ReadAll(profile / "bank" / "ledger.txt");
  // The rate line of currency 32, market type 0, as the demo data has it.
  const std::string old_rate = "CCYNBR=32 ;MRKTYP=0 ;BUYRAT=7.7500000";
  // The buying rate goes from 7.75 to 7.70 in the copy; the text is the same length, so nothing
  // else in the file moves.
  ledger.replace(ledger.find(old_rate), old_rate.size(), "CCYNBR=32 ;MRKTYP=0 ;BUYRAT=7.7000000");
  // The changed data is written back into the profile copy.
  WriteAll(profile / "bank" / "ledger.txt", ledger);
  // Without --reset-bank the same query must still show the ledger's 7.75.
  ShellRun kept = Quovan(base + "--bank-query NTCURRAT");
  // The rate the ledger already held.
  EXPECT_TRUE(Has(kept.output, "MRKTYP=0 BUYRAT=7.7500000")) << kept.output;
  // --reset-bank rebuilds the ledger from the profile's data.
  ShellRun reset = Quovan(base + "--reset-bank --bank-query NTCURRAT");
  // A reset run must succeed.
  EXPECT_EQ(reset.status, 0) << reset.output;
  // The reset is announced.
  EXPECT_TRUE(Has(reset.output, "bank: reset to the profile's bank data"));
  // The new rate from the changed profile.
  EXPECT_TRUE(Has(reset.output, "MRKTYP=0 BUYRAT=7.7000000")) << reset.output;
  // The reset run must not report replies left unreturned.
  EXPECT_FALSE(Has(reset.output, "ZOVUZ.dll replies not given back"));
}

// A later start whose bank data is the file its ledger was made from takes
// it unread: a fault planted in the middle of the data, its size, its time
// and both its ends kept, goes unseen. Written again, the data is checked
// whole and refused by its line before the machine folder is touched.
TEST_F(QuovanRun, ALaterStartTakesTheBankDataItsLedgerWasMadeFromUnread) {
  // A profile copy whose bank data gets padded.
  const fs::path profile = CopyOfDemoProfile();
  // The copy's bank data file.
  const fs::path data = profile / "bank" / "ledger.txt";
  // 200 KB of comment in the middle, past the first and last 64 KB.
  const std::string filler = "# " + std::string(98, '-') + "\n";
  // The whole data, read so the fillers can be inserted.
  std::string text = ReadAll(data);
  // Every filler goes right before "[FXRATE]", so the block lies inside the file, not at either
  // end.
  const std::size_t middle = text.find("[FXRATE]");
  // Inserting at the same place 2000 times builds one unbroken block of comment lines.
  for (int i = 0; i < 2000; ++i) text.insert(middle, filler);
  // The padded data is written before the first run, so the ledger is made from it.
  WriteAll(data, text);
  // Each run of this test uses the same profile and query.
  const std::string args = "--profile '" + profile.string() + "' --bank-query NTCURRAT";
  // The first run builds the ledger from this data.
  ASSERT_EQ(Quovan(args).status, 0);

  // The data's modification time, to be restored after the planted fault.
  const auto written = fs::last_write_time(data);
  // The start of the 1001st filler line: 1000 × 101 = 101,000 bytes past the block's start, in the
  // middle of the block.
  const std::size_t planted = middle + 1000 * filler.size();
  // The replacement is also 101 bytes: "[NOSUCH]" (8), 92 blanks and "\n". The file's size does
  // not change, and `text` keeps the planted version for the line count below.
  WriteAll(data, text.replace(planted, filler.size(), "[NOSUCH]" + std::string(filler.size() - 9, ' ') + "\n"));
  // Restores the old time, so size, time and both ends match the data the ledger was made from.
  fs::last_write_time(data, written);
  // This start must take the data without reading it.
  ShellRun later = Quovan(args);
  // The planted table goes unseen, so the run succeeds.
  EXPECT_EQ(later.status, 0) << later.output;
  // The query is answered from the ledger as before.
  EXPECT_TRUE(Has(later.output, "bank query NTCURRAT -> 0")) << later.output;

  // A time one second later marks the data as written again.
  fs::last_write_time(data, written + std::chrono::seconds(1));
  // The same run, now on data that counts as new.
  ShellRun changed = Quovan(args);
  // This time the data is checked whole and refused with status 2.
  EXPECT_EQ(changed.status, 2) << changed.output;
  // The planted line's number is the count of line ends before it, plus one.
  const std::string line = std::to_string(std::count(text.begin(), text.begin() + planted, '\n') + 1);
  // The refusal names that line and the unknown table.
  EXPECT_TRUE(Has(changed.output, "bank/ledger.txt:" + line + ": unknown table [NOSUCH]\n")) << changed.output;
}

// Files of the machine folder found damaged: each is named with the way
// out, what needs no such file still runs, and the way out loses nothing
// the file held. Each row: a first run that makes the files, the damage, the
// run that meets it, the run that mends it, and what must still be there.
// "MACHINE" in a text stands for the row's machine folder.
TEST_F(QuovanRun, DamagedFilesOfTheMachineFolderAreNamedAndLoseNothing) {
  // The damage step of each row sets this, and kept_aside compares against it.
  std::string damaged;  // the damaged file as the row left it
  // Whether exactly one file of `folder` named "<stem>-damaged-..." holds
  // the damaged file.
  auto kept_aside = [&](const fs::path& folder, const std::string& stem) {
    // The number of matching files found in the folder.
    int kept = 0;
    // Every entry of the folder is looked at, files and folders alike.
    for (const auto& entry : fs::directory_iterator(folder))
      kept += entry.path().filename().string().starts_with(stem + "-damaged-") && ReadAll(entry.path()) == damaged;
    // Exactly one must match: none or two both fail.
    EXPECT_EQ(kept, 1) << folder;
  };
  // One call of the shell with its expected status and texts.
  struct Run {
    // The shell's arguments for this call.
    std::string args;
    // When set, the run is given this script.
    std::string script = "";  // "": none
    // The expected exit status.
    int status = 0;
    // Each text must appear in the output, with "MACHINE" replaced by the machine folder.
    std::vector<std::string> shown = {};
  };
  // A row's steps run in order: the `before` runs, `damage`, `meets`, then `mends`, whose output
  // goes to `kept`.
  struct Row {
    // Shown with every failure of the row through SCOPED_TRACE.
    const char* name;
    // May be empty, as when the damage itself makes the file.
    std::vector<Run> before;  // the runs that make the files
    // Damages the machine folder between the before runs and the run that meets it.
    std::function<void(const fs::path& machine)> damage;
    // `meets` runs into the damage, and `mends` is the run that repairs it.
    Run meets, mends;
    // What the files hold after the mending run, and what it showed.
    std::function<void(const fs::path& machine, const std::string& mended)> kept;
  } rows[] = {
      {.name = "a damaged ledger",
       .before = {{.args = "--bank-query NTCURRAT"}},
       .damage =
           [&](const fs::path& machine) {
             // Keeps only the first 3000 bytes of the ledger database. `damaged` holds those bytes
             // so kept_aside can find them later.
             damaged = ReadAll(machine / "bank" / "ledger.sqlite").substr(0, 3000);
             // The ledger is overwritten with its own first 3000 bytes.
             WriteAll(machine / "bank" / "ledger.sqlite", damaged);
           },
       .meets = {.args = "14 --bank-query NTCURRAT",
                 .status = 9,  // the bank gave the query no answer
                 .shown = {"bank: the bank's ledger MACHINE/bank/ledger.sqlite is damaged",
                           "--reset-bank puts the profile's data back", "CallFunc(\"14\")\n  [shell] open https://",
                           "bank query NTCURRAT -> -2"}},
       .mends = {.args = "--reset-bank --bank-query NTCURRAT",
                 .shown = {"bank: the refused ledger is kept as MACHINE/bank/ledger-damaged-",
                           "NTCURRATZ: CCYNBR=32 MRKTYP=0 BUYRAT=7.7500000"}},
       .kept = [&](const fs::path& machine, const std::string&) { kept_aside(machine / "bank", "ledger"); }},
      {.name = "a ledger with a damaged page of its requests, which the start does not read",
       .before = {{.args = "--bank-query NTCURRAT"}},
       .damage =
           [&](const fs::path& machine) {
             // DamageFirstPageOf damages the first page of the REQUEST table in place.
             kst_test::DamageFirstPageOf((machine / "bank" / "ledger.sqlite").string(), "REQUEST");
             // The damaged file is read after the damage, so `damaged` is the whole file as left.
             damaged = ReadAll(machine / "bank" / "ledger.sqlite");
           },
       .meets = {.args = "--charset 437 14 --bank-query NTWAUKST",
                 .status = 9,  // the bank gave the query no answer
                 .shown = {"CallFunc(\"14\")\n  [shell] open https://",
                           "bank query NTWAUKST -> -2\n  the exchange failed: Internal error of the bank's host: the "
                           "bank's ledger MACHINE/bank/ledger.sqlite is damaged (database disk image is malformed); "
                           "--reset-bank puts the profile's data back\n"}},
       .mends = {.args = "--reset-bank --bank-query NTWAUKST",
                 .shown = {"bank: the refused ledger is kept as MACHINE/bank/ledger-damaged-",
                           "bank query NTWAUKST -> 0\n"}},
       .kept = [&](const fs::path& machine, const std::string&) { kept_aside(machine / "bank", "ledger"); }},
      {.name = "a folder in the ledger's place",
       .before = {},
       .damage =
           [](const fs::path& machine) {
             // A folder in the ledger's place, made together with its parents.
             fs::create_directories(machine / "bank" / "ledger.sqlite");
             // A file inside that folder, which the kept check looks for after the folder is moved
             // aside.
             WriteAll(machine / "bank" / "ledger.sqlite" / "kept.txt", "kept");
           },
       .meets = {.args = "14 --bank-query NTCURRAT",
                 .status = 9,  // the bank gave the query no answer
                 .shown = {"bank: the bank's ledger MACHINE/bank/ledger.sqlite is a folder, not a file; --reset-bank "
                           "puts the profile's data back\n",
                           "CallFunc(\"14\")\n  [shell] open https://", "bank query NTCURRAT -> -2"}},
       .mends = {.args = "--reset-bank --bank-query NTCURRAT",
                 .shown = {"bank: the refused ledger is kept as MACHINE/bank/ledger-damaged-",
                           "NTCURRATZ: CCYNBR=32 MRKTYP=0 BUYRAT=7.7500000"}},
       .kept =
           [](const fs::path& machine, const std::string&) {
             // How many folders moved aside still hold the marker file.
             int kept = 0;
             // Every entry of the bank folder is looked at.
             for (const auto& entry : fs::directory_iterator(machine / "bank"))
               kept += entry.path().filename().string().starts_with("ledger-damaged-") &&
                       ReadAll(entry.path() / "kept.txt") == "kept";
             // Exactly one folder moved aside must still hold kept.txt with "kept".
             EXPECT_EQ(kept, 1);
           }},
      {.name = "a local information file cut short, with the backup of its last save",
       .before = {{.args = "6",
                   .script = "window TReceiveInfoEditFrm\n  advance 50\n  select lvRecvInfo 0\n  click btnDelete\n"
                             "  click btnSave\n  click btnExit\nend\n"}},
       .damage =
           [&](const fs::path& machine) {
             // The local information file as the first run saved it.
             damaged = ReadAll(machine / "Data" / "localinfo.dat");
             // Half of its bytes are kept, so it can no longer be read.
             damaged.resize(damaged.size() / 2);
             // The halved file replaces the saved one, and `damaged` holds the same bytes.
             WriteAll(machine / "Data" / "localinfo.dat", damaged);
           },
       .meets = {.args = "6",
                 .status = 2,
                 .shown = {"the local information MACHINE/Data/localinfo.dat cannot be read (",
                           "its backup MACHINE/SysData/info-bak.einf, written ",
                           ", reads: --restore-local-info starts from it (the unreadable file is kept aside)"}},
       .mends = {.args = "--restore-local-info 6",
                 .script = kReadPayeeBook,
                 .shown = {"local information: restored from the backup MACHINE/SysData/info-bak.einf, written ",
                           " (the unreadable file is kept as MACHINE/Data/localinfo-damaged-"}},
       .kept =
           [&](const fs::path& machine, const std::string& mended) {
             // The payee book read from the window's list in the mending run's output.
             const std::string book = ReadOf(mended, "lvRecvInfo");
             // The first run's script deleted row 0 and saved. The book restored from the backup
             // must not hold that payee.
             EXPECT_FALSE(Has(book, "ZRK0000001|")) << "the payee deleted before the save\n" << book;
             // The payee that was not deleted is still there.
             EXPECT_TRUE(Has(book, "ZRK0000002|")) << book;
             // The unreadable file must be kept aside once, with its bytes unchanged.
             kept_aside(machine / "Data", "localinfo");
             // The file written from the backup is the one a later start reads.
             ShellRun later = QuovanScript(kReadPayeeBook, "6");
             // That later start must succeed.
             EXPECT_EQ(later.status, 0) << later.output;
             // It reads the rewritten localinfo.dat, not the backup.
             EXPECT_TRUE(Has(later.output, "local information: read from " + (machine / "Data" / "localinfo.dat").string()))
                 << later.output;
             // It shows the same book the mending run showed.
             EXPECT_EQ(ReadOf(later.output, "lvRecvInfo"), book);
           }},
      {.name = "a log whose last line was left without its end",
       .before = {{.args = "14"}},
       .damage =
           [&](const fs::path& machine) {
             // The log as the first run left it.
             const std::string log = ReadAll(machine / "Log" / "kestrum.log");
             // The log's first 20 bytes are appended to its end, so the file ends in a piece of a
             // line with no CR LF.
             damaged = log + log.substr(0, 20);
             // The damaged log replaces the original.
             WriteAll(machine / "Log" / "kestrum.log", damaged);
           },
       .meets = {.args = "14", .shown = {"CallFunc(\"14\")\n  [shell] open https://"}},
       .mends = {.args = "--read-log", .shown = {"][demo][INFO]Kestrum.InitModule Done\n"}},
       .kept =
           [&](const fs::path& machine, const std::string& mended) {
             // The Done entry appears twice: one from the first run, one from the run that met the
             // damage.
             EXPECT_EQ(Count(mended, "][demo][INFO]Kestrum.InitModule Done\n"), 2u) << mended;
             // The cut line is kept as it was and ended; every line after it
             // is an entry of its own.
             const std::string log = ReadAll(machine / "Log" / "kestrum.log");
             // The cut line is still there as written, followed directly by the CR LF the shell
             // added.
             ASSERT_TRUE(log.starts_with(damaged + "\r\n")) << log;
             // How many whole entries follow the cut line.
             int entries = 0;
             // Walks each CR LF-ended line after the cut one. `at` starts 2 bytes past `damaged`,
             // and each step moves just past the line's CR LF.
             for (size_t at = damaged.size() + 2, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
               // Each later line must be valid Base64.
               const auto entry = kst_client::vudivod::FromBase64(log.substr(at, end - at));
               // Each decoded entry starts with "[", as a full entry does.
               EXPECT_TRUE(entry && entry->starts_with("[")) << log.substr(at, end - at);
               // Each decoded line counts as one entry.
               ++entries;
             }
             // At least one entry was written after the cut line.
             EXPECT_GT(entries, 0);
           }},
  };
  // Numbers each row's folder damaged0, damaged1 and so on.
  int index = 0;
  // Rows run one after another.
  for (const Row& row : rows) {
    // Every failure inside the row carries its name.
    SCOPED_TRACE(row.name);
    // Each row gets a new root, so no file of one row's machine folder reaches the next.
    NewRoot("damaged" + std::to_string(index++));
    // Runs one step with or without its script, checks its status and texts, and returns its
    // output for the kept check.
    auto shell = [&](const Run& run) {
      // An empty script means a plain Quovan call.
      ShellRun done = run.script.empty() ? Quovan(run.args) : QuovanScript(run.script, run.args);
      // The run's arguments are shown with a status mismatch.
      EXPECT_EQ(done.status, run.status) << run.args << "\n" << done.output;
      // Each expected text is a copy, so the placeholder can be replaced without changing the row.
      for (std::string text : run.shown) {
        // Every "MACHINE" (7 characters) in the text becomes the machine folder's path.
        for (size_t at; (at = text.find("MACHINE")) != std::string::npos;) text.replace(at, 7, machine_.string());
        // Each expected text is checked on its own.
        EXPECT_TRUE(Has(done.output, text)) << text << "\n" << done.output;
      }
      // The output is returned for the kept check.
      return done.output;
    };
    // The runs that make the files.
    for (const Run& run : row.before) shell(run);
    // The damage goes to the row's machine folder.
    row.damage(machine_);
    // The run that meets the damage.
    shell(row.meets);
    // The mending run's output goes straight to the row's kept check.
    row.kept(machine_, shell(row.mends));
  }
}

// A machine folder prepared in Big5 refuses a run in GBK (the default, or
// English, whose texts are GBK too), naming both code pages, with
// --reset-bank as without it; a run in its own code page still starts.
TEST_F(QuovanRun, AMachineFolderRefusesACodePageItsTextsAreNotIn) {
  // A Big5 run first makes the machine folder in code page 950.
  ASSERT_EQ(Quovan("--charset 950 14").status, 0);
  // Three runs on the GBK side: the default, the same with --reset-bank, and --charset 437.
  for (const char* args : {"14", "--reset-bank 14", "--charset 437 14"}) {
    // Names which run a failure comes from.
    SCOPED_TRACE(args);
    // Each run uses the folder the Big5 run made.
    ShellRun run = Quovan(args);
    // Each is refused with status 2.
    EXPECT_EQ(run.status, 2) << run.output;
    // The refusal names the folder and its code page.
    EXPECT_TRUE(Has(run.output, "quovan: the machine folder " + machine_.string() +
                                    " holds its texts (the payee book, the registry's values) in code page 950 (Big5, "
                                    "as --charset 950 writes it), and this run's character set "))
        << run.output;
    // It also names the code page of this run's character set.
    EXPECT_TRUE(Has(run.output, " reads and writes code page 936 (GBK, as --charset 936 or 437 writes it)"))
        << run.output;
    // The refusal comes before any reset, so --reset-bank is not acted on.
    EXPECT_FALSE(Has(run.output, "bank: reset")) << run.output;
  }
  // A run in the folder's own code page starts, even with --reset-bank.
  ShellRun own = Quovan("--charset 950 --reset-bank 14");
  // That run must succeed.
  EXPECT_EQ(own.status, 0) << own.output;
}

// Shells that start together on a new machine folder, each submitting one
// instruction: every one is accepted and in the ledger.
TEST_F(QuovanRun, ShellsStartingTogetherOnANewMachineFolderLoseNoInstruction) {
  // Four shells start at once.
  constexpr int kShells = 4;
  // One thread per shell.
  std::vector<std::thread> shells;
  // Sized up front, so each thread writes only its own element and the vector never reallocates
  // while the threads run.
  std::vector<ShellRun> runs(kShells);
  // One machine folder shared by all four shells, under the test's top folder.
  const fs::path machine = top_ / "machine";
  // Each shell gets its own root for its output.
  for (int n = 0; n < kShells; ++n) {
    // root_ changes on each pass.
    NewRoot("shell" + std::to_string(n));
    // root is taken by value: the next pass's NewRoot changes root_, possibly before this thread
    // has read it.
    shells.emplace_back([n, &runs, machine, root = root_] {
      // Each shell submits one instruction on the shared folder with standard input from
      // /dev/null. YURREF is SHELL-n, so every instruction can be told apart in the ledger.
      runs[n] = RunQuovan(machine,
                          "--bank-query NTKSTOPR:NTOPRMODX.BUSMOD=00001,NTOPRKSTX.ACCNBR=812345678901,"
                          "NTOPRKSTX.APPAMT=10.00,NTOPRKSTX.EPTDAT=20991231,NTOPRKSTX.EPTTIM=100000,"
                          "NTOPRKSTX.YURREF=SHELL-" +
                              std::to_string(n),
                          "/dev/null", root / "output.txt");
    });
  }
  // All shells must end before their results are read.
  for (std::thread& shell : shells) shell.join();
  // machine_ is pointed at the shared folder before the listing run below.
  machine_ = machine;
  // Each shell's result is checked on its own.
  for (int n = 0; n < kShells; ++n) {
    // Every shell must succeed.
    EXPECT_EQ(runs[n].status, 0) << runs[n].output;
    // Every instruction was accepted.
    EXPECT_TRUE(Has(runs[n].output, "NTKSTRTNZ: ERRCOD=SUC0000")) << runs[n].output;
  }
  // Lists the instructions the ledger holds.
  ShellRun list = Quovan("--bank-query NTKSTTRS");
  // The blank after SHELL-n makes each match exact, so one shell's reference cannot match inside
  // another's.
  for (int n = 0; n < kShells; ++n)
    EXPECT_TRUE(Has(list.output, "YURREF=SHELL-" + std::to_string(n) + " ")) << list.output;
}

}  // namespace

namespace {

// Whether every byte sequence of the text is UTF-8: the terminal shows
// nothing else.
bool IsUtf8(const std::string& text) {
  // Walks the text one whole sequence at a time.
  for (size_t i = 0; i < text.size();) {
    // The byte that starts the sequence, read unsigned so the shifts below give the right values.
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: for example 0xC3 >> 5 is 0x6, so 2 bytes. A byte of the form
    // 10xxxxxx, such as 0x80, fits none of the patterns and gives 0.
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // An unusable lead byte, or a sequence running past the end, fails the text.
    if (length == 0 || i + length > text.size()) return false;
    // Each following byte must have the form 10xxxxxx, which masking with 0xC0 tests as 0x80.
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    // Steps past the whole sequence.
    i += length;
  }
  // Reaching the end means every sequence was whole.
  return true;
}

// Whatever the character set, what the shell prints is UTF-8: the module's
// own fixed texts under 437, the item a step names, typed or scripted.
TEST_F(QuovanRun, EveryTextIsPrintedInUtf8InEachCharacterSet) {
  // The same bytes are used as a scripted item under 950 and as a typed item under 936.
  const std::string hk = "\xE6\xB8\xAF\xE5\x85\x83";  // the item typed, UTF-8
  // Each row is one run with either a script or typed input, and one text it must show.
  struct Row {
    // Shown with every failure through SCOPED_TRACE.
    const char* name;
    // The shell's arguments.
    std::string args;
    std::string script;  // "": answered from standard input
    // What is given as standard input.
    std::string input;
    // One text the output must hold, after the placeholders are replaced.
    std::string shown;
    // The expected exit status.
    int status = 0;
  } rows[] = {
      {"the file-exists question under 437",
       "--charset 437 8",
       "window TFXRateQryFrm\n  advance 50\n  click btSave\n  click btExit\nend\nfile EXISTING\nbox cancel\n",
       "",
       "EXISTING" + Utf8(GBK("文件存在，是否要覆盖？")) + "\n",
       8},  // the save cancelled: the file kept
      {"a scripted item that does not exist, under 950",
       "--charset 950 7",
       "window TINTRateQryFrm\n  advance 50\n  choose cbxCurrencyType " + hk + "\nend\n",
       "",
       "window script: ANSWERS line 3: cannot be done: choose cbxCurrencyType " + hk +
           ": cbxCurrencyType has no item " + hk + "\n",
       4},
      {"an item typed on the terminal that does not exist, under 936",
       "7",
       "",
       "advance 50\nchoose cbxCurrencyType " + hk + "\n\n",
       "> choose cbxCurrencyType " + hk + "\n  cbxCurrencyType has no item " + hk + "\n"},
  };
  // Numbers each row's folder utf8-0, utf8-1 and so on.
  int index = 0;
  // Rows are taken by reference, since their texts are rewritten in place below.
  for (Row& row : rows) {
    // Every failure inside the row carries its name.
    SCOPED_TRACE(row.name);
    // Each row gets a new root.
    NewRoot("utf8-" + std::to_string(index++));
    // A file that already exists. The first row's script saves onto it and cancels the overwrite.
    const std::string existing = (root_ / "rates.txt").string();
    // Every row checks that this file still holds "kept\n" afterwards.
    WriteAll(existing, "kept\n");
    // The placeholders are replaced in both the script and the expected text.
    for (std::string* text : {&row.script, &row.shown}) {
      // Every "EXISTING" (8 characters) becomes the existing file's path.
      for (size_t at; (at = text->find("EXISTING")) != std::string::npos;) text->replace(at, 8, existing);
      // Every "ANSWERS" (7 characters) becomes the script's path, which the error message names.
      for (size_t at; (at = text->find("ANSWERS")) != std::string::npos;)
        text->replace(at, 7, (root_ / "answers.txt").string());
    }
    // The row's own arguments.
    std::string args = row.args;
    // An empty script means the row is answered from standard input.
    if (!row.script.empty()) {
      // The script goes into answers.txt.
      WriteAll(root_ / "answers.txt", row.script);
      // The script option goes before the arguments, quoted for the shell.
      args = "--script '" + (root_ / "answers.txt").string() + "' " + args;
    }
    // The row's input goes to standard input.
    ShellRun run = Quovan(args, row.input);
    // The expected status.
    EXPECT_EQ(run.status, row.status) << run.output;
    // The expected text.
    EXPECT_TRUE(Has(run.output, row.shown)) << row.shown << "\n" << run.output;
    // The whole output, not just the expected text, must be valid UTF-8.
    EXPECT_TRUE(IsUtf8(run.output)) << run.output;
    // The existing file must be unchanged.
    EXPECT_EQ(ReadAll(existing), "kept\n");
  }
}

// On the terminal a print preview shows under the step that made it, while
// the window is still open.
TEST_F(QuovanRun, ThePrintPreviewShowsWhereTheStepMadeIt) {
  // Command 8 with typed steps: advance the clock, print, close the window.
  ShellRun run = Quovan("8", "advance 50\nclick btPrint\nclick btExit\n");
  // The run must succeed.
  EXPECT_EQ(run.status, 0) << run.output;
  // The preview line, with its template and row count, must come straight after the typed print
  // step.
  const size_t preview = run.output.find("TFXRateQryFrm> click btPrint\n  [print] preview, template \"VIDOZE_FXRATE\", 11 rows\n");
  // The line that reports the window closed.
  const size_t closed = run.output.find("  window TFXRateQryFrm closed\n");
  // The preview must be shown at all.
  ASSERT_NE(preview, std::string::npos) << run.output;
  // The preview comes before the close, so it was shown while the window was still open.
  EXPECT_LT(preview, closed) << run.output;
  // Exactly one preview.
  EXPECT_EQ(Count(run.output, "[print] preview"), 1u) << run.output;
}

// What the run was asked for and never used is told at its end; a window
// block that took no window fails the run.
TEST_F(QuovanRun, WhatTheRunDidNotUseIsToldAtItsEnd) {
  // Two window blocks: TNeverOpened, which command 8 never opens, and the block for its own
  // window.
  WriteAll(root_ / "answers.txt",
           "window TNeverOpened\n  click btOK\nend\n"
           "window TFXRateQryFrm\n  advance 50\n  click btExit\nend\n");
  // Three planned failures: two for NTCURRAT and one for NTINTRAT.
  ShellRun run = Quovan("--script '" + (root_ / "answers.txt").string() +
                        "' --fail-next NTCURRAT:empty --fail-next NTCURRAT:malformed --fail-next NTINTRAT:transport 8");
  // Status 4 comes from the block that took no window.
  EXPECT_EQ(run.status, 4) << run.output;
  // The unused block is named with its script line and its one unused step.
  EXPECT_TRUE(Has(run.output, "window script: " + (root_ / "answers.txt").string() +
                                  " line 1: no window TNeverOpened opened; its 1 step was not used\n"))
      << run.output;
  // The block for the window that opened was used.
  EXPECT_FALSE(Has(run.output, "no window TFXRateQryFrm")) << run.output;
  // The window's one NTCURRAT took the first failure.
  EXPECT_FALSE(Has(run.output, "--fail-next NTCURRAT:empty not used")) << run.output;
  // The second NTCURRAT failure found no call left to take.
  EXPECT_TRUE(Has(run.output, "--fail-next NTCURRAT:malformed not used: the bank got no call of NTCURRAT for it\n"))
      << run.output;
  // Command 8's window makes no NTINTRAT call, so that failure is named as unused.
  EXPECT_TRUE(Has(run.output, "--fail-next NTINTRAT:transport not used: the bank got no call of NTINTRAT for it\n"))
      << run.output;
}

// A window step a script cannot do is told at once, by the script's file
// and line, while the window is open; the window's later steps are named as
// not used and the run fails. Steps after the one that closed a window are
// named too, and a text a field cut is told at its step.
TEST_F(QuovanRun, AScriptsStepsThatAreNotDoneAreToldWhereTheyStop) {
  // Each row puts one window block in a script and runs one command against it.
  struct Row {
    const char* name;
    // `command` may carry options as well, as the --clock row does. The steps begin on the
    // script's second line, after the window line.
    std::string command, window, steps;
    // 4 when a step cannot be done, 0 when every step is.
    int status;
    // Searched in order, each after the last.
    std::vector<std::string> told;  // in this order, before the command's result
  } rows[] = {
      {"a control the window lacks", "2", "TRemitFrm",
       "advance 50\nadvance 50\ntype edRecAcount 60012345\nclick btAutoMake\n", 4,
       {"SCRIPT line 4: cannot be done: type edRecAcount 60012345: the window TRemitFrm has no edRecAcount\n",
        "SCRIPT line 5: not used (line 4 could not be done): click btAutoMake\n"}},
      {"a hidden button", "2", "TRemitFrm", "advance 50\nadvance 50\nclick btExchangeRate\nclick btExit\n", 4,
       {"SCRIPT line 4: cannot be done: click btExchangeRate: btExchangeRate is hidden or disabled\n",
        "SCRIPT line 5: not used (line 4 could not be done): click btExit\n"}},
      {"a row the list does not have", "8", "TFXRateQryFrm", "advance 50\nselect lvRateInfo 99\n", 4,
       {"SCRIPT line 3: cannot be done: select lvRateInfo 99: lvRateInfo has no row 99: it has 11 rows, 0 to 10\n"}},
      {"steps after the one that closed the window", "8", "TFXRateQryFrm",
       "advance 50\nclick btExit\nread lvRateInfo\nclose\n", 4,
       {"SCRIPT line 4: cannot be done: read lvRateInfo: the window TFXRateQryFrm had closed before it\n",
        "SCRIPT line 5: not used (line 4 could not be done): close\n",
        "window script: the window TFXRateQryFrm had already closed\n"}},
      {"a text the field cut", "2", "TRemitFrm",
       "advance 50\nadvance 50\ntype edRemAmount 1,234,567,890,123,456.78\nread edRemAmount\nclick btExit\n", 4,
       {"SCRIPT line 4: cannot be done: type edRemAmount 1,234,567,890,123,456.78: edRemAmount takes at most 20 "
        "characters: it took only \"1,234,567,890,123,45\"\n",
        "SCRIPT line 5: not used (line 4 could not be done): read edRemAmount\n"}},
      // The last year the server's clock may show is a year like the others.
      {"an advance within the year 3000", "--clock 30000601100000 8",
       "TFXRateQryFrm", "advance 50\nadvance 86400000\nread lvRateInfo\nclick btExit\n", 0,
       {"  read lvRateInfo:"}},
      {"an advance past the year 3000", "8", "TFXRateQryFrm", "advance 100000000000000\nread lvRateInfo\n", 4,
       {"SCRIPT line 2: cannot be done: advance 100000000000000: it takes the clock past the latest time it may show "
        "(the server's clock, this one plus the profile's offset, stays within the year 3000, the last a date "
        "shows): it may advance at most ",
        "SCRIPT line 3: not used (line 2 could not be done): read lvRateInfo\n"}},
  };
  // Numbers each row's folder stop-0, stop-1 and so on.
  int index = 0;
  // Rows are read in turn, with their told texts copied below before placeholders are filled in.
  for (Row& row : rows) {
    // Every failure inside the row carries its name.
    SCOPED_TRACE(row.name);
    // Each row gets a new root, so the script path is new for each row.
    NewRoot("stop-" + std::to_string(index++));
    // The script's path as the expected messages name it.
    const std::string file = (root_ / "script.txt").string();
    ShellRun run = QuovanScript("window " + row.window + "\n" + row.steps + "end\n", row.command);
    // The expected status.
    EXPECT_EQ(run.status, row.status) << run.output;
    // The search starts where the window opened, so nothing from before it can match.
    size_t at = run.output.find("window " + row.window + " opened:");
    // Each expected text is a copy, so its placeholder can be replaced.
    for (std::string told : row.told) {
      // "SCRIPT" (6 characters) becomes "window script: " and the script's path.
      if (told.starts_with("SCRIPT")) told.replace(0, 6, "window script: " + file);
      // Each text must come after the one before it.
      const size_t next = run.output.find(told, at);
      // Each text must be found.
      EXPECT_NE(next, std::string::npos) << told << "\n" << run.output;
      // The next search starts from this text.
      at = next;
    }
    // A "  -> 0\n" must still follow the last expected text, so the messages came before the
    // command returned. The cut-text row's 20 characters, "1,234,567,890,123,45", are likewise
    // told at their step.
    EXPECT_LT(at, run.output.find("  -> 0\n", at)) << "told while the window was open\n" << run.output;
    // The summary of a step that could not be done appears exactly when the row expects status 4.
    // The year-3000 advance, with status 0, has none.
    EXPECT_EQ(Has(run.output, "script: " + file + ": 1 step could not be done (line "), row.status == 4)
        << run.output;
  }
}

// A script that presses a button the box does not have is told so, with the
// box's own buttons, as a step that cannot be done: the box gets the choice
// that changes nothing (here its only button), and the run stops there.
TEST_F(QuovanRun, AScriptAnswerTheBoxDoesNotHaveIsRefused) {
  // The failing NTCURRAT call brings up a box whose buttons the expected text lists as only ok.
  // The script's "box yes" on its first line cannot answer it.
  ShellRun run = QuovanScript("box yes\nwindow TFXRateQryFrm\n  advance 50\n  click btExit\nend\n",
                              "--fail-next NTCURRAT:transport 8");
  // The script's path as the messages name it.
  const std::string file = (root_ / "script.txt").string();
  // A script answer that could not be used makes the run fail with status 4.
  EXPECT_EQ(run.status, 4) << run.output;
  // "yes" is never taken as the answer.
  EXPECT_FALSE(Has(run.output, "-> yes (script)")) << run.output;
  // The box lists its buttons, refuses the answer, takes ok as the choice that changes nothing,
  // and names the script line.
  EXPECT_TRUE(Has(run.output,
                  "    buttons: ok\n    the script's answer refused: it has no button yes; its buttons: ok\n"
                  "    -> ok (the run had stopped: the choice that changes nothing)\n"
                  "script: " + file + " line 1: cannot be done: box yes: the box \""))
      << run.output;
  // The refusal names the missing button and the box's own buttons.
  EXPECT_TRUE(Has(run.output, "\" has no button yes; its buttons: ok\n")) << run.output;
  EXPECT_TRUE(Has(run.output, "window script: " + file + " line 4: not used (line 1 could not be done): click btExit\n"))
      << run.output;
  // No separate count of unused answers: the one answer was reported by its line instead.
  EXPECT_FALSE(Has(run.output, "of the script not used")) << run.output;
}

// The help text must list every transaction the bank answers.
TEST_F(QuovanRun, HelpListsTheTransactionsTheBankAnswers) {
  // Asking for help must succeed.
  ShellRun run = Quovan("--help");
  // Help exits with status 0.
  EXPECT_EQ(run.status, 0) << run.output;
  // Each name is searched with a blank in front, so it must stand as a word of its own.
  for (const char* funnam : {"NTCURRAT", "NTKSTOPR", "NTHKAINF", "NTWAUKST", "NTWHKLST", "NTGRTKST", "NTCCLKST"})
    EXPECT_TRUE(Has(run.output, std::string(" ") + funnam)) << funnam << "\n" << run.output;
  // A sentence naming only four transactions must not appear.
  EXPECT_FALSE(Has(run.output, "the bank answers NTCURRAT, NTINTRAT, NTCCYCUR and NTQPYCTL")) << run.output;
}

}  // namespace

namespace {

// scripts/demo's own choice of what the shell runs: command 14 when it is
// given no command, whatever the options, on no terminal. The script runs
// from a copy of its folder whose setup, build tool and progress are stubs
// and whose build holds the shell built here, so nothing is built again.
TEST_F(QuovanRun, TheDemoRunsCommandFourteenWhenItIsGivenNoCommand) {
  // A copy of the repository layout inside the test's root.
  const fs::path repo = root_ / "repo";
  // The scripts folder of the copy.
  fs::create_directories(repo / "scripts");
  // The build folder of the copy, where the demo looks for its build.
  fs::create_directories(repo / "build" / "demo");
  // Holds the stub cmake found first on PATH.
  fs::create_directories(root_ / "bin");
  // Only the demo script itself is the real one.
  fs::copy_file(fs::path(KST_SOURCE_DIR) / "scripts" / "demo", repo / "scripts" / "demo");
  // An empty setup stub that does nothing and succeeds.
  WriteAll(repo / "scripts" / "setup", "#!/bin/sh\n");
  // The progress stub reads and drops whatever is piped into it.
  WriteAll(repo / "scripts" / "progress", "#!/bin/sh\ncat >/dev/null\n");
  // A cmake stub that does nothing and succeeds.
  WriteAll(root_ / "bin" / "cmake", "#!/bin/sh\n");
  // An empty build.ninja in the build folder.
  WriteAll(repo / "build" / "demo" / "build.ninja", "");
  // Every stub is made executable for its owner.
  for (const fs::path& stub : {repo / "scripts" / "setup", repo / "scripts" / "progress", root_ / "bin" / "cmake"})
    fs::permissions(stub, fs::perms::owner_exec, fs::perm_options::add);
  // The build's shell is a link to the shell built here, so nothing is built again.
  fs::create_symlink(QUOVAN_PATH, repo / "build" / "demo" / "quovan");
  // Every row except the first uses the test's machine folder.
  const std::string machine = "--machine '" + machine_.string() + "' ";
  // Each row is one call of the demo with its arguments and what it must show.
  const struct {
    // Shown with every failure through SCOPED_TRACE.
    const char* name;
    std::string args;
    // Whether command 14 runs.
    bool fourteen;      // whether command 14 runs
    std::string shown;  // what else the run shows
    // The expected exit status; 2 for the option given without its value.
    int status = 0;
  } rows[] = {
      {"no argument (the default machine folder)", "", true, "machine folder " + (root_ / "data" / "kestrum").string()},
      {"options only", machine + "--charset 437", true, "character set 437"},
      {"a command", machine + "15", false, "CallFunc(\"15\")"},
      {"the prompt", machine + "-i", false, "command number (Enter to quit)> "},
      {"the log", machine + "--read-log", false, "Kestrum.InitModule Done"},
      {"an option without its value", machine + "--charset", false, "--charset needs a value", 2},
  };
  // The rows share the repository copy.
  for (const auto& row : rows) {
    // Every failure inside the row carries its name.
    SCOPED_TRACE(row.name);
    // The output file, rewritten by each row.
    const fs::path output = root_ / "demo.txt";
    // The stub bin folder goes first on PATH. XDG_DATA_HOME points at root/data, under which the
    // first row expects the default machine folder. Standard input from /dev/null keeps the demo
    // off any terminal.
    const ShellRun run = RunCommand("cd '" + root_.string() + "' && PATH='" + (root_ / "bin").string() +
                                        "':\"$PATH\" XDG_DATA_HOME='" + (root_ / "data").string() + "' '" +
                                        (repo / "scripts" / "demo").string() + "' " + row.args + " </dev/null >'" +
                                        output.string() + "' 2>&1",
                                    output);
    // The output read back from the file.
    const std::string& shown = run.output;
    // The expected exit status.
    EXPECT_EQ(run.status, row.status) << shown;
    // Command 14 runs exactly in the rows that give no command and no prompt or log option.
    EXPECT_EQ(Has(shown, "CallFunc(\"14\")"), row.fourteen) << shown;
    // The row's other expected text.
    EXPECT_TRUE(Has(shown, row.shown)) << row.shown << "\n" << shown;
  }
}

// A first build or installation in a log: a few lines of progress, the
// compiler's messages as they come, apt-get's chatter left out.
TEST_F(QuovanRun, ProgressOfTheBuildAndTheInstallationIsAFewLinesInALog) {
  // CMake run again by ninja first: its report left out, its error shown.
  std::string ninja =
      "[0/200] Re-checking globbed directories...\n-- Configuring done (0.1s)\n-- Generating done (0.0s)\n"
      "CMake Warning at CMakeLists.txt:4 (find_package):\n",
      apt;
  // Steps 1 to 200, one line each, as ninja writes them.
  for (int i = 1; i <= 200; ++i) {
    // Each step names its part.
    ninja += "[" + std::to_string(i) + "/200] Building CXX object part" + std::to_string(i) + ".o\n";
    // One compiler warning after step 70.
    if (i == 70) ninja += "part70.cpp:3:1: warning: unused variable\n";
  }
  // Ninja's closing line, which must be left out.
  ninja += "ninja: no work to do.\n";
  // 40 download lines.
  for (int i = 1; i <= 40; ++i) apt += "Get:" + std::to_string(i) + " http://deb.example pkg" + std::to_string(i) + "\n";
  // Then an unpacking line and a setting-up line per package, all of which must be left out.
  for (int i = 1; i <= 40; ++i) apt += "Unpacking pkg" + std::to_string(i) + " ...\nSetting up pkg" + std::to_string(i) + "\n";
  // The ninja text the progress script reads.
  WriteAll(root_ / "ninja.txt", ninja);
  // The install text the progress script reads.
  WriteAll(root_ / "apt.txt", apt);
  // Runs the source tree's progress script with `args`, the named file as standard input, and its
  // output sent to progress.txt.
  auto progress = [&](const std::string& args, const std::string& input) {
    // Each call overwrites the same output file.
    const fs::path output = root_ / "progress.txt";
    // The command, quoted for the system's shell.
    const std::string command = "'" + std::string(KST_SOURCE_DIR) + "/scripts/progress' " + args + " <'" +
                                (root_ / input).string() + "' >'" + output.string() + "' 2>&1";
    // The script must exit with 0.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // The log the script wrote.
    return ReadAll(output);
  };
  // The ninja text as a build.
  const std::string build = progress("ninja build", "ninja.txt");
  // Eleven "build: " lines: the first step, then steps 20, 40 and so on to 200.
  EXPECT_EQ(Count(build, "build: "), 11u) << build;  // the first, each tenth, the last
  // Step 1 of 200 is half a percent, shown as 0%.
  EXPECT_TRUE(Has(build, "build: 0% (1/200)\n")) << build;
  // The re-check line numbered 0 makes no progress line.
  EXPECT_FALSE(Has(build, "(0/200)")) << build;
  // 60 of 200 is 30%. The step-70 warning shows as it comes, between the 60 and 80 lines.
  EXPECT_TRUE(Has(build, "build: 30% (60/200)\npart70.cpp:3:1: warning: unused variable\nbuild: 40% (80/200)\n"))
      << build;
  // The last step is shown at 100%.
  EXPECT_TRUE(Has(build, "build: 100% (200/200)\n")) << build;
  // The step lines themselves and ninja's closing line are left out.
  EXPECT_FALSE(Has(build, "Building CXX") || Has(build, "no work to do")) << build;
  // CMake's "-- " report lines are left out.
  EXPECT_FALSE(Has(build, "-- ")) << build;
  // CMake's warning is kept.
  EXPECT_TRUE(Has(build, "CMake Warning at CMakeLists.txt:4 (find_package):\n")) << build;
  // The install text as a setup of 40 packages.
  const std::string setup = progress("apt setup 40", "apt.txt");
  // Eleven download lines for 40 packages, matching the first plus one per tenth.
  EXPECT_EQ(Count(setup, "setup: downloading "), 11u) << setup;
  // The last setting-up line is shown at 100%.
  EXPECT_TRUE(Has(setup, "setup: setting up 100% (40/40)\n")) << setup;
  // The per-package lines are left out.
  EXPECT_FALSE(Has(setup, "Unpacking") || Has(setup, "Get:")) << setup;
}

}  // namespace
