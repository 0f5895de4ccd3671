/*
 * Tests OpenBankWebPage against a VIDOZEURL section written into the fake host store before each
 * test. A key with a web address must reach the shell exactly once, with verb "open" and show 1.
 * An absent key, a key in other case, a program path or an empty value must reach the shell not at
 * all, and no case may show a message box. A host failure while the table is read must leave as
 * TException carrying the host's text, with nothing opened.
 */
#include "hk/services/hk_common_web.h"

#include <gtest/gtest.h>

#include "client/kv/kv.h"
#include "core/t_exception.h"
#include "host/kv.h"
#include "platform/desktop/desktop.h"
#include "platform/win32/libraries.h"

namespace {

using kst_client::kv::Data;

class OpenBankWebPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
    Data().SetIni("SYS:PROP:SYSPARAM",
                  "[BANKTYPE]\r\n0=X\r\n"
                  "[VIDOZEURL]\r\n"
                  "DEPOSIT=https://bank.example/hk/deposit.html\r\n"
                  "REMIT=https://bank.example/hk/remit.html\r\n"
                  "NETBANK=http://bank.example/\r\n"
                  "FEE=https://bank.example/hk/fee.html\r\n"
                  "TIME=C:\\Windows\\System32\\calc.exe\r\n"
                  "AMOUNT=\r\n");
  }
};

TEST_F(OpenBankWebPageTest, OpensTheStoredAddressOfAKnownKeyOnly) {
  struct Case {
    const char* key;
    const char* opened;  // null: nothing handed to the shell
  } cases[] = {
      {"DEPOSIT", "https://bank.example/hk/deposit.html"},
      {"REMIT", "https://bank.example/hk/remit.html"},
      {"NETBANK", "http://bank.example/"},
      {"FEE", "https://bank.example/hk/fee.html"},
      {"PERSONAL", nullptr},  // not in the section
      {"deposit", nullptr},   // keys compare exactly
      {"TIME", nullptr},      // a program path is not a web page
      {"AMOUNT", nullptr},    // an empty address
  };
  for (const auto& c : cases) {
    // The recorded shell calls are cleared before each case, so each case sees only its own call.
    kst::desktop::Reset();
    HKCommon::OpenBankWebPage(c.key);
    const auto calls = kst::desktop::ShellCalls();
    if (!c.opened) {
      EXPECT_TRUE(calls.empty()) << c.key;
      continue;
    }
    // This stops the test before calls[0] would be read from an empty list.
    ASSERT_EQ(calls.size(), 1u) << c.key;
    EXPECT_EQ(calls[0].file, c.opened) << c.key;
    EXPECT_EQ(calls[0].verb, "open") << c.key;
    EXPECT_EQ(calls[0].show, 1) << c.key;
  }
  EXPECT_TRUE(kst::desktop::MessageBoxes().empty());
}

TEST_F(OpenBankWebPageTest, HostFailureReachesTheCaller) {
  // The table read fails at ordinal 306 with this text, and the caught message must equal it
  // unchanged.
  kst_client::kv::FailOrdinal(306, std::string("table locked"));
  try {
    HKCommon::OpenBankWebPage("FEE");
    FAIL() << "no exception";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "table locked");
  }
  EXPECT_TRUE(kst::desktop::ShellCalls().empty());
}

}  // namespace
