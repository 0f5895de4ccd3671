#include "apps/quovan/log_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "client/vudivod/vudivod_crypto.h"
#include "platform/files/native_path.h"

namespace quovan {
namespace {

namespace fs = std::filesystem;

constexpr char kFirst[] = "[2027:01:05: 10:45:00][demo][INFO]Kestrum.InitModule Done";
constexpr char kLast[] = "[2027:01:05: 10:45:01][demo][INFO][TDepositFrm.InitData]the deposits of 812345678901";

// A log as the module stores it: each entry in Base64, then CR LF.
std::string Stored(const std::string& entry) { return kst_client::vudivod::ToBase64(entry) + "\r\n"; }

class ReadLog : public ::testing::Test {
 protected:
  void SetUp() override { file_ = (fs::temp_directory_path() / ("kst_log_" + std::to_string(::getpid()))).string(); }
  void TearDown() override { fs::remove(file_); }

  // What --read-log prints of a log holding `bytes`, and its status.
  int Print(const std::string& bytes, std::string* shown) {
    EXPECT_TRUE(kst::WriteFileAtomic(file_, bytes));
    std::ostringstream out, err;
    const int status = PrintLog(file_, "", 936, out, err);
    *shown = out.str() + err.str();
    return status;
  }

  std::string file_;
};

TEST_F(ReadLog, ALastEntryTheFileEndsInsideIsToldAsCutShort) {
  std::string shown;
  const std::string whole = Stored(kFirst) + Stored(kLast);
  EXPECT_EQ(Print(whole, &shown), 0);
  EXPECT_EQ(shown, std::string(kFirst) + "\n" + kLast + "\n");

  const std::string last = kst_client::vudivod::ToBase64(kLast);
  ASSERT_EQ(last.size() % 4, 0u);
  const struct {
    const char* name;
    size_t kept;  // of the last entry's stored line
  } cuts[] = {
      {"after its first character", 1},
      {"inside the Base64, at a whole group", last.size() / 2 / 4 * 4},
      {"inside the Base64, within a group", last.size() / 2 / 4 * 4 + 2},
      {"one character before the end of the Base64", last.size() - 1},
      {"right before the line end", last.size()},
      {"between CR and LF", last.size() + 1},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.name);
    EXPECT_EQ(Print(Stored(kFirst) + Stored(kLast).substr(0, cut.kept), &shown), 1);
    EXPECT_EQ(shown,
              std::string(kFirst) + "\n(line 2, the last entry, is cut short: the log ends before its line end)\n");
  }
}

// An entry is shown on one line, and nothing in it drives the terminal: an
// escape typed into a field the module logged, a line break inside it.
TEST_F(ReadLog, ControlCharactersOfAnEntryAreShownAsEscapes) {
  std::string shown;
  EXPECT_EQ(Print(Stored("[INFO]opinion ok\x1B[2Jx\r\nnext") + Stored(kLast), &shown), 0);
  EXPECT_EQ(shown, std::string("[INFO]opinion ok\\x1B[2Jx\\x0D\\x0Anext\n") + kLast + "\n");
}

}  // namespace
}  // namespace quovan
