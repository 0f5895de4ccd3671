// The demo profile's own words, one form each: where the windows' designed
// texts leave a choice (帐 or 账, 撤销 or 撤消, 幣種 or 幣別 ...), the
// catalogues the profile words itself hold to the form chosen, so a clerk
// never meets two words for one thing in the messages, the code tables or
// the traditional windows. The designed texts keep their own words and are
// not looked at here: forms.936.txt and the windows' captions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/quovan/host_setup.h"
#include "core/chinese_literal.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

// A literal as the catalogues hold it: UTF-8.
std::string Utf8(int code_page, const std::string& bytes) {
  const std::u8string text = kst::literal::ToUtf8(code_page, bytes);
  return std::string(text.begin(), text.end());
}

TEST(CatalogueWords, EachCatalogueHoldsToTheFormChosenForAWord) {
  const struct {
    const char* file;
    std::string avoided;
    std::string chosen;
  } rules[] = {
      // The simplified messages: 账 of 账户 and 账号, 撤销 of the menu.
      {"txr/messages.936.txt", Utf8(936, GBK("帐")), Utf8(936, GBK("账"))},
      {"txr/messages.936.txt", Utf8(936, GBK("撤消")), Utf8(936, GBK("撤销"))},
      // The code tables: the approver's 否决 (the button's word) and 撤销.
      {"kv/tables/SYS.PROP.HOSTPARAM.ini", Utf8(936, GBK("拒绝")), Utf8(936, GBK("否决"))},
      {"kv/tables/SYS.PROP.HOSTPARAM.ini", Utf8(936, GBK("撤消")), Utf8(936, GBK("撤销"))},
      // The traditional catalogues, which the profile words whole.
      {"txr/messages.950.txt", Utf8(950, BIG5("幣別")), Utf8(950, BIG5("幣種"))},
      {"txr/forms.950.txt", Utf8(950, BIG5("幣別")), Utf8(950, BIG5("幣種"))},
      {"txr/messages.950.txt", Utf8(950, BIG5("信息")), Utf8(950, BIG5("資訊"))},
      {"txr/forms.950.txt", Utf8(950, BIG5("信息")), Utf8(950, BIG5("資訊"))},
      {"txr/messages.950.txt", Utf8(950, BIG5("保存")), Utf8(950, BIG5("儲存"))},
      {"txr/forms.950.txt", Utf8(950, BIG5("保存")), Utf8(950, BIG5("儲存"))},
      {"txr/forms.950.txt", Utf8(950, BIG5("幫助")), Utf8(950, BIG5("說明"))},
  };
  const fs::path demo = ProfileFolder("");
  for (const auto& rule : rules) {
    SCOPED_TRACE(rule.file);
    std::ifstream in(demo / rule.file, std::ios::binary);
    ASSERT_TRUE(in) << rule.file;
    int number = 0;
    bool chosen_used = false;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (line.empty() || line[0] == '#' || line[0] == ';') continue;
      chosen_used = chosen_used || line.find(rule.chosen) != std::string::npos;
      EXPECT_EQ(line.find(rule.avoided), std::string::npos)
          << rule.file << ":" << number << " says " << rule.avoided << " where the profile says " << rule.chosen
          << ": " << line;
    }
    EXPECT_TRUE(chosen_used) << "the rule for " << rule.chosen << " guards nothing in " << rule.file;
  }
}

}  // namespace
}  // namespace quovan
