/*
 * Checks the Base64 routines against an outside reference and against their own rules. Encoding is
 * compared with OpenSSL's EVP_EncodeBlock for random inputs of every length from 0 to 300, and
 * each result must decode back to its input. A table of odd texts pins the lenient decoding
 * through Decode, and the alphabet look-up is checked. Guard bytes set around the caller's arrays
 * show that the buffer routines stay inside `size`.
 */
#include "core/base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(Base64, EncodesLikeOpenSslForEveryLengthUpTo300) {
  // A fixed seed gives the same bytes on every run, so a failing length can be repeated.
  std::mt19937 random(20090715);
  for (int n = 0; n <= 300; ++n) {
    std::string bytes(static_cast<size_t>(n), '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // EVP_EncodeBlock writes four characters for each started group of three bytes, plus a NUL.
    // For n = 4 that is 4 * 2 + 1 = 9.
    std::vector<unsigned char> expected(4 * ((n + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(expected.data(), reinterpret_cast<const unsigned char*>(bytes.data()), n);
    const std::string text = Base64::Encode(bytes);
    ASSERT_EQ(text, std::string(reinterpret_cast<char*>(expected.data()), static_cast<size_t>(length))) << n;
    ASSERT_EQ(Base64::Decode(text), bytes) << n;
  }
}

TEST(Base64, DecodesLeniently) {
  struct Case {
    const char* name;
    std::string text;
    std::string bytes;
  };
  // Decode gives the array as many places as the text has characters. For "YWJjZ" (5) the first
  // group leaves 3 + 3 > 5, so "Z" is never read. For "YWJjYWJjZ" (9), 6 + 3 fits, "Z" is read and
  // the lone character gives 0.
  const Case cases[] = {
      {"plain group", "YWJj", "abc"},
      {"skipped bytes between whole groups", "YWJj\r\nYWJjYWI=", "abcabcab"},
      {"group then pad", "YWJjYQ==", "abca"},
      {"bytes outside the alphabet are skipped", "YW\r\nJj", "abc"},
      {"two characters with their pad", "YQ==", "a"},
      {"data ends at the first pad", "YQ==YWJj", "a"},
      {"two characters without pad", "YQ", ""},
      {"two characters with one pad", "YQ=", ""},
      {"two characters, a pad and no second pad", "YQ=A", ""},
      {"three characters without pad", "YWI", "ab"},
      {"three characters with pad", "YWI=", "ab"},
      {"one character after two groups", "YWJjYWJjZ", ""},
      {"fifth character of five is past the room", "YWJjZ", "abc"},
      {"NUL bytes come back", "AP8A", std::string("\0\xFF\0", 3)},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Base64::Decode(c.text), c.bytes) << c.name;
}

TEST(Base64, IndexOfTab) {
  EXPECT_EQ(Base64::IndexOfTAB('A'), 0);
  EXPECT_EQ(Base64::IndexOfTAB('z'), 51);
  EXPECT_EQ(Base64::IndexOfTAB('9'), 61);
  EXPECT_EQ(Base64::IndexOfTAB('/'), 63);
  EXPECT_EQ(Base64::IndexOfTAB('='), 65);
  EXPECT_EQ(Base64::IndexOfTAB(' '), 65);
  // Bytes above 127 also fall outside the alphabet.
  EXPECT_EQ(Base64::IndexOfTAB(0xB0), 65);
}

TEST(Base64, EncodingNeverWritesPastTheCallersArray) {
  unsigned char input[] = {'a', 'b', 'c', 'd'};
  // Each array is checked by a guard byte after it; the byte after the text
  // holds the NUL only when the count is below size - 1.
  struct Case {
    const char* name;
    int length;
    int size;
    int result;
    const char* text;
  };
  // With length 4 and size 7 the first group fits (7 / 4 = 1). The last group then finds 3 places,
  // fewer than 4, so the result is 0 while "YWJj" stays written.
  const Case cases[] = {
      {"room for both groups and one more place", 4, 9, 8, "YWJjZA=="},
      {"room for both groups, no NUL written at size - 1", 4, 8, 8, "YWJjZA=="},
      {"no room for the last group", 4, 7, 0, "YWJj"},
      {"no room for the first group", 4, 3, 0, ""},
      {"three bytes into exactly four places", 3, 4, 4, "YWJj"},
      {"one byte into five places leaves the fifth untouched", 1, 5, 4, "YQ=="},
      {"one byte into six places ends with a NUL", 1, 6, 4, "YQ=="},
  };
  for (const Case& c : cases) {
    // The place at index `size` is the guard byte.
    std::vector<char> buffer(static_cast<size_t>(c.size) + 1, '#');
    EXPECT_EQ(Base64::base64_Encoding(input, c.length, buffer.data(), c.size), c.result) << c.name;
    const size_t end = std::strlen(c.text);
    EXPECT_EQ(std::string(buffer.data(), end), c.text) << c.name;
    // The NUL is expected only when the count is below size - 1. Size 6 with count 4 gets one,
    // size 5 does not.
    EXPECT_EQ(buffer[end], c.result > 0 && c.result < c.size - 1 ? '\0' : '#') << c.name;
    EXPECT_EQ(buffer[static_cast<size_t>(c.size)], '#') << c.name;
  }
  char out[16];
  std::memset(out, '#', sizeof out);
  // With 16 places the NUL lands right after "YQ==", so the string comparison below can rely on
  // it.
  EXPECT_EQ(Base64::base64_Encoding(input, 1, out, sizeof out), 4);
  EXPECT_STREQ(out, "YQ==");
  EXPECT_EQ(Base64::base64_Encoding(nullptr, 3, out, sizeof out), 0);
}

TEST(Base64, DecodingStopsForRoom) {
  char text[] = "YWJjYWJj";
  unsigned char out[8];
  std::memset(out, '#', sizeof out);
  // Size 5 stops the loop after the first group, because 3 + 3 > 5.
  EXPECT_EQ(Base64::base64_Decoding(text, 8, out, 5), 3);  // the second group would not fit
  EXPECT_EQ(out[3], '#');
  EXPECT_EQ(Base64::base64_Decoding(text, 8, out, 6), 6);
  // Nothing past the bytes decoded is touched, even where a later group
  // that is no data would have had room.
  char padded[] = "YWJj====";
  std::memset(out, '#', sizeof out);
  // The second group is all pad, so no bytes past the first three are stored.
  EXPECT_EQ(Base64::base64_Decoding(padded, 8, out, 8), 3);
  EXPECT_EQ(out[3], '#');
}

}  // namespace
