/*
 * Seeds the real registry through SeedRegistry and reads it back with kst::registry. They cover
 * keeping a value that is already set, trimming, CRLF lines, empty values, conversion under code
 * pages 936 and 950, bad lines that write nothing, and a cut-short last line. Text checks that
 * each value it reads is REG_SZ.
 */
#include "apps/quovan/registry_seed.h"

#include <gtest/gtest.h>

#include "core/chinese_literal.h"
#include "platform/win32/registry.h"

namespace quovan {
namespace {

// Returns the raw stored bytes with their terminating NUL, which is why the expected strings carry
// one extra byte, such as std::string("f", 2).
std::optional<std::string> Text(HKEY root, const char* path, const char* name) {
  auto value = kst::registry::GetValue(root, path, name);
  if (!value) return std::nullopt;
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  return value->bytes;
}

TEST(RegistrySeed, AddsOnlyWhatIsMissing) {
  // Set beforehand, so the seed must leave it as it is; the three written are FormatKey, Empty and
  // Corp.
  kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "TextKey", "changed");
  // The value is written in UTF-8, made from the GBK bytes, so seeding under 936 must store those
  // GBK bytes again.
  const std::u8string name = kst::literal::ToUtf8(936, GBK("环球贸易"));
  const std::string seed =
      "# keys\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZRK\\Kestrum]\n TextKey = kst602 \nFormatKey=f\n\n"
      "[HKCU\\Software\\ZRK]\r\nEmpty =\r\nCorp = " +
      std::string(name.begin(), name.end()) + "\n";
  SeedResult result = SeedRegistry(seed, 936);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.written, 3);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "TextKey"), std::string("changed", 8));
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "FormatKey"), std::string("f", 2));
  EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\ZRK", "Empty"), std::string("", 1));
  EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\ZRK", "Corp"), GBK("环球贸易") + '\0');
  // A second start adds nothing.
  EXPECT_EQ(SeedRegistry(seed, 936).written, 0);
}

TEST(RegistrySeed, BadLineWritesNothing) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  } cases[] = {
      {"value before a key", "A = 1\n", "line 1: a value before the first [key]"},
      {"unknown root", "[HKEY_NOWHERE\\X]\n", "line 1: unknown root in [HKEY_NOWHERE\\X]"},
      {"unclosed key", "[HKLM\\X\n", "line 1: a key is written [ROOT\\path]"},
      {"no equals sign, after a good value", "[HKLM\\X]\nA = 1\nB\n", "line 3: a value is written Name = text"},
  };
  for (const auto& c : cases) {
    SeedResult result = SeedRegistry(c.text, 936);
    EXPECT_EQ(result.error, c.error) << c.name;
    EXPECT_EQ(result.written, 0) << c.name;
    EXPECT_FALSE(kst::registry::GetValue(HKEY_LOCAL_MACHINE, "X", "A")) << c.name;
  }
}

// A value beyond ASCII is seeded in the code page of the run: Big5 under
// 950.
TEST(RegistrySeed, AValueTakesTheBytesOfTheRunsCodePage) {
  const std::u8string name = kst::literal::ToUtf8(950, BIG5("環球貿易"));
  const std::string seed = "[HKCU\\Software\\Big5]\nCorp = " + std::string(name.begin(), name.end()) + "\n";
  SeedResult result = SeedRegistry(seed, 950);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\Big5", "Corp"), BIG5("環球貿易") + '\0');
}

// A file cut short inside its last value seeds nothing, naming its line.
TEST(RegistrySeed, ALastLineWithoutItsEndWritesNothing) {
  SeedResult result = SeedRegistry("[HKLM\\Cut]\nA = 1\nPath = C:\\Program%20Files\\Micro", 936);
  EXPECT_EQ(result.error,
            "line 3: the last line needs its line end (an editor may have left it out): check that the line is whole "
            "and end it");
  EXPECT_FALSE(kst::registry::GetValue(HKEY_LOCAL_MACHINE, "Cut", "A"));
}

}  // namespace
}  // namespace quovan
