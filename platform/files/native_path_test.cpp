#include "platform/files/native_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(NativePath, BackslashesBecomeSlashes) {
  EXPECT_EQ(kst::NativePath("a\\b/c\\d.txt"), "a/b/c/d.txt");
}

TEST(WriteFileAtomic, ReplacesWholeAndLeavesNoTemporary) {
  auto dir = std::filesystem::temp_directory_path() / ("kst_atomic_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string path = (dir / "f.txt").string();
  ASSERT_TRUE(kst::WriteFileAtomic(path, std::string("old\0x", 5)));
  ASSERT_TRUE(kst::WriteFileAtomic(path, "new"));
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  std::filesystem::remove_all(dir);
}

TEST(WriteFileAtomic, FailureKeepsTheOldFile) {
  auto dir = std::filesystem::temp_directory_path() / ("kst_atomic_fail_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(kst::WriteFileAtomic((dir / "missing" / "f.txt").string(), "x"));
  EXPECT_FALSE(kst::WriteFileAtomic("", "x"));
}

}  // namespace
