/*
 * Checks GetWindowsVersion's codes and the code-page tests case by case. Each case writes into the
 * desktop settings the version fields, a product type and which version records are available. It
 * then expects the code that follows from them.
 */
#include "core/qv_system_info.h"

#include <gtest/gtest.h>

#include "platform/desktop/desktop_settings.h"

namespace {

struct VersionCase {
  const char* name;
  std::uint32_t platform, major, minor;
  std::uint8_t product_type;
  bool ex_record, record;
  std::int32_t expected;
};

TEST(GetWindowsVersion, CodesOfTheHomePlatformsVersions) {
  // Product type 1 is the workstation; types 2 and 3 on major 6 add 9, so 6.1 gives 610 + 9 = 619.
  // With only the short record, NT 4 still gives 499, and with no record at all the result is -1.
  // Platform 0 falls past the switch to 310.
  const VersionCase cases[] = {
      {"WindowsXp", 2, 5, 1, 1, true, true, 510},
      {"Windows2000", 2, 5, 0, 1, true, true, 500},
      {"Server2003", 2, 5, 2, 3, true, true, 520},
      {"Vista", 2, 6, 0, 1, true, true, 600},
      {"Server2008", 2, 6, 0, 3, true, true, 609},
      {"Windows7", 2, 6, 1, 1, true, true, 610},
      {"Server2008R2", 2, 6, 1, 3, true, true, 619},
      {"DomainController2008R2", 2, 6, 1, 2, true, true, 619},
      {"Windows10", 2, 10, 0, 1, true, true, 1000},
      {"Nt4", 2, 4, 0, 1, true, true, 499},
      {"Nt4WithoutExtendedRecord", 2, 4, 0, 1, false, true, 499},
      {"Nt351", 2, 3, 51, 1, true, true, 499},
      {"Windows95", 1, 4, 0, 0, true, true, 400},
      {"Windows98", 1, 4, 10, 0, true, true, 410},
      {"WindowsMe", 1, 4, 90, 0, true, true, 490},
      {"Unknown95Family", 1, 4, 3, 0, true, true, -1},
      {"Win32s", 0, 3, 1, 0, true, true, 310},
      {"NoVersionAtAll", 2, 5, 1, 1, false, false, -1},
  };
  for (const auto& c : cases) {
    auto& s = kst::desktop::CurrentSettings();
    s.version_platform = c.platform;
    s.version_major = c.major;
    s.version_minor = c.minor;
    s.version_product_type = c.product_type;
    s.version_ex_record = c.ex_record;
    s.version_record = c.record;
    EXPECT_EQ(QVUtil::GetWindowsVersion(), c.expected) << c.name;
  }
}

TEST(CodePageTests, FollowTheSystemsAnsiCodePage) {
  struct Case {
    std::uint32_t acp;
    bool big5, gb;
  } cases[] = {{936, false, true}, {950, true, false}, {437, false, false}};
  for (const auto& c : cases) {
    kst::desktop::CurrentSettings().ansi_code_page = c.acp;
    EXPECT_EQ(QVUtil::IsBig5CodePage(), c.big5) << c.acp;
    EXPECT_EQ(QVUtil::IsGBCodePage(), c.gb) << c.acp;
  }
}

}  // namespace
