/*
 * Tests the tally library the way a caller uses it. SetUp registers the library's exports, loads
 * "tally.dll", binds six entries by ordinal and makes a scratch folder, which TearDown removes.
 * The helpers save and read through the bound entries, check that error text stays NUL-terminated
 * and release every buffer a read hands back. The cases cover round trips, header fields, key
 * data, refused files, buffer counting and fixed-size caller buffers that must never be written
 * past their end. Many of them check the library's call log and counters, read through
 * tally::Calls and tally::GetCounters.
 */
#include "client/tally/tally.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/tally/tally_file.h"
#include "platform/win32/last_error.h"
#include "platform/win32/libraries.h"

namespace {

namespace tally = kst_client::tally;

using InitFn = void (*)();
using FreeBufferFn = void (*)(char*);
using ReadFileFn = bool (*)(const char*, char**, const char*, char*, const char*, const char*, int);
using ReadBefFileFn = bool (*)(const char*, char**);
using SaveFileFn = bool (*)(const char*, const char*, const char*, char*, const char*, const char*, const char*, int);
using GetKeyDataFn = bool (*)(const char*, const char*, char*, int*, char*);
using GetHeadFldFn = int (*)(const char*, const char*, char*);

const std::string kKey = "Rl3ps9%Wextunoa";
// Builds a DataFile field by field, so a case can write a file whose header the save entry would
// never produce, such as an older version or stored key material.
tally::DataFile Fixture(std::string version, std::string type, std::string owner, std::string key,
                        std::string key_material, std::string content) {
  tally::DataFile file;
  file.version = std::move(version);
  file.type = std::move(type);
  file.owner = std::move(owner);
  file.key = std::move(key);
  file.key_material = std::move(key_material);
  file.content = std::move(content);
  return file;
}

// A two-record text with CRLF line ends and bytes above 0x7F, so a round trip shows whether the
// body comes back byte for byte.
const std::string kContent = "#TITLE=Payees\r\nCRTACC=012-345 ;CRTNDR=\xC0\xEE\xCB\xC4\r\nCRTACC=678 ;CRTNDR=B\r\n";

// Binds the library by ordinal, as the finance wrapper does, in a scratch folder.
class TallyTest : public ::testing::Test {
 protected:
  // Binds entries 5 to 8, 12 and 13 by ordinal. A missing ordinal fails the test through Bind's
  // EXPECT but leaves a null pointer, so a later call through it would crash.
  void SetUp() override {
    tally::Register();
    lib_ = LoadLibraryA("tally.dll");
    ASSERT_NE(lib_, nullptr);
    free_ = Bind<FreeBufferFn>(5);
    read_ = Bind<ReadFileFn>(6);
    read_bef_ = Bind<ReadBefFileFn>(7);
    save_ = Bind<SaveFileFn>(8);
    key_data_ = Bind<GetKeyDataFn>(12);
    head_ = Bind<GetHeadFldFn>(13);
    // mkdtemp rewrites the six X's in place, so afterwards tmpl holds the name of the folder it
    // created.
    char tmpl[] = "/tmp/kst_tally_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  template <class F>
  F Bind(int ordinal) {
    FARPROC p = GetProcAddress(lib_, MAKEINTRESOURCEA(ordinal));
    EXPECT_NE(p, nullptr) << "ordinal " << ordinal;
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
  }

  // Joins with '/', so every message that names a path here shows '/' separators.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Passes "000" and "LOCALINFO" as the fixed system and type arguments, and version 21 unless
  // told otherwise. The error text is dropped, so cases that check it call save_ directly.
  bool Save(const std::string& path, const std::string& data, const std::string& key, const std::string& owner,
            int version = 21) {
    char err[128] = {};
    return save_(path.c_str(), data.c_str(), key.c_str(), err, owner.c_str(), "000", "LOCALINFO", version);
  }

  // Reads and releases; false leaves the library's message in *error.
  bool Read(const std::string& path, const std::string& key, std::string* content, std::string* error = nullptr) {
    char err[128];
    // Fills the buffer with 'x' and clears only the first byte, so the memchr check below fails if
    // the library writes 128 bytes of message with no terminator.
    std::memset(err, 'x', sizeof err);
    err[0] = '\0';
    char* out = nullptr;
    // Reads with system "000" and version 20; the call log test expects exactly these values.
    bool ok = read_(path.c_str(), &out, key.c_str(), err, "000", "", 20);
    EXPECT_NE(std::memchr(err, '\0', sizeof err), nullptr);
    // A success yields a buffer that is copied and then released once. That single release is what
    // buffers_released and outstanding() count in the other cases.
    if (ok) {
      EXPECT_NE(out, nullptr);
      *content = out;
      free_(out);
    } else {
      EXPECT_EQ(out, nullptr);
      if (error) *error = err;
    }
    return ok;
  }

  std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  HMODULE lib_ = nullptr;
  FreeBufferFn free_ = nullptr;
  ReadFileFn read_ = nullptr;
  ReadBefFileFn read_bef_ = nullptr;
  SaveFileFn save_ = nullptr;
  GetKeyDataFn key_data_ = nullptr;
  GetHeadFldFn head_ = nullptr;
  std::string dir_;
};

TEST_F(TallyTest, ExportsEveryOrdinalTheWrapperBinds) {
  // Only checks that each ordinal resolves. Ordinal 1 is then called once, which must raise
  // init_calls to 1 and leave unused_entry_calls at 0.
  for (int ordinal : {1, 4, 5, 3, 2, 6, 7, 8, 12, 9, 13, 14})
    EXPECT_NE(GetProcAddress(lib_, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  Bind<InitFn>(1)();
  EXPECT_EQ(tally::GetCounters().init_calls, 1);
  EXPECT_EQ(tally::GetCounters().unused_entry_calls, 0);
}

TEST_F(TallyTest, SavedFileReadsBackEncipheredWithVersionAndCallsRecorded) {
  const std::string path = Path("info.einf");
  ASSERT_TRUE(Save(path, kContent, kKey, "1234567890"));

  const std::string bytes = FileBytes(path);
  // Neither the body's text nor the key may appear anywhere in the saved bytes.
  EXPECT_EQ(bytes.find("CRTACC"), std::string::npos) << "body must be enciphered";
  EXPECT_EQ(bytes.find(kKey), std::string::npos);

  std::string content;
  ASSERT_TRUE(Read(path, kKey, &content));
  EXPECT_EQ(content, kContent);

  char value[8];
  // head_ returns the field's full length: "021" gives 3. "LOCALINFO" gives 9, yet only 8 bytes
  // fit in value, so the check compares just those 8 unterminated bytes. An absent field gives 0.
  EXPECT_EQ(head_(path.c_str(), "#VER", value), 3);
  EXPECT_EQ(std::string(value), "021");
  EXPECT_EQ(head_(path.c_str(), "#TYPE", value), 9);
  EXPECT_EQ(std::string(value, 8), "LOCALINF");
  EXPECT_EQ(head_(path.c_str(), "#NONE", value), 0);

  const auto& calls = tally::Calls();
  ASSERT_GE(calls.size(), 2u);
  // The log keeps call order: first the save (ordinal 8) with its owner, type, version and a key;
  // then the read (ordinal 6) with the system and version Read passed.
  EXPECT_EQ(calls[0].ordinal, 8);
  EXPECT_EQ(calls[0].owner, "1234567890");
  EXPECT_EQ(calls[0].type, "LOCALINFO");
  EXPECT_EQ(calls[0].version, 21);
  EXPECT_TRUE(calls[0].key_given);
  EXPECT_EQ(calls[1].ordinal, 6);
  EXPECT_EQ(calls[1].sys, "000");
  EXPECT_EQ(calls[1].version, 20);
  EXPECT_EQ(tally::GetCounters().outstanding(), 0);
  EXPECT_EQ(tally::GetCounters().buffers_released, 1);
}

TEST_F(TallyTest, ReadFailuresGiveAMessageAndNoBuffer) {
  const std::string good = Path("good.epam");
  ASSERT_TRUE(Save(good, kContent, kKey, "1234567890"));
  const std::string bytes = FileBytes(good);

  // Each bad file comes from one good file with a single change: its last byte flipped, or one
  // letter of the type name in the header changed. So each case fails for exactly one reason.
  std::string damaged = bytes;
  damaged.back() ^= 0x01;
  WriteBytes(Path("damaged.epam"), damaged);
  std::string retyped = bytes;
  retyped.replace(retyped.find("LOCALINFO"), 9, "LOCALINFX");
  WriteBytes(Path("retyped.epam"), retyped);
  WriteBytes(Path("plain.bef"), kContent);

  struct Case {
    const char* name;
    std::string file;
    std::string key;
  } cases[] = {
      {"wrong key", "good.epam", "Rl3ps9%Wextuno"}, {"no key for an enciphered file", "good.epam", ""},
      {"missing file", "none.epam", kKey},          {"damaged body", "damaged.epam", kKey},
      {"changed header", "retyped.epam", kKey},     {"older layout without header", "plain.bef", kKey},
  };
  for (const Case& c : cases) {
    std::string content, error;
    EXPECT_FALSE(Read(Path(c.file), c.key, &content, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // No failed read may hand out a buffer, even one it releases itself.
  EXPECT_EQ(tally::GetCounters().buffers_handed_out, 0);
}

TEST_F(TallyTest, FileInTheClearReadsWithAnyKey) {
  std::string error;
  // With an empty key, WriteDataFile writes the body in the clear, and both an empty key and kKey
  // must read it back.
  ASSERT_TRUE(tally::WriteDataFile(Path("old.pam"), Fixture("021", "PAM", "", "", "", kContent), &error)) << error;
  for (const std::string& key : {std::string(), kKey}) {
    std::string content;
    ASSERT_TRUE(Read(Path("old.pam"), key, &content));
    EXPECT_EQ(content, kContent);
  }
}

// A store is enciphered as it is written, a piece at a time: the file is
// the one EncodeDataFile makes whole (the same header, the same length, the
// tag in its slot), and it opens to the same text, across pieces.
TEST_F(TallyTest, AStoreEncipheredAsItIsWrittenIsTheFileEncodedWhole) {
  std::string content;
  // Grows the text past 200003 bytes and then cuts it to exactly that, so it ends in the middle of
  // a record at an odd length.
  for (int i = 0; content.size() < 200003; ++i) content += "CRTSQN=P" + std::to_string(i) + " ;CRTNDR=\xB3\xC2\r\n";
  content.resize(200003);
  const tally::DataFile file = Fixture("021", "LOCALINFO", "", kKey, "", content);
  std::string whole, error;
  ASSERT_TRUE(tally::EncodeDataFile(file, &whole, &error)) << error;
  // Offset just past "#BODY\r\n" (7 bytes). Every byte before it must match, but the body bytes
  // are compared only by total length.
  const std::size_t header = whole.find("#BODY\r\n") + 7;
  ASSERT_TRUE(Save(Path("saved.einf"), content, kKey, ""));
  // This overload takes the content apart from the header fields, which carry an empty content.
  ASSERT_TRUE(tally::WriteDataFile(Path("written.einf"), Fixture("021", "LOCALINFO", "", kKey, "", ""), content, &error))
      << error;
  for (const char* name : {"saved.einf", "written.einf"}) {
    const std::string bytes = FileBytes(Path(name));
    EXPECT_EQ(bytes.size(), whole.size()) << name;
    EXPECT_EQ(bytes.substr(0, header), whole.substr(0, header)) << name;
    std::string read;
    ASSERT_TRUE(tally::DecodeContent(bytes, kKey, &read, &error)) << name << ": " << error;
    // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch does not print two strings of 200 KB.
    EXPECT_TRUE(read == content) << name;
  }
}

TEST_F(TallyTest, BefFileOfTheOlderLayoutReadsOnlyThroughItsOwnEntry) {
  WriteBytes(Path("old.bef"), kContent);
  // An empty key still writes the current layout with its header, which read_bef_ must refuse.
  ASSERT_TRUE(Save(Path("new.bef"), kContent, "", ""));

  char* out = nullptr;
  ASSERT_TRUE(read_bef_(Path("old.bef").c_str(), &out));
  EXPECT_EQ(std::string(out), kContent);
  free_(out);
  out = nullptr;
  EXPECT_FALSE(read_bef_(Path("new.bef").c_str(), &out)) << "a file of the current layout is not a BEF file";
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(tally::GetCounters().outstanding(), 0);
}

TEST_F(TallyTest, KeyDataByOwnerAndVersion) {
  std::string error;
  ASSERT_TRUE(Save(Path("current.epam"), kContent, kKey, "1234567890"));
  ASSERT_TRUE(Save(Path("backup.einf"), kContent, kKey, ""));
  ASSERT_TRUE(tally::WriteDataFile(
      Path("older.epam"), Fixture("020", "PAM", "1234567890", "K", std::string("\x01\x00\x02wrapped", 10), kContent),
      &error))
      << error;
  const std::string current = FileBytes(Path("current.epam"));
  EXPECT_EQ(current.find(kKey), std::string::npos) << "slot must be wrapped";
  EXPECT_EQ(current.find("526C3370"), std::string::npos) << "slot must be wrapped, not only hex-coded";

  struct Case {
    const char* name;
    std::string file;
    std::string owner;
    bool ok;
    std::string material;
  } cases[] = {
      {"current version gives the key", "current.epam", "1234567890", true, kKey},
      {"older version gives the material as stored", "older.epam", "1234567890", true,
       std::string("\x01\x00\x02wrapped", 10)},
      {"another owner", "current.epam", "0000000000", false, ""},
      {"file saved without owner", "backup.einf", "", false, ""},
      {"missing file", "none.epam", "1234567890", false, ""},
  };
  for (const Case& c : cases) {
    // length starts at -1, so a success that never sets it shows up as a failed substring
    // comparison.
    char key[1024] = {};
    int length = -1;
    char err[128] = {};
    bool ok = key_data_(Path(c.file).c_str(), c.owner.c_str(), key, &length, err);
    ASSERT_EQ(ok, c.ok) << c.name << ": " << err;
    if (ok)
      EXPECT_EQ(std::string(key, length), c.material) << c.name;
    else
      EXPECT_NE(err[0], '\0') << c.name;
  }
}

TEST_F(TallyTest, FixedBuffersAreNeverOverrunAndReportTheFullLength) {
  std::string error;
  // 1500 bytes is more than the 1024-byte key buffer the entry writes into.
  const std::string material(1500, 'M');
  ASSERT_TRUE(tally::WriteDataFile(Path("big.epam"), Fixture("021", "LONGTYPENAME", "1", "K", material, ""), &error))
      << error;
  // Buffers sit inside larger ones so a write past their end shows.
  char key[1024 + 16];
  std::memset(key, '#', sizeof key);
  int length = 0;
  char err[128] = {};
  ASSERT_TRUE(key_data_(Path("big.epam").c_str(), "1", key, &length, err));
  // The entry reports the full 1500 but copies only 1024. The 16 guard bytes after the buffer must
  // still read '#'.
  EXPECT_EQ(length, 1500);
  EXPECT_EQ(std::string(key, 1024), material.substr(0, 1024));
  EXPECT_EQ(std::string(key + 1024, 16), std::string(16, '#'));

  char value[8 + 8];
  std::memset(value, '#', sizeof value);
  // Same rule for a header field: the return value is 12, the length of "LONGTYPENAME", and only 8
  // bytes are written.
  EXPECT_EQ(head_(Path("big.epam").c_str(), "#TYPE", value), 12);
  EXPECT_EQ(std::string(value, 8), "LONGTYPE");
  EXPECT_EQ(std::string(value + 8, 8), std::string(8, '#'));
}

TEST_F(TallyTest, BuffersAreCountedAndABadReleaseIsCaughtNotFreed) {
  ASSERT_TRUE(Save(Path("a.einf"), kContent, kKey, "1"));
  char err[128] = {};
  char* first = nullptr;
  char* second = nullptr;
  ASSERT_TRUE(read_(Path("a.einf").c_str(), &first, kKey.c_str(), err, "000", "", 20));
  ASSERT_TRUE(read_(Path("a.einf").c_str(), &second, kKey.c_str(), err, "000", "", 20));
  EXPECT_EQ(tally::GetCounters().outstanding(), 2);

  // Releasing first twice and releasing a stack array give 2 bad releases. Only the first release
  // of first lowers outstanding, taking it from 2 to 1.
  free_(first);
  free_(first);
  char foreign[4] = "abc";
  free_(foreign);
  EXPECT_EQ(tally::GetCounters().bad_releases, 2);
  EXPECT_EQ(tally::GetCounters().outstanding(), 1);
  free_(second);
  EXPECT_EQ(tally::GetCounters().outstanding(), 0);
}

TEST_F(TallyTest, FailedSaveLeavesThePreviousFileWhole) {
  const std::string path = Path("info.einf");
  ASSERT_TRUE(Save(path, kContent, kKey, "1"));
  const std::string before = FileBytes(path);

  char err[128] = {};
  // An owner holding "\r\n#ENC=NONE" would add a header line if written as given, so the save must
  // refuse it.
  EXPECT_FALSE(save_(path.c_str(), "X=1", kKey.c_str(), err, "1\r\n#ENC=NONE", "000", "LOCALINFO", 21));
  EXPECT_NE(err[0], '\0');
  EXPECT_FALSE(save_(path.c_str(), "X=1", kKey.c_str(), err, "1", "000", "LOCALINFO", 1000));
  EXPECT_FALSE(Save(Path("no/such/folder/info.einf"), kContent, kKey, "1"));
  // Makes the next call of ordinal 8 fail, and its message must come back word for word in err.
  tally::FailEntry(8, "disk full");
  EXPECT_FALSE(save_(path.c_str(), "X=1", kKey.c_str(), err, "1", "000", "LOCALINFO", 21));
  EXPECT_STREQ(err, "disk full");
  // None of the four failed saves may have touched the file saved first.
  EXPECT_EQ(FileBytes(path), before);
}

// A file the system keeps from the library is told by its native path and
// the reason, and the reason is left as the last error, as a file call of
// the platform leaves it: a folder in the file's place is said to be one
// (and is never read as a file), a folder that is a file is none.
TEST_F(TallyTest, AFileTheSystemRefusesIsNamedWithItsReason) {
  std::filesystem::create_directories(Path("folder.einf"));
  WriteBytes(Path("plain"), "a file, not a folder");
  struct Case {
    const char* name;
    bool save;
    std::string path, message;
    DWORD last_error;
  } cases[] = {
      {"reading a folder", false, dir_ + "\\folder.einf",
       "cannot open file " + Path("folder.einf") + ": it is a folder, not a file", ERROR_ACCESS_DENIED},
      {"saving over a folder", true, dir_ + "\\folder.einf",
       "cannot write file " + Path("folder.einf") + ": Is a directory", ERROR_ACCESS_DENIED},
      {"saving into a file", true, Path("plain") + "\\info.einf",
       "cannot write file " + Path("plain") + "/info.einf: Not a directory", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the last error before each call, so a code left by an earlier case cannot satisfy the
    // check.
    SetLastError(ERROR_SUCCESS);
    char err[128] = {};
    char* out = nullptr;
    EXPECT_FALSE(c.save ? save_(c.path.c_str(), "X=1", kKey.c_str(), err, "1", "000", "LOCALINFO", 21)
                        : read_(c.path.c_str(), &out, kKey.c_str(), err, "000", "", 20));
    EXPECT_EQ(std::string(err), c.message);
    EXPECT_EQ(GetLastError(), c.last_error);
  }
}

// A payee book whose name, in a folder others may write, is a second name
// of a private file of this user's (a hard link another user made) is
// neither read nor written: both name it, and the private file is as it
// was, its mode too.
TEST_F(TallyTest, ABookWithASecondNameIsNeitherReadNorWritten) {
  namespace fs = std::filesystem;
  const fs::path shared = Path("shared"), own = Path("private"), secret = own / "budget.txt";
  fs::create_directories(shared);
  fs::create_directories(own);
  // Mode 0775 leaves the shared folder writable by its group.
  fs::permissions(shared, static_cast<fs::perms>(0775));
  WriteBytes(secret.string(), "private");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path book = shared / "localinfo.dat";
  fs::create_hard_link(secret, book);
  const std::string named = book.string() + " is a file with 2 names (a hard link), in the folder " + shared.string();
  std::string bytes, error;
  EXPECT_FALSE(tally::ReadWholeFile(book.string(), &bytes, &error));
  EXPECT_NE(error.find(named), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(tally::WriteDataFile(book.string(), Fixture("021", "LOCALINFO", "", kKey, "", kContent), &error));
  EXPECT_NE(error.find(named), std::string::npos) << error;
  EXPECT_EQ(FileBytes(secret.string()), "private");
  EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The link still exists after both refusals, so the file was not removed or replaced under its
  // second name.
  EXPECT_EQ(fs::hard_link_count(book), 2u);
}

TEST_F(TallyTest, LongMessagesAreCutToTheErrorBuffer) {
  // A 200-character file name makes the failure message longer than the 128-byte error buffer.
  const std::string path = dir_ + "/" + std::string(200, 'p') + ".epam";
  char err[128 + 8];
  std::memset(err, '#', sizeof err);
  char* out = nullptr;
  EXPECT_FALSE(read_(path.c_str(), &out, kKey.c_str(), err, "000", "", 20));
  // The message is cut to 127 characters plus its terminator. The 8 guard bytes past the buffer
  // must stay '#'.
  EXPECT_EQ(std::strlen(err), 127u);
  EXPECT_EQ(std::string(err + 128, 8), std::string(8, '#'));
}

}  // namespace
