/*
 * Runs a round trip through Encipher and Decipher. Then five altered files or passwords must each
 * be refused with kWrongPassword and no key.
 */
#include "platform/excel/workbook_cipher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using kst::excel::Decipher;
using kst::excel::Encipher;
using kst::excel::WorkbookKey;

TEST(WorkbookCipher, TheWholeFileOpensOnlyWithItsPasswordAndUntouched) {
  const std::string workbook = "PK\x03\x04 a workbook's bytes, cell text \"Chan Tai Man\"";
  const std::string file = Encipher(workbook, WorkbookKey::ForPassword("s3cret"));
  ASSERT_TRUE(kst::excel::IsEnciphered(file));
  // Neither a fragment of the clear text nor the password may appear in the file.
  EXPECT_EQ(file.find("Chan"), std::string::npos);
  EXPECT_EQ(file.find("s3cret"), std::string::npos);

  std::string plain, error;
  std::optional<WorkbookKey> key;
  ASSERT_TRUE(Decipher(file, "s3cret", plain, key, error)) << error;
  EXPECT_EQ(plain, workbook);
  ASSERT_TRUE(key);
  // The key the file was made with makes it again, without the password.
  std::optional<WorkbookKey> again;
  // A kept key enciphers under the same salt and count, so the password still opens the new file.
  ASSERT_TRUE(Decipher(Encipher(workbook, *key), "s3cret", plain, again, error));
  EXPECT_NE(Encipher(workbook, *key), file) << "a new nonce each time";

  struct Case {
    const char* name;
    std::string file;
    const char* password;
  } refused[] = {
      {"a wrong password", file, "S3cret"},
      {"a changed byte of the workbook", std::string(file).replace(file.size() - 20, 1, "?"), "s3cret"},
      {"a changed iteration count", std::string(file).replace(12, 1, "\x01"), "s3cret"},
      {"an iteration count that would hold the program", std::string(file).replace(9, 4, "\xFF\xFF\xFF\xFF"), "s3cret"},
      {"cut short", file.substr(0, 40), "s3cret"},
  };
  for (const Case& c : refused) {
    std::optional<WorkbookKey> none;
    EXPECT_FALSE(Decipher(c.file, c.password, plain, none, error)) << c.name;
    EXPECT_EQ(error, kst::excel::kWrongPassword) << c.name;
    EXPECT_FALSE(none) << c.name;
  }
}

}  // namespace
