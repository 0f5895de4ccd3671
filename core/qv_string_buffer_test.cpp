/*
 * Checks when new blocks are linked, that content crosses block boundaries byte for byte with NUL
 * bytes included, and that Clear starts over with one block.
 */
#include "core/qv_string_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(QVStringBuffer, LinksABlockAsSoonAsOneFills) {
  QVStringBuffer four(4, 4);
  // The fourth byte fills the first block, which links a second, empty block at once.
  four << 'a' << 'b' << 'c' << 'd';
  EXPECT_EQ(four.GetBlockCount(), 2);
  EXPECT_EQ(four.ToString(), "abcd");

  QVStringBuffer ten(4, 4);
  ten.Append("0123456789");
  EXPECT_EQ(ten.GetBlockCount(), 3);
  EXPECT_EQ(ten.ToString(), "0123456789");
  EXPECT_EQ(ten.Length(), 10u);
}

TEST(QVStringBuffer, DifferentFirstAndGrowthSizes) {
  QVStringBuffer buffer(3, 5);
  std::string expected;
  for (int i = 0; i < 26; ++i) {
    const char c = static_cast<char>('a' + i);
    if (i % 2) {
      buffer.AppendChar(c);
    } else {
      buffer.AppendText(std::string(1, c));
    }
    expected += c;
    ASSERT_EQ(buffer.ToString(), expected) << i;
  }
  // 26 bytes: 3 in the first block, four full blocks of 5, and the last 3 in a sixth block, so 1 +
  // 4 + 1.
  EXPECT_EQ(buffer.GetBlockCount(), 1 + (26 - 3) / 5 + 1);
}

TEST(QVStringBuffer, KeepsNulBytes) {
  const std::string withNul("a\0b\0\0c", 6);
  QVStringBuffer buffer(4, 2);
  buffer << withNul << std::string_view("\0", 1);
  EXPECT_EQ(buffer.ToString(), withNul + std::string(1, '\0'));
}

TEST(QVStringBuffer, ClearStartsAgain) {
  QVStringBuffer buffer(2, 2);
  buffer.Append("abcdefg");
  buffer.Clear();
  EXPECT_EQ(buffer.GetBlockCount(), 1);
  buffer.AppendChar('z');
  EXPECT_EQ(buffer.ToString(), "z");
}

}  // namespace
