/*
 * Exercises Log against a fake host item store and a fake cryptography library, with the clock
 * fixed and the log kept in a per-process temporary folder. Each test sets LOGCFG fields through
 * the store, writes through Info or Error, and reads the file back, decoding each stored line from
 * Base64. The cases cover the line layout, a line cut off by a killed writer, encipherment with a
 * password, and lines dropped when encipherment cannot happen. They also cover moving an oversized
 * log to "<log>.old" and failures that lose only the line.
 */
#include "host/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/kv/kv.h"
#include "client/vudivod/vudivod.h"
#include "core/base64.h"
#include "core/chinese_literal.h"
#include "host/kv.h"
#include "platform/desktop/clock.h"
#include "platform/win32/libraries.h"
#include "tests/file_contents.h"

namespace {

namespace fs = std::filesystem;

// The locator the fixture installs: each call looks up ordinal 21 of the registered cryptography
// library.
Log::SymEncryptEntry StandInEntry() {
  return kst::libraries::EntryAs<Log::SymEncryptEntry>(GetProcAddress(LoadLibraryA("VUDivod.Dll"), MAKEINTRESOURCEA(21)));
}
// A locator reporting no wrapper, which makes Encrypt throw once PASSWORD is set.
Log::SymEncryptEntry NoEntry() { return nullptr; }

class LogFile : public ::testing::Test {
 protected:
  // The store is registered and handed to KV before any field is read. PASSWORD starts empty so
  // stored lines are plain Base64, and the fixed clock gives every line the same stamp.
  void SetUp() override {
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
    kst_client::vudivod::Register();
    Log::SetCipherLocator(&StandInEntry);
    dir_ = fs::temp_directory_path() / ("log_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "kestrum.log").string();
    Config("ID", "HK01");
    Config("LOGPATH", path_);
    Config("PASSWORD", "");
    Config("MAXSIZE", "100000");
    kst::clock::SetLocal(2011, 3, 24, 9, 5, 7);
  }
  // Clears the locator so it does not carry over into tests outside this fixture.
  void TearDown() override {
    Log::SetCipherLocator(nullptr);
    fs::remove_all(dir_);
  }

  void Config(const std::string& field, const std::string& value) {
    kst_client::kv::Data().SetRecordField("SYS:BASE:LOGCFG", field, value);
  }
  std::string File() const {
    return kst_test::ReadFile(path_);
  }
  // The stored lines, Base64-decoded.
  std::vector<std::string> Lines() const {
    const std::string text = File();
    // Every stored text must end with CR LF.
    EXPECT_TRUE(text.empty() || text.ends_with("\r\n"));
    return kst_test::LogLines(path_);
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(LogFile, LinesDecodeToStampIdLevelLocationAndMessage) {
  Log::Info("started");
  // A CR LF inside a message stays part of one decoded line, since only the encoded form is split
  // into lines.
  Log::Error("a\r\nb", "REVav::Comm");
  Log::Info("x", "Loc");
  Log::Error("failed");
  const std::vector<std::string> expected = {
      "[2011:03:24: 09:05:07][HK01][INFO]started",
      "[2011:03:24: 09:05:07][HK01][ERROR][REVav::Comm]a\r\nb",
      "[2011:03:24: 09:05:07][HK01][INFO][Loc]x",
      "[2011:03:24: 09:05:07][HK01][ERROR]failed",
  };
  EXPECT_EQ(Lines(), expected);
}

// A writer killed in the middle of a line leaves it without its end; the
// next entry starts a line of its own, the cut one kept as it was.
TEST_F(LogFile, AnEntryAfterALineLeftWithoutItsEndStartsANewLine) {
  Log::Info("first");
  const std::string first = File();
  // The whole first line plus its first 12 bytes with no line end, as a writer killed mid-line
  // would leave it.
  const std::string cut = first + first.substr(0, 12);
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << cut;
  Log::Info("after");
  const std::string text = File();
  // The file must begin with the cut text followed by the CR LF the next write added.
  EXPECT_EQ(text.rfind(cut + "\r\n", 0), 0u) << text;
  const std::vector<std::string> lines = Lines();
  // Three lines: the first, the cut fragment and the new entry; the fragment's decoded content is
  // not checked.
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0], "[2011:03:24: 09:05:07][HK01][INFO]first");
  EXPECT_EQ(lines[2], "[2011:03:24: 09:05:07][HK01][INFO]after");
}

TEST_F(LogFile, PasswordEnciphersEachLineWithTheLibrary) {
  Config("PASSWORD", "s3cret");
  Log::Info(GBK("完成"));
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string plain = "[2011:03:24: 09:05:07][HK01][INFO]" + GBK("完成");
  EXPECT_NE(lines[0], plain);
  // Deciphering the stored line with the same password gives back the plain line, and the last
  // cipher call used algorithm 0x201.
  EXPECT_EQ(kst_client::vudivod::SymmetricCipherText("s3cret", lines[0]), plain);
  EXPECT_EQ(kst_client::vudivod::Calls().back().number, 0x201);
}

TEST_F(LogFile, LineThatCannotBeEncipheredIsDropped) {
  Config("PASSWORD", "s3cret");
  // A failing cipher entry, and then a locator with no entry, each make Encrypt throw, so neither
  // line reaches the file and the file is never created.
  kst_client::vudivod::FailEntry(21);
  Log::Info("secret account 123");
  Log::SetCipherLocator(&NoEntry);
  Log::Info("secret account 456");
  EXPECT_FALSE(fs::exists(path_));
}

// Past its limit the log is moved whole to "<log>.old" (never read: a log
// of any size costs a line no more) and the line starts a new log.
TEST_F(LogFile, ALogPastItsLimitIsMovedAsideWholeAndANewOneStarted) {
  // "0x3E8" is 1000 like the decimal case, below the 1001-byte file. "-1" read as unsigned is the
  // largest value, and "1001" equals the size, which is not larger. 0, "abc" and "" all read as 0,
  // which keeps the log.
  struct Case {
    const char* name;
    std::string max_size;
    bool trims;
  } cases[] = {
      {"decimal", "1000", true},
      {"hexadecimal", "0x3E8", true},
      {"negative reads as huge", "-1", false},
      {"at the size", "1001", false},
      // A wrong setting, not a limit of 0 that would cut every line.
      {"zero keeps the log", "0", false},
      {"no number keeps the log", "abc", false},
      {"empty keeps the log", "", false},
  };
  // 1001 bytes: lines of 98 bytes + CR LF. The last line has no line end:
  // the new one starts after one.
  std::string content;
  // Ten lines of 98 bytes plus CR LF make 1000 bytes, and the unended "z" brings the total to
  // 1001.
  for (int i = 0; i < 10; ++i) content += std::string(98, static_cast<char>('a' + i)) + "\r\n";
  content += "z";
  ASSERT_EQ(content.size(), 1001u);
  const std::string line = Base64::Encode("[2011:03:24: 09:05:07][HK01][INFO]new") + "\r\n";
  const fs::path old = std::string(path_) + ".old";
  for (const auto& c : cases) {
    fs::remove(old);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << content;
    Config("MAXSIZE", c.max_size);
    Log::Info("new");
    // A moved log leaves only the new line; a kept log gets a CR LF ending "z" before the new
    // line.
    EXPECT_EQ(File(), c.trims ? line : content + "\r\n" + line) << c.name;
    EXPECT_EQ(fs::exists(old), c.trims) << c.name;
    if (c.trims) {
      EXPECT_EQ(kst_test::ReadFile(old), content) << c.name;
    }
  }
}

TEST_F(LogFile, UnwritablePlacesAndRefusedFieldsLoseOnlyTheLine) {
  // A log path in a folder that does not exist loses the line without creating the folder.
  Config("LOGPATH", (dir_ / "missing" / "k.log").string());
  EXPECT_NO_THROW(Log::Error("lost"));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  Config("LOGPATH", path_);
  // The store refusing field reads makes Write's first read throw, which is caught, so no file is
  // created.
  kst_client::kv::FailOrdinal(204, "no such item");
  EXPECT_NO_THROW(Log::Info("lost too"));
  EXPECT_FALSE(fs::exists(path_));
}

}  // namespace
