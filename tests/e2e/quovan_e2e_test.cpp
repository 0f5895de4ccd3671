// The host shell run as the user runs it, on a machine folder of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <vector>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/vudivod/vudivod_crypto.h"
#include "core/chinese_literal.h"
#include "platform/files/native_path.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const fs::path& path, const std::string& text) { ASSERT_TRUE(kst::WriteFileAtomic(path.string(), text)); }

std::string Utf8(const std::string& gbk) {
  const std::u8string text = kst::literal::ToUtf8(936, gbk);
  return std::string(text.begin(), text.end());
}

struct ShellRun {
  int status = -1;
  std::string output;
};

class QuovanRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kst-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top_ = root_ = pattern;
    machine_ = root_ / "machine";
  }

  // A fresh folder (and machine folder) inside this test's, for one row of a
  // table.
  void NewRoot(const std::string& name) {
    root_ = top_ / name;
    fs::create_directories(root_);
    machine_ = root_ / "machine";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(top_, ec);
  }

  // The demo profile, copied so a test can change it.
  fs::path CopyOfDemoProfile() {
    fs::path profile = root_ / "profile";
    fs::copy(fs::path(KST_SOURCE_DIR) / "profiles" / "demo", profile, fs::copy_options::recursive);
    return profile;
  }

  // Drops a host item's line from a profile's items.
  static void RemoveItem(const fs::path& profile, const std::string& key) {
    std::string items = ReadAll(profile / "kv" / "items.txt");
    const auto line = items.find(key + " =");
    ASSERT_NE(line, std::string::npos) << key;
    items.erase(line, items.find('\n', line) - line);
    WriteAll(profile / "kv" / "items.txt", items);
  }

  // The shell as the user calls it: with this test's machine folder (a later
  // --machine in args wins), from `folder`, reading `input`.
  ShellRun Quovan(const std::string& args, const std::string& input = "", const fs::path& folder = "/") {
    const fs::path output = root_ / "output.txt";
    const fs::path stdin_file = root_ / "input.txt";
    WriteAll(stdin_file, input);
    const std::string command = "cd '" + folder.string() + "' && '" + std::string(QUOVAN_PATH) + "' --machine '" +
                                machine_.string() + "' " + args + " <'" + stdin_file.string() + "' >'" +
                                output.string() + "' 2>&1";
    ShellRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.output = ReadAll(output);
    return run;
  }

  // The module's log, each line decoded from its Base64 form (the demo
  // configures no password, so the lines are not enciphered).
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::istringstream stored(ReadAll(machine_ / "Log" / "kestrum.log"));
    std::string line;
    while (std::getline(stored, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto decoded = kst_client::vudivod::FromBase64(line);
      lines.push_back(decoded ? *decoded : "<not Base64: " + line + ">");
    }
    return lines;
  }

  bool LogHas(const std::string& text) {
    for (const auto& line : LogLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  fs::path top_, root_, machine_;
};

bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

TEST_F(QuovanRun, DemoStartsShowsTheMenuOpensTheDepositPageAndUnloads) {
  ShellRun run = Quovan("14");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "InitModule\n  -> 0\n")) << run.output;
  EXPECT_TRUE(LogHas("[INFO]Kestrum.InitModule Done"));
  // The demo user may operate and authorise: the whole menu, in UTF-8.
  EXPECT_TRUE(Has(run.output, "GetConfig: the menu\n  [INFO]\n  MODULE_NAME=Kestrum\n  [ONLINE-MENU]\n")) << run.output;
  EXPECT_TRUE(Has(run.output, "  MENU=" + Utf8(GBK("香港帐户业务")) + "[&K] ;STATUS=ENABLED\n"));
  EXPECT_TRUE(Has(run.output, "COMMAND=11 ;STATUS=ENABLED\n"));
  EXPECT_TRUE(Has(run.output, "  KEY=N20010Auth ;COMMAND=11\n"));
  // Command 14 opens the deposit terms on the bank's site, shown normally.
  EXPECT_TRUE(Has(run.output, "CallFunc(\"14\")\n  [shell] open https://")) << run.output;
  EXPECT_TRUE(Has(run.output, "(show 1, result 42)\n  -> 0\n"));
  EXPECT_TRUE(Has(run.output, "FreeBuffer: the menu given back\n"));
  EXPECT_TRUE(Has(run.output,
                  "unloaded: the module is gone, the SDK and language libraries and every buffer were "
                  "given back\n"));

  // A second start on the same machine keeps its registry and adds nothing.
  ASSERT_TRUE(fs::exists(machine_ / "registry.txt"));
  ShellRun again = Quovan("");
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_TRUE(Has(again.output, "(registry: 0 values added from the profile)")) << again.output;
}

TEST_F(QuovanRun, StartUpFailureIsShownLoggedAndStillUnloadsCleanly) {
  const fs::path profile = CopyOfDemoProfile();
  RemoveItem(profile, "SYS:BASE:APPNAM");
  WriteAll(root_ / "answers.txt", "# the start-up error\nbox ok\n");

  ShellRun run = Quovan("--profile '" + profile.string() + "' --script '" + (root_ / "answers.txt").string() + "' 14");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Has(run.output, "[error box]")) << run.output;
  EXPECT_TRUE(Has(run.output, "-> ok (script)\n  -> -1\n")) << run.output;
  EXPECT_TRUE(Has(run.output, "InitModule failed: no menu, no commands\n"));
  EXPECT_FALSE(Has(run.output, "[shell]"));
  EXPECT_TRUE(LogHas("[INFO]Kestrum.InitModule Done"));
  EXPECT_TRUE(Has(run.output, "unloaded: the module is gone")) << run.output;
}

TEST_F(QuovanRun, UserWithoutTheBusinessGetsNoMenuAndCannotOpenThePage) {
  const fs::path profile = CopyOfDemoProfile();
  WriteAll(profile / "kv" / "recordlists.txt",
           "[SYS:USER:VPAUTY]\nBUSCOD=N30020 ;BUSMOD=00001 ;MODALS=x ;OPRSTP=BUSOPR\n");

  ShellRun run = Quovan("--profile '" + profile.string() + "' 14");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output,
                  "GetConfig: an empty menu (no entry for this user)\nCallFunc(\"14\")  (refused: the user's rights "
                  "do not allow it; it is not in this user's menu)\n  -> 0\n"))
      << run.output;
  EXPECT_FALSE(Has(run.output, "[shell]"));
  EXPECT_TRUE(Has(run.output, "unloaded: the module is gone")) << run.output;
}

TEST_F(QuovanRun, TheApproverOfTheDemoCompanyApprovesAndDoesNotOperate) {
  ShellRun run = Quovan("--user approver");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, ", user approver, character set 936\n")) << run.output;
  EXPECT_FALSE(Has(run.output, "the bank knows no operator")) << run.output;
  // Approval, cancellation and the enquiry; no instruction windows.
  EXPECT_TRUE(Has(run.output, "  KEY=N20010Auth ;COMMAND=11\n")) << run.output;
  EXPECT_TRUE(Has(run.output, "COMMAND=11 ;STATUS=ENABLED\n"));
  for (const char* operate : {"COMMAND=1 ;", "COMMAND=4 ;"})
    EXPECT_FALSE(Has(run.output, operate)) << operate << "\n" << run.output;
  // The operator's run on the same machine folder still has the whole menu.
  ShellRun operator_run = Quovan("");
  EXPECT_TRUE(Has(operator_run.output, "COMMAND=1 ;STATUS=ENABLED\n")) << operator_run.output;
}

// Replaces the line of `file` that starts with `start` by `line` ("" drops it).
void ReplaceLine(const fs::path& file, const std::string& start, const std::string& line) {
  std::string text = ReadAll(file);
  const auto at = text.find("\n" + start);
  ASSERT_NE(at, std::string::npos) << start;
  const auto end = text.find('\n', at + 1);
  text.replace(at + 1, end - at, line.empty() ? "" : line + "\n");
  WriteAll(file, text);
}

TEST_F(QuovanRun, EachWebCommandOpensThePageItsMenuLineNames) {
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
  const std::string long_name(300, 'n');
  const std::string addresses = "kv/tables/SYS.PROP.SYSPARAM.ini";
  struct Edit {
    std::string file;         // in the profile
    std::string start, line;  // the line that starts so becomes `line` ("": dropped)
  };
  struct Row {
    const char* name;
    std::string args = "14";
    std::vector<Edit> edits = {};
    // Anything else the row needs in its folder (`root`, where the shell
    // runs) or its copy of the profile.
    std::function<void(const fs::path& root, const fs::path& profile)> prepare = nullptr;
    int status = 0;
    std::vector<std::string> shown = {};
    std::vector<std::string> logged = {};
    std::string not_shown = "";  // "": no such check
    // Where the shell makes its machine folder, relative to `root`.
    std::string machine = "machine";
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
       .shown = {"CallFunc(\"14\")\n  (the module opened nothing; its log says why: quovan --read-log)\n  -> 0\n"},
       .logged = {"[ERROR][HKCommon::OpenBankWebPage]no page opened for DEPOSIT: SYS:PROP:SYSPARAM has no addresses "
                  "in [VIDOZEURL]"}},
      {.name = "a garbled address table: nothing opens, the log says why",
       .prepare =
           [&addresses](const fs::path&, const fs::path& profile) {
             // Garbled, yet text: a file that is no UTF-8 stops kv.dll's load.
             WriteAll(profile / addresses, std::string("\x01\x7f[[=\0garbage", 13));
           },
       .shown = {"(the module opened nothing; its log says why"},
       .logged = {"has no addresses in [VIDOZEURL]"}},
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
       .shown = {"CallFunc(\"11\")  (refused: the user's rights do not allow it; it is not in this user's menu)\n"
                 "  -> 0\n",
                 "CallFunc(\"12\")  (its window is not in this build"},
       .logged = {"[ERROR][CallFunc]Command 11 refused: the user's rights do not allow it."},
       .not_shown = "CallFunc(\"11\")  (its window"},
      {.name = "a number beyond 32 bits is no command, not wrapped onto 14",
       .args = "4294967310 0x10000000E",
       .shown = {"\"4294967310\": no such command (the number does not fit in 32 bits); not passed to the module\n",
                 "\"0x10000000E\": no such command (the number does not fit in 32 bits); not passed to the module\n"},
       .not_shown = "[shell]"},
      {.name = "a user the profile does not have is refused, naming those it has",
       .args = "--user nobody 14",
       .status = 2,
       .shown = {"has no user \"nobody\" (its users: approver)\n"}},
      {.name = "a user name that leads out of the profile's users is no user",
       .args = "--user ../approver 14",
       .status = 2,
       .shown = {"has no user \"../approver\" (its users: approver)\n"}},
      {.name = "a missing kv/items.txt is named, with the reason",
       .prepare = [](const fs::path&, const fs::path& profile) { fs::remove(profile / "kv" / "items.txt"); },
       .status = 2,
       .shown = {"kv/items.txt (the host's items of the profile): No such file or directory\n"},
       .not_shown = "PROPDIR"},
      {.name = "an unreadable profile file is named, with the system's reason",
       .prepare =
           [](const fs::path&, const fs::path& profile) {
             fs::remove(profile / "kv" / "records.txt");
             fs::create_symlink(profile / "nowhere", profile / "kv" / "records.txt");
           },
       .status = 2,
       .shown = {"kv/records.txt: No such file or directory\n"}},
      {.name = "a machine folder name over 255 bytes: the folder and the reason",
       .args = "--machine " + long_name + " 14",
       .status = 2,
       .shown = {"cannot create the machine folder /", long_name + ": File name too long\n"},
       .not_shown = "filesystem error"},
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
       .shown = {"kv/records.txt: MAXSIZE=abc of SYS:BASE:LOGCFG is not a size in bytes"}},
      {.name = "a log size of 0 is refused",
       .edits = {{"kv/records.txt", "MAXSIZE", "MAXSIZE = 0"}},
       .status = 2,
       .shown = {"kv/records.txt: MAXSIZE=0 of SYS:BASE:LOGCFG is not a size in bytes"}},
      {.name = "--script naming a folder is refused before the machine folder is touched",
       .args = "--script . 14",
       .status = 2,
       .shown = {"the script .: it is a folder, not a file\n"}},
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
  };
  int index = 0;
  for (const Row& row : rows) {
    NewRoot("row" + std::to_string(index++));
    const fs::path profile = CopyOfDemoProfile();
    for (const Edit& edit : row.edits) ReplaceLine(profile / edit.file, edit.start, edit.line);
    if (row.prepare) row.prepare(root_, profile);
    machine_ = root_ / row.machine;
    // The row's arguments come last: a --machine or --profile there wins.
    ShellRun run = Quovan("--machine machine --profile '" + profile.string() + "' " + row.args, "", root_);
    EXPECT_EQ(run.status, row.status) << row.name << "\n" << run.output;
    for (const std::string& text : row.shown)
      EXPECT_TRUE(Has(run.output, text)) << row.name << ": " << text << "\n" << run.output;
    if (!row.not_shown.empty()) {
      EXPECT_FALSE(Has(run.output, row.not_shown)) << row.name << "\n" << run.output;
    }
    for (const std::string& text : row.logged) EXPECT_TRUE(LogHas(text)) << row.name << ": " << text;
    // A refused call leaves the machine folder untouched.
    EXPECT_EQ(fs::exists(machine_), row.status == 0) << row.name;
  }
}

TEST_F(QuovanRun, TheLogReadsBackAsTextEvenEnciphered) {
  const fs::path profile = CopyOfDemoProfile();
  ReplaceLine(profile / "kv" / "records.txt", "PASSWORD", "PASSWORD = demo-log-key");
  ASSERT_EQ(Quovan("--profile '" + profile.string() + "' 14").status, 0);
  // Stored enciphered: the plain Base64 reading finds nothing.
  EXPECT_FALSE(LogHas("Kestrum.InitModule Done"));
  ShellRun log = Quovan("--profile '" + profile.string() + "' --read-log");
  EXPECT_EQ(log.status, 0) << log.output;
  EXPECT_TRUE(Has(log.output, "][demo][INFO]Kestrum.InitModule Done\n")) << log.output;
}

TEST_F(QuovanRun, InteractivePromptRunsTheCommandsTyped) {
  ShellRun run = Quovan("-i 15", "17\n98\n\n14\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "CallFunc(\"15\")\n  [shell] open ")) << run.output;
  EXPECT_TRUE(Has(run.output, "command number (Enter to quit)> 17\nCallFunc(\"17\")\n  [shell] open ")) << run.output;
  EXPECT_TRUE(Has(run.output, "command number (Enter to quit)> 98\nCallFunc(\"98\")  (no such command)\n"));
  // An empty line ends the prompt: 14 is never run.
  EXPECT_FALSE(Has(run.output, "CallFunc(\"14\")")) << run.output;
}

TEST_F(QuovanRun, TestWindowShowsItsTextsInEachCodePageAndIsDrivenByItsScript) {
  struct Case {
    const char* charset;
    int code_page;
    std::string caption, ready, label, currencies, button;
  } cases[] = {
      {"936", 936, GBK("模板演示"), GBK("就绪"), GBK("收款人名称"), GBK("港币 | 美元 | 人民币"), GBK("确定")},
      {"950", 950, BIG5("範本示範"), BIG5("就緒"), BIG5("收款人名稱"), BIG5("港幣 | 美元 | 人民幣"), BIG5("確定")},
      {"437", 437, "Template demo", "Ready", "Payee name", "Hong Kong dollar | US dollar | Renminbi", "OK"},
  };
  for (const auto& c : cases) {
    auto text = [&](const std::string& bytes) {
      if (c.code_page == 437) return bytes;
      const std::u8string utf8 = kst::literal::ToUtf8(c.code_page, bytes);
      return std::string(utf8.begin(), utf8.end());
    };
    WriteAll(root_ / "answers.txt", "window TTemplateDemoFrm\n  tick cbSave\n  click btnOK\nend\n");
    ShellRun run = Quovan(std::string("--charset ") + c.charset + " --script '" + (root_ / "answers.txt").string() + "' 99");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has(run.output, "CallFunc(\"99\")\nwindow TTemplateDemoFrm opened:\n  TTemplateDemoFrm TemplateDemoFrm \"" +
                                    text(c.caption) + "\"\n    TQVStatusBar StatusBar \"" + text(c.ready) +
                                    "\"\n    TQVLabel lbName \"" + text(c.label) + "\"\n"))
        << run.output;
    EXPECT_TRUE(Has(run.output, "    TQVComboBoxEx cbxCurrency [] {" + text(c.currencies) + "}\n")) << run.output;
    EXPECT_TRUE(Has(run.output, "    TQVButton btnOK <" + text(c.button) + ">\n")) << run.output;
    EXPECT_TRUE(Has(run.output, "  -> 0\n")) << run.output;
    EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
    // Every text was in the template: nothing for the log.
    EXPECT_FALSE(LogHas("SetComponetsStrings() failed")) << c.charset;
  }
}

size_t Count(const std::string& output, const std::string& text) {
  size_t n = 0;
  for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
  return n;
}

// Commands 7 and 8 as a user runs them from the shell's script: each asks
// the simulated bank once, shows the demo bank's rates, saves them to the
// file chosen and (exchange rates) previews them through the print library;
// a bank that cannot be reached leaves an error box and an empty list.
TEST_F(QuovanRun, TheRateWindowsAskTheBankShowSaveAndPrintTheRates) {
  struct Row {
    const char* name;
    std::string args;
    std::string window;  // the steps of the window's class
    const char* funnam;
    bool saved;
    std::vector<std::string> shown;
    std::vector<std::string> saved_lines = {};
  } rows[] = {
      {"exchange rates",
       "8",
       "window TFXRateQryFrm\n  advance 50\n  picture\n  click btSave\n  click btPrint\n  click btExit\nend\n",
       "NTCURRAT",
       true,
       {"window TFXRateQryFrm now:\n  TFXRateQryFrm FXRateQryFrm \"" + Utf8(GBK("汇率查询")) + "\"\n",
        "          " + Utf8(GBK("人民币")) + "|0|1.065|1.095\n",
        "          " + Utf8(GBK("日元")) + "|1|0.052|0.0545\n",
        "  [print] preview, template \"VIDOZE_FXRATE\", 7 rows\n",
        "    C_BUYRAT=7.75 ;C_CCYNBR=" + Utf8(GBK("美元")) + " ;C_SELRAT=7.83 ;MRKTYP=0\n"},
       {GBK("美元") + "\t0\t7.75\t7.83\r\n"}},
      {"interest rates",
       "7",
       "window TINTRateQryFrm\n  advance 50\n  choose cbxCurrencyType " + Utf8(GBK("港币")) +
           "\n  click btQuery\n  picture\n  click btSave\n  click btExit\nend\n",
       "NTINTRAT",
       true,
       {"window TINTRateQryFrm now:\n",
        "          " + Utf8(GBK("七天")) + "|0.25%|0.3%\n",
        "          " + Utf8(GBK("三个月")) + "|2.1%|2.25%\n"},
       {GBK("一个月") + "\t1.2%\t1.35%\r\n"}},
      {"the bank not reached",
       "--fail-next NTCURRAT:transport 8",
       "window TFXRateQryFrm\n  advance 50\n  picture\n  read lvRateInfo\n  click btExit\nend\n",
       "NTCURRAT",
       false,
       {"[error box]\n",
        "      TQVBitBtn btPrint <" + Utf8(GBK("打印[&P]")) + "> (disabled)\n      TQVBitBtn btSave <" +
            Utf8(GBK("保存[&S]")) + "> (disabled)\n",
        Utf8(GBK("银行卖出价")) + "\n  read lvRateInfo: \"\"\n  -> 0\n"}},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NewRoot("rates" + std::to_string(index++));
    const fs::path saved = root_ / "rates.txt";
    WriteAll(root_ / "answers.txt", row.window + "file " + saved.string() + "\n");
    ShellRun run = Quovan("--script '" + (root_ / "answers.txt").string() + "' " + row.args);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, std::string("bank: ") + row.funnam), 1u) << run.output;
    for (const std::string& text : row.shown) EXPECT_TRUE(Has(run.output, text)) << text << "\n" << run.output;
    EXPECT_FALSE(Has(run.output, "window script:")) << run.output;
    EXPECT_FALSE(Has(run.output, "(the module opened nothing")) << run.output;
    EXPECT_EQ(fs::exists(saved), row.saved);
    for (const std::string& line : row.saved_lines) EXPECT_TRUE(Has(ReadAll(saved), line)) << line;
    EXPECT_FALSE(LogHas("SetComponetsStrings() failed"));
  }
}

TEST_F(QuovanRun, TestWindowIsOnlyOfferedWhereTheHostSaysSo) {
  const fs::path profile = CopyOfDemoProfile();
  RemoveItem(profile, "SYS:BASE:TESTWINDOW");
  ShellRun run = Quovan("--profile '" + profile.string() + "' 99");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output,
                  "CallFunc(\"99\")\n  (no window: the profile does not offer the test window, "
                  "SYS:BASE:TESTWINDOW = 1)\n  -> 0\n"))
      << run.output;
}

}  // namespace

namespace {

// The bank keeps its ledger in the machine folder between runs; --reset-bank
// puts the profile's bank data back. The shell's own queries show the bank's
// answers and its refusal on request.
TEST_F(QuovanRun, TheBankAnswersKeepsItsLedgerAndResetsToTheProfile) {
  const fs::path profile = CopyOfDemoProfile();
  WriteAll(root_ / "no-answers.txt", "");
  const std::string base = "--profile '" + profile.string() + "' --script '" + (root_ / "no-answers.txt").string() + "' ";
  ShellRun first = Quovan(base +
                          "--bank-query NTCURRAT --bank-query NTINTRAT:NTINTRATX.CCYNBR=32 "
                          "--fail-next NTCCYCUR:refusal "
                          "--bank-query NTCCYCUR:NTCCYCURX.APPCCY=21,NTCCYCURX.CRTCCY=32 "
                          "--bank-query NTQPYCTL:NTBUSMODY.BUSCOD=N20010,NTBUSMODY.BUSMOD=00001");
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_TRUE(Has(first.output, "bank query NTCURRAT -> 0")) << first.output;
  EXPECT_TRUE(Has(first.output, "NTCURRATZ: CCYNBR=32 MRKTYP=0 BUYRAT=7.7500000 SELRAT=7.8300000"));
  EXPECT_TRUE(Has(first.output, "NTINTRATZ: DPSTXT=M06 AMTAMT=9999999999999.99 INTRAT=4.1000"));
  EXPECT_TRUE(Has(first.output, "bank: the next NTCCYCUR fails (refusal)"));
  EXPECT_TRUE(Has(first.output, "RETCOD=E99 ERRMSG=The bank refuses this request (--fail-next)."));
  EXPECT_TRUE(Has(first.output, "ACCNAM=" + Utf8(GBK("环球贸易有限公司")))) << first.output;
  EXPECT_TRUE(Has(first.output, "bank: NTQPYCTL -> 0,"));
  EXPECT_TRUE(fs::exists(machine_ / "bank" / "ledger.sqlite"));

  // The profile changes; the bank keeps what it has until it is reset.
  std::string ledger = ReadAll(profile / "bank" / "ledger.txt");
  const std::string old_rate = "CCYNBR=32 ;MRKTYP=0 ;BUYRAT=7.7500000";
  ledger.replace(ledger.find(old_rate), old_rate.size(), "CCYNBR=32 ;MRKTYP=0 ;BUYRAT=7.7000000");
  WriteAll(profile / "bank" / "ledger.txt", ledger);
  ShellRun kept = Quovan(base + "--bank-query NTCURRAT");
  EXPECT_TRUE(Has(kept.output, "MRKTYP=0 BUYRAT=7.7500000")) << kept.output;
  ShellRun reset = Quovan(base + "--reset-bank --bank-query NTCURRAT");
  EXPECT_EQ(reset.status, 0) << reset.output;
  EXPECT_TRUE(Has(reset.output, "bank: reset to the profile's bank data"));
  EXPECT_TRUE(Has(reset.output, "MRKTYP=0 BUYRAT=7.7000000")) << reset.output;
  EXPECT_FALSE(Has(reset.output, "ZOVUZ.dll replies not given back"));
}

// A damaged ledger stops only what asks the bank; --reset-bank keeps it
// aside and makes a fresh one.
TEST_F(QuovanRun, ADamagedLedgerIsNamedAndTheResetKeepsItAside) {
  ASSERT_EQ(Quovan("--bank-query NTCURRAT").status, 0);
  const fs::path ledger = machine_ / "bank" / "ledger.sqlite";
  const std::string damaged = ReadAll(ledger).substr(0, 3000);
  WriteAll(ledger, damaged);
  const std::string refusal = "the bank's ledger " + ledger.string() + " is damaged";
  ShellRun run = Quovan("14 --bank-query NTCURRAT");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "bank: " + refusal)) << run.output;
  EXPECT_TRUE(Has(run.output, "--reset-bank puts the profile's data back"));
  EXPECT_TRUE(Has(run.output, "CallFunc(\"14\")\n  [shell] open https://")) << run.output;
  EXPECT_TRUE(Has(run.output, "bank query NTCURRAT -> -2")) << run.output;
  EXPECT_EQ(ReadAll(ledger), damaged);

  ShellRun reset = Quovan("--reset-bank --bank-query NTCURRAT");
  EXPECT_EQ(reset.status, 0) << reset.output;
  EXPECT_TRUE(Has(reset.output, "bank: the refused ledger is kept as " + (machine_ / "bank" / "ledger-damaged-").string()))
      << reset.output;
  EXPECT_TRUE(Has(reset.output, "NTCURRATZ: CCYNBR=32 MRKTYP=0 BUYRAT=7.7500000")) << reset.output;
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(machine_ / "bank"))
    kept += entry.path() != ledger && ReadAll(entry.path()) == damaged;
  EXPECT_EQ(kept, 1);
}

// Shells that start together on a new machine folder, each submitting one
// instruction: every one is accepted and in the ledger.
TEST_F(QuovanRun, ShellsStartingTogetherOnANewMachineFolderLoseNoInstruction) {
  constexpr int kShells = 4;
  std::vector<std::thread> shells;
  std::vector<ShellRun> runs(kShells);
  const fs::path machine = top_ / "machine";
  for (int n = 0; n < kShells; ++n) {
    NewRoot("shell" + std::to_string(n));
    shells.emplace_back([n, &runs, machine, root = root_] {
      const std::string command =
          "cd / && '" + std::string(QUOVAN_PATH) + "' --machine '" + machine.string() +
          "' --bank-query NTKSTOPR:NTOPRMODX.BUSMOD=00001,NTOPRKSTX.ACCNBR=812345678901,NTOPRKSTX.APPAMT=10.00,"
          "NTOPRKSTX.EPTDAT=20991231,NTOPRKSTX.EPTTIM=100000,NTOPRKSTX.YURREF=SHELL-" +
          std::to_string(n) + " </dev/null >'" + (root / "output.txt").string() + "' 2>&1";
      const int raw = std::system(command.c_str());
      runs[n].status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      runs[n].output = ReadAll(root / "output.txt");
    });
  }
  for (std::thread& shell : shells) shell.join();
  machine_ = machine;
  for (int n = 0; n < kShells; ++n) {
    EXPECT_EQ(runs[n].status, 0) << runs[n].output;
    EXPECT_TRUE(Has(runs[n].output, "NTKSTRTNZ: ERRCOD=SUC0000")) << runs[n].output;
  }
  ShellRun list = Quovan("--bank-query NTKSTTRS");
  for (int n = 0; n < kShells; ++n)
    EXPECT_TRUE(Has(list.output, "YURREF=SHELL-" + std::to_string(n) + " ")) << list.output;
}

}  // namespace
