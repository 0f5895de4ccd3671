/*
 * Checks the Utility validators and the word table against tables of cases. Each validator case
 * pairs a name and a text with the expected answer. The word table test changes the desktop
 * settings' ANSI code page between calls to see that the form GetWord returns follows it.
 */
#include "core/utility_validators.h"

#include <gtest/gtest.h>

#include "core/chinese_literal.h"
#include "platform/desktop/desktop_settings.h"

namespace {

using namespace Utility;

struct TextCase {
  const char* name;
  std::string text;
  bool expected;
};

// Runs the validator on every case and prints the name and text of any mismatch; EXPECT_EQ does
// not stop the loop, so one failing row still lets the rest run.
void Check(bool (*validator)(const std::string&), std::initializer_list<TextCase> cases) {
  for (const TextCase& c : cases) EXPECT_EQ(validator(c.text), c.expected) << c.name << ": " << c.text;
}

// The leap cases follow the Gregorian rule: 2024 divides by 4 and 2000 by 400, while 1900 divides
// by 100 but not by 400, so only the first two have a 29 February.
TEST(Validators, IsDate) {
  Check(IsDate, {
                    {"leap year", "20240229", true},
                    {"leap by 400", "20000229", true},
                    {"not a leap year", "20230229", false},
                    {"century is no leap year", "19000229", false},
                    {"year 0", "00001231", false},
                    {"last day", "99991231", true},
                    {"month 13", "20241301", false},
                    {"day 0", "20240100", false},
                    {"30 days in April", "20240431", false},
                    {"seven bytes", "2024011", false},
                    {"not a digit", "2024013x", false},
                });
}

// These cases test the bounds of the numeric form: 10000 is past year 9999, month 0 is below 1,
// and June has only 30 days.
TEST(Validators, IsValidDate) {
  EXPECT_TRUE(IsValidDate(2024, 2, 29));
  EXPECT_FALSE(IsValidDate(10000, 1, 1));
  EXPECT_FALSE(IsValidDate(2024, 0, 1));
  EXPECT_FALSE(IsValidDate(2024, 6, 31));
}

TEST(Validators, IsTime) {
  Check(IsTime, {
                    {"last second", "235959", true},
                    {"midnight", "000000", true},
                    {"hour 24", "240000", false},
                    {"minute 60", "236000", false},
                    {"second 60", "235960", false},
                    {"five bytes", "23595", false},
                    {"seven bytes", "2359590", false},
                });
}

// The largest amount is the 13-digit integer limit plus two decimals, 16 bytes in all. A lone sign
// and a leading blank fail because a digit must follow the optional sign.
TEST(Validators, IsAmount) {
  Check(IsAmount, {
                      {"integer", "12", true},
                      {"plus sign", "+12.3", true},
                      {"minus sign", "-12.34", true},
                      {"trailing point", "12.", true},
                      {"minus zero", "-0", true},
                      {"13 digits", "1234567890123", true},
                      {"largest", "9999999999999.99", true},
                      {"14 digits", "12345678901234", false},
                      {"leading point", ".5", false},
                      {"empty", "", false},
                      {"lone sign", "+", false},
                      {"three decimals", "12.345", false},
                      {"second point", "1.2.3", false},
                      {"thousands separator", "1,234", false},
                      {"leading blank", " 12", false},
                      {"two signs", "--1", false},
                  });
}

TEST(Validators, IsEmail) {
  // 17 + 1 + 17 makes 35 bytes, the longest address accepted; the extra x in front makes 36.
  const std::string at_35 = std::string(17, 'a') + "@" + std::string(17, 'b');
  Check(IsEmail, {
                     {"plain", "a@b", true},
                     {"starts with @", "@b", true},
                     {"two @", "a@@", true},
                     {"ends with its only @", "a@", false},
                     {"no @", "ab", false},
                     {"lone @", "@", false},
                     {"35 bytes", at_35, true},
                     {"36 bytes", "x" + at_35, false},
                 });
}

// Each GBK ending takes two bytes, so 18 letters plus an ending make 20 bytes, the limit, and 19
// letters make 21. The text holding two endings fails because the first ending found does not end
// it.
TEST(Validators, IsProvince) {
  Check(IsProvince, {
                        {"province", GBK("广东省"), true},
                        {"municipality", GBK("北京市"), true},
                        {"autonomous region", GBK("广西壮族自治区"), true},
                        {"Big5 province", BIG5("臺灣省"), true},
                        {"ends in the second ending", GBK("省市"), true},
                        {"no ending", "A", false},
                        {"no ending, short", "ABCDE", false},
                        {"first occurrence does not end the text", "A" + GBK("省") + "A" + GBK("省"), false},
                        {"20 bytes", std::string(18, 'A') + GBK("省"), true},
                        {"21 bytes", std::string(19, 'A') + GBK("省"), false},
                        {"22 bytes", std::string(20, 'A') + GBK("省"), false},
                    });
}

// The limit is one byte higher than for provinces: 19 letters plus a two-byte ending make 21 bytes
// and pass, while 20 letters make 22 and fail.
TEST(Validators, IsCityOrCounty) {
  Check(IsCityOrCounty, {
                            {"city", GBK("广州市"), true},
                            {"county", GBK("增城县"), true},
                            {"Big5 district", BIG5("新界地區"), true},
                            {"Big5 unit", BIG5("單位"), true},
                            {"no ending", GBK("北京"), false},
                            {"no ending either", GBK("上海"), false},
                            {"district word alone is no ending", GBK("区"), false},
                            {"empty", "", false},
                            {"21 bytes", std::string(19, 'A') + GBK("市"), true},
                            {"22 bytes", std::string(20, 'A') + GBK("市"), false},
                        });
}

TEST(Validators, IsDigits) {
  EXPECT_TRUE(IsDigits(""));
  EXPECT_TRUE(IsDigits("0123456789"));
  EXPECT_FALSE(IsDigits("12a"));
  EXPECT_FALSE(IsDigits("1" + GBK("一")));
}

TEST(Validators, Min) {
  EXPECT_EQ(Min(3, 3), 3);
  EXPECT_EQ(Min(-1, 2), -1);
}

// The code page is set before each pair of lookups, so each pair sees its own form: Big5 under
// 950, GBK under 936 and 437.
TEST(WordTable, FormFollowsTheAnsiCodePageAtEachCall) {
  struct Case {
    unsigned code_page;
    const std::string& hundred_million;
    const std::string& hour;
  };
  const Case cases[] = {
      {950, BIG5("億"), BIG5("時")},
      {936, GBK("亿"), GBK("时")},
      {437, GBK("亿"), GBK("时")},
  };
  for (const Case& c : cases) {
    kst::desktop::CurrentSettings().ansi_code_page = c.code_page;
    EXPECT_EQ(GetWord(Word::HundredMillion), c.hundred_million) << c.code_page;
    EXPECT_EQ(GetWord(Word::Hour), c.hour) << c.code_page;
  }
  // The loop's last case leaves code page 437 in place, so the numeral of 3 comes back in its GBK
  // form.
  EXPECT_EQ(GetWord(Numeral(3)), GBK("叁"));
}

}  // namespace
