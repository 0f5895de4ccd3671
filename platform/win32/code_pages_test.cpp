/*
 * Tests the code-page calls against ICU's reference tables and against fixed byte and UTF-16
 * pairs. The cases cover whole double-byte tables in both directions, the size-query and buffer
 * contract with its last-error codes, default characters and best fit, UTF-8 of surrogates, the
 * kst::win32 string helpers, LCMapStringA's simplified/traditional mapping and CharLowerBuffA.
 * Most conversions go through two local helpers that query the size first and then convert into a
 * buffer of exactly that size, so each case exercises both calls. Tests share process state: the
 * last error, which several clear with SetLastError(0) before a call expected to fail, and the
 * system settings that CP_ACP reads.
 */
#include "platform/win32/code_pages.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/last_error.h"
#include "platform/win32/system_settings.h"

namespace {

// Two-call pattern: a null buffer with size 0 returns the units needed, the string is sized to
// that, and the second call fills it. If the query fails (n == 0) the result is empty, so a
// refusal shows as "" in the comparison; an empty input is refused the same way.
std::u16string ToWide(UINT cp, const std::string& bytes, DWORD flags = 0) {
  const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n > 0) MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

// Same two-call pattern for WideCharToMultiByte. default_char and used go to both calls, so *used
// is left as the filling call sets it, or as the query set it when n is 0.
std::string ToBytes(UINT cp, const std::u16string& wide, LPCSTR default_char = nullptr, BOOL* used = nullptr,
                    DWORD flags = 0) {
  const int n =
      WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, default_char, used);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0)
    WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, default_char, used);
  return out;
}

// Deleter for unique_ptr so the ICU converter is closed whenever the test leaves scope, including
// an ASSERT's early return.
struct IcuCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// Every double-byte code of each code page: the stand-in agrees with the
// home platform's table, code by code, converting the whole table in one
// call; every assigned code is one UTF-16 unit and converts back to its own
// two bytes, except the few the home table maps one way only.
struct TableCase {
  const char* name;
  UINT code_page;
  // ICU converter name opened as the reference the tested call must match.
  const char* icu_table;
  int assigned;  // codes the home table assigns
  int one_way;   // assigned codes that convert back to another code
};

class WholeTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(WholeTable, AgreesWithTheHomeTableAndRoundTrips) {
  const TableCase& c = GetParam();
  UErrorCode status = U_ZERO_ERROR;
  // The reference converter is opened once and reused for every pair of the table.
  std::unique_ptr<UConverter, IcuCloser> reference(ucnv_open(c.icu_table, &status));
  ASSERT_TRUE(U_SUCCESS(status));
  // The STOP callback makes ICU report an unassigned code as an error instead of substituting, so
  // only codes ICU really maps are collected as assigned.
  ucnv_setToUCallBack(reference.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);

  std::string all, assigned_bytes;
  std::u16string assigned_wide;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      // Trails 0x40-0x7E are valid for both pages; above that GBK also takes 0x80-0xFE and Big5
      // only 0xA1-0xFE. 0x7F is skipped for both, and trail 0x80 is tried for 936 but not for 950.
      const bool valid_trail = trail <= 0x7E || (c.code_page == 936 ? trail >= 0x80 : trail >= 0xA1);
      if (!valid_trail) continue;
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      UChar u[4];
      UErrorCode st = U_ZERO_ERROR;
      // Only a pair that gives exactly one UTF-16 unit is counted as assigned; one giving two
      // units (n == 2) lands only in all.
      const int n = ucnv_toUChars(reference.get(), u, 4, pair, 2, &st);
      // Every valid pair, assigned or not, goes into all, so the U+FFFD check below also covers
      // the unassigned codes.
      all.append(pair, 2);
      if (U_SUCCESS(st) && n == 1) {
        assigned_bytes.append(pair, 2);
        assigned_wide += static_cast<char16_t>(u[0]);
      }
    }
  }
  EXPECT_EQ(static_cast<int>(assigned_wide.size()), c.assigned);
  // The whole table is converted in one call, so a pair read out of step would shift every
  // character after it and fail the comparison.
  EXPECT_EQ(ToWide(c.code_page, assigned_bytes), assigned_wide);
  // Unassigned codes become question marks, never ICU's U+FFFD.
  EXPECT_EQ(ToWide(c.code_page, all).find(u'\uFFFD'), std::u16string::npos);

  const std::string back = ToBytes(c.code_page, assigned_wide);
  // Each assigned character must convert back to exactly two bytes, so the pairs of back line up
  // with those of assigned_bytes at the same offsets.
  ASSERT_EQ(back.size(), assigned_bytes.size());
  int one_way = 0;
  // A pair that differs at its offset is a one-way code; Big5 expects 10 of them and GBK none.
  for (size_t i = 0; i < back.size(); i += 2)
    if (back.compare(i, 2, assigned_bytes, i, 2) != 0) ++one_way;
  EXPECT_EQ(one_way, c.one_way);
}

INSTANTIATE_TEST_SUITE_P(CodePages, WholeTable,
                         ::testing::Values(TableCase{"Gbk", 936, "windows-936-2000", 23940, 0},
                                           TableCase{"Big5", 950, "windows-950-2000", 19720, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
  const char* name;
  UINT code_page;
  std::string bytes;
  std::u16string wide;
};

// The codes that tell the home platform's tables from look-alikes (ICU's
// cp950, IBM's 437) and the documented single-byte substitutions.
TEST(CodePages, DecodesTheHomePlatformsCodes) {
  // InvalidTrailIsOneQuestionMark: 0x20 is no trail, so only the lead byte becomes '?' and the
  // space is read as itself. Big5InvalidTrail works the same way with 0x7F.
  const DecodeCase cases[] = {
      {"GbkEuroByte", 936, "\x80", u"\u20AC"},
      {"GbkFFByte", 936, "\xFF", u"\uF8F5"},
      {"GbkGuo", 936, "\xB9\xFA", u"\u56FD"},
      {"Big5HyphenationPoint", 950, "\xA1\x45", u"\u2027"},
      {"Big5FullwidthMacron", 950, "\xA1\xC3", u"\uFFE3"},
      {"Big5FullwidthReverseSolidus", 950, "\xA1\x55", u"\uFF5C"},
      {"Big5FullwidthTilde", 950, "\xA1\xE3", u"\uFF5E"},
      {"Big5Euro", 950, "\xA3\xE1", u"\u20AC"},
      {"Big5TenTwoWays", 950, "\xA2\xCC", u"\u5341"},
      {"Big5FFByte", 950, "\xFF", u"\uF8F8"},
      {"Cp437KeepsControlCodes", 437, "\x1A\x1C\x7F", u"\u001A\u001C\u007F"},
      {"Cp437UpperHalf", 437, "\x80\xE1", u"\u00C7\u00DF"},
      {"InvalidTrailIsOneQuestionMark", 936, "\x81\x20", u"? "},
      {"LeadByteAtTheEnd", 936, "a\xD6", u"a?"},
      {"Big5InvalidTrail", 950, "\xC8\x7F", u"?\u007F"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToWide(c.code_page, c.bytes), c.wide) << c.name;
}

// Big5TenTwoWays decodes "\xA2\xCC" to U+5341, yet U+5341 encodes to "\xA4\x51", which makes it
// one of the ten one_way codes WholeTable counts for Big5.
TEST(CodePages, OneWayCodesConvertBackToTheirTwins) { EXPECT_EQ(ToBytes(950, u"\u5341\u5345"), "\xA4\x51\xA4\xCA"); }

TEST(CodePages, SizeQueryAndBufferContract) {
  // Six bytes: two double-byte characters and two ASCII bytes give 4 units; with -1 the array's
  // terminating NUL is converted too, giving 5.
  const char text[] = "\xD6\xD0\xCE\xC4\x61\x62";  // two Chinese characters, "ab"
  EXPECT_EQ(MultiByteToWideChar(936, 0, text, 6, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(936, 0, text, -1, nullptr, 0), 5) << "-1 counts the terminator";

  WCHAR small[3] = {u'x', u'x', u'x'};
  SetLastError(0);
  // Three units for a text that needs four: the call fails as a whole rather than writing a
  // partial result.
  EXPECT_EQ(MultiByteToWideChar(936, 0, text, 6, small, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  WCHAR exact[4];
  EXPECT_EQ(MultiByteToWideChar(936, 0, text, 6, exact, 4), 4);
  EXPECT_EQ(std::u16string(exact, 4), u"\u4E2D\u6587ab");

  struct Refused {
    const char* name;
    UINT code_page;
    int length;
  } refused[] = {{"EmptyText", 936, 0}, {"LengthBelowMinusOne", 936, -2}, {"UnknownCodePage", 1252, 6}};
  for (const auto& r : refused) {
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(r.code_page, 0, text, r.length, exact, 4), 0) << r.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << r.name;
  }

  SetLastError(0);
  // With MB_ERR_INVALID_CHARS the invalid pair fails the whole call with
  // ERROR_NO_UNICODE_TRANSLATION instead of becoming '?'.
  EXPECT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, "a\x81\x20", 3, exact, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

  char bytes[3];
  SetLastError(0);
  // Two double-byte characters need 4 bytes; a 3-byte buffer fails instead of being written with
  // one character.
  EXPECT_EQ(WideCharToMultiByte(936, 0, u"\u4E2D\u6587", 2, bytes, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// A size query keeps its conversion for the call that follows; that call
// must still convert what it is given.
TEST(CodePages, ConversionAfterASizeQueryIsOfItsOwnText) {
  WCHAR wide[2];
  ASSERT_EQ(MultiByteToWideChar(936, 0, "\xD6\xD0", 2, nullptr, 0), 1);
  ASSERT_EQ(MultiByteToWideChar(936, 0, "\xCE\xC4", 2, wide, 2), 1);
  EXPECT_EQ(wide[0], u'\u6587');
  ASSERT_EQ(MultiByteToWideChar(936, 0, "\xD6\xD0", 2, nullptr, 0), 1);
  // The query was for 936, the conversion is for 950: the same two bytes must give the Big5
  // character.
  ASSERT_EQ(MultiByteToWideChar(950, 0, "\xD6\xD0", 2, wide, 2), 1);
  EXPECT_EQ(wide[0], u'\u7B22') << "same bytes, other code page";

  char bytes[2];
  BOOL used = FALSE;
  // The query passes a NUL default and the conversion passes "*", so a result reused from the
  // query would show up as a NUL byte.
  ASSERT_EQ(WideCharToMultiByte(950, 0, u"\u4EEC", 1, nullptr, 0, "\0", &used), 1);
  ASSERT_EQ(WideCharToMultiByte(950, 0, u"\u4EEC", 1, bytes, 2, "*", &used), 1);
  EXPECT_EQ(bytes[0], '*') << "same text, other default";
  EXPECT_TRUE(used);
}

TEST(CodePages, AnsiCodePageFollowsTheDesktopSetting) {
  EXPECT_EQ(ToBytes(CP_ACP, u"\u4E2D"), "\xD6\xD0");
  kst::win32::CurrentSystemSettings().ansi_code_page = 950;
  // The setting is read at each call, so CP_ACP switches to Big5 from the next conversion on; the
  // change stays for the rest of the process.
  EXPECT_EQ(ToBytes(CP_ACP, u"\u4E2D"), "\xA4\xA4");
}

struct EncodeCase {
  const char* name;
  UINT code_page;
  std::u16string wide;
  const char* default_char;
  DWORD flags;
  std::string bytes;
  BOOL used_default;
};

TEST(CodePages, DefaultCharacterAndBestFit) {
  const EncodeCase cases[] = {
      {"UnmappableTakesQuestionMark", 950, u"a\u4EEC", nullptr, 0, "a?", TRUE},
      {"GivenNulDefault", 950, u"a\u4EECb", "\0", 0, std::string("a\0b", 3), TRUE},
      {"GivenDoubleByteDefault", 950, u"\u4EEC", "\xA1\x48", 0, "\xA1\x48", TRUE},
      {"AllMapped", 950, u"\u570B", "\0", 0, "\xB0\xEA", FALSE},
      {"BestFitIsNotADefault", 936, u"\u00C0", nullptr, 0, "\xA8\xA4", FALSE},
      {"NoBestFitWhenRefused", 936, u"\u00C0", nullptr, WC_NO_BEST_FIT_CHARS, "?", TRUE},
      {"LoneSurrogate", 936, u"a\xD800\x62", nullptr, 0, "a?b", TRUE},
      {"SupplementaryCharacterIsOneDefault", 936, u"\U0001F600", nullptr, 0, "?", TRUE},
      {"Cp437Unmappable", 437, u"\u00C7\u4E2D", nullptr, 0, "\x80?", TRUE},
  };
  for (const auto& c : cases) {
    // 2 is neither TRUE nor FALSE, so each expected value proves the call wrote *used rather than
    // leaving it.
    BOOL used = 2;
    EXPECT_EQ(ToBytes(c.code_page, c.wide, c.default_char, &used, c.flags), c.bytes) << c.name;
    EXPECT_EQ(used, c.used_default) << c.name;
  }
  BOOL used = FALSE;
  SetLastError(0);
  // For UTF-8 a non-null used_default is refused with ERROR_INVALID_PARAMETER, even when every
  // character maps.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0) << "UTF-8 takes no default";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// UTF-8 as the home platform writes it: a surrogate without its partner
// becomes U+FFFD, wherever it stands; a pair is one four-byte character.
TEST(CodePages, Utf8OfLoneSurrogatesAndPairs) {
  const struct {
    const char* name;
    std::u16string wide;
    std::string bytes;
  } cases[] = {
      {"Ascii", u"abc", "abc"},
      {"Chinese", u"a\u4E2D", "a\xE4\xB8\xAD"},
      {"Pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"LoneHigh", u"a\xD800\x62", "a\xEF\xBF\xBD" "b"},
      {"LoneLow", u"a\xDC00\x62", "a\xEF\xBF\xBD" "b"},
      {"HighAtTheEnd", u"a\xD83D", "a\xEF\xBF\xBD"},
      {"PairReversed", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToBytes(CP_UTF8, c.wide), c.bytes) << c.name;
    // The FromWide helper must give the same bytes as the direct call.
    EXPECT_EQ(kst::win32::FromWide(CP_UTF8, c.wide), c.bytes) << c.name;
  }
  char small[3];
  SetLastError(0);
  // "a" plus one three-byte UTF-8 character needs 4 bytes; 3 is too small.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\u4E2D", 2, small, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// Texts of ASCII alone convert to themselves in every code page, both ways
// and through the whole-text helpers, control codes and NUL included.
TEST(CodePages, AsciiIsItselfInEveryCodePage) {
  std::string bytes;
  // All 128 bytes from NUL up; the explicit-size helpers carry the embedded NUL, and wide widens
  // each byte to one unit.
  for (int b = 0; b < 0x80; ++b) bytes += static_cast<char>(b);
  const std::u16string wide(bytes.begin(), bytes.end());
  for (UINT cp : {936u, 950u, 437u, CP_UTF8}) {
    EXPECT_EQ(ToWide(cp, bytes), wide) << cp;
    EXPECT_EQ(ToBytes(cp, wide), bytes) << cp;
    EXPECT_EQ(kst::win32::ToWide(cp, bytes), wide) << cp;
    EXPECT_EQ(kst::win32::FromWide(cp, wide), bytes) << cp;
  }
  WCHAR two[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(936, 0, "abc", 3, two, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, two, 2), 0) << "an unknown code page stays refused";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  BOOL used = TRUE;
  // used starts TRUE, so the size query itself has to set it to FALSE when no default was needed.
  EXPECT_EQ(WideCharToMultiByte(950, 0, u"ab", 2, nullptr, 0, nullptr, &used), 2);
  EXPECT_FALSE(used);
}

// The forms that write into a string the caller keeps: ToWide replaces its
// content, AppendFromWide appends; both as the whole-text forms convert.
TEST(CodePages, ConversionsIntoAKeptString) {
  std::u16string wide = u"old content";
  kst::win32::ToWide(936, "No.\xD6\xD0", wide);
  EXPECT_EQ(wide, u"No.\u4E2D");
  // An empty text gives "" and also drops what the kept string held before.
  kst::win32::ToWide(CP_UTF8, "", wide);
  EXPECT_EQ(wide, u"");

  std::string bytes = "kept ";
  kst::win32::AppendFromWide(936, u"A\u4E2D", bytes);
  kst::win32::AppendFromWide(950, u"\u4EEC", bytes);
  kst::win32::AppendFromWide(CP_UTF8, u"\u4E2D", bytes);
  kst::win32::AppendFromWide(437, u"b", bytes);
  // The 950 part appends '?', since Big5 has no form for U+4EEC (see UnmappableTakesQuestionMark),
  // and each call appends after the bytes already there.
  EXPECT_EQ(bytes, "kept A\xD6\xD0?\xE4\xB8\xAD" "b");
}

std::string MapChinese(LCID locale, DWORD flag, const std::string& text) {
  // The output buffer is exactly the input's size, since the mapping keeps the length; out is
  // returned even when the call fails.
  std::string out(text.size(), '\0');
  const int n =
      LCMapStringA(locale, flag, text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
  EXPECT_EQ(n, static_cast<int>(text.size()));
  return out;
}

TEST(LCMapString, SimplifiedAndTraditionalKeepTheLength) {
  struct Case {
    const char* name;
    DWORD flag;
    std::string in, out;
  } cases[] = {
      {"GuoToTraditional", LCMAP_TRADITIONAL_CHINESE, "\xB9\xFA", "\x87\xF8"},
      {"GuoToSimplified", LCMAP_SIMPLIFIED_CHINESE, "\x87\xF8", "\xB9\xFA"},
      {"AsciiAndUnchangedKept", LCMAP_TRADITIONAL_CHINESE, "A\xD6\xD0\x31", "A\xD6\xD0\x31"},
      {"MixedText", LCMAP_TRADITIONAL_CHINESE, "x\xB9\xFA\xBC\xCA", "x\x87\xF8\xEB\x48"},
      {"LoneLeadByteKept", LCMAP_TRADITIONAL_CHINESE, "\xB9\xFA\xB9", "\x87\xF8\xB9"},
      {"GbkTrailByte80", LCMAP_SIMPLIFIED_CHINESE, "\x82\x80", "\xB8\xF6"},
      {"EuroByteBeforeACharacter", LCMAP_TRADITIONAL_CHINESE, "\x80\xB9\xFA", "\x80\x87\xF8"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapChinese(2052, c.flag, c.in), c.out) << c.name;
}

// 栗 and 托 are listed after 慄 and 託 among their traditional forms; they,
// and thirteen characters the tables list with themselves first or not at
// all, stay in either direction. 万 (listed after 萬) is not kept.
TEST(LCMapString, CharactersBothScriptsWriteAlikeStay) {
  // Fifteen double-byte characters in 30 bytes each; both directions must leave the whole text
  // unchanged.
  const std::string gbk = "\xC0\xF5\xCD\xD0\xBE\xE3\xB3\xC1\xD6\xF8\xBD\xE5\xE6\xA2\xDA\xE6\xC9\xE1\xB8\xCB"
                          "\xCE\xB9\xCD\xEC\xC0\xEC\xF3\xE9\xF5\xD3";
  const std::string big5 = "\xAE\xDF\xA6\xAB\xAD\xD1\xA8\x49\xB5\xDB\xC2\xC7\xA9\x6E\xA8\xC1\xAA\xD9\xA7\xFD"
                           "\xB3\xDE\xAE\xBE\xBA\x76\xBA\xE3\xB8\xF8";
  EXPECT_EQ(MapChinese(2052, LCMAP_TRADITIONAL_CHINESE, gbk), gbk);
  EXPECT_EQ(MapChinese(2052, LCMAP_SIMPLIFIED_CHINESE, gbk), gbk);
  EXPECT_EQ(MapChinese(1028, LCMAP_TRADITIONAL_CHINESE, big5), big5);
  EXPECT_EQ(MapChinese(1028, LCMAP_SIMPLIFIED_CHINESE, big5), big5);
  EXPECT_EQ(MapChinese(2052, LCMAP_TRADITIONAL_CHINESE, "\xCD\xF2"), "\xC8\x66");  // 万 -> 萬
}

TEST(LCMapString, SizeQueryAndRefusals) {
  char out[8];
  // -1 includes the terminating NUL, so two bytes need 3.
  EXPECT_EQ(LCMapStringA(2052, LCMAP_TRADITIONAL_CHINESE, "\xB9\xFA", -1, nullptr, 0), 3);
  SetLastError(0);
  EXPECT_EQ(LCMapStringA(2052, LCMAP_TRADITIONAL_CHINESE, "\xB9\xFA", 2, out, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  SetLastError(0);
  // 1033 is none of the Chinese locales, so the call is refused; asking for both directions at
  // once is refused as well.
  EXPECT_EQ(LCMapStringA(1033, LCMAP_TRADITIONAL_CHINESE, "ab", 2, out, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LCMapStringA(2052, LCMAP_TRADITIONAL_CHINESE | LCMAP_SIMPLIFIED_CHINESE, "ab", 2, out, 8), 0);
}

// A code the code page does not assign fails its inner conversion; it is
// kept, and the caller's last error is not disturbed.
TEST(LCMapString, KeepsTheLastErrorWhenAnInnerConversionFails) {
  const std::string unassigned = "\xA3\xFE";
  // Precondition: the pair is unassigned in 950, so converting it on its own fails.
  ASSERT_EQ(MultiByteToWideChar(950, MB_ERR_INVALID_CHARS, unassigned.data(), 2, nullptr, 0), 0);
  // A sentinel that LCMapStringA must leave untouched while the inner conversion of the unassigned
  // pair fails and the pair is copied as it is.
  SetLastError(12345);
  EXPECT_EQ(MapChinese(1028, LCMAP_SIMPLIFIED_CHINESE, "a" + unassigned), "a" + unassigned);
  EXPECT_EQ(GetLastError(), 12345u);
}

// GBK "\xA3\xC1" is the full-width A, whose lower-case form has the same
// length; "\xD6\xD0" (a Chinese character) and its trail byte stay.
TEST(CharLowerBuff, LowersCharactersOfTheAnsiCodePage) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"ascii", "C:\\Dir\\BOOK.XLS", "c:\\dir\\book.xls"},
      {"double-byte characters", "\xD6\xD0" "A\xA3\xC1", "\xD6\xD0" "a\xA3\xE1"},
      {"bytes of no character", "A\xFF" "B", "a\xFF" "b"},
  };
  for (Case& c : cases) {
    // The return value must equal the length given, and the buffer is lowered in place.
    EXPECT_EQ(CharLowerBuffA(c.in.data(), static_cast<DWORD>(c.in.size())), c.in.size()) << c.name;
    EXPECT_EQ(c.in, c.out) << c.name;
  }
}

}  // namespace
