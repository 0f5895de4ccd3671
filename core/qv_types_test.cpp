/*
 * Tests that pin down how the value types behave. QVProperty keys and QVIniPlus section names sort
 * by unsigned byte value. A subscript read inserts a key, while GetValue does not. Copies of
 * record lists are deep. A QVProperty or QVIniPlus can be deleted through a QVMap pointer. A
 * QVString made from a C text stops at the first NUL. TException carries its text in Message.
 */
#include "core/qv_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/chinese_literal.h"

namespace {

// Collects the keys in the record's own iteration order, so comparing the result with a fixed list
// checks how the map orders its keys.
std::vector<std::string> Keys(const QVProperty& record) {
  std::vector<std::string> keys;
  for (const auto& field : record) keys.push_back(field.first);
  return keys;
}

TEST(RecordValues, KeysInUnsignedByteOrder) {
  QVProperty record;
  // "B" (0x42) sorts before "a" (0x61), and "a" before "~" (0x7E). The key starting with 0xB0
  // sorts last because bytes compare as unsigned; a signed comparison would put it first.
  for (const char* key : {"\xB0\xA1", "a", "B", "AB", "A", "~"}) record[key] = "v";
  EXPECT_EQ(Keys(record), (std::vector<std::string>{"A", "AB", "B", "a", "~", "\xB0\xA1"}));
}

TEST(RecordValues, KeyOrderIsTheOrderOfTheBytes) {
  // Prefixes, differences inside and after the first four bytes, high bytes
  // in every position, NUL bytes and names longer than 32 bytes.
  const std::vector<std::string> keys = {
      "", "A", "AB", "ABC", "ABCD", "ABCDE", "ABCE", "ABDD", "AB\x80", "ABz", "\x80", "\xFF\x01", "\xFF",
      std::string("A\0", 2), std::string("A\0B", 3), std::string("ABCD\0", 5), "FLDANBR", "FLDBNBR", "FLDANBRX",
      std::string(40, 'k'), std::string(40, 'k') + "a", std::string(39, 'k') + "\x90", std::string(33, 'k')};
  for (const std::string& a : keys) {
    // std::string's < compares through char_traits<char>, which orders bytes as unsigned char.
    // That makes it the reference for every pair, including prefixes, embedded NULs and keys
    // longer than 32 bytes.
    for (const std::string& b : keys) EXPECT_EQ(QVByteLess{}(a, b), a < b) << a << " / " << b;
  }
  QVProperty record;
  for (const std::string& key : keys) record[key] = "v";
  std::vector<std::string> sorted = keys;
  // Sorting with that same operator gives the order the record must iterate in.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Keys(record), sorted);
}

TEST(RecordValues, SectionNamesInUnsignedByteOrder) {
  QVIniPlus ini;
  // A subscript with no assignment still adds an empty section.
  ini[GBK("中")];
  ini["z"];
  ini["Z"];
  std::vector<std::string> names;
  for (const auto& section : ini) names.push_back(section.first);
  // "Z" (0x5A) sorts before "z" (0x7A), and both sort before the GBK text, whose lead byte is 0x80
  // or more.
  EXPECT_EQ(names, (std::vector<std::string>{"Z", "z", GBK("中")}));
}

TEST(RecordValues, KeysAreCaseSensitiveAndOverwriteInPlace) {
  QVProperty record;
  record["abc"] = "1";
  record["ABC"] = "2";
  record["abc"] = "3";
  // "abc" and "ABC" are different keys, and the third assignment replaces a value rather than
  // adding a node, so the size stays 2.
  EXPECT_EQ(record.size(), 2u);
  EXPECT_EQ(record.GetValue("abc"), "3");
  EXPECT_EQ(record.GetValue("ABC"), "2");
}

TEST(RecordValues, SubscriptReadInsertsGetValueDoesNot) {
  QVProperty record;
  // GetValue gives "" for a missing key and leaves the record empty; the subscript read below
  // inserts the key.
  EXPECT_EQ(record.GetValue("X"), "");
  EXPECT_TRUE(record.empty());
  EXPECT_EQ(record["X"], "");
  EXPECT_TRUE(record.ContainsKey("X"));
}

TEST(RecordValues, CopiesAreIndependent) {
  QVPropertyVector list(1);
  list[0]["A"] = "1";
  // The copy owns its own records: changing it, or growing the original, leaves the other
  // untouched.
  QVPropertyVector copy = list;
  copy[0]["A"] = "2";
  list.emplace_back();
  EXPECT_EQ(list[0].GetValue("A"), "1");
  EXPECT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0].GetValue("A"), "2");
}

TEST(RecordValues, DeletedThroughMapBase) {
  // Leak or mismatched destruction shows under the address sanitizer.
  std::unique_ptr<QVMap<QVString, QVString>> base = std::make_unique<QVProperty>();
  (*base)["A"] = std::string(1000, 'x');
  // The object is destroyed through the QVMap pointer type, not its own type.
  base.reset();
  std::unique_ptr<QVMap<QVString, QVPropertyVector>> sections = std::make_unique<QVIniPlus>();
  (*sections)["S"].emplace_back();
  sections.reset();
}

TEST(RecordValues, StringStopsAtNulOnlyWhenBuiltFromCText) {
  // Built from a C text, the string ends at the NUL ("ab"). Built from a std::string with an
  // explicit length of 5, it keeps all five bytes.
  EXPECT_EQ(QVString("ab\0cd").size(), 2u);
  EXPECT_EQ(QVString(std::string("ab\0cd", 5)).size(), 5u);
}

TEST(RecordValues, ExceptionCarriesItsText) {
  try {
    throw TException("QVFR036");
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "QVFR036");
  }
}

}  // namespace
