#include "client/support/chinese_script.h"

#include <gtest/gtest.h>

namespace {

using kst_client::support::ToSimplifiedUtf8;
using kst_client::support::ToTraditionalUtf8;

// Characters both scripts write alike stay, alone or in a text; the others
// take their usual other form, and phrases their own.
TEST(ChineseScript, KeepsWhatBothScriptsWriteAlike) {
  const struct {
    const char* name;
    const char* simplified;
    const char* traditional;
  } rows[] = {
      {"listed as their own other form, after another", "栗托", "栗托"},
      {"in a text", "栗子托盘", "栗子托盤"},
      {"alike in both", "俱沉著藉姊阪舍杆喂挽漓箝跤", "俱沉著藉姊阪舍杆喂挽漓箝跤"},
      {"different", "国家", "國家"},
      {"listed after their usual other form", "万广价几", "萬廣價幾"},
      {"a phrase's own form", "战栗", "戰慄"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ToTraditionalUtf8(row.simplified), row.traditional) << row.name;
    EXPECT_EQ(ToSimplifiedUtf8(row.traditional), row.simplified) << row.name;
  }
  for (const char* alone : {"栗", "托", "俱", "沉", "著", "藉", "姊", "阪", "舍", "杆", "喂", "挽", "漓", "箝", "跤"}) {
    EXPECT_EQ(ToTraditionalUtf8(alone), alone) << alone;
    EXPECT_EQ(ToSimplifiedUtf8(alone), alone) << alone;
  }
}

}  // namespace
