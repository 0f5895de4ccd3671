#include "client/support/profile_pairs.h"

#include <gtest/gtest.h>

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

}  // namespace
