// The host shell run as the user runs it, on a machine folder of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
    root_ = pattern;
    machine_ = root_ / "machine";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // The demo profile, copied so a test can change it.
  fs::path CopyOfDemoProfile() {
    fs::path profile = root_ / "profile";
    fs::copy(fs::path(KST_SOURCE_DIR) / "profiles" / "demo", profile, fs::copy_options::recursive);
    return profile;
  }

  ShellRun Quovan(const std::string& args) {
    const fs::path output = root_ / "output.txt";
    const std::string command = "'" + std::string(QUOVAN_PATH) + "' --machine '" + machine_.string() + "' " + args +
                                " </dev/null >'" + output.string() + "' 2>&1";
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

  fs::path root_, machine_;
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
  std::string items = ReadAll(profile / "kv" / "items.txt");
  const auto line = items.find("SYS:BASE:APPNAM");
  ASSERT_NE(line, std::string::npos);
  items.erase(line, items.find('\n', line) - line);
  WriteAll(profile / "kv" / "items.txt", items);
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
  EXPECT_TRUE(Has(run.output, "GetConfig: an empty menu (no entry for this user)\nCallFunc(\"14\")\n  -> 0\n"))
      << run.output;
  EXPECT_FALSE(Has(run.output, "[shell]"));
  EXPECT_TRUE(Has(run.output, "unloaded: the module is gone")) << run.output;
}

}  // namespace

namespace {

// The bank keeps its ledger in the machine folder between runs; --reset-bank
// puts the profile's bank data back. The shell's own queries show the bank's
// answers and its refusal on request.
TEST_F(QuovanRun, TheBankAnswersKeepsItsLedgerAndResetsToTheProfile) {
  const fs::path profile = CopyOfDemoProfile();
  const std::string base = "--profile '" + profile.string() + "' --script /dev/null ";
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
  EXPECT_TRUE(Has(first.output, "ACCNAM=环球贸易有限公司")) << first.output;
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

}  // namespace
