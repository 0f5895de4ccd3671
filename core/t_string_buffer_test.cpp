/*
 * Checks that appended bytes, NULs included, come back in order across block boundaries, that
 * filling a block exactly links an empty one, and that Init discards earlier content.
 */
#include "core/t_string_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TStringBuffer, FillingABlockLinksAnEmptyOne) {
  TStringBuffer buffer(20, 20);
  const std::string twenty = "abcdefghijklmnopqrst";
  buffer.Append(twenty);
  EXPECT_EQ(buffer.ToString(), twenty);
  EXPECT_EQ(buffer.ExtraBlocks(), 1);
}

TEST(TStringBuffer, ContentSpanningManyBlocksComesBackInOrder) {
  TStringBuffer buffer(4, 3);
  std::string expected;
  for (int i = 0; i < 50; ++i) {
    char c = static_cast<char>('a' + i % 26);
    expected += c;
    if (i % 2)
      buffer.AppendChar(c);
    else
      buffer << std::string(1, c);
  }
  // This brings the content to 57 bytes. The head takes 4, and the other 53 fill 17 blocks of 3
  // with 2 left in the tail, so ExtraBlocks is (57 - 4) / 3 + 1 = 18.
  buffer << std::string("XYZW12") << 'q';
  expected += "XYZW12q";
  EXPECT_EQ(buffer.ToString(), expected);
  // 4 in the first block, 3 in each later one; the tail is never full.
  EXPECT_EQ(buffer.ExtraBlocks(), static_cast<int>((expected.size() - 4) / 3 + 1));
}

TEST(TStringBuffer, KeepsNulBytes) {
  TStringBuffer buffer(5120, 3072);
  const std::string text("a\0b\0", 4);
  buffer.AppendText(text);
  EXPECT_EQ(buffer.ToString(), text);
}

TEST(TStringBuffer, InitStartsAfresh) {
  TStringBuffer buffer(2, 2);
  buffer.Append("abcdef");
  buffer.Init(8, 8);
  buffer.AppendChar('z');
  EXPECT_EQ(buffer.ToString(), "z");
  EXPECT_EQ(buffer.ExtraBlocks(), 0);
}

}  // namespace
