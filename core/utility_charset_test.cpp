#include "core/utility_charset.h"

#include <gtest/gtest.h>

#include "core/chinese_literal.h"
#include "platform/desktop/desktop_settings.h"

namespace {

// Each row sits on one edge of a range. 0x81/0x40 is the lowest GBK pair, 0x80 and 0xFF are no
// lead byte, and 0x7F is a trail byte that none of the three accepts. GB2312 needs both bytes at
// A1 or above, so 0xB0/0x40 is GBK and Big5 only. Big5 rejects trails 80-A0, as 0xA4/0x80 shows,
// and leads past F9.
TEST(BytePairs, GbkGb2312AndBig5Ranges) {
  struct Case {
    const char* name;
    unsigned char lead, trail;
    bool gbk, gb2312, big5;
  } cases[] = {
      {"GbkLowest", 0x81, 0x40, true, false, false},
      {"Highest", 0xFE, 0xFE, true, false, false},
      {"LeadTooLow", 0x80, 0x40, false, false, false},
      {"LeadFF", 0xFF, 0x40, false, false, false},
      {"Trail7F", 0x81, 0x7F, false, false, false},
      {"Gb2312NeedsHighTrail", 0xB0, 0x40, true, false, true},
      {"Gb2312Character", 0xB9, 0xFA, true, true, true},
      {"Big5Low", 0xA4, 0x40, true, false, true},
      {"Big5GapTrail", 0xA4, 0x80, true, false, false},
      {"Big5LeadPastF9", 0xFA, 0xA1, true, false, false},
      {"Gb2312LeadPastF7", 0xF8, 0xA1, true, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utility::IsGBKPair(c.lead, c.trail), c.gbk) << c.name;
    EXPECT_EQ(Utility::IsGB2312Pair(c.lead, c.trail), c.gb2312) << c.name;
    EXPECT_EQ(Utility::IsBig5Pair(c.lead, c.trail), c.big5) << c.name;
  }
}

// Only 1028, 3076 and 4100 count; the other ids in the table give false. Each case writes the id
// into the desktop settings before asking, so the answer is read again on each call.
TEST(IsTraditionalChineseSystem, TaiwanHongKongSingapore) {
  struct Case {
    std::uint16_t lang;
    bool traditional;
  } cases[] = {{2052, false}, {1028, true}, {3076, true}, {4100, true}, {5124, false}, {1033, false}};
  for (const auto& c : cases) {
    kst::desktop::CurrentSettings().system_lang_id = c.lang;
    EXPECT_EQ(Utility::IsTraditionalChineseSystem(), c.traditional) << c.lang;
  }
}

TEST(Charset, GbToBig5) {
  struct Case {
    const char* name;
    std::string gbk, big5;
  } cases[] = {
      {"SimplifiedBecomesTraditional", GBK("国"), "\xB0\xEA"},
      {"MixedText", "No." + GBK("国际汇款") + "1", "No." + BIG5("國際匯款") + "1"},
      {"NoBig5FormGivesQuestionMarks", "a" + GBK("ā") + "b", "a??b"},
      {"EmptyText", "", ""},
      {"InputNulAlsoMarkedOnceAnythingIsLost", std::string("x\0", 2) + GBK("ā"), "x????"},
      {"InputNulKeptWhenNothingIsLost", std::string("x\0y", 3), std::string("x\0y", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(Charset::GBToBig5(c.gbk), c.big5) << c.name;
}

TEST(Charset, Big5ToGb) {
  struct Case {
    const char* name;
    std::string big5, gbk;
  } cases[] = {
      {"TraditionalBecomesSimplified", "\xB0\xEA", GBK("国")},
      {"MixedText", "No." + BIG5("國際匯款") + "1", "No." + GBK("国际汇款") + "1"},
      {"NoGbkFormGivesQuestionMarks", std::string("a\x81\x40", 3), "a??"},  // a user-defined Big5 code
  };
  for (const auto& c : cases) EXPECT_EQ(Charset::Big5ToGB(c.big5), c.gbk) << c.name;
}

// Characters both scripts write alike have no other form and stay, both
// ways; a character with another form takes the usual one.
TEST(Charset, EachCharacterTakesItsUsualOtherForm) {
  struct Case {
    const char* name;
    std::string gbk, big5;
  } alike[] = {
      {"Ju", GBK("俱"), BIG5("俱")},   {"Chen", GBK("沉"), BIG5("沉")}, {"Zhu", GBK("著"), BIG5("著")},
      {"Jie", GBK("藉"), BIG5("藉")},  {"Zi", GBK("姊"), BIG5("姊")},   {"Ban", GBK("阪"), BIG5("阪")},
      {"She", GBK("舍"), BIG5("舍")},  {"Gan", GBK("杆"), BIG5("杆")},  {"Wei", GBK("喂"), BIG5("喂")},
      {"Wan", GBK("挽"), BIG5("挽")},  {"Li", GBK("漓"), BIG5("漓")},   {"Qian", GBK("箝"), BIG5("箝")},
      {"Jiao", GBK("跤"), BIG5("跤")},
  };
  for (const auto& c : alike) {
    EXPECT_EQ(Charset::GBToBig5(c.gbk), c.big5) << c.name;
    EXPECT_EQ(Charset::Big5ToGB(c.big5), c.gbk) << c.name;
  }
  // 俱乐部 shows that 俱 stays while 乐 takes its traditional form within the same text.
  const Case other[] = {
      {"ClubKeepsJu", GBK("俱乐部"), BIG5("俱樂部")},
      {"GeTakesItsFirstForm", GBK("个"), BIG5("個")},
      {"Qian", GBK("钳"), BIG5("鉗")},
  };
  for (const auto& c : other) {
    EXPECT_EQ(Charset::GBToBig5(c.gbk), c.big5) << c.name;
    EXPECT_EQ(Charset::Big5ToGB(c.big5), c.gbk) << c.name;
  }
}

}  // namespace
