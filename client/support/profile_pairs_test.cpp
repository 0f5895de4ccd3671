#include "client/support/profile_pairs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The catalogue as a translator writes it: a byte-order mark, comments of
// both kinds, blanks around the text, a line break in a name, a line that
// is no pair; a second line for a text comes after the first.
TEST(ProfilePairs, TheMappingCatalogueIsReadAsWritten) {
  const fs::path root = fs::path(::testing::TempDir()) / "mapping_catalogue_test";
  fs::remove_all(root);
  fs::create_directories(root / "txr");
  std::ofstream(root / "txr" / "mapped.437.txt", std::ios::binary)
      << "\xEF\xBB\xBF# names\r\n \xE6\xB8\xAF\xE5\xB8\x81 =HKD \r\n; old\n\nno pair here\n"
         "\xE4\xB8\x83\xE5\xA4\xA9=7\\ndays\n\xE6\xB8\xAF\xE5\xB8\x81=Hong Kong dollars\n";
  const kst_client::support::MappingCatalogue catalogue = kst_client::support::ReadMappingCatalogue(root.string());
  EXPECT_EQ(catalogue.file, root.string() + "/txr/mapped.437.txt");
  ASSERT_EQ(catalogue.names.size(), 3u);
  EXPECT_EQ(catalogue.names[0].line, 2u);
  EXPECT_EQ(catalogue.names[0].chinese, "\xE6\xB8\xAF\xE5\xB8\x81");  // 港币, trimmed
  EXPECT_EQ(catalogue.names[0].english, "HKD ");                     // as written
  EXPECT_EQ(catalogue.names[1].english, "7\ndays");
  EXPECT_EQ(catalogue.names[2].line, 7u);

  EXPECT_TRUE(kst_client::support::ReadMappingCatalogue((root / "none").string()).names.empty());
  fs::remove_all(root);
}

// A file of another kind than a plain file is named by its kind before it
// is opened (a named pipe would hold the reader for good), and a link is
// refused where links are not to be followed.
TEST(ProfilePairs, WhatIsNoPlainFileIsToldByItsKind) {
  const fs::path root = fs::path(::testing::TempDir()) / "plain_file_test";
  fs::remove_all(root);
  fs::create_directories(root / "folder");
  std::ofstream(root / "plain.txt") << "a=1\n";
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  fs::create_symlink(root / "plain.txt", root / "link");
  const struct {
    const char* name;
    bool follow_links;
    std::string why;  // "" when it reads
  } rows[] = {
      {"plain.txt", false, ""},
      {"link", true, ""},
      {"link", false, "it is a symbolic link, not followed"},
      {"pipe", true, "it is a named pipe (FIFO), not a plain file"},
      {"folder", true, "it is a folder, not a file"},
      {"none", true, "No such file or directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.follow_links ? "" : ", links not followed"));
    std::string bytes, why;
    EXPECT_EQ(kst_client::support::ReadPlainFile((root / row.name).string(), &bytes, &why, row.follow_links),
              row.why.empty());
    EXPECT_EQ(why, row.why);
    EXPECT_EQ(bytes, row.why.empty() ? "a=1\n" : "");
  }
  fs::remove_all(root);
}

// A text with a NUL in it is no text file: told so, whatever its last byte.
TEST(ProfilePairs, ATextWithANulIsNoTextFile) {
  const std::string utf16_line("[\0a\0]\0\r\0\n\0", 10);
  const std::string not_text = "not a text file (it holds NUL bytes";
  EXPECT_EQ(kst_client::support::LastLineCutShort(utf16_line).rfind(not_text, 0), 0u);
  EXPECT_EQ(kst_client::support::WhereCutShort(utf16_line, "kv/tables/desktop.ini")
                .rfind("kv/tables/desktop.ini: " + not_text, 0),
            0u);
  EXPECT_EQ(kst_client::support::LastLineCutShort("a=1\n"), "");
  EXPECT_EQ(kst_client::support::LastLineCutShort("a=1").rfind("line 1: the last line needs its line end", 0), 0u);
}

}  // namespace
