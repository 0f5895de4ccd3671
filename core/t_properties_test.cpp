/*
 * Checks TProperties through files in a per-test temporary folder and through in-memory text. It
 * covers saving and reloading, missing files, folders and NUL bytes, the line rules of
 * LoadFromStream and ParseLine, and lookups by key, value and position. Each Reading case starts
 * from a container holding a stale entry, so a passing case also shows that reading replaces the
 * old content.
 */
#include "core/t_properties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/chinese_literal.h"
#include "tests/file_contents.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class TPropertiesFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the current test so tests share no files; removing it first clears
    // leftovers of an earlier run.
    dir_ = fs::path(::testing::TempDir()) /
           ("kst_tprops_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing during teardown.
    fs::remove_all(dir_, ec);
  }
  // The module writes paths with "\".
  std::string ModulePath(const std::string& name) const { return dir_.string() + "\\" + name; }
  std::string Read(const std::string& name) const {
    return kst_test::ReadFile(dir_ / name);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  fs::path dir_;
};

TEST_F(TPropertiesFiles, WorkedExampleSavesAndLoads) {
  TProperties props;
  props.AddProperty("Port", "8080");
  props.AddProperty("Name", "a=b c");
  ASSERT_TRUE(props.Save(ModulePath("a.properties"), "created by tool"));
  // Entries come out in ascending key order rather than insertion order, and the value keeps its
  // inner "=" and blank.
  EXPECT_EQ(Read("a.properties"), "#created by tool\r\nName=a=b c\r\nPort=8080\r\n");

  TProperties back;
  ASSERT_TRUE(back.Load(ModulePath("a.properties"), false));
  EXPECT_EQ(back.ToString(), "Name=a=b c\r\nPort=8080\r\n");
  EXPECT_EQ(back.GetSize(), 2);
}

TEST_F(TPropertiesFiles, LoadMissingFile) {
  TProperties props;
  props.AddProperty("keep", "1");
  EXPECT_FALSE(props.Load(ModulePath("missing"), false));
  EXPECT_EQ(props["keep"], "1");
  // Without create, a failed load leaves no file behind.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));

  // A folder has no text: false, with or without create, and nothing lost.
  fs::create_directory(dir_ / "folder");
  for (const bool create : {false, true}) {
    EXPECT_FALSE(props.Load(ModulePath("folder"), create)) << create;
    EXPECT_EQ(props.ToString(), "keep=1\r\n") << create;
  }

  // With create, the missing file is made empty and loading it succeeds, replacing the kept entry.
  EXPECT_TRUE(props.Load(ModulePath("missing"), true));
  EXPECT_TRUE(props.IsEmpty());
  EXPECT_TRUE(fs::exists(dir_ / "missing"));
}

TEST_F(TPropertiesFiles, LoadStopsAtNul) {
  // The explicit length 15 keeps the NUL and the bytes after it in the file, while Load reads only
  // up to the NUL.
  Write("nul", std::string("a=1\r\nb=2\0c=3\r\n", 15));
  TProperties props;
  ASSERT_TRUE(props.Load(ModulePath("nul"), false));
  EXPECT_EQ(props.ToString(), "a=1\r\nb=2\r\n");
}

TEST_F(TPropertiesFiles, EmptyContainerSavesEmptyFile) {
  TProperties props;
  ASSERT_TRUE(props.Save(ModulePath("empty"), ""));
  EXPECT_TRUE(fs::exists(dir_ / "empty"));
  EXPECT_EQ(Read("empty"), "");
}

TEST_F(TPropertiesFiles, SaveReplacesWholeOrNotAtAll) {
  Write("p", "old=1\r\nlonger=old content\r\n");
  TProperties props;
  props.AddProperty("new", "2");
  ASSERT_TRUE(props.Save(ModulePath("p"), ""));
  EXPECT_EQ(Read("p"), "new=2\r\n");

  // A target that cannot be replaced: false, and no temporary file left over.
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(props.Save(ModulePath("folder"), ""));
  EXPECT_FALSE(props.Save(ModulePath("no_such_dir\\x"), ""));
  // Only "p" and "folder" remain, so the failed saves left no temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

struct ReadCase {
  const char* name;
  std::string text;
  int length;
  bool ok;
  std::string written;  // ToString after reading
};

TEST(TProperties, Reading) {
  // CommentsAndEmptyLines ends with "#b" and no LF, so a last line is still checked for "#".
  // ExplicitLengthCutsTheLine reads 3 bytes of "a=12\n", so the value becomes "1".
  const ReadCase cases[] = {
      {"FirstLineWins", "Name=x\r\nName=y\r\n# z\r\n", -1, true, "Name=x\r\n"},
      {"BlanksKept", " a = b\r\n", -1, true, " a = b\r\n"},
      {"EmptyKey", "=v\n", -1, true, "=v\r\n"},
      {"CommentsAndEmptyLines", "#a\r\n\r\n\n#b", -1, true, ""},
      {"Empty", "", -1, true, ""},
      {"LastLineLoneCr", "a=1\nb=2\r", -1, true, "a=1\r\nb=2\r\n"},
      {"LineWithoutEquals", "a=1\r\nb=2\r\nbad\r\nc=3\r\n", -1, false, ""},
      {"InnerCr", "a=1\r\nb=2\rc=3\r\n", -1, false, ""},
      {"ExplicitLengthIgnoresTheRest", "a=1\nbad", 4, true, "a=1\r\n"},
      {"ExplicitLengthCutsTheLine", "a=12\n", 3, true, "a=1\r\n"},
      {"ChineseBytes", GBK("名") + "=" + GBK("值") + "\r\n", -1, true, GBK("名") + "=" + GBK("值") + "\r\n"},
  };
  for (const auto& c : cases) {
    TProperties props;
    props.AddProperty("stale", "1");
    EXPECT_EQ(props.LoadFromStream(c.text.c_str(), c.length), c.ok) << c.name;
    EXPECT_EQ(props.ToString(), c.written) << c.name;
  }
}

TEST(TProperties, ParseLineRefusesBreaksAndEmptiesTheContainer) {
  // One string per refusal: an LF inside, a trailing CR (ParseLine strips none), and no "=" at
  // all.
  for (const char* bad : {"a\n=b", "a=b\r", "ab"}) {
    TProperties props;
    ASSERT_TRUE(props.ParseLine("k=v"));
    EXPECT_FALSE(props.ParseLine(bad)) << bad;
    EXPECT_TRUE(props.IsEmpty()) << bad;
  }
}

TEST(TProperties, Lookups) {
  TProperties props;
  ASSERT_TRUE(props.LoadFromStream("b=same\r\na=same\r\nc=3\r\n", -1));
  // Both a and b hold "same"; the scan runs in key order, so "a" is found first.
  EXPECT_EQ(props.GetKey("same"), "a");
  EXPECT_EQ(props.GetKey("none"), "");
  EXPECT_EQ(props.IndexOf("a"), 0);
  EXPECT_EQ(props.IndexOf("c"), 2);
  EXPECT_EQ(props.IndexOf("zz"), props.GetSize());
  // A negative index is never advanced, so it yields the first key.
  EXPECT_EQ(props.GetKey(-1), "a");
  EXPECT_EQ(props.GetKey(1), "b");
  EXPECT_EQ(props.GetKey(3), "");
  EXPECT_EQ(props.GetProperty(2), "3");
  EXPECT_EQ(props.GetProperty(3), "");
  EXPECT_EQ(props.GetProperty("zz", "dflt"), "dflt");
  EXPECT_EQ(props["zz"], "");
  EXPECT_FALSE(props.ContainsKey("zz"));
  // A default container has no entries, so the empty guard returns "" for index 0.
  EXPECT_EQ(TProperties().GetKey(0), "");
}

TEST(TProperties, SingleEntryEdits) {
  TProperties props;
  EXPECT_TRUE(props.AddProperty("k", "1"));
  EXPECT_FALSE(props.AddProperty("k", "2"));
  EXPECT_EQ(props["k"], "1");
  EXPECT_TRUE(props.ModifyProperty("k", "3"));
  EXPECT_FALSE(props.ModifyProperty("m", "4"));
  EXPECT_FALSE(props.ContainsKey("m"));
  props.RemoveProperty("m");
  props.RemoveProperty("k");
  EXPECT_TRUE(props.IsEmpty());
}

}  // namespace
