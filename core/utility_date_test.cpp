/*
 * Tests the date texts, the hexadecimal text and registry round trips. The registry tests use
 * kst::registry calls to set values directly, to make opening or writing fail, and to count open
 * handles. Several tests check that count to be zero after keys were opened.
 */
#include "core/utility_date.h"

#include <gtest/gtest.h>

#include "core/chinese_literal.h"
#include "core/qv_property.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/win32/registry.h"

namespace {

using namespace Utility;

// The stamp is cut or padded to 14 bytes before slicing. The digits flag wins over slash, as the
// "digits without time" row passes both set.
TEST(FormatDateTime, Layouts) {
  struct Case {
    const char* name;
    std::string stamp;
    bool digits, time, slash;
    std::string text;
  };
  const Case cases[] = {
      {"digits with time", "20090715083005", true, true, false, "20090715-08:30:05"},
      {"short stamp padded", "20090715", true, true, false, "20090715-00:00:00"},
      {"empty stamp", "", true, true, false, "00000000-00:00:00"},
      {"long stamp cut", "2009071508300599", true, true, false, "20090715-08:30:05"},
      {"digits without time", "20090715083005", true, false, true, "20090715-08"},
      {"slash with time", "20090715083005", false, true, true, "2009/07/15 08:30:05"},
      {"slash without time", "20090715083005", false, false, true, "2009/07/15 08"},
      {"words", "20090715083005", false, false, false, GBK("2009年07月15日08时")},
      {"words with time", "20090715083005", false, true, false, GBK("2009年07月15日08时30分05秒")},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.stamp, c.digits, c.time, c.slash), c.text) << c.name;
}

// Setting the ANSI code page to 950 switches the words to Big5, where the hour word becomes 時.
TEST(FormatDateTime, Big5WordsUnderCodePage950) {
  kst::desktop::CurrentSettings().ansi_code_page = 950;
  EXPECT_EQ(FormatDateTime("20090715083005", false, true, false), BIG5("2009年07月15日08時30分05秒"));
}

TEST(BytesToHex, UpperCaseNibbles) {
  EXPECT_EQ(BytesToHex(std::string("\x00\x0F\xA0\xFF", 4)), "000FA0FF");
  EXPECT_EQ(BytesToHex(""), "");
}

// Sub-key under which most registry tests write and read.
const char* kKey = "SOFTWARE\\ZRK\\Quovan\\Temp\\SEtIYW5kbGVGcm0w";

TEST(RegistryValues, WriteThenRead) {
  const Property placement = {{"HEIGHT", "480"}, {"LEFT", "0"}, {"TOP", ""}, {"WIDTH", "640"}};
  ASSERT_TRUE(WriteRegistryValues(HKEY_LOCAL_MACHINE, kKey, placement));
  EXPECT_EQ(kst::registry::GetValue(HKEY_LOCAL_MACHINE, kKey, "WIDTH")->bytes, std::string("640\0", 4));
  EXPECT_EQ(kst::registry::GetValue(HKEY_LOCAL_MACHINE, kKey, "WIDTH")->type, static_cast<DWORD>(REG_SZ));

  // The record is pre-filled so that the equality below proves the read clears it first.
  Property read = {{"stale", "x"}};
  EXPECT_TRUE(ReadRegistryValues(HKEY_LOCAL_MACHINE, kKey, read));
  EXPECT_EQ(read, placement);
  QVProperty qv_read;
  EXPECT_TRUE(ReadRegistryValues(HKEY_LOCAL_MACHINE, kKey, qv_read));
  EXPECT_EQ(qv_read.size(), 4u);
  EXPECT_EQ(qv_read["HEIGHT"], "480");
  // No key handle is left open after the write and both reads.
  EXPECT_EQ(kst::registry::OpenHandleCount(), 0);
}

// An empty record still creates the key. Reading it then gives true and clears the stale field.
TEST(RegistryValues, EmptyRecordCreatesTheKey) {
  EXPECT_TRUE(WriteRegistryValues(HKEY_CURRENT_USER, "Software\\Empty", Property{}));
  EXPECT_TRUE(kst::registry::KeyExists(HKEY_CURRENT_USER, "Software\\Empty"));
  Property read = {{"stale", "x"}};
  EXPECT_TRUE(ReadRegistryValues(HKEY_CURRENT_USER, "Software\\Empty", read));
  EXPECT_TRUE(read.empty());
}

TEST(RegistryValues, MissingKeyLeavesTheRecordUntouched) {
  Property read = {{"kept", "1"}};
  EXPECT_FALSE(ReadRegistryValues(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\None", read));
  EXPECT_EQ(read, (Property{{"kept", "1"}}));
}

// Each value probes one bound. Text is cut at its NUL, and TooLong (257 bytes) is skipped. Full
// fills the 256-byte buffer exactly and is kept whole. Number keeps only the bytes before its
// first zero byte.
TEST(RegistryValues, ReadingIsBoundedByTheBuffers) {
  using kst::registry::SetValue;
  SetValue(HKEY_LOCAL_MACHINE, kKey, "Text", REG_SZ, std::string("abc\0def", 8));
  SetValue(HKEY_LOCAL_MACHINE, kKey, "TooLong", REG_SZ, std::string(256, 'x') + '\0');
  // 256 bytes without a NUL: read by the length returned, not as a C string.
  SetValue(HKEY_LOCAL_MACHINE, kKey, "Full", REG_BINARY, std::string(256, 'y'));
  SetValue(HKEY_LOCAL_MACHINE, kKey, "Number", REG_DWORD, std::string("\x05\x00\x00\x00", 4));
  Property read;
  EXPECT_TRUE(ReadRegistryValues(HKEY_LOCAL_MACHINE, kKey, read));
  EXPECT_EQ(read, (Property{{"Full", std::string(256, 'y')}, {"Number", "\x05"}, {"Text", "abc"}}));
}

// Relies on the values being enumerated in the order they were set: First is read, the 256-byte
// name stops the walk, and Last is never reached.
TEST(RegistryValues, OverlongNameStopsWithFalseKeepingWhatWasRead) {
  kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "First", "1");
  kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, std::string(256, 'n'), "2");
  kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "Last", "3");
  Property read;
  EXPECT_FALSE(ReadRegistryValues(HKEY_LOCAL_MACHINE, kKey, read));
  EXPECT_EQ(read, (Property{{"First", "1"}}));
  EXPECT_EQ(kst::registry::OpenHandleCount(), 0);
}

TEST(RegistryValues, WriteFailures) {
  // The first call fails when creating the key, the second when writing its value. The count shows
  // the key is closed after the failed write.
  kst::registry::FailOpen(HKEY_LOCAL_MACHINE, kKey);
  EXPECT_FALSE(WriteRegistryValues(HKEY_LOCAL_MACHINE, kKey, Property{{"A", "1"}}));

  kst::registry::FailWrites(HKEY_CURRENT_USER, kKey);
  EXPECT_FALSE(WriteRegistryValues(HKEY_CURRENT_USER, kKey, Property{{"A", "1"}}));
  EXPECT_EQ(kst::registry::OpenHandleCount(), 0);
}

}  // namespace
