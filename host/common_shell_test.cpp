/*
 * Runs ShellOpen over accepted and refused targets, checking them through the desktop recorder. A
 * refused target makes no shell call and answers SE_ERR_ACCESSDENIED. An accepted one makes
 * exactly one call that passes the target unchanged.
 */
#include "host/common_shell.h"

#include <gtest/gtest.h>

#include "platform/desktop/desktop.h"
#include "platform/win32/shell32.h"

namespace {

TEST(CommonShell, OpensOnlyWebAddressesShownNormally) {
  struct Case {
    const char* name;
    const char* target;
    bool opened;
  } cases[] = {
      {"https", "https://www.bank.example/hk/fee.html", true},
      {"http with query", "http://bank.example/p?a=1&b=2", true},
      {"scheme in capitals", "HTTPS://bank.example/", true},
      {"local program", "C:\\Windows\\System32\\calc.exe", false},
      {"file address", "file:///C:/Windows/System32/calc.exe", false},
      {"network share", "\\\\server\\share\\run.bat", false},
      {"other scheme", "javascript:alert(1)", false},
      {"scheme without host", "https://", false},
      {"no host, a path", "http:///etc/passwd", false},
      {"leading blank", " https://bank.example/", false},
      {"quote breaks out of the browser's argument", "https://bank.example/\" --load-extension=x", false},
      {"line break", "https://bank.example/\r\nx", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    // Clearing the recorder first keeps each case's calls apart from those of the case before.
    kst::desktop::Reset();
    const int result = Common::ShellOpen(c.target);
    const auto calls = kst::desktop::ShellCalls();
    if (!c.opened) {
      EXPECT_TRUE(calls.empty()) << c.name;
      EXPECT_EQ(result, SE_ERR_ACCESSDENIED) << c.name;
      continue;
    }
    // A result above 32 is the shell's success range.
    EXPECT_GT(result, 32) << c.name;
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].owner, nullptr) << c.name;
    EXPECT_EQ(calls[0].verb, "open") << c.name;
    EXPECT_EQ(calls[0].file, c.target) << c.name;
    // No parameters and no working directory are passed, so the address is the only thing the
    // shell gets.
    EXPECT_EQ(calls[0].parameters, std::nullopt) << c.name;
    EXPECT_EQ(calls[0].directory, std::nullopt) << c.name;
    EXPECT_EQ(calls[0].show, SW_SHOWNORMAL) << c.name;
  }
}

}  // namespace
