/*
 * Exercises the registry emulation through both the Win32-style calls and the kst::registry
 * helpers. The first tests work in memory only. They cover case-insensitive key paths, values kept
 * in the order they were first set, Win32 result codes, the depth and name-length limits, and
 * failures injected by FailOpen and FailWrites. The RegistryFile tests attach a text file in a
 * per-test machine folder and check its format, that a damaged file is neither loaded nor
 * overwritten, its permissions, its refusal of symbolic links, and its locking and merging when
 * other processes save to the same file. The registry lives in process-wide state, and
 * kst::ResetProcessState clears it to stand for a restart of the host.
 */
#include "platform/win32/registry.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/machine_folder.h"
#include "platform/process_state.h"

namespace {

namespace fs = std::filesystem;
using kst::registry::StoredValue;

const char* kKey = "SOFTWARE\\ZRK\\Quovan\\Business";

// Reads a value into a 256-byte buffer and returns exactly the stored bytes, including any
// trailing NUL, because length comes back as the stored size. Any failure, including
// ERROR_MORE_DATA for data over 256 bytes, gives an empty string, with the code put in status when
// one is passed.
std::string Query(HKEY h, const char* name, LONG* status = nullptr) {
  BYTE data[256] = {};
  DWORD length = sizeof data;
  LONG rc = RegQueryValueExA(h, name, nullptr, nullptr, data, &length);
  if (status) *status = rc;
  return rc == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(data), length) : std::string();
}

// Walks value indices from 0 until a call fails and returns the names in enumeration order. The
// failing code stays in *last, so a caller can tell the normal ERROR_NO_MORE_ITEMS from any other
// error.
std::vector<std::string> Enumerate(HKEY h, LONG* last) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[256] = {};
    // The length must be reset on each pass, because RegEnumValueA overwrites it with the length
    // of the name it returned.
    DWORD length = sizeof name;
    *last = RegEnumValueA(h, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (*last != ERROR_SUCCESS) return names;
    names.emplace_back(name, length);
  }
}

// Setting "ZETA" after "Zeta" replaces the one value and keeps its first spelling and its place
// ahead of "Alpha". Reopening the key by a differently cased path reaches the same key.
TEST(Registry, KeysIgnoreCaseAndValuesKeepTheirOrder) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &h), ERROR_SUCCESS);
  auto set = [&](const char* name, const std::string& text) {
    // The size counts the terminating NUL, so "3" is stored as two bytes and Query gives back
    // "3\0".
    return RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  };
  EXPECT_EQ(set("Zeta", "1"), ERROR_SUCCESS);
  EXPECT_EQ(set("Alpha", "2"), ERROR_SUCCESS);
  EXPECT_EQ(set("ZETA", "3"), ERROR_SUCCESS);  // same value, replaced in place
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);

  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\zrk\\QUOVAN\\business", 0, KEY_READ, &h), ERROR_SUCCESS);
  LONG last = 0;
  EXPECT_EQ(Enumerate(h, &last), (std::vector<std::string>{"Zeta", "Alpha"}));
  EXPECT_EQ(last, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(Query(h, "zeta"), std::string("3\0", 2));
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
  // Every handle opened here has been closed, so any leak inside the emulation would show as a
  // count above zero.
  EXPECT_EQ(kst::registry::OpenHandleCount(), 0);
}

TEST(Registry, PathPiecesAreSplitOnBackslashOnly) {
  // Window placements use Base64 key names, which may hold "/".
  kst::registry::SetString(HKEY_CURRENT_USER, "\\Software\\Temp\\SEtL/ZnJt\\", "W", "1");
  // The leading and trailing backslashes of the set path are dropped and "/" stays inside a name.
  // The key is therefore one level below Temp, its slash-free prefix is no key, and the
  // HKEY_LOCAL_MACHINE tree is untouched.
  EXPECT_TRUE(kst::registry::KeyExists(HKEY_CURRENT_USER, "Software\\Temp\\SEtL/ZnJt"));
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_CURRENT_USER, "Software\\Temp\\SEtL"));
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_LOCAL_MACHINE, "Software\\Temp\\SEtL/ZnJt"));
}

TEST(Registry, ResultCodes) {
  // A 255-character value name, the longest allowed, is expected at enumeration index 0 below.
  kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, std::string(255, 'n'), "x");
  kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "Long", std::string(300, 'v'));
  HKEY h = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(h, nullptr);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &h), ERROR_SUCCESS);

  char name[256];
  DWORD name_length = 255;  // no room for the NUL after 255 characters
  // With room for 255 characters but not the NUL after them, enumeration fails with
  // ERROR_MORE_DATA. With 256 bytes it succeeds and reports 255, the length without the NUL.
  EXPECT_EQ(RegEnumValueA(h, 0, name, &name_length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  name_length = 256;
  EXPECT_EQ(RegEnumValueA(h, 0, name, &name_length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(name_length, 255u);

  BYTE data[256];
  DWORD length = sizeof data;
  DWORD type = 0;
  // The stored data is 300 characters plus the NUL, 301 bytes, which exceeds the 256-byte buffer.
  // The call fails with ERROR_MORE_DATA, but it still fills in the needed length and the type.
  EXPECT_EQ(RegQueryValueExA(h, "Long", nullptr, &type, data, &length), ERROR_MORE_DATA);
  EXPECT_EQ(length, 301u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  length = 0;
  // A null data pointer makes the call a size query, which succeeds even when the length passed in
  // is 0.
  EXPECT_EQ(RegQueryValueExA(h, "Long", nullptr, nullptr, nullptr, &length), ERROR_SUCCESS);
  EXPECT_EQ(length, 301u);
  LONG status = 0;
  Query(h, "Absent", &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);

  const BYTE one[] = {'1', 0};
  EXPECT_EQ(RegSetValueExA(h, "X", 0, REG_SZ, one, 2), ERROR_ACCESS_DENIED);  // read-only handle
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
  // A handle is valid only until its first close: a second close, or any later use of it, gives
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(h, "Long", nullptr, nullptr, nullptr, &length), ERROR_INVALID_HANDLE);

  // A handle opened with KEY_SET_VALUE alone has no read rights, so enumerating through it is
  // refused with ERROR_ACCESS_DENIED.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &h), ERROR_SUCCESS);
  name_length = 256;
  EXPECT_EQ(RegEnumValueA(h, 0, name, &name_length, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(h);

  const HKEY past_the_roots = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000004u));
  // The handle named past_the_roots is not accepted as a parent: open, create and query all refuse
  // it with ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegOpenKeyExA(past_the_roots, "", 0, KEY_READ, &h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCreateKeyA(past_the_roots, "X", &h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(past_the_roots, "X", nullptr, nullptr, nullptr, &length), ERROR_INVALID_HANDLE);
}

// The home platform's limits: 512 levels below the root, 255 characters a
// name.
TEST(Registry, KeysBeyondTheLimitsAreRefused) {
  // Builds a path of `levels` names, each made of name_length copies of 'k' and joined by
  // backslashes. For example, path(3) is "k\\k\\k", and path(2, 255) is two 255-character names.
  auto path = [](int levels, size_t name_length = 1) {
    std::string p;
    for (int i = 0; i < levels; ++i) p += (i ? "\\" : "") + std::string(name_length, 'k');
    return p;
  };
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path(511).c_str(), &h), ERROR_SUCCESS);
  HKEY deeper = nullptr;
  // The depth counts from the root and not from h: h lies at level 511, so "one" lands on level
  // 512 and is allowed, while "one\\two" reaches 513 and is refused.
  EXPECT_EQ(RegCreateKeyA(h, "one", &deeper), ERROR_SUCCESS) << "level 512";
  RegCloseKey(deeper);
  EXPECT_EQ(RegCreateKeyA(h, "one\\two", &deeper), ERROR_INVALID_PARAMETER) << "level 513";
  RegCloseKey(h);
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path(2, 255).c_str(), &h), ERROR_SUCCESS);
  RegCloseKey(h);
  // Names of 255 characters pass and a 256-character name is refused. The helpers below report the
  // same limits as false, and none of the refused calls leaves a handle open.
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path(2, 256).c_str(), &h), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(kst::registry::SetString(HKEY_CURRENT_USER, path(513), "v", "1"));
  EXPECT_FALSE(kst::registry::CreateKey(HKEY_CURRENT_USER, path(1, 256)));
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_CURRENT_USER, path(1, 256)));
  EXPECT_EQ(kst::registry::OpenHandleCount(), 0);
}

TEST(Registry, DataComesBackAsStored) {
  // A REG_SZ set without its NUL, and binary bytes, are returned byte for byte.
  kst::registry::SetValue(HKEY_LOCAL_MACHINE, kKey, "Bare", REG_SZ, "abc");
  // An empty name is the key's default value, which Query reaches by passing a null name.
  kst::registry::SetValue(HKEY_LOCAL_MACHINE, kKey, "", REG_BINARY, std::string("\0\xFF", 2));
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &h), ERROR_SUCCESS);
  EXPECT_EQ(Query(h, "Bare"), "abc");
  EXPECT_EQ(Query(h, nullptr), std::string("\0\xFF", 2));
  RegCloseKey(h);
}

TEST(Registry, InjectedFailures) {
  HKEY h = nullptr;
  // FailOpen makes any open or create of that path fail with ERROR_ACCESS_DENIED, matching the
  // path without regard to case. KeyExists reports the key as absent.
  kst::registry::FailOpen(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Locked");
  EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "software\\zrk\\locked", &h), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Locked"));

  // Each write of a value under kKey now returns the injected code, and the failed write stores
  // nothing.
  kst::registry::FailWrites(HKEY_LOCAL_MACHINE, kKey, ERROR_WRITE_FAULT);
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &h), ERROR_SUCCESS);
  const BYTE one[] = {'1', 0};
  EXPECT_EQ(RegSetValueExA(h, "X", 0, REG_SZ, one, 2), ERROR_WRITE_FAULT);
  EXPECT_FALSE(kst::registry::GetValue(HKEY_LOCAL_MACHINE, kKey, "X"));
  RegCloseKey(h);

  // Resetting the process state also clears the injected failures, so the locked path can be
  // created again.
  kst::ResetProcessState();
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Locked", &h), ERROR_SUCCESS);
  RegCloseKey(h);
}

// Each test gets a fresh folder named after the process id and the test, emptied before use and
// removed afterwards, and the registry's machine folder points at it. Text reads the file in
// binary mode so that every byte comes back as written, and Mode uses lstat so that a symbolic
// link reports its own bits.
class RegistryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kst_registry_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    kst::SetMachineFolder(folder_.string());
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string File() const { return (folder_ / "registry.txt").string(); }
  std::string Text() const {
    std::stringstream text;
    text << std::ifstream(File(), std::ios::binary).rdbuf();
    return text.str();
  }
  void Write(const std::string& text) const { std::ofstream(File(), std::ios::binary) << text; }
  mode_t Mode() const {
    struct stat st {};
    ::lstat(File().c_str(), &st);
    return st.st_mode & 07777;
  }
  fs::path folder_;
};

TEST_F(RegistryFile, ChangesSurviveARestart) {
  ASSERT_TRUE(kst::registry::UseMachineFolder());
  EXPECT_EQ(kst::registry::AttachedFile(), File());
  // The value mixes a NUL, a space, '%', two bytes above 0x7F, a line end and '='. The file's
  // escaping must carry every one of them through a save and a load.
  const std::string odd("\0 %\xB9\xE3\n=", 7);
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\PageSetup", &h), ERROR_SUCCESS);
  RegSetValueExA(h, "header", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd.data()), 7);
  // A zero-length binary default value, set with a null data pointer, must persist as well.
  RegSetValueExA(h, "", 0, REG_BINARY, nullptr, 0);
  RegCloseKey(h);
  kst::registry::CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Empty");
  ASSERT_TRUE(fs::exists(File()));

  kst::ResetProcessState();  // a restart of the host shell
  kst::SetMachineFolder(folder_.string());
  // Setting the folder again does not load the file; the contents come back only once
  // UseMachineFolder attaches it.
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Empty"));
  ASSERT_TRUE(kst::registry::UseMachineFolder());
  const char* page_setup = "SOFTWARE\\MICROSOFT\\Internet Explorer\\PageSetup";
  // Both the order of the values and the empty default-value name survive the reload, and the key
  // is found by a path cased differently from how it was created.
  EXPECT_EQ(kst::registry::ValueNames(HKEY_CURRENT_USER, page_setup), (std::vector<std::string>{"header", ""}));
  auto header = kst::registry::GetValue(HKEY_CURRENT_USER, page_setup, "header");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->bytes, odd);
  EXPECT_EQ(header->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(kst::registry::GetValue(HKEY_CURRENT_USER, page_setup, "")->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_TRUE(kst::registry::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Empty"));
}

TEST_F(RegistryFile, DamagedFileIsNeitherLoadedNorOverwritten) {
  { std::ofstream(File()) << "KSTREG 1\nvalue before any key 1 x\n"; }
  kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "Kept", "1");
  // Attaching fails and nothing is attached, but the value set in memory beforehand is kept. Later
  // changes are not written over the damaged file.
  EXPECT_FALSE(kst::registry::UseMachineFolder());
  EXPECT_EQ(kst::registry::AttachedFile(), "");
  EXPECT_TRUE(kst::registry::GetValue(HKEY_LOCAL_MACHINE, kKey, "Kept"));
  kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "More", "2");
  std::stringstream text;
  text << std::ifstream(File()).rdbuf();
  EXPECT_EQ(text.str(), "KSTREG 1\nvalue before any key 1 x\n");
}

TEST_F(RegistryFile, UnwritableFileIsReportedByTheWrite) {
  fs::create_directories(folder_ / "gone");
  // The folder is removed after the file is attached, so every save from then on fails.
  ASSERT_TRUE(kst::registry::UseFile((folder_ / "gone" / "registry.txt").string()));
  fs::remove_all(folder_ / "gone");
  HKEY h = nullptr;
  // Creating a new key needs a save, and when that save fails the create fails with
  // ERROR_WRITE_FAULT and hands back no handle.
  EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &h), ERROR_WRITE_FAULT);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(kst::registry::OpenHandleCount(), 0);
  EXPECT_FALSE(kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "V", "1"));
  EXPECT_NE(kst::registry::FileError().find("gone/registry.txt was not written"), std::string::npos)
      << kst::registry::FileError();

  // The changes stay in memory and go with the next save that succeeds.
  fs::create_directories(folder_ / "gone");
  // Once the folder exists again, the next save writes both V and W and clears the error. The
  // reload shows them in the order they were set.
  EXPECT_TRUE(kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "W", "2"));
  EXPECT_EQ(kst::registry::FileError(), "");
  kst::ResetProcessState();
  ASSERT_TRUE(kst::registry::UseFile((folder_ / "gone" / "registry.txt").string()));
  EXPECT_EQ(kst::registry::ValueNames(HKEY_LOCAL_MACHINE, kKey), (std::vector<std::string>{"V", "W"}));
}

TEST_F(RegistryFile, DamagedFilesNameTheLineAndTheReason) {
  // Builds a path under HKEY_USERS that is `levels` deep. For example, deep(2) is
  // "HKEY_USERS\\k\\k".
  auto deep = [](int levels) {
    std::string p = "HKEY_USERS";
    for (int i = 0; i < levels; ++i) p += "\\k";
    return p;
  };
  const std::string good = "KSTREG 1\nkey HKEY_USERS\\A\n";
  // Each case pairs a file's text with the start of the reason that reading it must give. That
  // reason includes the number of the line at fault.
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"NoHeader", "KSTREG 2\n", "line 1: the file does not begin with \"KSTREG 1\""},
      {"EmptyFile", "", "line 1: the file does not begin with \"KSTREG 1\""},
      {"ValueBeforeAnyKey", "KSTREG 1\nvalue v 1 x\n", "line 2: a value before the first key"},
      {"OnlyARoot", good + "key HKEY_LOCAL_MACHINE\n", "line 3: the line names only a root"},
      {"UnknownRoot", good + "key HKEY_NOWHERE\\A\n", "line 3: the key's path does not begin with a root"},
      {"EmptyName", good + "key HKEY_USERS\\%\n", "line 3: an empty key name"},
      {"BadEscape", good + "key HKEY_USERS\\%4\n", "line 3: a bad escape in the key's path"},
      {"TypeNotANumber", good + "value v x1 x\n", "line 3: the value's type is not a number"},
      {"ValueMissesAField", good + "value v 1\n", "line 3: a value line is"},
      {"Neither", good + "keys HKEY_USERS\\A\n", "line 3: neither a key nor a value"},
      {"NameOf256", good + "key HKEY_USERS\\" + std::string(256, 'n') + "\n",
       "line 3: a key name longer than 255 characters"},
      {"Level513", good + "key " + deep(513) + "\n", "line 3: the key lies more than 512 levels below its root"},
      {"Level20000", good + "key " + deep(20000) + "\n", "line 3: the key lies more than 512 levels below its root"},
      // A value cut short would be kept, and written back, cut.
      {"LastLineCut", good + "value LocalInfoPassword 1 Rl", "line 3: the last line needs its line end"},
      {"HeaderCut", "KSTREG 1", "line 1: the last line needs its line end"},
  };
  // Every damaged file must be refused with an error naming the file and the reason, and the file
  // must stay byte for byte as it was.
  for (const auto& c : cases) {
    Write(c.text);
    EXPECT_FALSE(kst::registry::UseMachineFolder()) << c.name;
    EXPECT_NE(kst::registry::FileError().find(File() + " cannot be read (" + c.error), std::string::npos)
        << c.name << ": " << kst::registry::FileError();
    EXPECT_EQ(Text(), c.text) << c.name;
  }
  // The limits themselves are kept.
  Write(good + "key " + deep(512) + "\nkey HKEY_USERS\\" + std::string(255, 'n') + "\n");
  EXPECT_TRUE(kst::registry::UseMachineFolder()) << kst::registry::FileError();
  EXPECT_EQ(kst::registry::FileError(), "");
}

// Keys are written without recursion and without repeating the keys above
// them: a deep key costs one line.
TEST_F(RegistryFile, DeepKeysAreWrittenOnce) {
  std::string path;
  // The path starts with a backslash, which is dropped, giving 512 levels named "k".
  for (int i = 0; i < 512; ++i) path += "\\k";
  ASSERT_TRUE(kst::registry::UseMachineFolder());
  ASSERT_TRUE(kst::registry::SetString(HKEY_USERS, path, "v", "1"));
  EXPECT_TRUE(kst::registry::CreateKey(HKEY_USERS, "Empty"));
  // The deep key is written as a single line, with no separate lines for the keys above it. The
  // value "1" is stored with its NUL, giving type 1 and the data "1%00".
  EXPECT_EQ(Text(), "KSTREG 1\nkey HKEY_USERS" + path + "\nvalue v 1 1%00\nkey HKEY_USERS\\Empty\n");
  kst::ResetProcessState();
  ASSERT_TRUE(kst::registry::UseFile(File()));
  EXPECT_TRUE(kst::registry::GetValue(HKEY_USERS, path, "v"));
  EXPECT_TRUE(kst::registry::KeyExists(HKEY_USERS, "Empty"));
}

TEST_F(RegistryFile, BackslashInAKeyNameSurvivesASave) {
  // The escape %5C puts a backslash inside a single name, so the key is one level, "A\B", and not
  // A with a child B.
  Write("KSTREG 1\nkey HKEY_USERS\\A%5CB\nvalue v 1 x\n");
  ASSERT_TRUE(kst::registry::UseMachineFolder());
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_USERS, "A"));
  ASSERT_TRUE(kst::registry::SetString(HKEY_USERS, "C", "w", "y"));
  // The rewrite keeps the escape and the loaded data "x" exactly as it was read, with no NUL
  // added.
  EXPECT_EQ(Text(), "KSTREG 1\nkey HKEY_USERS\\A%5CB\nvalue v 1 x\nkey HKEY_USERS\\C\nvalue w 1 y%00\n");
  kst::ResetProcessState();
  ASSERT_TRUE(kst::registry::UseFile(File()));
  EXPECT_FALSE(kst::registry::KeyExists(HKEY_USERS, "A"));
}

TEST_F(RegistryFile, OpeningAnExistingKeyWritesNothing) {
  // A rewrite would drop the blank line, so its survival shows that nothing was saved.
  Write("KSTREG 1\n\nkey HKEY_LOCAL_MACHINE\\SOFTWARE\n");
  ASSERT_TRUE(kst::registry::UseMachineFolder());
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "software", &h), ERROR_SUCCESS);
  RegCloseKey(h);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &h), ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_TRUE(kst::registry::CreateKey(HKEY_LOCAL_MACHINE, "Software"));
  EXPECT_EQ(Text(), "KSTREG 1\n\nkey HKEY_LOCAL_MACHINE\\SOFTWARE\n") << "the blank line shows no rewrite";
}

TEST_F(RegistryFile, OwnerOnlyUnlessTheOwnerSaysOtherwise) {
  ASSERT_TRUE(kst::registry::UseMachineFolder());
  ASSERT_TRUE(kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "Password", "secret"));
  // A new file is made readable by its owner only. Once the owner widens the mode, later saves
  // keep the mode the owner chose.
  EXPECT_EQ(Mode(), 0600u);
  ::chmod(File().c_str(), 0640);
  ASSERT_TRUE(kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "Other", "1"));
  EXPECT_EQ(Mode(), 0640u);
}

TEST_F(RegistryFile, ASymbolicLinkIsRefused) {
  const std::string elsewhere = (folder_ / "elsewhere.txt").string();
  std::ofstream(elsewhere) << "KSTREG 1\n";
  fs::create_symlink(elsewhere, File());
  // A symbolic link at the file's path is refused when attaching, and the error says so.
  EXPECT_FALSE(kst::registry::UseMachineFolder());
  EXPECT_NE(kst::registry::FileError().find("symbolic link"), std::string::npos) << kst::registry::FileError();

  // One that appears later is not replaced either.
  fs::remove(File());
  ASSERT_TRUE(kst::registry::UseMachineFolder());
  fs::create_symlink(elsewhere, File());
  HKEY h = nullptr;
  // An empty path opens the root key itself.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
  const BYTE one[] = {'1', 0};
  // The save fails with ERROR_WRITE_FAULT. The link stays in place and the file it points to is
  // unchanged.
  EXPECT_EQ(RegSetValueExA(h, "X", 0, REG_SZ, one, 2), ERROR_WRITE_FAULT);
  RegCloseKey(h);
  EXPECT_NE(kst::registry::FileError().find("symbolic link"), std::string::npos) << kst::registry::FileError();
  EXPECT_TRUE(fs::is_symlink(File()));
  std::stringstream text;
  text << std::ifstream(elsewhere).rdbuf();
  EXPECT_EQ(text.str(), "KSTREG 1\n");
}

// Whether `user`, of the group `group` too, saves a value into the
// registry's file, in a child.
bool SavesAs(uid_t user, gid_t group, const std::string& file, const char* name) {
  // The child must drop its groups first, then the group id, then the user id, because after
  // setresuid it no longer has the right to change the others. It exits with 2 if any step fails.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(1, &group) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
      ::_exit(2);
    ::umask(022);
    // The reset gives the child an empty registry instead of the copy inherited from the parent.
    // Only an exit status of 0 counts as a save.
    kst::ResetProcessState();
    ::_exit(kst::registry::UseFile(file) && kst::registry::SetString(HKEY_LOCAL_MACHINE, "Software\\Shared", name, "1")
                ? 0
                : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a machine folder the users of a group share, the registry's file and
// its lock, whoever saved or made them last, serve every member.
TEST_F(RegistryFile, AMachineFolderAGroupSharesServesEveryMembersSave) {
  // Acting as two different users needs root, so the test is skipped without it.
  if (::geteuid() != 0) GTEST_SKIP() << "two users of one group need root to act as";
  constexpr gid_t kShared = 65530;
  constexpr uid_t kOwner = 65534, kMember = 65533;
  Write("KSTREG 1\n");
  // The folder and the file belong to the owner, with the shared group able to write to both.
  ASSERT_EQ(::chown(folder_.c_str(), kOwner, kShared), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0775), 0);
  ASSERT_EQ(::chown(File().c_str(), kOwner, kShared), 0);
  ASSERT_EQ(::chmod(File().c_str(), 0660), 0);
  EXPECT_TRUE(SavesAs(kMember, kShared, File(), "Member")) << kst::registry::FileError();
  struct stat lock {}, file {};
  // The lock file, created by the member's save next to the file, must carry the shared group and
  // mode 0660 so that the owner can take it afterwards. Since the child's umask is 022, these bits
  // are set by the registry code itself.
  ASSERT_EQ(::stat((File() + ".lock").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_gid, kShared);
  EXPECT_EQ(lock.st_mode & 0777, 0660u);
  ASSERT_EQ(::stat(File().c_str(), &file), 0);
  EXPECT_EQ(file.st_gid, kShared) << "the file keeps its group";
  // The owner's save after the member's keeps the member's value in the file.
  EXPECT_TRUE(SavesAs(kOwner, kShared, File(), "Owner")) << "the owner saves after the member";
  EXPECT_NE(Text().find("Owner"), std::string::npos) << Text();
  EXPECT_NE(Text().find("Member"), std::string::npos) << Text();
}

TEST_F(RegistryFile, ALockHeldElsewhereStopsTheSave) {
  ASSERT_TRUE(kst::registry::UseMachineFolder());
  ASSERT_TRUE(kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "A", "1"));
  const std::string before = Text();
  // The lock is a separate ".lock" file, taken with flock. Holding it exclusively from another
  // descriptor stands for another program.
  const int other = ::open((File() + ".lock").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  // A 30 ms wait makes the blocked save give up quickly: it returns false with a message and
  // leaves the file unchanged.
  kst::registry::SetLockWait(std::chrono::milliseconds(30));
  EXPECT_FALSE(kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "B", "2"));
  EXPECT_NE(kst::registry::FileError().find("another program holds the lock"), std::string::npos)
      << kst::registry::FileError();
  EXPECT_EQ(Text(), before);
  ::close(other);
  // After the lock is released, the next save writes B as well, because B stayed in memory, and C.
  EXPECT_TRUE(kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "C", "3"));
  kst::ResetProcessState();
  ASSERT_TRUE(kst::registry::UseFile(File()));
  EXPECT_EQ(kst::registry::ValueNames(HKEY_LOCAL_MACHINE, kKey), (std::vector<std::string>{"A", "B", "C"}));
}

// Another shell's save between two of ours: ours keeps its values, in the
// file and in our memory.
TEST_F(RegistryFile, ASaveKeepsWhatAnotherShellSaved) {
  ASSERT_TRUE(kst::registry::UseMachineFolder());
  ASSERT_TRUE(kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, "Ours", "1"));
  // The appended lines stand for another shell's save: a value under kKey, the last key in the
  // file, and a new key.
  Write(Text() + "value Theirs 1 2%00\nkey HKEY_USERS\\Theirs\n");
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &h), ERROR_SUCCESS);
  const BYTE three[] = {'3', 0};
  // Our save merges the file before writing. Ours takes its new data, their value and key stay in
  // the file, and our memory gains them too.
  ASSERT_EQ(RegSetValueExA(h, "Ours", 0, REG_SZ, three, 2), ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_EQ(Text(),
            "KSTREG 1\nkey HKEY_LOCAL_MACHINE\\SOFTWARE\\ZRK\\Quovan\\Business\nvalue Ours 1 3%00\n"
            "value Theirs 1 2%00\nkey HKEY_USERS\\Theirs\n");
  EXPECT_EQ(kst::registry::ValueNames(HKEY_LOCAL_MACHINE, kKey), (std::vector<std::string>{"Ours", "Theirs"}));
  EXPECT_TRUE(kst::registry::KeyExists(HKEY_USERS, "Theirs"));
}

// Two processes on one file, each saving many values: the file ends with
// every value of both.
TEST_F(RegistryFile, TwoProcessesLoseNothing) {
  constexpr int kSaves = 40;
  // Each process attaches the file and saves its 40 values one at a time, stopping at the first
  // failed save.
  auto save_all = [&](const char* who) {
    if (!kst::registry::UseMachineFolder()) return false;
    for (int i = 0; i < kSaves; ++i)
      if (!kst::registry::SetString(HKEY_LOCAL_MACHINE, kKey, who + std::to_string(i), who)) return false;
    return true;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit so that it does not run the test framework's exit handling.
  if (child == 0) ::_exit(save_all("child") ? 0 : 1);
  EXPECT_TRUE(save_all("parent")) << kst::registry::FileError();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  kst::ResetProcessState();
  ASSERT_TRUE(kst::registry::UseFile(File()));
  // After a reload, the file must hold all 80 values, and none of the names from either process
  // may be missing.
  EXPECT_EQ(kst::registry::ValueNames(HKEY_LOCAL_MACHINE, kKey).size(), 2u * kSaves);
  std::vector<std::string> missing;
  for (int i = 0; i < kSaves; ++i)
    for (std::string name : {"child" + std::to_string(i), "parent" + std::to_string(i)})
      if (!kst::registry::GetValue(HKEY_LOCAL_MACHINE, kKey, name)) missing.push_back(name);
  EXPECT_EQ(missing, std::vector<std::string>{});
}

}  // namespace
